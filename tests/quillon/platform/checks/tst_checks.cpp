/*
 * Tests the acceptance of DNS-over-HTTPS templates and the handling of the maintenance tool. The
 * templates are plain strings checked against a table. For the tool, writeTool puts a shell script
 * named maintenancetool into a temporary folder, and UpdateCheck is given that folder; the
 * script's output or the files it writes then show how it was called. The updater's effects are
 * waited for, since it may still be at work when startUpdater returns.
 */
#include "platform/checks/dohtemplatecheck.h"
#include "platform/checks/updatecheck.h"

#include "inheriteddescriptorprobe.h"
#include "logcapture.h"
#include "testfiles.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

using ToolStart = std::function<void(const UpdateCheck &)>;
// Lets a data row carry a function, so that the same checks run for both ways of starting the
// tool.
Q_DECLARE_METATYPE(ToolStart)

// The checks that need no server: DNS-over-HTTPS server templates by the web
// engine's rule, and the maintenance tool beside the program.
class TestChecks : public QObject
{
    Q_OBJECT

private slots:
    void dohServers_data();
    void dohServers();
    void offeredUpdate_data();
    void offeredUpdate();
    void updaterStarted();
    void toolGetsNothingOfTheManager_data();
    void toolGetsNothingOfTheManager();

private:
    // A maintenance tool in a folder of its own that runs the shell script.
    static bool writeTool(const QTemporaryDir &folder, const QByteArray &script);
};

void TestChecks::dohServers_data()
{
    QTest::addColumn<QString>("servers");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("GET template") << "https://dns.example/dns-query{?dns}" << true;
    // Without a "dns" variable the query travels in a POST body, so a plain address is a valid
    // template.
    QTest::newRow("POST template, no variable") << "https://dns.example/dns-query" << true;
    // One server to a line, and each has to pass.
    QTest::newRow("two servers") << "https://a.example/q{?dns}\nhttps://b.example/q" << true;
    QTest::newRow("path expansion") << "https://dns.example{/dns}" << true;
    QTest::newRow("with port") << "https://127.0.0.1:8443/dns-query{?dns}" << true;
    // The final line break leaves an empty second entry, and one bad entry refuses the whole text.
    QTest::newRow("empty line after a valid one") << "https://a.example/q{?dns}\n" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("plain http") << "http://dns.example/dns-query{?dns}" << false;
    QTest::newRow("no host") << "https:///dns-query{?dns}" << false;
    // "dns" is present, yet the extra "name" is enough to refuse the template.
    QTest::newRow("another variable") << "https://dns.example/q{?dns,name}" << false;
    QTest::newRow("only another variable") << "https://dns.example/q{?name}" << false;
    QTest::newRow("unclosed expression") << "https://dns.example/q{?dns" << false;
    // URI templates reserve "=" as an operator for later extensions, so it is refused even with
    // the right variable.
    QTest::newRow("reserved operator") << "https://dns.example/q{=dns}" << false;
    QTest::newRow("space") << "https://dns.example/dns query" << false;
    QTest::newRow("not an address") << "dns.example" << false;
}

void TestChecks::dohServers()
{
    QFETCH(QString, servers);
    QFETCH(bool, accepted);
    QCOMPARE(DohTemplateCheck::acceptsAll(servers), accepted);
}

// The added first line lets the script be started like a program. The file is closed when the
// function returns, so the script is fully written before a test starts it.
bool TestChecks::writeTool(const QTemporaryDir &folder, const QByteArray &script)
{
    QFile tool(folder.filePath(QStringLiteral("maintenancetool")));
    return tool.open(QIODevice::WriteOnly) && tool.write("#!/bin/sh\n" + script) > 0
           && tool.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void TestChecks::offeredUpdate_data()
{
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<QString>("version");
    // Any other first two arguments end the script without output, and the row fails on an empty
    // version. Of the two updates listed, the first one's version counts: 2.1.0, not 9.
    QTest::newRow("update offered")
        << QByteArray("[ \"$1 $2\" = '--checkupdates CheckUpdatesOnly=true' ] || exit 3\n"
                      "echo '<updates><update name=\"sablonet\" version=\"2.1.0\" size=\"1\"/>"
                      "<update version=\"9\"/></updates>'\n")
        << "2.1.0";
    QTest::newRow("nothing printed") << QByteArray("exit 0\n") << "";
    // The tag is never closed: a version attribute in broken XML must not be taken as an offer.
    QTest::newRow("not XML") << QByteArray("echo '<update version=\"1\"'\n") << "";
    QTest::newRow("no update element") << QByteArray("echo '<updates/>'\n") << "";
    QTest::newRow("no version") << QByteArray("echo '<updates><update/></updates>'\n") << "";
    QTest::newRow("crashed") << QByteArray("kill -SEGV $$\n") << "";
    QTest::newRow("missing") << QByteArray() << "";
}

void TestChecks::offeredUpdate()
{
    QFETCH(QByteArray, script);
    QFETCH(QString, version);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // An empty script stands for a folder without the tool.
    if (!script.isEmpty())
        QVERIFY(writeTool(folder, script));
    QCOMPARE(UpdateCheck(folder.path()).offeredVersion(), version);
}

void TestChecks::updaterStarted()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // No tool has been written yet, so starting it must report failure.
    QVERIFY(!UpdateCheck(folder.path()).startUpdater());
    const QString record = folder.filePath(QStringLiteral("started"));
    // The record is written under another name and then renamed, so once "started" exists it is
    // complete. The names are relative: the record appears in the folder only if the tool runs
    // with that folder as its working directory.
    QVERIFY(writeTool(folder,
                      "pwd > started.tmp; echo \"$@\" >> started.tmp; mv started.tmp started\n"));
    QVERIFY(UpdateCheck(folder.path()).startUpdater());
    QTRY_VERIFY(QFile::exists(record));
    QFile started(record);
    QVERIFY(started.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(started.readAll()),
             folder.path() + "\n--updater --script " + folder.path() + "/auto_updater.qs\n");
}

void TestChecks::toolGetsNothingOfTheManager_data()
{
    QTest::addColumn<ToolStart>("start");
    // The script prints no update list, so an empty version is the expected answer here.
    QTest::newRow("update check")
        << ToolStart([](const UpdateCheck &check) { QCOMPARE(check.offeredVersion(), QString()); });
    QTest::newRow("updater")
        << ToolStart([](const UpdateCheck &check) { QVERIFY(check.startUpdater()); });
}

// The tool sees none of the manager's sockets and database files, nor the
// session's secrets.
void TestChecks::toolGetsNothingOfTheManager()
{
    QFETCH(ToolStart, start);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const InheritedDescriptorProbe probe(folder.path());
    QVERIFY2(probe.error().isEmpty(), qPrintable(probe.error()));
    const QString environmentFile = folder.filePath(QStringLiteral("environment"));
    // The script writes its environment first, then exec turns the same process into the probe's
    // tool, which thus has the descriptors the script was started with.
    QVERIFY(writeTool(folder, "env > '" + QFile::encodeName(environmentFile) + "'\nexec '"
                                  + QFile::encodeName(probe.tool()) + "'\n"));
    // Set in the test's own process, from which a child would normally inherit them, and removed
    // straight after the start so that they do not linger.
    qputenv("NORVA_TOKEN", "manager-token");
    qputenv("NORVA_MAIL_PASSWORD", "mail-secret");
    start(UpdateCheck(folder.path()));
    qunsetenv("NORVA_TOKEN");
    qunsetenv("NORVA_MAIL_PASSWORD");

    // The environment file needs no wait of its own: env has finished before the probe's tool
    // begins.
    QTRY_VERIFY(probe.recorded());
    QCOMPARE(probe.inherited(), QStringList());
    const QByteArray environment = readFile(environmentFile);
    // Shows that an environment was recorded at all; with an empty file the two checks below would
    // pass without proving anything.
    QVERIFY(environment.contains("PATH="));
    QVERIFY(!environment.contains("manager-token"));
    QVERIFY(!environment.contains("mail-secret"));
}

QTEST_GUILESS_MAIN(TestChecks)

#include "tst_checks.moc"
