#pragma once

#include <QString>

// The audio app as the fake device holds it: "pm install" installs it (the
// fake knows no other package), "appops set <package> PROJECT_MEDIA allow"
// lets it capture, "am start <package>/<activity>" runs it. Its socket streams
// only while all three hold, as on a phone, so a host that skips a step gets
// no sound. Removing it undoes all three.
class FakeAudioApp
{
public:
    explicit FakeAudioApp(const QString &package);

    QString package() const;
    bool isInstalled() const;
    bool isStreaming() const;

    void install();
    // False when the package is not installed.
    bool uninstall(const QString &package);
    bool setAppOp(const QString &package, const QString &operation, const QString &mode);
    // component: "<package>/<activity>"; false when no installed app has it.
    bool start(const QString &component);

private:
    QString m_package;
    bool m_installed = false;
    bool m_captureAllowed = false;
    bool m_running = false;
};
