/*
 * Turns the outcome of a failed 7-Zip run into one std::error_code plus a list of the files that
 * could not be read. The run's error lines are searched first, then the "ERRORS:" blocks of its
 * output, and the exit code decides only when neither gave a code. Message texts are matched
 * against fixed tables, and Windows codes are translated to errno values where an equivalent is
 * known. The category of a code is part of its meaning, since the same number can stand for
 * different things in 7-Zip's and the system's numbering.
 */
#include "sevenziperror.h"

#include <QDir>
#include <QRegularExpression>

#include <cerrno>
#include <string>
#include <utility>

namespace {

class SevenZipCategory : public std::error_category
{
public:
    const char *name() const noexcept override { return "7-Zip"; }

    std::string message(int value) const override
    {
        switch (value) {
        case SevenZipError::Warning: return "Warning (non fatal error)";
        case SevenZipError::Fatal: return "Fatal error";
        case SevenZipError::CommandLine: return "Command line error";
        case SevenZipError::OutOfMemory: return "Not enough memory for operation";
        case SevenZipError::UserStopped: return "User stopped the process";
        case SevenZipError::NotStarted: return "7-Zip could not be started";
        case SevenZipError::Cancelled: return "Operation cancelled";
        case SevenZipError::Refused: return "Input refused";
        case SevenZipError::NotArchive: return "Cannot open the file as archive";
        case SevenZipError::WrongPassword: return "Wrong password";
        case SevenZipError::DataError: return "Data error";
        case SevenZipError::UnexpectedEnd: return "Unexpected end of archive";
        case SevenZipError::HeadersError: return "Headers error";
        case SevenZipError::Unsupported: return "Unsupported method or feature";
        case SevenZipError::Mismatch: return "Result differs from the request";
        default: return "Unknown error";
        }
    }
};

class HresultCategory : public std::error_category
{
public:
    const char *name() const noexcept override { return "HRESULT"; }

    std::string message(int value) const override
    {
        // 0x80070005 carries the Windows code 5 in its low half, which maps to EACCES and gives
        // the system's own text for it. A value such as 0x80004005 has no Windows code inside,
        // finds no equivalent and is printed in hexadecimal.
        const bool fromWin32 = (quint32(value) & 0xFFFF0000u) == 0x80070000u;
        const int windowsCode = fromWin32 ? value & 0xFFFF : value;
        const int equivalent = SevenZipError::errnoForWindowsCode(windowsCode);
        if (equivalent != 0)
            return std::generic_category().message(equivalent);
        return QStringLiteral("HRESULT 0x%1").arg(quint32(value), 8, 16, QLatin1Char('0'))
            .toStdString();
    }
};

// Texts 7-Zip writes for its own outcomes, most specific first.
const std::pair<const char *, SevenZipError::Code> messageCodes[] = {
    {"Wrong password", SevenZipError::WrongPassword},
    {"Cannot open the file as", SevenZipError::NotArchive},
    {"Is not archive", SevenZipError::NotArchive},
    {"Unexpected end", SevenZipError::UnexpectedEnd},
    {"Headers Error", SevenZipError::HeadersError},
    {"CRC Failed", SevenZipError::DataError},
    {"Data Error", SevenZipError::DataError},
    {"Unsupported", SevenZipError::Unsupported},
    {"Break signaled", SevenZipError::UserStopped},
};

// Texts of the operating system's errors that 7-Zip may write without a number.
const std::pair<const char *, int> systemTexts[] = {
    {"Permission denied", EACCES},
    {"No such file or directory", ENOENT},
    {"cannot open file", EIO},
    {"Cannot open input file", EIO},
};

bool isMessageLine(const QString &line)
{
    return line.startsWith(QLatin1String("WARNING:")) || line.startsWith(QLatin1String("ERROR:"))
           || line.startsWith(QLatin1String("System ERROR:"))
           || line.startsWith(QLatin1String("Open ERROR:"));
}

// "errno=13 : Permission denied" with the text that follows it (a path or empty).
bool parseErrno(const QString &line, std::error_code *code, QString *rest)
{
    // The pattern is not anchored at the start, so a "WARNING: " prefix is skipped. "WARNING:
    // errno=13 : Permission denied : /a/b" gives code 13 and rest "/a/b"; without the last part,
    // rest is empty.
    static const QRegularExpression form(QStringLiteral("errno=(\\d+) : (.*)$"));
    const QRegularExpressionMatch match = form.match(line);
    if (!match.hasMatch())
        return false;
    *code = std::error_code(match.captured(1).toInt(), std::generic_category());
    // System error texts hold no " : ", so a path may follow the first one.
    const QString tail = match.captured(2);
    const qsizetype separator = tail.indexOf(QLatin1String(" : "));
    *rest = separator < 0 ? QString() : tail.mid(separator + 3);
    return true;
}

// Both the failed files and the scan summary go through here, so that fromResult can match them as
// plain strings: "./a" in "/w" becomes "/w/a". Without a working directory a relative path stays
// relative.
QString absoluteIn(const QString &workingDirectory, const QString &path)
{
    if (QDir::isAbsolutePath(path) || workingDirectory.isEmpty())
        return QDir::cleanPath(path);
    return QDir::cleanPath(workingDirectory + QLatin1Char('/') + path);
}

// Reads "WARNING: errno=N : text" with the path at its end or on the next line.
qsizetype readFailedFile(const QStringList &lines, qsizetype at, const QString &workingDirectory,
                         SevenZipError *error)
{
    // The return value is the index of the last line used. The caller's loop continues after it,
    // so a path taken from the next line is not read again as a message.
    std::error_code code;
    QString path;
    if (!parseErrno(lines.at(at), &code, &path))
        return at;
    // The first error number becomes the code of the whole run; each file still keeps its own.
    if (!error->code)
        error->code = code;
    // The next line is taken as a path only if it does not itself look like a message, or one
    // warning would swallow the following one.
    const bool nextIsPath = at + 1 < lines.size() && !isMessageLine(lines.at(at + 1))
                            && !lines.at(at + 1).startsWith(QLatin1String("errno="));
    if (path.isEmpty() && nextIsPath)
        path = lines.at(++at);
    // With no path found, the code is kept but no file is recorded.
    if (!path.isEmpty())
        error->failedFiles.append({absoluteIn(workingDirectory, path), code});
    return at;
}

// The files 7-Zip could not even look at, from its "Scan WARNINGS" summary.
QStringList scanWarningPaths(const QStringList &output, const QString &workingDirectory)
{
    QStringList paths;
    qsizetype at = output.indexOf(QStringLiteral("Scan WARNINGS for files and folders:"));
    if (at < 0)
        return paths;
    // The summary ends at a dashed line or at the end of the output.
    while (++at < output.size() && !output.at(at).startsWith(QLatin1String("----"))) {
        // Searched from the right, as the path itself may contain the marker. "a.txt : errno=13 :
        // Permission denied" gives "a.txt"; a line without the marker, or with nothing before it,
        // is skipped.
        const qsizetype end = output.at(at).lastIndexOf(QLatin1String(" : errno="));
        if (end > 0)
            paths.append(absoluteIn(workingDirectory, output.at(at).left(end)));
    }
    return paths;
}

std::error_code exitCodeError(const SevenZipProcess::Result &result)
{
    if (!result.started)
        return SevenZipError::makeCode(SevenZipError::NotStarted);
    if (result.cancelled)
        return SevenZipError::makeCode(SevenZipError::Cancelled);
    // Positive exit codes are used unchanged as values of the 7-Zip category, so exit code 2
    // equals Fatal. Zero and negative ones also end as Fatal below, so the result is an error in
    // every case.
    if (result.exitCode > 0)
        return std::error_code(result.exitCode, SevenZipError::category());
    return SevenZipError::makeCode(SevenZipError::Fatal);
}

} // namespace

const std::error_category &SevenZipError::category()
{
    // Error codes compare their categories by address, so there must be exactly one instance,
    // shared by all callers.
    static const SevenZipCategory instance;
    return instance;
}

const std::error_category &SevenZipError::hresultCategory()
{
    static const HresultCategory instance;
    return instance;
}

std::error_code SevenZipError::makeCode(Code code)
{
    return std::error_code(code, category());
}

// Meant for a run that has failed: the returned code is set in every case, and a run that ended
// with 0 and named no failure comes out as Fatal.
SevenZipError SevenZipError::fromResult(const SevenZipProcess::Result &result,
                                        const QString &workingDirectory)
{
    SevenZipError error;
    error.message = result.error;
    // A cancelled run is settled before its messages are read, so that whatever it wrote before it
    // was stopped cannot replace Cancelled.
    if (result.cancelled) {
        error.code = makeCode(Cancelled);
        return error;
    }
    // This loop goes on after a code is found, because later lines may name further failed files.
    // Lines without an error number are only looked up while the code is still empty.
    for (qsizetype at = 0; at < result.errors.size(); ++at) {
        const QString &line = result.errors.at(at);
        if (line.contains(QLatin1String("errno=")))
            at = readFailedFile(result.errors, at, workingDirectory, &error);
        else if (!error.code)
            error.code = codeForMessage(line);
    }
    // A listing names the damage it met in its own output, in an "ERRORS:"
    // block; item lines are never read for it, as an item may be named so.
    bool inErrors = false;
    // Skipped when the error lines already gave a code. A blank line or a "Key = Value" line
    // closes the block, and the first known text inside it ends the search.
    for (qsizetype at = 0; !error.code && at < result.output.size(); ++at) {
        const QString &line = result.output.at(at);
        if (line == QLatin1String("ERRORS:"))
            inErrors = true;
        else if (line.isEmpty() || line.contains(QLatin1String(" = ")))
            inErrors = false;
        else if (inErrors)
            error.code = codeForMessage(line);
    }
    if (!error.code)
        error.code = exitCodeError(result);
    const QStringList scanned = scanWarningPaths(result.output, workingDirectory);
    for (FailedFile &failed : error.failedFiles)
        failed.whileScanning = scanned.contains(failed.path);
    return error;
}

SevenZipError SevenZipError::make(Code code, const QString &message)
{
    SevenZipError error;
    error.code = makeCode(code);
    error.message = message;
    return error;
}

std::error_code SevenZipError::codeForMessage(const QString &text)
{
    static const QRegularExpression hresult(QStringLiteral("0x(8[0-9A-Fa-f]{7})"));
    // The first entry found anywhere in the text wins, whatever its position there. "Data Error in
    // encrypted file. Wrong password?" therefore gives WrongPassword, because that entry stands
    // before "Data Error" in the table.
    for (const auto &[needle, code] : messageCodes) {
        if (text.contains(QLatin1String(needle), Qt::CaseInsensitive))
            return makeCode(code);
    }
    for (const auto &[needle, value] : systemTexts) {
        if (text.contains(QLatin1String(needle), Qt::CaseInsensitive))
            return std::error_code(value, std::generic_category());
    }
    // Only failure values are accepted, eight digits starting with 8. The number goes through an
    // unsigned type because it does not fit a positive int; readers of the code cast it back.
    const QRegularExpressionMatch match = hresult.match(text);
    if (match.hasMatch())
        return std::error_code(int(match.captured(1).toUInt(nullptr, 16)), hresultCategory());
    return {};
}

int SevenZipError::errnoForWindowsCode(int code)
{
    switch (code) {
    case 2:   // file not found
    case 3:   // path not found
        return ENOENT;
    case 5:   // access denied
        return EACCES;
    case 23:  // CRC error: the medium returned bad data
    case 38:  // reached the end of the file
        return EIO;
    case 32:  // sharing violation
    case 33:  // lock violation
        return EBUSY;
    case 206: // file name too long
        return ENAMETOOLONG;
    // Zero means "no equivalent", and both HresultCategory::message and isSourceReadError test for
    // it.
    default:
        return 0;
    }
}

bool SevenZipError::isSourceReadError(const std::error_code &code)
{
    static const std::errc readErrors[] = {
        std::errc::no_such_file_or_directory, std::errc::permission_denied,
        std::errc::device_or_resource_busy,   std::errc::io_error,
        std::errc::filename_too_long,         std::errc::not_a_directory};
    // This comparison takes the category into account: Fatal is 2, as ENOENT is on Linux, yet it
    // does not match. HRESULT codes do not match here either and are unpacked below.
    for (const std::errc condition : readErrors) {
        if (code == condition)
            return true;
    }
    if (code.category() != hresultCategory())
        return false;
    // 0x80070020 gives 32, a sharing violation, which maps to EBUSY and so counts as a read error.
    const quint32 value = quint32(code.value());
    const bool fromWin32 = (value & 0xFFFF0000u) == 0x80070000u;
    return errnoForWindowsCode(int(fromWin32 ? value & 0xFFFF : value)) != 0;
}

bool SevenZipError::isCancelled() const
{
    return code == makeCode(Cancelled);
}
