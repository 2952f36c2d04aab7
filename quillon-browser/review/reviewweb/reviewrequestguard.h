#pragma once

#include "review/reviewweb/reviewurlpolicy.h"

#include <QWebEngineUrlRequestInterceptor>

// The request guard of a review web view's profile: every request the
// policy does not allow is blocked, navigations, subresources and WebSockets
// alike. Qt 6 asks it on the GUI thread.
class ReviewRequestGuard : public QWebEngineUrlRequestInterceptor
{
    Q_OBJECT
public:
    explicit ReviewRequestGuard(QObject *parent = nullptr);

    void setPolicy(const ReviewUrlPolicy &policy);
    const ReviewUrlPolicy &policy() const;

    void interceptRequest(QWebEngineUrlRequestInfo &info) override;

private:
    ReviewUrlPolicy m_policy;
};
