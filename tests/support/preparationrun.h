#pragma once

#include "callbackprobe.h"
#include "capturesession.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

class LogCapture;
class Quillon;
class Vevovovir;

// A web acquisition with a page of its own in each view, driven as the
// acquisition window drives an autoscroll: the preparation slot with a
// callback, then the engine's page autoscroll. Main thread only.
class PreparationRun
{
public:
    // The engine's line when its page autoscroll starts scrolling.
    static const QString EngineStarted;

    explicit PreparationRun(int views = 1);

    // Serves and loads "Left page" (and "Right page" in a second view).
    bool open();

    Quillon *quillon() const;
    Vevovovir *engine() const;
    QString evidenceId();

    void prepare(QObject *left, QObject *right);
    // The session's views.
    void prepare();
    bool waitForAnswers(int count);
    // Prepares the views and waits for the one answer: ready.
    bool prepareReady();

    // The engine's page autoscroll of the left view, as the acquisition
    // window starts it after the preparation.
    void startPageshot();
    // A page that fits one image is still re-measured for a while at its
    // bottom; a test needs no such patience.
    void finishSoon();

    // The files of the evidence's own folder.
    QStringList evidenceFiles(const QString &id) const;
    // Whether a baseline of this evidence from the given preparation is
    // stored and still describes the pages shown.
    bool baselineValid(const QString &id, quint64 generation) const;

    // Evidence ids are stamped to the millisecond: the next one differs.
    static void nextMillisecond();
    // The position of the first line containing the text; -1 when none.
    static qsizetype firstIndexOf(const QStringList &lines, const QString &text);
    static bool waitForMessage(const LogCapture &log, const QString &text);

    CaptureSession session;
    CallbackProbe probe;
    QUrl leftUrl;
    QUrl rightUrl;
};
