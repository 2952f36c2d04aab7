#pragma once

#include "pagepreparation/consentrulelocations.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>

class QQuickWebEngineView;
class Quillon;

// The automatic cookie consent of a web acquisition: it finds the consent
// dialogs of the pages in the attached views and answers them with the
// configured action. GUI thread only.
class CookieConsentController : public QObject
{
    Q_OBJECT

public:
    // action: 1 accept all, 2 reject all, anything else disabled.
    CookieConsentController(int action, Quillon *controller, const ConsentRuleLocations &rules,
                            int mode, QObject *parent = nullptr);
    ~CookieConsentController() override;

    // Prepares the consent handling of a web view, once per view.
    void attachView(QObject *view);
    // Stops every attempt and the page reactors; later calls do nothing.
    void shutdown();

    // Starts the consent search where needed; true when a view's host has an
    // active attempt or recorded consent activity.
    bool needsSettleWait(const QList<QQuickWebEngineView *> &views);
    // Calls done once, with whether consent settled.
    void waitUntilSettled(const QList<QQuickWebEngineView *> &views,
                          std::function<void(bool settled)> done);
    // True while a view loads or its host has an active consent attempt.
    bool isBusy(const QList<QQuickWebEngineView *> &views) const;

signals:
    void clicked(QUrl url, QString rule, QString action, QString selector, QString userAgent);
};
