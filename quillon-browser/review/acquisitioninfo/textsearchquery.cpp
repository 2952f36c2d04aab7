/*
 * Builds the Portuguese archive's text search requests and reads their answers.
 * parseTextSearchPage fills a page with captures and the next-page address as the archive wrote
 * it; nextTextSearchUrl compares that address with the running search, takes nothing but its
 * offset and has buildTextSearchUrl write the request anew. The same stamps and page size serve to
 * write a request and to check a proposed one, so a change to them has to fit both.
 */
#include "textsearchquery.h"

#include "archivehost.h"
#include "archivejson.h"
#include "archivequery.h"

#include "foundation/systemvars.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>

namespace {

const QString PageSize = QStringLiteral("100");

QString startStamp(const QDate &from)
{
    return from.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("000000");
}

// With the same day at both ends, 2020-03-05 spans 20200305000000 to 20200305235959.
QString endStamp(const QDate &to)
{
    return to.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("235959");
}

// A null detail stands for a text with "%1" alone; a text that has "%2" needs one.
bool fail(WebArchivePage &page, QString *error, const char *text, const QString &detail = {})
{
    page = WebArchivePage();
    if (error) {
        const QString name = SystemVars::GetInstance()->portugueseArchiveDisplayName;
        const QString message = QCoreApplication::translate("WebArchiveModel", text);
        // One pass over both: the archive's name may itself hold a "%".
        *error = detail.isNull() ? message.arg(name) : message.arg(name, detail);
    }
    return false;
}

// The address is the archive's text search itself, nothing more.
bool isTextSearchAddress(const QUrl &url)
{
    const ArchiveHost host = ArchiveHost::portugueseArchive();
    return url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0
           && host.hasName(url.host(QUrl::FullyDecoded)) && host.hasPortOf(url)
           && url.userName().isEmpty() && url.password().isEmpty() && !url.hasFragment()
           && url.path(QUrl::FullyDecoded) == QLatin1String("/textsearch");
}

// The proposed query asks for the running search.
bool describesSearch(const QUrlQuery &query, const QUrl &target, const QDate &from,
                     const QDate &to)
{
    // A missing item reads as an empty string, so it fails the comparisons below.
    const auto item = [&query](const char *key) {
        return query.queryItemValue(QLatin1String(key), QUrl::FullyDecoded);
    };
    // An end that is open here is not compared: whatever the address says about it is lost when
    // the request is rebuilt.
    return item("versionHistory") == target.toString(QUrl::FullyEncoded)
           && item("maxItems") == PageSize
           && item("prettyPrint").toLower() == QLatin1String("false")
           && (!from.isValid() || item("from") == startStamp(from))
           && (!to.isValid() || item("to") == endStamp(to));
}

void readCapture(const QJsonObject &item, WebArchivePage &page)
{
    const auto text = [&item](const char *key) {
        return jsonText(item.value(QLatin1String(key))).trimmed();
    };
    // One good link is enough, and it serves as a check alone: fromArchive writes the replay
    // address itself.
    if (!isArchiveReplayLink(text("linkToNoFrame")) && !isArchiveReplayLink(text("linkToArchive")))
        return;
    auto capture = WebArchiveCapture::fromArchive(WebArchiveProvider::PortugueseArchive,
                                                  text("tstamp"), text("originalURL"));
    if (!capture)
        return;
    capture->statusCode = text("statusCode");
    // The status is looked for under two names; "statusCode" wins when both are filled.
    if (capture->statusCode.isEmpty())
        capture->statusCode = text("status");
    capture->mimeType = text("mimeType");
    capture->digest = text("digest");
    page.captures.append(*capture);
}

} // namespace

QUrl buildTextSearchUrl(const QUrl &target, const QDate &from, const QDate &to, int offset)
{
    ArchiveQuery query;
    query.add("versionHistory", target.toString(QUrl::FullyEncoded));
    if (from.isValid())
        query.add("from", startStamp(from));
    if (to.isValid())
        query.add("to", endStamp(to));
    query.add("maxItems", PageSize)
        .add("offset", QString::number(qMax(0, offset)))
        .add("prettyPrint", QStringLiteral("false"));
    return ArchiveHost::portugueseArchive().request("/textsearch", query.text());
}

QUrl nextTextSearchUrl(const QString &nextPage, const QUrl &target, const QDate &from,
                       const QDate &to, int offset)
{
    // A strict parse, so a malformed address ends the paging instead of being repaired.
    const QUrl proposed(nextPage, QUrl::StrictMode);
    if (nextPage.isEmpty() || !proposed.isValid() || !isTextSearchAddress(proposed))
        return {};
    const QUrlQuery query(proposed);
    if (!describesSearch(query, target, from, to))
        return {};
    bool ok = false;
    const int next = query.queryItemValue(QStringLiteral("offset"), QUrl::FullyDecoded).toInt(&ok);
    // The offset has to grow, or the paging could go round in circles: after 100, 200 is taken,
    // while 100, 0 or a text that is no number is refused.
    if (!ok || next <= offset)
        return {};
    return buildTextSearchUrl(target, from, to, next);
}

bool parseTextSearchPage(const QByteArray &body, WebArchivePage &page, QString *error)
{
    page = WebArchivePage();
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return fail(page, error,
                    QT_TRANSLATE_NOOP("WebArchiveModel", "%1 returned invalid JSON: %2"),
                    parseError.errorString());
    const QJsonObject answer = document.object();
    const QJsonValue items = answer.value(QLatin1String("response_items"));
    // A missing array is an error, while an empty one is a page without captures.
    if (!items.isArray())
        return fail(page, error,
                    QT_TRANSLATE_NOOP("WebArchiveModel",
                                      "The %1 response has no response_items array."));
    // Without a string here nextPage stays empty, which nextTextSearchUrl answers with an empty
    // URL.
    const QJsonValue next = answer.value(QLatin1String("next_page"));
    if (next.isString())
        page.nextPage = next.toString().trimmed();
    for (const QJsonValue item : items.toArray()) {
        if (item.isObject())
            readCapture(item.toObject(), page);
    }
    return true;
}

bool isArchiveReplayLink(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    const QString path = url.path(QUrl::FullyDecoded);
    // The path is tested by its start alone; the timestamp and page address behind it are not
    // looked at.
    return !text.isEmpty() && url.isValid()
           && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
           && isPortugueseArchiveHost(url.host(QUrl::FullyDecoded))
           && ArchiveHost::portugueseArchive().hasPortOf(url) && url.userName().isEmpty()
           && url.password().isEmpty()
           && (path.startsWith(QLatin1String("/wayback/"))
               || path.startsWith(QLatin1String("/noFrame/replay/")));
}
