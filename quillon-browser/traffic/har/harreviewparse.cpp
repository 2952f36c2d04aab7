#include "traffic/har/harreviewparse.h"

#include "traffic/har/harentrysummary.h"
#include "traffic/har/harfilereader.h"
#include "traffic/har/harstreamhandler.h"
#include "traffic/har/hartextlimit.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QStringList>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace {
constexpr int MaximumHostLength = 1024;
constexpr int MaximumStatus = 999;

using Row = HarReviewModel::Row;
using ParseResult = HarReviewModel::ParseResult;

bool isCancelled(const std::shared_ptr<std::atomic<bool>> &cancel)
{
    return cancel && cancel->load();
}

QString invalidEntryMessage(const char *text, int index)
{
    return QCoreApplication::translate("HarReview", text).arg(index + 1);
}

// UTC milliseconds of "startedDateTime"; nothing for a text that is not
// ISO 8601 or lies before the epoch. A text without zone is local time.
std::optional<qint64> startedMilliseconds(const QString &text)
{
    QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!time.isValid())
        time = QDateTime::fromString(text, Qt::ISODate);
    if (!time.isValid() || time.toMSecsSinceEpoch() < 0)
        return std::nullopt;
    return time.toMSecsSinceEpoch();
}

bool hasValidRequiredFields(const HarEntrySummary &summary)
{
    return startedMilliseconds(summary.startedDateTime).has_value() && summary.timePresent
           && std::isfinite(summary.time) && summary.time >= 0
           && !summary.method.trimmed().isEmpty() && !summary.url.trimmed().isEmpty()
           && summary.status.present && summary.status.integer && summary.status.value >= 0
           && summary.status.value <= MaximumStatus;
}

bool isNonNegativeInteger(const HarNumberField &field)
{
    return field.present && field.integer && field.value >= 0;
}

// The captured size over the declared size over the response body size.
qint64 transferSize(const HarEntrySummary &summary)
{
    if (isNonNegativeInteger(summary.capturedSize))
        return summary.capturedSize.value;
    if (isNonNegativeInteger(summary.size))
        return summary.size.value;
    if (summary.bodySize.present && summary.bodySize.integer)
        return std::max<qint64>(summary.bodySize.value, -1);
    return -1;
}

QString timingValue(double value)
{
    return std::isfinite(value) ? QString::number(value, 'g', 12) : QStringLiteral("-1");
}

// The labels are fixed English, as the HAR's own names are: the same text in every language.
QString timingsText(const HarEntrySummary &summary)
{
    const std::pair<QLatin1String, double> timings[] = {
        {QLatin1String("Blocked"), summary.blocked}, {QLatin1String("DNS"), summary.dns},
        {QLatin1String("Connect"), summary.connect}, {QLatin1String("Send"), summary.send},
        {QLatin1String("Wait"), summary.wait},       {QLatin1String("Receive"), summary.receive},
        {QLatin1String("SSL"), summary.ssl},
    };
    QStringList lines;
    for (const auto &[label, value] : timings)
        lines << QStringLiteral("%1: %2 ms").arg(label, timingValue(value));
    return lines.join(QLatin1Char('\n'));
}

// Our own recorder writes a body it could not take whole as "incomplete" or
// "storage-error" with the bytes it has: the investigator must be told that
// exporting it does not give the original response.
bool holdsOnlyCapturedBytes(const QString &captureState)
{
    for (const char *state : {"captured-prefix", "incomplete", "storage-error"}) {
        if (captureState.compare(QLatin1String(state), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

HarReviewModel::RawBodyDescriptor bodyDescriptor(const HarEntrySummary &summary)
{
    const HarNumberField &omitted = summary.omittedBytes;
    const bool omittedGiven = omitted.present && omitted.integer && omitted.value > 0;
    HarReviewModel::RawBodyDescriptor body;
    body.encoding = summary.encoding;
    body.captureState = summary.captureState;
    body.truncationReason = summary.truncationReason;
    body.omittedBytes = omittedGiven ? omitted.value : 0;
    body.hasContent = summary.hasContent;
    body.hasText = summary.hasText;
    body.capturedPrefix = summary.truncatedFlag || omittedGiven
                          || holdsOnlyCapturedBytes(summary.captureState);
    return body;
}

// The row of a summary whose required fields hold; cut is set when the host
// had to be shortened.
Row rowOf(const HarEntrySummary &summary, bool *cut)
{
    Row row;
    row.index = summary.index;
    row.method = summary.method;
    row.url = summary.url;
    row.host = HarTextLimit::limited(
        QUrl(summary.url, QUrl::TolerantMode).host(QUrl::FullyDecoded), MaximumHostLength, cut);
    row.statusText = summary.statusText;
    row.mimeType = summary.mimeType;
    row.startedDateTime = summary.startedDateTime;
    row.status = int(summary.status.value);
    row.transferSize = transferSize(summary);
    row.durationMs = summary.time;
    row.startedMs = *startedMilliseconds(summary.startedDateTime);
    row.requestHeaders = summary.requestHeadersText;
    row.responseHeaders = summary.responseHeadersText;
    row.timings = timingsText(summary);
    row.failed = row.status == 0 || row.status >= 400 || summary.incomplete
                 || summary.correlationAmbiguous;
    row.body = bodyDescriptor(summary);
    return row;
}

// The figures gathered over the rows in file order.
struct Totals
{
    qint64 earliestStart = std::numeric_limits<qint64>::max();
    double latestEnd = std::numeric_limits<double>::lowest();
    double longestDuration = 0;

    void add(const Row &row, ParseResult *result)
    {
        if (row.failed)
            ++result->errorCount;
        if (row.transferSize > 0) {
            const qint64 room =
                std::numeric_limits<qint64>::max() - result->totalTransferredBytes;
            result->totalTransferredBytes += std::min(row.transferSize, room);
            if (row.transferSize >= room)
                result->truncated = true;
        }
        earliestStart = std::min(earliestStart, row.startedMs);
        latestEnd = std::max(latestEnd, double(row.startedMs) + row.durationMs);
        longestDuration = std::max(longestDuration, row.durationMs);
    }

    double span() const
    {
        const double span = latestEnd - double(earliestStart);
        return span >= 0 ? span : longestDuration;
    }
};

void placeOnWaterfall(Row *row, qint64 earliestStart, double total)
{
    row->startedOffsetMs = std::max(double(row->startedMs - earliestStart), 0.0);
    if (total <= 0)
        return;
    row->waterfallStartRatio = std::clamp(row->startedOffsetMs / total, 0.0, 1.0);
    row->waterfallWidthRatio =
        std::clamp(row->durationMs / total, 0.0, 1.0 - row->waterfallStartRatio);
}

ParseResult failure(const QString &error)
{
    ParseResult result;
    result.error = error;
    return result;
}

// The rows of the summaries; an empty result when cancelled, only an error
// when an entry cannot be shown.
ParseResult rowsOf(const QList<HarEntrySummary> &summaries,
                   const std::shared_ptr<std::atomic<bool>> &cancel)
{
    ParseResult result;
    result.rows.reserve(summaries.size());
    Totals totals;
    for (const HarEntrySummary &summary : summaries) {
        if (isCancelled(cancel))
            return {};
        if (!summary.hasRequest || !summary.hasResponse) {
            return failure(invalidEntryMessage(
                QT_TRANSLATE_NOOP(
                    "HarReview", "Invalid HAR: entry %1 is missing a request or response object."),
                summary.index));
        }
        if (!hasValidRequiredFields(summary)) {
            return failure(invalidEntryMessage(
                QT_TRANSLATE_NOOP("HarReview",
                                  "Invalid HAR: entry %1 has invalid required fields."),
                summary.index));
        }
        bool cut = summary.valueCut;
        result.rows.append(rowOf(summary, &cut));
        result.truncated = result.truncated || cut;
        totals.add(result.rows.constLast(), &result);
    }
    if (result.rows.isEmpty())
        return result;
    result.totalDurationMs = totals.span();
    for (Row &row : result.rows) {
        if (isCancelled(cancel))
            return {};
        placeOnWaterfall(&row, totals.earliestStart, result.totalDurationMs);
    }
    return result;
}
} // namespace

HarReviewModel::ParseResult parseHarForReview(const QString &path,
                                              const std::shared_ptr<std::atomic<bool>> &cancel)
{
    HarStreamHandler handler(HarStreamHandler::Mode::Index, -1, nullptr);
    const HarReadResult read = readHarFile(path, handler, QByteArray(), QString(), cancel);
    if (read.cancelled)
        return {};
    if (!read.error.isEmpty())
        return failure(read.error);
    ParseResult result = rowsOf(handler.takeSummaries(), cancel);
    if (isCancelled(cancel))
        return {};
    if (result.error.isEmpty())
        result.fingerprint = read.fingerprint;
    return result;
}
