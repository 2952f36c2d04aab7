/*
 * Runs real 7-Zip extractions of archives built in memory and checks what is written, reported and
 * logged, along with the path rule, the record's limits and the handing over of finished records.
 * The 7-Zip program and a small file system are set up once; the folder, record and collected log
 * lines are new for each data row. Most extraction tests write a.zip, call runExtract(), which
 * extracts to "out" beside it, and expect either success without findings or exactly one finding
 * whose state separates Altered from Incomplete.
 */
#include "cases/integrity/check/archiveextraction.h"

#include "sevenzip/sevenzipprocess.h"

#include "fullfilesystem.h"
#include "testarchive.h"
#include "testfiles.h"

#include <QDir>
#include <QDirIterator>
#include <QTemporaryDir>
#include <QTest>

using namespace IntegrityCheck;
using Member = TestArchive::Member;

// Makes the list known to Qt's meta-type system, which the "members" test column relies on. The
// macro has to stand at global scope, outside the namespace below.
Q_DECLARE_METATYPE(QList<TestArchive::Member>)

namespace {

// Filled by position in init(), in the order id, label, code, message, level. The log callback
// receives the level third, so reordering these fields would need a change there.
struct LogLine
{
    QString id, label, code, message;
    Status level;
};

// Lists files at any depth as sorted relative paths; sorting is needed because the iterator
// promises no order. Hidden and system entries are included so that a stray file cannot go
// unnoticed. Folders are not listed, so an empty one does not show.
QStringList filesBelow(const QString &folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(folder).relativeFilePath(it.next());
    files.sort();
    return files;
}

} // namespace

class TestIntegrityExtraction : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void safeRelativePath_data();
    void safeRelativePath();
    void findingsBeyondTheKeptDetails();
    void logLabel_data();
    void logLabel();
    void publishing_data();
    void publishing();

    void hostileArchive_data();
    void hostileArchive();
    void intactArchive();
    void encrypted_data();
    void encrypted();
    void damage_data();
    void damage();
    void missingArchive();
    void freeSpace_data();
    void freeSpace();

private:
    // Always writes to the same name, which is why expected log labels begin with "a.zip/".
    QString archive(const QByteArray &bytes) { return writeTestFile(*m_dir, "a.zip", bytes); }
    bool runExtract(const QString &archive, const QString &password = {});

    QString m_program;
    // Shared by all rows, unlike m_dir, so freeSpace() has to empty it itself.
    std::unique_ptr<FullFileSystem> m_small;
    std::unique_ptr<QTemporaryDir> m_dir;
    Record m_record;
    QList<LogLine> m_lines;
    QList<int> m_percents;
    CancelFlag m_cancel{false};
};

void TestIntegrityExtraction::initTestCase()
{
    // Before any thread starts: the mount namespace is entered by this process.
    m_small = std::make_unique<FullFileSystem>("20m");
    QString reason;
    // If the program is not found, the reason is printed and QtTest runs none of the tests, since
    // a failure here ends the whole run.
    m_program = SevenZipProcess::locate(&reason);
    QVERIFY2(!m_program.isEmpty(), qPrintable(reason));
}

void TestIntegrityExtraction::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_lines.clear();
    m_percents.clear();
    // The new record drops the findings of the previous row, and its callback copies every log
    // line into m_lines.
    m_record = Record("A-1", [this](const QString &id, const QString &label, Status level,
                                    const QString &code, const QString &message) {
        m_lines.append({id, label, code, message, level});
    });
}

bool TestIntegrityExtraction::runExtract(const QString &path, const QString &password)
{
    // The "out" folder is not created here. encrypted() uses this to tell whether extraction got
    // as far as creating it.
    return extract(m_program, path, m_dir->filePath("out"), password, m_record, m_cancel,
                   [this](const QString &, const QString &, int percent) {
                       m_percents << percent;
                   });
}

void TestIntegrityExtraction::safeRelativePath_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("safe");
    QTest::newRow("plain") << "a.txt" << true;
    // A backslash is accepted as a separator, so both spellings of a nested path pass.
    QTest::newRow("nested, backslash") << "Evidences\\E-1.zip" << true;
    // This name and the next only resemble the Windows device names CON and NUL. They must pass,
    // so a test for a mere prefix would be too strict.
    QTest::newRow("CON1") << "CON1" << true;
    QTest::newRow("NULL.txt") << "NULL.txt" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("climbing") << "../x" << false;
    QTest::newRow("drive") << "C:/x" << false;
    // On Windows a colon after a file name addresses a separate stream of that file, not a file of
    // that name.
    QTest::newRow("colon") << "a:b" << false;
    QTest::newRow("dot part") << "x/./y" << false;
    QTest::newRow("root") << "/x" << false;
    QTest::newRow("network") << "//server/x" << false;
    QTest::newRow("trailing slash") << "x/" << false;
    // Windows reserves device names in any case and with any extension, so "NUL.txt" and "com1"
    // are refused like the bare names.
    QTest::newRow("NUL.txt") << "NUL.txt" << false;
    QTest::newRow("com1") << "com1" << false;
    QTest::newRow("lpt9.log") << "lpt9.log" << false;
    // U+00B9 is a superscript one, which Windows accepts as the digit of a COM port name.
    QTest::newRow("COM with a superscript digit")
        << QString("COM") + QChar(0x00B9) + ".txt" << false;
    // Windows drops a dot or blank at the end of a name, so "a." would end up as "a" and could
    // meet another file.
    QTest::newRow("ends in a dot") << "a." << false;
    QTest::newRow("ends in a blank") << "a " << false;
    QTest::newRow("control character") << "a\tb" << false;
    QTest::newRow("star") << "a*b" << false;
    QTest::newRow("question mark") << "a?b" << false;
    // 0xF05C is 0xF000 plus 0x5C, the code of the backslash. The character is refused although it
    // is not itself a separator.
    QTest::newRow("private-use backslash") << QString("a") + QChar(0xF05C) + "b" << false;
}

void TestIntegrityExtraction::safeRelativePath()
{
    QFETCH(QString, path);
    QFETCH(bool, safe);
    QCOMPARE(isSafeRelativePath(path), safe);
}

void TestIntegrityExtraction::findingsBeyondTheKeptDetails()
{
    // Fills the record to its limit of 200 details, f0 to f199, all of them Incomplete.
    for (int n = 0; n < Record::MaximumDetails; ++n)
        m_record.addIssue(Incomplete, "read-error", QString("f%1").arg(n), {});
    // Finding 201 is counted, logged and raises the state to Altered, but is not kept as a detail.
    // A verdict must therefore come from the state and the count, never from going through the
    // details.
    m_record.addIssue(Altered, "hash-mismatch", "last", "MD5");
    QCOMPARE(m_record.issueCount, 201);
    QCOMPARE(m_record.state, int(Altered));
    QCOMPARE(m_record.details.size(), 200);
    QCOMPARE(m_record.details.last().path, QString("f199"));
    QCOMPARE(m_lines.size(), 201);
    QCOMPARE(m_lines.last().label, QString("last"));
}

void TestIntegrityExtraction::logLabel_data()
{
    QTest::addColumn<QString>("currentFile");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("label");
    // An absolute path is cut to its file name, so the log does not show temporary folders; a
    // relative path is kept whole because its folders mean something to the reader.
    QTest::newRow("absolute path: its name") << ""
                                             << "/tmp/run/x/report.pdf"
                                             << "report.pdf";
    QTest::newRow("relative path: all of it") << ""
                                              << "Evidences/E-1.zip"
                                              << "Evidences/E-1.zip";
    // While currentFile is set it replaces the path altogether, even an absolute one.
    QTest::newRow("current file first") << "A-1-archive.zip/x.txt"
                                        << "/tmp/x.txt"
                                        << "A-1-archive.zip/x.txt";
}

void TestIntegrityExtraction::logLabel()
{
    QFETCH(QString, currentFile);
    QFETCH(QString, path);
    QFETCH(QString, label);
    m_record.currentFile = currentFile;
    m_record.logLine(Verified, "hashes", path, {});
    QCOMPARE(m_lines.size(), 1);
    QCOMPARE(m_lines[0].label, label);
    QCOMPARE(m_lines[0].id, QString("A-1"));
    // Log lines change nothing of the record.
    QCOMPARE(m_record.issueCount, 0);
    QCOMPARE(m_record.state, int(Verified));
}

void TestIntegrityExtraction::publishing_data()
{
    QTest::addColumn<bool>("cancelled");
    QTest::newRow("running") << false;
    QTest::newRow("cancelled") << true;
}

void TestIntegrityExtraction::publishing()
{
    QFETCH(bool, cancelled);
    CancelFlag cancel(cancelled);
    Result result;
    QList<Record> handed;
    // The sink passes each record to the callback and also appends it to the result, so both must
    // hold exactly one afterwards.
    RecordSink sink(
        cancel, [&](const Record &record) { handed << record; }, &result);
    // The first line has the level Incomplete, but a logged level is not a finding: the running
    // row still expects the published state to be Verified.
    m_record.logLine(Incomplete, "checking-hash", "x", {});
    m_record.logLine(Verified, "hashes", "x", {});
    // The return value says whether to go on. After cancelling it is false, yet the record is
    // still handed over, with what was found so far.
    QCOMPARE(sink.publish(m_record), !cancelled);
    QCOMPARE(handed.size(), 1);
    QCOMPARE(result.records.size(), 1);
    const Record &published = result.records[0];
    // The published copy carries no log callback, so the stored result keeps no reference to this
    // test object.
    QVERIFY(!published.log);
    // Cancelling adds one "cancelled" detail with neither path nor message and makes the state
    // Incomplete, so a run that was broken off cannot pass as Verified.
    QCOMPARE(published.state, int(cancelled ? Incomplete : Verified));
    QCOMPARE(published.details.size(), cancelled ? 1 : 0);
    if (cancelled) {
        QCOMPARE(published.details[0].code, QString("cancelled"));
        QVERIFY(published.details[0].path.isEmpty() && published.details[0].message.isEmpty());
    }
    // A record without log callback still records.
    Record silent("C-1", {});
    silent.addIssue(Altered, "missing-file", "x", {});
    QCOMPARE(silent.issueCount, 1);
}

void TestIntegrityExtraction::hostileArchive_data()
{
    QTest::addColumn<QList<Member>>("members");
    // The member name the finding must give as its reason.
    QTest::addColumn<QString>("message");
    const QByteArray x = "x";
    // The two names differ only in case and would be one file on a file system that ignores case.
    // The later one is reported.
    QTest::newRow("a.txt with A.TXT")
        << QList<Member>{Member::file("a.txt", x), Member::file("A.TXT", x)} << "A.TXT";
    // "docs" cannot be both a file and the folder of docs/x.txt; the file is the one reported,
    // although it comes first.
    QTest::newRow("file named like a folder")
        << QList<Member>{Member::file("docs", x), Member::file("docs/x.txt", x)} << "docs";
    QTest::newRow("climbing") << QList<Member>{Member::file("../x", x)} << "../x";
    QTest::newRow("colon") << QList<Member>{Member::file("a:b", x)} << "a:b";
    QTest::newRow("dot part") << QList<Member>{Member::file("x/./y", x)} << "x/./y";
    QTest::newRow("NUL.txt") << QList<Member>{Member::file("NUL.txt", x)} << "NUL.txt";
    QTest::newRow("com1") << QList<Member>{Member::file("com1", x)} << "com1";
    QTest::newRow("lpt9.log") << QList<Member>{Member::file("lpt9.log", x)} << "lpt9.log";
    QTest::newRow("ends in a dot") << QList<Member>{Member::file("a.", x)} << "a.";
    QTest::newRow("ends in a blank") << QList<Member>{Member::file("a ", x)} << "a ";
    // The harmless a.txt comes before the link and still must not be written, so all members have
    // to be judged before the first is extracted.
    QTest::newRow("link") << QList<Member>{Member::file("a.txt", x),
                                           Member::symbolicLink("l", "/etc/passwd")}
                          << "l";
}

// Nothing of a refused archive is written, inside the folder or beside it.
void TestIntegrityExtraction::hostileArchive()
{
    QFETCH(QList<Member>, members);
    QFETCH(QString, message);
    const QString path = archive(TestArchive::zip(members));
    QVERIFY(!runExtract(path));
    QCOMPARE(m_record.state, int(Altered));
    QCOMPARE(m_record.details.size(), 1);
    QCOMPARE(m_record.details[0].code, QString("unsafe-archive"));
    QCOMPARE(m_record.details[0].path, path);
    QCOMPARE(m_record.details[0].message, message);
    // Looks at the whole temporary folder and not just "out", because a member such as "../x"
    // would land beside it.
    QCOMPARE(filesBelow(m_dir->path()), QStringList{"a.zip"});
}

void TestIntegrityExtraction::intactArchive()
{
    // Includes the two names that only resemble device names, an explicit folder entry and a
    // larger file in that folder.
    const QString path = archive(TestArchive::zip(
        {Member::file("CON1", "1"), Member::file("NULL.txt", "22"), Member::directory("d/"),
         Member::file("d/e.bin", QByteArray(300000, 'e'))}));
    QVERIFY(runExtract(path));
    QCOMPARE(m_record.issueCount, 0);
    QCOMPARE(filesBelow(m_dir->filePath("out")), (QStringList{"CON1", "NULL.txt", "d/e.bin"}));
    QStringList entries;
    for (const LogLine &line : m_lines) {
        if (line.code == "archive-entry")
            entries << line.label;
    }
    // Each file is logged as archive name, slash and member name, in archive order; the folder
    // entry "d/" gets no line.
    QCOMPARE(entries, (QStringList{"a.zip/CON1", "a.zip/NULL.txt", "a.zip/d/e.bin"}));
    QCOMPARE(m_lines.first().code, QString("checking-archive"));
    QVERIFY(!m_percents.isEmpty());
    QCOMPARE(m_percents.last(), 100);
}

void TestIntegrityExtraction::encrypted_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("extracted");
    QTest::newRow("no password") << "" << false;
    QTest::newRow("wrong password") << "wrong" << false;
    QTest::newRow("right password") << "secret" << true;
}

void TestIntegrityExtraction::encrypted()
{
    QFETCH(QString, password);
    QFETCH(bool, extracted);
    QVERIFY(putFile(m_dir->filePath("in/x.txt"), "content"));
    const QString path = m_dir->filePath("e.zip");
    // Uses 7-Zip itself to make the encrypted archive; its exit code 0 means success.
    QCOMPARE(sevenZip({"a", "-tzip", "-psecret", path, m_dir->filePath("in/x.txt")}), 0);
    QCOMPARE(runExtract(path, password), extracted);
    // A missing or wrong password says nothing about whether the archive was changed, so it is
    // Incomplete, whereas the damage tests expect Altered.
    QCOMPARE(m_record.state, int(extracted ? Verified : Incomplete));
    if (!extracted) {
        QCOMPARE(m_record.details.size(), 1);
        QCOMPARE(m_record.details[0].code, QString("password"));
    }
    // Without a password the archive is given up before "out" is created. A wrong one is only
    // noticed while extracting, when the folder already exists.
    QCOMPARE(QFileInfo::exists(m_dir->filePath("out")), !password.isEmpty());
}

void TestIntegrityExtraction::damage_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("CRC damage") << "crc";
    QTest::newRow("cut short") << "cut";
    QTest::newRow("broken headers") << "headers";
    QTest::newRow("not an archive") << "garbage";
}

// Damage to an unencrypted archive shows it altered, with 7-Zip's reason.
void TestIntegrityExtraction::damage()
{
    QFETCH(QString, kind);
    Member stored = Member::file("x.txt", QByteArray(4000, 'q'));
    // Stored members are not compressed, so their bytes appear unchanged in the archive and the
    // run of "q" can be found and damaged at a known place.
    stored.method = "stored";
    QByteArray bytes = TestArchive::zip({stored, Member::file("y.txt", "y")});
    const qsizetype at = bytes.indexOf(QByteArray(100, 'q'));
    // Without a match the position would be -1, and the edits below would hit the wrong bytes.
    QVERIFY(at > 0);
    // "crc" changes one byte inside the data, so the checksum no longer fits. "cut" keeps 100 of
    // the 4000 data bytes and loses the directory at the end of the archive. "headers" overwrites
    // the signature of the last entry in that directory. The remaining kind replaces everything
    // with bytes that are no archive.
    if (kind == "crc")
        bytes[at + 50] = 'z';
    else if (kind == "cut")
        bytes.truncate(at + 100);
    else if (kind == "headers")
        bytes.replace(bytes.lastIndexOf("PK\x01\x02"), 4, "XXXX");
    else
        bytes = QByteArray(3000, 'g');
    QVERIFY(!runExtract(archive(bytes)));
    QCOMPARE(m_record.details.size(), 1);
    QCOMPARE(m_record.details[0].code, QString("archive-error"));
    // Prints 7-Zip's message if the state is wrong, since that text is what shows how the damage
    // was understood.
    QVERIFY2(m_record.state == int(Altered), qPrintable(m_record.details[0].message));
    QVERIFY(!m_record.details[0].message.isEmpty());
}

void TestIntegrityExtraction::missingArchive()
{
    QVERIFY(!runExtract(m_dir->filePath("none.zip")));
    QCOMPARE(m_record.details.size(), 1);
    QCOMPARE(m_record.details[0].code, QString("missing-file"));
    // Cancelled before it starts: no finding at all.
    m_cancel = true;
    QVERIFY(!runExtract(m_dir->filePath("none.zip")));
    // init() does not reset this flag, so it is cleared here before the next test extracts
    // anything.
    m_cancel = false;
    // Still the one finding of the first call; the cancelled call added none.
    QCOMPARE(m_record.issueCount, 1);
}

void TestIntegrityExtraction::freeSpace_data()
{
    QTest::addColumn<qint64>("free");
    QTest::addColumn<bool>("extracted");
    // All free space belongs to the reserve, so nothing is left even for a file of 1000 bytes.
    QTest::newRow("exactly the 16 MiB reserve") << qint64(16 * 1024 * 1024) << false;
    // 16777216 + 65536 = 16842752 bytes. The 64 KiB above the reserve hold the 1000-byte file and
    // leave some room for what the file system itself needs.
    QTest::newRow("reserve and 64 KiB") << qint64(16 * 1024 * 1024 + 65536) << true;
}

// The reserve stays free; what would eat into it is not extracted at all.
void TestIntegrityExtraction::freeSpace()
{
    QFETCH(qint64, free);
    QFETCH(bool, extracted);
    if (!m_small->available())
        QSKIP(qPrintable(m_small->reason()));
    // The file system outlives a row, so leftovers of the previous one would distort the amount of
    // free space.
    m_small->empty();
    // The archive lies in the ordinary temporary folder and takes no space from the small file
    // system.
    const QString path = archive(TestArchive::zip({Member::file("x.bin", QByteArray(1000, 'x'))}));
    QVERIFY(m_small->fill(free));
    const QString folder = m_small->filePath("out");
    // Calls extract() directly because runExtract() would write to the temporary folder. The empty
    // progress callback is a valid argument.
    QCOMPARE(extract(m_program, path, folder, {}, m_record, m_cancel, {}), extracted);
    QCOMPARE(m_record.details.size(), extracted ? 0 : 1);
    if (!extracted) {
        QCOMPARE(m_record.details[0].code, QString("space-error"));
        // Lack of space is a fault of the machine and not of the archive, so the state is
        // Incomplete.
        QCOMPARE(m_record.state, int(Incomplete));
        QVERIFY(!QFile::exists(folder + "/x.bin"));
    }
    m_small->empty();
}

QTEST_GUILESS_MAIN(TestIntegrityExtraction)

#include "tst_integrityextraction.moc"
