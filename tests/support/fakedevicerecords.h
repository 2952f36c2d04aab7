#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QString>
#include <QStringList>

// A file that "adb push" landed on the fake device.
struct FakePushedFile
{
    QString path;
    quint32 mode = 0; // as sent: file type and permission bits
    QByteArray bytes;
};

// A mirroring server start the fake device saw on its shell, parsed.
struct FakeServerStart
{
    QString classPath;
    QString version;
    // The key=value options, in the order given.
    QList<QPair<QString, QString>> options;
    QString socketName;  // "scrcpy_<scid as %08x>"
    QString refusal;     // empty when the server ran
    QString option(const QString &key) const;
};

// A message of the mirroring control socket, parsed (big-endian on the wire).
struct FakeControlMessage
{
    enum Type { InjectKeycode = 0, InjectTouch = 2, InjectScroll = 3, BackOrScreenOn = 4 };

    int type = -1;
    int action = 0;
    quint32 keycode = 0;
    quint32 repeat = 0;
    quint32 metaState = 0;
    quint64 pointerId = 0;
    qint32 x = 0;
    qint32 y = 0;
    quint16 frameWidth = 0;
    quint16 frameHeight = 0;
    quint16 pressure = 0;
    quint32 actionButton = 0;
    quint32 buttons = 0;
    qint16 hScroll = 0;
    qint16 vScroll = 0;
    QByteArray bytes; // the message as received
};

// What the fake device saw, written on its thread and read on any: every
// addition is made before the device answers the request, so a test that
// waited for adb to finish reads it.
class FakeDeviceRecords
{
public:
    void addShellCommand(const QString &command);
    void addPushedFile(const FakePushedFile &file);
    void addService(const QString &service);
    void addControlMessage(const FakeControlMessage &message);
    void addServerStart(const FakeServerStart &start);
    void setReverseForwards(const QMap<QString, QString> &forwards);

    QStringList shellCommands() const;
    QList<FakePushedFile> pushedFiles() const;
    QStringList services() const;
    QList<FakeControlMessage> controlMessages() const;
    QList<FakeServerStart> serverStarts() const;
    QMap<QString, QString> reverseForwards() const;

private:
    mutable QMutex m_mutex;
    QStringList m_shellCommands;
    QList<FakePushedFile> m_pushedFiles;
    QStringList m_services;
    QList<FakeControlMessage> m_controlMessages;
    QList<FakeServerStart> m_serverStarts;
    QMap<QString, QString> m_reverseForwards;
};
