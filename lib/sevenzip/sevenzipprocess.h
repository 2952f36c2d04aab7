#pragma once

#include "norvalib_global.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

// Runs the 7-Zip command-line program as a child process, one command per
// run. Arguments go as a list, never through a shell. A password never goes
// on the command line, where any local user could read it: it is answered on
// standard input, which is then closed so that no prompt can block.
class NORVALIB_EXPORT SevenZipProcess
{
public:
    using ProgressCallback = std::function<bool(quint64)>;
    // Receives standard output as raw data (with "-so"); false stops the run.
    using DataSink = std::function<bool(const QByteArray &)>;
    // Asked while the child runs, output or not; true stops the run.
    using CancelCheck = std::function<bool()>;

    enum class Format { Zip, SevenZip };

    // What standard output carries.
    enum class Output {
        Messages,             // the tool's messages only
        MessagesAndProgress,  // messages and the percent indicator
        Data                  // the extracted data ("-so"); messages are dropped
    };

    struct Options
    {
        QString password;          // answers 7-Zip's prompt; may be empty
        ProgressCallback progress; // percentages from the indicator
        DataSink sink;             // required with Output::Data
        CancelCheck cancelled;     // also heard while 7-Zip writes nothing
        QString workingDirectory;  // empty: the caller's
    };

    struct Result
    {
        bool ok = false;
        bool cancelled = false;
        bool started = false;
        int exitCode = -1;
        QStringList output; // standard output lines, progress indicator removed
        QStringList errors; // standard error lines, blank ones removed
        QString error;      // the tool's own message when the run failed
    };

    // The program: a path, or a name looked up in PATH. Set at start-up (or by
    // tests) before any archive work runs.
    static QString Program;

    // Absolute path of the runnable program, or empty with reason set.
    static QString locate(QString *reason);

    // "-t" switch of the format.
    static QString typeSwitch(Format format);

    // command, the fixed output switches, switches, "--", operands. Operands
    // should be absolute paths so that none can read as a switch or a list file.
    static QStringList buildArguments(const QString &command, const QStringList &switches,
                                      const QStringList &operands, Output output);

    // "\n"-separated lines, trailing "\r" and progress redraws removed.
    static QStringList splitLines(const QByteArray &text);

    explicit SevenZipProcess(const QString &program);

    // Runs to the end. 7-Zip asks for the password only for "-p" without a
    // value or for an encrypted archive. A progress callback or data sink
    // returning false, or the cancel check returning true, kills the child: a
    // cancelled failure. A run that ends cleanly with progress wanted reports
    // 100 last.
    Result run(const QStringList &arguments, const Options &options) const;
    Result run(const QStringList &arguments, const QString &password,
               const ProgressCallback &progress = {}) const;

private:
    QString m_program;
};
