#pragma once

#include "traffic/interception/tablemodel.h"

#include <QPointer>

// The mail window's message table over the mail controller's list of
// MailMessage objects. Sorting reorders that list itself, so the download
// visits the messages in the order of the last sort. Marking a row tells the
// controller through its selectedChanged signal. Main thread only; the
// controller refills the list only inside a source reset of the view model.
class MailTableModel : public TableModel
{
    Q_OBJECT

public:
    enum Column { Mark = 0, Date, Sender, Receivers, Folder, Subject };

    // The parent is the mail controller. Opens so that the first date sort
    // (the one after the first listing) shows the newest mail first.
    explicit MailTableModel(QList<QObject *> *messages, QObject *parent = nullptr);

    QString cellText(const int &column, QObject *row) const override;
    // Marks or unmarks the row's mail, whatever the column.
    bool setCell(const QModelIndex &sourceIndex, const QVariant &value) override;
    // The date column sorts by the dates (a mail without one is the oldest),
    // every other column by its cell texts, code unit by code unit.
    void sortByColumn(int column) override;

public slots:
    // Declared for QML; choosing a row only logs it.
    void select(int row);

private:
    void addColumn(const QString &title, ColumnType type, int sortFlag);

    QPointer<QObject> m_controller;
};
