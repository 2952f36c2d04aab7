/*
 * Serves a few small linked pages from a local HTTP server, registered once in the constructor,
 * and passes on each request the server reports as a change of the request count.
 */
#include "explorersite.h"

ExplorerSite::ExplorerSite(QObject *parent)
    : QObject(parent)
{
    m_listening = m_server.listen();
    // A white page up to its corners, so that a grab shows where the frame cuts it.
    m_server.setPage("/tx/ID-1", "first receipt",
            "<a id=\"next\" href=\"/tx/ID-2\" style=\"display:block;height:100vh\">ID-2</a>");
    m_server.setPage("/tx/ID-2", "second receipt", "ID-2");
    m_server.setPage("/tx/ID-3", "moved receipt", "ID-3");
    m_server.setRedirect("/moved/ID-3", m_server.url(QStringLiteral("/tx/ID-3")));
    connect(&m_server, &LocalHttpServer::requestReceived, this,
            &ExplorerSite::requestCountChanged);
}

QString ExplorerSite::url(const QString &path) const
{
    return m_listening ? m_server.url(path) : QString();
}

void ExplorerSite::clearRequests()
{
    m_server.clearRequests();
    // Clearing brings no new request, so bindings on the count are told here.
    emit requestCountChanged();
}

int ExplorerSite::requestCount() const
{
    return m_server.requests().size();
}

