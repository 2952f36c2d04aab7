/*
 * Holds the state of the HAR review that does not depend on rows: source path, error text, load
 * flags, filter and sort choice. Row and summary queries return fixed empty values. Changes to the
 * filter or the sort drop the raw response, reset the model so that attached views query it again,
 * and announce themselves by signal.
 */
#include "harreviewmodel.h"

#include <QFileInfo>

#include <utility>

namespace {
constexpr int MaximumFilterLength = 1024;

// At most 1,024 characters, control characters made visible as U+FFFD.
QString sanitizedFilter(const QString &text)
{
    // A longer text keeps 1,023 characters plus an ellipsis, which makes exactly 1,024; a text of
    // 1,024 is left whole.
    QString result = text.size() > MaximumFilterLength
                         ? text.left(MaximumFilterLength - 1) + QChar(0x2026)
                         : text;
    for (QChar &c : result) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            c = QChar::ReplacementCharacter;
    }
    return result;
}
} // namespace

HarReviewModel::HarReviewModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

HarReviewModel::~HarReviewModel() = default;

// No HAR is read in this build, so there is never a row.
int HarReviewModel::rowCount(const QModelIndex &) const
{
    return 0;
}

QVariant HarReviewModel::data(const QModelIndex &, int) const
{
    return {};
}

// These names are how QML delegates and the like address the roles, so renaming one breaks its
// users without a compile error.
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
    return 0;
}

int HarReviewModel::visibleRequestCount() const
{
    return rowCount();
}

int HarReviewModel::errorCount() const
{
    return 0;
}

double HarReviewModel::totalDurationMs() const
{
    return 0.0;
}

qlonglong HarReviewModel::totalTransferredBytes() const
{
    return 0;
}

bool HarReviewModel::truncated() const
{
    return false;
}

QString HarReviewModel::filter() const
{
    return m_filter;
}

void HarReviewModel::setFilter(const QString &filter)
{
    const QString sanitized = sanitizedFilter(filter);
    // The cleaned text is compared, so an input that differs only in its cut-off part changes
    // nothing and sends no signal. This also ends the loop a two-way binding could start.
    if (sanitized == m_filter)
        return;
    m_filter = sanitized;
    emit filterChanged();
    clearRawResponse();
    beginResetModel();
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

QVariantMap HarReviewModel::get(int) const
{
    return {};
}



void HarReviewModel::sortByColumn(int column)
{
    // SortColumnCount only marks the end of the enumeration and is no column; anything outside the
    // range is ignored without a signal.
    if (column < TimestampColumn || column >= SortColumnCount)
        return;
    // Has to be worked out before m_sortColumn is overwritten. From the initial state, column 0
    // turns descending, column 0 again ascending, and then column 3 starts ascending.
    const bool reverse = column == m_sortColumn && m_sortOrder == Qt::AscendingOrder;
    clearRawResponse();
    m_sortColumn = column;
    m_sortOrder = reverse ? Qt::DescendingOrder : Qt::AscendingOrder;
    beginResetModel();
    endResetModel();
    emit sortChanged();
}

void HarReviewModel::clear()
{
    // exchange() stores the new value before the signal goes out, so a connected slot already
    // reads the cleared state, and a value that was clear before sends nothing.
    if (std::exchange(m_loading, false))
        emit loadingChanged();
    if (std::exchange(m_loaded, false))
        emit loadedChanged();
    if (!std::exchange(m_errorString, QString()).isEmpty())
        emit errorStringChanged();
    if (!std::exchange(m_sourcePath, QString()).isEmpty())
        emit sourceChanged();
    if (!std::exchange(m_filter, QString()).isEmpty())
        emit filterChanged();
    // From here on everything runs unconditionally, even on a model that was already clear. The
    // sort column and order are not touched and survive into the next review.
    clearRawResponse();
    beginResetModel();
    endResetModel();
    emit summaryChanged();
    emit countChanged();
}

