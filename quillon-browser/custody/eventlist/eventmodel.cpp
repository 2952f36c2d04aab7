/*
 * Presents events as a table with the latest insertion in row 0. A row holds either a live event,
 * whose texts are computed on request, or frozen texts that replace the event once releaseEvidence
 * has run. data() serves both kinds through displayText and toolTip, so code that reads a row must
 * expect a null event. Column widths are kept here too, and are read and set through the size-hint
 * role.
 */
#include "custody/eventlist/eventmodel.h"

#include "database/event.h"
#include "database/evidencefile.h"
#include "foundation/timestamp.h"
#include "session/fileinfo.h"
#include "session/hashinfo.h"

#include <QFont>
#include <QFontMetrics>

#include <algorithm>
#include <utility>

namespace {

// Also the index of the full hash among a row's frozen texts, after columns 0 to 5.
constexpr int kColumns = 6;
constexpr int kTimeStampFitWidth = 1000;

HashInfo *hashOf(const Event *event)
{
    if (!event->evidenceFile || !event->evidenceFile->fileInfo())
        return nullptr;
    return event->evidenceFile->fileInfo()->hashInfo();
}

// The folder part of the relative path (with its separator) and the name the
// file is shown under.
QString fileNameText(const EvidenceFile *file, const EventModel::FileDisplayName &displayName)
{
    const QString relative = file->RelativePath();
    const qsizetype cut = qMax(relative.lastIndexOf(QLatin1Char('/')),
                               relative.lastIndexOf(QLatin1Char('\\')));
    // For "pages/a.html" the cut is 5 and "pages/" is kept; without a separator the cut is -1 and
    // the folder part is empty.
    return relative.left(cut + 1) + displayName(file->Path(), file->FileName());
}

QString eventText(const Event *event, int column, const EventModel::FileDisplayName &displayName)
{
    const HashInfo *hash = hashOf(event);
    switch (column) {
    case EventModel::TimeStampColumn:
        return TimeStamp::ForGUIDisplay(event->time, false);
    case EventModel::FileHashColumn:
        return hash ? hash->sha2_256Truncated() : QString();
    case EventModel::TypeColumn:
        return QVariant::fromValue(event->eventType).toString();
    case EventModel::DescriptionColumn:
        return event->description;
    case EventModel::FileNameColumn:
        if (event->evidenceType == Enums::EvidenceType::UA)
            return event->userAgent;
        return event->evidenceFile ? fileNameText(event->evidenceFile, displayName) : QString();
    case EventModel::UrlColumn:
        return event->url;
    default:
        return {};
    }
}

// An empty id matches nothing, so files without an id are not treated as one evidence. Frozen rows
// fail on the null event.
bool belongsTo(const Event *event, const QString &evidenceId)
{
    return event && event->evidenceFile && !evidenceId.isEmpty()
           && event->evidenceFile->evidenceId == evidenceId;
}

} // namespace

EventModel::EventModel(QObject *parent)
    : EventModel([](const QString &, const QString &fallbackName) { return fallbackName; },
                 parent)
{
}

// A width of -1 marks a column without a stored width; setData leaves it so.
EventModel::EventModel(FileDisplayName fileDisplayName, QObject *parent)
    : QAbstractTableModel(parent)
    , m_fileDisplayName(std::move(fileDisplayName))
    , m_columnWidths{{TimeStampColumn, 150}, {FileHashColumn, 70}, {TypeColumn, 70},
                     {DescriptionColumn, -1}, {FileNameColumn, 350}, {UrlColumn, -1}}
{
}

int EventModel::rowCount(const QModelIndex &) const
{
    return static_cast<int>(m_rows.size());
}

int EventModel::columnCount(const QModelIndex &) const
{
    return kColumns;
}

QVariant EventModel::data(const QModelIndex &index, int role) const
{
    if (index.row() == -1)
        return 0;
    // Answered before the range check, since a width belongs to the column and not to a row.
    if (role == Qt::SizeHintRole)
        return m_columnWidths.value(index.column(), 0);
    if (index.row() < 0 || index.row() >= m_rows.size())
        return {};
    const Row &row = m_rows.at(index.row());
    if (role == Qt::DisplayRole)
        return displayText(row, index.column());
    if (role == Qt::ToolTipRole)
        return toolTip(row, index.column());
    return {};
}

// The texts share one UTF-8 buffer, and ends holds the byte offset where each one stops. With ends
// 5, 7, 11, field 1 is the 2 bytes from offset 5; an empty text repeats the previous end.
QString EventModel::FrozenTexts::at(int field) const
{
    if (field < 0 || field >= int(ends.size()))
        return {};
    const int start = field == 0 ? 0 : ends.at(size_t(field - 1));
    return QString::fromUtf8(utf8.constData() + start, ends.at(size_t(field)) - start);
}

QString EventModel::displayText(const Row &row, int column) const
{
    if (row.event)
        return eventText(row.event, column, m_fileDisplayName);
    return row.texts.at(column);
}

QVariant EventModel::toolTip(const Row &row, int column) const
{
    // The cell shows a truncated hash, so the tool tip gives the full one, which a frozen row
    // keeps after its column texts.
    if (column == FileHashColumn) {
        if (!row.event)
            return row.texts.at(kColumns);
        const HashInfo *hash = hashOf(row.event);
        return hash ? hash->sha2_256() : QString();
    }
    if (column == FileNameColumn || column == UrlColumn)
        return displayText(row, column);
    return {};
}

bool EventModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::SizeHintRole || !index.isValid())
        return false;
    const int column = index.column();
    int requested = value.toInt();
    // A request of -1 asks for a width that fits the content; it needs a row, because widestRow
    // starts from row 0.
    if (requested == -1) {
        if (m_rows.isEmpty())
            return false;
        requested = fittingWidth(column);
    }
    if (m_columnWidths.value(column, 0) == -1)
        return true;
    // The last column's width is computed by the view, which gives it whatever
    // space remains; there is no stored width for a column to take from it.
    m_columnWidths.insert(column, qMax(requested, m_minimumColumnWidth));
    return true;
}

int EventModel::fittingWidth(int column) const
{
    if (column == TimeStampColumn)
        return kTimeStampFitWidth;
    const QFontMetrics metrics(QFont(QStringLiteral("times"), 11));
    return metrics.horizontalAdvance(displayText(m_rows.at(widestRow(column)), column));
}

// The first row whose text is widest; the type column takes the name that
// sorts last.
int EventModel::widestRow(int column) const
{
    // Length is counted in characters, and only the chosen text is measured in pixels. Ties keep
    // the earlier row: lengths 4, 9, 9 give row 1.
    int best = 0;
    QString bestText = displayText(m_rows.at(0), column);
    for (int row = 1; row < m_rows.size(); ++row) {
        const QString text = displayText(m_rows.at(row), column);
        const bool wider = column == TypeColumn ? text > bestText
                                                : text.size() > bestText.size();
        if (wider) {
            best = row;
            bestText = text;
        }
    }
    return best;
}

QVariant EventModel::headerData(int section, Qt::Orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    switch (section) {
    case TimeStampColumn:
        return tr("TimeStamp");
    case FileHashColumn:
        return tr("FileHash");
    case TypeColumn:
        return tr("Type");
    case DescriptionColumn:
        return tr("Description");
    case FileNameColumn:
        return tr("FileName");
    case UrlColumn:
        return tr("URL");
    default:
        return {};
    }
}

bool EventModel::insertRows(int row, int count, const QModelIndex &parent)
{
    beginInsertRows(parent, row, row + count - 1);
    endInsertRows();
    return true;
}

QHash<int, QByteArray> EventModel::roleNames() const
{
    return {{Qt::DisplayRole, "display"}, {Qt::ToolTipRole, "tooltip"},
            {Qt::SizeHintRole, "colSize"}};
}

void EventModel::prependEvent(Event *event)
{
    // Qt requires the change to sit between the begin and end calls. Existing rows move down by
    // one, so a row number does not last and removeEvent searches by pointer.
    beginInsertRows(QModelIndex(), 0, 0);
    m_rows.prepend(Row{event, {}});
    endInsertRows();
}

bool EventModel::removeEvent(Event *event)
{
    const auto found = std::find_if(m_rows.cbegin(), m_rows.cend(),
                                    [event](const Row &row) { return row.event == event; });
    // Frozen rows hold a null event, so a null argument could match one of them; it is refused
    // here.
    if (!event || found == m_rows.cend())
        return false;
    // Computed before the removal, which invalidates the iterator. The event itself is not deleted
    // here; that is left to the caller.
    const int row = static_cast<int>(found - m_rows.cbegin());
    beginRemoveRows(QModelIndex(), row, row);
    m_rows.removeAt(row);
    endRemoveRows();
    return true;
}

// A live row stores no text, so the signal is enough to make views ask for the name again.
void EventModel::notifyFileNameChanged(int row)
{
    const QModelIndex cell = index(row, FileNameColumn);
    emit dataChanged(cell, cell, {Qt::DisplayRole, Qt::ToolTipRole});
}

// Null means either a row out of range or a frozen one, so callers must check the result.
Event *EventModel::eventAt(int row) const
{
    if (row < 0 || row >= m_rows.size())
        return nullptr;
    return m_rows.at(row).event;
}

// Turns the rows of one evidence into plain texts so that their events can be freed. The texts are
// those eventText gives at this moment; later changes to the file do not reach them. A repeated
// call for the same id skips the rows already frozen.
void EventModel::releaseEvidence(const QString &evidenceId)
{
    for (Row &row : m_rows) {
        if (!belongsTo(row.event, evidenceId))
            continue;
        // Reached through the event's file, so its text must be copied before the event is deleted
        // below.
        const HashInfo *hash = hashOf(row.event);
        for (int field = 0; field <= kColumns; ++field) {
            const QString text = field < kColumns ? eventText(row.event, field, m_fileDisplayName)
                                 : hash           ? hash->sha2_256()
                                                  : QString();
            row.texts.utf8 += text.toUtf8();
            row.texts.ends.at(size_t(field)) = int(row.texts.utf8.size());
        }
        row.texts.utf8.squeeze();
        // Its file goes with it when it owns it; an event owned elsewhere stays.
        Event *released = std::exchange(row.event, nullptr);
        if (released->parent() == this)
            delete released;
    }
}
