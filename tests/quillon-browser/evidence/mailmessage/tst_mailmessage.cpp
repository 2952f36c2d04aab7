/*
 * Checks the fields MailMessage holds after construction from a UID, a UIDL, the header fields and
 * a folder: its id, its date with the matching time text, and the joined recipients. Each test
 * takes its cases from a data table and builds the message directly, without a server.
 * initTestCase sets a display time zone for the whole run, so a time text made in that zone
 * instead of UTC would fail in the date cases.
 */
#include "evidence/mailmessage/mailheaderfields.h"
#include "evidence/mailmessage/mailmessage.h"

#include "foundation/timestamp.h"

#include <QTest>
#include <QTimeZone>

// A mail's header as the listing hands it over, and the fields the list and
// the chain of custody read of it.
class tst_MailMessage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void identifiesByServerId_data();
    void identifiesByServerId();
    void keepsTheDateInWholeUtcSeconds_data();
    void keepsTheDateInWholeUtcSeconds();
    void joinsTheRecipients_data();
    void joinsTheRecipients();
};

void tst_MailMessage::initTestCase()
{
    // The time text is UTC whatever zone the investigator has chosen for display.
    TimeStamp::SetDisplayTimeZone(QStringLiteral("Asia/Tokyo"));
}

void tst_MailMessage::identifiesByServerId_data()
{
    QTest::addColumn<quint32>("uid");
    QTest::addColumn<QString>("uidl");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("id");

    QTest::newRow("IMAP UID") << quint32(4711) << QString() << QStringLiteral("INBOX")
                              << QStringLiteral("4711");
    // UIDs use all 32 bits; a signed reading would show a negative id.
    QTest::newRow("IMAP UID above 2^31")
        << quint32(4294967295u) << QString() << QStringLiteral("Archive")
        << QStringLiteral("4294967295");
    // POP3 has no numeric UID, so 0 is passed and the id must come from the UIDL, unchanged and
    // with its leading zeros.
    QTest::newRow("POP3 UIDL") << quint32(0) << QStringLiteral("000001a2:4f3c") << QString()
                               << QStringLiteral("000001a2:4f3c");
}

void tst_MailMessage::identifiesByServerId()
{
    QFETCH(quint32, uid);
    QFETCH(QString, uidl);
    QFETCH(QString, folder);
    QFETCH(QString, id);

    // Only the id depends on the row's kind of server; the folder is passed through, and a new
    // message is unmarked and has no parent to delete it.
    const MailMessage message(uid, uidl, MailHeaderFields(), folder);

    QCOMPARE(message.id, id);
    QCOMPARE(message.folder, folder);
    QVERIFY(!message.marked);
    QCOMPARE(message.parent(), nullptr);
}

void tst_MailMessage::keepsTheDateInWholeUtcSeconds_data()
{
    QTest::addColumn<QDateTime>("headerDate");
    QTest::addColumn<QDateTime>("date");
    QTest::addColumn<QString>("timeText");

    const QDateTime utc(QDate(2024, 3, 4), QTime(22, 30), Qt::UTC);
    // 00:30:00.750 on 5 March at two hours (7200 seconds) ahead of UTC is 22:30 on 4 March, so the
    // day changes as well, and the 750 milliseconds are dropped.
    QTest::newRow("offset zone") << QDateTime(QDate(2024, 3, 5), QTime(0, 30, 0, 750),
                                              QTimeZone(7200))
                                 << utc << QStringLiteral("2024-03-04 22:30:00.000 UTC");
    QTest::newRow("UTC") << utc << utc << QStringLiteral("2024-03-04 22:30:00.000 UTC");
    // One second before the epoch, so -1 in seconds since 1970. An unsigned count, or -1 used as a
    // mark for "no date", would lose it.
    QTest::newRow("before 1970") << QDateTime(QDate(1969, 12, 31), QTime(23, 59, 59), Qt::UTC)
                                 << QDateTime(QDate(1969, 12, 31), QTime(23, 59, 59), Qt::UTC)
                                 << QStringLiteral("1969-12-31 23:59:59.000 UTC");
    // No bare " UTC" in the chain of custody for a mail without a date.
    QTest::newRow("no date") << QDateTime() << QDateTime() << QString();
}

void tst_MailMessage::keepsTheDateInWholeUtcSeconds()
{
    QFETCH(QDateTime, headerDate);
    QFETCH(QDateTime, date);
    QFETCH(QString, timeText);
    MailHeaderFields header;
    header.date = headerDate;

    const MailMessage message(1, QString(), header, QStringLiteral("INBOX"));

    // Equality of QDateTime looks at the point in time, not the zone, so a date still in the
    // header's zone would pass here. The UTC check below covers that, for the rows that have a
    // date.
    QCOMPARE(message.date, date);
    QCOMPARE(message.date.isNull(), date.isNull());
    if (date.isValid())
        QCOMPARE(message.date.timeSpec(), Qt::UTC);
    QCOMPARE(message.timeText, timeText);
}

void tst_MailMessage::joinsTheRecipients_data()
{
    QTest::addColumn<QStringList>("recipients");
    QTest::addColumn<QString>("receivers");

    QTest::newRow("none") << QStringList() << QString();
    QTest::newRow("one") << QStringList{"ada@mail.test"} << QStringLiteral("ada@mail.test");
    // The names are deliberately not in alphabetical order, so sorting them would fail this row.
    QTest::newRow("in header order")
        << QStringList{"zoe@mail.test", "ada@mail.test", "bob@mail.test"}
        << QStringLiteral("zoe@mail.test, ada@mail.test, bob@mail.test");
    // Entries are trimmed before the empty ones are dropped: " " becomes empty and must not leave
    // a stray ", " between the two addresses.
    QTest::newRow("blanks and empty ones dropped")
        << QStringList{"  ada@mail.test\t", "", " ", "bob@mail.test "}
        << QStringLiteral("ada@mail.test, bob@mail.test");
}

void tst_MailMessage::joinsTheRecipients()
{
    QFETCH(QStringList, recipients);
    QFETCH(QString, receivers);
    MailHeaderFields header;
    header.recipients = recipients;

    QCOMPARE(MailMessage(1, QString(), header, QString()).receivers, receivers);
}

QTEST_GUILESS_MAIN(tst_MailMessage)
#include "tst_mailmessage.moc"
