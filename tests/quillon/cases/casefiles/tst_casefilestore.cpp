/*
 * Runs the static calls of CaseFileStore, and the helpers of CaseFileRoutines and CaseFileRecords
 * beneath them, mostly against real files that CaseFilesFixture lays out. Many tests are pairs:
 * the slot ending in _data fills a table, and its partner runs once for each row. A table holds
 * either plain inputs or the name of a fault, which the test plants after a good entry has been
 * written. Error texts are compared to the letter or by their beginning, so rewording a message in
 * the store breaks rows here. The lock test needs a second holder, so main gives runLockHolder the
 * arguments before it starts the tests.
 */
#include "cases/casefiles/casefilefailure.h"
#include "cases/casefiles/casefilerecords.h"
#include "cases/casefiles/casefileroutines.h"
#include "cases/casefiles/casefileslock.h"
#include "cases/casefiles/casefilestore.h"

#include "casefilesfixture.h"
#include "lockholder.h"
#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

namespace {

// Sixty-four characters, the length of a SHA-256 in hex. The parser is handed this value and an
// entry's SubmittedHash has to match it.
const QString Digest = QString(64, u'd');
// The evidence ID the parser is given; an entry with any other EvidenceID belongs to some other
// file.
const QString Identifier = QStringLiteral("CF-0d0e0f00-0000-5000-8000-000000000000");

// Builds one transaction of a receipt. The parser's link is the explorer address with the
// TransactionID put straight behind it, so the default address ends in a slash and the expected
// links end in tx/0xabc.
QByteArray entry(const QString &name, const QString &evidence, const QString &hash,
                 const QString &explorer = QStringLiteral("https://explorer.example/tx/"))
{
    return QJsonDocument(QJsonObject{{QStringLiteral("BlockchainName"), name},
                                     {QStringLiteral("TransactionID"), QStringLiteral("0xabc")},
                                     {QStringLiteral("SubmittedHash"), hash},
                                     {QStringLiteral("EvidenceID"), evidence},
                                     {QStringLiteral("ExplorerUrl"), explorer}})
        .toJson(QJsonDocument::Compact);
}

// Joins the text by hand, so the members stay in the given order and a value can be any bytes,
// such as a bare number; QJsonObject would sort the keys. Names are not escaped, so they must not
// contain quotes or backslashes.
QByteArray receipt(const QList<QPair<QString, QByteArray>> &members, const QByteArray &extra = {})
{
    QByteArray text = "{";
    for (const auto &member : members)
        text += '"' + member.first.toUtf8() + "\":" + member.second + ',';
    // Each member above leaves a comma behind, so something has to follow it: the extra member, or
    // Status ok. With no members and no extra the result is {"Status":"ok"}.
    text += extra.isEmpty() ? QByteArray("\"Status\":\"ok\"") : extra;
    return text + '}';
}

// A record without a receipt map gives an empty string here, so a test fails on the comparison and
// does not crash.
QString receiptStatus(const QVariantMap &record)
{
    return record.value(QStringLiteral("blockchain")).toMap().value(QStringLiteral("status")).toString();
}

} // namespace

// The class has no fields and no setup slot. Each test that needs files makes its own folder, so
// the tests can run alone or in any order.
class TestCaseFileStore : public QObject
{
    Q_OBJECT

private slots:
    void fileNameRule_data();
    void fileNameRule();
    void caseFolderRules_data();
    void caseFolderRules();
    void insideTheCase_data();
    void insideTheCase();
    void boundedReading();
    void receiptEvaluation_data();
    void receiptEvaluation();
    void listsNewestFirstUnreadableLast();
    void listingReportsWhatItCannotUse();
    void letterCaseConflictKeepsTheFirstStem();
    void recordFailures_data();
    void recordFailures();
    void receiptFilesAsListed_data();
    void receiptFilesAsListed();
    void removesAllThreeEntriesOnce();
    void conflictingOrLinkedEntryDeletesNothing_data();
    void conflictingOrLinkedEntryDeletesNothing();
    void removalWaitsForNobody();
    void archivePathOfListedFilesOnly();
};

// The rule follows Windows names on every platform, since a case folder may be carried from one
// system to another. Each false row breaks one condition, and the neighbouring true rows mark
// where that condition ends.
void TestCaseFileStore::fileNameRule_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("valid");
    QTest::newRow("plain") << QStringLiteral("report.pdf") << true;
    QTest::newRow("dot") << QStringLiteral(".") << false;
    QTest::newRow("dot dot") << QStringLiteral("..") << false;
    QTest::newRow("blank") << QStringLiteral("   ") << false;
    QTest::newRow("ends with dot") << QStringLiteral("report.") << false;
    QTest::newRow("ends with blank") << QStringLiteral("report.pdf ") << false;
    // Windows reserves device names whatever the letter case and whatever extension follows, so
    // the rule looks at the part before the dot.
    QTest::newRow("device") << QStringLiteral("CON") << false;
    QTest::newRow("device with extension") << QStringLiteral("con.txt") << false;
    QTest::newRow("numbered device") << QStringLiteral("Com1.log") << false;
    // Windows also reads the superscript digits one, two and three as device numbers, so a check
    // for ASCII digits alone would let this name through.
    QTest::newRow("superscript device") << QStringLiteral("LPT\u00B3.txt") << false;
    // Blanks around the stem do not hide a device: " nul " has to be trimmed before it is
    // compared.
    QTest::newRow("device between blanks") << QStringLiteral(" nul .txt") << false;
    // The whole stem must equal a device name. CONSOLE merely begins with one, and zero in the
    // next row is not a device number.
    QTest::newRow("longer than a device") << QStringLiteral("CONSOLE.txt") << true;
    QTest::newRow("device number zero") << QStringLiteral("COM0.txt") << true;
    QTest::newRow("colon") << QStringLiteral("a:b.txt") << false;
    QTest::newRow("tab") << QStringLiteral("a\tb.txt") << false;
    QTest::newRow("slash") << QStringLiteral("a/b.txt") << false;
    // The store appends suffixes to the name, the longest being -summary.json with 13 characters.
    // 242 + 13 = 255, the longest name common file systems take; 243 would give 256.
    QTest::newRow("242 units") << QString(242, u'x') << true;
    QTest::newRow("243 units") << QString(243, u'x') << false;
}

void TestCaseFileStore::fileNameRule()
{
    QFETCH(QString, name);
    QFETCH(bool, valid);
    QCOMPARE(CaseFileStore::isValidFileName(name), valid);
}

// An expected error is the beginning of the message, because the text for an unusable folder goes
// on with a path.
void TestCaseFileStore::caseFolderRules_data()
{
    QTest::addColumn<QString>("folder"); // below the test's folder unless asGiven
    QTest::addColumn<bool>("asGiven");
    QTest::addColumn<QString>("caseId");
    QTest::addColumn<QString>("error");
    const QString absolute = QStringLiteral("The case directory must be an absolute, non-root directory.");
    const QString unusable = QStringLiteral("The case directory is missing or contains a symbolic link/junction: ");
    QTest::newRow("no case id") << QStringLiteral("C-1") << false << QStringLiteral("  ")
                                << QStringLiteral("A case ID is required.");
    QTest::newRow("root") << QStringLiteral("/") << true << QStringLiteral("C-1") << absolute;
    QTest::newRow("relative") << QStringLiteral("cases/C-1") << true << QStringLiteral("C-1") << absolute;
    // The test makes "linked" point back at the fixture's own root, so this path leads to the same
    // place as C-1 in the first row. Nothing but the link on the way can be the reason for the
    // refusal.
    QTest::newRow("through a link") << QStringLiteral("linked/C-1") << false << QStringLiteral("C-1") << unusable;
    QTest::newRow("missing") << QStringLiteral("C-2") << false << QStringLiteral("C-2") << unusable;
}

// The listing refuses a case it cannot trust, with the reason alone.
void TestCaseFileStore::caseFolderRules()
{
    QFETCH(QString, folder);
    QFETCH(bool, asGiven);
    QFETCH(QString, caseId);
    QFETCH(QString, error);
    CaseFilesFixture fixture;
    // A listable file is put in first, so an empty list means the context was refused and not that
    // there was nothing to list.
    QVERIFY(fixture.addEntry(QStringLiteral("a.txt"), QStringLiteral("2026-12-15T21:05:31.123Z")));
    QVERIFY(QFile::link(fixture.root(), fixture.root() + QStringLiteral("/linked")));
    CaseFileStore::Context context = fixture.context();
    context.caseId = caseId;
    // Rows given as they are would lose their point below the root: "/" would turn into a folder
    // and the relative path into an absolute one.
    context.caseDirectory = asGiven ? folder : fixture.root() + QLatin1Char('/') + folder;
    QString errors;
    QVERIFY(CaseFileStore::listFiles(context, &errors).isEmpty());
    QVERIFY2(errors.startsWith(error), qPrintable(errors));
    // Errors are joined with one line each, so a line break would mean that the listing carried on
    // after refusing the case.
    QVERIFY(!errors.contains(u'\n'));
}

// The check works on the path text, and /Cases/C-1 need not exist. Letter case is ignored and dot
// segments are resolved before the comparison.
void TestCaseFileStore::insideTheCase_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("inside");
    QTest::newRow("below, other letter case") << QStringLiteral("/cases/c-1/x.txt") << true;
    // The folder counts as inside itself, so a caller that needs something below it has to test
    // for that separately.
    QTest::newRow("the folder itself") << QStringLiteral("/Cases/C-1") << true;
    QTest::newRow("through dot dot") << QStringLiteral("/Cases/other/../C-1/x.txt") << true;
    // /Cases/C-10 begins with the text /Cases/C-1, so a bare prefix test would accept it. The
    // match has to end at a slash or at the end of the path.
    QTest::newRow("longer sibling") << QStringLiteral("/Cases/C-10/x.txt") << false;
    QTest::newRow("parent") << QStringLiteral("/Cases/x.txt") << false;
}

void TestCaseFileStore::insideTheCase()
{
    QFETCH(QString, path);
    QFETCH(bool, inside);
    QCOMPARE(CaseFileRoutines::isInsideDirectory(QStringLiteral("/Cases/C-1"), path), inside);
}

// The limit is inclusive: a file of exactly MaximumBoundedFile bytes is read whole, and one byte
// more throws.
void TestCaseFileStore::boundedReading()
{
    QTemporaryDir dir;
    const QString largest = writeTestFile(dir, QStringLiteral("largest.json"),
                                          QByteArray(CaseFileRoutines::MaximumBoundedFile, 'x'));
    const QString over = writeTestFile(dir, QStringLiteral("over.json"),
                                       QByteArray(CaseFileRoutines::MaximumBoundedFile + 1, 'x'));
    QCOMPARE(CaseFileRoutines::readBoundedFile(largest).size(), CaseFileRoutines::MaximumBoundedFile);
    try {
        CaseFileRoutines::readBoundedFile(over);
        // Reached only if nothing was thrown. QFAIL returns from the test, so a missing exception
        // cannot pass unnoticed.
        QFAIL("an oversized file was read");
    } catch (const CaseFileStore::Failure &failure) {
        QCOMPARE(failure.message(), QStringLiteral("Summary is missing, unreadable or too large: ") + over);
    }
}

// Shows which finding wins when a receipt holds several. A reported error or an unfinished status
// gives unavailable, an entry that does not fit the file gives invalid, and links come back only
// for timestamped.
void TestCaseFileStore::receiptEvaluation_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QStringList>("urls");
    // The hash is in capitals while the parser gets it in small letters, so every row that expects
    // timestamped with this entry also shows that letter case does not matter.
    const QByteArray valid = entry(QStringLiteral("Polygon"), Identifier, Digest.toUpper());
    QTest::newRow("two valid entries")
        << receipt({{QStringLiteral("res1"), valid}, {QStringLiteral("res2"), valid}})
        << QStringLiteral("timestamped")
        << QStringList{QStringLiteral("https://explorer.example/tx/0xabc"),
                       QStringLiteral("https://explorer.example/tx/0xabc")};
    // Res1 and resX are not taken as entries. If they were, their values 1 and 2 would make the
    // receipt invalid, as the row with an entry that is not an object shows.
    QTest::newRow("other members skipped")
        << receipt({{QStringLiteral("Res1"), "1"}, {QStringLiteral("resX"), "2"}, {QStringLiteral("res1"), valid}})
        << QStringLiteral("timestamped") << QStringList{QStringLiteral("https://explorer.example/tx/0xabc")};
    // One foreign entry spoils the whole receipt: the link of the good first entry is not returned
    // either.
    QTest::newRow("second entry of another evidence")
        << receipt({{QStringLiteral("res1"), valid},
                    {QStringLiteral("res2"), entry(QStringLiteral("Polygon"), QStringLiteral("CF-other"), Digest)}})
        << QStringLiteral("invalid") << QStringList();
    QTest::newRow("another hash")
        << receipt({{QStringLiteral("res1"), entry(QStringLiteral("Polygon"), Identifier, QString(64, u'e'))}})
        << QStringLiteral("invalid") << QStringList();
    QTest::newRow("entry not an object") << receipt({{QStringLiteral("res1"), "\"text\""}})
                                         << QStringLiteral("invalid") << QStringList();
    // Status ok proves nothing by itself; without at least one entry the receipt is invalid.
    QTest::newRow("no entry") << receipt({}) << QStringLiteral("invalid") << QStringList();
    QTest::newRow("not json") << QByteArray("<html>") << QStringLiteral("invalid") << QStringList();
    QTest::newRow("empty object") << QByteArray("{}") << QStringLiteral("invalid") << QStringList();
    // An error text outweighs a valid entry in the same receipt. An empty text or the value false,
    // in the next rows, does not count as an error.
    QTest::newRow("error text") << receipt({{QStringLiteral("res1"), valid}}, "\"Error\":\"quota\"")
                                << QStringLiteral("unavailable") << QStringList();
    QTest::newRow("empty error text") << receipt({{QStringLiteral("res1"), valid}}, "\"Error\":\"\"")
                                      << QStringLiteral("timestamped")
                                      << QStringList{QStringLiteral("https://explorer.example/tx/0xabc")};
    QTest::newRow("error false") << receipt({{QStringLiteral("res1"), valid}}, "\"Error\":false")
                                 << QStringLiteral("timestamped")
                                 << QStringList{QStringLiteral("https://explorer.example/tx/0xabc")};
    // Blanks and letter case are dropped before the status word is compared, so " Pending" is read
    // as pending here and " CONFIRMED " as confirmed below.
    QTest::newRow("status pending") << receipt({{QStringLiteral("res1"), valid}}, "\"Status\":\" Pending\"")
                                    << QStringLiteral("unavailable") << QStringList();
    QTest::newRow("status word in capitals")
        << receipt({{QStringLiteral("res1"), valid}}, "\"Status\":\" CONFIRMED \"")
        << QStringLiteral("timestamped") << QStringList{QStringLiteral("https://explorer.example/tx/0xabc")};
    // This entry has neither hash nor evidence ID, yet the result is unavailable and not invalid,
    // so its status has to be judged before its identity.
    QTest::newRow("entry failed")
        << receipt({{QStringLiteral("res1"), "{\"Status\":\"failed\"}"}}) << QStringLiteral("unavailable")
        << QStringList();
    // The name Blockchain with an empty hash gives a result of its own. Without this case the
    // empty hash would fail to match Digest and the receipt would be invalid.
    QTest::newRow("disabled")
        << receipt({{QStringLiteral("res1"), entry(QStringLiteral("Blockchain"), Identifier, QString())}})
        << QStringLiteral("disabled") << QStringList();
    // An unusable explorer address costs the link alone. The transaction stays in the result with
    // an empty url, so the expected list has one empty string and is not an empty list.
    QTest::newRow("ftp link")
        << receipt({{QStringLiteral("res1"), entry(QStringLiteral("Polygon"), Identifier, Digest,
                                                   QStringLiteral("ftp://explorer.example/"))}})
        << QStringLiteral("timestamped") << QStringList{QString()};
    // A user name and password in front of the host are a reason to drop the link, even though the
    // scheme is https.
    QTest::newRow("link with user information")
        << receipt({{QStringLiteral("res1"), entry(QStringLiteral("Polygon"), Identifier, Digest,
                                                   QStringLiteral("https://user:pw@explorer.example/"))}})
        << QStringLiteral("timestamped") << QStringList{QString()};
}

void TestCaseFileStore::receiptEvaluation()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, status);
    QFETCH(QStringList, urls);
    const QVariantMap result = CaseFileRecords::parseReceipt(bytes, Identifier, Digest);
    QCOMPARE(result.value(QStringLiteral("status")).toString(), status);
    QStringList links;
    // One link is taken for each transaction, empty ones too, so the comparison also checks the
    // number of transactions and their order. A result without the list leaves links empty.
    for (const QVariant &transaction : result.value(QStringLiteral("transactions")).toList())
        links.append(transaction.toMap().value(QStringLiteral("url")).toString());
    QCOMPARE(links, urls);
    // The key exists exactly when the status is timestamped, so its mere presence must not be
    // given another meaning.
    QCOMPARE(result.contains(QStringLiteral("submittedHash")), status == QLatin1String("timestamped"));
}

void TestCaseFileStore::listsNewestFirstUnreadableLast()
{
    CaseFilesFixture fixture;
    QVERIFY(fixture.addEntry(QStringLiteral("old.txt"), QStringLiteral("2026-01-01T10:00:00.000Z")));
    QVERIFY(fixture.addEntry(QStringLiteral("new.txt"), QStringLiteral("2026-12-01T10:00:00.000Z")));
    // Two kinds of unreadable summary: "{" is not JSON, while "[]" is JSON but not an object.
    // Writing b before a shows that their order comes from the names and not from the time of
    // writing.
    QVERIFY(putFile(fixture.filePath(QStringLiteral("b-broken.txt-summary.json")), "{"));
    QVERIFY(putFile(fixture.filePath(QStringLiteral("a-broken.txt-summary.json")), "[]"));
    QString errors;
    QStringList order;
    // A record is made even for a broken summary. Its id then comes from the file name with the
    // suffix cut off.
    for (const QVariant &record : CaseFileStore::listFiles(fixture.context(), &errors))
        order.append(record.toMap().value(QStringLiteral("id")).toString());
    QCOMPARE(order, (QStringList{QStringLiteral("new.txt"), QStringLiteral("old.txt"),
                                 QStringLiteral("a-broken.txt"), QStringLiteral("b-broken.txt")}));
    QCOMPARE(errors.split(u'\n'),
             (QStringList{QStringLiteral("Invalid case file summary: ")
                              + fixture.filePath(QStringLiteral("a-broken.txt-summary.json")),
                          QStringLiteral("Invalid case file summary: ")
                              + fixture.filePath(QStringLiteral("b-broken.txt-summary.json"))}));
    // The errors argument may be null; the list is the same, and the messages are dropped.
    const QVariantMap newest = CaseFileStore::listFiles(fixture.context(), nullptr).first().toMap();
    QVERIFY(newest.value(QStringLiteral("available")).toBool());
    QCOMPARE(newest.value(QStringLiteral("sizeBytes")).toLongLong(), 10);
    QCOMPARE(newest.value(QStringLiteral("originalSha256")).toString(), QString(64, u'b'));
    // The hash is that of the summary's bytes on disk, so even a change of white space in the file
    // alters it.
    QCOMPARE(newest.value(QStringLiteral("summarySha256")).toString(),
             sha256sum(fixture.filePath(QStringLiteral("new.txt-summary.json"))));
    // No receipt was written. That is a state of its own and leaves the file available, as checked
    // above.
    QCOMPARE(receiptStatus(newest), QStringLiteral("missing"));
}

// Entries the store did not write are named and left alone; an empty or
// missing folder says nothing.
void TestCaseFileStore::listingReportsWhatItCannotUse()
{
    CaseFilesFixture fixture;
    // Old text in the argument has to be cleared, or a caller that reuses its string would show an
    // error from an earlier listing.
    QString errors = QStringLiteral("stale");
    QVERIFY(CaseFileStore::listFiles(fixture.context(), &errors).isEmpty());
    QVERIFY(errors.isEmpty());
    // Each entry fails for another reason: this one has the right suffix but is a folder,
    // notes.txt has no known suffix, and CON.zip has a stem that the name rule refuses.
    QVERIFY(QDir().mkpath(fixture.filePath(QStringLiteral("folder.zip"))));
    QVERIFY(putFile(fixture.filePath(QStringLiteral("notes.txt")), "x"));
    QVERIFY(putFile(fixture.filePath(QStringLiteral("CON.zip")), "x"));
    QVERIFY(CaseFileStore::listFiles(fixture.context(), &errors).isEmpty());
    QCOMPARE(errors.split(u'\n'),
             (QStringList{QStringLiteral("Unsupported case file entry was left unchanged: ")
                              + fixture.filePath(QStringLiteral("CON.zip")),
                          QStringLiteral("Unsupported case file entry was left unchanged: ")
                              + fixture.filePath(QStringLiteral("folder.zip")),
                          QStringLiteral("Unsupported case file entry was left unchanged: ")
                              + fixture.filePath(QStringLiteral("notes.txt"))}));
    QCOMPARE(fixture.entries().size(), 3);
}

// On a file system that ignores letter case both stems would mean the same file, so just one of
// them may become a record.
void TestCaseFileStore::letterCaseConflictKeepsTheFirstStem()
{
    CaseFilesFixture fixture;
    QVERIFY(putFile(fixture.filePath(QStringLiteral("report.pdf.zip")), "z"));
    // In sorted order the capital R comes before the small r, so Report.pdf is met first although
    // it was written last, and report.pdf is the stem reported.
    QVERIFY(putFile(fixture.filePath(QStringLiteral("Report.pdf-summary.json")), "{}"));
    QString errors;
    const QVariantList records = CaseFileStore::listFiles(fixture.context(), &errors);
    QCOMPARE(records.size(), 1);
    QCOMPARE(records.first().toMap().value(QStringLiteral("id")).toString(), QStringLiteral("Report.pdf"));
    // The errors are searched and not compared as a whole, because the empty summary of the stem
    // that is kept can add a line too.
    QCOMPARE(errors.count(QStringLiteral("differ only by letter case")), 1);
    QVERIFY(errors.contains(QStringLiteral("cannot be used safely: report.pdf")));
}

// The error column holds the message up to the path; the test appends the path of the file at
// fault.
void TestCaseFileStore::recordFailures_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("error");
    QTest::newRow("foreign case") << QStringLiteral("case") << QStringLiteral("Case file summary identity/schema does not match: ");
    QTest::newRow("short zip") << QStringLiteral("short") << QStringLiteral("Case file archive is missing, linked or has an unexpected size: ");
    QTest::newRow("summary alone") << QStringLiteral("alone") << QStringLiteral("Case file archive is missing, linked or has an unexpected size: ");
    QTest::newRow("linked zip") << QStringLiteral("link") << QStringLiteral("Case file archive is missing, linked or has an unexpected size: ");
    QTest::newRow("bad hash") << QStringLiteral("hash") << QStringLiteral("Missing or invalid hashes in summary: ");
    QTest::newRow("bad time") << QStringLiteral("time") << QStringLiteral("Invalid case file metadata: ");
}

// Starts from a good entry and plants one fault, so the message can be traced to that fault. Bad
// times and foreign cases have to go in while the entry is written; the others are made
// afterwards.
void TestCaseFileStore::recordFailures()
{
    QFETCH(QString, fault);
    QFETCH(QString, error);
    CaseFilesFixture fixture;
    const QString name = QStringLiteral("a.txt");
    QVERIFY(fixture.addEntry(name, fault == QLatin1String("time") ? QStringLiteral("yesterday")
                                                                  : QStringLiteral("2026-12-15T21:05:31.123Z"),
                             fault == QLatin1String("case") ? QStringLiteral("C-9") : QStringLiteral("C-1")));
    const QString zip = fixture.filePath(name + QStringLiteral(".zip"));
    const QString summary = fixture.filePath(name + QStringLiteral("-summary.json"));
    // The archive's length is compared with what the summary promises, so a cut file is found
    // without hashing it.
    if (fault == QLatin1String("short"))
        QVERIFY(writeFile(zip, QByteArray(63, 'z')));
    if (fault == QLatin1String("alone"))
        QVERIFY(QFile::remove(zip));
    // The archive keeps its bytes and merely moves out of the folder, with a link left in its
    // place. Size and content still fit, so the refusal rests on the link alone.
    if (fault == QLatin1String("link")) {
        QVERIFY(QFile::rename(zip, fixture.root() + QStringLiteral("/elsewhere.zip")));
        QVERIFY(QFile::link(fixture.root() + QStringLiteral("/elsewhere.zip"), zip));
    }
    // Each run of 32 b's is replaced, which turns a hash of 64 b's into nothexnothex. The summary
    // stays valid JSON, and the fault lies in the value alone.
    if (fault == QLatin1String("hash"))
        QVERIFY(writeFile(summary, fixture.summaryOf(name).replace(QByteArray(32, 'b'), "nothex")));
    QString errors;
    const QVariantList records = CaseFileStore::listFiles(fixture.context(), &errors);
    // A faulty entry is still listed, marked as not available, and carries the same message that
    // goes into the errors. The user can therefore see which file is affected.
    QCOMPARE(records.size(), 1);
    const QVariantMap record = records.first().toMap();
    QVERIFY(!record.value(QStringLiteral("available")).toBool());
    // Looks for the lower-case word "archive" in the expected message to pick the path. A new row
    // whose fault lies in the summary must not have that word in its text.
    const QString path = error.contains(QLatin1String("archive")) ? zip : summary;
    QCOMPARE(record.value(QStringLiteral("error")).toString(), error + path);
    QCOMPARE(errors, error + path);
}

void TestCaseFileStore::receiptFilesAsListed_data()
{
    QTest::addColumn<QString>("receipt");
    QTest::addColumn<QString>("status");
    // A receipt of no bytes is unavailable, whereas bytes that are not JSON are invalid, as the
    // receiptEvaluation rows show.
    QTest::newRow("empty") << QStringLiteral("empty") << QStringLiteral("unavailable");
    QTest::newRow("oversized") << QStringLiteral("large") << QStringLiteral("invalid");
    QTest::newRow("through a link") << QStringLiteral("link") << QStringLiteral("invalid");
    // The target does not exist, and an existence check that follows links would report no receipt
    // at all. The entry is there, so the status has to be invalid and not missing.
    QTest::newRow("dangling link") << QStringLiteral("dangling") << QStringLiteral("invalid");
    QTest::newRow("service error") << QStringLiteral("error") << QStringLiteral("unavailable");
}

// A receipt never makes the package unusable.
void TestCaseFileStore::receiptFilesAsListed()
{
    QFETCH(QString, receipt);
    QFETCH(QString, status);
    CaseFilesFixture fixture;
    const QString name = QStringLiteral("a.txt");
    QVERIFY(fixture.addEntry(name, QStringLiteral("2026-12-15T21:05:31.123Z")));
    const QString path = fixture.filePath(name + QStringLiteral(".bchain.json"));
    const QString outside = fixture.root() + QStringLiteral("/receipt.json");
    if (receipt == QLatin1String("empty"))
        QVERIFY(fixture.writeReceipt(name, {}));
    if (receipt == QLatin1String("large"))
        QVERIFY(fixture.writeReceipt(name, QByteArray(CaseFileRoutines::MaximumBoundedFile + 1, ' ')));
    // The target is a readable file outside the case files folder; it is refused because it is
    // reached through a link.
    if (receipt == QLatin1String("link"))
        QVERIFY(putFile(outside, "{\"Status\":\"ok\"}") && QFile::link(outside, path));
    if (receipt == QLatin1String("dangling"))
        QVERIFY(QFile::link(outside, path));
    if (receipt == QLatin1String("error"))
        QVERIFY(fixture.writeReceipt(name, "{\"Error\":\"rate limited\"}"));
    const QVariantMap record = CaseFileStore::listFiles(fixture.context(), nullptr).first().toMap();
    QCOMPARE(receiptStatus(record), status);
    QVERIFY(record.value(QStringLiteral("available")).toBool());
}

void TestCaseFileStore::removesAllThreeEntriesOnce()
{
    CaseFilesFixture fixture;
    QVERIFY(fixture.addEntry(QStringLiteral("a.txt"), QStringLiteral("2026-12-15T21:05:31.123Z")));
    QVERIFY(fixture.addEntry(QStringLiteral("b.txt"), QStringLiteral("2026-12-15T21:05:31.123Z")));
    // An empty receipt is enough to make the third entry of a.txt; removal goes by the file and
    // not by its content.
    QVERIFY(fixture.writeReceipt(QStringLiteral("a.txt"), {}));
    const CaseFileStore::Result removed = CaseFileStore::removeFile(fixture.context(), QStringLiteral("a.txt"));
    QVERIFY2(removed.success, qPrintable(removed.error));
    // The result still carries the record of the file that is gone, so a caller can report what
    // was removed.
    QCOMPARE(removed.record.value(QStringLiteral("id")).toString(), QStringLiteral("a.txt"));
    // The entries of b.txt are untouched, so removal matches the whole stem and nothing beyond it.
    QCOMPARE(fixture.entries(), (QStringList{QStringLiteral("b.txt-summary.json"), QStringLiteral("b.txt.zip")}));
    const CaseFileStore::Result again = CaseFileStore::removeFile(fixture.context(), QStringLiteral("a.txt"));
    QVERIFY(!again.success);
    QCOMPARE(again.error, QStringLiteral("The selected case file no longer exists."));
    // The slash breaks the name rule, and the message says so. It must not read as a file that no
    // longer exists.
    QCOMPARE(CaseFileStore::removeFile(fixture.context(), QStringLiteral("../b.txt")).error,
             QStringLiteral("Invalid case file name."));
}

void TestCaseFileStore::conflictingOrLinkedEntryDeletesNothing_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<bool>("link");
    // The receipt belongs to a.txt if letter case is ignored, yet its name is not the one the
    // store would use, so it is unclear whose file it is.
    QTest::newRow("other letter case") << QStringLiteral("A.TXT.bchain.json") << false;
    QTest::newRow("linked receipt") << QStringLiteral("a.txt.bchain.json") << true;
}

// The archive and the summary are both in order here, and still neither may go. All paths have to
// be checked before the first deletion, or a fault in the receipt would leave half a package.
void TestCaseFileStore::conflictingOrLinkedEntryDeletesNothing()
{
    QFETCH(QString, entry);
    QFETCH(bool, link);
    CaseFilesFixture fixture;
    QVERIFY(fixture.addEntry(QStringLiteral("a.txt"), QStringLiteral("2026-12-15T21:05:31.123Z")));
    const QString path = fixture.filePath(entry);
    if (link)
        QVERIFY(putFile(fixture.root() + QStringLiteral("/r.json"), "{}")
                && QFile::link(fixture.root() + QStringLiteral("/r.json"), path));
    else
        QVERIFY(putFile(path, "{}"));
    const QStringList before = fixture.entries();
    const CaseFileStore::Result result = CaseFileStore::removeFile(fixture.context(), QStringLiteral("a.txt"));
    QCOMPARE(result.error,
             QStringLiteral("The selected case file has conflicting or unsafe paths; nothing was deleted: ") + path);
    QCOMPARE(fixture.entries(), before);
}

// With the lock taken, removeFile has to come back with an error at once and delete nothing; it
// must not wait for the holder.
void TestCaseFileStore::removalWaitsForNobody()
{
    CaseFilesFixture fixture;
    QVERIFY(fixture.addEntry(QStringLiteral("a.txt"), QStringLiteral("2026-12-15T21:05:31.123Z")));
    LockHolder holder;
    QVERIFY(holder.hold(CaseFilesLock::pathFor(fixture.caseFolder())));
    QCOMPARE(CaseFileStore::removeFile(fixture.context(), QStringLiteral("a.txt")).error,
             QStringLiteral("Another case file operation is already running."));
    // The archive and the summary of a.txt are both still there.
    QCOMPARE(fixture.entries().size(), 2);
    // The holder is killed and does not let go by itself. The lock must not outlive it, or a crash
    // would block the case for good.
    QVERIFY(holder.kill());
    QVERIFY(CaseFileStore::removeFile(fixture.context(), QStringLiteral("a.txt")).success);
}

// The path is handed out only if the archive is really there as a regular file. On failure the
// path is empty and the reason is in error.
void TestCaseFileStore::archivePathOfListedFilesOnly()
{
    CaseFilesFixture fixture;
    QVERIFY(fixture.addEntry(QStringLiteral("a.txt"), QStringLiteral("2026-12-15T21:05:31.123Z")));
    QString error = QStringLiteral("stale");
    QCOMPARE(CaseFileStore::archiveFilePath(fixture.context(), QStringLiteral("a.txt"), &error),
             fixture.filePath(QStringLiteral("a.txt.zip")));
    QVERIFY(error.isEmpty());
    // The name is valid but nothing was stored under it, so the message names the path where the
    // archive would be.
    QVERIFY(CaseFileStore::archiveFilePath(fixture.context(), QStringLiteral("b.txt"), &error).isEmpty());
    QCOMPARE(error, QStringLiteral("Case file archive is missing, linked or is not a file: ")
                        + fixture.filePath(QStringLiteral("b.txt.zip")));
    // A colon breaks the name rule, so the answer is about the name and no path is mentioned.
    QVERIFY(CaseFileStore::archiveFilePath(fixture.context(), QStringLiteral("a:b"), &error).isEmpty());
    QCOMPARE(error, QStringLiteral("Invalid case file name."));
}

int main(int argc, char *argv[])
{
    // A result of zero or more means the program was started as a lock holder, and that result is
    // its exit code. This has to come first, or the holder would run the whole test suite.
    const int held = runLockHolder(argc, argv);
    if (held >= 0)
        return held;
    QCoreApplication app(argc, argv);
    TestCaseFileStore test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_casefilestore.moc"
