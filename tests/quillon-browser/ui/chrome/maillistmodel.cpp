/*
 * Serves a table from a list of QObject rows, reading each cell from the row's properties and
 * sorting that list in place. The opening sort and the later ones share one helper, which compares
 * times as times and other columns by their cell text. A cell write goes to the row first and then
 * calls back whoever built the model.
 */
#include "maillistmodel.h"

#include "foundation/timestamp.h"

#include <QDateTime>

#include <algorithm>

namespace {

enum Column { Mark = 0, Received, Sender, Receiver, Folder, Subject };

// Indexed by Column, so the order must follow the enum; cellText looks up only Sender to Subject
// here.
const char *const TextProperties[] = {"", "", "sender", "receiver", "folder", "subject"};

} // namespace

MailListModel::MailListModel(QList<QObject *> *rows, std::function<void()> marked, QObject *parent)
    : TableModel(rows, parent)
    , m_marked(std::move(marked))
{
    m_columnTitles = {QStringLiteral("Mark"),   QStringLiteral("TimeStamp"),
                      QStringLiteral("Sender"), QStringLiteral("Reciever"),
                      QStringLiteral("Folder"), QStringLiteral("Subject")};
    m_columnTypes = {Bool, DateTime, Text, Text, Text, Text};
    m_sortFlags = {0, 0, 0, 0, 0, 0};
    setColumnWidth(Mark, 100);
    for (int column = Received; column < Subject; ++column)
        setColumnWidth(column, 150);
    sortRows(Received, true);
}

QString MailListModel::cellText(const int &column, QObject *row) const
{
    switch (column) {
    case Mark:
        return row->property("marked").toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case Received:
        return TimeStamp::ForGUIDisplay(row->property("received").toDateTime(), false);
    case Sender:
    case Receiver:
    case Folder:
    case Subject:
        return row->property(TextProperties[column]).toString();
    default:
        return QString();
    }
}

bool MailListModel::setCell(const QModelIndex &sourceIndex, const QVariant &value)
{
    m_rows->at(sourceIndex.row())->setProperty("marked", value.toBool());
    // Called after the property is written, so a listener that reads the row sees the new value.
    m_marked();
    return true;
}

void MailListModel::sortByColumn(int column)
{
    const bool ascending = sortFlag(column) == 1;
    sortRows(column, ascending);
    // Records the direction just used: 0 for ascending, 1 for descending. A flag of 1 makes the
    // next sort ascending.
    m_sortFlags[column] = ascending ? 0 : 1;
}

void MailListModel::sortRows(int column, bool ascending)
{
    // Stable, so rows with equal keys keep their earlier order: sorting by time and then by sender
    // leaves each sender's mails in time order. Descending swaps the operands instead of negating
    // the result, because equal rows must compare false both ways.
    std::stable_sort(m_rows->begin(), m_rows->end(),
                     [this, column, ascending](QObject *a, QObject *b) {
                         if (column == Received) {
                             const QDateTime first = a->property("received").toDateTime();
                             const QDateTime second = b->property("received").toDateTime();
                             return ascending ? first < second : second < first;
                         }
                         const QString first = cellText(column, a);
                         const QString second = cellText(column, b);
                         return ascending ? first < second : second < first;
                     });
}
