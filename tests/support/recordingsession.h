#pragma once

#include "browserharness.h"
#include "capturesession.h"
#include "sqlite3program.h"

#include "controller/quillon.h"
#include "process/startup/configuration.h"

#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QStringList>
#include <QVariant>

// An acquisition window of one kind as it is shown: its container and window
// (CaptureSession), the options the test sets on the configuration, then
// startRecording with the window, as the window calls it. The recorder is the
// harness's stand-in. Main thread only.
class RecordingSession
{
public:
    explicit RecordingSession(const CaptureSession::Options &options)
        : session(options)
    {
    }

    static CaptureSession::Options optionsFor(QuillonFixture::Kind kind)
    {
        CaptureSession::Options options;
        options.kind = kind;
        return options;
    }

    bool isValid() const { return session.isValid(); }
    Quillon *quillon() const { return session.quillon(); }
    Configuration &configuration() { return *session.fixture().configuration(); }
    QVariant window() const { return QVariant::fromValue<QObject *>(session.window()); }

    // startRecording with the window; with video on, true once the start was
    // settled one way or the other.
    bool start(int left = 0, int top = 0)
    {
        quillon()->startRecording(window(), left, top);
        if (!session.fixture().configuration()->isVideoEnabled)
            return true;
        return CaptureSession::waitFor(
            [this] {
                const QStringList rows = custodyLines();
                return rows.contains(QStringLiteral("System|Recording Started"))
                       || rows.contains(QStringLiteral("System|Recording Start failed"));
            },
            30000);
    }

    // "type|description" of every chain-of-custody row, oldest first; a line
    // feed inside a description reads "\n".
    QStringList custodyLines()
    {
        return runSqlite3(session.fixture().databasePath(),
                          QStringLiteral("SELECT Event_Type || '|' || "
                                         "replace(Event_Description, char(10), '\\n') "
                                         "FROM ChainOfCustody ORDER BY ID"));
    }

    // The names of the functions the controller called on its container, in order.
    QStringList containerCalls()
    {
        QStringList names;
        const QList<QObject *> roots = session.fixture().engine()->rootObjects();
        if (roots.isEmpty())
            return names;
        for (const QVariant &call : roots.constFirst()->property("calls").toList())
            names << call.toStringList().value(0);
        return names;
    }

    CaptureSession session;
};
