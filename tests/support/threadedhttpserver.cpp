/*
 * Keeps an HTTP server on a second thread and reaches it through blocking calls to m_context, an
 * object that lives there.
 */
#include "threadedhttpserver.h"

#include "localhttpserver.h"

ThreadedHttpServer::ThreadedHttpServer()
{
    m_context.moveToThread(&m_thread);
    m_thread.start();
    // Made on its thread, so that its sockets live there.
    QMetaObject::invokeMethod(
        &m_context, [this] { m_server = new LocalHttpServer(); }, Qt::BlockingQueuedConnection);
}

ThreadedHttpServer::~ThreadedHttpServer()
{
    // Deleted on its own thread while the event loop still runs; after quit() this blocking call
    // would have nobody to serve it.
    QMetaObject::invokeMethod(
        &m_context, [this] { delete m_server; }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

void ThreadedHttpServer::run(const std::function<void(LocalHttpServer &)> &work)
{
    // Calling this from the server's own thread would deadlock, because a blocking queued call
    // waits for that same thread.
    QMetaObject::invokeMethod(
        &m_context, [this, &work] { work(*m_server); }, Qt::BlockingQueuedConnection);
}
