#pragma once

#include "norvalib_global.h"

#include <QString>
#include <QtGlobal>

#include <cstdio>

// The window programs' log lines: "<Level>: <raw UTC time> <text> (<file>:<line>,
// <function>)", written to the log file (when open) and to standard error, the
// file flushed after each line; file and function are empty without context.
NORVALIB_EXPORT void writeProgramLogLine(std::FILE *logFile, QtMsgType type,
                                         const QMessageLogContext &context, const QString &text);

// The style warning that every run of the QML controls repeats.
NORVALIB_EXPORT bool isControlStyleWarning(QtMsgType type, const QString &text);
