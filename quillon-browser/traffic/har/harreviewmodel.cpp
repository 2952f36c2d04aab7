#include "harreviewmodel.h"

#include "traffic/har/harreviewparse.h"
#include "traffic/har/hartextlimit.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <exception>
#include <new>
#include <utility>

namespace {
constexpr int MaximumFilterLength = 1024;

using Row = HarReviewModel::Row;
using ParseResult = HarReviewModel::ParseResult;

QVariant roleValue(const Row &row, int role)
{
    switch (role) {
    case Qt::DisplayRole:
    case HarReviewModel::UrlRole:
        return row.url;
    case HarReviewModel::MethodRole:
        return row.method;
    case HarReviewModel::HostRole:
        return row.host;
    case HarReviewModel::StatusRole:
        return row.status;
    case HarReviewModel::StatusTextRole:
        return row.statusText;
    case HarReviewModel::MimeTypeRole:
        return row.mimeType;
    case HarReviewModel::TransferSizeRole:
        return qlonglong(row.transferSize);
    case HarReviewModel::DurationMsRole:
        return row.durationMs;
    case HarReviewModel::StartedDateTimeRole:
        return row.startedDateTime;
    case HarReviewModel::StartedOffsetMsRole:
        return row.startedOffsetMs;
    case HarReviewModel::WaterfallStartRatioRole:
        return row.waterfallStartRatio;
    case HarReviewModel::WaterfallWidthRatioRole:
        return row.waterfallWidthRatio;
    case HarReviewModel::RequestHeadersRole:
        return row.requestHeaders;
    case HarReviewModel::ResponseHeadersRole:
        return row.responseHeaders;
    case HarReviewModel::TimingsRole:
        return row.timings;
    case HarReviewModel::FailedRole:
        return row.failed;
    default:
        return {};
    }
}

template <typename T>
int compareValues(const T &left, const T &right)
{
    return left < right ? -1 : (right < left ? 1 : 0);
}

// Negative, zero or positive as left sorts before, with or after right on
// the column, ascending.
int compareOnColumn(const Row &left, const Row &right, int column)
{
    switch (column) {
    case HarReviewModel::StatusColumn:
        return compareValues(left.status, right.status);
    case HarReviewModel::MethodColumn:
        return QString::compare(left.method, right.method, Qt::CaseInsensitive);
    case HarReviewModel::UrlColumn:
        return QString::compare(left.url, right.url, Qt::CaseInsensitive);
    case HarReviewModel::MimeTypeColumn:
        return QString::compare(left.mimeType, right.mimeType, Qt::CaseInsensitive);
    case HarReviewModel::TransferSizeColumn:
        return compareValues(left.transferSize, right.transferSize);
    case HarReviewModel::DurationColumn:
        return compareValues(left.durationMs, right.durationMs);
    default: // the timestamp and the waterfall
        return compareValues(left.startedMs, right.startedMs);
    }
}

bool matchesNeedle(const Row &row, const QString &needle)
{
    const auto has = [&needle](const QString &text) {
        return text.contains(needle, Qt::CaseInsensitive);
    };
    return has(row.startedDateTime) || has(row.method) || has(row.url) || has(row.host)
           || has(row.statusText) || has(row.mimeType) || has(QString::number(row.status));
}

// The result of a finished parse; a failure of the task becomes its error.
ParseResult collectedResult(const QFuture<ParseResult> &future)
{
    const auto failure = [](const char *text) {
        ParseResult result;
        result.error = QCoreApplication::translate("HarReview", text);
        return result;
    };
    try {
        try {
            return future.result();
        } catch (const QUnhandledException &unhandled) {
            if (unhandled.exception())
                std::rethrow_exception(unhandled.exception());
            throw;
        }
    } catch (const std::bad_alloc &) {
        return failure(QT_TRANSLATE_NOOP("HarReview",
                                         "Not enough memory to review this HAR file."));
    } catch (...) {
        return failure(QT_TRANSLATE_NOOP("HarReview", "HAR parsing failed unexpectedly."));
    }
}
} // namespace

HarReviewModel::HarReviewModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

// A running parse or raw response load stops early; its result has nowhere
// to go.
HarReviewModel::~HarReviewModel()
{
    cancelParse();
    if (m_rawCancel)
        m_rawCancel->store(true);
}

int HarReviewModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_visible.size());
}

QVariant HarReviewModel::data(const QModelIndex &index, int role) const
{
    const Row *row = index.isValid() ? visibleRowAt(index.row()) : nullptr;
    return row ? roleValue(*row, role) : QVariant();
}

QHash<int, QByteArray> HarReviewModel::roleNames() const
{
    return {
        {MethodRole, "method"},
        {UrlRole, "url"},
        {HostRole, "host"},
        {StatusRole, "status"},
        {StatusTextRole, "statusText"},
        {MimeTypeRole, "mimeType"},
        {TransferSizeRole, "transferSize"},
        {DurationMsRole, "durationMs"},
        {StartedDateTimeRole, "startedDateTime"},
        {StartedOffsetMsRole, "startedOffsetMs"},
        {WaterfallStartRatioRole, "waterfallStartRatio"},
        {WaterfallWidthRatioRole, "waterfallWidthRatio"},
        {RequestHeadersRole, "requestHeaders"},
        {ResponseHeadersRole, "responseHeaders"},
        {TimingsRole, "timings"},
        {FailedRole, "failed"},
    };
}

bool HarReviewModel::loaded() const
{
    return m_loaded;
}

bool HarReviewModel::loading() const
{
    return m_loading;
}

QString HarReviewModel::errorString() const
{
    return m_errorString;
}

QString HarReviewModel::fileName() const
{
    return m_sourcePath.isEmpty() ? QString() : QFileInfo(m_sourcePath).fileName();
}

QString HarReviewModel::sourcePath() const
{
    return m_sourcePath;
}

int HarReviewModel::totalRequestCount() const
{
    return int(m_rows.size());
}

int HarReviewModel::visibleRequestCount() const
{
    return int(m_visible.size());
}

int HarReviewModel::errorCount() const
{
    return m_errorCount;
}

double HarReviewModel::totalDurationMs() const
{
    return m_totalDurationMs;
}

qlonglong HarReviewModel::totalTransferredBytes() const
{
    return m_totalTransferredBytes;
}

bool HarReviewModel::truncated() const
{
    return m_truncated;
}

QByteArray HarReviewModel::fingerprint() const
{
    return m_fingerprint;
}

QString HarReviewModel::filter() const
{
    return m_filter;
}

void HarReviewModel::setFilter(const QString &filter)
{
    bool cut = false;
    const QString limited = HarTextLimit::limited(filter, MaximumFilterLength, &cut);
    if (limited == m_filter)
        return;
    m_filter = limited;
    emit filterChanged();
    clearRawResponse();
    beginResetModel();
    rebuildVisible();
    endResetModel();
    emit countChanged();
}

int HarReviewModel::sortColumn() const
{
    return m_sortColumn;
}

Qt::SortOrder HarReviewModel::sortOrder() const
{
    return m_sortOrder;
}

QVariantMap HarReviewModel::get(int row) const
{
    const Row *found = visibleRowAt(row);
    if (!found)
        return {};
    QVariantMap values;
    const QHash<int, QByteArray> names = roleNames();
    for (auto it = names.cbegin(); it != names.cend(); ++it)
        values.insert(QString::fromLatin1(it.value()), roleValue(*found, it.key()));
    return values;
}

void HarReviewModel::sortByColumn(int column)
{
    if (column < TimestampColumn || column >= SortColumnCount)
        return;
    const bool reverse = column == m_sortColumn && m_sortOrder == Qt::AscendingOrder;
    clearRawResponse();
    m_sortColumn = column;
    m_sortOrder = reverse ? Qt::DescendingOrder : Qt::AscendingOrder;
    beginResetModel();
    sortVisible();
    endResetModel();
    emit sortChanged();
}

void HarReviewModel::load(const QString &path)
{
    cancelParse();
    m_parseCancel = std::make_shared<std::atomic<bool>>(false);
    const quint64 generation = ++m_loadGeneration;
    setSource(path.trimmed().isEmpty() ? QString() : QFileInfo(path).absoluteFilePath());
    setErrorString(QString());
    setLoaded(false);
    setLoading(true);
    clearRawResponse();
    resetRows();
    startParse(generation);
}

void HarReviewModel::clear()
{
    cancelParse();
    ++m_loadGeneration;
    setLoading(false);
    setLoaded(false);
    setErrorString(QString());
    setSource(QString());
    if (!std::exchange(m_filter, QString()).isEmpty())
        emit filterChanged();
    clearRawResponse();
    resetRows();
}

void HarReviewModel::cancelParse()
{
    if (m_parseCancel)
        m_parseCancel->store(true);
}

// The path is copied into the task; only the cancel flag is shared with it.
void HarReviewModel::startParse(quint64 generation)
{
    auto *watcher = new QFutureWatcher<ParseResult>(this);
    connect(watcher, &QFutureWatcherBase::finished, this,
            [this, watcher, generation] { applyParseResult(watcher, generation); });
    watcher->setFuture(QtConcurrent::run(parseHarForReview, m_sourcePath, m_parseCancel));
}

void HarReviewModel::applyParseResult(QFutureWatcher<ParseResult> *watcher, quint64 generation)
{
    watcher->deleteLater();
    ParseResult result = collectedResult(watcher->future());
    if (generation != m_loadGeneration)
        return;
    setLoading(false);
    if (!result.error.isEmpty()) {
        setErrorString(result.error);
        setLoaded(false);
        return;
    }
    beginResetModel();
    m_rows = std::move(result.rows);
    m_errorCount = result.errorCount;
    m_totalDurationMs = result.totalDurationMs;
    m_totalTransferredBytes = result.totalTransferredBytes;
    m_truncated = result.truncated;
    m_fingerprint = result.fingerprint;
    rebuildVisible();
    endResetModel();
    emit summaryChanged();
    emit countChanged();
    setErrorString(QString());
    setLoaded(true);
}

void HarReviewModel::resetRows()
{
    beginResetModel();
    m_rows.clear();
    m_visible.clear();
    m_errorCount = 0;
    m_totalDurationMs = 0;
    m_totalTransferredBytes = 0;
    m_truncated = false;
    m_fingerprint.clear();
    endResetModel();
    emit summaryChanged();
    emit countChanged();
}

void HarReviewModel::rebuildVisible()
{
    const QString needle = m_filter.trimmed();
    m_visible.clear();
    for (int i = 0; i < m_rows.size(); ++i) {
        if (needle.isEmpty() || matchesNeedle(m_rows.at(i), needle))
            m_visible.append(i);
    }
    sortVisible();
}

// Equal keys keep file order in both directions.
void HarReviewModel::sortVisible()
{
    if (m_visible.size() < 2)
        return;
    const bool descending = m_sortOrder == Qt::DescendingOrder;
    std::sort(m_visible.begin(), m_visible.end(), [this, descending](int left, int right) {
        const Row &a = m_rows.at(left);
        const Row &b = m_rows.at(right);
        const int order = compareOnColumn(a, b, m_sortColumn);
        if (order != 0)
            return descending ? order > 0 : order < 0;
        return a.index < b.index;
    });
}

const HarReviewModel::Row *HarReviewModel::visibleRowAt(int visibleRow) const
{
    if (visibleRow < 0 || visibleRow >= m_visible.size())
        return nullptr;
    return &m_rows.at(m_visible.at(visibleRow));
}

void HarReviewModel::setSource(const QString &sourcePath)
{
    if (sourcePath == m_sourcePath)
        return;
    m_sourcePath = sourcePath;
    emit sourceChanged();
}

void HarReviewModel::setLoaded(bool loaded)
{
    if (std::exchange(m_loaded, loaded) != loaded)
        emit loadedChanged();
}

void HarReviewModel::setLoading(bool loading)
{
    if (std::exchange(m_loading, loading) != loading)
        emit loadingChanged();
}

void HarReviewModel::setErrorString(const QString &error)
{
    if (error == m_errorString)
        return;
    m_errorString = error;
    emit errorStringChanged();
}
