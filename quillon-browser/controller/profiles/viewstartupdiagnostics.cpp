/*
 * Writes a web view's start-up events as single-line JSON records and lends out the view's
 * download and TLS helpers. The signal handlers decide whether an event is still worth a record,
 * and logStage adds the common fields and enforces the record limit. Load starts drive
 * navigationCount, which limits the tracing of requests and of loads that did not fail. Load
 * records read the two helpers but never create them, so what a record can tell depends on which
 * helpers were asked for earlier.
 */
#include "viewstartupdiagnostics.h"

#include "controller/profiles/redactedorigin.h"

#include "process/startup/startuplog.h"

#include "enginebridge/loaddownloadflag.h"
#include "enginebridge/loadtlsinfo.h"
#include "enginebridge/webviewadapter.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QQuickWebEngineProfile>
#include <QWebEngineLoadingInfo>
#include <QWebEngineNavigationRequest>

namespace {

constexpr int kEndpointTextLimit = 128;
constexpr int kTlsVersionTextLimit = 32;

// The array order follows QWebEngineLoadingInfo::LoadStatus, so 0 gives "started" and 3 gives
// "failed". Another value gives a null string; the record still carries the number as status_code.
QString loadStatusName(int status)
{
    static const char *const names[] = {"started", "stopped", "succeeded", "failed"};
    if (status < 0 || status > 3)
        return QString();
    return QString::fromLatin1(names[status]);
}

// The TLS facts of the load, when the bridge has any.
void addTlsFields(QJsonObject &fields, const QVariantMap &tls, int loadErrorCode)
{
    // Written even for an empty map, so that a reader can tell missing TLS facts from facts that
    // are 0 or false.
    fields.insert(QStringLiteral("tls_info_available"), !tls.isEmpty());
    if (tls.isEmpty())
        return;
    fields.insert(QStringLiteral("tls_navigation_id"),
                  tls.value(QStringLiteral("navigationId"), 0).toLongLong());
    fields.insert(QStringLiteral("tls_net_error"),
                  tls.value(QStringLiteral("netErrorCode"), loadErrorCode).toInt());
    // Logged only when the engine reported it.
    if (tls.contains(QStringLiteral("committed")))
        fields.insert(QStringLiteral("committed"), tls.value(QStringLiteral("committed")).toBool());
    fields.insert(QStringLiteral("response_cached"),
                  tls.value(QStringLiteral("responseCached")).toBool());
    fields.insert(QStringLiteral("remote_endpoint"),
                  tls.value(QStringLiteral("remoteEndpoint")).toString().left(kEndpointTextLimit));
    fields.insert(QStringLiteral("connection_info"),
                  tls.value(QStringLiteral("connectionInfo")).toString().left(kEndpointTextLimit));
    fields.insert(QStringLiteral("tls_version"),
                  tls.value(QStringLiteral("tlsVersion")).toString().left(kTlsVersionTextLimit));
}

} // namespace

// Only startTimer runs from here. navigationTimer stays invalid until the first load starts, which
// loadFields checks.
ViewStartupDiagnostics::ViewStartupDiagnostics(const QString &acquisitionId, int viewIndex,
                                               bool review)
    : acquisitionId(acquisitionId)
    , viewIndex(viewIndex)
    , review(review)
{
    startTimer.start();
}

void ViewStartupDiagnostics::logStage(QQuickWebEngineView *view, const QString &stage,
                                      QJsonObject fields)
{
    if (recordCount >= MaximumRecords)
        return;
    ++recordCount;
    QString recordStage = stage;
    // The 64th call lands here: the count has just gone from 63 to 64. The stage's fields are
    // dropped before the common ones are added, so the closing record still has its sequence, view
    // and times.
    if (recordCount == MaximumRecords) {
        recordStage = QStringLiteral("logging-limit-reached");
        fields = QJsonObject();
    }
    // The common fields go in after the stage's own, and insert replaces an existing key: a stage
    // field named "view" or "profile", for example, would be overwritten.
    fields.insert(QStringLiteral("event"), QStringLiteral("browser_startup"));
    fields.insert(QStringLiteral("stage"), recordStage);
    fields.insert(QStringLiteral("pid"), QCoreApplication::applicationPid());
    fields.insert(QStringLiteral("acquisition"), acquisitionId);
    fields.insert(QStringLiteral("review"), review);
    fields.insert(QStringLiteral("view"), viewIndex);
    fields.insert(QStringLiteral("profile"), profile);
    fields.insert(QStringLiteral("sequence"), recordCount);
    fields.insert(QStringLiteral("elapsed_ms"), startTimer.elapsed());
    fields.insert(QStringLiteral("navigation"), navigationCount);
    if (view)
        fields.insert(QStringLiteral("current_origin"), redactedOrigin(view->url()));
    // The check spares building the JSON text when nobody reads it. Without noquote the debug
    // stream would quote and escape the text, and the line would no longer parse as JSON.
    if (lcBrowserStartup().isInfoEnabled()) {
        qCInfo(lcBrowserStartup).noquote()
            << QString::fromUtf8(QJsonDocument(fields).toJson(QJsonDocument::Compact));
    }
}

void ViewStartupDiagnostics::connectLoadRecords(
    const QSharedPointer<ViewStartupDiagnostics> &context, QQuickWebEngineView *view,
    QObject *receiver)
{
    // Ahead of the records, so a load's record can ask whether it became a
    // download.
    context->downloadFlag(view);
    // Each lambda holds the diagnostics by shared pointer, so they live as long as the connection.
    // The view is held as a raw pointer because it is the sender, or the parent of the sender, and
    // the connection does not outlast it.
    QObject::connect(view, &QQuickWebEngineView::navigationRequested, receiver,
                     [context, view](QWebEngineNavigationRequest *request) {
                         context->logNavigationRequested(view, request);
                     });
    QObject::connect(view, &QQuickWebEngineView::loadingChanged, receiver,
                     [context, view](const QWebEngineLoadingInfo &load) {
                         context->logLoadingChanged(view, load);
                     });
    // The engine announces a download only after the load that became it has
    // ended: that load's record is written again once it is known.
    QObject::connect(context->downloadFlag(view), &LoadDownloadFlag::loadBecameDownload, receiver,
                     [context, view](const QWebEngineLoadingInfo &load) {
                         context->logLoad(view, load);
                     });
}

void ViewStartupDiagnostics::logNavigationRequested(QQuickWebEngineView *view,
                                                    QWebEngineNavigationRequest *request)
{
    // navigationCount rises when a load starts, not here, so requests are recorded while at most
    // three loads have begun. Subframe requests are left out.
    if (!request->isMainFrame() || navigationCount > TracedNavigations)
        return;
    logStage(view, QStringLiteral("navigation-requested"),
             {{QStringLiteral("requested_origin"), redactedOrigin(request->url())},
              {QStringLiteral("navigation_type"), int(request->navigationType())}});
}

void ViewStartupDiagnostics::logLoadingChanged(QQuickWebEngineView *view,
                                               const QWebEngineLoadingInfo &load)
{
    // The count rises before the record is written, so the third start is logged with navigation
    // 3, while the fourth raises the count to 4 and is logged only if it fails.
    if (load.status() == QWebEngineLoadingInfo::LoadStartedStatus) {
        ++navigationCount;
        navigationTimer.restart();
    }
    logLoad(view, load);
}

// Called for a load's status changes and again when the load turns out to be a download. The
// second call bypasses logLoadingChanged, so it neither counts a navigation nor restarts the
// timer.
void ViewStartupDiagnostics::logLoad(QQuickWebEngineView *view, const QWebEngineLoadingInfo &load)
{
    const bool failed = load.status() == QWebEngineLoadingInfo::LoadFailedStatus;
    // The record limit is tested here as well as in logStage, to avoid collecting the fields of a
    // record that would be dropped.
    if ((!failed && navigationCount > TracedNavigations) || recordCount >= MaximumRecords)
        return;
    logStage(view, QStringLiteral("loading-changed"), loadFields(load));
}

QJsonObject ViewStartupDiagnostics::loadFields(const QWebEngineLoadingInfo &load) const
{
    QJsonObject fields{
        {QStringLiteral("status"), loadStatusName(int(load.status()))},
        {QStringLiteral("status_code"), int(load.status())},
        {QStringLiteral("requested_origin"), redactedOrigin(load.url())},
        {QStringLiteral("error_code"), load.errorCode()},
        {QStringLiteral("error_domain"), int(load.errorDomain())},
        {QStringLiteral("error_page"), load.isErrorPage()},
        {QStringLiteral("is_download"), m_downloadFlag && m_downloadFlag->isDownload(load)},
    };
    // An elapsed time has no meaning on a timer that was never started, so the field is left out
    // before the first load start.
    if (navigationTimer.isValid())
        fields.insert(QStringLiteral("navigation_elapsed_ms"), navigationTimer.elapsed());
    // Until loadTlsInfo has been called for this view there is no helper, and the record says
    // tls_info_available false even for an https page.
    addTlsFields(fields, m_loadTlsInfo ? m_loadTlsInfo->tlsInfo() : QVariantMap(),
                 load.errorCode());
    return fields;
}

void ViewStartupDiagnostics::logRenderProcessTerminated(QQuickWebEngineView *view, int status,
                                                        int exitCode)
{
    logStage(view, QStringLiteral("render-process-terminated"),
             {{QStringLiteral("termination_status"), status},
              {QStringLiteral("exit_code"), exitCode}});
}

// The first call fixes the view; later calls return the same object whatever view they pass. The
// QPointer turns null when the view deletes its child, so loadFields then reports no download
// instead of following a dangling pointer.
LoadDownloadFlag *ViewStartupDiagnostics::downloadFlag(QQuickWebEngineView *view)
{
    if (!m_downloadFlag)
        m_downloadFlag = new LoadDownloadFlag(view, view);
    return m_downloadFlag;
}

LoadTlsInfo *ViewStartupDiagnostics::loadTlsInfo(QQuickWebEngineView *view)
{
    if (!m_loadTlsInfo)
        m_loadTlsInfo = new LoadTlsInfo(view, view->profile(), view);
    return m_loadTlsInfo;
}
