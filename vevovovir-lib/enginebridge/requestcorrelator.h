#pragma once

#include "enginebridge/enginefidelity.h"
#include "vevovovirlib_global.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QUrl>
#include <QWebEngineUrlRequestInfo>

// Joins the Qt interceptor's calls (made before the engine has request ids) with
// the requests DevTools reports: same profile, method and URL (fragment ignored),
// nearest in time. Requests are never tagged to make this exact: an added header
// would change the traffic and trigger CORS preflights. GUI thread.
class VEVOVOVIRLIB_EXPORT RequestCorrelator
{
public:
    struct Intercepted
    {
        QString profileStorageName;
        QByteArray method;
        QUrl url;
        qint64 timeMs = 0; // wall clock
        QUrl firstPartyUrl;
        QUrl initiator;
        QWebEngineUrlRequestInfo::ResourceType resourceType =
            QWebEngineUrlRequestInfo::ResourceTypeUnknown;
        QWebEngineUrlRequestInfo::NavigationType navigationType =
            QWebEngineUrlRequestInfo::NavigationTypeOther;
    };

    struct Match
    {
        bool found = false;
        Intercepted call;
        EngineFidelityMarks fidelity; // unmatched, or chosen among several
    };

    // Calls farther apart than this are not the same request.
    void setWindowMs(qint64 ms);

    void recordIntercept(const Intercepted &call);
    // Takes the call that best matches a DevTools request out of the pending ones.
    Match take(const QString &profileStorageName, const QByteArray &method, const QUrl &url,
               qint64 timeMs);
    // Forgets calls older than the window before nowMs (requests DevTools never
    // reports: blocked ones, service-worker and browser-made requests).
    void expire(qint64 nowMs);
    int pendingCount() const;

private:
    static QString keyOf(const QString &profile, const QByteArray &method, const QUrl &url);

    qint64 m_windowMs = 30000;
    QHash<QString, QList<Intercepted>> m_pending;
};
