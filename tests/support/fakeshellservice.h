#pragma once

#include <QByteArray>
#include <QObject>
#include <QStringList>

class FakeAdbStream;
class FakeDeviceCore;

// The raw "shell:<command>" service of the fake device (no shell protocol, so no
// exit status): answers echo, and package installs and removals, "appops set"
// and "am start" for the audio app as Android does; hands a mirroring server
// start to the core, and says "not found" to anything else.
class FakeShellService : public QObject
{
    Q_OBJECT

public:
    FakeShellService(FakeAdbStream *stream, FakeDeviceCore *core);

    // The words of a command line as a POSIX shell splits them (quotes and
    // backslashes); ok false when a quote is left open.
    static QStringList splitWords(const QString &line, bool *ok);

private:
    void answer(const QStringList &words);
    QByteArray install(const QString &path);
    QByteArray uninstall(const QString &package);
    QByteArray setAppOp(const QStringList &arguments);
    QByteArray startActivity(const QString &component);

    FakeAdbStream *m_stream;
    FakeDeviceCore *m_core;
};
