#pragma once

#include <QLoggingCategory>
#include <QString>
#include <QtGlobal>

Q_DECLARE_LOGGING_CATEGORY(startupLog) // "sablonet.startup"

// The case manager's log: every line of every thread, from the moment the
// handler is installed, goes to the log file and to standard error as
// "<Level>: <raw UTC time> <text> (<file>:<line>, <function>)". Debug and info
// lines are written only once logging is switched on, except those of
// "sablonet.startup"; the style warnings of Qt Quick Controls are dropped.
class ManagerLog
{
public:
    // "<folder>/<raw UTC time>-sablonat-log.txt" with the native separator.
    static QString filePathIn(const QString &logFolder);
    // Opens (creating or emptying) the log file; without it lines go to
    // standard error only.
    static bool open(const QString &path);
    static void install();
    // Set once when the controller exists, from the setting `logEnabled`.
    static void setLoggingEnabled(bool enabled);

    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &text);
};
