/*
 * Drives MailController through login, listing and download against a real Dovecot server, over
 * IMAP and POP3, and compares what the investigator's window was told, what the chain of custody
 * recorded and which files the evidence packages hold. MailSession wraps one browser session; its
 * calls go in the order open, login, list, mark, download. Most tests share one server filled in
 * initTestCase, and those that need a broken or special mailbox start their own. Relays that cut
 * the connection run in the test's own thread, so they work only while its event loop runs. The
 * last two tests judge what the earlier ones left on the shared server and in the log.
 */
#include "acquisitionkinds/mailcontroller.h"
#include "acquisitionkinds/mailtablemodel.h"
#include "controller/quillon.h"
#include "process/startup/configuration.h"
#include "traffic/interception/tableviewmodel.h"

#include "database/tablechainofcustody.h"
#include "foundation/systemvars.h"
#include "session/storage.h"
#include "sevenzip/sevenzipprocess.h"

#include "custodyrows.h"
#include "dovecotserver.h"
#include "droppingrelay.h"
#include "filesizelimit.h"
#include "heldport.h"
#include "localhttpserver.h"
#include "logcapture.h"
#include "quillonfixture.h"
#include "testcertificateauthority.h"
#include "testfiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMetaProperty>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// The two names serve as the configuration's mail type and are also the words the status and the
// custody rows use, so the tests build the expected texts from them.
const QString Imap = QStringLiteral("IMAP");
const QString Pop3 = QStringLiteral("POP3");
const QString Archive = QStringLiteral("Archive");
const QString LargeMail = QStringLiteral("Large");
// Reached through a relay that drops the connection inside the big message:
// over IMAP in a folder of their own, over POP3 in the inbox on a later day.
const QString Relayed = QStringLiteral("Relayed");
// A small mail on either side of the big one shows whether the download goes on after the big one
// was cut.
const QStringList RelayedSubjects = {QStringLiteral("Before"), QStringLiteral("Big"),
                                     QStringLiteral("After")};
// Keeps the inbox copies apart from those in the IMAP folder, as the paths are kept by subject:
// "Big" and "Big by POP3".
const QString Pop3Suffix = QStringLiteral(" by POP3");
// Far more than the small mails need and far less than the 5 MiB of the big one, so the cut falls
// inside that message.
constexpr qint64 DropAfterBytes = 1000000;

// A moment in March 2024. Noon is the default because it stays on the same calendar day in any
// zone up to 12 hours west and less than 12 hours east of UTC, which matters where mail is listed
// by day.
QDateTime utc(int day, int hour = 12)
{
    return QDateTime(QDate(2024, 3, day), QTime(hour, 0), Qt::UTC);
}

// Mail is stored and sent with CR-LF line ends, and the saved files are compared byte for byte.
// The text passed in must have bare newlines: an existing CR-LF would get a second CR.
QByteArray crlf(QByteArray text)
{
    return text.replace("\n", "\r\n");
}

QByteArray dated(const QDateTime &date)
{
    // The C locale gives English names whatever the system's language; utc(4) becomes "Date: Mon,
    // 04 Mar 2024 12:00:00 +0000". The zone is fixed text, so the date has to be in UTC.
    return "Date: " + QLocale::c().toString(date, QStringLiteral("ddd, dd MMM yyyy HH:mm:ss")).toLatin1()
           + " +0000\n";
}

// An empty dateLine makes a mail without a date. The last line begins with a dot, which POP3
// doubles on the way, so the byte comparison also shows that the client takes the extra dot out
// again.
QByteArray plain(const QByteArray &subject, const QByteArray &dateLine)
{
    return crlf("From: someone@example.org\nTo: bob@example.org, carol@example.org\nSubject: "
                + subject + "\n" + dateLine
                + "MIME-Version: 1.0\nContent-Type: text/plain; charset=UTF-8\n\n" + subject
                + " body.\n.a line behind a dot\n");
}

// An HTML body with an image it names by Content-ID.
QByteArray newsletter()
{
    // The picture's 19 bytes fit one base64 line, so the same text can be looked for in the saved
    // HTML page.
    return crlf("From: news@example.org\nTo: bob@example.org\nSubject: Newsletter\n"
                + dated(utc(5)) + "MIME-Version: 1.0\n"
                "Content-Type: multipart/related; boundary=\"inner\"\n\n"
                "--inner\nContent-Type: text/html; charset=utf-8\n\n"
                "<html><body><p>News</p><img src=\"cid:logo@example.org\"></body></html>\n"
                "--inner\nContent-Type: image/png\nContent-Transfer-Encoding: base64\n"
                "Content-ID: <logo@example.org>\n\n"
                + QByteArray("fixture image bytes").toBase64() + "\n--inner--\n");
}

// An HTML body with a large image written as 8-bit text: its .html, where
// the image is base64, is a third larger than the message.
QByteArray largeImage()
{
    QByteArray picture;
    // Lines of 77 bytes until a million is reached: 12,988 lines or 1,000,076 bytes, and about
    // 1,013,000 once each has its CR. As base64 that is about 1,350,000, so the limit of 1,200,000
    // in failedHtmlWriteIsCritical falls between the message and its page.
    for (int line = 0; picture.size() < 1000000; ++line)
        picture += QByteArray(76, char('A' + line % 26)) + '\n';
    return crlf("From: photos@example.org\nTo: bob@example.org\nSubject: Large\n"
                + dated(utc(2)) + "MIME-Version: 1.0\n"
                "Content-Type: multipart/related; boundary=\"inner\"\n\n"
                "--inner\nContent-Type: text/html; charset=utf-8\n\n"
                "<html><body><img src=\"cid:photo@example.org\"></body></html>\n"
                "--inner\nContent-Type: image/png\nContent-Transfer-Encoding: 8bit\n"
                "Content-ID: <photo@example.org>\n\n"
                + picture + "--inner--\n");
}

// A plain message of about size bytes.
QByteArray sized(const QByteArray &subject, const QDateTime &date, int size)
{
    QByteArray body;
    // Counted before the CRs are added, so the mail comes out a little larger than asked:
    // 1,500,000 gives 19,481 lines and about 1,519,500 bytes.
    for (int line = 0; body.size() < size; ++line)
        body += QByteArray(76, char('a' + line % 26)) + '\n';
    return crlf("From: someone@example.org\nTo: bob@example.org\nSubject: " + subject + "\n"
                + dated(date) + "MIME-Version: 1.0\nContent-Type: text/plain\n\n" + body);
}

// What the investigator's mail window offers the controller: the progress popup.
class ProgressWindow : public QObject
{
    Q_OBJECT

public:
    // The calls in the order they came. Many checks compare positions in this list: a login adds
    // "show" and "close", and a failure is a third entry after them.
    QStringList calls;

    // The controller receives this object as a plain QObject and finds these methods by name at
    // run time, so a changed name or parameter would not be noticed by the compiler.
    Q_INVOKABLE void showMailProgress() { calls << QStringLiteral("show"); }
    Q_INVOKABLE void closeMailProgress() { calls << QStringLiteral("close"); }
    Q_INVOKABLE void showMailFailure(const QVariant &text)
    {
        // The tests cut this prefix off again to compare the bare text with the chain of custody.
        calls << QStringLiteral("failure: ") + text.toString();
    }
};

} // namespace

// One mail acquisition of the controller against the test's server: the
// browser session with its real evidence recorder and acquisition database.
class MailSession
{
public:
    // Fills the configuration but does not open the browser yet, so a test can still change it,
    // for instance send the port to a relay, before it calls open().
    MailSession(const DovecotServer &server, const QString &protocol, const QString &password)
        : m_fixture(QuillonFixture::Kind::Mail,
                    {{QStringLiteral("NORVA_DO_REALTIME_EVIDENCE_TIMESTAMP"), QStringLiteral("0")}})
    {
        m_fixture.neighbours().useProgram(TestNeighbours::Neighbour::Mail);
        Configuration &configuration = *m_fixture.configuration();
        configuration.mailType = protocol;
        configuration.mailServer = QStringLiteral("127.0.0.1");
        // The port follows the protocol, and both are the server's TLS ports.
        configuration.mailPort = protocol == Pop3 ? server.pop3sPort() : server.imapsPort();
        configuration.mailUser = server.user();
        configuration.mailPassword = password;
    }

    // Has to succeed before anything that goes through controller(), model() or quillon(), since
    // m_quillon is null until then. The CA file decides which server certificates the session
    // accepts.
    bool open(const QString &caFile)
    {
        if (!m_fixture.isValid())
            return false;
        m_quillon = m_fixture.open();
        controller()->setCaFile(caFile);
        return controller();
    }

    Configuration &configuration() { return *m_fixture.configuration(); }
    Quillon *quillon() const { return m_quillon; }
    MailController *controller() const { return m_quillon->mailController(); }
    TableViewModel *model() const { return controller()->model(); }
    // The controller takes its window as a QVariant, as QML would pass it.
    QVariant window() { return QVariant::fromValue<QObject *>(&m_window); }
    QStringList windowCalls() const { return m_window.calls; }

    // The whole login runs inside this call: the tests read the window's calls and the status
    // right after it, without waiting.
    void login() { controller()->login(window()); }
    // The bounds are set first because the search reads them. What they mean depends on the
    // protocol: whole received days, both included, for IMAP, and header times between the two
    // bounds for POP3.
    void list(const QDateTime &since, const QDateTime &before)
    {
        controller()->setSince(since);
        controller()->setBefore(before);
        controller()->search(window());
    }
    // The subjects in the table's order.
    QStringList subjects() const
    {
        QStringList listed;
        for (int row = 0; row < model()->rowCount(); ++row)
            listed << model()->getProperty(row, MailTableModel::Subject);
        return listed;
    }
    // Marks the first row with this subject, so the subjects in one listing have to differ. A
    // failed check leaves just this helper: the test is counted as failed but runs on.
    void mark(const QString &subject)
    {
        const int row = int(subjects().indexOf(subject));
        QVERIFY2(row >= 0, qPrintable(subject));
        QVERIFY(model()->setData(model()->index(row, MailTableModel::Mark), true));
    }
    // Downloads the marked mail and waits for the popup to close.
    bool download()
    {
        // Counted before the download starts because the login and the listing have already closed
        // the popup once each; waiting for any "close" would end at once. It also holds if the
        // popup closes before take() returns.
        const qsizetype closes = m_window.calls.count(QStringLiteral("close"));
        controller()->take(window());
        // Waiting this way keeps the event loop running, which the relays and the report service
        // in this thread need to do their work.
        return QTest::qWaitFor(
            [&] { return m_window.calls.count(QStringLiteral("close")) > closes; }, 120000);
    }

    // The leading :: calls the free function that reads the database; without it the method would
    // find itself.
    QStringList custodyRows() const { return ::custodyRows(m_fixture.databasePath()); }
    QStringList custodyRowsContaining(const QString &text) const
    {
        return custodyRows().filter(text);
    }
    // The downloaded messages' files with the given suffix as the evidence
    // packages hold them (the finalisation moves them there), every ZIP in
    // them opened too.
    QList<QByteArray> evidenceFiles(const QString &suffix)
    {
        // An evidence's files are in its folder's archive and again in its package.
        return unpackedFiles(m_fixture.acquisitionFolder(),
                             m_unpacked.filePath(QString::number(++m_unpackings)),
                             QStringLiteral("E-*-Mail") + suffix)
            .values();
    }
    QString acquisitionFolder() const { return m_fixture.acquisitionFolder(); }
    QString databasePath() const { return m_fixture.databasePath(); }

private:
    QTemporaryDir m_unpacked;
    // Numbers the folders, so each unpacking starts in an empty one and finds no files of an
    // earlier call.
    int m_unpackings = 0;
    QuillonFixture m_fixture;
    // Set by open() from what the fixture returns; this class does not delete it.
    Quillon *m_quillon = nullptr;
    ProgressWindow m_window;
};

// Qt Test runs the slots in the order they are declared, and that order matters here. The login,
// the listings and the downloads of five mails count on "Doomed" being on the server, so they come
// before mailGoneFromServerIsRecorded deletes it, and the checks of flags and log come last.
class TestMailController : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void login_data();
    void login();
    void listsRange_data();
    void listsRange();
    void failedListingIsTold_data();
    void failedListingIsTold();
    void uncountedFolderIsTold();
    void downloadsMarkedMail_data();
    void downloadsMarkedMail();
    void downloadWithoutMarks();
    void stopEndsDownloadAfterMessageInHand();
    void mailGoneFromServerIsRecorded();
    void failedHtmlWriteIsCritical();
    void unsavedMailStopsTheDownload_data();
    void unsavedMailStopsTheDownload();
    void custodyFollowsFetchOrderWithSealsInFlight();
    void droppedConnectionIsOpenedAgain_data();
    void droppedConnectionIsOpenedAgain();
    void refusedCredentialsAreNotOfferedAgain_data();
    void refusedCredentialsAreNotOfferedAgain();
    void stopDuringRetryPause();
    void accountLeftAsItWas();
    void passwordInNoLog();

private:
    // Returns null when the browser could not be opened. A refused login is not told apart here;
    // it shows in the tests as an empty listing.
    std::unique_ptr<MailSession> loggedIn(const QString &protocol);
    // Logged in through the relay, the relayed folder listed and all of it marked.
    std::unique_ptr<MailSession> relayedAndMarked(const QString &protocol,
                                                  const DroppingRelay &relay,
                                                  const QString &caFile);
    // How many times the clients have fetched a whole message so far.
    int wholeMessageFetches(const QString &protocol) const;
    QStringList allFilesWith(const QString &folder, const QByteArray &text) const;

    // Listens from the start of initTestCase to the end of the run. As messages of all tests
    // gather in it, a test that counts them takes the number before and after.
    std::unique_ptr<LogCapture> m_log;
    std::unique_ptr<DovecotServer> m_server;
    // Answers the request for the evidence report with a tiny PDF from this machine.
    LocalHttpServer m_reportService;
    QTemporaryDir m_otherCaFolder;
    QString m_otherRoot;
    // Each mail's file on the server by its subject, read back as the expected content of the
    // saved evidence.
    QHash<QString, QString> m_paths;
    // The flags each mail should still have at the end, without the one mail a test deletes.
    QMap<QString, QString> m_flags;
    int m_imapTotal = 0;
    int m_pop3Total = 0;
};

void TestMailController::initTestCase()
{
    // First of all, so that the messages of the set-up are searched for the password as well.
    m_log = std::make_unique<LogCapture>();
    SevenZipProcess::Program = QStringLiteral("7zz");
    QVERIFY(m_reportService.listen());
    m_reportService.setResponse("/evidence", 200, "%PDF-1.4\n%%EOF\n",
                                {{"Content-Type", "application/pdf"}});
    // A setting of the whole process: every session made afterwards asks the local service.
    SystemVars::GetInstance()->evidenceReportCreation = m_reportService.url("/evidence");

    m_server = std::make_unique<DovecotServer>();
    Maildir &maildir = m_server->maildir();
    // Received (the file's time) and dated (the header) alike, but the undated one.
    const QList<std::tuple<QString, QString, QByteArray, QDateTime, QString>> mail = {
        {QStringLiteral("Early"), QString(), plain("Early", dated(utc(3))), utc(3), "S"},
        {QStringLiteral("Greeting"), QString(), plain("Greeting", dated(utc(4))), utc(4), ""},
        {QStringLiteral("Archived"), Archive, plain("Archived", dated(utc(4, 18))), utc(4, 18),
         "RS"},
        {QStringLiteral("Doomed"), QString(), plain("Doomed", dated(utc(5, 8))), utc(5, 8), "S"},
        {QStringLiteral("Newsletter"), QString(), newsletter(), utc(5), "F"},
        {QStringLiteral("Undated"), QString(), plain("Undated", QByteArray()), utc(5, 14), "S"},
        {QStringLiteral("Late"), QString(), plain("Late", dated(utc(6))), utc(6), ""},
        {QStringLiteral("Large"), LargeMail, largeImage(), utc(2), "S"},
        {QStringLiteral("Before"), Relayed, plain("Before", dated(utc(8, 9))), utc(8, 9), "S"},
        {QStringLiteral("Big"), Relayed, sized("Big", utc(8, 10), 5 * 1024 * 1024), utc(8, 10),
         "S"},
        {QStringLiteral("After"), Relayed, plain("After", dated(utc(8, 11))), utc(8, 11), "S"},
        {QStringLiteral("Before by POP3"), QString(), plain("Before by POP3", dated(utc(20, 9))),
         utc(20, 9), "S"},
        {QStringLiteral("Big by POP3"), QString(),
         sized("Big by POP3", utc(20, 10), 5 * 1024 * 1024), utc(20, 10), "S"},
        {QStringLiteral("After by POP3"), QString(), plain("After by POP3", dated(utc(20, 11))),
         utc(20, 11), "S"},
    };
    for (const auto &[subject, folder, bytes, received, flags] : mail) {
        // The received time is what IMAP lists by, the Date header what POP3 compares, so the two
        // are handed over separately.
        const QString path = maildir.add(folder, bytes, received, flags.isEmpty(), flags);
        QVERIFY2(!path.isEmpty(), qPrintable(subject));
        m_paths.insert(subject, path);
    }
    // IMAP counts every folder: 14 mails.
    m_imapTotal = int(mail.size());
    // POP3 sees the inbox alone, which is the mails with an empty folder name: 9 of the 14.
    m_pop3Total = int(std::count_if(mail.cbegin(), mail.cend(),
                                    [](const auto &message) { return std::get<1>(message).isEmpty(); }));
    // An authority that signed nothing the server uses. The object can go at the end of this
    // function, as the certificate file stays in the folder the class holds.
    TestCertificateAuthority otherCa(m_otherCaFolder.path());
    QVERIFY2(otherCa.createRoot(QStringLiteral("Unrelated Root")),
             qPrintable(otherCa.lastError()));
    m_otherRoot = otherCa.certificatePath(QString::fromLatin1(TestCertificateAuthority::RootName));
    QVERIFY2(m_server->start(), qPrintable(m_server->errorString()));
    // Taken before the first client signs in, so any flag a client changes later shows as a
    // difference.
    m_flags = maildir.flagState();
}

void TestMailController::cleanupTestCase()
{
    // This runs even when initTestCase failed before the server was made.
    if (m_server)
        m_server->stop();
}

std::unique_ptr<MailSession> TestMailController::loggedIn(const QString &protocol)
{
    auto session = std::make_unique<MailSession>(*m_server, protocol, m_server->password());
    if (!session->open(m_server->caFile()))
        return nullptr;
    session->login();
    return session;
}

// Four situations for each protocol, eight rows. IMAP tells a refused password from a failed
// connection in its log warning, POP3 uses one warning for all; the reason shown to the
// investigator tells them apart in both.
void TestMailController::login_data()
{
    QTest::addColumn<QString>("protocol");
    QTest::addColumn<QString>("change");
    // The warning of a failed login; empty when it succeeds.
    QTest::addColumn<QString>("warning");
    // What the investigator is told of the cause, besides the server.
    QTest::addColumn<QString>("reason");
    for (const QString &protocol : {Imap, Pop3}) {
        const bool pop3 = protocol == Pop3;
        const QList<std::tuple<const char *, QString, QString>> changes = {
            {"right password", QString(), QString()},
            {"wrong password",
             pop3 ? QStringLiteral("POP3 connection failed")
                  : QStringLiteral("IMAP authentication failed"),
             QStringLiteral("Authentication failed")},
            {"server down",
             pop3 ? QStringLiteral("POP3 connection failed")
                  : QStringLiteral("IMAP server connection failed"),
             QStringLiteral("Error while connecting socket")},
            {"unknown CA",
             pop3 ? QStringLiteral("POP3 connection failed")
                  : QStringLiteral("IMAP server connection failed"),
             QStringLiteral("Cannot verify certificate")},
        };
        for (const auto &[change, warning, reason] : changes)
            QTest::addRow("%s, %s", qPrintable(protocol), change)
                << protocol << QString::fromLatin1(change) << warning << reason;
    }
}

void TestMailController::login()
{
    QFETCH(QString, protocol);
    QFETCH(QString, change);
    QFETCH(QString, warning);
    QFETCH(QString, reason);
    const bool succeeds = warning.isEmpty();
    // Lives as long as the test, since the port must go on refusing while "server down" tries it.
    HeldPort closedPort;
    const QString password = change == QLatin1String("wrong password")
                                 ? QStringLiteral("not-") + m_server->password()
                                 : m_server->password();
    MailSession session(*m_server, protocol, password);
    // Before open(), and before the port is read for the expected texts below.
    if (change == QLatin1String("server down"))
        session.configuration().mailPort = closedPort.port();
    const int port = session.configuration().mailPort;
    QVERIFY(session.open(change == QLatin1String("unknown CA") ? m_otherRoot
                                                                : m_server->caFile()));
    // Other rows have logged the same warning already, POP3 up to three times, so the growth is
    // what counts.
    const qsizetype warningsBefore = m_log->messagesContaining(warning).size();
    const QString service = protocol == Pop3 ? QStringLiteral("pop3") : QStringLiteral("imap");
    // The server is shared and its log keeps growing, so refusals are counted from here,
    // separately for each service.
    const qsizetype refusedBefore = m_server->refusedSignIns(service).size();
    QSignalSpy status(session.controller(), &MailController::statusChanged);

    session.login();

    const QStringList calls = session.windowCalls();
    // The popup closes on failure as well, and does so before the failure is told.
    QCOMPARE(calls.mid(0, 2), QStringList({QStringLiteral("show"), QStringLiteral("close")}));
    QVERIFY(!session.quillon()->isBusy());
    // The bars on both sides are the column separators of a row, so the description has to match
    // as a whole.
    const QString action = QStringLiteral("|Logged in to %1 127.0.0.1:%2|").arg(protocol).arg(port);
    QCOMPARE(session.custodyRowsContaining(action).size(), succeeds ? 1 : 0);
    // The status changes on success and stays untouched on failure.
    QCOMPARE(status.isEmpty(), !succeeds);
    // A failure is told in the window once the popup has closed, and kept in the chain of
    // custody in the same words; never with the password.
    const QString failed = QStringLiteral("Login to %1 127.0.0.1:%2 failed: ").arg(protocol).arg(port);
    const QStringList failureRows = session.custodyRowsContaining(QLatin1Char('|') + failed);
    QCOMPARE(calls.size(), succeeds ? 2 : 3);
    QCOMPARE(failureRows.size(), succeeds ? 0 : 1);
    if (!succeeds) {
        const QString shown = calls.last().mid(int(qstrlen("failure: ")));
        // The beginning is fixed text with protocol, address and port; the cause follows in the
        // library's words and is checked by its key phrase.
        QVERIFY2(calls.last().startsWith(QLatin1String("failure: ") + failed), qPrintable(shown));
        QVERIFY2(shown.contains(reason), qPrintable(shown));
        QVERIFY2(!shown.contains(password), qPrintable(shown));
        // The same words in both places, so the investigator can find in the record what the
        // window said.
        QVERIFY2(failureRows.first().startsWith(QStringLiteral("Exception|") + shown + '|'),
                 qPrintable(failureRows.first()));
    }
    if (succeeds) {
        const int total = protocol == Pop3 ? m_pop3Total : m_imapTotal;
        // Nothing has been listed yet, hence "Filtered: 0"; the total is already known from the
        // login.
        QCOMPARE(session.controller()->status(),
                 QStringLiteral("%1 Total: %2 Filtered: 0").arg(protocol).arg(total));
        if (protocol == Pop3) {
            // Over POP3 the client signs in with "recent:" in front of the user name. The server
            // writes its log on its own time, so the line is waited for.
            QTRY_VERIFY(m_server->log().contains(
                QStringLiteral("Login: user=<recent:%1>").arg(m_server->user())));
        }
        return;
    }
    QVERIFY(m_log->messagesContaining(warning).size() > warningsBefore);
    // A refused password was offered once, on one connection.
    if (change == QLatin1String("wrong password")) {
        // The refusal may reach the log a little later, so it is waited for first; the exact count
        // comes after, when a second attempt would show too.
        QTRY_VERIFY(m_server->refusedSignIns(service).size() > refusedBefore);
        const QStringList refused = m_server->refusedSignIns(service);
        QCOMPARE(refused.size(), refusedBefore + 1);
        QVERIFY2(refused.last().contains(QLatin1String("auth failed, 1 attempts")),
                 qPrintable(refused.last()));
    }
    // Nothing lists before a login has succeeded.
    QSignalSpy progress(session.controller(), &MailController::progressChanged);
    // The range covers most of the mailbox, so an empty table can come only from the missing
    // login. The window must not even flash its popup: the calls stay as they were.
    session.list(utc(1), utc(10));
    QVERIFY(progress.isEmpty());
    QCOMPARE(session.windowCalls(), calls);
    QCOMPARE(session.model()->rowCount(), 0);
}

void TestMailController::failedListingIsTold_data()
{
    QTest::addColumn<QString>("protocol");
    // What the investigator is told was lost.
    QTest::addColumn<QString>("lost");
    QTest::newRow("IMAP, folder removed") << Imap << QStringLiteral("folder \"Archive\"");
    // The id is given by the server and not known beforehand, so the expected text ends in front
    // of it.
    QTest::newRow("POP3, connection dropped") << Pop3 << QStringLiteral("server id ");
}

// A folder removed on the server between the login and the listing (IMAP), or the line
// dropped inside a header (POP3): what could be listed is, and the investigator is told at
// once what was lost and why, in the chain of custody's words.
void TestMailController::failedListingIsTold()
{
    QFETCH(QString, protocol);
    QFETCH(QString, lost);
    const bool pop3 = protocol == Pop3;
    // A server of its own, as this test damages the mailbox.
    DovecotServer server;
    QVERIFY(!server.maildir().add(QString(), plain("Kept", dated(utc(4))), utc(4), false,
                                  QStringLiteral("S")).isEmpty());
    // Over POP3 a header longer than the relay lets through.
    QByteArray filler;
    // Lines of 77 bytes until there are more than a million, so the relay cuts inside the header
    // itself. For IMAP the condition is false at once and the header stays short.
    while (pop3 && filler.size() <= DropAfterBytes)
        filler += "X-Filler: " + QByteArray(66, 'f') + '\n';
    const QString gone = server.maildir().add(pop3 ? QString() : Archive,
                                              plain("Gone", dated(utc(5)) + filler), utc(5),
                                              false, QStringLiteral("S"));
    QVERIFY(!gone.isEmpty());
    QVERIFY2(server.start(), qPrintable(server.errorString()));
    // Made for both protocols but used by POP3 alone, which is why the IMAP row expects no drop.
    // It cuts one connection and lets later ones through.
    DroppingRelay relay(server.pop3sPort(), DropAfterBytes, DroppingRelay::Drops::Once);
    QVERIFY(relay.listen());
    MailSession session(server, protocol, server.password());
    if (pop3)
        session.configuration().mailPort = relay.port();
    QVERIFY(session.open(server.caFile()));
    session.login();
    // The login went well, with no failure told: whatever is lost is lost in the listing.
    QCOMPARE(session.windowCalls().size(), 2);
    // The folder with its cur/, new/ and the server's index.
    if (!pop3)
        QVERIFY(QDir(QFileInfo(QFileInfo(gone).absolutePath()).absolutePath()).removeRecursively());

    // Both mails lie in the range, so the missing one is missing through the failure and not
    // through its date.
    session.list(utc(1), utc(10));

    QCOMPARE(session.subjects(), QStringList{QStringLiteral("Kept")});
    QCOMPARE(relay.dropCount(), pop3 ? 1 : 0);
    const QStringList calls = session.windowCalls();
    // Two calls from the login, then "show", "close" and the failure of the listing.
    QCOMPARE(calls.size(), 5);
    QCOMPARE(calls.mid(2, 2), QStringList({QStringLiteral("show"), QStringLiteral("close")}));
    // The text is compared up to the lost part; the cause behind it is the library's.
    const QString failed = QStringLiteral("Fetching Mail Headers failed (") + lost;
    QVERIFY2(calls.last().startsWith(QLatin1String("failure: ") + failed), qPrintable(calls.last()));
    const QString shown = calls.last().mid(int(qstrlen("failure: ")));
    QCOMPARE(session.custodyRowsContaining(QStringLiteral("Exception|") + shown + '|').size(), 1);
}

// A folder the server cannot open (its files are closed to the server's user): the login
// succeeds with the rest counted, and the investigator is told at once which folder the
// total leaves out and why, in the chain of custody's words.
void TestMailController::uncountedFolderIsTold()
{
    DovecotServer server;
    QVERIFY(!server.maildir().add(QString(), plain("Counted", dated(utc(4))), utc(4), false,
                                  QStringLiteral("S")).isEmpty());
    const QString locked = server.maildir().add(QStringLiteral("Locked"),
                                                plain("Locked", dated(utc(4))), utc(4), false,
                                                QStringLiteral("S"));
    QVERIFY(!locked.isEmpty());
    // Two steps up from the file: first the folder that holds the message files, then the mail
    // folder itself.
    const QString lockedFolder = QFileInfo(QFileInfo(locked).absolutePath()).absolutePath();
    QVERIFY2(server.start(), qPrintable(server.errorString()));
    // Taking every right away lets the folder still be listed by name but not opened.
    QVERIFY(QFile::setPermissions(lockedFolder, QFileDevice::Permissions()));
    // Gives the rights back before the server, made earlier and so destroyed later, removes its
    // files; without them the folder could not be emptied.
    const auto reopen = qScopeGuard([&] {
        QFile::setPermissions(lockedFolder, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                | QFileDevice::ExeOwner);
    });
    MailSession session(server, Imap, server.password());
    QVERIFY(session.open(server.caFile()));

    session.login();

    // The mail in the locked folder is not in the total: 1 of the 2 on the server.
    QCOMPARE(session.controller()->status(), QStringLiteral("IMAP Total: 1 Filtered: 0"));
    const QString loggedIn = QStringLiteral("|Logged in to IMAP 127.0.0.1:%1|").arg(server.imapsPort());
    QCOMPARE(session.custodyRowsContaining(loggedIn).size(), 1);
    const QStringList calls = session.windowCalls();
    QCOMPARE(calls.size(), 3);
    QCOMPARE(calls.mid(0, 2), QStringList({QStringLiteral("show"), QStringLiteral("close")}));
    const QString shown = calls.last().mid(int(qstrlen("failure: ")));
    // The beginning and the end are fixed text. That the whole is longer than the two together
    // proves that a cause stands between them.
    QVERIFY2(calls.last().startsWith(QLatin1String("failure: Counting Mail failed (folder "
                                                   "\"Locked\": "))
                 && shown.endsWith(QLatin1String("); the total leaves it out"))
                 && shown.size() > int(qstrlen("Counting Mail failed (folder \"Locked\": ); "
                                               "the total leaves it out")),
             qPrintable(calls.last()));
    QCOMPARE(session.custodyRowsContaining(QStringLiteral("Exception|") + shown + '|').size(), 1);
}

void TestMailController::listsRange_data()
{
    QTest::addColumn<QString>("protocol");
    QTest::addColumn<QDateTime>("since");
    QTest::addColumn<QDateTime>("before");
    QTest::addColumn<QStringList>("subjects");
    // IMAP lists by received day, both days included, every folder.
    const auto local = [](int day) { return QDateTime(QDate(2024, 3, day), QTime(12, 0)); };
    // The newest header date comes first, and the mail without one comes last although it was
    // received at 14:00 on the second day. "Archived" shows that other folders are searched too.
    QTest::newRow("IMAP, two days") << Imap << local(4) << local(5)
                                    << QStringList{"Newsletter", "Doomed", "Archived",
                                                   "Greeting", "Undated"};
    QTest::newRow("IMAP, one day") << Imap << local(6) << local(6) << QStringList{"Late"};
    QTest::newRow("IMAP, no mail") << Imap << local(1) << local(1) << QStringList();
    // POP3 compares the header dates, both bounds excluded, and never lists undated mail.
    QTest::newRow("POP3, bounds on mail") << Pop3 << utc(4) << utc(6)
                                          << QStringList{"Newsletter", "Doomed"};
    // Still without "Undated", and the three mails of day 20 lie beyond the range.
    QTest::newRow("POP3, wide") << Pop3 << utc(1) << utc(10)
                                << QStringList{"Late", "Newsletter", "Doomed", "Greeting",
                                               "Early"};
}

void TestMailController::listsRange()
{
    QFETCH(QString, protocol);
    QFETCH(QDateTime, since);
    QFETCH(QDateTime, before);
    QFETCH(QStringList, subjects);
    const std::unique_ptr<MailSession> session = loggedIn(protocol);
    QVERIFY(session);
    // Attached after the login, so a signal counted here comes from the listing.
    QSignalSpy selected(session->controller(), &MailController::selectedChanged);

    session->list(since, before);

    QCOMPARE(session->subjects(), subjects);
    // "show" and "close" twice, for the login and the listing, and no failure.
    QCOMPARE(session->windowCalls().size(), 4);
    QVERIFY(!session->quillon()->isBusy());
    QVERIFY(!session->controller()->canStop());
    QVERIFY(!session->controller()->cancelMode());
    QVERIFY(!selected.isEmpty());
    QCOMPARE(session->controller()->selected(), QStringLiteral("0"));
    const int total = protocol == Pop3 ? m_pop3Total : m_imapTotal;
    QCOMPARE(session->controller()->status(), QStringLiteral("%1 Total: %2 Filtered: %3")
                                                  .arg(protocol)
                                                  .arg(total)
                                                  .arg(subjects.size()));
    if (protocol == Imap) {
        // BEFORE leaves its own day out in IMAP, so the day after the last one is sent: days 4 to
        // 5 become "SINCE 04-Mar-2024 BEFORE 06-Mar-2024". The month names are English in any
        // locale.
        const QString criteria = QStringLiteral("SINCE %1 BEFORE %2")
                                     .arg(QLocale::c().toString(since.date(), "dd-MMM-yyyy"),
                                          QLocale::c().toString(before.date().addDays(1),
                                                                "dd-MMM-yyyy"));
        QVERIFY2(!m_log->messagesContaining(criteria).isEmpty(), qPrintable(criteria));
    }
}

void TestMailController::downloadsMarkedMail_data()
{
    QTest::addColumn<QString>("protocol");
    QTest::newRow("IMAP") << Imap;
    QTest::newRow("POP3") << Pop3;
}

void TestMailController::downloadsMarkedMail()
{
    QFETCH(QString, protocol);
    const std::unique_ptr<MailSession> session = loggedIn(protocol);
    QVERIFY(session);
    // Chosen to suit both protocols: POP3 leaves its bounds out, and noon on day 4 and on day 5
    // lie inside them, while IMAP takes the two whole days.
    session->list(utc(4, 6), utc(5, 13));
    session->mark(QStringLiteral("Greeting"));
    session->mark(QStringLiteral("Newsletter"));
    QCOMPARE(session->controller()->selected(), QStringLiteral("2"));

    QVERIFY(session->download());

    // The text of the last step stays after the download has ended.
    QCOMPARE(session->controller()->progress(), QStringLiteral("Downloading Mail 2 from 2"));
    QVERIFY(!session->quillon()->isBusy());
    QVERIFY(!session->controller()->canStop());
    QList<QByteArray> stored = {readFile(m_paths.value(QStringLiteral("Greeting"))),
                                readFile(m_paths.value(QStringLiteral("Newsletter")))};
    QList<QByteArray> saved = session->evidenceFiles(QStringLiteral(".eml"));
    // The unpacked files come in another order than the marks, so both lists are sorted before
    // they are compared.
    std::sort(stored.begin(), stored.end());
    std::sort(saved.begin(), saved.end());
    // Byte for byte what lies on the server: no line end, header or leading dot was changed on the
    // way.
    QCOMPARE(saved, stored);
    const QList<QByteArray> html = session->evidenceFiles(QStringLiteral(".html"));
    QCOMPARE(html.size(), 2);
    // The page has to show its picture without the mail, so the cid: reference has been replaced
    // by the image data itself.
    QVERIFY(std::any_of(html.cbegin(), html.cend(), [](const QByteArray &page) {
        return page.contains("src=\"data:image/png;base64,"
                             + QByteArray("fixture image bytes").toBase64());
    }));
    QCOMPARE(session->custodyRowsContaining(QStringLiteral("|Mail downloaded|")).size(), 2);
    // One evidence for each mail, not one for the whole download.
    QCOMPARE(session->custodyRowsContaining(QStringLiteral("|Evidence archive saved|")).size(), 2);
    // The password is in no file of the acquisition, its database included.
    QCOMPARE(allFilesWith(session->acquisitionFolder(), m_server->password().toUtf8()),
             QStringList());
    QVERIFY(!readFile(session->databasePath()).contains(m_server->password().toUtf8()));
    const QMetaObject *meta = session->controller()->metaObject();
    // From the controller's own first property on, leaving out those of its base class. A property
    // can be read by the window, so none may give the password away.
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
        const QVariant value = meta->property(i).read(session->controller());
        QVERIFY(!value.toString().contains(m_server->password()));
    }
}

void TestMailController::downloadWithoutMarks()
{
    const std::unique_ptr<MailSession> session = loggedIn(Imap);
    QVERIFY(session);
    session->list(utc(4), utc(5));
    // All marked, then all unmarked again, as the first row was marked.
    session->controller()->selectAll();
    // The five mails of days 4 and 5, as in the listing test.
    QCOMPARE(session->controller()->selected(), QStringLiteral("5"));
    // The same call marks and unmarks: what it does follows from the state of the first row.
    session->controller()->selectAll();
    QCOMPARE(session->controller()->selected(), QStringLiteral("0"));
    QSignalSpy progress(session->controller(), &MailController::progressChanged);

    // With nothing marked the popup still opens and closes, which is what this waits for; an early
    // return without the close would run into the time-out.
    QVERIFY(session->download());

    // A single report, "0 from 0", and no step for a mail.
    QCOMPARE(progress.size(), 1);
    QCOMPARE(session->controller()->progress(), QStringLiteral("Downloading Mail 0 from 0"));
    QVERIFY(session->evidenceFiles(QStringLiteral(".eml")).isEmpty());
    QVERIFY(session->custodyRowsContaining(QStringLiteral("|Mail downloaded|")).isEmpty());
    QVERIFY(!session->quillon()->isBusy());
}

void TestMailController::stopEndsDownloadAfterMessageInHand()
{
    const std::unique_ptr<MailSession> session = loggedIn(Imap);
    QVERIFY(session);
    session->list(utc(4), utc(5));
    session->controller()->selectAll();
    QCOMPARE(session->controller()->selected(), QStringLiteral("5"));
    MailController *controller = session->controller();
    // The stop is asked for from inside the progress signal, while the first mail is in hand. The
    // blank after the 1 keeps the test from matching numbers such as 10.
    connect(controller, &MailController::progressChanged, controller, [controller] {
        if (controller->progress().startsWith(QLatin1String("Downloading Mail 1 ")))
            controller->requestStop();
    });

    QVERIFY(session->download());

    // The mail in hand is finished and sealed as usual; the other four are not begun.
    QCOMPARE(session->custodyRowsContaining(QStringLiteral("|Mail downloaded|")).size(), 1);
    QCOMPARE(session->evidenceFiles(QStringLiteral(".eml")).size(), 1);
    QVERIFY(!controller->canStop());
    // The request is cleared at the end, or the next download would stop before it began.
    QVERIFY(!controller->stopRequested());
    // Nothing more to stop.
    controller->requestStop();
    // Without a running download a request is ignored and leaves nothing behind.
    QVERIFY(!controller->stopRequested());
}

// Listed, then removed on the server before the download: the chain of
// custody says so, and the next marked mail still comes.
void TestMailController::mailGoneFromServerIsRecorded()
{
    const std::unique_ptr<MailSession> session = loggedIn(Imap);
    QVERIFY(session);
    session->list(utc(5), utc(5));
    session->mark(QStringLiteral("Doomed"));
    session->mark(QStringLiteral("Newsletter"));
    const QFileInfo doomed(m_paths.value(QStringLiteral("Doomed")));
    // Between the listing and the download, so the table still holds a mail the server no longer
    // has.
    QVERIFY(QFile::remove(doomed.filePath()));
    // The flags are kept by folder and file name, without the part after the colon, where a
    // maildir file carries its flags. Taking this mail out keeps accountLeftAsItWas comparing like
    // with like.
    m_flags.remove(QFileInfo(doomed.absolutePath()).path() + QLatin1Char('/')
                   + doomed.fileName().section(QLatin1Char(':'), 0, 0));

    QVERIFY(session->download());

    const QStringList exceptions =
        session->custodyRowsContaining(QStringLiteral("Mail not downloaded"));
    // One row for the one missing mail, naming folder and id, as the mail itself can no longer be
    // looked at.
    QCOMPARE(exceptions.size(), 1);
    QVERIFY2(exceptions.first().startsWith(
                 QStringLiteral("Exception|Mail not downloaded (folder \"INBOX\", server id ")),
             qPrintable(exceptions.first()));
    // Listed at once, as the window's chain-of-custody table shows it.
    QVERIFY(listedDescriptions(*session->quillon()->eventModel())
                .filter(QStringLiteral("Mail not downloaded"))
                .size()
            == 1);
    QCOMPARE(session->custodyRowsContaining(QStringLiteral("|Mail downloaded|")).size(), 1);
    // The mail marked beside it came through whole.
    QCOMPARE(session->evidenceFiles(QStringLiteral(".eml")),
             QList<QByteArray>{readFile(m_paths.value(QStringLiteral("Newsletter")))});
}

// The file-size limit lets the .eml through but not the larger .html.
void TestMailController::failedHtmlWriteIsCritical()
{
    const std::unique_ptr<MailSession> session = loggedIn(Imap);
    QVERIFY(session);
    session->list(utc(2), utc(2));
    session->mark(QStringLiteral("Large"));
    const QString message = QStringLiteral("MailController failed to write the HTML body:");
    {
        // Confined to this block, so the checks after it can write files of any size. About
        // 1,013,000 bytes of mail pass below the limit, and about 1,350,000 of HTML do not.
        FileSizeLimit limit(1200000);
        QVERIFY(limit.active());
        QVERIFY(session->download());
    }
    const QStringList critical = m_log->messagesContaining(message);
    QCOMPARE(critical.size(), 1);
    // The path is the last word of the message, so everything after the last blank is taken.
    const QString htmlPath = critical.first().section(QLatin1Char(' '), -1);
    QVERIFY2(htmlPath.startsWith(session->acquisitionFolder() + QStringLiteral("/Evidences/E-"))
                 && htmlPath.endsWith(QStringLiteral("-Mail.html")),
             qPrintable(htmlPath));
    // What was written before the limit stays on disk, shorter than the page should be, which is
    // why the custody row speaks of a view that is not whole.
    QVERIFY(QFileInfo(htmlPath).size() < 1200000);
    // The chain of custody says so, the mail itself saved.
    QCOMPARE(session->custodyRowsContaining(QStringLiteral("|Mail downloaded|")).size(), 1);
    const QStringList noted = session->custodyRowsContaining(
        QStringLiteral("saved without its whole HTML view: %1 could not be written|").arg(htmlPath));
    QCOMPARE(noted.size(), 1);
    QVERIFY2(noted.first().startsWith(QLatin1String("Exception|Mail (folder \"Large\", server id ")),
             qPrintable(noted.first()));
}

void TestMailController::unsavedMailStopsTheDownload_data()
{
    QTest::addColumn<QString>("protocol");
    QTest::newRow("IMAP") << Imap;
    QTest::newRow("POP3") << Pop3;
}

// The middle of three marked mails is larger than the file-size limit lets a file grow, as
// on a full disk: the one saved before it stays, the investigator is told at once which mail
// could not be saved, why, and that the download stopped there, and the chain of custody
// keeps the same words with each marked mail that was not downloaded.
void TestMailController::unsavedMailStopsTheDownload()
{
    QFETCH(QString, protocol);
    const bool pop3 = protocol == Pop3;
    DovecotServer server;
    // The table lists the newest first, and the download follows it.
    const QList<std::pair<QByteArray, QByteArray>> mail = {
        {"Newest", plain("Newest", dated(utc(10, 11)))},
        {"Oversized", sized("Oversized", utc(10, 10), 1500000)},
        {"Oldest", plain("Oldest", dated(utc(10, 9)))},
    };
    // All three are received at the same time; the Date headers alone put them in order.
    for (const auto &[subject, bytes] : mail)
        QVERIFY2(!server.maildir().add(QString(), bytes, utc(10), false, QStringLiteral("S"))
                      .isEmpty(),
                 subject.constData());
    QVERIFY2(server.start(), qPrintable(server.errorString()));
    MailSession session(server, protocol, server.password());
    QVERIFY(session.open(server.caFile()));
    session.login();
    // POP3 needs bounds outside the mails, from midnight to midnight; IMAP takes the one day.
    session.list(pop3 ? utc(10, 0) : utc(10), pop3 ? utc(11, 0) : utc(10));
    QCOMPARE(session.subjects(), QStringList({"Newest", "Oversized", "Oldest"}));
    session.controller()->selectAll();
    {
        // Above the two small mails and below the 1.5 million bytes of the middle one.
        FileSizeLimit limit(1000000);
        QVERIFY(limit.active());
        QVERIFY(session.download());
    }

    // The mail saved first is kept and is complete.
    QCOMPARE(session.evidenceFiles(QStringLiteral(".eml")), QList<QByteArray>{mail.first().second});
    QCOMPARE(session.custodyRowsContaining(QStringLiteral("|Mail downloaded|")).size(), 1);
    const QStringList skipped = session.custodyRowsContaining(QStringLiteral("|Mail not downloaded"));
    // One row for the mail that failed and one for the mail that was not tried, each with its own
    // reason and the message's address.
    QCOMPARE(skipped.size(), 2);
    const QString scheme = pop3 ? QStringLiteral("|pop://") : QStringLiteral("|imap://");
    QVERIFY2(skipped.first().contains(QLatin1String("): it could not be saved: "))
                 && skipped.first().contains(QLatin1String("-Mail.eml: File too large|"))
                 && skipped.first().contains(scheme),
             qPrintable(skipped.first()));
    QVERIFY2(skipped.last().contains(QLatin1String("): the download stopped as an earlier mail "
                                                   "could not be saved|"))
                 && skipped.last().contains(scheme),
             qPrintable(skipped.last()));
    // The id stands between "server id " and the closing bracket: from "server id 2)" comes "2".
    // It is needed to build the text the window should show.
    const QString id = skipped.first().section(QLatin1String("server id "), 1).section(')', 0, 0);
    const QStringList calls = session.windowCalls();
    // Two calls each for the login and the listing, then "show", "close" and the failure.
    QCOMPARE(calls.size(), 7);
    QCOMPARE(calls.mid(4, 2), QStringList({QStringLiteral("show"), QStringLiteral("close")}));
    const QString shown = calls.last().mid(int(qstrlen("failure: ")));
    // POP3 has no folders, so the name between the quotes is empty.
    const QString folder = pop3 ? QString() : QStringLiteral("INBOX");
    // The two numbers add up to the three marked mails: 1 kept and 2 not downloaded, the failed
    // one included.
    QVERIFY2(calls.last().startsWith(
                 QStringLiteral("failure: Saving Mail (folder \"%1\", server id %2) failed: ")
                     .arg(folder, id))
                 && shown.endsWith(QLatin1String(". The download stopped there. Mails saved "
                                                 "before it, and kept: 1. Marked mails not "
                                                 "downloaded: 2.")),
             qPrintable(calls.last()));
    QCOMPARE(session.custodyRowsContaining(QStringLiteral("Exception|") + shown + '|').size(), 1);
    // A closing row with the count, apart from the rows for the single mails.
    QCOMPARE(session.custodyRowsContaining(QStringLiteral("|Mail download ended: 2 of 3 marked "
                                                          "mails not downloaded|"))
                 .size(),
             1);
    QVERIFY(!session.quillon()->isBusy());
    QVERIFY(!session.controller()->canStop());
}

namespace {

// A 7-Zip program that holds the first final package it is asked to make
// until the acquisition database holds a second "Mail downloaded" row: that
// mail's seal must have started while the first was still being packaged.
// It gives up, and fails the package, after a minute.
QString writeHoldingSevenZip(const QString &folder, const QString &database)
{
    const QString path = folder + QStringLiteral("/7zz-holding");
    // The first case lets the folder archives through, so just the final packages reach the
    // second. There mkdir serves as the lock: it succeeds for one caller, who then waits, and
    // fails for the rest, who go on at once. A query that fails gives an empty text, which counts
    // as "not yet". 600 tries of 0.1 s make the minute, and exec hands 7-Zip's own exit code back.
    const QByteArray script =
        "#!/bin/sh\n"
        "case \"$*\" in\n"
        "*-archive.zip.creating*) ;;\n"
        "*.zip.creating*)\n"
        "  if mkdir \"$0.held\" 2>/dev/null; then\n"
        "    tries=0\n"
        "    until [ \"$(sqlite3 '" + database.toUtf8() + "' \"SELECT COUNT(*) FROM ChainOfCustody "
        "WHERE Event_Description = 'Mail downloaded'\" 2>/dev/null)\" -ge 2 ] 2>/dev/null; do\n"
        "      tries=$((tries + 1)); [ $tries -gt 600 ] && exit 3\n"
        "      sleep 0.1\n"
        "    done\n"
        "  fi ;;\n"
        "esac\n"
        "exec 7zz \"$@\"\n";
    // The script has to be executable by its owner. An empty path tells the caller that it could
    // not be written.
    if (!writeFile(path, script)
        || !QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        return {};
    return path;
}

// The server ids of the mails the evidence rows are of, one per run of rows of
// the same mail, in the order stored.
QStringList mailRunsOfRows(const QStringList &rows)
{
    const QString marker = QStringLiteral("Email Server ID: ");
    QStringList runs;
    for (const QString &row : rows) {
        // Rows that belong to no mail, such as the login, lack the marker and are passed over.
        const qsizetype at = row.indexOf(marker);
        if (at < 0)
            continue;
        const QString id = row.mid(at + marker.size()).section(QLatin1Char(' '), 0, 0);
        // A new entry begins where the id changes, so mixed records stay visible: rows of 5, 5, 4,
        // 5 give 5, 4, 5 instead of 5, 4.
        if (runs.isEmpty() || runs.last() != id)
            runs << id;
    }
    return runs;
}

} // namespace

// Five mails sealed while the next ones are fetched and registered (the first
// one's package is held until the second mail is registered): every record
// of a mail comes before those of the next, in the order the mails were
// fetched, and each mail is sealed whole.
void TestMailController::custodyFollowsFetchOrderWithSealsInFlight()
{
    DovecotServer server;
    // Added oldest first, so the server ids grow with the date; the table
    // lists the newest first and the download follows it.
    QList<QByteArray> mail;
    // Hours 8 to 12, five mails. Each goes to the front of the list, so the list ends up newest
    // first, as the table is.
    for (int hour = 8; hour < 13; ++hour) {
        const QByteArray subject = "Hour " + QByteArray::number(hour);
        mail.prepend(plain(subject, dated(utc(12, hour))));
        QVERIFY(!server.maildir().add(QString(), mail.first(), utc(12), false, "S").isEmpty());
    }
    QVERIFY2(server.start(), qPrintable(server.errorString()));
    MailSession session(server, Imap, server.password());
    QVERIFY(session.open(server.caFile()));
    session.login();
    session.list(utc(12), utc(12));
    QCOMPARE(session.model()->rowCount(), int(mail.size()));
    session.controller()->selectAll();
    QTemporaryDir programs;
    // The script asks this session's own database, so it is written for one session and cannot be
    // shared.
    const QString holding = writeHoldingSevenZip(programs.path(), session.databasePath());
    QVERIFY(!holding.isEmpty());
    const QString stock = SevenZipProcess::Program;
    // The program is a static setting; the guard puts it back even when a check below returns
    // early, or the following tests would go on using the script.
    const auto restore = qScopeGuard([&stock] { SevenZipProcess::Program = stock; });
    // Changed just before the download, which is the part under test.
    SevenZipProcess::Program = holding;

    QVERIFY(session.download());

    // Without this check the test could pass with no package ever held, and would then say nothing
    // about seals running side by side.
    QVERIFY2(QFileInfo::exists(holding + QStringLiteral(".held")), "no package was held");
    // If the download waited for each seal before it fetched the next mail, the second row would
    // never come, the script would give up and the first mail would be recorded here.
    QCOMPARE(session.custodyRowsContaining(QStringLiteral("|Mail not downloaded")), QStringList());
    QCOMPARE(session.custodyRowsContaining(QStringLiteral("|Mail downloaded|")).size(),
             mail.size());
    // The ids grow with the date and the download goes from new to old. Each id appears once, so
    // no mail's records are mixed with another's.
    QCOMPARE(mailRunsOfRows(session.custodyRows()), QStringList({"5", "4", "3", "2", "1"}));
    QList<QByteArray> saved = session.evidenceFiles(QStringLiteral(".eml"));
    std::sort(saved.begin(), saved.end());
    std::sort(mail.begin(), mail.end());
    QCOMPARE(saved, mail);
}

std::unique_ptr<MailSession> TestMailController::relayedAndMarked(const QString &protocol,
                                                                  const DroppingRelay &relay,
                                                                  const QString &caFile)
{
    const bool pop3 = protocol == Pop3;
    auto session = std::make_unique<MailSession>(*m_server, protocol, m_server->password());
    // Set before open(), so the login and the listing pass through the relay like the download.
    session->configuration().mailPort = relay.port();
    if (!session->open(caFile))
        return nullptr;
    session->login();
    // POP3 needs the whole of day 20 between its bounds; IMAP lists day 8 as a day.
    if (pop3)
        session->list(utc(20, 0), utc(21, 0));
    else
        session->list(utc(8), utc(8));
    // All three, the two small mails and the big one between them.
    for (const QString &subject : RelayedSubjects)
        session->mark(pop3 ? subject + Pop3Suffix : subject);
    return session;
}

int TestMailController::wholeMessageFetches(const QString &protocol) const
{
    const bool pop3 = protocol == Pop3;
    int fetches = 0;
    // Read from the commands the server logged. The brackets are empty when a whole message is
    // asked for, so a request for headers alone does not count. The number covers all tests so
    // far: callers take the difference.
    for (const QString &commands : m_server->clientCommands(pop3 ? QStringLiteral("pop3")
                                                                 : QStringLiteral("imap")))
        fetches += int(commands.count(pop3 ? QLatin1String("RETR ") : QLatin1String("BODY.PEEK[]")));
    return fetches;
}

// Two protocols and two kinds of relay, four rows.
void TestMailController::droppedConnectionIsOpenedAgain_data()
{
    QTest::addColumn<QString>("protocol");
    QTest::addColumn<bool>("everyConnection");
    for (const QString &protocol : {Imap, Pop3}) {
        // The drop once: the message in flight comes on the next connection.
        QTest::addRow("%s, dropped once", qPrintable(protocol)) << protocol << false;
        // Every connection drops inside the big message: it fails after the
        // last retry, the small ones still come.
        QTest::addRow("%s, dropped every time", qPrintable(protocol)) << protocol << true;
    }
}

// The relay hangs up inside the big message, after the server has sent a
// million bytes on the connection.
void TestMailController::droppedConnectionIsOpenedAgain()
{
    QFETCH(QString, protocol);
    QFETCH(bool, everyConnection);
    const bool pop3 = protocol == Pop3;
    // The relay goes first: the session's last words to the server would wait
    // for a relay that this thread, blocked in them, no longer serves.
    std::unique_ptr<MailSession> session;
    // The relay stands in front of the service that belongs to the protocol, and counts what the
    // server sends on each connection.
    DroppingRelay relay(pop3 ? m_server->pop3sPort() : m_server->imapsPort(), DropAfterBytes,
                        everyConnection ? DroppingRelay::Drops::Every
                                        : DroppingRelay::Drops::Once);
    QVERIFY(relay.listen());
    session = relayedAndMarked(protocol, relay, m_server->caFile());
    QVERIFY(session);
    QCOMPARE(session->controller()->selected(), QStringLiteral("3"));
    // Taken after the login and the listing, so the difference later on is the download's alone.
    const int fetchesBefore = wholeMessageFetches(protocol);
    // What the window's progress popup showed.
    QStringList shown;
    MailController *controller = session->controller();
    // Collected as they come, since progress() keeps just the latest text.
    connect(controller, &MailController::progressChanged, controller,
            [&shown, controller] { shown << controller->progress(); });
    const QString folder = pop3 ? QString() : Relayed;
    const QString big = pop3 ? QStringLiteral("Big") + Pop3Suffix : QStringLiteral("Big");

    QVERIFY(session->download());

    QVERIFY(relay.dropCount() > 0);
    const QStringList lost = session->custodyRowsContaining(QStringLiteral("|Mail connection lost"));
    // The text stops after the folder, so the rows of all ids are found.
    const QStringList retries = session->custodyRowsContaining(
        QStringLiteral("|Mail fetched again on a new connection (folder \"%1\"").arg(folder));
    const QStringList failed = session->custodyRowsContaining(QStringLiteral("|Mail not downloaded"));
    QList<QByteArray> stored;
    for (const QString &subject : RelayedSubjects) {
        const QString listed = pop3 ? subject + Pop3Suffix : subject;
        // The big mail is expected in the packages unless every connection drops.
        if (!everyConnection || listed != big)
            stored << readFile(m_paths.value(listed));
    }
    QList<QByteArray> saved = session->evidenceFiles(QStringLiteral(".eml"));
    std::sort(stored.begin(), stored.end());
    std::sort(saved.begin(), saved.end());
    QCOMPARE(saved, stored);
    QCOMPARE(session->custodyRowsContaining(QStringLiteral("|Mail downloaded|")).size(),
             stored.size());
    // The first retry waits one second and says so in the popup.
    QVERIFY2(shown.contains(QLatin1String("Mail connection lost, trying again in 1 s (1 of 3)")),
             qPrintable(shown.join(QLatin1Char('\n'))));
    if (!everyConnection) {
        // One loss and one retry that brought the message.
        QCOMPARE(lost.size(), 1);
        QCOMPARE(retries.size(), 1);
        QVERIFY2(retries.first().contains(QLatin1String("), retry 1 of 3: downloaded|")),
                 qPrintable(retries.first()));
        QVERIFY(failed.isEmpty());
        // Only the message in flight came twice: nothing sealed was fetched again.
        QCOMPARE(wholeMessageFetches(protocol) - fetchesBefore, RelayedSubjects.size() + 1);
        return;
    }
    QCOMPARE(failed.size(), 1);
    // Cut out between "server id " and the closing bracket; the following checks use it to pick
    // the big mail's rows from the others.
    const QString bigId = failed.first().section(QLatin1String("server id "), 1).section(')', 0, 0);
    const QString bigRows = QStringLiteral("(folder \"%1\", server id %2)").arg(folder, bigId);
    // The row names the message's address, by which the acquisition report
    // tells it from the rows of the retries, which name none.
    const QString address = TableChainOfCustody::notDownloadedMailUrl(
        pop3, session->configuration().mailServer, session->configuration().mailPort, folder,
        bigId);
    QVERIFY2(failed.first().endsWith(QLatin1Char('|') + address), qPrintable(failed.first()));
    // The last column holds an address and is empty in these rows, so they end with the separator.
    for (const QString &row : lost + retries)
        QVERIFY2(row.endsWith(QLatin1Char('|')), qPrintable(row));
    // The loss is recorded once for the mail, however many retries drop after it.
    QCOMPARE(lost.filter(bigRows).size(), 1);
    const QStringList bigRetries = retries.filter(bigRows);
    QCOMPARE(bigRetries.size(), 3);
    // The rows come in the order of the retries, numbered from 1, and none of them says that the
    // message came.
    for (int retry = 1; retry <= 3; ++retry) {
        const QString row = bigRetries.at(retry - 1);
        QVERIFY2(row.contains(QStringLiteral("retry %1 of 3: ").arg(retry))
                     && !row.contains(QLatin1String(": downloaded|")),
                 qPrintable(row));
    }
    // The pauses grow, from 1 s before the first retry to 4 s before the third and last.
    QVERIFY(shown.contains(QLatin1String("Mail connection lost, trying again in 4 s (3 of 3)")));
    QVERIFY2(failed.first().contains(QLatin1String("message fetch failed")),
             qPrintable(failed.first()));
    // The window's chain-of-custody table lists it as well, and the count at the end.
    const QStringList listed = listedDescriptions(*session->quillon()->eventModel());
    // Told once for the mail, not once for each retry.
    QCOMPARE(listed.filter(QStringLiteral("Mail not downloaded ") + bigRows).size(), 1);
    QCOMPARE(listed.filter(QStringLiteral("Mail download ended: 1 of 3 marked mails not "
                                          "downloaded"))
                 .size(),
             1);
    QVERIFY(!session->quillon()->isBusy());
}

// After the drop the relay leads to a server that refuses the account: the
// credentials are refused once and never offered again, by no retry and no
// later message.
void TestMailController::refusedCredentialsAreNotOfferedAgain_data()
{
    QTest::addColumn<QString>("protocol");
    for (const QString &protocol : {Imap, Pop3})
        QTest::newRow(qPrintable(protocol)) << protocol;
}

void TestMailController::refusedCredentialsAreNotOfferedAgain()
{
    QFETCH(QString, protocol);
    const bool pop3 = protocol == Pop3;
    // A second server with a login of its own: the session's password is not valid there.
    DovecotServer refusing;
    QVERIFY2(refusing.start(), qPrintable(refusing.errorString()));
    QTemporaryDir roots;
    QVERIFY(roots.isValid());
    const QString caFile = roots.filePath(QStringLiteral("roots.pem"));
    // Both roots in one file, so that the connection to the second server gets through its
    // certificate check and it is the password that is refused.
    QVERIFY(writeFile(caFile, readFile(m_server->caFile()) + readFile(refusing.caFile())));
    std::unique_ptr<MailSession> session;
    DroppingRelay relay(pop3 ? m_server->pop3sPort() : m_server->imapsPort(), DropAfterBytes,
                        DroppingRelay::Drops::Once);
    QVERIFY(relay.listen());
    // From the drop on, new connections lead to the other server; the session itself still sees
    // the same address and port.
    connect(&relay, &DroppingRelay::dropped, &relay, [&] {
        relay.setServerPort(pop3 ? refusing.pop3sPort() : refusing.imapsPort());
    });
    session = relayedAndMarked(protocol, relay, caFile);
    QVERIFY(session);
    QCOMPARE(session->controller()->selected(), QStringLiteral("3"));

    QVERIFY(session->download());

    QCOMPARE(relay.dropCount(), 1);
    const QStringList retries =
        session->custodyRowsContaining(QStringLiteral("|Mail fetched again on a new connection"));
    // A refusal ends the retries: there is no second and third as after a mere loss of connection.
    QCOMPARE(retries.size(), 1);
    // The server's own answer says why.
    QVERIFY2(retries.first().contains(QLatin1String("retry 1 of 3: connect failed: "
                                                    "Authentication error: "))
                 && retries.first().contains(QLatin1String("Authentication failed.")),
             qPrintable(retries.first()));
    const QStringList failed = session->custodyRowsContaining(QStringLiteral("|Mail not downloaded"));
    // These mails failed without another attempt to sign in.
    const QStringList notOffered = failed.filter(QLatin1String("they are not offered again"));
    const int sealed =
        int(session->custodyRowsContaining(QStringLiteral("|Mail downloaded|")).size());
    // Every marked mail is accounted for, either sealed or recorded as not downloaded.
    QCOMPARE(failed.size() + sealed, 3);
    // One failed by the refusal itself; each of the others names the refusal as its reason.
    QCOMPARE(notOffered.size(), failed.size() - 1);
    // The server may write its log a little later, so the line is waited for before it is counted.
    QTRY_VERIFY(refusing.log().contains(QLatin1String("auth failed")));
    QCOMPARE(refusing.log().count(QLatin1String("auth failed")), 1);
    QVERIFY2(refusing.log().contains(QLatin1String("auth failed, 1 attempts")),
             qPrintable(refusing.log()));
}

// Stop pressed while a retry is waited for: the wait ends, the message is
// recorded as not downloaded, and the download ends there.
void TestMailController::stopDuringRetryPause()
{
    std::unique_ptr<MailSession> session;
    // Would drop again and again, so a retry in spite of the stop would show as a second drop.
    DroppingRelay relay(m_server->imapsPort(), DropAfterBytes, DroppingRelay::Drops::Every);
    QVERIFY(relay.listen());
    session = relayedAndMarked(Imap, relay, m_server->caFile());
    QVERIFY(session);
    MailController *controller = session->controller();
    // The loss is reported when the pause begins, so the stop arrives inside it.
    connect(controller, &MailController::progressChanged, controller, [controller] {
        if (controller->progress().startsWith(QLatin1String("Mail connection lost")))
            controller->requestStop();
    });

    QVERIFY(session->download());

    QCOMPARE(relay.dropCount(), 1);
    const QStringList failed = session->custodyRowsContaining(QStringLiteral("|Mail not downloaded"));
    // Just the message that was waited for is recorded this way; the mail marked after it gets no
    // such row.
    QCOMPARE(failed.size(), 1);
    QVERIFY2(failed.first().contains(QLatin1String("): stopped before it was fetched again|")),
             qPrintable(failed.first()));
    // No retry was made, and so none is recorded.
    QVERIFY(session->custodyRowsContaining(QStringLiteral("|Mail fetched again")).isEmpty());
    QVERIFY(!controller->canStop());
    QVERIFY(!session->quillon()->isBusy());
}

void TestMailController::accountLeftAsItWas()
{
    // By now many mails have been listed and downloaded. Reading must not mark them as seen, so
    // the flags still have to be those taken before the first login.
    QCOMPARE(m_server->maildir().flagState(), m_flags);
}

void TestMailController::passwordInNoLog()
{
    const QString password = m_server->password();
    // Covers the messages of every test before this one, failed logins and lost connections
    // included.
    for (const QString &message : m_log->messages())
        QVERIFY2(!message.contains(password), qPrintable(message));
}

// The paths of the files that hold the given bytes. Returned as a list, so a failed comparison
// names the files and not just their number.
QStringList TestMailController::allFilesWith(const QString &folder, const QByteArray &text) const
{
    QStringList holding;
    // Hidden files and folders too: a secret there is stored all the same.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (readFile(path).contains(text))
            holding << path;
    }
    return holding;
}

QTEST_MAIN(TestMailController)
#include "tst_mailcontroller.moc"
