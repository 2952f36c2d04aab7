/*
 * Runs a serialising script in the view's document and hands the HTML, or an error text, to the
 * callback of each request. Requests wait in m_pending by ticket, and whoever takes an entry out
 * settles it: finish with the script's answer, failReplaced or failAll with an error, or a cancel
 * without any call. A count of started loads, stored with each request, tells which ones a
 * navigation has overtaken.
 */
#include "enginebridge/htmlsnapshotservice.h"

#include "enginebridge/webviewadapter.h"

#include <QCoreApplication>
#include <QWebEngineLoadingInfo>
#include <QWebEngineScript>

#include <atomic>
#include <utility>

namespace {

// Every child of the document in order: the doctype and comments outside the
// root element are part of the page as much as the root element is.
const char SnapshotScript[] = R"JS((function () {
    var nodes = document.childNodes;
    var serializer = new XMLSerializer();
    var parts = [];
    for (var i = 0; i < nodes.length; ++i) {
        var node = nodes[i];
        parts.push(node.nodeType === Node.ELEMENT_NODE ? node.outerHTML
                                                       : serializer.serializeToString(node));
    }
    return parts.join('');
})())JS";

quint64 nextTicket()
{
    // The first ticket is 1. The counter is shared by all services, so one view's ticket matches
    // nothing in another's m_pending.
    static std::atomic<quint64> counter{0};
    return ++counter;
}

} // namespace

HtmlSnapshotService *HtmlSnapshotService::forView(QQuickWebEngineView *view)
{
    if (!view)
        return nullptr;
    auto *service =
        view->findChild<HtmlSnapshotService *>(QString(), Qt::FindDirectChildrenOnly);
    return service ? service : new HtmlSnapshotService(view);
}

HtmlSnapshotService::HtmlSnapshotService(QQuickWebEngineView *view)
    : QObject(view)
    , m_adapter(WebViewAdapter::forView(view))
{
    connect(m_adapter, &WebViewAdapter::renderProcessTerminated, this,
            [this] { failAll(QStringLiteral("render process terminated")); });
    connect(view, &QQuickWebEngineView::loadingChanged, this,
            [this](const QWebEngineLoadingInfo &info) {
                // A start only counts; requests are failed when a load ends, which leaves the
                // engine until then to answer.
                if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus)
                    ++m_loadsStarted;
                else
                    failReplaced();
            });
}

HtmlSnapshotService::~HtmlSnapshotService()
{
    failAll(QStringLiteral("view destroyed"));
}

quint64 HtmlSnapshotService::fetchHtmlSnapshot(Callback callback)
{
    const quint64 ticket = nextTicket();
    // Stored before the script is sent, so that the answer finds its entry however soon it comes.
    m_pending.insert(ticket, {std::move(callback), m_loadsStarted});
    m_adapter->runJavaScript(QString::fromUtf8(SnapshotScript), QWebEngineScript::ApplicationWorld,
                             [this, ticket](const QVariant &result) {
                                 // The script returns a string even for an empty document, so
                                 // another type means that it failed.
                                 if (result.typeId() == QMetaType::QString)
                                     finish(ticket, result.toString(), QString());
                                 else
                                     finish(ticket, QString(),
                                            QStringLiteral("snapshot script failed"));
                             });
    return ticket;
}

void HtmlSnapshotService::cancelHtmlSnapshot(quint64 ticket)
{
    m_pending.remove(ticket);
}

void HtmlSnapshotService::finish(quint64 ticket, const QString &html, const QString &error)
{
    // For a ticket already cancelled or failed, take() gives an empty callback and the late answer
    // is dropped. The entry is gone before the call, so the callback may start a new request.
    const Callback callback = m_pending.take(ticket).callback;
    if (callback)
        callback(html, error);
}

void HtmlSnapshotService::failReplaced()
{
    for (auto it = m_pending.begin(); it != m_pending.end();) {
        // A request made after 3 starts stores 3; when the next load ends the count is 4, and 3 <
        // 4 fails it. One made during that load stores 4 and stays.
        if (it->loadsStartedBefore < m_loadsStarted) {
            postFailure(it->callback, QStringLiteral("document replaced"));
            it = m_pending.erase(it);
        } else {
            ++it;
        }
    }
}

void HtmlSnapshotService::failAll(const QString &error)
{
    // Emptied in one step, so a script answer arriving later finds no ticket.
    const auto pending = std::exchange(m_pending, {});
    for (const Request &request : pending)
        postFailure(request.callback, error);
}

void HtmlSnapshotService::postFailure(const Callback &callback, const QString &error)
{
    if (!callback)
        return;
    // From the event loop: the caller may be inside the view's destruction or
    // one of its signals.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [callback, error] { callback(QString(), error); },
        Qt::QueuedConnection);
}
