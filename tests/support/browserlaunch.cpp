/*
 * Runs the browser program as a child process in a temporary home and working folder, and reads
 * back what it left there. The constructor builds the environment, prepare() writes the settings
 * and the config, and start() launches with them, so changes made after start() to the environment
 * wait for the next run. Standard error gathers in m_output across waitForOutput(), finish() and
 * diagnostics(). The readers of the log, the custody database and the digests work on the files
 * under the domain folder.
 */
#include "browserlaunch.h"

#include "childtie.h"
#include "finalizationservices.h"
#include "localhttpserver.h"
#include "signalwait.h"
#include "sqlite3program.h"
#include "startupservices.h"
#include "testfiles.h"

#include <QDir>
#include <QDirIterator>
#include <QEventLoop>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSettings>
#include <QTimer>

#include <csignal>

BrowserLaunch::BrowserLaunch(const QString &program) : m_program(program)
{
    // The child gets m_environment in place of the test's own environment, so PATH is carried over
    // by hand.
    m_environment.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH"));
    // A sanitized build's program reads the suite's sanitizer settings; the
    // program and the test open the same databases under one Firebird lock folder.
    for (const char *name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "FIREBIRD_LOCK"}) {
        // A variable that is not set stays absent for the child, instead of arriving as an empty
        // value.
        if (qEnvironmentVariableIsSet(name))
            m_environment.insert(QString::fromLatin1(name), qEnvironmentVariable(name));
    }
    m_environment.insert(QStringLiteral("HOME"), m_home.path());
    // Must agree with the .config folder in setProgramSetting(), or the program would not find the
    // settings written there.
    m_environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.filePath(".config"));
    m_environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_home.path());
    m_environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    m_environment.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
    m_environment.insert(QStringLiteral("NORVA_DOMAIN_NAME"), QString::fromLatin1(Domain));
    m_environment.insert(QStringLiteral("NORVA_CASEID"), QString::fromLatin1(CaseId));
    m_environment.insert(QStringLiteral("NORVA_ACQID"), QString::fromLatin1(AcquisitionId));
}

BrowserLaunch::~BrowserLaunch()
{
    // The wait lets the child end before the QProcess and the temporary folders are destroyed, so
    // it no longer writes into folders being removed.
    if (isRunning()) {
        m_process->kill();
        m_process->waitForFinished();
    }
}

bool BrowserLaunch::isValid() const
{
    return m_home.isValid() && m_working.isValid();
}

// Call it before start(), since it sets an environment variable and writes files for the program
// to read. It returns false, with nothing written, when a temporary folder or the services are not
// ready.
bool BrowserLaunch::prepare(const StartupServices &services, const QByteArray &config)
{
    if (!isValid() || !services.isReady())
        return false;
    serveStartupDocumentFrom(services.documentUrlTemplate());
    set(QStringLiteral("SABLONET_ACQUISITION_STARTUP_SERVER"), services.channel());
    return writeConfig(config);
}

QString BrowserLaunch::home() const
{
    return m_home.path();
}

QString BrowserLaunch::domainFolder() const
{
    return m_home.filePath(QString::fromLatin1(Domain));
}

QString BrowserLaunch::configPath() const
{
    return domainFolder() + QStringLiteral("/config/config.json");
}

void BrowserLaunch::set(const QString &name, const QString &value)
{
    m_environment.insert(name, value);
}

bool BrowserLaunch::writeConfig(const QByteArray &content) const
{
    return putFile(configPath(), content);
}

void BrowserLaunch::serveStartupDocumentFrom(const QString &urlTemplate) const
{
    setProgramSetting(QStringLiteral("Startup/domainInfoUrlTemplate"), urlTemplate);
}

void BrowserLaunch::setProgramSetting(const QString &key, const QVariant &value) const
{
    // Names the file outright, so the test's own settings are not touched. The destructor of
    // QSettings writes the value out, so it is on disk when this returns.
    QSettings settings(m_home.filePath(".config/NORVA/sablonet-browser.conf"),
                       QSettings::IniFormat);
    settings.setValue(key, value);
}

// Call it after prepare(): that would otherwise put back its own document template and overwrite
// the config, losing the authority added here.
bool BrowserLaunch::finalizeThrough(FinalizationServices &finalization,
                                    const StartupServices &services,
                                    LocalHttpServer &documents) const
{
    // If listening fails, the template and the config are still as they were.
    if (!documents.listen())
        return false;
    const QJsonObject document{
        {QStringLiteral("ip"), QJsonArray{services.ipServiceUrl()}},
        {QStringLiteral("timestamp"), finalization.chain().url(QStringLiteral("/timestamp"))},
        {QStringLiteral("evidencereportcreation"),
         finalization.reports().url(QString::fromLatin1(FinalizationServices::ReportPath))}};
    documents.setResponse(StartupServices::documentTarget(), 200, QJsonDocument(document).toJson(),
                          {{"Content-Type", "application/json"}});
    // The %1 is stored as it stands; this is a template, and nothing here fills it in.
    serveStartupDocumentFrom(documents.url(QStringLiteral("/%1/domain_info.json")));
    return nameAuthority(finalization.tsa().url(),
                         finalization.tsa().toolDirectory() + QStringLiteral("/cacert.pem"));
}

// Changes two keys in the config and keeps the others. A missing or unreadable config parses to an
// empty object, and the file written then holds these two keys alone.
bool BrowserLaunch::nameAuthority(const QString &url, const QString &caFile) const
{
    QJsonObject root = QJsonDocument::fromJson(readFile(configPath())).object();
    QJsonObject configuration = root.value(QStringLiteral("configuration")).toObject();
    QJsonObject general = configuration.value(QStringLiteral("general")).toObject();
    general.insert(QStringLiteral("timestampAuthorityUrl"), url);
    general.insert(QStringLiteral("timestampAuthorityCaFile"), caFile);
    // QJsonObject values are copies, so each level has to be put back into its parent, from the
    // inside out; skipping one would lose the change.
    configuration.insert(QStringLiteral("general"), general);
    root.insert(QStringLiteral("configuration"), configuration);
    return writeConfig(QJsonDocument(root).toJson());
}

// Gives -1 when the program did not start or ran past finish()'s time limit, -2 when it crashed,
// and otherwise its exit code.
int BrowserLaunch::run(const QStringList &arguments)
{
    return start(arguments) ? finish() : -1;
}

int BrowserLaunch::runPastHandOver(const QStringList &arguments)
{
    if (!start(arguments))
        return -1;
    // Asks the program to end once the startup event shows in standard error, waiting up to 120
    // seconds. If the text does not come, finish() still waits for the run and returns its result.
    if (waitForOutput(QByteArrayLiteral("\"event\":\"browser_startup\""), 120000))
        terminate();
    return finish();
}

bool BrowserLaunch::start(const QStringList &arguments)
{
    // A fresh QProcess and an empty m_output for each start, while the home folder stays, so a
    // second run finds the files of the first.
    m_process = std::make_unique<QProcess>();
    tieToThisProcess(*m_process);
    m_output.clear();
    m_process->setProcessEnvironment(m_environment);
    m_process->setWorkingDirectory(m_working.path());
    m_process->start(m_program, arguments);
    // False when the program cannot be launched or has not started within 30 seconds.
    return m_process->waitForStarted(30000);
}

bool BrowserLaunch::isRunning() const
{
    return m_process && m_process->state() != QProcess::NotRunning;
}

qint64 BrowserLaunch::processId() const
{
    return isRunning() ? m_process->processId() : 0;
}

// Needs an earlier start(), which creates m_process. A run that outlasts the limit is killed and
// gives -1, so no child is left behind; an exit with code 3 gives 3, and a crash -2.
int BrowserLaunch::finish(int timeoutMs)
{
    QProcess &process = *m_process;
    const bool finished = SignalWait::until(
        &process, &QProcess::finished,
        [&process] { return process.state() == QProcess::NotRunning; }, timeoutMs);
    if (!finished) {
        process.kill();
        process.waitForFinished();
        m_output += process.readAllStandardError();
        return -1;
    }
    // Read after the end so that the last bytes are included, and appended because waitForOutput()
    // may already have taken the earlier ones.
    m_output += process.readAllStandardError();
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
}

// Returns as soon as the text appears, the process ends or the time runs out; the result says only
// whether the text was seen. The text counts even if it came before this call.
bool BrowserLaunch::waitForOutput(const QByteArray &text, int timeoutMs)
{
    QProcess &process = *m_process;
    const auto ended = [this, &process, &text] {
        m_output += process.readAllStandardError();
        // Searches the whole of m_output, as the text may arrive split over two reads.
        return m_output.contains(text) || process.state() == QProcess::NotRunning;
    };
    // Checked before the loop starts: if the text is already there or the process is over, no
    // further signal may come to end the wait.
    if (!ended()) {
        QEventLoop loop;
        // The loop is the receiver, so a timer that fires after the loop is gone does nothing.
        QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
        QObject::connect(&process, &QProcess::readyReadStandardError, &loop, [&loop, &ended] {
            if (ended())
                loop.quit();
        });
        QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
        loop.exec();
        // Takes what was written just before the end, when the finished signal stopped the loop
        // first.
        m_output += process.readAllStandardError();
    }
    return m_output.contains(text);
}

void BrowserLaunch::terminate()
{
    // On Unix this sends SIGTERM, which the program can handle to shut down in order; the
    // destructor's kill() gives it no such chance.
    if (isRunning())
        m_process->terminate();
}

void BrowserLaunch::signal(int signalNumber) const
{
    // The guard matters: processId() is 0 for a process that is not running, and ::kill() with 0
    // would signal the test's own process group.
    if (isRunning())
        ::kill(pid_t(m_process->processId()), signalNumber);
}

QStringList BrowserLaunch::openFiles() const
{
    QStringList files;
    if (!isRunning())
        return files;
    const QDir descriptors(QStringLiteral("/proc/%1/fd").arg(m_process->processId()));
    // QDir::System is needed for descriptors whose link leads to no real file, such as pipes and
    // sockets.
    const QFileInfoList links =
        descriptors.entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &link : links)
        files << link.symLinkTarget();
    return files;
}

QByteArray BrowserLaunch::output() const
{
    return m_output;
}

QString BrowserLaunch::diagnostics()
{
    QString text = log();
    if (!m_process)
        return text;
    // While the run goes on, standard error is left unread here and the text ends with the
    // process's error string.
    if (isRunning())
        return text + QStringLiteral("\n-- the run goes on (%1)").arg(m_process->errorString());
    m_output += m_process->readAllStandardError();
    constexpr qsizetype tail = 16384;
    return text
           + QStringLiteral("\n-- the run ended: %1 %2; standard error, last bytes:\n")
                 .arg(m_process->exitStatus() == QProcess::NormalExit ? QStringLiteral("exit")
                                                                       : QStringLiteral("crash"))
                 .arg(m_process->exitCode())
           + QString::fromLocal8Bit(m_output.right(tail));
}

QString BrowserLaunch::log() const
{
    const QString folder = domainFolder() + QStringLiteral("/log");
    const QStringList logs = QDir(folder).entryList({"*-browser-log.txt"});
    // Exactly one log must match; none or several give an empty string, so a log is not picked by
    // chance.
    return logs.size() == 1
               ? QString::fromLocal8Bit(readFile(folder + QLatin1Char('/') + logs.constFirst()))
               : QString();
}

QString BrowserLaunch::acquisitionFolder(const QString &acquisitionId) const
{
    // Searches the domain folder at any depth and returns the first folder with that name, or an
    // empty string.
    QDirIterator folders(domainFolder(), {acquisitionId}, QDir::Dirs,
                         QDirIterator::Subdirectories);
    return folders.hasNext() ? folders.next() : QString();
}

QJsonObject BrowserLaunch::startupRecord() const
{
    const QStringList lines = log().split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        if (line.contains(QLatin1String("\"event\":\"browser_startup\""))) {
            // Cuts the JSON out of its log line: in x {"a":1} y the braces are at 2 and 8, so 7
            // characters are taken. The first line with the event decides.
            const qsizetype start = line.indexOf(QLatin1Char('{'));
            const qsizetype end = line.lastIndexOf(QLatin1Char('}'));
            return QJsonDocument::fromJson(line.mid(start, end - start + 1).toUtf8()).object();
        }
    }
    return {};
}

QString BrowserLaunch::database() const
{
    return acquisitionFolder() + '/' + QString::fromLatin1(AcquisitionId)
           + QStringLiteral("-DB.sqlite");
}

QString BrowserLaunch::har() const
{
    return acquisitionFolder() + QStringLiteral("/Artifacts-Network/Application-HAR/")
           + QString::fromLatin1(AcquisitionId) + QStringLiteral(".har");
}

QStringList BrowserLaunch::custodyRows() const
{
    return runSqlite3(database(),
                      QStringLiteral("SELECT Event_Type || '|' || Event_Description || '|' "
                                     "|| ifnull(Evidence_Filename, '') FROM "
                                     "ChainOfCustody ORDER BY ID;"));
}

QStringList BrowserLaunch::evidenceFiles(const QString &ending) const
{
    QStringList files;
    for (const QString &row : custodyRows()) {
        // Takes everything from the third field on: "Added|Page|/a/b.pdf" gives "/a/b.pdf". The
        // name is joined to the folder without a separator, so it has to begin with a slash.
        const QString file = row.section(QLatin1Char('|'), 2);
        if (file.endsWith(ending))
            files << acquisitionFolder() + file;
    }
    return files;
}

QStringList BrowserLaunch::storedDigests(const QString &file) const
{
    // Looks the file up by its name without the folder, so files of the same name in different
    // folders each give a digest. Quotes are doubled for SQL (it's.png becomes it''s.png), and
    // lower() lets the result be compared with lower-case hex.
    return runSqlite3(database(),
                      QStringLiteral("SELECT lower(SHA2_256) FROM Evidence WHERE FileName = '%1';")
                          .arg(QFileInfo(file).fileName().replace(QLatin1Char('\''),
                                                                  QStringLiteral("''"))));
}
