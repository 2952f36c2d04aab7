/*
 * Runs yt-dlp processes under a time limit and a cancellation flag and turns each outcome into a
 * JSON record. runYtDlpStage serves the main download and the optional stages alike: it waits for
 * the start, lets waitForStage wait for the end or force it, and logs the result if it was not a
 * success. runOptionalStages starts one process per flag with arguments derived from the main
 * download's and collects the records and the dump. A failed optional stage does not keep the next
 * from running; a cancellation does.
 */
#include "video/video.h"

#include "video/videolog.h"

#include "video/diagnosticsredaction.h"
#include "video/downloadprocesstree.h"

#include "foundation/toolprocess.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QProcess>

#include <algorithm>

namespace {

// The first flag must stay the dump stage, since runOptionalStages keeps the standard output of
// that one only. optionalStageLimit divides the time by the number of flags here, so both have to
// change together.
const QStringList OptionalStageFlags = {
    QStringLiteral("--dump-json"), QStringLiteral("--write-info-json"),
    QStringLiteral("--write-description"), QStringLiteral("--write-subs"),
    QStringLiteral("--write-auto-subs")};

// Waits for a running stage in slices of at most 100 ms, so that the flag is seen in
// time; ends the process and its tree on cancellation or at the limit. True when the
// limit ended it.
bool waitForStage(QProcess *process, int timeoutMs, const std::atomic<bool> *cancel,
                  DownloadProcessTree *tree)
{
    QElapsedTimer clock;
    clock.start();
    while (process->state() == QProcess::Running) {
        const bool cancelled = cancel && cancel->load();
        // A negative timeoutMs means no limit; 0 ends a running process on the first pass.
        const bool overdue = timeoutMs >= 0 && clock.elapsed() >= timeoutMs;
        if (cancelled || overdue) {
            if (tree)
                tree->terminate();
            process->kill();
            // Waits for the actual end, so that exit status and error text are settled when
            // stageRecord reads them.
            process->waitForFinished(-1);
            // If both apply, cancellation wins and the stage does not count as timed out.
            return !cancelled;
        }
        // With 250 ms left the slices are about 100, 100 and 50 ms. The lower bound of 1 matters
        // once the limit has just passed: a negative value would make waitForFinished wait without
        // end.
        const qint64 remaining = timeoutMs < 0 ? 100 : timeoutMs - clock.elapsed();
        if (process->waitForFinished(static_cast<int>(std::clamp<qint64>(remaining, 1, 100))))
            break;
    }
    return false;
}

QJsonObject stageRecord(const QProcess *process, const QString &stage, bool started, bool timedOut)
{
    const bool crashed = process->exitStatus() != QProcess::NormalExit;
    const bool completed = started && !timedOut && !crashed && process->exitCode() == 0;
    QJsonObject record;
    record.insert(QStringLiteral("Stage"), stage);
    record.insert(QStringLiteral("Started"), started);
    record.insert(QStringLiteral("Timed out"), timedOut);
    // A process that did not start has no exit code, so -1 marks it.
    record.insert(QStringLiteral("Exit code"), started ? process->exitCode() : -1);
    record.insert(QStringLiteral("Completed successfully"), completed);
    // Only failures of the process itself get this key; a plain nonzero exit code does not.
    if (!started || timedOut || crashed)
        record.insert(QStringLiteral("Process error"), process->errorString());
    return record;
}

} // namespace

// Expects a process on which start was already called. The wait for the start has its own 30
// seconds; timeoutMs counts from the moment the process runs.
QJsonObject Video::runYtDlpStage(QProcess *process, const QString &stage, int timeoutMs,
                                 const std::atomic<bool> *cancel, DownloadProcessTree *tree)
{
    // Also covers a process that has already ended: it counts as started unless its error says
    // that it could not start.
    bool started = process->error() != QProcess::FailedToStart;
    if (process->state() == QProcess::Starting)
        started = process->waitForStarted(30000);
    const bool timedOut = started && waitForStage(process, timeoutMs, cancel, tree);
    const QJsonObject record = stageRecord(process, stage, started, timedOut);
    // A cancelled process was killed and would look like a failure, so this case is checked first
    // and logged as information.
    if (cancel && cancel->load()) {
        qCInfo(lcVideo).noquote() << "yt-dlp stage cancelled; stage=" << stage;
    } else if (!record.value(QStringLiteral("Completed successfully")).toBool()) {
        const QStringList arguments = process->arguments();
        qCWarning(lcVideo).noquote()
            << "yt-dlp stage failed; stage=" << stage
            << "source=" << redactUrlForLog(arguments.isEmpty() ? QString() : arguments.last())
            << "program=" << process->program() << "started=" << started << "timedOut=" << timedOut
            << "exitCode=" << record.value(QStringLiteral("Exit code")).toInt()
            << "exitStatus=" << process->exitStatus() << "error="
            << redactDiagnostics(record.value(QStringLiteral("Process error")).toString());
    }
    return record;
}

// Builds the command line of an optional stage from the main one. The last main argument is taken
// as the address and goes back to the end, after the added options.
QStringList Video::optionalStageArguments(const QStringList &mainArguments,
                                          const QString &stageFlag)
{
    QStringList kept = mainArguments;
    const QString address = kept.isEmpty() ? QString() : kept.takeLast();
    QStringList arguments;
    for (qsizetype i = 0; i < kept.size(); ++i) {
        const QString &argument = kept.at(i);
        // This option takes two values, which have to go with it: from "a --print-to-file T F b"
        // only "a" and "b" stay.
        if (argument == QStringLiteral("--print-to-file"))
            i += 2;
        else if (argument != QStringLiteral("--progress")
                 && argument != QStringLiteral("--newline"))
            arguments << argument;
    }
    // The media is not fetched again. These options follow the kept ones, and yt-dlp lets the last
    // value of a repeated option win, so the short timeout and single retries override the main
    // download's.
    arguments << QStringLiteral("--skip-download") << QStringLiteral("--ignore-errors")
              << QStringLiteral("--no-progress") << QStringLiteral("--socket-timeout")
              << QStringLiteral("15") << QStringLiteral("--retries") << QStringLiteral("1")
              << QStringLiteral("--extractor-retries") << QStringLiteral("1")
              << QStringLiteral("--fragment-retries") << QStringLiteral("1") << stageFlag;
    // Manual and automatic subtitles in one language would otherwise get the same file name. The
    // marker goes before the extension: "clip.%(ext)s" becomes "clip.manual.%(ext)s". A template
    // without that ending is left as it is.
    const QString marker = stageFlag == QStringLiteral("--write-subs") ? QStringLiteral(".manual")
        : stageFlag == QStringLiteral("--write-auto-subs")             ? QStringLiteral(".auto")
                                                                       : QString();
    const qsizetype output = arguments.indexOf(QStringLiteral("-o"));
    if (!marker.isEmpty() && output >= 0 && output + 1 < arguments.size()) {
        QString &outputTemplate = arguments[output + 1];
        const qsizetype extension = outputTemplate.lastIndexOf(QStringLiteral(".%(ext)s"));
        if (extension >= 0)
            outputTemplate.insert(extension, marker);
    }
    arguments << address;
    return arguments;
}

// Runs the flags one after the other, each with the full timeoutMs. On cancellation it returns
// what the finished stages gave; the interrupted one leaves no record.
Video::OptionalStages Video::runOptionalStages(const QString &program,
                                               const QStringList &mainArguments,
                                               const QProcessEnvironment &environment,
                                               int timeoutMs, const std::atomic<bool> *cancel)
{
    OptionalStages result;
    for (const QString &flag : OptionalStageFlags) {
        if (cancel && cancel->load())
            break;
        const bool dumpStage = flag == OptionalStageFlags.first();
        ToolProcess process;
        process.setProcessEnvironment(environment);
        // Declared after the process and so destroyed before it, as a child must be when both live
        // on the stack.
        DownloadProcessTree tree(&process);
        QByteArray out;
        QByteArray err;
        QObject::connect(&process, &QProcess::readyReadStandardOutput, &process, [&] {
            // Read in every stage, so that unused output does not pile up in the process; only the
            // dump stage keeps the bytes.
            const QByteArray bytes = process.readAllStandardOutput();
            if (dumpStage)
                out += bytes;
        });
        QObject::connect(&process, &QProcess::readyReadStandardError, &process,
                         [&] { err += process.readAllStandardError(); });
        qCDebug(lcVideo).noquote() << "yt-dlp optional stage" << flag;
        process.start(program, optionalStageArguments(mainArguments, flag));
        QJsonObject record = runYtDlpStage(&process, flag, timeoutMs, cancel, &tree);
        if (cancel && cancel->load())
            break;
        // Adds what is still buffered after the last signal, or the end of the dump could be
        // missing.
        if (dumpStage)
            result.dump = out + process.readAllStandardOutput();
        attachStageDiagnostics(record, err + process.readAllStandardError());
        result.records.append(record);
    }
    return result;
}
