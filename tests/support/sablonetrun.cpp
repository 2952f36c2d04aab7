/*
 * Runs the program as a child process whose settings, runtime folder and log lie under a home
 * folder given by the test. The constructor prepares environment and folders; variables and
 * settings have to be changed before a start function is called. After that, ended() waits for the
 * exit, and the destructor kills a run that is still going.
 */
#include "sablonetrun.h"

#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QProcessEnvironment>
#include <QSettings>
#include <QTest>

#include <unistd.h>

namespace {

const QString domain = QStringLiteral("sablonet.example");

} // namespace

SablonetRun::SablonetRun(const QString &program, const QString &dataDir, const QString &home,
                         bool hosted)
    : m_program(program)
    , m_dataDir(dataDir)
    , m_home(home)
{
    // The child inherits the test's environment except for what is replaced here. The session
    // variable is removed first, so one set for the test itself cannot make an unhosted run look
    // hosted.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", home);
    environment.insert("XDG_RUNTIME_DIR", home + "/run");
    environment.insert("XDG_CONFIG_HOME", home + "/.config");
    environment.remove("ZK_CLOUD_SESSION_ID");
    if (hosted)
        environment.insert("ZK_CLOUD_SESSION_ID", "session-1");
    environment.remove("QT_QPA_PLATFORM");
    m_process.setProcessEnvironment(environment);
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    // The folder must exist before its permissions can be set. The XDG rules want the runtime
    // folder open to its owner only, mode 0700.
    QDir().mkpath(home + "/run");
    QFile::setPermissions(home + "/run", QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                             | QFileDevice::ExeOwner);
    // The tools' releases API on a port nothing listens on: no run asks the Internet.
    QSettings settings(home + "/.config/NORVA/sablonet.conf", QSettings::IniFormat);
    // QSettings writes the file at the latest when it is destroyed at the end of this constructor,
    // so it is on disk before start().
    settings.setValue("ToolRuntime/githubApi", "http://127.0.0.1:1");
}

SablonetRun::~SablonetRun()
{
    if (m_process.state() != QProcess::NotRunning)
        kill();
}

QString SablonetRun::configPath() const
{
    return m_home + "/" + domain + "/config/config.json";
}

void SablonetRun::setVariable(const QString &name, const QString &value)
{
    // processEnvironment() returns a copy, so the change has to be set back. A child already
    // running does not see it.
    QProcessEnvironment environment = m_process.processEnvironment();
    environment.insert(name, value);
    m_process.setProcessEnvironment(environment);
}

void SablonetRun::removeVariable(const QString &name)
{
    QProcessEnvironment environment = m_process.processEnvironment();
    environment.remove(name);
    m_process.setProcessEnvironment(environment);
}

void SablonetRun::writeSettings(const QJsonObject &root) const
{
    // Only top-level members are merged: seed {"a":{"x":1,"y":2}} with root {"a":{"x":5}} gives
    // {"a":{"x":5}}. Each call begins from the seed again, so replacements from an earlier call
    // are lost.
    QJsonObject merged = QJsonDocument::fromJson(readFile(m_dataDir + "/config.json")).object();
    for (auto it = root.begin(); it != root.end(); ++it)
        merged.insert(it.key(), it.value());
    QVERIFY(putFile(configPath(), QJsonDocument(merged).toJson()));
}

void SablonetRun::start(const QStringList &arguments)
{
    m_process.start(m_program, arguments);
    // A failed QVERIFY returns from this function only; the calling test goes on unless it checks
    // for the failure.
    QVERIFY(m_process.waitForStarted());
}

bool SablonetRun::startWithoutNetwork(const QStringList &arguments)
{
    if (geteuid() != 0)
        return false;
    // Without a fork option, unshare replaces itself with the program, so processId() and kill()
    // reach the program. A true result tells only that unshare started.
    m_process.start("unshare", QStringList{"--net", m_program} + arguments);
    return m_process.waitForStarted();
}

bool SablonetRun::ended(int timeoutMs)
{
    return QTest::qWaitFor([this] { return m_process.state() == QProcess::NotRunning; },
                           timeoutMs);
}

void SablonetRun::kill()
{
    m_process.kill();
    m_process.waitForFinished();
}

QString SablonetRun::log() const
{
    const QDir logs(m_home + "/" + domain + "/log");
    // The names come sorted, so with several logs the first by name is read.
    const QStringList files = logs.entryList({"*-sablonat-log.txt"}, QDir::Files);
    return files.isEmpty() ? QString() : QString::fromUtf8(readFile(logs.filePath(files.first())));
}
