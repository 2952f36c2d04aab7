/*
 * Reads the captured responses of the page's platform back from the database and returns them as
 * JSON objects. The capture list and the database pointer are copied under the state's lock, and
 * the slow reading then runs without it. orderSocialCandidates decides which items come first, so
 * the limits on count and bytes cut off the least wanted ones. Each body passes verifiedBody and
 * utf8Text before responseObject wraps it, and an item that fails either is left out without
 * ending the loop.
 */
#include "socialresponsereader.h"

#include "traffic/interception/capturestate.h"
#include "traffic/interception/socialapiurls.h"

#include "database/acquisitiondatabase.h"
#include "database/bodystore/bodydigest.h"
#include "traffic/interception/interceptionlog.h"

#include <QDateTime>
#include <QDebug>
#include <QJsonObject>
#include <QMutexLocker>
#include <QStringDecoder>

#include <optional>

namespace {

using Store = RequestResponseBodyStore;

constexpr int MaxResponsesPerPage = 16;
constexpr qint64 ReadBudgetBytes = 4194304;

// The stored body, when it is exactly what was recorded at its capture.
std::optional<QByteArray> verifiedBody(AcquisitionDatabase &database,
                                       const CapturedSocialResponse &item)
{
    const Store::BodyKey key{item.captureId, Store::Direction::Response, item.redirectIndex,
                             item.attempt};
    const Store::PreviewResult preview = database.previewRequestResponseBody(
        key, WebUrlRequestInterceptor::CaptureState::MaxSocialResponseBytes);
    // The store must report a complete, uncut body, and its length and digest must both match the
    // capture record. An item without a recorded digest is refused, because nothing could then
    // vouch for its content.
    const bool valid = preview.code == Store::ErrorCode::Ok && !preview.truncated
                       && preview.info.state == Store::State::Complete
                       && preview.data.size() == item.capturedSize && !item.sha256.isEmpty()
                       && BodyDigest::hex(preview.data) == item.sha256;
    if (!valid)
        return std::nullopt;
    return preview.data;
}

std::optional<QString> utf8Text(const QByteArray &bytes)
{
    // The decoder replaces malformed bytes and carries on, so the error flag is what rejects such
    // a body instead of passing on altered text.
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

QJsonObject responseObject(const CapturedSocialResponse &item, const QString &text)
{
    // Query, fragment and user information are removed, so request parameters do not end up in the
    // metadata.
    const QUrl source = item.url.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment
                                          | QUrl::RemoveUserInfo);
    // The id joins the capture id, redirect index and attempt: capture 7, hop 0, attempt 1 gives
    // "response-7-0-1".
    return {
        {QStringLiteral("id"), QStringLiteral("response-%1-%2-%3")
                                   .arg(item.captureId)
                                   .arg(item.redirectIndex)
                                   .arg(item.attempt)},
        {QStringLiteral("type"), QStringLiteral("application/json")},
        {QStringLiteral("sourceKind"), QStringLiteral("captured_response")},
        {QStringLiteral("sourceUrl"), source.toString()},
        {QStringLiteral("capturedAtUtc"),
         QDateTime::fromMSecsSinceEpoch(item.capturedAtMs, Qt::UTC).toString(Qt::ISODateWithMs)},
        {QStringLiteral("sha256"), QString::fromLatin1(item.sha256)},
        {QStringLiteral("text"), text},
    };
}

} // namespace

QJsonArray readCapturedSocialResponses(
    const std::shared_ptr<WebUrlRequestInterceptor::CaptureState> &state, const QUrl &page)
{
    const QString platform = socialPlatformOf(page);
    if (platform.isEmpty() || !state)
        return {};
    QList<CapturedSocialResponse> items;
    QSharedPointer<AcquisitionDatabase> database;
    {
        // The shared pointer copied here keeps the database alive for the whole read, even when
        // the interceptor resets its own pointers meanwhile.
        QMutexLocker locker(&state->lock);
        items = state->socialResponses;
        database = state->database;
    }
    if (!database)
        return {};
    // Built in the order of items, so an index from orderSocialCandidates fits both lists.
    QList<QUrl> urls;
    for (const CapturedSocialResponse &item : std::as_const(items))
        urls.append(item.url);

    QJsonArray responses;
    qint64 budget = ReadBudgetBytes;
    for (const int index : orderSocialCandidates(urls, page)) {
        if (responses.size() >= MaxResponsesPerPage)
            break;
        const CapturedSocialResponse &item = items.at(index);
        // An item larger than the remaining budget is skipped rather than ending the loop, since a
        // smaller one may still fit: after 3000000 bytes, 1194304 remain, so 2000000 is passed
        // over and 1000000 is read.
        if (socialPlatformOf(item.url) != platform || item.capturedSize > budget)
            continue;
        // The budget is charged before the read, so a body that fails verification still uses up
        // its share. Only appended responses count towards MaxResponsesPerPage.
        budget -= item.capturedSize;
        const std::optional<QByteArray> body = verifiedBody(*database, item);
        if (!body) {
            qCWarning(lcInterception) << "Social metadata: captured response is unavailable or failed integrity "
                          "validation";
            continue;
        }
        if (const std::optional<QString> text = utf8Text(*body))
            responses.append(responseObject(item, *text));
    }
    return responses;
}
