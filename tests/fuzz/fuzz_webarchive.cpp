// The two web archives' answers, each input read as both. Whatever an answer
// holds, a refused page is empty with a message, every capture's page address
// is a complete http or https address, and the next request stays the running
// search on the configured host: the answer chooses nothing else of it.
#include "fuzzinput.h"

#include "review/acquisitioninfo/cdxquery.h"
#include "review/acquisitioninfo/textsearchquery.h"

#include <QUrlQuery>

#include <cstdlib>

namespace {

const QUrl Target(QStringLiteral("https://example.com/a%20b?x=1"));

void check(bool condition)
{
    if (!condition)
        std::abort();
}

void checkRefusal(bool ok, const WebArchivePage &page, const QString &error)
{
    if (ok)
        return;
    check(!error.isEmpty() && page.captures.isEmpty() && page.resumeKey.isEmpty()
          && page.nextPage.isEmpty());
}

void checkCaptures(const WebArchivePage &page, const QString &replayPrefix)
{
    for (const WebArchiveCapture &capture : page.captures) {
        check(capture.captureTime.isValid() && capture.captureTimestampUtc.size() == 20);
        // A complete page address; it may be a replay address itself, which a
        // search would unwrap once more, so it is not normalised again here.
        const QUrl original(capture.originalUrl, QUrl::StrictMode);
        check(original.isValid() && !original.host().isEmpty() && original.userInfo().isEmpty()
              && (original.scheme() == QLatin1String("http")
                  || original.scheme() == QLatin1String("https"))
              && !original.hasFragment());
        check(capture.replayUrl.startsWith(replayPrefix)
              && capture.replayUrl.endsWith(QLatin1Char('/') + capture.originalUrl));
    }
}

// The request of the next page asks the same search as the first one, at
// another place only.
void checkNextRequest(const QUrl &next, const QUrl &first, const char *placeKey)
{
    if (!next.isValid() || next == first)
        return;
    check(next.adjusted(QUrl::RemoveQuery) == first.adjusted(QUrl::RemoveQuery));
    const QList<QPair<QString, QString>> nextItems = QUrlQuery(next).queryItems();
    const QList<QPair<QString, QString>> firstItems = QUrlQuery(first).queryItems();
    for (const auto &item : firstItems) {
        if (item.first != QLatin1String(placeKey))
            check(nextItems.contains(item));
    }
    int places = 0;
    for (const auto &item : nextItems)
        places += item.first == QLatin1String(placeKey) ? 1 : 0;
    check(nextItems.size()
              == firstItems.size() + (first.query().contains(QLatin1String(placeKey)) ? 0 : 1)
          && places == 1);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzInput::silenceLogs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = FuzzInput::bytes(data, size);
    WebArchivePage page;
    QString error;

    const bool cdx = parseCdxPage(input, page, &error);
    checkRefusal(cdx, page, error);
    checkCaptures(page, QStringLiteral("https://web.archive.org/web/"));
    const QUrl firstCdx = buildCdxQueryUrl(Target, QDate(), QDate(), QString());
    checkNextRequest(buildCdxQueryUrl(Target, QDate(), QDate(), page.resumeKey), firstCdx,
                     "resumeKey");

    error.clear();
    const bool textSearch = parseTextSearchPage(input, page, &error);
    checkRefusal(textSearch, page, error);
    checkCaptures(page, QStringLiteral("https://arquivo.pt/noFrame/replay/"));
    const QUrl first = buildTextSearchUrl(Target, QDate(), QDate(), 0);
    checkNextRequest(nextTextSearchUrl(page.nextPage, Target, QDate(), QDate(), 0), first,
                     "offset");
    return 0;
}
