/*
 * Resolves the views it is handed through webViewOf and writes two kinds of record about them.
 * Startup stages go to the diagnostics object kept for the view, with the requested address passed
 * through redactedOrigin first. User actions become an Event of type User that describes up to two
 * views, and recordEvent then takes the event over.
 */
#include "controller/quillon.h"
#include "controller/profiles/webprofiles.h"
#include "controller/capture/webviewvariant.h"

#include "controller/profiles/redactedorigin.h"
#include "controller/profiles/viewdiagnosticsregistry.h"
#include "controller/profiles/viewstartupdiagnostics.h"

#include "process/startup/configuration.h"

#include "database/event.h"
#include "enginebridge/webviewadapter.h"

#include <QQuickWebEngineProfile>

QSharedPointer<ViewStartupDiagnostics> Quillon::startupDiagnosticsFor(QObject *view)
{
    return m_viewDiagnostics->diagnosticsFor(view);
}

void Quillon::logBrowserStartup(QVariant view, QString stage, QString requestedUrl)
{
    QQuickWebEngineView *webView = webViewOf(view);
    if (!webView)
        return;
    QJsonObject fields;
    // An empty requestedUrl leaves the field out, so a logged stage without requested_origin had
    // no address passed to it.
    if (!requestedUrl.isEmpty())
        fields.insert(QStringLiteral("requested_origin"), redactedOrigin(QUrl(requestedUrl)));
    startupDiagnosticsFor(webView)->logStage(webView, stage, fields);
}

void Quillon::userAction(QString controlName, QVariant web, QVariant web2)
{
    QQuickWebEngineView *left = webViewOf(web);
    QQuickWebEngineView *right = webViewOf(web2);
    // Without a left view the URL column names the source instead: the device if isMobile is set,
    // else the mail user if isMail is set, else nothing.
    QString leftUrl;
    if (left)
        leftUrl = left->url().toString();
    else if (m_services.configuration()->isMobile)
        leftUrl = m_services.configuration()->mobileDevice;
    else if (m_services.configuration()->isMail)
        leftUrl = m_services.configuration()->mailUser;
    QString rightAgent;
    if (right) {
        // A view of the main side (the archive comparison) carries the main agent.
        rightAgent = right->profile() == m_webProfiles->mainProfile()
                         ? m_services.configuration()->lastDefaultAgent()
                         : m_services.configuration()->lastSplitAgent();
    }
    // Line feeds in the control name become spaces, so the description stays on one line.
    auto *event = new Event(Enums::EventType::User,
                            controlName.replace(QLatin1Char('\n'), QLatin1Char(' ')), leftUrl,
                            right ? right->url().toString() : QString(),
                            left ? m_services.configuration()->lastDefaultAgent() : QString(),
                            rightAgent, left ? left->title() : QString(),
                            right ? right->title() : QString(), Enums::EvidenceType::Unknown);
    recordEvent(event, false);
}
