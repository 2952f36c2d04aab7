#pragma once

#include "cookiepanelhost.h"
#include "tlspanelhost.h"

#include <QList>
#include <QPair>
#include <QString>

#include <memory>

// The cookie and TLS certificate artifacts of one acquisition as the real recorders seal
// them: three cookies added on shop.test, and one load per URL and chain name (the chains
// of TlsPanelHost::observe) in the profile "main". Needs the web engine; main thread.
class TimelineArtifacts
{
public:
    // False when a recorder did not start, record or seal.
    bool record(const QList<QPair<QString, QString>> &loads)
    {
        m_cookies = std::make_unique<CookiePanelHost>();
        m_certificates = std::make_unique<TlsPanelHost>();
        if (!m_cookies->start() || !m_certificates->start())
            return false;
        m_cookies->reportAddedCookies(3, QStringLiteral("shop.test"), QStringLiteral("c"));
        for (const auto &[url, chain] : loads) {
            if (!m_certificates->observe(QStringLiteral("main"), url, chain))
                return false;
        }
        return m_cookies->finalize() && m_certificates->finalize();
    }
    QString cookiePath() const { return m_cookies->artifactPath(); }
    QString certificatePath() const { return m_certificates->artifactPath(); }

private:
    std::unique_ptr<CookiePanelHost> m_cookies;
    std::unique_ptr<TlsPanelHost> m_certificates;
};
