#include "profilecontextprobe.h"

#include <QDebug>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QUuid>
#include <QWebEnginePage>
#include <QWebEngineProfile>

namespace {

const QLatin1String ProbeUrlPrefix("data:text/plain,devtools-profile-probe-");

} // namespace

ProfileContextProbe::ProfileContextProbe(QObject *profile, QObject *parent)
    : QObject(parent)
    , m_profile(profile)
    , m_url(ProbeUrlPrefix + QUuid::createUuid().toString(QUuid::WithoutBraces))
{
    m_started = qobject_cast<QWebEngineProfile *>(profile) ? startPage() : startQuickView();
}

ProfileContextProbe::~ProfileContextProbe()
{
    delete m_page.data();
    // A persistent profile records visited links on disk: the probe leaves none where
    // the API allows (QQuickWebEngineProfile has no such call in this Qt).
    if (auto *profile = qobject_cast<QWebEngineProfile *>(m_profile.data()))
        profile->clearVisitedLinks({m_url});
}

bool ProfileContextProbe::isProbeUrl(const QUrl &url)
{
    return url.scheme() == QLatin1String("data")
           && url.toString(QUrl::FullyEncoded).startsWith(ProbeUrlPrefix);
}

QObject *ProfileContextProbe::profile() const
{
    return m_profile;
}

QUrl ProfileContextProbe::url() const
{
    return m_url;
}

bool ProfileContextProbe::isStarted() const
{
    return m_started;
}

bool ProfileContextProbe::startPage()
{
    auto *page = new QWebEnginePage(qobject_cast<QWebEngineProfile *>(m_profile.data()));
    m_page = page;
    page->load(m_url);
    return true;
}

bool ProfileContextProbe::startQuickView()
{
    if (!m_profile || !m_profile->inherits("QQuickWebEngineProfile"))
        return false;
    m_engine = std::make_unique<QQmlEngine>();
    QQmlComponent component(m_engine.get());
    component.setData("import QtWebEngine\nWebEngineView {}\n", QUrl());
    QObject *view = component.beginCreate(m_engine->rootContext());
    if (!view) {
        qWarning().noquote() << "profile probe view not created:" << component.errorString();
        return false;
    }
    view->setProperty("profile", QVariant::fromValue(m_profile.data()));
    component.completeCreate();
    m_page = view;
    view->setProperty("url", m_url);
    return true;
}
