#pragma once

#include "controller/profiles/renderermonitorstate.h"

#include <QElapsedTimer>
#include <QJsonObject>
#include <QPointer>
#include <QSharedPointer>
#include <QString>

class LoadDownloadFlag;
class LoadTlsInfo;
class QObject;
class QQuickWebEngineView;
class QWebEngineLoadingInfo;
class QWebEngineNavigationRequest;

// The start-up trace of one web view: at most 64 "browser_startup" records in
// the "sablonet.browser.startup" category (the view is created, gets its
// profile, requests and loads its first pages, loses its renderer, is
// destroyed), addresses reduced to scheme, host and port. Shared between the
// controller's table of views and the view's signal connections; also the one
// place that holds the view's per-load facts of the engine bridge. GUI thread.
class ViewStartupDiagnostics
{
public:
    static constexpr int MaximumRecords = 64;
    // Navigations whose requests and loads are traced; failed loads always are.
    static constexpr int TracedNavigations = 3;

    ViewStartupDiagnostics(const QString &acquisitionId, int viewIndex, bool review);

    // Writes one record; without a view it has no "current_origin". The 64th
    // record of a view is "logging-limit-reached" without stage fields, and
    // nothing follows it. The count advances when the category is disabled.
    void logStage(QQuickWebEngineView *view, const QString &stage, QJsonObject fields = {});

    // Connects the view's navigation requests and loads to their records while
    // the view and the receiver live; call before the view loads.
    static void connectLoadRecords(const QSharedPointer<ViewStartupDiagnostics> &context,
                                   QQuickWebEngineView *view, QObject *receiver);

    // The view's signal handlers.
    void logNavigationRequested(QQuickWebEngineView *view, QWebEngineNavigationRequest *request);
    void logLoadingChanged(QQuickWebEngineView *view, const QWebEngineLoadingInfo &load);
    void logRenderProcessTerminated(QQuickWebEngineView *view, int status, int exitCode);

    // The bridge's is-download flag of the view's loads, made on first use; make
    // it before the view loads.
    LoadDownloadFlag *downloadFlag(QQuickWebEngineView *view);
    // The TLS facts of the view's main-frame loads, made on first use with the
    // view's profile of that moment: ask once the view has its final profile.
    LoadTlsInfo *loadTlsInfo(QQuickWebEngineView *view);

    QElapsedTimer startTimer;
    QElapsedTimer navigationTimer; // restarted at each load start
    QString acquisitionId;
    QString profile = QStringLiteral("unassigned"); // then "main" or "split"
    int viewIndex = 0;
    int recordCount = 0;
    int navigationCount = 0;
    bool review = false;
    RendererMonitorState rendererMonitor; // acquisitions only

private:
    Q_DISABLE_COPY_MOVE(ViewStartupDiagnostics)

    // The loading-changed record of a load, for the first navigations and
    // failures only.
    void logLoad(QQuickWebEngineView *view, const QWebEngineLoadingInfo &load);
    QJsonObject loadFields(const QWebEngineLoadingInfo &load) const;

    // Children of the view: they go with it.
    QPointer<LoadDownloadFlag> m_downloadFlag;
    QPointer<LoadTlsInfo> m_loadTlsInfo;
};
