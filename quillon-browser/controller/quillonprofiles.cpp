// The web profiles' attachment of each view (webprofiles.cpp) and the
// navigation records of the pages they show.
#include "controller/quillon.h"
#include "controller/webprofiles.h"
#include "controller/webviewvariant.h"

#include "process/startup/configuration.h"

#include "database/event.h"

#include <QTimer>

void Quillon::initBrowser(QVariant view, QVariant window, bool isSplit)
{
    m_webProfiles->attach(view, window, isSplit);
    m_sideViews[isSplit ? 1 : 0] = webViewOf(view);
}

void Quillon::navigationChanged(QString url, bool isSplit, QString pt, bool user)
{
    recordPageEvent(user ? Enums::EventType::User : Enums::EventType::Browser,
                    user ? tr("User navigated to page") : tr("Browser Navigation Requested"), url,
                    isSplit, pt);
}

void Quillon::loadSucceeded(QString url, bool isSplit, QString pt)
{
    recordPageEvent(Enums::EventType::Browser, tr("Page load succeeded"), url, isSplit, pt);
    // Once the view's own load handlers are done: taking the source waits for it.
    QTimer::singleShot(0, this, [this, isSplit] { takeBackgroundSource(isSplit); });
}

void Quillon::recordPageEvent(Enums::EventType type, const QString &description,
                              const QString &url, bool isSplit, const QString &title)
{
    const QString agent =
        isSplit ? m_configuration->lastSplitAgent() : m_configuration->lastDefaultAgent();
    recordEvent(new Event(type, description, url, QString(), agent, QString(), title, QString(),
                          Enums::EvidenceType::Unknown),
                true);
}
