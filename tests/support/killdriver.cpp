/*
 * All runs go through runAndKillWhen(), which starts the child and polls until the condition
 * holds, the child ends or the time is up. The two other run functions only supply a condition
 * with a clock in it. The remaining functions prepare what a test needs around such a run: a seed,
 * a command and the child's plan.
 */
#include "killdriver.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QProcess>
#include <QRandomGenerator>

#include <signal.h>

namespace {

void killNow(QProcess &process)
{
    ::kill(pid_t(process.processId()), SIGKILL);
    // Waiting without limit is fine after SIGKILL, which a process can neither catch nor ignore;
    // it also lets QProcess collect the child and its last output.
    process.waitForFinished(-1);
}

} // namespace

KilledRun runAndKillWhen(const ChildCommand &command, const std::function<bool()> &condition)
{
    KilledRun run;
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setProcessEnvironment(command.environment);
    process.start(command.program, command.arguments);
    run.started = process.waitForStarted(30000);
    if (!run.started)
        return run;
    QElapsedTimer clock;
    clock.start();
    // The condition is asked first, so if it holds in the round in which the child ends by itself,
    // the run counts as killed. waitForFinished(1) is also the pause between two polls.
    while (true) {
        if (condition()) {
            killNow(process);
            run.killed = true;
            break;
        }
        if (process.waitForFinished(1)) {
            // A child that died of a signal of its own is not finished; then none of killed,
            // finished and timedOut is set.
            run.finished = process.exitStatus() == QProcess::NormalExit;
            run.exitCode = process.exitCode();
            break;
        }
        if (clock.elapsed() > command.timeoutMs) {
            killNow(process);
            run.timedOut = true;
            break;
        }
    }
    run.output = process.readAll();
    return run;
}

KilledRun runAndKillAfter(const ChildCommand &command, int delayMs)
{
    QElapsedTimer clock;
    bool clockStarted = false;
    return runAndKillWhen(command, [&] {
        // The delay counts from the first poll, which comes after the child has started, so a slow
        // start does not eat into it.
        if (!clockStarted) {
            clock.start();
            clockStarted = true;
        }
        return clock.elapsed() >= delayMs;
    });
}

KilledRun runAndKillAfterFile(const ChildCommand &command, const QString &file, qint64 delayMs,
                              qint64 *sinceFileMs)
{
    QElapsedTimer sinceFile;
    const KilledRun run = runAndKillWhen(command, [&] {
        // The poll that finds the file only starts the clock. Even a delay of 0 therefore kills
        // one poll later at the earliest.
        if (!sinceFile.isValid()) {
            if (QFileInfo::exists(file))
                sinceFile.start();
            return false;
        }
        return delayMs >= 0 && sinceFile.elapsed() >= delayMs;
    });
    // Read after the run is over, so the time includes ending the child; 0 also stands for a file
    // that was never seen.
    if (sinceFileMs)
        *sinceFileMs = sinceFile.isValid() ? sinceFile.elapsed() : 0;
    return run;
}

quint32 killMomentSeed(const char *variable)
{
    bool seeded = false;
    // A variable that is unset or not a number leaves seeded false, and a random seed is taken.
    const quint32 seed = quint32(qEnvironmentVariableIntValue(variable, &seeded));
    const quint32 used = seeded ? seed : QRandomGenerator::global()->generate();
    qInfo("%s=%u", variable, used);
    return used;
}

ChildCommand childInFolder(const QString &program, const QStringList &arguments,
                           const QString &work)
{
    ChildCommand command;
    command.program = program;
    command.arguments = arguments;
    // mkpath() creates work too when it is missing.
    QDir(work).mkpath(QStringLiteral("tmp"));
    command.environment.insert(QStringLiteral("TMPDIR"), work + QStringLiteral("/tmp"));
    command.environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return command;
}

QJsonObject readChildPlan(const QString &work)
{
    QFile plan(work + QStringLiteral("/plan.json"));
    if (!plan.open(QIODevice::ReadOnly))
        return {};
    // Broken JSON or a top level that is no object gives an empty object, just like a missing
    // file.
    return QJsonDocument::fromJson(plan.readAll()).object();
}
