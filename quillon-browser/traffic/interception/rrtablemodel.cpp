/*
 * Presents request/response rows as a sortable table. The constructor sets up six titled columns;
 * cellText also answers for the headers and the body, which get no title here. Rows are plain
 * QObject pointers, cast on access, and body text is read from the database through
 * responseBodyPreview. Sorting uses numeric keys for time and size and the cell text otherwise.
 */
#include "rrtablemodel.h"

#include "database/acquisitiondatabase.h"
#include "database/requestresponse.h"
#include "foundation/timestamp.h"

#include <algorithm>
#include <limits>

namespace {

using Store = RequestResponseBodyStore;

// The hidden body cell asks for more than the preview grants; the preview caps it.
constexpr int BodyCellCodeUnits = 262144;
constexpr int MaximumPreviewCodeUnits = 131072;

const RequestResponse *exchangeOf(QObject *row)
{
    // Gives null for a null row or an object of another type, so callers check the result.
    return qobject_cast<const RequestResponse *>(row);
}

qint64 requestTimeOf(QObject *row)
{
    const RequestResponse *exchange = exchangeOf(row);
    // Rows without a valid time share the smallest key and so stay together at one end of the
    // order.
    return exchange && exchange->requestDateTime.isValid()
               ? exchange->requestDateTime.toMSecsSinceEpoch()
               : std::numeric_limits<qint64>::min();
}

qint64 bodySizeOf(QObject *row)
{
    const RequestResponse *exchange = exchangeOf(row);
    return exchange ? exchange->responseBodySize() : std::numeric_limits<qint64>::min();
}

QVariantMap failedPreview(const QString &error)
{
    // The same three keys as a successful preview, so a reader need not test which kind it got.
    return {{QStringLiteral("text"), QString()},
            {QStringLiteral("truncated"), false},
            {QStringLiteral("error"), error}};
}

} // namespace

RRTableModel::RRTableModel(QList<QObject *> &records, AcquisitionDatabase *database,
                           QObject *parent)
    : TableModel(&records, parent), m_database(database)
{
    // The order of these calls fixes the column positions, which must agree with the constants
    // used in cellText.
    addColumn(tr("TimeStamp"), DateTime, 150);
    addColumn(tr("Method"), Text, 100);
    addColumn(tr("Status"), Text, 100);
    addColumn(tr("MIME"), Text, 150);
    addColumn(tr("Size"), Size, 100);
    addColumn(tr("URL"), Text, -1);
    // Has to follow the columns, since sorting looks up the type and the flag by column.
    sortByColumn(TimeStamp);
}

void RRTableModel::addColumn(const QString &title, ColumnType type, int width)
{
    // The current count serves as the new column's index, so it is read before the lists grow.
    setColumnWidth(columnCount(), width);
    m_columnTitles.append(title);
    m_columnTypes.append(type);
    m_sortFlags.append(0);
}

QString RRTableModel::cellText(const int &column, QObject *row) const
{
    const RequestResponse *exchange = exchangeOf(row);
    if (!exchange)
        return QString();
    switch (column) {
    case TimeStamp:
        return TimeStamp::ForGUIDisplay(exchange->requestDateTime, false);
    case Method:
        return exchange->requestMethod();
    case Status:
        return exchange->statusCode();
    case Mime:
        return exchange->responseMimeType();
    case BodySize:
        return QString::number(exchange->responseBodySize());
    case Url:
        // As stored and in the HAR: the decoded form turns "%20" into a space.
        return exchange->requestUrl().toString(QUrl::FullyEncoded);
    case RequestHeaders:
        return exchange->requestRawHeaders();
    case ResponseHeaders:
        return exchange->responseRawHeaders();
    case ResponseBody:
        // A failed read shows as an empty cell; its reason is in the "error" value of cellPreview.
        return cellPreview(ResponseBody, row, BodyCellCodeUnits).value("text").toString();
    default:
        return QString();
    }
}

QVariantMap RRTableModel::cellPreview(const int &column, QObject *row, int maximumCodeUnits) const
{
    if (column != ResponseBody)
        return TableModel::cellPreview(column, row, maximumCodeUnits);
    return responseBodyPreview(row, maximumCodeUnits);
}

// Four bytes per code unit and one more character cover the limit in any
// UTF-8 text, so the cut below decides the truncation, never a split sequence.
QVariantMap RRTableModel::responseBodyPreview(QObject *row, int maximumCodeUnits) const
{
    const RequestResponse *exchange = exchangeOf(row);
    // A negative row id gives nothing to look up in the database.
    if (!m_database || !exchange || exchange->rowId < 0)
        return failedPreview(QStringLiteral("response body is unavailable"));
    // The body cell's 262144 becomes 131072, for which 524292 bytes are requested. A negative
    // limit becomes 0.
    const int limit = std::clamp(maximumCodeUnits, 0, MaximumPreviewCodeUnits);
    const Store::PreviewResult preview = m_database->previewLinkedRequestResponseBody(
        exchange->rowId, Store::Direction::Response, qint64(limit) * 4 + 4);
    if (preview.code != Store::ErrorCode::Ok)
        return failedPreview(preview.message);
    bool cut = false;
    const QString text = cutText(QString::fromUtf8(preview.data), limit, &cut);
    // Truncated if either the store held back bytes or the cut removed text.
    return {{QStringLiteral("text"), text},
            {QStringLiteral("truncated"), preview.truncated || cut},
            {QStringLiteral("error"), QString()}};
}

bool RRTableModel::setCell(const QModelIndex &, const QVariant &)
{
    return true;
}

void RRTableModel::sortByColumn(int column)
{
    // A flag of 1 means ascending. Flags start at 0, so the first sort by time puts the newest
    // rows first.
    const bool ascending = sortFlag(column) == 1;
    switch (columnType(column)) {
    case DateTime:
        sortRowsBy<qint64>(*m_rows, ascending, requestTimeOf);
        break;
    case Size:
        sortRowsBy<qint64>(*m_rows, ascending, bodySizeOf);
        break;
    default:
        // Text order applies to the remaining columns, status codes included.
        sortRowsBy<QString>(*m_rows, ascending,
                            [this, column](QObject *row) { return cellText(column, row); });
        break;
    }
    // Flipped after the sort, so sorting the same column again reverses the direction.
    m_sortFlags[column] = 1 - m_sortFlags.at(column);
}

void RRTableModel::select(int) {}
