/*
 * Serves three small HTML pages and one redirect from a local HTTP server, so that a test can
 * follow links between them and count what was fetched. The constructor starts the server and
 * registers the pages once. After that url() hands out addresses, and the request count is read
 * from the server's own list, not kept here.
 */
#include "explorersite.h"

namespace {

const QByteArray HtmlType = QByteArrayLiteral("text/html; charset=utf-8");

} // namespace

ExplorerSite::ExplorerSite(QObject *parent)
    : QObject(parent)
{
    m_listening = m_server.listen();
    // A white page up to its corners, so that a grab shows where the frame cuts it.
    addPage("/tx/ID-1", "first receipt",
            "<a id=\"next\" href=\"/tx/ID-2\" style=\"display:block;height:100vh\">ID-2</a>");
    addPage("/tx/ID-2", "second receipt", "ID-2");
    addPage("/tx/ID-3", "moved receipt", "ID-3");
    m_server.setRedirect("/moved/ID-3", m_server.url(QStringLiteral("/tx/ID-3")));
    connect(&m_server, &LocalHttpServer::requestReceived, this,
            &ExplorerSite::requestCountChanged);
}

QString ExplorerSite::url(const QString &path) const
{
    // An empty string tells the caller that listening failed.
    return m_listening ? m_server.url(path) : QString();
}

void ExplorerSite::clearRequests()
{
    m_server.clearRequests();
    // Clearing is no request, so the server's signal does not cover it.
    emit requestCountChanged();
}

int ExplorerSite::requestCount() const
{
    return m_server.requests().size();
}

void ExplorerSite::addPage(const QByteArray &path, const QByteArray &title,
                           const QByteArray &body)
{
    m_server.setResponse(path, 200,
                         "<!doctype html><html><head><title>" + title
                             + "</title></head><body style=\"margin:0;background:#ffffff\">"
                             + body + "</body></html>",
                         {{"Content-Type", HtmlType}});
}
