#pragma once

#include "vevovovirlib_global.h"

#include <QPointer>
#include <QWebEngineUrlRequestInterceptor>

// A request interceptor that sets the host agents of its profile's
// EngineUserAgentPolicy, then hands the request to the consumer's own interceptor, if
// any: a profile holds one interceptor, so this one goes in front. Qt 6.4 calls
// it on the GUI thread.
class VEVOVOVIRLIB_EXPORT UserAgentRequestInterceptor : public QWebEngineUrlRequestInterceptor
{
    Q_OBJECT

public:
    // profile: the QQuickWebEngineProfile or QWebEngineProfile whose policy
    // applies; next: not owned, may be null.
    explicit UserAgentRequestInterceptor(QObject *profile,
                                         QWebEngineUrlRequestInterceptor *next = nullptr,
                                         QObject *parent = nullptr);

    void interceptRequest(QWebEngineUrlRequestInfo &info) override;

private:
    QPointer<QObject> m_profile;
    QPointer<QWebEngineUrlRequestInterceptor> m_next;
};
