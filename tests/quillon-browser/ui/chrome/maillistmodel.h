#pragma once

#include "traffic/interception/tablemodel.h"

#include <functional>

// The mail acquisition's message list as the table reads it: "Mark" (a check box), the time
// received, sender, receiver, folder and subject, with the stored widths 100 and 150 and none
// for the subject; opens oldest first, recorded ascending. Rows are QObjects carrying the
// properties "marked", "received", "sender", "receiver", "folder" and "subject"; a written cell
// marks its row, whatever the column, and calls marked.
class MailListModel : public TableModel
{
    Q_OBJECT

public:
    MailListModel(QList<QObject *> *rows, std::function<void()> marked, QObject *parent = nullptr);

    QString cellText(const int &column, QObject *row) const override;
    bool setCell(const QModelIndex &sourceIndex, const QVariant &value) override;
    void sortByColumn(int column) override;

private:
    void sortRows(int column, bool ascending);

    std::function<void()> m_marked;
};
