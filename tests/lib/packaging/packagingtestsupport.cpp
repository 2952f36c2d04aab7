/*
 * Builds acquisition folders for the packaging tests, reads archives and digests back through
 * external tools, and runs the packaging code in a second copy of the test program. A parent test
 * starts that copy with the child marker as first argument; there runPackagingChild() picks the
 * command and returns the exit code. Parent and child meet only through the data folder, the
 * arguments, the output and the exit code, so PackagingFixture rebuilds the same paths in the
 * child from fixed ids.
 */
#include "packagingtestsupport.h"

#include "session/acquisition.h"
#include "archive/archiverecoveryreport.h"
#include "foundation/childprocessenvironment.h"
#include "session/sessioninfo.h"
#include "session/storage.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <QThread>

#include "testfiles.h"

#include <csignal>
#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/resource.h>

namespace {

const QString childMarker = QStringLiteral("--packaging-child");

// Between fork and exec: only async-signal-safe calls.
void restrictChild(const ChildLimits &limits)
{
    // Dropped from the bounding set, these capabilities are not granted again at exec, so file
    // permissions then bind even a child of root.
    if (limits.withoutReadOverride) {
        ::prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0);
        ::prctl(PR_CAPBSET_DROP, CAP_DAC_READ_SEARCH, 0, 0, 0);
    }
    if (limits.fileSizeLimit > 0) {
        // Soft and hard limit are equal, and both survive exec, as does the ignored signal set
        // below.
        const rlimit limit{rlim_t(limits.fileSizeLimit), rlim_t(limits.fileSizeLimit)};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        // A write past the limit then fails with EFBIG instead of killing.
        ::signal(SIGXFSZ, SIG_IGN);
    }
}

// True when the named file cannot be opened, as the child needs it.
bool unreadableAsRequired(const QStringList &arguments)
{
    const int at = arguments.indexOf(QStringLiteral("--unreadable"));
    // No option, or an option without a path after it, requires nothing and passes.
    if (at < 0 || at + 1 >= arguments.size())
        return true;
    QFile file(arguments.at(at + 1));
    return !file.open(QIODevice::ReadOnly);
}

int archiveChild(const QStringList &arguments)
{
    const PackagingFixture fixture(arguments.value(0));
    const bool hold = arguments.contains(QStringLiteral("hold"));
    const QString held = arguments.value(0) + QStringLiteral("/held");
    // With "hold" the first progress call writes the "held" file and then sleeps ten minutes,
    // which gives the parent a sign to wait for and time to kill the child in the middle of
    // packing.
    const auto progress = [hold, held](quint64) {
        if (hold && putFile(held, "1"))
            QThread::sleep(600);
        return true;
    };
    ArchiveRecoveryReport report;
    const bool recoverable = arguments.value(1) == QLatin1String("recoverable");
    Acquisition::ArchiveValidationToken token;
    const bool created = Acquisition::CreateArchive(fixture.storage(), progress, &token,
                                                    QString(), recoverable ? &report : nullptr);
    QTextStream(stdout) << token.packagingWarning << '\n' << token.sha2_256 << '\n';
    return created ? 0 : 1;
}

int hashListChild(const QStringList &arguments)
{
    ArchiveRecoveryReport report;
    const bool withReport = arguments.value(1) == QLatin1String("report");
    const bool written = Acquisition::TryCreateHashList(arguments.value(0), true, {},
                                                        withReport ? &report : nullptr);
    // Exit code 2 tells a report that could not be stored from a hash list that could not be
    // written, which gives 1.
    if (withReport && !putFile(arguments.value(2), report.toJson()))
        return 2;
    return written ? 0 : 1;
}

} // namespace

// The child knows only the data folder, so these ids must lead to the same archive path as the
// fixture the parent test uses.
const QString PackagingFixture::caseId = QStringLiteral("C-20261201-101010101UTC");
const QString PackagingFixture::acquisitionId = QStringLiteral("A-20261201-102020202UTC");

PackagingFixture::PackagingFixture(const QString &dataFolder)
    : m_session(std::make_unique<SessionInfo>(QStringLiteral("D1.0"),
                                              QStringLiteral("2026.12.01")))
{
    m_session->setUserEmail(QStringLiteral("investigator@example.invalid"));
    m_session->setCaseId(caseId);
    m_session->setAcquisitionId(acquisitionId);
    m_storage = std::make_unique<Storage>(m_session.get(), dataFolder, false);
    QDir().mkpath(folder());
}

// Defined here, where SessionInfo and Storage are complete types, as the unique_ptr members need
// for deletion.
PackagingFixture::~PackagingFixture() = default;

QString PackagingFixture::folder() const
{
    return m_storage->AcquisitionDirecotry();
}

QString PackagingFixture::archive() const
{
    return m_storage->AcquisitionArchive();
}

bool PackagingFixture::put(const QString &relativePath, const QByteArray &bytes) const
{
    return putFile(folder() + QLatin1Char('/') + relativePath, bytes);
}

bool putFile(const QString &path, const QByteArray &bytes)
{
    return QDir().mkpath(QFileInfo(path).absolutePath()) && writeFile(path, bytes);
}

QStringList archiveSiblings(const QString &archive)
{
    // The pattern also matches the archive itself: for "a.zip" it finds "a.zip",
    // "a.zip.replaced-0" and "a.zip.creating-x". QDir::System adds broken links, which would
    // otherwise go unseen.
    const QFileInfo info(archive);
    return info.dir().entryList({info.fileName() + QLatin1Char('*')},
                                QDir::AllEntries | QDir::Hidden | QDir::System, QDir::Name);
}

QStringList zipEntries(const QString &archive)
{
    // The bare -p gives an empty password, so 7-Zip does not stop to ask for one. A failed listing
    // looks like an empty archive to the caller.
    QByteArray listing;
    if (sevenZip({QStringLiteral("l"), QStringLiteral("-slt"), QStringLiteral("-p"), archive},
                 &listing)
        != 0)
        return {};
    QStringList entries;
    QString path;
    const QList<QByteArray> lines = listing.split('\n');
    // The archive's own block comes before the "----------" line.
    const int start = lines.indexOf("----------");
    // Without the separator start is -1 and the loop does not run. Each block names its path
    // before its "Folder" line, so the path is held until that line shows a file; folders are
    // skipped.
    for (int i = start + 1; start >= 0 && i < lines.size(); ++i) {
        const QString line = QString::fromUtf8(lines.at(i)).trimmed();
        if (line.startsWith(QLatin1String("Path = ")))
            path = line.mid(7);
        else if (line == QLatin1String("Folder = -"))
            entries.append(path);
    }
    entries.sort();
    return entries;
}

QHash<QString, QString> toolDigests(const QString &program, const QStringList &options,
                                    const QStringList &files)
{
    QProcess process;
    process.setProcessEnvironment(ChildProcessEnvironment::sanitized());
    process.start(program, options + files);
    process.waitForFinished(60000);
    QHash<QString, QString> digests;
    const QList<QByteArray> output = process.readAllStandardOutput().split('\n');
    for (const QByteArray &line : output) {
        // Splits "digest  path" or "digest *path" at the first space and drops one mode character.
        // "ab12 *x.bin" has its gap at 4, leaving "*x.bin" and then "x.bin". A line without a
        // space is ignored.
        const QString text = QString::fromUtf8(line);
        const int gap = text.indexOf(QLatin1Char(' '));
        QString path = text.mid(gap + 1);
        if (path.startsWith(QLatin1Char(' ')) || path.startsWith(QLatin1Char('*')))
            path.remove(0, 1);
        if (gap > 0)
            digests.insert(path, text.left(gap));
    }
    return digests;
}

QString toolDigest(const QString &program, const QStringList &options, const QString &path)
{
    return toolDigests(program, options, {path}).value(path);
}

QByteArray noise(int size, int seed)
{
    QByteArray bytes(size, '\0');
    // A linear congruential generator modulo 2^32: the same size and seed give the same bytes,
    // which hardly compress. The top byte is taken because the low bits repeat soonest. Seed 0
    // starts at 1, steps to 1015568748 and yields byte 60.
    quint32 state = quint32(seed) * 2654435761u + 1;
    for (char &byte : bytes) {
        state = state * 1664525u + 1013904223u;
        byte = char(state >> 24);
    }
    return bytes;
}

void placeContent(const QString &path, const QString &content)
{
    // "/" stands for a folder and "-" for nothing at all; contentOf() answers in the same
    // notation, so a test can compare before and after.
    if (content == QLatin1String("/"))
        QDir().mkpath(path);
    else if (content != QLatin1String("-"))
        putFile(path, content.toUtf8());
}

QString contentOf(const QString &path)
{
    const QFileInfo info(path);
    if (info.isDir())
        return QStringLiteral("/");
    return info.exists() ? QString::fromUtf8(readFile(path)) : QStringLiteral("-");
}

void startChild(QProcess &process, const QStringList &arguments, const ChildLimits &limits)
{
    process.setProgram(QCoreApplication::applicationFilePath());
    process.setArguments(QStringList{childMarker} + arguments);
    process.setChildProcessModifier([limits] { restrictChild(limits); });
    process.start();
}

ChildCommand packagingChild(const QStringList &arguments)
{
    ChildCommand command;
    command.program = QCoreApplication::applicationFilePath();
    command.arguments = QStringList{childMarker} + arguments;
    return command;
}

int runChild(const QStringList &arguments, const ChildLimits &limits, QByteArray *errorOutput)
{
    QProcess process;
    startChild(process, arguments, limits);
    process.closeWriteChannel();
    // A timeout and a crash both give -1, which no normal exit code equals. On a timeout
    // errorOutput is left untouched.
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        return -1;
    }
    if (errorOutput)
        *errorOutput = process.readAllStandardError();
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

int runPackagingChild(const QStringList &arguments)
{
    // Negative means this is not a child run and the tests should start.
    if (arguments.value(1) != childMarker)
        return -1;
    // Skips program, marker and command: for "archive /d strict" the handler gets "/d" at 0 and
    // "strict" at 1.
    const QStringList rest = arguments.mid(3);
    if (!unreadableAsRequired(arguments))
        return ChildCannotRestrict;
    if (arguments.value(2) == QLatin1String("archive"))
        return archiveChild(rest);
    if (arguments.value(2) == QLatin1String("hashlist"))
        return hashListChild(rest);
    return 3;
}
