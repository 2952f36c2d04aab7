#pragma once

#include "vevovovirlib_global.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <functional>

class QQuickWebEngineView;
class WebViewAdapter;

// The HTML of the document a view shows, as its renderer serialises it: the
// document's nodes in order (doctype, comments, the root element's outerHTML)
// taken in an isolated script world, so page scripts that redefine DOM
// accessors cannot change what is recorded.
//
// Each request has a ticket. Its callback runs exactly once, from the event
// loop, with the HTML or with an error text ("view destroyed", "render process
// terminated", "document replaced", "snapshot script failed"); never after
// cancelHtmlSnapshot, and never for a ticket of another view. "document
// replaced": a navigation that started after the request has ended and the
// engine, which drops scripts of a document it swaps out, has not answered.
// One service per view, a child of it; GUI thread only.
class VEVOVOVIRLIB_EXPORT HtmlSnapshotService : public QObject
{
    Q_OBJECT

public:
    using Callback = std::function<void(const QString &html, const QString &error)>;

    // The view's service, made on first use; null for a null view.
    static HtmlSnapshotService *forView(QQuickWebEngineView *view);

    ~HtmlSnapshotService() override;

    // A ticket above 0, unique in the process.
    quint64 fetchHtmlSnapshot(Callback callback);
    // Drops the request; unknown or finished tickets are ignored.
    void cancelHtmlSnapshot(quint64 ticket);

private:
    explicit HtmlSnapshotService(QQuickWebEngineView *view);

    struct Request
    {
        Callback callback;
        quint64 loadsStartedBefore = 0;
    };

    void finish(quint64 ticket, const QString &html, const QString &error);
    void failAll(const QString &error);
    void failReplaced();
    static void postFailure(const Callback &callback, const QString &error);

    WebViewAdapter *m_adapter;
    QHash<quint64, Request> m_pending;
    quint64 m_loadsStarted = 0;
};
