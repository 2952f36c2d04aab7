/*
 * Runs IMAP and POP3 clients against a real Dovecot server that is filled with a fixed set of
 * messages, and checks that what comes back matches what was stored. The setup writes the messages
 * to the maildir, remembers their bytes as the files hold them, and then starts the server. The
 * tests sign in, list, search and fetch through the mailbox objects, and compare the results with
 * those bytes or with a direct parse of them. The server, its log, the captured program log and
 * the collected error texts are shared by the tests. The last test searches what the earlier ones
 * left there, so the order of the tests matters.
 */
#include "mailtransport/imapmailbox.h"
#include "mailtransport/mimedocument.h"
#include "mailtransport/pop3mailbox.h"

#include "dovecotserver.h"
#include "droppingrelay.h"
#include "heldport.h"
#include "logcapture.h"
#include "otherthread.h"
#include "testcertificateauthority.h"
#include "testfiles.h"

#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// The name under which the server lists the messages that the setup adds with an empty folder
// name.
const QString Inbox = QStringLiteral("INBOX");
// The umlaut makes the listing and the search carry a folder name that is not ASCII.
const QString Drafts = QStringLiteral("Entwürfe");
const QString OldMail = QStringLiteral("Old Mail");
const QString Archive = QStringLiteral("Archive");
// The dot separates levels of the hierarchy. Only this child is created with a message, so Archive
// exists merely as its parent: it is listed, but cannot be opened.
const QString Archive2024 = QStringLiteral("Archive.2024");
const QString Locked = QStringLiteral("Locked");
// Holds one message far larger than what the relay lets through on a connection.
const QString Dropped = QStringLiteral("Dropped");
// Large enough for sign-in and search to pass through the relay, and well below the 5242926 body
// bytes of big(), so that the break falls inside the message.
constexpr qint64 DropAfterBytes = 1000000;
// The explicit length is needed because the data contains a zero byte; without it the array would
// end there and the last bytes would be lost.
const QByteArray Logo = QByteArray("\x89PNG\r\n\x1a\n fixture image bytes \x00\xff", 32);

// Gives a moment in March 2024. Noon keeps the calendar day the same in zones up to eleven hours
// either side of UTC, so searches by day do not depend on the zone in which the server runs.
QDateTime noonUtc(int day)
{
    return QDateTime(QDate(2024, 3, day), QTime(12, 0), Qt::UTC);
}

// Turns the line ends of a literal into those of a mail message. The input must hold bare line
// feeds only: text that already has CRLF would end up with a doubled carriage return.
QByteArray crlf(QByteArray text)
{
    return text.replace("\n", "\r\n");
}

// A plain message of five MiB.
QByteArray big()
{
    // Each line is 78 bytes with its CRLF, so the loop stops after 67217 lines, at 5242926 bytes,
    // the first size not below 5 MiB. The letter changes from line to line, so a lost or repeated
    // stretch shows in a comparison.
    QByteArray body;
    for (int line = 0; body.size() < 5 * 1024 * 1024; ++line)
        body += QByteArray(76, char('a' + line % 26)) + "\r\n";
    // Only the headers go through crlf(), because the body was built with CRLF already.
    return crlf("From: someone@example.org\nTo: bob@example.org\nSubject: Big\n"
                "Date: Sat, 09 Mar 2024 12:00:00 +0000\nMIME-Version: 1.0\n\n")
           + body;
}

// The headers must end with a line feed, since the MIME fields are appended directly to them. The
// empty line that separates headers from body is added here, and line ends are converted once for
// the whole message.
QByteArray plainMessage(const QByteArray &headers, const QByteArray &body)
{
    return crlf(headers + "MIME-Version: 1.0\nContent-Type: text/plain; charset=UTF-8\n\n" + body);
}

// The date is given as 13:00 at +0100, which is 12:00 UTC and so equals noonUtc(4). A reader that
// ignored the zone would be an hour off.
QByteArray greeting()
{
    return plainMessage("From: Anna Muster <anna@example.org>\n"
                        "To: Bob <bob@example.org>, carol@example.org\n"
                        "Subject: =?UTF-8?B?"
                            + QStringLiteral("Grüße aus Köln").toUtf8().toBase64()
                            + "?=\nDate: Mon, 04 Mar 2024 13:00:00 +0100\n",
                        "Hello Bob.\n");
}

// Text and HTML alternatives, the HTML in Latin-1 with an image it names by Content-ID.
QByteArray newsletter()
{
    // The related part, with the HTML and its image, is nested in the alternative part, so the
    // HTML is found only by descending two levels. In the HTML, =FC and =DF are the Latin-1 bytes
    // of ü and ß, and =3D stands for the equals sign.
    return crlf("From: News <news@example.org>\nTo: bob@example.org\nSubject: Newsletter\n"
                "Date: Tue, 05 Mar 2024 12:00:00 +0000\nMIME-Version: 1.0\n"
                "Content-Type: multipart/alternative; boundary=\"outer\"\n\n"
                "--outer\nContent-Type: text/plain; charset=us-ascii\n\nNews in plain text.\n"
                "--outer\nContent-Type: multipart/related; boundary=\"inner\"\n\n"
                "--inner\nContent-Type: text/html; charset=iso-8859-1\n"
                "Content-Transfer-Encoding: quoted-printable\n\n"
                "<html><body><p>Gr=FC=DFe</p><img src=3D\"cid:logo@example.org\"></body></html>\n"
                "--inner\nContent-Type: image/png\nContent-Transfer-Encoding: base64\n"
                "Content-ID: <logo@example.org>\n\n"
                + Logo.toBase64() + "\n--inner--\n--outer--\n");
}

// Lines starting with a dot, which POP3 must stuff and unstuff.
QByteArray undated()
{
    // On the wire the second line gets one more dot in front, and the line holding a single dot
    // becomes two; sent as it is, that line would end the message early. There is no Date field,
    // so the header has no date to read.
    return plainMessage("From: robot@example.org\nTo: bob@example.org\nSubject: Undated\n",
                        "First line.\n.hidden behind a dot\n..two dots\n.\nLast line.\n");
}

QByteArray early()
{
    // The Date field is present but cannot be parsed, unlike in undated(), where it is absent.
    // Both must read as a null date.
    return plainMessage("From: early@example.org\nTo: bob@example.org\nSubject: Early\n"
                        "Date: sometime soon\n",
                        "Too early.\n");
}

// Builds a message whose Date is noon UTC of the given day in March 2024. The C locale gives the
// English day and month names that mail dates require: day 5 becomes "Tue, 05 Mar 2024 12:00:00
// +0000".
QByteArray simple(const QByteArray &subject, int day)
{
    return plainMessage(
        "From: someone@example.org\nTo: bob@example.org\nSubject: " + subject + "\nDate: "
            + QLocale::c().toString(noonUtc(day), QStringLiteral("ddd, dd MMM yyyy")).toLatin1()
            + " 12:00:00 +0000\n",
        subject + " body.\n");
}

// Makes any bytes printable for a failed comparison. Bytes outside the unreserved set become
// percent codes, while spaces and line breaks stay, so the output keeps the line structure of the
// message. Different input always gives different text, since the percent sign is itself encoded.
QString bytesAsText(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toPercentEncoding(" \r\n"));
}

} // namespace

// Qt Test runs the private slots in the order of their declaration, and this class relies on it:
// signsIn() collects the error texts that passwordInNoLog() searches, and the checks of sent
// commands and logs cover more sessions the later they run. A new test that opens sessions belongs
// before passwordInNoLog().
class MailTransportTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void signsIn_data();
    void signsIn();
    void listsFoldersWithCounts();
    void searchCriteria_data();
    void searchCriteria();
    void searchesByReceivedDay_data();
    void searchesByReceivedDay();
    void refusesSearchOutsideOpenableFolders();
    void imapFetchesServerBytes();
    void pop3FetchesServerBytes();
    void readsFields_data();
    void readsFields();
    void headersOverBothProtocolsMatchDocument();
    void readsHtmlBody_data();
    void readsHtmlBody();
    void mailboxesChangeThreadBetweenCalls();
    void droppedConnectionIsOpenedAgain();
    void imapSessionsStayReadOnly();
    void pop3SessionsDeleteNothing();
    void passwordInNoLog();

private:
    // Gives the credentials that work for the given port. Tests that need a failing sign-in change
    // a single field of the copy they receive.
    MailAccount account(quint16 port) const;
    // A whole session as the mail acquisition runs one: the listing, every
    // folder's search, then each message's header and bytes.
    void readAllOverImap(QList<QByteArray> *messages);
    void readAllOverPop3(QList<QByteArray> *messages);
    // Compares without regard to order. The list is taken by value because it is sorted in place.
    void compareWithStored(QList<QByteArray> fetched, const QStringList &keys);
    QString subjectOf(const QByteArray &message) const;

    // Gathers messages for the whole run, so tests that count them compare with a count taken
    // beforehand.
    std::unique_ptr<LogCapture> m_log;
    std::unique_ptr<DovecotServer> m_server;
    // Must live as long as the tests run, because m_otherRoot is a path to a certificate made in
    // this folder, and the folder is removed with the object.
    QTemporaryDir m_otherCaFolder;
    // The root of a CA that signed nothing of the server's.
    QString m_otherRoot;
    // Maps a short key to the raw bytes of a message, read back from its file before the server
    // starts. The keys are the test's own names, not subjects or file names.
    QHash<QString, QByteArray> m_messages;
    // One entry for each row of signsIn(), empty where the sign-in succeeded.
    QStringList m_errors;
};

// Fills the maildir first and starts the server afterwards, so the stored bytes and file names are
// settled before a session can touch them. The log capture and the server object are created ahead
// of the first check, so cleanupTestCase() finds m_server set even if the setup stops halfway.
void MailTransportTest::initTestCase()
{
    m_log = std::make_unique<LogCapture>();
    m_server = std::make_unique<DovecotServer>();
    Maildir &maildir = m_server->maildir();
    // Maps each key to the path of the file that was written. The dates passed here are those the
    // server searches by; they are given apart from the Date header, so early() and undated() can
    // be found by day although neither has a readable date.
    const QHash<QString, QString> paths = {
        {QStringLiteral("early"),
         maildir.add(QString(), early(), noonUtc(3), false, QStringLiteral("S"))},
        {QStringLiteral("greeting"), maildir.add(QString(), greeting(), noonUtc(4), true)},
        {QStringLiteral("newsletter"),
         maildir.add(QString(), newsletter(), noonUtc(5), false, QStringLiteral("F"))},
        {QStringLiteral("undated"),
         maildir.add(QString(), undated(), noonUtc(6), false, QStringLiteral("S"))},
        {QStringLiteral("draft"), maildir.add(Drafts, simple("Entwurf", 4), noonUtc(4), false)},
        {QStringLiteral("old"),
         maildir.add(OldMail, simple("Old", 5), noonUtc(5), false, QStringLiteral("RS"))},
        {QStringLiteral("archived"),
         maildir.add(Archive2024, simple("Archived", 4), noonUtc(4), true)},
        {QStringLiteral("big"), maildir.add(Dropped, big(), noonUtc(9), false)},
    };
    // Names no command could carry back: skipped by the listing.
    QVERIFY(maildir.addFolder(QStringLiteral("Line\nBreak")));
    // Together with the folder before it, this makes two names containing a line break character,
    // which is why listsFoldersWithCounts() expects exactly two more warnings about folders left
    // out.
    QVERIFY(maildir.addFolder(QStringLiteral("Return\rName")));
    QVERIFY(maildir.addFolder(Locked));
    // As the files hold them: a session that moved one (\Recent lost) fails
    // its own check, not every comparison after it.
    for (auto it = paths.cbegin(); it != paths.cend(); ++it) {
        // An empty path means the message could not be written. Checking it by key names the
        // fixture at fault, where a later comparison would only show missing mail.
        QVERIFY2(!it.value().isEmpty(), qPrintable(it.key()));
        m_messages.insert(it.key(), readFile(it.value()));
    }
    // A second authority with a root of its own. The "unknown CA" row hands this root to the
    // client, so the file is readable and the certificate valid, but the server's chain does not
    // lead to it.
    TestCertificateAuthority otherCa(m_otherCaFolder.path());
    QVERIFY2(otherCa.createRoot(QStringLiteral("Unrelated Root")),
             qPrintable(otherCa.lastError()));
    m_otherRoot = otherCa.certificatePath(QString::fromLatin1(TestCertificateAuthority::RootName));
    QVERIFY2(m_server->start(), qPrintable(m_server->errorString()));
    // Listed, but the server can read nothing in it.
    QVERIFY(QFile::setPermissions(maildir.root() + QStringLiteral("/.") + Locked, {}));
}

// Stops the server first, then gives the owner back the rights that the setup took from the locked
// folder. Without them its contents could not be listed or removed by an ordinary user.
void MailTransportTest::cleanupTestCase()
{
    m_server->stop();
    // So that the temporary folder can go, whoever runs the test.
    QFile::setPermissions(m_server->maildir().root() + QStringLiteral("/.") + Locked,
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// The fields are filled by position: host, port, user, password, CA file. The host is the loopback
// address, so the server's certificate has to cover an address as well as the name used in the
// "host by name" row.
MailAccount MailTransportTest::account(quint16 port) const
{
    return MailAccount{QStringLiteral("127.0.0.1"), port, m_server->user(), m_server->password(),
                       m_server->caFile()};
}

// Parses the message on every call, so the result is the decoded subject as the document class
// reads it, not the raw header line.
QString MailTransportTest::subjectOf(const QByteArray &message) const
{
    return MimeDocument(message).header().subject;
}

void MailTransportTest::signsIn_data()
{
    QTest::addColumn<bool>("pop3");
    QTest::addColumn<QString>("change");
    // What the error text names, so that each row fails for its own reason.
    QTest::addColumn<QString>("errorPart");
    // Whether a new connection could help: only where none could be made.
    QTest::addColumn<int>("failure");
    using F = MailFailure;
    // An empty error text marks a change that must still sign in; signsIn() derives the expected
    // outcome from it. A row that should fail therefore needs a text here, or it would be tested
    // as a success.
    const QList<std::tuple<const char *, const char *, MailFailure>> changes = {
        {"none", "", F::None},
        {"host by name", "", F::None},
        {"wrong password", "Authentication error", F::Authentication},
        {"server down", "connecting socket", F::Connection},
        {"unknown CA", "Cannot verify certificate", F::Other},
        {"system roots only", "Cannot verify certificate", F::Other},
        {"host not in certificate", "Server identity", F::Other},
        {"unreadable CA file", "No certificate could be read from the CA file", F::Other},
        {"recent: user", "", F::None},
    };
    // Runs every change over both protocols, so the nine changes make eighteen rows and both
    // clients must report the same text and the same kind of failure.
    for (const bool pop3 : {false, true}) {
        for (const auto &[change, errorPart, failure] : changes)
            QTest::addRow("%s, %s", pop3 ? "POP3" : "IMAP", change)
                << pop3 << QString::fromLatin1(change) << QString::fromLatin1(errorPart)
                << int(failure);
    }
}

void MailTransportTest::signsIn()
{
    QFETCH(bool, pop3);
    QFETCH(QString, change);
    QFETCH(QString, errorPart);
    QFETCH(int, failure);
    // The one source for the expected outcome. It is compared with the result of connect(), with
    // isConnected() and with whether the error text is empty.
    const bool succeeds = errorPart.isEmpty();
    HeldPort closedPort;
    // Starts from an account that works and changes at most one field below, so a failure can be
    // traced to that field. The row "none" matches no branch and leaves the account as it is.
    MailAccount signIn = account(pop3 ? m_server->pop3sPort() : m_server->imapsPort());
    if (change == QLatin1String("host by name"))
        signIn.host = QStringLiteral("localhost");
    else if (change == QLatin1String("wrong password"))
        signIn.password = QStringLiteral("not-") + signIn.password;
    else if (change == QLatin1String("server down"))
        signIn.port = closedPort.port();
    else if (change == QLatin1String("unknown CA"))
        signIn.caFile = m_otherRoot;
    else if (change == QLatin1String("system roots only"))
        signIn.caFile.clear();
    else if (change == QLatin1String("host not in certificate"))
        signIn.host = QString::fromLatin1(DovecotServer::UncertifiedAddress);
    else if (change == QLatin1String("unreadable CA file"))
        signIn.caFile += QStringLiteral(".missing");
    else if (change == QLatin1String("recent: user"))
        signIn.user = QStringLiteral("recent:") + signIn.user;

    const auto refusedLogins = [this, pop3] {
        return m_server->refusedSignIns(pop3 ? QStringLiteral("pop3") : QStringLiteral("imap"));
    };
    // The server's log covers all rows so far, so the refusals are counted before this sign-in and
    // compared as a difference afterwards.
    const QStringList refusedBefore = refusedLogins();
    ImapMailbox imap;
    Pop3Mailbox pop;
    const bool connected = pop3 ? pop.connect(signIn) : imap.connect(signIn);
    const QString error = pop3 ? pop.lastError() : imap.lastError();
    // Kept for passwordInNoLog(). It is stored ahead of the checks, because a failing check
    // returns from the function and the text would be missing there.
    m_errors << error;
    QCOMPARE(connected, succeeds);
    QCOMPARE(pop3 ? pop.isConnected() : imap.isConnected(), succeeds);
    // For a row that succeeds, errorPart is empty and contained in any text, so the second
    // condition does the work: the error must be empty. For a failing row the text must hold the
    // expected part.
    QVERIFY2(error.contains(errorPart) && error.isEmpty() == succeeds, qPrintable(error));
    QCOMPARE(int(pop3 ? pop.lastFailure() : imap.lastFailure()), failure);
    // A refused password is offered once, not once per mechanism and again by LOGIN.
    if (failure == int(MailFailure::Authentication)) {
        // The server writes its log on its own time, so the count is polled until it has grown by
        // one. A client that tried a second mechanism would make it grow further or show more than
        // one attempt in the line.
        QTRY_COMPARE(refusedLogins().size(), refusedBefore.size() + 1);
        QVERIFY2(refusedLogins().last().contains(QLatin1String("auth failed, 1 attempts")),
                 qPrintable(refusedLogins().last()));
        // The server's own words, not only VMime's "Authentication error".
        QVERIFY2(error.contains(QLatin1String("Authentication failed.")), qPrintable(error));
    }
    // The user name reaches the server as given.
    if (succeeds)
        QTRY_VERIFY(m_server->log().contains(QStringLiteral("Login: user=<%1>").arg(signIn.user)));
}

void MailTransportTest::listsFoldersWithCounts()
{
    ImapMailbox imap;
    QVERIFY2(imap.connect(account(m_server->imapsPort())), qPrintable(imap.lastError()));
    // Returns how many captured messages contain the text. Earlier tests may have caused the same
    // warnings, so the two counts below are taken before the listing and only the increase is
    // checked.
    const auto warnings = [this](const char *text) {
        return m_log->messagesContaining(QLatin1String(text)).size();
    };
    const qsizetype leftOut = warnings("Left out an IMAP folder");
    const qsizetype uncounted = warnings("could not be counted");
    QList<MailFolder> folders;
    QVERIFY2(imap.listFolders(&folders), qPrintable(imap.lastError()));
    // Keyed by name, so the comparison does not depend on the order in which the server lists its
    // folders.
    QMap<QString, QPair<bool, int>> listed;
    for (const MailFolder &folder : folders)
        listed.insert(folder.name, {folder.selectable, folder.messageCount});
    // The count tells three cases apart: Archive cannot be opened and has 0, Locked can be opened
    // by its flags but has -1 because counting failed, and the others have their real number. A
    // folder that cannot be counted must not make the whole listing fail.
    const QMap<QString, QPair<bool, int>> expected = {
        {Inbox, {true, 4}},    {Drafts, {true, 1}},      {OldMail, {true, 1}},
        {Archive, {false, 0}}, {Archive2024, {true, 1}}, {Locked, {true, -1}},
        {Dropped, {true, 1}},
    };
    QCOMPARE(listed, expected);
    QCOMPARE(warnings("Left out an IMAP folder"), leftOut + 2);
    QCOMPARE(warnings("could not be counted"), uncounted + 1);
}

// The last day is included in the search, while IMAP's BEFORE excludes its date, so the criteria
// must name the day after. For 4 to 5 March that is "BEFORE 06-Mar-2024"; the rows for the new
// year and the leap day check that this step carries into the next month or year.
void MailTransportTest::searchCriteria_data()
{
    QTest::addColumn<QDate>("firstDay");
    QTest::addColumn<QDate>("lastDay");
    QTest::addColumn<QString>("criteria");
    QTest::newRow("two days") << QDate(2024, 3, 4) << QDate(2024, 3, 5)
                              << QStringLiteral("SINCE 04-Mar-2024 BEFORE 06-Mar-2024");
    QTest::newRow("one day") << QDate(2024, 5, 9) << QDate(2024, 5, 9)
                             << QStringLiteral("SINCE 09-May-2024 BEFORE 10-May-2024");
    QTest::newRow("new year") << QDate(2023, 12, 31) << QDate(2023, 12, 31)
                              << QStringLiteral("SINCE 31-Dec-2023 BEFORE 01-Jan-2024");
    QTest::newRow("leap day") << QDate(2024, 2, 28) << QDate(2024, 2, 29)
                              << QStringLiteral("SINCE 28-Feb-2024 BEFORE 01-Mar-2024");
}

void MailTransportTest::searchCriteria()
{
    QFETCH(QDate, firstDay);
    QFETCH(QDate, lastDay);
    QFETCH(QString, criteria);
    // IMAP's month names are English whatever the interface's language.
    const QLocale before;
    // With German as the default, a month name taken from the default locale would come out as
    // "Mai" or "Dez" and fail the rows for May and December.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const QString text = ImapMailbox::searchCriteria(firstDay, lastDay);
    // Restored before the comparison, because a failing QCOMPARE returns at once and would leave
    // German set for the tests that follow.
    QLocale::setDefault(before);
    QCOMPARE(text, criteria);
}

// The numbers are days in March 2024, both included. "Early" and "Undated" are expected in the
// range from 3 to 6 although their headers give no usable date: the search goes by the time the
// server received a message, which the setup set for each.
void MailTransportTest::searchesByReceivedDay_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<int>("firstDay");
    QTest::addColumn<int>("lastDay");
    QTest::addColumn<QStringList>("subjects");
    const QString greetingSubject = QStringLiteral("Grüße aus Köln");
    QTest::newRow("inbox, 4 to 5 March")
        << Inbox << 4 << 5 << QStringList{greetingSubject, QStringLiteral("Newsletter")};
    QTest::newRow("inbox, 4 March") << Inbox << 4 << 4 << QStringList{greetingSubject};
    QTest::newRow("inbox, 3 to 6 March")
        << Inbox << 3 << 6
        << QStringList{QStringLiteral("Early"), greetingSubject, QStringLiteral("Newsletter"),
                       QStringLiteral("Undated")};
    QTest::newRow("inbox, none") << Inbox << 1 << 2 << QStringList();
    QTest::newRow("non-ASCII folder")
        << Drafts << 4 << 5 << QStringList{QStringLiteral("Entwurf")};
    QTest::newRow("spaced folder, none") << OldMail << 4 << 4 << QStringList();
    QTest::newRow("spaced folder") << OldMail << 5 << 5 << QStringList{QStringLiteral("Old")};
    // The parent Archive cannot be opened, but that must not keep its child from being searched.
    QTest::newRow("child of a parent that cannot open")
        << Archive2024 << 3 << 5 << QStringList{QStringLiteral("Archived")};
}

// The search yields only UIDs, so each one is turned into a subject through fetchHeader() on the
// same connection. This also shows that the UIDs are valid for fetching in that folder.
void MailTransportTest::searchesByReceivedDay()
{
    QFETCH(QString, folder);
    QFETCH(int, firstDay);
    QFETCH(int, lastDay);
    QFETCH(QStringList, subjects);
    ImapMailbox imap;
    QVERIFY2(imap.connect(account(m_server->imapsPort())), qPrintable(imap.lastError()));
    QList<quint32> uids;
    QVERIFY2(imap.search(folder, QDate(2024, 3, firstDay), QDate(2024, 3, lastDay), &uids),
             qPrintable(imap.lastError()));
    QStringList found;
    for (const quint32 uid : std::as_const(uids)) {
        MailHeader header;
        QVERIFY2(imap.fetchHeader(folder, uid, &header), qPrintable(imap.lastError()));
        found << header.subject;
    }
    // Both lists are sorted because the test asks which messages are found, not in what order.
    found.sort();
    subjects.sort();
    QCOMPARE(found, subjects);
}

// Covers a folder that exists but cannot be opened and one that does not exist. Both must fail
// with an error naming the folder, so a caller can tell them from a search that found nothing,
// which succeeds with an empty list.
void MailTransportTest::refusesSearchOutsideOpenableFolders()
{
    ImapMailbox imap;
    QVERIFY2(imap.connect(account(m_server->imapsPort())), qPrintable(imap.lastError()));
    for (const QString &folder : {Archive, QStringLiteral("Nowhere")}) {
        // Filled with a value beforehand, so the check below proves that a failed search clears
        // the list and does not leave old UIDs to be used by mistake.
        QList<quint32> uids{7};
        QVERIFY(!imap.search(folder, QDate(2024, 3, 1), QDate(2024, 3, 31), &uids));
        QVERIFY(uids.isEmpty());
        QVERIFY2(imap.lastError().contains(folder), qPrintable(imap.lastError()));
        QByteArray bytes;
        QVERIFY(!imap.fetchMessage(folder, 1, &bytes));
    }
    QByteArray bytes;
    // The folder can be opened here, but no message has this UID. That too must be reported as a
    // failure, not as an empty message.
    QVERIFY(!imap.fetchMessage(Inbox, 999, &bytes));
    QVERIFY(!imap.lastError().isEmpty());
}

// The checks in here return only from this helper, so the caller goes on after a failure and has
// to ask QTest::currentTestFailed() before it relies on the list.
void MailTransportTest::readAllOverImap(QList<QByteArray> *messages)
{
    ImapMailbox imap;
    QVERIFY2(imap.connect(account(m_server->imapsPort())), qPrintable(imap.lastError()));
    QList<MailFolder> folders;
    QVERIFY2(imap.listFolders(&folders), qPrintable(imap.lastError()));
    for (const MailFolder &folder : std::as_const(folders)) {
        // Leaves out Archive, which cannot be opened, and Locked, whose count is -1. Searching
        // either would fail and end the session early.
        if (!folder.selectable || folder.messageCount < 0)
            continue;
        QList<quint32> uids;
        // The range takes in the whole of March 2024, and the fixtures were received between the
        // 3rd and the 9th, so every message in the remaining folders is found: eight in all, four
        // of them in the inbox.
        QVERIFY2(imap.search(folder.name, QDate(2024, 3, 1), QDate(2024, 3, 31), &uids),
                 qPrintable(imap.lastError()));
        for (const quint32 uid : std::as_const(uids)) {
            MailHeader header;
            QVERIFY2(imap.fetchHeader(folder.name, uid, &header), qPrintable(imap.lastError()));
            QByteArray bytes;
            QVERIFY2(imap.fetchMessage(folder.name, uid, &bytes), qPrintable(imap.lastError()));
            messages->append(bytes);
        }
    }
}

void MailTransportTest::readAllOverPop3(QList<QByteArray> *messages)
{
    Pop3Mailbox pop;
    QVERIFY2(pop.connect(account(m_server->pop3sPort())), qPrintable(pop.lastError()));
    // Starts at a value no mailbox can have, so a call that reported success without setting it
    // would fail the comparison with the number of ids.
    int count = -1;
    QVERIFY2(pop.messageCount(&count), qPrintable(pop.lastError()));
    QStringList uidls;
    QVERIFY2(pop.uidls(&uidls), qPrintable(pop.lastError()));
    QCOMPARE(uidls.size(), count);
    for (const QString &uidl : std::as_const(uidls)) {
        MailHeader header;
        QVERIFY2(pop.fetchHeader(uidl, &header), qPrintable(pop.lastError()));
        QByteArray bytes;
        QVERIFY2(pop.fetchMessage(uidl, &bytes), qPrintable(pop.lastError()));
        messages->append(bytes);
    }
    // Asked last, to show that the session is still usable after all messages were fetched.
    QVERIFY(pop.isAlive());
}

// Both lists are sorted by their bytes, which pairs equal messages whatever order they were
// fetched in. The sizes are compared first, because the loop indexes both lists by the size of
// one. An unknown key yields an empty message and so shows up as a difference.
void MailTransportTest::compareWithStored(QList<QByteArray> fetched, const QStringList &keys)
{
    QList<QByteArray> stored;
    for (const QString &key : keys)
        stored << m_messages.value(key);
    std::sort(fetched.begin(), fetched.end());
    std::sort(stored.begin(), stored.end());
    QCOMPARE(fetched.size(), stored.size());
    for (int i = 0; i < stored.size(); ++i)
        QCOMPARE(bytesAsText(fetched.at(i)), bytesAsText(stored.at(i)));
}

void MailTransportTest::imapFetchesServerBytes()
{
    QList<QByteArray> fetched;
    readAllOverImap(&fetched);
    // A failed check in the helper does not end this function. Comparing a partly filled list
    // would only add a misleading second failure.
    if (!QTest::currentTestFailed())
        compareWithStored(fetched, m_messages.keys());
}

void MailTransportTest::pop3FetchesServerBytes()
{
    QList<QByteArray> fetched;
    readAllOverPop3(&fetched);
    if (QTest::currentTestFailed())
        return;
    // POP3 knows no folders and gives access to the inbox alone, so four of the eight stored
    // messages are expected.
    compareWithStored(fetched, {QStringLiteral("early"), QStringLiteral("greeting"),
                                QStringLiteral("newsletter"), QStringLiteral("undated")});
    // A new session for the unknown id. The error must name that id, so that a caller with many
    // messages can tell which one was missing.
    Pop3Mailbox pop;
    QVERIFY2(pop.connect(account(m_server->pop3sPort())), qPrintable(pop.lastError()));
    QByteArray none;
    QVERIFY(!pop.fetchMessage(QStringLiteral("no-such-uidl"), &none));
    QVERIFY(pop.lastError().contains(QLatin1String("no-such-uidl")));
}

// The sender is expected as the bare address, the receivers as a list with display names where
// they are given. A null QDateTime stands for a date that is missing or cannot be read.
void MailTransportTest::readsFields_data()
{
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QString>("sender");
    QTest::addColumn<QString>("receivers");
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QDateTime>("date");
    QTest::newRow("named mailboxes, encoded subject, zone")
        << greeting() << QStringLiteral("anna@example.org")
        << QStringLiteral("Bob <bob@example.org>, carol@example.org")
        << QStringLiteral("Grüße aus Köln") << noonUtc(4);
    QTest::newRow("multipart") << newsletter() << QStringLiteral("news@example.org")
                               << QStringLiteral("bob@example.org") << QStringLiteral("Newsletter")
                               << noonUtc(5);
    QTest::newRow("no date") << undated() << QStringLiteral("robot@example.org")
                             << QStringLiteral("bob@example.org") << QStringLiteral("Undated")
                             << QDateTime();
    QTest::newRow("unreadable date")
        << early() << QStringLiteral("early@example.org") << QStringLiteral("bob@example.org")
        << QStringLiteral("Early") << QDateTime();
    // The raw UTF-8 subject has no encoded words at all. The group's name is dropped and its
    // members are listed like other receivers. 23:30 at -0500 on 31 December is 04:30 UTC on 1
    // January, so the day and the year change as well.
    QTest::newRow("raw UTF-8 header, group, west of UTC")
        << plainMessage("From: =?UTF-8?Q?J=C3=BCrgen?= <j@example.org>\n"
                        "To: Team: ann@example.org, ben@example.org;\n"
                        "Subject: "
                            + QStringLiteral("Grüße, roh").toUtf8()
                            + "\n"
                              "Date: Sun, 31 Dec 2023 23:30:00 -0500\n",
                        "Body.\n")
        << QStringLiteral("j@example.org") << QStringLiteral("ann@example.org, ben@example.org")
        << QStringLiteral("Grüße, roh") << QDateTime(QDate(2024, 1, 1), QTime(4, 30), Qt::UTC);
    // No converter knows the charset: the words keep their bytes, the other
    // fields stay readable.
    QTest::newRow("unknown charset")
        << plainMessage("From: =?UTG-8?B?SsO8cmdlbg==?=@example.org\n"
                        "To: =?UTG-8?Q?B=C3=B6b?= <bob@example.org>\n"
                        "Subject: =?UTG-8?Q?Gr=C3=BC=C3=9Fe?=\n"
                        "Date: Mon, 04 Mar 2024 13:00:00 +0100\n",
                        "Body.\n")
        << QStringLiteral("Jürgen@example.org") << QStringLiteral("Böb <bob@example.org>")
        << QStringLiteral("Grüße") << noonUtc(4);
    // An address written without a domain reads as written, not with a domain
    // of the reading machine's; the addresses beside it keep theirs.
    QTest::newRow("no domain")
        << plainMessage("From: anna\nTo: anna, bob@example.org\nSubject: Local\n", "Body.\n")
        << QStringLiteral("anna") << QStringLiteral("anna, bob@example.org")
        << QStringLiteral("Local") << QDateTime();
    // As above, but with display names: "Bob <bob>" must keep both its name and its address
    // without a domain.
    QTest::newRow("named, no domain")
        << plainMessage("From: Anna <anna>\nTo: Bob <bob>, Carol <carol@example.org>\n"
                        "Subject: Named\n",
                        "Body.\n")
        << QStringLiteral("anna") << QStringLiteral("Bob <bob>, Carol <carol@example.org>")
        << QStringLiteral("Named") << QDateTime();
    // An empty group as the sender keeps its written form, since there is no address to show. In
    // the receivers the group name goes and the members stay, including "ann" without a domain.
    QTest::newRow("undisclosed recipients, group without domains")
        << plainMessage("From: undisclosed-recipients:;\nTo: Team: ann, ben@example.org;\n"
                        "Subject: Group\n",
                        "Body.\n")
        << QStringLiteral("undisclosed-recipients:;") << QStringLiteral("ann, ben@example.org")
        << QStringLiteral("Group") << QDateTime();
    // The same empty group that is kept as a sender gives an empty text as the receivers.
    QTest::newRow("empty group") << plainMessage("From: anna@example.org\n"
                                                 "To: undisclosed-recipients:;\nSubject: None\n",
                                                 "Body.\n")
                                 << QStringLiteral("anna@example.org") << QString()
                                 << QStringLiteral("None") << QDateTime();
    // Encoded words VMime throws on while parsing: no fields, and no crash.
    QTest::newRow("unparsable header") << QByteArray(":=??B?yEsyRJEksCWyRzGyhC?==??B?8J")
                                              + QByteArray(151, '\0') + QByteArray("+Ygw==?=")
                                       << QString() << QString() << QString() << QDateTime();
}

void MailTransportTest::readsFields()
{
    QFETCH(QByteArray, message);
    QFETCH(QString, sender);
    QFETCH(QString, receivers);
    QFETCH(QString, subject);
    QFETCH(QDateTime, date);
    const MailHeader header = MimeDocument(message).header();
    QCOMPARE(header.sender, sender);
    QCOMPARE(header.receivers, receivers);
    QCOMPARE(header.subject, subject);
    QCOMPARE(header.date, date);
    QCOMPARE(header.date.isNull(), date.isNull());
    // QDateTime compares moments in time, so a value in another zone could pass the comparison
    // above. The result must also be expressed in UTC, which is checked separately for dates that
    // exist.
    if (!date.isNull())
        QCOMPARE(header.date.timeSpec(), Qt::UTC);
}

// Fetches the headers alone over both protocols and compares them with those parsed from the
// complete stored messages, so a field that only reads correctly from a whole message would be
// noticed.
void MailTransportTest::headersOverBothProtocolsMatchDocument()
{
    ImapMailbox imap;
    Pop3Mailbox pop;
    QVERIFY2(imap.connect(account(m_server->imapsPort())), qPrintable(imap.lastError()));
    QVERIFY2(pop.connect(account(m_server->pop3sPort())), qPrintable(pop.lastError()));
    QList<quint32> uids;
    QVERIFY2(imap.search(Inbox, QDate(2024, 3, 1), QDate(2024, 3, 31), &uids),
             qPrintable(imap.lastError()));
    QStringList uidls;
    QVERIFY2(pop.uidls(&uidls), qPrintable(pop.lastError()));
    QList<MailHeader> headers;
    for (const quint32 uid : std::as_const(uids)) {
        MailHeader header;
        QVERIFY2(imap.fetchHeader(Inbox, uid, &header), qPrintable(imap.lastError()));
        headers << header;
    }
    for (const QString &uidl : std::as_const(uidls)) {
        MailHeader header;
        QVERIFY2(pop.fetchHeader(uidl, &header), qPrintable(pop.lastError()));
        headers << header;
    }
    // Four inbox messages, each read once over IMAP and once over POP3. Without this check an
    // empty list would pass the loop below.
    QCOMPARE(headers.size(), 8);
    for (const MailHeader &header : std::as_const(headers)) {
        // The subject serves as the key, which works because all fixtures have different subjects.
        // It needs no comparison of its own afterwards; a subject read wrongly finds no match and
        // fails the next check.
        const auto found =
            std::find_if(m_messages.cbegin(), m_messages.cend(), [&](const QByteArray &message) {
                return subjectOf(message) == header.subject;
            });
        QVERIFY2(found != m_messages.cend(), qPrintable(header.subject));
        const MailHeader whole = MimeDocument(found.value()).header();
        QCOMPARE(header.sender, whole.sender);
        QCOMPARE(header.receivers, whole.receivers);
        QCOMPARE(header.date, whole.date);
    }
}

// Each row lists texts the HTML must contain and texts it must not. An empty first list means that
// no HTML is expected at all.
void MailTransportTest::readsHtmlBody_data()
{
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QStringList>("contained");
    QTest::addColumn<QStringList>("absent");
    // The Latin-1 bytes must arrive as "Grüße", and the image reference must be replaced by the
    // image itself as a data URI, with no "cid:" left over.
    QTest::newRow("inline image, Latin-1")
        << newsletter()
        << QStringList{QStringLiteral("<p>Grüße</p>"),
                       QStringLiteral("<img src=\"data:image/png;base64,%1\">")
                           .arg(QString::fromLatin1(Logo.toBase64()))}
        << QStringList{QStringLiteral("cid:")};
    QTest::newRow("plain text only")
        << greeting() << QStringList() << QStringList{QStringLiteral("Hello")};
    // The quote in the changed type would end the src attribute if it were copied into the HTML,
    // and the rest would become an attribute of its own. The expected result uses the general type
    // application/octet-stream and holds nothing of the given one.
    QByteArray hostile = newsletter();
    hostile.replace("Content-Type: image/png", "Content-Type: image/x\"onerror=\"alert(1)");
    QTest::newRow("hostile object type")
        << hostile << QStringList{QStringLiteral("src=\"data:application/octet-stream;base64,")}
        << QStringList{QStringLiteral("onerror"), QStringLiteral("cid:")};
    // A reference whose id merely starts with the object's names another one.
    QByteArray prefixed = newsletter();
    // The HTML is still quoted-printable at this point, so both the text searched for and its
    // replacement write the equals sign as =3D.
    prefixed.replace(
        "<img src=3D\"cid:logo@example.org\">",
        "<img src=3D\"cid:logo@example.org.big\"><img src=3D\"cid:logo@example.org\">");
    // The longer reference has no matching part and must stay as written, while the shorter one is
    // replaced. The absent text ends with the closing quote, so it matches only the exact id and
    // not the longer one that remains.
    QTest::newRow("id prefix of another reference")
        << prefixed
        << QStringList{QStringLiteral(
                           "<img src=\"cid:logo@example.org.big\"><img src=\"data:image/png;base64,%1\">")
                           .arg(QString::fromLatin1(Logo.toBase64()))}
        << QStringList{QStringLiteral("cid:logo@example.org\"")};
}

void MailTransportTest::readsHtmlBody()
{
    QFETCH(QByteArray, message);
    QFETCH(QStringList, contained);
    QFETCH(QStringList, absent);
    const QString html = MimeDocument(message).htmlBody();
    for (const QString &text : std::as_const(contained))
        QVERIFY2(html.contains(text), qPrintable(html));
    for (const QString &text : std::as_const(absent))
        QVERIFY2(!html.contains(text), qPrintable(html));
    // A message without an HTML part gives an empty result; its plain text is not turned into
    // HTML.
    QCOMPARE(html.isEmpty(), contained.isEmpty());
}

// The acquisition signs in and lists on a pool thread, then downloads on
// its own thread: the objects hold nothing tied to the thread that made them.
void MailTransportTest::mailboxesChangeThreadBetweenCalls()
{
    ImapMailbox imap;
    Pop3Mailbox pop;
    bool signedIn = false;
    QList<quint32> uids;
    QStringList uidls;
    // The outcome goes into a variable and is checked back on the test's thread, since a failing
    // check inside the lambda would return only from the lambda. The chain stops at the first call
    // that fails.
    QVERIFY(runOnOtherThread([&] {
        signedIn = imap.connect(account(m_server->imapsPort()))
                   && pop.connect(account(m_server->pop3sPort()))
                   && imap.search(Inbox, QDate(2024, 3, 4), QDate(2024, 3, 4), &uids)
                   && pop.uidls(&uidls);
    }));
    QVERIFY2(signedIn, qPrintable(imap.lastError() + pop.lastError()));
    // Only the greeting was received on 4 March, so the message fetched below is known.
    QCOMPARE(uids.size(), 1);
    QByteArray fromImap;
    QVERIFY2(imap.fetchMessage(Inbox, uids.first(), &fromImap), qPrintable(imap.lastError()));
    QCOMPARE(fromImap, m_messages.value(QStringLiteral("greeting")));
    QByteArray fromPop;
    QVERIFY2(pop.fetchMessage(uidls.first(), &fromPop), qPrintable(pop.lastError()));
    // The order of the POP3 ids is not assumed, so whichever stored message the first id stands
    // for is accepted.
    QVERIFY(m_messages.values().contains(fromPop));
}

// A whole session changes no flag in the file names, \Recent included, and
// every session of the tests sent the read-only commands only.
// The relay hangs up inside the message: the failure says the connection is
// gone, and a new one brings the whole message.
void MailTransportTest::droppedConnectionIsOpenedAgain()
{
    DroppingRelay relay(m_server->imapsPort(), DropAfterBytes, DroppingRelay::Drops::Once);
    QVERIFY(relay.listen());
    ImapMailbox imap;
    QList<quint32> uids;
    QByteArray bytes;
    bool listed = false;
    // These start with the opposite of what is expected, so a run that never reached the fetch
    // cannot pass for a correct one.
    bool fetchedOnDroppedConnection = true;
    bool fetchedAgain = false;
    MailFailure failure = MailFailure::None;
    QVERIFY(runOnOtherThread(
        [&] {
            // Connecting and searching stay below the relay's limit and must succeed. Exactly one
            // UID is required, because it is used for both fetches.
            listed = imap.connect(account(relay.port()))
                     && imap.search(Dropped, noonUtc(9).date(), noonUtc(9).date(), &uids)
                     && uids.size() == 1;
            if (!listed)
                return;
            fetchedOnDroppedConnection = imap.fetchMessage(Dropped, uids.first(), &bytes);
            // Read before connecting again, so that it describes the fetch that was cut off and
            // not a later call.
            failure = imap.lastFailure();
            // Uses the same mailbox object, which must give up the dead session and open a new
            // one. The UID from the first session is used again.
            fetchedAgain = imap.connect(account(relay.port()))
                           && imap.fetchMessage(Dropped, uids.first(), &bytes);
        },
        120000));
    QVERIFY2(listed, qPrintable(imap.lastError()));
    // Proves that the relay really cut the connection, so the failed fetch has the intended cause.
    QCOMPARE(relay.dropCount(), 1);
    QVERIFY(!fetchedOnDroppedConnection);
    QCOMPARE(int(failure), int(MailFailure::Connection));
    QVERIFY2(fetchedAgain, qPrintable(imap.lastError()));
    // The same array was passed to both fetches, so equality also shows that nothing of the broken
    // first attempt is left in it.
    QVERIFY(bytes == m_messages.value(QStringLiteral("big")));
}

void MailTransportTest::imapSessionsStayReadOnly()
{
    const QMap<QString, QString> before = m_server->maildir().flagState();
    // Without at least one message in this state, the comparison after the session could not show
    // that \Recent had been lost.
    QVERIFY2(before.values().contains(QStringLiteral("new")), "no message is \\Recent any more");
    QList<QByteArray> fetched;
    readAllOverImap(&fetched);
    QCOMPARE(m_server->maildir().flagState(), before);
    const QString sent = m_server->clientCommands(QStringLiteral("imap")).join(QLatin1Char('\n'));
    // Shows that the record holds the commands of real sessions; on an empty one the search for
    // forbidden commands would prove nothing.
    for (const char *expected : {"EXAMINE ", "UID SEARCH SINCE ", "BODY.PEEK[]", "RFC822.HEADER"})
        QVERIFY2(sent.contains(QLatin1String(expected)), expected);
    // SELECT would open a folder for writing, and "BODY[" without PEEK would mark a message as
    // seen. RFC822 is searched with the character that follows it, because the permitted
    // RFC822.HEADER begins the same way.
    for (const char *forbidden : {"SELECT ", "STORE ", "EXPUNGE", "CLOSE", "BODY[", "RFC822 ",
                                  "RFC822)", "DELETE ", "APPEND "})
        QVERIFY2(!sent.contains(QLatin1String(forbidden), Qt::CaseInsensitive), forbidden);
}

// Looks from three sides: the files keep their names and flags, no DELE was sent, and the server's
// own count of deletions is zero.
void MailTransportTest::pop3SessionsDeleteNothing()
{
    const QMap<QString, QString> before = m_server->maildir().flagState();
    QList<QByteArray> fetched;
    readAllOverPop3(&fetched);
    QCOMPARE(m_server->maildir().flagState(), before);
    const QString sent = m_server->clientCommands(QStringLiteral("pop3")).join(QLatin1Char('\n'));
    QVERIFY(sent.contains(QLatin1String("RETR ")));
    QVERIFY(!sent.contains(QLatin1String("DELE"), Qt::CaseInsensitive));
    const QString log = m_server->log();
    // The server notes deleted and total messages for a session, so "del=0/4" means that none of
    // the four was deleted. The next check makes sure that no session in the log has a count above
    // zero.
    QVERIFY2(log.contains(QLatin1String("del=0/4")), qPrintable(log));
    QVERIFY2(!log.contains(QRegularExpression(QStringLiteral("del=[1-9]"))), qPrintable(log));
}

void MailTransportTest::passwordInNoLog()
{
    const QString password = m_server->password();
    // Fails if signsIn() did not run before, since there would be no error texts to search. The
    // wrong password used there contains the real one, so an error that quoted it would be found
    // as well.
    QVERIFY(!m_errors.isEmpty());
    for (const QString &error : std::as_const(m_errors))
        QVERIFY2(!error.contains(password), qPrintable(error));
    for (const QString &message : m_log->messages())
        QVERIFY2(!message.contains(password), qPrintable(message));
    for (const QString &protocol : {QStringLiteral("imap"), QStringLiteral("pop3")})
        QVERIFY(!m_server->clientCommands(protocol).join(QLatin1Char('\n')).contains(password));
}

// The class with Q_OBJECT is declared in a source file, so its generated meta-object code has to
// be included at the end, after the class is complete.
QTEST_MAIN(MailTransportTest)
#include "tst_mailtransport.moc"
