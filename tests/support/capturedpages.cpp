/*
 * Turns HTML pages into captured and indexed documents. Each page is served by the fixture's own
 * server, fetched over HTTP, then recorded with the body and headers that really arrived. The
 * full-text table fills later, so capture() hands over every page first and then waits until the
 * number of indexed documents has grown by the number of pages. The waits spin the event loop of
 * the calling thread, on which the server and the network replies depend.
 */
#include "capturedpages.h"

#include "storedbody.h"

#include "database/capturedtraffic/tablerequestresponse.h"
#include "database/requestresponse.h"
#include "workspace/tabledocumentsfts.h"
#include "workspace/workspacedatabase.h"

#include <QNetworkProxy>
#include <QNetworkReply>
#include <QSqlQuery>
#include <QTest>

#include <memory>

namespace {

const QString OwnTab = QStringLiteral("{c0ffee00-0000-4000-8000-000000000001}");
const QString Resource = QStringLiteral("{c0ffee00-0000-4000-8000-000000000002}");
// Text extraction and the response script of every page: generous for 200 pages
// under the sanitizers.
const int IndexingTimeoutMs = 600000;

} // namespace

CapturedPages::CapturedPages(WorkspaceDatabase *workspace)
    : m_workspace(workspace)
{
    // The pages are on the loopback address, so a proxy configured on the machine must not come
    // between.
    m_network.setProxy(QNetworkProxy::NoProxy);
    m_server.listen();
}

bool CapturedPages::capture(const QList<Page> &pages, QString *error)
{
    const int before = indexedDocuments();
    for (const Page &page : pages) {
        Fetched fetched;
        if (!fetch(page, &fetched, error) || !record(page, fetched, error))
            return false;
    }
    // Counts distinct UIDs: with 3 documents indexed before and 2 pages captured, the wait ends at
    // 5. Each page therefore needs a UID that is new to the table and to the list; a repeated one
    // adds nothing to the count and the wait times out.
    const int expected = before + int(pages.size());
    if (!QTest::qWaitFor([&]() { return indexedDocuments() >= expected; }, IndexingTimeoutMs)) {
        *error = QStringLiteral("%1 of %2 documents reached the full-text table")
                     .arg(indexedDocuments() - before)
                     .arg(pages.size());
        return false;
    }
    return true;
}

bool CapturedPages::fetch(const Page &page, Fetched *fetched, QString *error)
{
    m_server.setResponse(page.path, 200, page.html,
                         {{"Content-Type", "text/html; charset=utf-8"}});
    std::unique_ptr<QNetworkReply> reply(m_network.get(QNetworkRequest(QUrl(url(page.path)))));
    // Both conditions are needed: a reply that failed is finished too, and its error is checked
    // once the wait is over.
    if (!QTest::qWaitFor([&]() { return reply->isFinished(); }, 30000)
        || reply->error() != QNetworkReply::NoError) {
        *error = QStringLiteral("fetching %1 failed: %2")
                     .arg(QString::fromUtf8(page.path), reply->errorString());
        return false;
    }
    fetched->body = reply->readAll();
    // As the browser reports it: the type without its parameters.
    fetched->mimeType = reply->header(QNetworkRequest::ContentTypeHeader)
                            .toString()
                            .section(QLatin1Char(';'), 0, 0)
                            .trimmed();
    // One header per line below the status line, with no newline at the end. The status line is
    // written by hand because rawHeaderPairs() does not contain it.
    fetched->rawHeaders = QStringLiteral("HTTP/1.1 200 OK");
    for (const QNetworkReply::RawHeaderPair &header : reply->rawHeaderPairs())
        fetched->rawHeaders += QLatin1Char('\n')
                               + QString::fromLatin1(header.first + ": " + header.second);
    return true;
}

bool CapturedPages::record(const Page &page, const Fetched &fetched, QString *error)
{
    auto *table = qobject_cast<TableRequestResponse *>(m_workspace->requestResponse());
    if (!table) {
        *error = QStringLiteral("the workspace has no captured-traffic table");
        return false;
    }
    const quint32 id = m_nextId++;
    // These times are small counters that order the exchanges, not clock times: id 7 gives 7 and
    // 8. The page's capture time goes into the request time stamp below.
    const qint64 requestTime = id;
    const qint64 responseTime = id + 1;
    const QString captureId = QString::number(id);
    // A legacy page skips the body store and gets no capture id further down, so nothing in its
    // row points to a stored body.
    if (!page.legacyBody
        && !storeBody(*table, captureId, RequestResponseBodyStore::Direction::Response,
                      fetched.body)) {
        *error = QStringLiteral("the body store refused %1").arg(QString::fromUtf8(page.path));
        return false;
    }
    auto *exchange = new RequestResponse(id, QStringLiteral("Accept: text/html"), 0, 0,
                                         QStringLiteral("GET"), QUrl(url(page.path)), QUrl(),
                                         QUrl(), requestTime, responseTime, QString(), page.uid);
    exchange->setRequestTimeStamp(page.timeStamp);
    exchange->setResponseMimeType(fetched.mimeType);
    exchange->setResponseRawHeaders(fetched.rawHeaders);
    exchange->setRemoteAddress(QUrl(url("/")));
    exchange->tabKey = page.tab.isEmpty() ? OwnTab : page.tab;
    exchange->resourceKey = Resource;
    if (!page.legacyBody) {
        exchange->setCaptureId(captureId);
        exchange->setRedirectIndex(0);
    }
    const QString folder = m_dumpFolder.path();
    TableRegex *regexes = m_workspace->regexMatches();
    TableDocumentsFTS *documents = m_workspace->documents();
    table->AddQuilnol(exchange, QStringLiteral("1.0"), QStringLiteral("case"), folder, true,
                      regexes, documents);
    // The id and both times must be the ones the row was made with, since they are what this call
    // shares with the exchange added above.
    table->AddResponseBody(id, requestTime, responseTime, fetched.body, folder, true, regexes,
                           documents, QStringLiteral("1.0"), QStringLiteral("case"));
    return true;
}

int CapturedPages::indexedDocuments() const
{
    QSqlQuery query(*m_workspace->db());
    // A document counts once, however many rows the full-text table holds for it.
    if (!query.exec(QStringLiteral("SELECT COUNT(DISTINCT \"UID\") FROM \"FTI\""))
        || !query.next())
        return -1;
    return query.value(0).toInt();
}
