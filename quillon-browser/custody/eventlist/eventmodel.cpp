#include "custody/eventlist/eventmodel.h"

#include "database/event.h"
#include "database/evidencefile.h"
#include "foundation/timestamp.h"
#include "session/fileinfo.h"
#include "session/hashinfo.h"

#include <QFont>
#include <QFontMetrics>

namespace {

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
    return relative.left(cut + 1) + displayName(file->Path(), file->FileName());
}

} // namespace

EventModel::EventModel(QObject *parent)
    : EventModel([](const QString &, const QString &fallbackName) { return fallbackName; },
                 parent)
{
}

EventModel::EventModel(FileDisplayName fileDisplayName, QObject *parent)
    : QAbstractTableModel(parent)
    , m_fileDisplayName(std::move(fileDisplayName))
    , m_columnWidths{{TimeStampColumn, 150}, {FileHashColumn, 70}, {TypeColumn, 70},
                     {DescriptionColumn, -1}, {FileNameColumn, 350}, {UrlColumn, -1}}
{
}

int EventModel::rowCount(const QModelIndex &) const
{
    return static_cast<int>(m_events.size());
}

int EventModel::columnCount(const QModelIndex &) const
{
    return kColumns;
}

QVariant EventModel::data(const QModelIndex &index, int role) const
{
    if (index.row() == -1)
        return 0;
    if (role == Qt::SizeHintRole)
        return m_columnWidths.value(index.column(), 0);
    const Event *event = eventAt(index.row());
    if (!event)
        return {};
    if (role == Qt::DisplayRole)
        return displayText(event, index.column());
    if (role == Qt::ToolTipRole)
        return toolTip(event, index.column());
    return {};
}

QString EventModel::displayText(const Event *event, int column) const
{
    const HashInfo *hash = hashOf(event);
    switch (column) {
    case TimeStampColumn:
        return TimeStamp::ForGUIDisplay(event->time, false);
    case FileHashColumn:
        return hash ? hash->sha2_256Truncated() : QString();
    case TypeColumn:
        return QVariant::fromValue(event->eventType).toString();
    case DescriptionColumn:
        return event->description;
    case FileNameColumn:
        if (event->evidenceType == Enums::EvidenceType::UA)
            return event->userAgent;
        return event->evidenceFile ? fileNameText(event->evidenceFile, m_fileDisplayName) : QString();
    case UrlColumn:
        return event->url;
    default:
        return {};
    }
}

QVariant EventModel::toolTip(const Event *event, int column) const
{
    if (column == FileHashColumn) {
        const HashInfo *hash = hashOf(event);
        return hash ? hash->sha2_256() : QString();
    }
    if (column == FileNameColumn || column == UrlColumn)
        return displayText(event, column);
    return {};
}

bool EventModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::SizeHintRole || !index.isValid())
        return false;
    const int column = index.column();
    int requested = value.toInt();
    if (requested == -1) {
        if (m_events.isEmpty())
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
    return metrics.horizontalAdvance(displayText(m_events.at(widestRow(column)), column));
}

// The first row whose text is widest; the type column takes the name that
// sorts last.
int EventModel::widestRow(int column) const
{
    int best = 0;
    QString bestText = displayText(m_events.at(0), column);
    for (int row = 1; row < m_events.size(); ++row) {
        const QString text = displayText(m_events.at(row), column);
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
    beginInsertRows(QModelIndex(), 0, 0);
    m_events.prepend(event);
    endInsertRows();
}

bool EventModel::removeEvent(Event *event)
{
    const qsizetype row = m_events.indexOf(event);
    if (row < 0)
        return false;
    beginRemoveRows(QModelIndex(), static_cast<int>(row), static_cast<int>(row));
    m_events.removeAt(row);
    endRemoveRows();
    return true;
}

void EventModel::notifyFileNameChanged(int row)
{
    const QModelIndex cell = index(row, FileNameColumn);
    emit dataChanged(cell, cell, {Qt::DisplayRole, Qt::ToolTipRole});
}

Event *EventModel::eventAt(int row) const
{
    if (row < 0 || row >= m_events.size())
        return nullptr;
    return m_events.at(row);
}
