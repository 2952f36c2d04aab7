#pragma once

#include <QObject>
#include <QStringList>

class FakeAdbStream;
class FakeDeviceCore;

// The raw "shell:<command>" service of the fake device (no shell protocol, so no
// exit status): answers echo, package installs and removals, "appops set" and
// "am start" as Android does, hands a mirroring server start to the core, and
// says "not found" to anything else.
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

    FakeAdbStream *m_stream;
    FakeDeviceCore *m_core;
};
