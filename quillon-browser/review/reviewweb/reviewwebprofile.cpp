#include "review/reviewweb/reviewwebprofile.h"

#include "review/reviewweb/reviewrequestguard.h"
#include "review/reviewweb/reviewwebmode.h"

#include <QtWebEngineQuick/private/qquickwebenginesettings_p.h>

#include <QDebug>
#include <QQmlEngine>

namespace {

// Every view of a profile inherits the profile's settings, but Qt 6.4 keeps
// them private to the view classes. An explicit instantiation may name a
// private member; the friend it defines hands the member out.
using ProfileSettings = QQuickWebEngineSettings *(QQuickWebEngineProfile::*)() const;

ProfileSettings profileSettingsMember();

template <ProfileSettings Member>
struct ProfileSettingsAccess
{
    friend ProfileSettings profileSettingsMember() { return Member; }
};

template struct ProfileSettingsAccess<&QQuickWebEngineProfile::settings>;

} // namespace

ReviewWebProfile::ReviewWebProfile(QObject *parent)
    : QQuickWebEngineProfile(parent)
    , m_guard(new ReviewRequestGuard(this))
{
    setUrlRequestInterceptor(m_guard);
    keepOffTheRecord();
    lockSettings();
    connect(this, &QQuickWebEngineProfile::offTheRecordChanged, this,
            &ReviewWebProfile::keepOffTheRecord);
    connect(this, &QQuickWebEngineProfile::storageNameChanged, this,
            &ReviewWebProfile::keepOffTheRecord);
}

void ReviewWebProfile::registerQmlType()
{
    static const bool registered = [] {
        qmlRegisterType<ReviewWebProfile>("Sablonet.ReviewWeb", 1, 0, "ReviewWebProfile");
        return true;
    }();
    Q_UNUSED(registered)
}

ReviewRequestGuard *ReviewWebProfile::guard() const
{
    return m_guard;
}

void ReviewWebProfile::classBegin()
{
    const ReviewWebMode *mode = ReviewWebMode::of(qmlEngine(this));
    if (!mode) {
        qWarning() << "Review web profile outside review mode: it shows no file";
        return;
    }
    m_guard->setPolicy(mode->policy());
}

// The rule came with classBegin, before any view could load through the
// profile.
void ReviewWebProfile::componentComplete() {}

// The settings a view leaves alone are the profile's.
void ReviewWebProfile::lockSettings()
{
    QQuickWebEngineSettings *settings = (this->*profileSettingsMember())();
    settings->setJavascriptEnabled(false);
    settings->setJavascriptCanOpenWindows(false);
    settings->setJavascriptCanAccessClipboard(false);
    settings->setJavascriptCanPaste(false);
    settings->setLocalContentCanAccessFileUrls(false);
    settings->setLocalContentCanAccessRemoteUrls(false);
    settings->setLocalStorageEnabled(false);
    settings->setHyperlinkAuditingEnabled(false);
    settings->setDnsPrefetchEnabled(false);
    settings->setAllowRunningInsecureContent(false);
    settings->setAutoLoadIconsForPage(false);
    settings->setWebRTCPublicInterfacesOnly(true);
    settings->setNavigateOnDropEnabled(false);
    // A link of an unknown scheme would start the desktop's handler for it.
    settings->setUnknownUrlSchemePolicy(QQuickWebEngineSettings::DisallowUnknownUrlSchemes);
}

// A storage name would give the profile a folder on disk.
void ReviewWebProfile::keepOffTheRecord()
{
    if (!storageName().isEmpty())
        setStorageName(QString());
    if (!isOffTheRecord())
        setOffTheRecord(true);
}
