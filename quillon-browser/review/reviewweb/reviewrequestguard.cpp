/*
 * Applies one stored policy to each request of a web profile; until setPolicy is called, a default
 * policy with empty paths decides.
 */
#include "review/reviewweb/reviewrequestguard.h"

#include <QDebug>

ReviewRequestGuard::ReviewRequestGuard(QObject *parent)
    : QWebEngineUrlRequestInterceptor(parent)
{
}

void ReviewRequestGuard::setPolicy(const ReviewUrlPolicy &policy)
{
    m_policy = policy;
}

const ReviewUrlPolicy &ReviewRequestGuard::policy() const
{
    return m_policy;
}

void ReviewRequestGuard::interceptRequest(QWebEngineUrlRequestInfo &info)
{
    // Returning without block() lets the request go on unchanged.
    if (m_policy.allows(info.requestUrl(), info.resourceType()))
        return;
    info.block(true);
    qDebug().noquote() << "Review web request blocked:" << info.resourceType()
                       << info.requestUrl().toDisplayString(QUrl::RemoveUserInfo);
}
