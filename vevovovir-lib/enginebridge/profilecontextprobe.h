#pragma once

#include "vevovovirlib_global.h"

#include <QObject>
#include <QPointer>
#include <QUrl>

#include <memory>

class QQmlEngine;

// Finds which DevTools browser context belongs to a Qt profile: a hidden page of
// the profile opens a data: URL unique to the probe (no network, no storage), and
// the target that shows that URL names the context. The engine records that URL
// among a persistent profile's visited links: the probe clears it again for a
// QWebEngineProfile; a persistent QQuickWebEngineProfile offers no call for it
// and keeps that one entry.
// Thread: GUI thread.
class VEVOVOVIRLIB_EXPORT ProfileContextProbe : public QObject
{
    Q_OBJECT

public:
    // profile: QWebEngineProfile* or QQuickWebEngineProfile*.
    ProfileContextProbe(QObject *profile, QObject *parent = nullptr);
    ~ProfileContextProbe() override;

    // The probe's own page load, which is no request of the investigator's.
    static bool isProbeUrl(const QUrl &url);

    QObject *profile() const;
    QUrl url() const;
    // False when the profile is of neither kind or the page could not be made.
    bool isStarted() const;

private:
    bool startPage();
    bool startQuickView();

    QPointer<QObject> m_profile;
    QUrl m_url;
    std::unique_ptr<QQmlEngine> m_engine;
    QPointer<QObject> m_page;
    bool m_started = false;
};
