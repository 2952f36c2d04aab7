/*
 * Feeds command line arguments and environment variables to StartupSwitches::apply and checks
 * which kind of acquisition the configuration ends up with, and with which mail or mobile values.
 * The environment is passed as an object, so the rows do not touch the process environment; the
 * mail password is the exception, since the Configuration constructor takes it from there.
 * Deployment defaults are written into the configuration before apply runs, as they are the last
 * resort for a mail server.
 */
#include "process/startup/configuration.h"
#include "process/startup/startupswitches.h"

#include "foundation/filesystemutil.h"

#include "logcapture.h"

#include <QTemporaryDir>
#include <QTest>

class TestStartupSwitches : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void switches_data();
    void switches();
    void mailValuesFromEnvironment();
    void defaultServers_data();
    void defaultServers();

private:
    // Removed together with the test object, after the last test.
    QTemporaryDir m_appData;
};

void TestStartupSwitches::initTestCase()
{
    QVERIFY(m_appData.isValid());
    // Set before the first Configuration is constructed, so that the tests work on an empty
    // directory of their own.
    FileSystemUtil::AppDataDir = m_appData.path();
}

void TestStartupSwitches::switches_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("environment"); // NAME=value
    QTest::addColumn<QString>("kind");            // web, mail or mobile
    // For mail the text is type, port and server with blanks between, so "POP3 995 " with its
    // trailing blank means an empty server.
    QTest::addColumn<QString>("detail");          // "type port" or the serial

    const QString program = QStringLiteral("/opt/sablonet-browser");
    QTest::newRow("none") << QStringList{program} << QStringList() << "web" << "";
    // Switch name and value are matched without regard to case, and POP is stored as POP3 with
    // port 995.
    QTest::newRow("mail=pop lower case") << QStringList{program, "mail=pop"} << QStringList()
                                         << "mail" << "POP3 995 ";
    // Blanks around an argument are ignored, and POP3 means the same as POP.
    QTest::newRow("MAIL=POP3 with blanks") << QStringList{program, "  MAIL=POP3 "}
                                           << QStringList() << "mail" << "POP3 995 ";
    // The plain value 1 chooses IMAP, with port 993.
    QTest::newRow("MAIL=1") << QStringList{program, "MAIL=1"} << QStringList() << "mail"
                            << "IMAP 993 ";
    // A value that is not recognised switches nothing on: the run stays a web acquisition instead
    // of falling back to IMAP.
    QTest::newRow("MAIL=IMAPS") << QStringList{program, "MAIL=IMAPS"} << QStringList() << "web"
                                << "";
    // 1 and an empty value both stand for the default device; any other value, as in the Pixel-7
    // row, is taken as the serial with its case kept.
    QTest::newRow("MOBILE=1") << QStringList{program, "MOBILE=1"} << QStringList() << "mobile"
                              << "emulator-5554";
    QTest::newRow("MOBILE=") << QStringList{program, "MOBILE="} << QStringList() << "mobile"
                             << "emulator-5554";
    QTest::newRow("mobile=Pixel-7") << QStringList{program, "mobile=Pixel-7"} << QStringList()
                                    << "mobile" << "Pixel-7";
    // The variable replaces the serial given on the command line: R58M is used, not Pixel-7.
    QTest::newRow("NORVA_MOBILE wins") << QStringList{program, "MOBILE=Pixel-7"}
                                       << QStringList{"NORVA_MOBILE=R58M"} << "mobile" << "R58M";
    // MOBILE without an equals sign counts as a switch too. MAIL=IMAP comes after it and must also
    // clear the mobile flag, as both flags are checked.
    QTest::newRow("later switch wins") << QStringList{program, "MOBILE", "MAIL=IMAP"}
                                       << QStringList() << "mail" << "IMAP 993 ";
    // The only argument stands at index 0, where the program name usually is, so the first entry
    // is not skipped.
    QTest::newRow("program name is walked") << QStringList{"MOBILE"} << QStringList() << "mobile"
                                            << "emulator-5554";
    // "pop" is no number, so the port stays at 995, which came with POP3.
    QTest::newRow("bad port keeps the protocol's") << QStringList{program, "MAIL=POP"}
                                                    << QStringList{"MAIL_PORT=pop"} << "mail"
                                                    << "POP3 995 ";
}

void TestStartupSwitches::switches()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, environment);
    QFETCH(QString, kind);
    QFETCH(QString, detail);
    QProcessEnvironment variables;
    // Splits at the first equals sign only: "MAIL_PORT=pop" gives MAIL_PORT and pop, and a value
    // may itself contain further equals signs.
    for (const QString &entry : std::as_const(environment))
        variables.insert(entry.section(QLatin1Char('='), 0, 0), entry.section(QLatin1Char('='), 1));
    Configuration config;
    StartupSwitches::apply(arguments, variables, config);
    // Both flags are checked in every row, so "web" means that neither is set.
    QCOMPARE(config.isMail, kind == QLatin1String("mail"));
    QCOMPARE(config.isMobile, kind == QLatin1String("mobile"));
    if (config.isMail)
        QCOMPARE(QStringLiteral("%1 %2 %3").arg(config.mailType).arg(config.mailPort).arg(config.mailServer),
                 detail);
    if (config.isMobile)
        QCOMPARE(config.mobileDevice, detail);
}

void TestStartupSwitches::mailValuesFromEnvironment()
{
    QProcessEnvironment variables;
    variables.insert(QStringLiteral("NORVA_MAIL_SERVER"), QStringLiteral("norva.example"));
    variables.insert(QStringLiteral("MAIL_SERVER"), QStringLiteral("mail.example"));
    variables.insert(QStringLiteral("NORVA_MAIL_PORT"), QStringLiteral("1143"));
    variables.insert(QStringLiteral("NORVA_MAIL_USER"), QStringLiteral("investigator"));
    variables.insert(QStringLiteral("MAIL_TYPE"), QStringLiteral("IMAP"));
    // The password comes from the process, which the configuration reads it out of.
    qputenv("MAIL_PASSWORD", "secret");
    // Has to come after qputenv, because the constructor reads the password.
    Configuration config;
    // The constructor also removes the variable, so processes started later do not inherit the
    // password.
    QVERIFY(!qEnvironmentVariableIsSet("MAIL_PASSWORD"));
    LogCapture log;
    // The argument asks for POP while MAIL_TYPE says IMAP; the variable wins, as the mailType
    // check at the end shows.
    StartupSwitches::apply({QStringLiteral("p"), QStringLiteral("MAIL=POP")}, variables, config);
    const QStringList read = log.messagesContaining(QStringLiteral("Mail switch:"));
    QCOMPARE(read.size(), 1);
    QVERIFY2(read.first().contains(QStringLiteral("mail.example")), qPrintable(read.first()));
    QVERIFY2(read.first().contains(QStringLiteral("investigator")), qPrintable(read.first()));
    // Server and user may appear in the log, the password must not.
    QVERIFY(log.messagesContaining(QStringLiteral("secret")).isEmpty());
    // Both server variables are set, and MAIL_SERVER goes before NORVA_MAIL_SERVER.
    QCOMPARE(config.mailServer, QStringLiteral("mail.example"));
    // There is no MAIL_PORT here, so NORVA_MAIL_PORT supplies the port.
    QCOMPARE(config.mailPort, 1143);
    QCOMPARE(config.mailUser, QStringLiteral("investigator"));
    QCOMPARE(config.mailPassword, QStringLiteral("secret"));
    QCOMPARE(config.mailType, QStringLiteral("IMAP"));
}

void TestStartupSwitches::defaultServers_data()
{
    QTest::addColumn<QString>("argument");
    QTest::addColumn<bool>("deployed"); // the settings name a server of each protocol
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<QString>("server");

    QTest::newRow("IMAP deployed") << "MAIL=IMAP" << true << QStringList() << "imap.deployed.test";
    QTest::newRow("POP deployed") << "MAIL=POP" << true << QStringList() << "pop3.deployed.test";
    // A server from the environment, under either name, goes before the deployed one.
    QTest::newRow("MAIL_SERVER before the setting")
        << "MAIL=POP3" << true << QStringList{"MAIL_SERVER=mail.example"} << "mail.example";
    QTest::newRow("NORVA_MAIL_SERVER before the setting")
        << "MAIL=1" << true << QStringList{"NORVA_MAIL_SERVER=norva.example"} << "norva.example";
    QTest::newRow("IMAP none") << "MAIL=IMAP" << false << QStringList() << "";
    QTest::newRow("POP3 none") << "MAIL=POP3" << false << QStringList() << "";
}

// A protocol's default server is a deployment setting, empty unless set: a
// switch without any server says so in the log and names none.
void TestStartupSwitches::defaultServers()
{
    QFETCH(QString, argument);
    QFETCH(bool, deployed);
    QFETCH(QStringList, environment);
    QFETCH(QString, server);
    QProcessEnvironment variables;
    for (const QString &entry : std::as_const(environment))
        variables.insert(entry.section(QLatin1Char('='), 0, 0), entry.section(QLatin1Char('='), 1));
    Configuration config;
    // Must happen before apply, which picks the default for the chosen protocol.
    if (deployed) {
        config.mailDefaultImapServer = QStringLiteral("imap.deployed.test");
        config.mailDefaultPop3Server = QStringLiteral("pop3.deployed.test");
    }
    LogCapture log;
    StartupSwitches::apply({QStringLiteral("p"), argument}, variables, config);
    QVERIFY(config.isMail);
    QCOMPARE(config.mailServer, server);
    // The message is tied to the result: exactly one when the server stays empty, none when any
    // source named one.
    QCOMPARE(log.messagesContaining(QStringLiteral("The mail switch names no server")).size(),
             server.isEmpty() ? 1 : 0);
}

QTEST_GUILESS_MAIN(TestStartupSwitches)
#include "tst_startupswitches.moc"
