#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <functional>

// Runs a child process and kills it with SIGKILL at a chosen moment, leaving
// what a crash or a power cut would leave; the test then checks that a rerun
// mends it. The moment is a condition on what the child has written so far
// (polled about every millisecond) or a delay after the start.
struct KilledRun
{
    bool started = false;
    bool killed = false;   // killed at the chosen moment
    bool finished = false; // ended by itself before that moment
    bool timedOut = false; // neither within the time allowed (then killed too)
    int exitCode = -1;     // when finished
    QByteArray output;     // standard output and error, merged
};

struct ChildCommand
{
    QString program;
    QStringList arguments;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    int timeoutMs = 120000;
};

KilledRun runAndKillWhen(const ChildCommand &command, const std::function<bool()> &condition);
KilledRun runAndKillAfter(const ChildCommand &command, int delayMs);
// Kills the child delayMs after it wrote the file (never, when negative);
// sinceFileMs receives how long it ran after writing it.
KilledRun runAndKillAfterFile(const ChildCommand &command, const QString &file, qint64 delayMs,
                              qint64 *sinceFileMs = nullptr);

// The seed of a run's random killing moments: the environment variable's
// value when set, else a random one; printed so that a run can be repeated.
quint32 killMomentSeed(const char *variable);

// A child run in the folder work, its temporary folders inside it
// (work/tmp) and on the offscreen platform.
ChildCommand childInFolder(const QString &program, const QStringList &arguments,
                           const QString &work);

// What the child wrote in work/plan.json before the work that may be killed;
// empty when it wrote nothing readable.
QJsonObject readChildPlan(const QString &work);
