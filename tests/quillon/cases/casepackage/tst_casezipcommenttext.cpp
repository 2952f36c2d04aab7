/*
 * Pins down the plain text written for a case, byte for byte. Single values go through
 * escapeReadmeValue() and utcIsoText(); caseZipCommentText() is then checked with a filled, a
 * nearly empty and a noted CaseZipCommentInfo. The text has one labelled value per line, eleven
 * lines and then the notes, so a line feed inside a value has to come out escaped.
 */
#include "cases/casepackage/casezipcommenttext.h"

#include <QTest>
#include <QTimeZone>

class tst_CaseZipCommentText : public QObject
{
    Q_OBJECT

private slots:
    void escapesOneLine_data();
    void escapesOneLine();
    void writesUtcDates_data();
    void writesUtcDates();
    void writesElevenLines();
    void marksUnknownValues();
    void appendsNotes();
};

void tst_CaseZipCommentText::escapesOneLine_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("escaped");
    QTest::newRow("plain") << QStringLiteral("C-20240305-090701042UTC")
                           << QStringLiteral("C-20240305-090701042UTC");
    QTest::newRow("line feed") << QStringLiteral("a\nb") << QStringLiteral("a\\nb");
    QTest::newRow("carriage return") << QStringLiteral("a\rb") << QStringLiteral("a\\rb");
    QTest::newRow("tab") << QStringLiteral("a\tb") << QStringLiteral("a\\tb");
    // Doubling the backslash keeps a literal backslash followed by n apart from an escaped line
    // feed, which would otherwise read the same.
    QTest::newRow("backslash") << QStringLiteral("a\\nb") << QStringLiteral("a\\\\nb");
    // The characters in this row and the next four have no short form; they become a backslash, u
    // and four lower-case hex digits.
    QTest::newRow("escape") << QStringLiteral("a\x1b[2Jb") << QStringLiteral("a\\u001b[2Jb");
    QTest::newRow("line separator") << QString::fromUtf16(u"a\u2028b") << QStringLiteral("a\\u2028b");
    QTest::newRow("paragraph separator") << QString::fromUtf16(u"a\u2029b") << QStringLiteral("a\\u2029b");
    QTest::newRow("format (bidi override)") << QString::fromUtf16(u"a\u202Eb") << QStringLiteral("a\\u202eb");
    QTest::newRow("delete") << QString::fromUtf16(u"a\u007Fb") << QStringLiteral("a\\u007fb");
    // The second character is a surrogate pair in a QString. Escaping either half would break it,
    // so both must pass unchanged.
    QTest::newRow("accented and outside the basic plane")
        << QString::fromUtf16(u"é\U0001F600") << QString::fromUtf16(u"é\U0001F600");
}

void tst_CaseZipCommentText::escapesOneLine()
{
    QFETCH(QString, value);
    QFETCH(QString, escaped);
    QCOMPARE(escapeReadmeValue(value), escaped);
}

void tst_CaseZipCommentText::writesUtcDates_data()
{
    QTest::addColumn<QDateTime>("dateTime");
    QTest::addColumn<QString>("text");
    QTest::newRow("UTC") << QDateTime(QDate(2024, 3, 5), QTime(9, 7, 1, 42), Qt::UTC)
                         << QStringLiteral("2024-03-05T09:07:01.042Z");
    // 01:00 at three hours east of UTC is 22:00 on the day before, so the date has to move with
    // the time.
    QTest::newRow("offset east, previous day in UTC")
        << QDateTime(QDate(2024, 3, 5), QTime(1, 0), QTimeZone(3 * 3600))
        << QStringLiteral("2024-03-04T22:00:00.000Z");
    // A default-constructed QDateTime is invalid, which is also how an unset date reaches the
    // comment.
    QTest::newRow("invalid") << QDateTime() << QStringLiteral("Unknown");
}

void tst_CaseZipCommentText::writesUtcDates()
{
    QFETCH(QDateTime, dateTime);
    QFETCH(QString, text);
    QCOMPARE(utcIsoText(dateTime), text);
}

void tst_CaseZipCommentText::writesElevenLines()
{
    CaseZipCommentInfo info;
    // Left as it is, the line feed would start a line of its own that looks like a further field.
    info.version = QStringLiteral("1.2.3\nInjected: yes");
    info.caseId = QStringLiteral("C-20240305-090701042UTC");
    info.creationDate = QDateTime(QDate(2024, 3, 5), QTime(9, 7, 1, 42), Qt::UTC);
    info.closureDate = QDateTime(QDate(2024, 3, 6), QTime(10, 0), Qt::UTC);
    info.payloadName = QStringLiteral("C-20240305-090701042UTC-archive.zip");
    // Above 4294967295, so a size cut to 32 bits would show.
    info.payloadSize = 5000000000;
    info.payloadSha256 = QString(64, QLatin1Char('a'));
    info.acquisitionCount = 2;
    // Zero is a known count and prints as 0, while an unset count prints as Unknown.
    info.evidenceCount = 0;
    // The same digest is expected twice, under "Hash value" and under "Payload sha256".
    const QByteArray expected = "Sablonet Version: 1.2.3\\nInjected: yes\n"
                                "Case id: C-20240305-090701042UTC\n"
                                "Case creation date: 2024-03-05T09:07:01.042Z\n"
                                "Case closure date: 2024-03-06T10:00:00.000Z\n"
                                "Payload name: C-20240305-090701042UTC-archive.zip\n"
                                "Payload size: 5000000000\n"
                                "Hash algorithm: SHA-256\n"
                                "Hash value: " + QByteArray(64, 'a') + "\n"
                                "Payload sha256: " + QByteArray(64, 'a') + "\n"
                                "Acquisitions count: 2\n"
                                "Evidence count: 0\n";
    QCOMPARE(caseZipCommentText(info), expected);
}

void tst_CaseZipCommentText::marksUnknownValues()
{
    // Only the case id is set below; dates and counts keep their defaults, which have to read as
    // Unknown rather than as a zero or an empty value.
    CaseZipCommentInfo info;
    info.caseId = QString::fromUtf16(u"C-\u00e9");
    const QList<QByteArray> lines = caseZipCommentText(info).split('\n');
    // The text ends with a line feed, so splitting its eleven lines gives twelve pieces, the last
    // one empty.
    QCOMPARE(lines.size(), 12);
    QVERIFY(lines.last().isEmpty());
    // The text is UTF-8: U+00E9 becomes the two bytes C3 A9.
    QCOMPARE(lines.at(1), QByteArray("Case id: C-\xc3\xa9"));
    QCOMPARE(lines.at(2), QByteArray("Case creation date: Unknown"));
    QCOMPARE(lines.at(3), QByteArray("Case closure date: Unknown"));
    QCOMPARE(lines.at(9), QByteArray("Acquisitions count: Unknown"));
    QCOMPARE(lines.at(10), QByteArray("Evidence count: Unknown"));
}

// Each skipped step of the closure adds one escaped note after the eleven.
void tst_CaseZipCommentText::appendsNotes()
{
    CaseZipCommentInfo info;
    info.notes = {QStringLiteral("Case report not made: no report service configured"),
                  QStringLiteral("Case summary not time-stamped:\nrefused")};
    const QList<QByteArray> lines = caseZipCommentText(info).split('\n');
    // Skips the eleven fixed lines. The empty last piece shows that the final note ends with a
    // line feed too.
    QCOMPARE(lines.mid(11), QList<QByteArray>({"Note: Case report not made: no report service "
                                               "configured",
                                               "Note: Case summary not time-stamped:\\nrefused",
                                               QByteArray()}));
}

QTEST_GUILESS_MAIN(tst_CaseZipCommentText)
#include "tst_casezipcommenttext.moc"
