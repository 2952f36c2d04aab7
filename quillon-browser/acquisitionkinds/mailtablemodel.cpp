/*
 * Shows the mail list as a table of six columns and sorts that list in place. The constructor
 * fills the titles, types and sort flags in step, and the column number indexes all three. A
 * column's flag holds the direction of its next sort, 1 for ascending, and sortByColumn turns it
 * over after use. cellText supplies both the shown text and the sort key of the columns that are
 * not dates.
 */
#include "mailtablemodel.h"

#include "evidence/mailmessage/mailmessage.h"

#include "foundation/timestamp.h"

#include <QDebug>
#include <QMetaObject>

#include <limits>

namespace {

constexpr int MarkWidth = 100;
constexpr int TextWidth = 150;
// The subject takes the room the other columns leave.
constexpr int RemainingWidth = -1;

const MailMessage *messageOf(QObject *row)
{
    return qobject_cast<const MailMessage *>(row);
}

// Rows that are no mail or have no valid date get the smallest number, so they sort before any
// dated mail when ascending.
qint64 dateOf(QObject *row)
{
    const MailMessage *message = messageOf(row);
    return message && message->date.isValid() ? message->date.toSecsSinceEpoch()
                                              : std::numeric_limits<qint64>::min();
}

} // namespace

MailTableModel::MailTableModel(QList<QObject *> *messages, QObject *parent)
    : TableModel(messages, parent)
    , m_controller(parent)
{
    // The titles are the table's fixed column names, shown untranslated.
    addColumn(QStringLiteral("Mark"), Bool, 0);
    // The order of these calls must match the Column enum, because cellText and the widths use its
    // numbers. Date starts at 1, the sort below turns it to 0, and so the next date sort is
    // descending.
    addColumn(QStringLiteral("TimeStamp"), DateTime, 1);
    addColumn(QStringLiteral("Sender"), Text, 0);
    addColumn(QStringLiteral("Reciever"), Text, 0);
    addColumn(QStringLiteral("Folder"), Text, 0);
    addColumn(QStringLiteral("Subject"), Text, 0);
    // On the still empty list this only turns the date column's flag over.
    sortByColumn(Date);
    setColumnWidth(Mark, MarkWidth);
    for (int column = Date; column < Subject; ++column)
        setColumnWidth(column, TextWidth);
    setColumnWidth(Subject, RemainingWidth);
}

void MailTableModel::addColumn(const QString &title, ColumnType type, int sortFlag)
{
    m_columnTitles.append(title);
    m_columnTypes.append(type);
    m_sortFlags.append(sortFlag);
}

QString MailTableModel::cellText(const int &column, QObject *row) const
{
    const MailMessage *message = messageOf(row);
    if (!message)
        return QString();
    switch (column) {
    case Mark:
        return message->marked ? QStringLiteral("1") : QStringLiteral("0");
    case Date:
        return TimeStamp::ForGUIDisplay(message->date, false);
    case Sender:
        return message->sender;
    case Receivers:
        return message->receivers;
    case Folder:
        return message->folder;
    case Subject:
        return message->subject;
    default:
        return QString();
    }
}

bool MailTableModel::setCell(const QModelIndex &sourceIndex, const QVariant &value)
{
    const int row = sourceIndex.row();
    if (!m_rows || row < 0 || row >= m_rows->size())
        return false;
    auto *message = qobject_cast<MailMessage *>(m_rows->at(row));
    if (!message)
        return false;
    message->marked = value.toBool();
    // The signal is looked up by its name at run time, so renaming it in the controller would
    // break this without a compile error. The direct call runs its receivers before setCell
    // returns, after the new mark is stored.
    if (m_controller)
        QMetaObject::invokeMethod(m_controller, "selectedChanged", Qt::DirectConnection);
    return true;
}

void MailTableModel::sortByColumn(int column)
{
    // Also protects the write to m_sortFlags at the end, which happens even when there is no row
    // list.
    if (column < 0 || column >= columnCount())
        return;
    const bool ascending = sortFlag(column) == 1;
    if (m_rows && columnType(column) == DateTime) {
        sortRowsBy<qint64>(*m_rows, ascending, dateOf);
    } else if (m_rows) {
        sortRowsBy<QString>(*m_rows, ascending,
                            [this, column](QObject *row) { return cellText(column, row); });
    }
    m_sortFlags[column] = ascending ? 0 : 1;
}

void MailTableModel::select(int row)
{
    qDebug() << "MailTableModel select" << row;
}
