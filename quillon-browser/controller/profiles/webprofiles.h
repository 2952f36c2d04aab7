#pragma once

#include <QObject>
#include <QVariant>

class BrowserNeighbours;
class CookieExporter;
class CookieTimeline;
class EvidenceController;
class QQuickWebEngineProfile;
class QQuickWebEngineView;
class QWebEngineLoadingInfo;
class TlsCertificateTimeline;
class WebProfilesContext;
class WebUrlRequestInterceptor;

// The web profiles of a web acquisition, one a side, made on the first view
// of their side, and what hangs on them: the user agents they send, the
// cookie exporter of the main one, the routing of their downloads and the
// cookie and TLS certificate timelines, when collected. The profiles and
// recorders are children of the controller object. GUI thread.
class WebProfiles
{
public:
    // interceptor, when given, captures the traffic of every profile; the
    // timelines are made by the neighbours.
    WebProfiles(EvidenceController &session, WebProfilesContext &context,
                WebUrlRequestInterceptor *interceptor, const BrowserNeighbours &neighbours);
    Q_DISABLE_COPY_MOVE(WebProfiles)

    // The recorders the configuration asks for; once, before the first view.
    void createTimelines();
    // Gives the view its side's profile, the TLS timeline's watch and the
    // cookie consent.
    void attach(const QVariant &view, const QVariant &window, bool isSplit);

    QQuickWebEngineProfile *mainProfile() const;
    CookieExporter *cookieExporter() const;
    CookieTimeline *cookieTimeline() const;
    TlsCertificateTimeline *tlsTimeline() const;

private:
    QQuickWebEngineProfile *create(const QVariant &item, bool isSplit);
    void installUserAgentRefresher(QQuickWebEngineProfile *profile, bool isSplit);
    // TLS observations of finished loads.
    void watchTlsOf(QQuickWebEngineView *view, bool isSplit);
    void observeTls(QQuickWebEngineView *view, const QWebEngineLoadingInfo &load, bool isSplit);

    EvidenceController &m_session;
    WebProfilesContext &m_context;
    WebUrlRequestInterceptor *m_interceptor = nullptr;
    const BrowserNeighbours &m_neighbours;
    QQuickWebEngineProfile *m_mainProfile = nullptr;
    QQuickWebEngineProfile *m_splitProfile = nullptr;
    CookieExporter *m_cookieExporter = nullptr;
    CookieTimeline *m_cookieTimeline = nullptr;
    TlsCertificateTimeline *m_tlsTimeline = nullptr;
    // The context of the views' TLS connections: they end with the profiles.
    QObject m_connections;
};
