/*
 * Feeds readMailSettings() a settings file and a set of environment variables and checks the three
 * mail values it stores in a Configuration. Each data row is written to an INI file, read back
 * through a second QSettings and compared. The rows fix the precedence: NORVA_MAIL_CA_FILE, when
 * present, decides the CA file, while both servers come from the settings file.
 */
#include "process/startup/configuration.h"
#include "process/startup/mailsettings.h"

#include "foundation/filesystemutil.h"

#include "logcapture.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

using Entries = QMap<QString, QString>;

class TestMailSettings : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void values_data();
    void values();

private:
    QTemporaryDir m_folder;
};

// AppDataDir is shared by the whole process, so it is pointed at the temporary folder once, before
// the first row runs.
void TestMailSettings::initTestCase()
{
    QVERIFY(m_folder.isValid());
    FileSystemUtil::AppDataDir = m_folder.path();
}

void TestMailSettings::values_data()
{
    QTest::addColumn<Entries>("settings");
    QTest::addColumn<Entries>("environment");
    QTest::addColumn<QString>("caFile");
    QTest::addColumn<QString>("imapServer");
    QTest::addColumn<QString>("pop3Server");

    // The blanks around two of the values are intended: " /etc/lab/ca.pem " has to arrive as
    // "/etc/lab/ca.pem".
    const Entries deployed{{"Mail/caFile", " /etc/lab/ca.pem "},
                           {"Mail/defaultImapServer", "imap.lab.test"},
                           {"Mail/defaultPop3Server", " pop3.lab.test"}};
    QTest::newRow("nothing set") << Entries() << Entries() << "" << "" << "";
    QTest::newRow("settings file") << deployed << Entries() << "/etc/lab/ca.pem"
                                   << "imap.lab.test" << "pop3.lab.test";
    QTest::newRow("variable alone") << Entries() << Entries{{"NORVA_MAIL_CA_FILE", "/tmp/ca.pem"}}
                                    << "/tmp/ca.pem" << "" << "";
    QTest::newRow("variable before the file")
        << deployed << Entries{{"NORVA_MAIL_CA_FILE", "/tmp/ca.pem"}} << "/tmp/ca.pem"
        << "imap.lab.test" << "pop3.lab.test";
    // Present and empty: the system's roots alone, whatever the file says.
    QTest::newRow("empty variable") << deployed << Entries{{"NORVA_MAIL_CA_FILE", ""}} << ""
                                    << "imap.lab.test" << "pop3.lab.test";
    // Near misses: a key in another section, caFile outside the Mail section and a variable
    // without the NORVA_ prefix must all leave the values empty.
    QTest::newRow("other sections") << Entries{{"WebArchive/waybackHost", "w.test"},
                                               {"caFile", "/root-level.pem"}}
                                    << Entries{{"MAIL_CA_FILE", "/not-ours.pem"}} << "" << ""
                                    << "";
}

void TestMailSettings::values()
{
    QFETCH(Entries, settings);
    QFETCH(Entries, environment);
    QFETCH(QString, caFile);
    QFETCH(QString, imapServer);
    QFETCH(QString, pop3Server);
    // A file per row, such as "settings file.conf", keeps the keys of one row out of the next.
    const QString path = m_folder.filePath(QString::fromLatin1(QTest::currentDataTag()) + ".conf");
    {
        // The inner scope matters: QSettings writes pending values when it is destroyed, so the
        // file is complete before it is opened again for reading.
        QSettings file(path, QSettings::IniFormat);
        for (auto entry = settings.cbegin(); entry != settings.cend(); ++entry)
            file.setValue(entry.key(), entry.value());
    }
    // Starts out empty and is passed in explicitly, so variables of the real process cannot affect
    // a row.
    QProcessEnvironment variables;
    for (auto entry = environment.cbegin(); entry != environment.cend(); ++entry)
        variables.insert(entry.key(), entry.value());
    Configuration config;
    // Earlier values never survive the read.
    config.mailCaFile = QStringLiteral("/stale.pem");
    config.mailDefaultImapServer = QStringLiteral("stale.test");
    LogCapture log;
    readMailSettings(QSettings(path, QSettings::IniFormat), variables, config);
    QCOMPARE(config.mailCaFile, caFile);
    QCOMPARE(config.mailDefaultImapServer, imapServer);
    QCOMPARE(config.mailDefaultPop3Server, pop3Server);
    // One message is expected whenever a CA file results, whether from the file or the variable,
    // and none when the result is empty, as in the "empty variable" row.
    QCOMPARE(log.messagesContaining(QStringLiteral("Mail CA file")).size(),
             caFile.isEmpty() ? 0 : 1);
}

QTEST_GUILESS_MAIN(TestMailSettings)
#include "tst_mailsettings.moc"
