#pragma once

#include "enginetestsupport.h"

#include <QList>
#include <QSignalSpy>
#include <QString>
#include <QUrl>

class CookieConsentController;

// A web view of its own attached to a cookie-consent controller, with the
// controller's signals recorded and its settle answers collected: the frame
// of the consent tests. The controller must outlive the fixture's waits.
// GUI thread only.
class ConsentViewFixture
{
public:
    explicit ConsentViewFixture(CookieConsentController *controller);

    QQuickWebEngineView *view() const;
    QList<QQuickWebEngineView *> views() const;

    // Loads "https://" + host + path, or the URL, and waits for the load's success.
    bool load(const QString &host, const QString &path);
    bool load(const QUrl &url);
    // Until hostFinished or clicked was emitted count times in all; false on time-out.
    bool waitForFinished(int count = 1, int timeoutMs = 30000);
    bool waitForClicks(int count = 1, int timeoutMs = 30000);

    // Asks waitUntilSettled for the view; its answers are counted below.
    void askSettled();
    // Until count answers came in all; false on time-out.
    bool waitForSettleAnswers(int count = 1, int timeoutMs = 30000);
    int settleAnswers() const { return m_settleAnswers; }
    bool lastSettleAnswer() const { return m_lastSettleAnswer; }

    QSignalSpy clicks;
    QSignalSpy finished;

private:
    CookieConsentController *m_controller;
    EngineTestSupport::View m_view;
    int m_settleAnswers = 0;
    bool m_lastSettleAnswer = false;
};
