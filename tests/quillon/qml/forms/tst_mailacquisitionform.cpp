#include "acquisitionformdriver.h"

#include "auditrecords.h"
#include "casedatafolder.h"
#include "casemanagerharness.h"
#include "dovecotserver.h"
#include "lateserverrelay.h"
#include "logcapture.h"
#include "quickitemsearch.h"
#include "windowgrab.h"
#include "xvfbtestmain.h"

#include "controller/quilloncontroller.h"

#include "database/case.h"

#include <QApplication>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTemporaryDir>
#include <QTimer>

#include <csignal>
#include <memory>

namespace {

const QString Server = QStringLiteral("127.0.0.1");
const QString Markup = QStringLiteral("<b>Mail</b> &amp; <i>co</i>");
const QString CaseId = QStringLiteral("C-20261231-080000000UTC");

// The stand-in browser's environment, as its process holds it.
QMap<QString, QString> environmentOf(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/environ").arg(pid));
    QMap<QString, QString> variables;
    if (!file.open(QIODevice::ReadOnly))
        return variables;
    for (const QByteArray &entry : file.readAll().split('\0')) {
        const qsizetype equals = entry.indexOf('=');
        if (equals > 0)
            variables.insert(QString::fromUtf8(entry.left(equals)),
                             QString::fromUtf8(entry.mid(equals + 1)));
    }
    return variables;
}

} // namespace

// The mail acquisition form over the real controller, opened on the main
// window as the case manager page opens it, checking accounts of a Dovecot of
// the test's own (imaps and pop3s, a test CA) through the controller; a
// stand-in in the program folder plays the browser. One controller for all
// cases: it holds the splash for eight seconds. Every log line of the run is
// kept, and none may hold the account's password.
class TestMailAcquisitionForm : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void openingShowsDefaults();
    void eachProtocolKeepsItsPort();
    void refusedEntries_data();
    void refusedEntries();
    void goodAccount_data();
    void goodAccount();
    void editAfterCheck_data();
    void editAfterCheck();
    void clearedPasswordAfterCheck();
    void wrongPassword_data();
    void wrongPassword();
    void lateServerKeepsWindowLive();
    void startHandsOverAccount();
    void escapeAndOutsideClicksKeepForm();
    // Last: it selects the case.
    void startLaunchesBrowserWithAccount();

private:
    QQuickWindow *window() const { return m_harness->mainWindow(); }
    QuillonController *controller() const { return m_harness->controller(); }
    QQuickItem *item(const QString &name) const { return m_form->item(name); }
    quint16 portOf(bool imap) const;
    // Replaces the field's text by keys, as a person would.
    bool enter(const QString &field, const QString &text);
    bool fill(bool imap, const QString &port, const QString &password);
    bool fillAccount(bool imap);
    // Clicks CHECK; for an account it returns once the server has answered.
    bool check();
    QString status() const;
    bool startEnabled() const;
    // The open popup's title and text, then OK on it.
    bool answer(const QString &popup, QString *title, QString *text);
    // What the stand-in browser noted.
    QStringList report() const;

    QTemporaryDir m_program;
    QTemporaryDir m_runtime;
    QString m_previousFolder;
    std::unique_ptr<LogCapture> m_log;
    std::unique_ptr<DovecotServer> m_server;
    std::unique_ptr<CaseManagerHarness> m_harness;
    std::unique_ptr<AcquisitionFormDriver> m_form;
};

void TestMailAcquisitionForm::initTestCase()
{
    // The program folder holds the stand-in browser and, as its recorder, sleep.
    QVERIFY(m_program.isValid() && m_runtime.isValid());
    QVERIFY(QFile::link(QStringLiteral(STANDIN_BROWSER), m_program.filePath("sablonet-browser")));
    QVERIFY(QFile::link(QStringLiteral("/usr/bin/sleep"), m_program.filePath("sablonet-recorder")));
    m_previousFolder = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_program.path()));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
    qputenv("STANDIN_BROWSER_REPORT", QFile::encodeName(m_program.filePath("report")));
    m_log = std::make_unique<LogCapture>();
    m_server = std::make_unique<DovecotServer>();
    QVERIFY2(m_server->start(), qPrintable(m_server->errorString()));
    qputenv("NORVA_MAIL_CA_FILE", m_server->caFile().toUtf8());
    m_harness = std::make_unique<CaseManagerHarness>();
    QVERIFY(m_harness->prepare());
    QVERIFY(m_harness->folder()->addCase({CaseId, "EXT-9", "Open", "mail", {}}));
    QVERIFY(m_harness->start());
    QVERIFY(window());
    QTRY_VERIFY(window()->isExposed());
}

void TestMailAcquisitionForm::init()
{
    m_form = std::make_unique<AcquisitionFormDriver>(
        window(), QStringLiteral("qrc:/MailAcquisitionForm.qml"));
    QVERIFY(m_form->open());
    controller()->setStatus(QStringLiteral("idle"));
}

void TestMailAcquisitionForm::cleanup()
{
    m_form.reset();
    closeOpenPopups(window());
    closeOpenPopups(window()->contentItem());
    // The password (the wrong one holds it too) reaches no log or audit line.
    QCOMPARE(m_log->messagesContaining(m_server->password()), QStringList());
}

void TestMailAcquisitionForm::cleanupTestCase()
{
    m_harness.reset();
    m_server.reset();
    m_log.reset();
    QDir::setCurrent(m_previousFolder);
}

quint16 TestMailAcquisitionForm::portOf(bool imap) const
{
    return imap ? m_server->imapsPort() : m_server->pop3sPort();
}

bool TestMailAcquisitionForm::enter(const QString &field, const QString &text)
{
    QQuickItem *target = item(field);
    if (!m_form->click(target) || !QTest::qWaitFor([&] { return target->hasActiveFocus(); }))
        return false;
    QTest::keyClick(window(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(window(), Qt::Key_Backspace);
    m_form->type(text);
    return target->property("text").toString() == text;
}

bool TestMailAcquisitionForm::fill(bool imap, const QString &port, const QString &password)
{
    if (imap && !m_form->click(item("mailTypeImap")))
        return false;
    return enter("mailServerField", Server) && enter("mailUserField", m_server->user())
           && enter("mailPasswordField", password)
           && enter(imap ? "mailPortImapField" : "mailPortPopField", port);
}

bool TestMailAcquisitionForm::fillAccount(bool imap)
{
    return fill(imap, QString::number(portOf(imap)), m_server->password());
}

bool TestMailAcquisitionForm::check()
{
    return m_form->click(item("mailCheckButton"));
}

QString TestMailAcquisitionForm::status() const
{
    return item("mailCheckStatus")->property("text").toString();
}

bool TestMailAcquisitionForm::startEnabled() const
{
    return item("mailFormStart")->isEnabled();
}

bool TestMailAcquisitionForm::answer(const QString &popup, QString *title, QString *text)
{
    QObject *open = nullptr;
    if (!QTest::qWaitFor([&] { return (open = m_form->popup(popup)); }))
        return false;
    *title = open->property("errorTitle").toString();
    *text = open->property("errorDescription").toString();
    QSignalSpy closed(open, SIGNAL(closed()));
    return m_form->click(m_form->popupItem(open, "confirmationOk"))
           && (closed.size() > 0 || closed.wait());
}

QStringList TestMailAcquisitionForm::report() const
{
    QFile file(m_program.filePath("report"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void TestMailAcquisitionForm::openingShowsDefaults()
{
    QObject *acquisition = m_form->acquisition();
    QCOMPARE(acquisition->property("type").toInt(), 2);
    QCOMPARE(acquisition->property("mailType").toString(), QString("POP3"));
    QCOMPARE(acquisition->property("mailPort").toInt(), 0);
    QQuickItem *uid = item("acquisitionFormUid");
    QCOMPARE(uid->property("text").toString(), acquisition->property("uid").toString());
    QVERIFY(!uid->isEnabled());
    QQuickItem *investigator = item("acquisitionFormInvestigator");
    QCOMPARE(investigator->property("text").toString(), QString("Ada Byron"));
    QVERIFY(!investigator->isEnabled());
    QVERIFY(item("mailTypePop")->property("checked").toBool());
    QVERIFY(item("mailPortPopField")->isVisible());
    QCOMPARE(item("mailPortPopField")->property("text").toString(), QString("995"));
    QVERIFY(!item("mailPortImapField")->isVisible());
    QCOMPARE(item("mailPortImapField")->property("text").toString(), QString("993"));
    QCOMPARE(item("mailPasswordField")->property("echoMode").toInt(), 2); // TextInput.Password
    QVERIFY(item("videoRecordingOption")->property("checked").toBool());
    QVERIFY(!item("onlineReportsOption")->property("checked").toBool());
    QVERIFY(item("realtimeTimestampOption")->property("checked").toBool());
    QVERIFY(!startEnabled());
    QCOMPARE(status(), QString());
    // 510 high, or more where the rows need it: nothing spills over the frame.
    QVERIFY(m_form->form()->property("height").toInt() >= 510);
    const auto sceneRect = [](QQuickItem *shown) {
        return shown->mapRectToScene(shown->boundingRect());
    };
    auto *frame = m_form->form()->property("background").value<QQuickItem *>();
    QVERIFY(sceneRect(frame).contains(sceneRect(item("mailFormStart"))));
    for (const char *line : {"popup x/y =", "popup scale =", "parent scale =", "screen DPR ="})
        QCOMPARE(m_log->messagesContaining(line).size() > 0, true);
    QVERIFY(m_form->grab("mail-form-opened"));
}

void TestMailAcquisitionForm::eachProtocolKeepsItsPort()
{
    QVERIFY(enter("mailPortPopField", "1995"));
    QVERIFY(m_form->click(item("mailTypeImap")));
    QTRY_VERIFY(item("mailPortImapField")->isVisible());
    QVERIFY(!item("mailPortPopField")->isVisible());
    QCOMPARE(item("mailPortImapField")->property("text").toString(), QString("993"));
    QVERIFY(m_form->grab("mail-form-imap"));
    QVERIFY(m_form->click(item("mailTypePop")));
    QTRY_VERIFY(item("mailPortPopField")->isVisible());
    QCOMPARE(item("mailPortPopField")->property("text").toString(), QString("1995"));
    // Only CHECK writes the protocol and port.
    QCOMPARE(m_form->acquisition()->property("mailPort").toInt(), 0);
}

void TestMailAcquisitionForm::refusedEntries_data()
{
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("imap");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focused");
    const QString password = QStringLiteral("any-password");
    QTest::newRow("no server") << "" << "tester" << password << false << "995"
                               << "Please enter mail server!" << "mailServerField";
    QTest::newRow("no server, the rest empty too") << "" << "" << "" << false << "995"
                                                   << "Please enter mail server!"
                                                   << "mailServerField";
    QTest::newRow("no user") << Server << "" << password << false << "995"
                             << "Please enter mail user!" << "mailUserField";
    QTest::newRow("no password") << Server << "tester" << "" << true << "993"
                                 << "Please enter mail password!" << "mailPasswordField";
    QTest::newRow("port without digits") << Server << "tester" << password << true << "abc"
                                         << "Please enter mail port!" << "mailPortImapField";
    QTest::newRow("letters before the digits") << Server << "tester" << password << false
                                               << "x995" << "Please enter mail port!"
                                               << "mailPortPopField";
    QTest::newRow("no port") << Server << "tester" << password << false << ""
                             << "Please enter mail port!" << "mailPortPopField";
    QTest::newRow("port zero") << Server << "tester" << password << false << "0"
                               << "Please enter mail port!" << "mailPortPopField";
    QTest::newRow("negative port") << Server << "tester" << password << true << "-993"
                                   << "Please enter mail port!" << "mailPortImapField";
    QTest::newRow("port above 65535") << Server << "tester" << password << true << "65536"
                                      << "Please enter mail port!" << "mailPortImapField";
}

// Nothing is sent: the controller's status keeps its text and no spinner opens.
void TestMailAcquisitionForm::refusedEntries()
{
    QFETCH(QString, server);
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(bool, imap);
    QFETCH(QString, port);
    QFETCH(QString, message);
    QFETCH(QString, focused);
    if (imap)
        QVERIFY(m_form->click(item("mailTypeImap")));
    QVERIFY(enter("mailServerField", server));
    QVERIFY(enter("mailUserField", user));
    QVERIFY(enter("mailPasswordField", password));
    QVERIFY(enter(imap ? "mailPortImapField" : "mailPortPopField", port));
    QVERIFY(check());
    QTRY_VERIFY(m_form->popup("messagePopup"));
    const QString tag = QString(QTest::currentDataTag()).replace(QRegularExpression("\\W+"), "-");
    const QString grab = "mail-form-refused-" + tag;
    QVERIFY(m_form->grab(grab));
    QString title;
    QString text;
    QVERIFY(answer("messagePopup", &title, &text));
    QCOMPARE(title, QString("ATTENTION"));
    QCOMPARE(text, message);
    QTRY_VERIFY(item(focused)->hasActiveFocus());
    QVERIFY(m_form->grab(grab + "-answered"));
    QVERIFY(!m_form->popup("spinner"));
    QCOMPARE(controller()->status(), QString("idle"));
    QCOMPARE(m_form->acquisition()->property("mailPort").toInt(), 0);
    QVERIFY(!startEnabled());
    QCOMPARE(status(), QString());
    // A second refusal focuses the field again and keeps its mark as it was.
    const QString placeholder = item(focused)->property("placeholderText").toString();
    QVERIFY(m_form->click(item("acquisitionFormName")));
    QVERIFY(check());
    QVERIFY(answer("messagePopup", &title, &text));
    QCOMPARE(text, message);
    QTRY_VERIFY(item(focused)->hasActiveFocus());
    QCOMPARE(item(focused)->property("placeholderText").toString(), placeholder);
}

void TestMailAcquisitionForm::goodAccount_data()
{
    QTest::addColumn<bool>("imap");
    QTest::addColumn<QString>("portSuffix");
    QTest::newRow("POP3") << false << "";
    QTest::newRow("IMAP") << true << "";
    QTest::newRow("IMAP, letters after the port's digits") << true << "abc";
    QTest::newRow("POP3, a blank and text after the port") << false << " pop3s";
}

void TestMailAcquisitionForm::goodAccount()
{
    QFETCH(bool, imap);
    QFETCH(QString, portSuffix);
    const quint16 port = portOf(imap);
    QVERIFY(fill(imap, QString::number(port) + portSuffix, m_server->password()));
    QVERIFY(!startEnabled());
    QVERIFY(check());
    QTRY_COMPARE(status(), QString("Connection Successful"));
    QCOMPARE(item("mailCheckStatus")->property("color").value<QColor>(), QColor("#70D68C"));
    QVERIFY(startEnabled());
    QVERIFY(!m_form->popup("mailCheckError"));
    QTRY_VERIFY(!m_form->popup("spinner"));
    QCOMPARE(controller()->status(), QString("Checking..."));
    QObject *acquisition = m_form->acquisition();
    QCOMPARE(acquisition->property("mailType").toString(), QString(imap ? "IMAP" : "POP3"));
    QCOMPARE(acquisition->property("mailPort").toInt(), int(port));
    QCOMPARE(acquisition->property("mailServer").toString(), Server);
    QCOMPARE(acquisition->property("mailUser").toString(), m_server->user());
    QVERIFY(m_form->grab(QStringLiteral("mail-form-checked-%1").arg(imap ? "imap" : "pop3")));
}

void TestMailAcquisitionForm::editAfterCheck_data()
{
    QTest::addColumn<bool>("imap");
    QTest::addColumn<QString>("edited");
    QTest::newRow("server") << false << "mailServerField";
    QTest::newRow("user name") << true << "mailUserField";
    QTest::newRow("password") << false << "mailPasswordField";
    QTest::newRow("POP3 port") << false << "mailPortPopField";
    QTest::newRow("IMAP port") << true << "mailPortImapField";
    QTest::newRow("POP3 to IMAP") << false << "mailTypeImap";
    QTest::newRow("IMAP to POP3") << true << "mailTypePop";
}

// The status still tells the last result; START waits for another CHECK.
void TestMailAcquisitionForm::editAfterCheck()
{
    QFETCH(bool, imap);
    QFETCH(QString, edited);
    QVERIFY(fillAccount(imap));
    QVERIFY(check());
    QTRY_VERIFY(startEnabled());
    QQuickItem *target = item(edited);
    QVERIFY(m_form->click(target));
    if (target->inherits("QQuickTextInput")) {
        QTest::keyClick(window(), Qt::Key_End);
        m_form->type("7");
    }
    QTRY_VERIFY(!startEnabled());
    QCOMPARE(status(), QString("Connection Successful"));
    if (edited == QLatin1String("mailServerField"))
        QVERIFY(m_form->grab("mail-form-edited-after-check"));
}

void TestMailAcquisitionForm::clearedPasswordAfterCheck()
{
    QVERIFY(fillAccount(true));
    QVERIFY(check());
    QTRY_VERIFY(startEnabled());
    QVERIFY(enter("mailPasswordField", ""));
    QVERIFY(!startEnabled());
    QVERIFY(m_form->acquisition()->property("mailPassword").value<QObject *>()
                ->property("plainPassword").toString().isEmpty());
    QVERIFY(check());
    QString title;
    QString text;
    QVERIFY(answer("messagePopup", &title, &text));
    QCOMPARE(text, QString("Please enter mail password!"));
    QTRY_VERIFY(item("mailPasswordField")->hasActiveFocus());
    QVERIFY(m_form->grab("mail-form-password-cleared"));
}

void TestMailAcquisitionForm::wrongPassword_data()
{
    QTest::addColumn<bool>("imap");
    QTest::addColumn<QString>("answerText");
    QTest::newRow("IMAP") << true << "NO [AUTHENTICATIONFAILED] Authentication failed.";
    QTest::newRow("POP3") << false << "-ERR [AUTH] Authentication failed.";
}

// Dovecot's own answer in the error popup; a following good check replaces
// the failure.
void TestMailAcquisitionForm::wrongPassword()
{
    QFETCH(bool, imap);
    QFETCH(QString, answerText);
    QVERIFY(fill(imap, QString::number(portOf(imap)), "not-" + m_server->password()));
    QVERIFY(check());
    QObject *error = nullptr;
    QTRY_VERIFY((error = m_form->popup("mailCheckError")));
    QCOMPARE(error->property("width").toInt(), 350);
    QCOMPARE(error->property("height").toInt(), 150);
    QTRY_VERIFY(!m_form->popup("spinner"));
    const QString protocol = imap ? "imap" : "pop3";
    QVERIFY(m_form->grab("mail-form-wrong-password-" + protocol));
    QString title;
    QString text;
    QVERIFY(answer("mailCheckError", &title, &text));
    QCOMPARE(title, QString("ERROR"));
    QCOMPARE(text, answerText);
    QCOMPARE(status(), QString("Connection Failed"));
    QCOMPARE(item("mailCheckStatus")->property("color").value<QColor>(), QColor("#FF7A7A"));
    QVERIFY(!startEnabled());
    QVERIFY(m_form->grab("mail-form-failed-" + protocol));

    QVERIFY(enter("mailPasswordField", m_server->password()));
    QVERIFY(check());
    QTRY_COMPARE(status(), QString("Connection Successful"));
    QVERIFY(startEnabled());
}

// The server answers only once a timer of the test has ticked on for a while
// after the check began waiting: the window's event loop is served all along,
// under the spinner.
void TestMailAcquisitionForm::lateServerKeepsWindowLive()
{
    LateServerRelay relay(m_server->imapsPort());
    QVERIFY(relay.listen());
    QVERIFY(fill(true, QString::number(relay.port()), m_server->password()));
    int ticks = 0;
    int ticksAtHold = -1;
    bool spinnerWhileHeld = false;
    QString statusWhileHeld;
    bool grabbed = false;
    connect(&relay, &LateServerRelay::answerHeld, this, [&] { ticksAtHold = ticks; });
    QTimer ticker;
    connect(&ticker, &QTimer::timeout, this, [&] {
        ++ticks;
        if (ticksAtHold < 0 || relay.released() || ticks - ticksAtHold < 5)
            return;
        spinnerWhileHeld = m_form->popup("spinner") != nullptr;
        statusWhileHeld = controller()->status();
        grabbed = saveWindowGrab(window(), QStringLiteral(TEST_ARTIFACTS), "mail-form-late-server");
        relay.release();
    });
    ticker.start(10);
    QVERIFY(check());
    ticker.stop();
    QVERIFY(relay.released());
    QVERIFY(spinnerWhileHeld);
    QCOMPARE(statusWhileHeld, QString("Checking..."));
    QVERIFY(grabbed);
    QTRY_COMPARE(status(), QString("Connection Successful"));
    QVERIFY(startEnabled());
    QCOMPARE(m_form->acquisition()->property("mailPort").toInt(), int(relay.port()));
}

// Markup typed into the name and description stays literal, in the fields and
// in the acquisition handed over.
void TestMailAcquisitionForm::startHandsOverAccount()
{
    QVERIFY(m_form->startsOnOk());
    QVERIFY(enter("acquisitionFormName", Markup));
    QVERIFY(m_form->click(item("acquisitionFormDescription")));
    m_form->type("<u>inbox</u>");
    QVERIFY(fillAccount(false));
    QVERIFY(check());
    QTRY_VERIFY(startEnabled());
    QVERIFY(m_form->grab("mail-form-ready-to-start"));
    QSignalSpy ok(m_form->form(), SIGNAL(onOk()));
    QSignalSpy closed(m_form->form(), SIGNAL(closed()));
    QVERIFY(m_form->click(item("mailFormStart")));
    QTRY_COMPARE(closed.size(), 1);
    QCOMPARE(ok.size(), 1);
    QCOMPARE(controller()->status(), QString("Taking Acquisition"));
    // Without a selected case the controller refuses the launch and closes
    // the spinner itself.
    QTRY_VERIFY(!m_form->popup("spinner"));
    QCOMPARE(auditRecords(m_log->messages(), "manager_command", "startBrowser").size() > 0, true);
    QObject *acquisition = m_form->acquisition();
    QCOMPARE(acquisition->property("type").toInt(), 2);
    QCOMPARE(acquisition->property("name").toString(), Markup);
    QCOMPARE(acquisition->property("comment").toString(), QString("<u>inbox</u>"));
    QCOMPARE(acquisition->property("mailType").toString(), QString("POP3"));
    QCOMPARE(acquisition->property("mailServer").toString(), Server);
    QCOMPARE(acquisition->property("mailPort").toInt(), int(m_server->pop3sPort()));
    QCOMPARE(acquisition->property("mailUser").toString(), m_server->user());
    QCOMPARE(acquisition->property("mailPassword").value<QObject *>()
                 ->property("plainPassword").toString(),
             m_server->password());
}

void TestMailAcquisitionForm::escapeAndOutsideClicksKeepForm()
{
    QTest::keyClick(window(), Qt::Key_Escape);
    QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(window()->width() - 10, window()->height() - 10));
    QSignalSpy closed(m_form->form(), SIGNAL(closed()));
    QSignalSpy ok(m_form->form(), SIGNAL(onOk()));
    QVERIFY(m_form->isOpen());
    QVERIFY(m_form->click(item("mailFormCancel")));
    QTRY_COMPARE(closed.size(), 1);
    QCOMPARE(ok.size(), 0);
}

// The controller takes the form's acquisition over: it outlives the form,
// and the browser gets the account in its environment.
void TestMailAcquisitionForm::startLaunchesBrowserWithAccount()
{
    controller()->caseChanged(0);
    QVERIFY(controller()->selectedCase());
    QVERIFY(m_form->startsOnOk());
    QVERIFY(fillAccount(true));
    QVERIFY(check());
    QTRY_VERIFY(startEnabled());
    QPointer<QObject> acquisition = m_form->acquisition();
    QSignalSpy closed(m_form->form(), SIGNAL(closed()));
    QVERIFY(m_form->click(item("mailFormStart")));
    QTRY_COMPARE(closed.size(), 1);
    // The stand-in notes its pid, then the answer to its READY.
    QTRY_VERIFY_WITH_TIMEOUT(!report().filter(QRegularExpression("^answer ")).isEmpty(), 20000);
    const qint64 pid = report().filter(QRegularExpression("^pid ")).value(0).mid(4).toLongLong();
    QVERIFY(pid > 0);
    QVERIFY(m_form->grab("mail-form-started"));
    m_form.reset();
    QVERIFY(acquisition);
    QCOMPARE(acquisition->parent(), controller()->selectedCase());
    const QMap<QString, QString> environment = environmentOf(pid);
    QCOMPARE(environment.value("NORVA_MAIL_TYPE"), QString("IMAP"));
    QCOMPARE(environment.value("NORVA_MAIL_SERVER"), Server);
    QCOMPARE(environment.value("NORVA_MAIL_PORT"), QString::number(m_server->imapsPort()));
    QCOMPARE(environment.value("NORVA_MAIL_USER"), m_server->user());
    QCOMPARE(environment.value("NORVA_MAIL_PASSWORD"), m_server->password());
    ::kill(pid_t(pid), SIGTERM);
    QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid)), 20000);
}

int main(int argc, char *argv[])
{
    return runOnOwnXvfb<TestMailAcquisitionForm, QApplication>(argc, argv, QSize(1280, 1024));
}

#include "tst_mailacquisitionform.moc"
