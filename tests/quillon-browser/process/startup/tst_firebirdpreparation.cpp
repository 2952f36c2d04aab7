/*
 * Runs prepareFirebirdRuntime() against two temporary folders, one for application data and one
 * holding the firebird.conf template, and inspects what it leaves behind. A successful call makes
 * a Firebird folder with a configuration, a link to the system's message file and a plugins entry,
 * and sets FIREBIRD to that folder. Repeated calls show what survives an edit and what returns
 * after deletion.
 */
#include "process/startup/firebirdpreparation.h"

#include "firebird/firebirdruntime.h"

#include "logcapture.h"
#include "testfiles.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

class TestFirebirdPreparation : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void preparesRuntimeAndPointsFirebirdAtIt();
    void keepsChangedConfigAndRecreatesDeletedFolder();
    void failureIsLoggedAndStartupGoesOn();

private:
    QString runtime() const;
    QString config() const;

    QTemporaryDir m_appData;
    QTemporaryDir m_application;
};

// Only the runtime folder and the variable are reset. The template in m_application stays from
// test to test, so a test that depends on its text writes it first.
void TestFirebirdPreparation::init()
{
    QVERIFY(m_appData.isValid() && m_application.isValid());
    QDir(runtime()).removeRecursively();
    qunsetenv("FIREBIRD");
}

QString TestFirebirdPreparation::runtime() const
{
    return m_appData.filePath(QStringLiteral("Firebird"));
}

QString TestFirebirdPreparation::config() const
{
    return runtime() + QStringLiteral("/firebird.conf");
}

void TestFirebirdPreparation::preparesRuntimeAndPointsFirebirdAtIt()
{
    // Taken before the call, because the preparation must leave PATH exactly as it was.
    const QByteArray path = qgetenv("PATH");
    QVERIFY(putFile(m_application.filePath(QStringLiteral("firebird.conf")),
                    "# template\nDefaultDbCachePages = 2048\n"));
    prepareFirebirdRuntime(m_appData.path(), m_application.path());
    QCOMPARE(qEnvironmentVariable("FIREBIRD"), runtime());
    QCOMPARE(qgetenv("PATH"), path);
    // symLinkTarget() reads the link itself, so this compares where it points, not whether the
    // target exists.
    QCOMPARE(QFileInfo(runtime() + QStringLiteral("/firebird.msg")).symLinkTarget(),
             FirebirdRuntime::SystemDir + QStringLiteral("/firebird.msg"));
    const QByteArray content = readFile(config());
    QVERIFY(content.startsWith("# template\nDefaultDbCachePages = 2048\n"));
    QVERIFY(content.contains(FirebirdRuntime::ServerModeLine.toUtf8()));
}

void TestFirebirdPreparation::keepsChangedConfigAndRecreatesDeletedFolder()
{
    QVERIFY(putFile(m_application.filePath(QStringLiteral("firebird.conf")), "# template\n"));
    prepareFirebirdRuntime(m_appData.path(), m_application.path());
    // The edited text already holds the server mode line, so the second call has nothing to add
    // and must keep the file byte for byte.
    const QByteArray changed = "# changed by the investigator\n"
                               + FirebirdRuntime::ServerModeLine.toUtf8() + '\n';
    QVERIFY(writeFile(config(), changed));
    prepareFirebirdRuntime(m_appData.path(), m_application.path());
    QCOMPARE(readFile(config()), changed);

    // With the folder gone the edit is gone too, and the next call starts again from the template.
    QVERIFY(QDir(runtime()).removeRecursively());
    prepareFirebirdRuntime(m_appData.path(), m_application.path());
    QVERIFY(readFile(config()).startsWith("# template\n"));
    QVERIFY(QFileInfo(runtime() + QStringLiteral("/plugins")).exists());
}

void TestFirebirdPreparation::failureIsLoggedAndStartupGoesOn()
{
    QVERIFY(putFile(runtime(), "a file where the folder belongs"));
    LogCapture log;
    prepareFirebirdRuntime(m_appData.path(), m_application.path());
    QVERIFY(!qEnvironmentVariableIsSet("FIREBIRD"));
    QCOMPARE(log.messagesContaining(QStringLiteral("Cannot prepare the Firebird runtime in")).size(),
             1);
    // init() clears with QDir::removeRecursively(), which does not delete a plain file, so this
    // one has to be removed here.
    QVERIFY(QFile::remove(runtime()));
}

QTEST_GUILESS_MAIN(TestFirebirdPreparation)
#include "tst_firebirdpreparation.moc"
