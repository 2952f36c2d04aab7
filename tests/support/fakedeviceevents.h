#pragma once

#include <QObject>
#include <QString>

// What the fake Android device signals as it happens. Its inside emits them on
// the device's thread; the device a test holds repeats them on the test's.
class FakeDeviceEvents : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

signals:
    // The host opened a service, e.g. "shell:ls" or "localabstract:sndcpy".
    void serviceOpened(const QString &service);
    void shellCommandRun(const QString &command);
    void filePushed(const QString &path);
    void reverseForwardsChanged();
    void controlMessageReceived();
    void serverStarted(const QString &socketName);
    void serverRefused(const QString &reason);
    // Video and control sockets connected; the video is on its way.
    void mirroringStarted(const QString &socketName);
    // adb acknowledged every packet of the video.
    void videoSent(const QString &socketName);
    void mirroringEnded(const QString &socketName);
};
