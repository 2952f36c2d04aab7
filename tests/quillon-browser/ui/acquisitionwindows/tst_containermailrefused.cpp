#include "desktopdriver.h"
#include "enginexvfbtestmain.h"
#include "mailwindowsession.h"
#include "quickitemsearch.h"

#include "acquisitionkinds/mailcontroller.h"
#include "controller/quillon.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <memory>

namespace {

const QSize ScreenSize(1920, 1080);
const QString WrongPassword = QStringLiteral("not-the-mailbox-password-2718");

} // namespace

// The program's mail window, with the real controller, mail controller and evidence recorder,
// opened on an account whose password the test's own Dovecot server refuses, on a 1920 x 1080
// Xvfb screen of its own: what the investigator is told, and what the custody keeps.
class TestContainerMailRefused : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void refusedLoginIsToldAtOnce();
    void okClosesTheMessage();

private:
    QString expectedStart() const;

    std::unique_ptr<DovecotServer> m_server;
    std::unique_ptr<CaptureSession> m_session;
    std::unique_ptr<DesktopDriver> m_driver;
    QQuickWindow *m_window = nullptr;
};

void TestContainerMailRefused::initTestCase()
{
    m_server = std::make_unique<DovecotServer>();
    QVERIFY2(m_server->start(), qPrintable(m_server->errorString()));
    m_session = std::make_unique<CaptureSession>(mailWindowOptions(*m_server, WrongPassword));
    QVERIFY(m_session->isValid());
    // Before the login, which the window's first showing asks for a second later.
    m_session->quillon()->mailController()->setCaFile(m_server->caFile());
    m_window = m_session->window();
    QCOMPARE(m_window->objectName(), QStringLiteral("containerMail"));
    m_driver = std::make_unique<DesktopDriver>(qgetenv("DISPLAY"));
}

void TestContainerMailRefused::cleanupTestCase()
{
    m_session.reset();
    if (m_server)
        m_server->stop();
}

QString TestContainerMailRefused::expectedStart() const
{
    return QStringLiteral("Login to IMAP 127.0.0.1:%1 failed: ").arg(m_server->imapsPort());
}

// The progress popup closes and the reason stays over the window, with the server's answer
// and never the password; the chain of custody keeps the same words. The password was
// offered once, on one connection.
void TestContainerMailRefused::refusedLoginIsToldAtOnce()
{
    QTRY_VERIFY_WITH_TIMEOUT(openPopup(m_window, QStringLiteral("mailFailure")), 60000);
    QObject *message = openPopup(m_window, QStringLiteral("mailFailure"));
    QVERIFY(m_window->property("mailProgress").value<QObject *>() == nullptr);
    const QString shown = message->property("message").toString();
    QVERIFY2(shown.startsWith(expectedStart()), qPrintable(shown));
    QVERIFY2(shown.contains(QLatin1String("Authentication failed")), qPrintable(shown));
    QVERIFY(!shown.contains(WrongPassword));
    auto *text = message->findChild<QQuickItem *>(QStringLiteral("messageText"));
    QVERIFY(text);
    QCOMPARE(text->property("text").toString(), shown);
    QVERIFY(text->isVisible());
    QVERIFY(m_session->waitUntilIdle());
    const QStringList rows = m_session->custodyRows();
    QCOMPARE(rows.filter(QStringLiteral("Exception|") + shown + QLatin1Char('|')).size(), 1);
    QVERIFY(rows.filter(QLatin1String("Logged in to")).isEmpty());
    QVERIFY(rows.filter(WrongPassword).isEmpty());
    const QStringList refused = m_server->refusedSignIns(QStringLiteral("imap"));
    QCOMPARE(refused.size(), 1);
    QVERIFY2(refused.first().contains(QLatin1String("auth failed, 1 attempts")),
             qPrintable(refused.first()));
    grabMailWindow(m_window, QStringLiteral("mail-login-refused"));
}

// OK, clicked with the X server's pointer, takes the message away; the window stays usable.
void TestContainerMailRefused::okClosesTheMessage()
{
    QObject *message = openPopup(m_window, QStringLiteral("mailFailure"));
    QVERIFY(message);
    QQuickItem *ok = findQuickItem(message->property("contentItem").value<QQuickItem *>(),
                                   QStringLiteral("messageOkButton"));
    QVERIFY(ok);
    const QPoint centre = ok->mapToScene(QPointF(ok->width() / 2, ok->height() / 2)).toPoint();
    QVERIFY2(m_driver->click(centre), qPrintable(m_driver->error()));
    QTRY_VERIFY(openPopup(m_window, QStringLiteral("mailFailure")) == nullptr);
    QVERIFY(!m_session->quillon()->isBusy());
    QCOMPARE(m_session->quillon()->mailController()->status(),
             QStringLiteral("IMAP Total: 0 Filtered: 0"));
    grabMailWindow(m_window, QStringLiteral("mail-login-refused-closed"));
    QCOMPARE(m_server->refusedSignIns(QStringLiteral("imap")).size(), 1);
}

int main(int argc, char **argv)
{
    return runEngineTestOnOwnXvfb<TestContainerMailRefused>(argc, argv, {}, ScreenSize);
}

#include "tst_containermailrefused.moc"
