/*
 * Keeps three flags that together decide whether the app gives sound; each command changes its own
 * and tells whether it applied to this package.
 */
#include "fakeaudioapp.h"

FakeAudioApp::FakeAudioApp(const QString &package) : m_package(package)
{
}

QString FakeAudioApp::package() const
{
    return m_package;
}

bool FakeAudioApp::isInstalled() const
{
    return m_installed;
}

bool FakeAudioApp::isStreaming() const
{
    return m_installed && m_captureAllowed && m_running;
}

void FakeAudioApp::install()
{
    // Reinstalling ("-r") stops the running app; "-g" grants only manifest permissions.
    m_installed = true;
    // The capture permission is left alone, so one granted earlier survives a reinstall.
    m_running = false;
}

bool FakeAudioApp::uninstall(const QString &package)
{
    if (package != m_package || !m_installed)
        return false;
    m_installed = m_captureAllowed = m_running = false;
    return true;
}

bool FakeAudioApp::setAppOp(const QString &package, const QString &operation,
                            const QString &mode)
{
    if (package != m_package || !m_installed)
        return false;
    // A mode other than "allow" withdraws the permission; other operations succeed without effect.
    if (operation == QLatin1String("PROJECT_MEDIA"))
        m_captureAllowed = mode == QLatin1String("allow");
    return true;
}

bool FakeAudioApp::start(const QString &component)
{
    // The part before the slash must match: "a.b/.Main" names package "a.b". The activity is not
    // checked.
    if (!m_installed || component.section(u'/', 0, 0) != m_package)
        return false;
    m_running = true;
    return true;
}
