#include "platform/checks/mailcheck.h"
#include "controller/quilloncontroller.h"

#include "casemanagerharness.h"
#include "dovecotserver.h"
#include "heldport.h"
#include "logcapture.h"

#include <QApplication>
#include <QTest>

#include <memory>

// The mail account check of the mail acquisition form: the controller's
// checkMail against a Dovecot of the test's own, and what the investigator is
// shown of a failure report.
class TestMailCheck : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void messageOfReport_data();
    void messageOfReport();
    void accountChecked_data();
    void accountChecked();

private:
    std::unique_ptr<DovecotServer> m_server;
    std::unique_ptr<CaseManagerHarness> m_harness;
};

void TestMailCheck::initTestCase()
{
    m_server = std::make_unique<DovecotServer>();
    QVERIFY2(m_server->start(), qPrintable(m_server->errorString()));
    // The further root the browser's mail acquisition would trust as well.
    qputenv("NORVA_MAIL_CA_FILE", m_server->caFile().toUtf8());
    m_harness = std::make_unique<CaseManagerHarness>();
    QVERIFY(m_harness->prepare());
    QVERIFY(m_harness->start());
}

void TestMailCheck::cleanupTestCase()
{
    m_harness.reset();
    m_server.reset();
}

void TestMailCheck::messageOfReport_data()
{
    QTest::addColumn<QString>("report");
    QTest::addColumn<QString>("message");
    QTest::newRow("first IMAP answer, its tag removed")
        << "<ImapCmdResp>aaab NO [AUTHENTICATIONFAILED] no</ImapCmdResp>"
           "<ImapCmdResp>second</ImapCmdResp><SocketError>reset</SocketError>"
        << "NO [AUTHENTICATIONFAILED] no";
    QTest::newRow("last POP3 answer")
        << "<PopCmdResp>-ERR first</PopCmdResp><PopCmdResp>-ERR last</PopCmdResp>"
        << "-ERR last";
    QTest::newRow("IMAP answer before POP3 answer")
        << "<PopCmdResp>-ERR pop</PopCmdResp><ImapCmdResp>NO imap</ImapCmdResp>"
        << "NO imap";
    QTest::newRow("socket error") << "<SocketError>Connection refused</SocketError>"
                                  << "Connection refused";
    QTest::newRow("socket error before error")
        << "<error>other</error><SocketError>timed out</SocketError>"
        << "timed out";
    QTest::newRow("error") << "<error>Invalid port 70000</error>"
                           << "Invalid port 70000";
    QTest::newRow("unterminated section runs to the end") << "<SocketError>cut off"
                                                          << "cut off";
    QTest::newRow("no marker") << "connect failed"
                               << "Unknown error, see logs for detail";
    QTest::newRow("markers are case-sensitive") << "<ERROR>x</ERROR>"
                                                << "Unknown error, see logs for detail";
}

void TestMailCheck::messageOfReport()
{
    QFETCH(QString, report);
    QFETCH(QString, message);
    QCOMPARE(MailCheck::message(report), message);
}

void TestMailCheck::accountChecked_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("imapPort");
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("answer");
    QTest::newRow("IMAP") << "IMAP" << true << ""
                          << "";
    QTest::newRow("POP3") << "POP3" << false << ""
                          << "";
    QTest::newRow("lower-case imap runs POP3") << "imap" << false << ""
                                               << "";
    QTest::newRow("IMAP, wrong password") << "IMAP" << true << "wrong password"
                                          << "NO [AUTHENTICATIONFAILED] Authentication failed.";
    QTest::newRow("POP3, wrong password") << "POP3" << false << "wrong password"
                                          << "-ERR [AUTH] Authentication failed.";
    QTest::newRow("IMAP, port closed") << "IMAP" << true << "closed port"
                                       << "Error while connecting socket.";
    QTest::newRow("POP3, port closed") << "POP3" << false << "closed port"
                                       << "Error while connecting socket.";
}

void TestMailCheck::accountChecked()
{
    QFETCH(QString, type);
    QFETCH(bool, imapPort);
    QFETCH(QString, change);
    QFETCH(QString, answer);
    HeldPort closed;
    int port = imapPort ? m_server->imapsPort() : m_server->pop3sPort();
    if (change == QLatin1String("closed port"))
        port = closed.port();
    const QString password = change == QLatin1String("wrong password")
                                 ? QStringLiteral("not-") + m_server->password()
                                 : m_server->password();
    const QString protocol = imapPort ? QStringLiteral("imap") : QStringLiteral("pop3");
    const auto refused = [&] { return m_server->refusedSignIns(protocol); };
    const qsizetype refusedBefore = refused().size();
    LogCapture log;
    QuillonController *controller = m_harness->controller();
    const QString result =
        controller->checkMail(QStringLiteral("127.0.0.1"), m_server->user(), password, type, port);
    QVERIFY2(result.contains(answer) && result.isEmpty() == answer.isEmpty(), qPrintable(result));
    QCOMPARE(controller->status(), QString("Checking..."));
    QCOMPARE(log.messagesContaining("Mail connection test failed").size(),
             answer.isEmpty() ? 0 : 1);
    // The password never reaches the log, not even inside a server's answer.
    QVERIFY(log.messagesContaining(password).isEmpty());
    // A refused password is offered once by the check, not once per mechanism.
    if (change == QLatin1String("wrong password")) {
        QTRY_VERIFY(refusedBefore < refused().size());
        QCOMPARE(refused().size(), refusedBefore + 1);
        QVERIFY2(refused().last().contains(QLatin1String("auth failed, 1 attempts")),
                 qPrintable(refused().last()));
    }
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TestMailCheck test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_mailcheck.moc"
