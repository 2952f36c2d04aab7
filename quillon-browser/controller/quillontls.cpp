/*
 * Gives the TLS certificate timeline an observation once a load is past its start and its
 * certificate facts are known. The two arrive separately, so watchTlsOf() matches them by URL and
 * then calls observeTls(), which joins the facts with the load's outcome and hands them to
 * m_tlsTimeline.
 */
#include "controller/quillon.h"

#include "controller/tlsobservationbuilder.h"
#include "controller/viewstartupdiagnostics.h"

#include "traffic/timelines/tlscertificatetimelinerecorder.h"

#include "enginebridge/loadtlsinfo.h"
#include "enginebridge/webviewadapter.h"

#include <QWebEngineLoadingInfo>

#include <memory>

namespace {

// The map describes this load when it was made from the load's own response.
bool describes(const QVariantMap &info, const QWebEngineLoadingInfo &load)
{
    // The empty test matters: an empty map yields an empty QUrl, which would equal the URL of a
    // load that has none.
    return !info.isEmpty() && QUrl(info.value(QStringLiteral("url")).toString()) == load.url();
}

} // namespace

void Quillon::watchTlsOf(QQuickWebEngineView *view, bool isSplit)
{
    LoadTlsInfo *tls = startupDiagnosticsFor(view)->loadTlsInfo(view);
    // The chain arrives shortly after the load may have ended: a finished load
    // whose facts are not in yet waits for them until the view's next load.
    auto pending = std::make_shared<QMetaObject::Connection>();
    // The slots are tied to this object, not to the view, so they may run after the view is gone;
    // the weak pointer is null then.
    const QPointer<QQuickWebEngineView> target(view);
    connect(view, &QQuickWebEngineView::loadingChanged, this,
            [this, target, tls, isSplit, pending](const QWebEngineLoadingInfo &load) {
                // Also runs when a load starts, which ends the previous load's wait. With nothing
                // pending, the connection is empty and this has no effect.
                disconnect(*pending);
                if (!target || load.status() == QWebEngineLoadingInfo::LoadStartedStatus)
                    return;
                if (describes(tls->tlsInfo(), load)) {
                    observeTls(target, load, isSplit);
                    return;
                }
                *pending = connect(tls, &LoadTlsInfo::tlsInfoChanged, this,
                                   [this, target, tls, isSplit, pending, load] {
                                       // Facts about another URL leave the wait connected, and a
                                       // later change is tested again.
                                       if (!target || !describes(tls->tlsInfo(), load))
                                           return;
                                       // Disconnecting here keeps further changes from recording
                                       // the same load twice.
                                       disconnect(*pending);
                                       observeTls(target, load, isSplit);
                                   });
            });
}

void Quillon::observeTls(QQuickWebEngineView *view, const QWebEngineLoadingInfo &load,
                         bool isSplit)
{
    const QVariantMap info = startupDiagnosticsFor(view)->loadTlsInfo(view)->tlsInfo();
    if (!m_tlsTimeline || load.status() == QWebEngineLoadingInfo::LoadStartedStatus
        || info.isEmpty()) {
        return;
    }
    const TlsCertificateObservation observation = TlsObservationBuilder::build(
        info,
        {load.url(), load.status(),
         TlsObservationBuilder::networkErrorCode(load.errorDomain(), load.errorCode()),
         load.isErrorPage()},
        isSplit);
    // A rejected observation is only logged; the capture goes on.
    if (!m_tlsTimeline->recordObservation(observation))
        qWarning() << "TLS certificate timeline observation rejected:" << m_tlsTimeline->lastError();
}
