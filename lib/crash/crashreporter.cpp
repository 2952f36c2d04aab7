/*
 * Serves two roles of one executable. In a normal process, initialize() prepares the raw folder,
 * writes a session record, installs the signal handlers and then launches the same program again
 * as a monitor. In that second process, the command-line test recognises the switch and
 * runCrashMonitor() does the watching and shows the notice. The two sides meet only through the
 * switches and through files that share one base name, so a change to either has to be matched in
 * CrashMonitor.
 */
#include "crash/crashreporter.h"

#include "crash/coredumppolicy.h"
#include "crash/crashfiles.h"
#include "crash/crashmonitor.h"
#include "crash/crashmonitorlauncher.h"
#include "crash/crashnoticedialog.h"
#include "crash/crashsignalhandler.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QRegularExpression>

#include <unistd.h>

namespace {

// Upper limit for the wait on the monitor's pipe, and so for how long a silent monitor can hold up
// the program's start there.
constexpr int monitorReadyTimeoutMs = 5000;
constexpr char monitorSwitch[] = "--norva-crash-monitor";

// Set only once the handlers are in place, so a failed initialize() can be tried again.
bool initialised = false;

// Keeps separators and dots out of the file name: "web/tab 1" becomes "web_tab_1". The session
// record still stores the role unchanged.
QString sanitisedRole(const QString &role)
{
    static const QRegularExpression unsafe(QStringLiteral("[^A-Za-z0-9_-]"));
    QString clean = role;
    clean.replace(unsafe, QStringLiteral("_"));
    return clean.isEmpty() ? QStringLiteral("sablonet") : clean;
}

// The program file itself, even before an application object exists.
QString ownExecutable()
{
    return QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
}

// The process id is stored as a string because CrashMonitor::validate() reads it as one and
// compares the text.
QJsonObject sessionRecord(const QString &role, const QString &applicationVersion,
                          const QString &workspacePath)
{
    return QJsonObject{
        {QStringLiteral("startedUtc"),
         QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)},
        {QStringLiteral("processId"), QString::number(QCoreApplication::applicationPid())},
        {QStringLiteral("role"), role},
        {QStringLiteral("applicationVersion"), applicationVersion},
        {QStringLiteral("executable"), QDir::toNativeSeparators(ownExecutable())},
        {QStringLiteral("workspacePath"), QDir::toNativeSeparators(workspacePath)}};
}

// Where a core goes decides whether the handler moves into the core folder.
bool installHandlers(const QString &base)
{
    // These suffixes, and ".dump-failed.txt" below, must stay equal to those
    // CrashMonitor::validate() derives from the dump path.
    const QString dumpPath = base + QStringLiteral(".dmp");
    const QString coreFolder = base + QStringLiteral(".core");
    const QString pattern =
        CoreDumpPolicy::readCorePattern(QLatin1String(CoreDumpPolicy::corePatternFile));
    CoreDumpPolicy::Destination destination =
        CoreDumpPolicy::destination(pattern, CoreDumpPolicy::enableCoreDumps());
    // Without its folder the core has nowhere to go, so the destination is downgraded. The handler
    // then gets an empty core folder, and the statement passed to it matches.
    if (destination == CoreDumpPolicy::Destination::CoreFolder
        && !CrashFiles::makeOwnerOnlyFolder(coreFolder))
        destination = CoreDumpPolicy::Destination::Disabled;
    const bool inFolder = destination == CoreDumpPolicy::Destination::CoreFolder;
    return CrashSignalHandler::install(
        base + QStringLiteral(".dump-failed.txt"), inFolder ? coreFolder : QString(),
        CoreDumpPolicy::statement(destination, pattern, coreFolder, dumpPath));
}

// The record comes by value: the monitor's keys are added to this copy and the caller's stays as
// it was.
void startMonitor(const QString &root, const QString &base, const QString &sessionPath,
                  QJsonObject record, bool showDialog)
{
    QStringList arguments{QLatin1String(monitorSwitch),
                          QStringLiteral("--parent-pid"),
                          QString::number(QCoreApplication::applicationPid()),
                          QStringLiteral("--domain-root"), root,
                          QStringLiteral("--dump-path"), base + QStringLiteral(".dmp"),
                          QStringLiteral("--session-path"), sessionPath};
    if (!showDialog)
        arguments << QStringLiteral("--no-dialog");
    // The monitor is this same program started with the switch, and it works in the program's own
    // folder rather than in the caller's current one.
    const QString program = ownExecutable();
    const CrashMonitorLauncher::Result started = CrashMonitorLauncher::start(
        program, QFileInfo(program).path(), arguments, monitorReadyTimeoutMs);
    // The handlers and the session file stay in place here; only the watching process is absent.
    if (!started.started) {
        qWarning("Crash monitor could not be started; raw dumps remain enabled");
        return;
    }
    // The monitor wrote its own id first; this write keeps both keys.
    record.insert(QStringLiteral("monitorProcessId"), QString::number(started.processId));
    // A monitor that started but did not answer in time is recorded with false, which tells it
    // apart from one that never started and leaves no key from here.
    record.insert(QStringLiteral("monitorReady"), started.ready);
    CrashFiles::writeJsonFileAtomically(sessionPath, record);
    if (!started.ready)
        qWarning("Crash monitor readiness was not confirmed; raw dumps remain enabled");
}

} // namespace

void CrashReporter::initialize(const QString &domainRoot, const QString &role,
                               const QString &applicationVersion,
                               const QString &workspacePath, bool showDialog)
{
    if (initialised)
        return;
    // An empty root is passed on as empty instead of being made absolute, so that the test below
    // still catches it.
    const QString root = domainRoot.isEmpty() ? QString() : CrashFiles::cleanAbsolute(domainRoot);
    const QString crashFolder = CrashFiles::crashFolder(root);
    const QString rawFolder = CrashFiles::rawFolder(root);
    // The link check must come before the folders are made, or they could be created through a
    // link. Making the raw folder also creates its parent, and the second call then gives that
    // parent the owner-only mode.
    if (root.isEmpty() || QDir(root).isRoot() || !CrashFiles::isSafePathUnder(root, rawFolder)
        || !CrashFiles::makeOwnerOnlyFolder(rawFolder)
        || !CrashFiles::makeOwnerOnlyFolder(crashFolder)) {
        qWarning().noquote() << "Crash reporter directory is unavailable:" << rawFolder;
        return;
    }
    // Role "web" in process 4711 gives "web-4711-" and the UTC time to the millisecond. The time
    // keeps names apart when the system hands out the same process id again.
    const QString base = rawFolder + QLatin1Char('/')
                         + QStringLiteral("%1-%2-%3").arg(
                             sanitisedRole(role),
                             QString::number(QCoreApplication::applicationPid()),
                             QDateTime::currentDateTimeUtc().toString(
                                 QStringLiteral("yyyyMMdd-HHmmsszzz")));
    const QString sessionPath = base + QStringLiteral(".json");
    const QJsonObject record = sessionRecord(role, applicationVersion, workspacePath);
    // All four names are checked before the first of them is written, so a refusal leaves no
    // session file behind.
    for (const QString &suffix : {QStringLiteral(".json"), QStringLiteral(".dmp"),
                                  QStringLiteral(".core"), QStringLiteral(".dump-failed.txt")}) {
        if (!CrashFiles::isSafePathUnder(rawFolder, base + suffix))
            return;
    }
    // The session file has to exist before the monitor starts, since the monitor refuses to run
    // without it.
    if (!CrashFiles::writeJsonFileAtomically(sessionPath, record))
        return;
    if (!installHandlers(base)) {
        // With no handlers there is nothing to watch for, and the record would otherwise remain as
        // a leftover.
        QFile::remove(sessionPath);
        return;
    }
    // Set before the launch, so a monitor that fails to start does not cause the handlers to be
    // installed a second time.
    initialised = true;
    startMonitor(root, base, sessionPath, record, showDialog);
}

// Works on the raw arguments, so it can be called before an application object exists. The switch
// must match a whole argument but may stand at any position after the program name.
bool CrashReporter::isCrashMonitorCommandLine(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        if (QString::fromLocal8Bit(argv[i]) == QLatin1String(monitorSwitch))
            return true;
    }
    return false;
}

// The watch needs no display; an application object with one is made only
// for the notice, after the watch's own object is gone.
int CrashReporter::runCrashMonitor(int &argc, char **argv)
{
    int exitCode = CrashMonitor::Finished;
    QString archivePath;
    bool hasDump = false;
    {
        // Qt allows one application object at a time. The inner scope destroys this one before the
        // notice creates its own, which is why the path and the dump flag are copied out first.
        QCoreApplication application(argc, argv);
        CrashMonitor monitor(application.arguments());
        exitCode = monitor.run();
        if (!monitor.noticeDue())
            return exitCode;
        archivePath = monitor.archivePath();
        hasDump = monitor.hasDump();
    }
    CrashNoticeDialog::showCrashCapturedMessage(argc, argv, archivePath, hasDump);
    return exitCode;
}
