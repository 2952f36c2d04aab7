#pragma once

#include "norvalib_global.h"

#include <QString>

// Whether a folder takes new files: it is made when missing, then a small
// file is written in it and removed again. Only the system's refusal counts,
// so the answer holds for root as well, whom permission bits do not stop.
class NORVALIB_EXPORT FolderWriteCheck
{
public:
    // Empty when the folder takes files; else the system's words for why not
    // ("Read-only file system", "No space left on device", ...).
    static QString problem(const QString &folder);
    // The sentence shown to the investigator, naming the folder and the cause.
    static QString message(const QString &folder, const QString &problem);
};
