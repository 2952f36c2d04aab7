#pragma once

#include "norvalib_global.h"

#include <QJsonValue>
#include <QString>

// The rules' debug output: each line goes to the information log and to
// "xapt-rules-debug.log" (with one rotated copy) in the per-user "log" folder,
// and the contexts shown in it are stripped of secrets and long bodies first.
// Static members only; every member may be called from any thread.
class NORVALIB_EXPORT XAPTRuleDebugLog
{
public:
    // The current file is rotated once it holds this many bytes or more.
    static constexpr qint64 RotationSize = 5242880;
    // UTF-16 code units a debug text keeps before its cut marker.
    static constexpr qsizetype TextLimit = 6000;
    // Characters a long body string keeps before its cut marker.
    static constexpr qsizetype BodyCut = 512;

    static const QString FileName;
    static const QString RotatedFileName;

    // The information log first, then the file, one whole line at a time
    // under a process-wide lock. A folder or file that cannot be made, moved
    // or opened only costs the file's copy of the line.
    static void writeRuleDebugLine(const QString &line);

    // value as it may be shown, key being the name it stands under (empty at
    // the top): anything under a secret-looking key becomes "[redacted]", so
    // does the value of a secret-looking line of a header text, and long body
    // strings are cut.
    static QJsonValue redactForDebug(const QJsonValue &value, const QString &key);

    // text within TextLimit, with the number of cut characters marked.
    static QString limitDebugText(const QString &text);

private:
    XAPTRuleDebugLog() = delete;
};
