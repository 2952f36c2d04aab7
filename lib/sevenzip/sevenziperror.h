#pragma once

#include "norvalib_global.h"
#include "sevenzip/sevenzipprocess.h"

#include <QList>
#include <QString>

#include <system_error>

// Why a 7-Zip run failed: the tool's message, an error code and the files
// that 7-Zip named in its warnings, each with its own code. Codes from the
// operating system use the generic (errno) category; 7-Zip's own outcomes use
// the "7-Zip" category; Windows results written as 0x8007xxxx use "HRESULT".
class NORVALIB_EXPORT SevenZipError
{
public:
    enum Code {
        Warning = 1,      // 7-Zip's exit codes
        Fatal = 2,
        CommandLine = 7,
        OutOfMemory = 8,
        UserStopped = 255,
        NotStarted = 1000, // outcomes that 7-Zip reports in words
        Cancelled,
        Refused,
        NotArchive,
        WrongPassword,
        DataError,
        UnexpectedEnd,
        HeadersError,
        Unsupported,
        Mismatch
    };

    struct FailedFile
    {
        QString path; // absolute
        std::error_code code;
        bool whileScanning = false; // its properties could not be read
    };

    static const std::error_category &category();
    static const std::error_category &hresultCategory();
    static std::error_code makeCode(Code code);

    // The failure of a run; relative paths in 7-Zip's warnings are taken
    // relative to workingDirectory.
    static SevenZipError fromResult(const SevenZipProcess::Result &result,
                                    const QString &workingDirectory = QString());
    static SevenZipError make(Code code, const QString &message);

    // The code that one of 7-Zip's message texts stands for; an empty code
    // for a text that names no failure.
    static std::error_code codeForMessage(const QString &text);

    // errno equivalent of the Windows error codes that mean an unreadable
    // source; 0 for any other code.
    static int errnoForWindowsCode(int code);

    // A source that cannot be read: missing, denied, busy, I/O error, name too
    // long or not a directory, also as a Windows code in an HRESULT.
    static bool isSourceReadError(const std::error_code &code);

    bool isCancelled() const;

    QString message;
    std::error_code code;
    QList<FailedFile> failedFiles;
};
