#pragma once

#include <QFontMetrics>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSharedPointer>
#include <QString>

// The row source of one of the case manager's tables: its columns and the
// text of each cell. Always owned through a QSharedPointer of the concrete
// class, which the controller and the view model share; both may touch the
// fields directly, on the GUI thread only.
class TableModel
{
public:
    enum ColumnKind { Text = 0, StatusText = 1, Number = 2, Image = 3, Date = 4, Duration = 5 };

    TableModel();
    virtual ~TableModel();

    // The text of one cell; empty for a column outside the range.
    virtual QString cellText(const int &column, QObject *row) const = 0;

    int columnCount() const;
    int rowCount() const;
    // 0, 0 and the empty text for a column outside the range.
    int kind(int column) const;
    int sortFlag(int column) const;
    QString title(int column) const;
    void setTitle(int column, const QString &title);

    // The model does not delete the rows except through the view model's clear.
    QList<QObject *> rows;
    // -1: the column fills the remaining width.
    QMap<int, int> columnWidths;
    // Per column: 1 while the rows are sorted descending by it.
    QList<int> sortDescending;
    QList<QString> columnTitles;
    QList<int> columnKinds;
    QSharedPointer<QFontMetrics> fontMetrics;
    int minimumColumnWidth = 100;

protected:
    void addColumn(const QString &title, ColumnKind kind, int width);

private:
    bool hasColumn(int column) const;
};
