/*
 * Checks the tab-separated hash list that Acquisition::TryCreateHashList writes for a folder,
 * along with collectFiles and isTemporaryDomainPath. Tests fill a temporary folder with files,
 * create the list inside it, then read it back and compare paths, times, sizes and digests with
 * the digest tools or with fixed expectations. Cases that need restricted file access, a failing
 * write or a single core go through runChild, which hands the work to a child process and returns
 * its exit code. For that reason main offers its arguments to runPackagingChild before it starts
 * the test run.
 */
#include "session/acquisition.h"
#include "archive/archiverecoveryreport.h"
#include "packaging/packagingfiles.h"
#include "session/fileinfo.h"

#include "logcapture.h"
#include "acquisitionfixture.h"
#include "packagingtestsupport.h"
#include "testfiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The list lies inside the folder it describes, so its own name must be left out of the listing.
const QString listName = QStringLiteral("A-1-hashlist.txt");
// The tests address the columns by position: 0 path, 1 created, 2 modified, 3 size, 4 hash time, 5
// SHA2-256, 6 SHA3-256, 7 MD5. A new or moved column means changing those indexes too.
const QString headerLine = QStringLiteral(
    "Full Path & Filename\tCreated Time UTC\tLast Modified Time UTC\tFile Size Bytes\t"
    "Acquisition Hash Timestamp UTC\tSHA2-256 At The Time Of Acquisition (from DB)\t"
    "SHA3-256 At The Time Of Acquisition (from DB)\tMD5 At The Time Of Acquisition (from DB)");

// Splits at line feeds and drops the one empty element after the final line feed, so "a\nb\n"
// gives two lines and an empty file gives none. A blank line elsewhere stays and shows up in the
// line counts.
QStringList lines(const QString &path)
{
    const QByteArray bytes = readFile(path);
    QStringList result = QString::fromUtf8(bytes).split(QLatin1Char('\n'));
    if (!result.isEmpty() && result.constLast().isEmpty())
        result.removeLast();
    return result;
}

// First column of every line after the header.
QStringList listedPaths(const QString &path)
{
    QStringList paths;
    const QStringList all = lines(path);
    // Starts at 1 to pass over the header; an empty or header-only list gives no paths.
    for (int i = 1; i < all.size(); ++i)
        paths.append(all.at(i).section(QLatin1Char('\t'), 0, 0));
    return paths;
}

// Lines of a list without the time each was written, and whether those times never go
// back.
QStringList withoutWriteTimes(const QStringList &all, bool *inOrder)
{
    QStringList result;
    QString previous;
    *inOrder = true;
    for (const QString &line : all) {
        // Each line needs at least five columns, because index 4 is removed below. The header must
        // be cut off by the caller, or its column title would be compared as a time.
        QStringList fields = line.split(QLatin1Char('\t'));
        // Times are compared as text, which follows time order as long as they are written year
        // first and with fixed width. Equal times count as in order, since two lines may be
        // written within the same instant.
        const QString written = fields.value(4);
        *inOrder = *inOrder && (result.isEmpty() || written >= previous);
        previous = written;
        fields.removeAt(4);
        result.append(fields.join(QLatin1Char('\t')));
    }
    return result;
}

// The issues of a recovery report without the time each was noted.
QJsonArray untimedIssues(const QByteArray &json)
{
    QJsonArray issues;
    for (const QJsonValue issue : QJsonDocument::fromJson(json).object().value("issues").toArray()) {
        QJsonObject untimed = issue.toObject();
        untimed.remove(QStringLiteral("timeUtc"));
        issues.append(untimed);
    }
    return issues;
}

// Creates the parent folder of the link first, because QFile::link does not. It returns false when
// something already exists at the link's path.
bool makeLink(const QString &target, const QString &link)
{
    return QDir().mkpath(QFileInfo(link).absolutePath()) && QFile::link(target, link);
}

} // namespace

// Qt Test runs the private slots as tests; a slot ending in _data supplies the rows for the slot
// of the same name without that ending.
class TestAcquisitionHashList : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void linesMatchTheDigestTools();
    void listing_data();
    void listing();
    void linksAreNamedAndNotListed();
    void progress_data();
    void progress();
    void unreadableFileGetsEmptyDigests_data();
    void unreadableFileGetsEmptyDigests();
    void allCoresWriteWhatOneCoreWrites();
    void writeFailureKeepsPreviousList();
    void openFailure_data();
    void openFailure();
    void folderPathRepeatedBelowFolder();
    void temporaryDomainPath_data();
    void temporaryDomainPath();
    void collectFilesFromSubPath();
    void finalisedAcquisitionKeepsItsList_data();
    void finalisedAcquisitionKeepsItsList();

private:
    // Valid only after init has set m_dir. The folder is one level below the temporary directory,
    // so reports and link targets can lie beside it without being listed.
    QString folder() const { return m_dir->filePath(QStringLiteral("acq")); }
    // Every line against the digest tools and the file's own properties.
    void verifyLines(const QStringList &absolutes) const;
    QString listPath() const { return folder() + QLatin1Char('/') + listName; }
    // The path is relative to the listed folder and takes no leading slash. The default content is
    // a single byte, for tests where only the name matters.
    bool put(const QString &relative, const QByteArray &bytes = "x") const
    {
        return putFile(folder() + QLatin1Char('/') + relative, bytes);
    }

    // Replacing the pointer destroys the previous directory object, which deletes its files from
    // disk.
    std::unique_ptr<QTemporaryDir> m_dir;
};

// Runs before every test function and every data row, so no row sees files left by another. A
// failed check here keeps the test itself from running.
void TestAcquisitionHashList::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QVERIFY(QDir().mkpath(folder()));
}

void TestAcquisitionHashList::linesMatchTheDigestTools()
{
    const QStringList relatives = {"A-1-DB.sqlite", "Evidences/E-1/page.html", ".hidden",
                                   "empty.txt", "big.bin", "n\xc3\xa4me with space.txt"};
    // Paired with the names above by index, so both lists must keep the same length and order. The
    // large entry has 3 * 1048576 + 17 = 3145745 bytes, an odd number, so reading it in blocks of
    // any even size ends with a partial block.
    const QList<QByteArray> contents = {"db", "<html/>", "h", "", noise(3 * 1048576 + 17, 1),
                                        "u"};
    QStringList absolutes;
    for (int i = 0; i < relatives.size(); ++i) {
        QVERIFY(put(relatives.at(i), contents.at(i)));
        absolutes.append(folder() + QLatin1Char('/') + relatives.at(i));
    }
    QVERIFY(Acquisition::TryCreateHashList(listPath(), true, {}, nullptr));
    verifyLines(absolutes);
}

// The first path must be the A-1-DB.sqlite file, because the time checks at the end look for that
// line. A failing check returns from this helper only, not from the calling test, so steps placed
// after the call would still run.
void TestAcquisitionHashList::verifyLines(const QStringList &absolutes) const
{
    const QByteArray bytes = readFile(listPath());
    QVERIFY(!bytes.startsWith("\xef\xbb\xbf"));
    // Lines are split at line feeds alone, so a carriage return would end up inside the last
    // digest column.
    QVERIFY(!bytes.contains('\r'));
    const QStringList all = lines(listPath());
    QCOMPARE(all.value(0), headerLine);
    QCOMPARE(all.size(), absolutes.size() + 1);
    // The expected digests come from external programs, independent of the code under test, and
    // are looked up by absolute path. The test needs sha256sum, md5sum and openssl on the machine;
    // -r makes openssl print in the same layout as the other two.
    const auto sha2 = toolDigests("sha256sum", {}, absolutes);
    const auto md5 = toolDigests("md5sum", {}, absolutes);
    const auto sha3 = toolDigests("openssl", {"dgst", "-sha3-256", "-r"}, absolutes);
    const QRegularExpression time("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3}$");
    for (int i = 1; i < all.size(); ++i) {
        const QStringList fields = all.at(i).split(QLatin1Char('\t'));
        QCOMPARE(fields.size(), 8);
        // Listed paths start with a slash and are relative to the folder, so plain joining
        // restores the absolute path: "/empty.txt" becomes the folder path followed by
        // "/empty.txt".
        const QString absolute = folder() + fields.at(0);
        QVERIFY2(absolutes.contains(absolute), qPrintable(fields.at(0)));
        QVERIFY(fields.at(0).startsWith(QLatin1Char('/')));
        QVERIFY2(time.match(fields.at(1)).hasMatch(), qPrintable(fields.at(1)));
        QVERIFY2(time.match(fields.at(2)).hasMatch(), qPrintable(fields.at(2)));
        QCOMPARE(fields.at(3), QString::number(QFileInfo(absolute).size()));
        // The moment of hashing cannot be known in advance, so only its presence is checked.
        QVERIFY(!fields.at(4).isEmpty());
        QCOMPARE(fields.at(5), sha2.value(absolute));
        QCOMPARE(fields.at(6), sha3.value(absolute));
        QCOMPARE(fields.at(7), md5.value(absolute));
    }
    const QDateTime modified =
        QFileInfo(absolutes.at(0)).fileTime(QFileDevice::FileModificationTime).toUTC();
    // The tab in the filter ties the match to the end of the path column. Without a match,
    // value(0) gives an empty string and the comparison fails instead of reading out of range.
    const QString dbLine = all.filter(QStringLiteral("/A-1-DB.sqlite\t")).value(0);
    QCOMPARE(dbLine.section(QLatin1Char('\t'), 2, 2),
             modified.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")));
    // The creation time the summaries and evidence hash lists give, birth
    // time or not.
    const QDateTime created = FileInfo::creationTimeUTC(QFileInfo(absolutes.at(0)));
    QVERIFY(created.isValid());
    QCOMPARE(dbLine.section(QLatin1Char('\t'), 1, 1),
             created.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")));
}

void TestAcquisitionHashList::listing_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<bool>("recursive");
    QTest::addColumn<bool>("withReport");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("empty folder") << QStringList() << true << false << QStringList();
    // At each level folders come before files, and names sort by character code, capitals first: Y
    // before z, then B, a, b. Inside z the subfolder s therefore precedes 1.txt. B.txt and b.txt
    // are separate files only on a case-sensitive file system.
    QTest::newRow("folders first, names case-sensitive")
        << QStringList{"b.txt", "B.txt", "a.txt", "z/1.txt", "Y/2.txt", "z/s/3.txt"} << true
        << false
        << QStringList{"/Y/2.txt", "/z/s/3.txt", "/z/1.txt", "/B.txt", "/a.txt", "/b.txt"};
    QTest::newRow("not recursive") << QStringList{"z/1.txt", "a.txt"} << false << false
                                   << QStringList{"/a.txt"};
    // Letter case is ignored for the temp/domain folder, but the whole folder name must match, so
    // temp/domainx stays in the list.
    QTest::newRow("temporary domain data left out")
        << QStringList{"temp/domain/c.bin", "TEMP/Domain/d/e.bin", "temp/domainx",
                       "temp/other.txt"}
        << true << false << QStringList{"/temp/domainx", "/temp/other.txt"};
    // An old list is already present when the new one is made. Its name is matched with letter
    // case, so A-1-HASHLIST.txt counts as an ordinary file.
    QTest::newRow("the list itself is not listed")
        << QStringList{listName, "a.txt", "A-1-HASHLIST.txt"} << true << false
        << QStringList{"/A-1-HASHLIST.txt", "/a.txt"};
    QTest::newRow("error report listed without a report")
        << QStringList{"acquisition-packaging-errors.json", "a.txt"} << true << false
        << QStringList{"/a.txt", "/acquisition-packaging-errors.json"};
    // With a report, only the error file at the top of the folder is left out; one of the same
    // name in a subfolder is still listed.
    QTest::newRow("error report not listed with a report")
        << QStringList{"acquisition-packaging-errors.json",
                       "sub/acquisition-packaging-errors.json"}
        << true << true << QStringList{"/sub/acquisition-packaging-errors.json"};
}

void TestAcquisitionHashList::listing()
{
    QFETCH(QStringList, files);
    QFETCH(bool, recursive);
    QFETCH(bool, withReport);
    QFETCH(QStringList, expected);
    for (const QString &file : files)
        QVERIFY(put(file));
    ArchiveRecoveryReport report;
    QVERIFY(Acquisition::TryCreateHashList(listPath(), recursive, {},
                                           withReport ? &report : nullptr));
    QCOMPARE(lines(listPath()).value(0), headerLine);
    QCOMPARE(listedPaths(listPath()), expected);
    // Leaving files out by rule is not an issue, so nothing may be noted in the report.
    QVERIFY(report.issues.isEmpty());
}

void TestAcquisitionHashList::linksAreNamedAndNotListed()
{
    QVERIFY(put("real/a.txt"));
    // Lies outside the listed folder, so following either link would bring in a file that does not
    // belong to the acquisition.
    const QString outside = m_dir->filePath(QStringLiteral("outside"));
    QVERIFY(putFile(outside + QStringLiteral("/secret.txt"), "s"));
    QVERIFY(makeLink(outside, folder() + QStringLiteral("/linkdir")));
    QVERIFY(makeLink(outside + QStringLiteral("/secret.txt"), folder() + "/link.txt"));
    // Expected messages must be announced before the call that logs them. Qt Test fails the test
    // if one never arrives, so these lines also check that each skipped link is named in the log.
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression("^Skipping linked acquisition entry .*linkdir\"$"));
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression("^Skipping linked acquisition entry .*link.txt\"$"));
    QVERIFY(Acquisition::TryCreateHashList(listPath(), true, {}, nullptr));
    QCOMPARE(listedPaths(listPath()), QStringList{"/real/a.txt"});

    QStringList out;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(
                                           "^Skipping linked directory during acquisition "
                                           "traversal .*linkdir\"$"));
    // Starts the traversal at the link itself rather than above it; the start folder must be
    // refused as well, with a message of its own.
    collectFiles(QDir(folder()), QStringLiteral("linkdir"), true, {}, out);
    QVERIFY(out.isEmpty());
}

void TestAcquisitionHashList::progress_data()
{
    QTest::addColumn<int>("fileCount");
    QTest::addColumn<QList<int>>("expected");

    QTest::newRow("no files, no call") << 0 << QList<int>();
    // The expected values match index * 100 / count in whole numbers: 0 and 50 for two files, 0,
    // 100 / 3 = 33 and 200 / 3 = 66 for three. The calls stop short of 100, so a caller cannot
    // wait for that value as the end signal.
    QTest::newRow("two files") << 2 << QList<int>{0, 50};
    QTest::newRow("three files") << 3 << QList<int>{0, 33, 66};
}

void TestAcquisitionHashList::progress()
{
    QFETCH(int, fileCount);
    QFETCH(QList<int>, expected);
    for (int i = 0; i < fileCount; ++i)
        QVERIFY(put(QStringLiteral("f%1").arg(i)));
    QList<int> calls;
    QVERIFY(Acquisition::TryCreateHashList(listPath(), true,
                                           [&calls](int percent) { calls.append(percent); },
                                           nullptr));
    QCOMPARE(calls, expected);
    QCOMPARE(listedPaths(listPath()).size(), fileCount);
}

void TestAcquisitionHashList::unreadableFileGetsEmptyDigests_data()
{
    QTest::addColumn<bool>("withReport");
    QTest::newRow("with report") << true;
    QTest::newRow("without report") << false;
}

void TestAcquisitionHashList::unreadableFileGetsEmptyDigests()
{
    QFETCH(bool, withReport);
    QVERIFY(put("a.txt", "readable"));
    QVERIFY(put("locked.bin", "secret bytes"));
    const QString locked = folder() + QStringLiteral("/locked.bin");
    // Taking away all permissions blocks reading the content, while name, size and times remain
    // available from the folder.
    QVERIFY(QFile::setPermissions(locked, {}));
    const QString reportOut = m_dir->filePath(QStringLiteral("report.json"));
    // Hashing runs in a child process because a privileged user could read the file in spite of
    // its permissions. If the child cannot bring about an unreadable file, the test is skipped
    // rather than failed.
    const int code = runChild({"hashlist", listPath(), withReport ? "report" : "plain",
                               reportOut, "--unreadable", locked},
                              {true, 0});
    if (code == ChildCannotRestrict)
        QSKIP("This user reads any file even without read-override privileges");
    QCOMPARE(code, 0);

    const QStringList all = lines(listPath());
    QCOMPARE(all.size(), 3);
    const QStringList fields = all.filter(QStringLiteral("/locked.bin\t")).value(0).split('\t');
    QCOMPARE(fields.size(), 8);
    // "secret bytes" is 12 bytes long; the size is still given although the content cannot be
    // read.
    QCOMPARE(fields.at(3), QStringLiteral("12"));
    // An unreadable file keeps its line and all eight columns, with the three digests left empty,
    // and the run as a whole still succeeds.
    QCOMPARE(fields.mid(5), QStringList({"", "", ""}));
    // A line ending in a tab would mean an empty MD5 column, so this shows that the readable file
    // was still hashed.
    QVERIFY(!all.filter(QStringLiteral("/a.txt\t")).value(0).endsWith(QLatin1Char('\t')));
    if (!withReport)
        return;
    const QJsonArray issues =
        QJsonDocument::fromJson(readFile(reportOut)).object().value("issues").toArray();
    QCOMPARE(issues.size(), 1);
    const QJsonObject issue = issues.at(0).toObject();
    QCOMPARE(issue.value("stage").toString(), QStringLiteral("hashing"));
    QCOMPARE(issue.value("action").toString(), QStringLiteral("hash-unavailable"));
    QCOMPARE(issue.value("sourcePath").toString(), locked);
    QCOMPARE(issue.value("reason").toString(),
             QStringLiteral("File could not be read completely; no file hash was produced."));
}

// The files are hashed in parallel; the list must still be the one a single core writes,
// line for line, apart from the time each line was written.
void TestAcquisitionHashList::allCoresWriteWhatOneCoreWrites()
{
    // Sizes range widely below 150000 bytes, for example 0 for i = 0 and 19 * 7919 - 150000 = 461
    // for i = 19, so files hashed in parallel can finish in another order than the list has. The
    // number in each name keeps the paths distinct.
    for (int i = 0; i < 240; ++i)
        QVERIFY(put(QStringLiteral("d%1/e%2/f%3.bin").arg(i % 3).arg(i % 7).arg(i),
                    noise((i * 7919) % 150000, i)));
    QVERIFY(put("empty.txt", ""));
    QVERIFY(put("large.bin", noise(12 * 1048576 + 5, 7)));
    QVERIFY(put("name with spaces.txt", "spaces"));
    QVERIFY(put("n\xc3\xa4me/\xe2\x82\xac \xe6\x97\xa5\xe6\x9c\xac.txt", "non-ASCII"));
    QVERIFY(put("d1/locked.bin", "secret bytes"));
    const QString locked = folder() + QStringLiteral("/d1/locked.bin");
    QVERIFY(QFile::setPermissions(locked, {}));

    QStringList lists;
    QList<QByteArray> reports;
    // The single-core run comes first, so entry 0 of both lists is the reference and entry 1 the
    // parallel result.
    for (const bool oneCore : {true, false}) {
        // Both runs use the same report path, so the report is read into memory before the next
        // run starts.
        const QString reportOut = m_dir->filePath(QStringLiteral("report.json"));
        const int code = runChild({"hashlist", listPath(), "report", reportOut, "--unreadable",
                                   locked},
                                  {true, 0, oneCore});
        if (code == ChildCannotRestrict)
            QSKIP("This user reads any file even without read-override privileges");
        QCOMPARE(code, 0);
        // Moved out, or the next run would list it.
        const QString kept = m_dir->filePath(QString::number(lists.size()));
        QVERIFY(QFile::rename(listPath(), kept));
        lists.append(kept);
        reports.append(readFile(reportOut));
    }
    QVERIFY(!readFile(lists.at(1)).contains('\r'));
    bool oneCoreInOrder = false;
    bool allCoresInOrder = false;
    QCOMPARE(lines(lists.at(1)).value(0), headerLine);
    const QStringList expected = withoutWriteTimes(lines(lists.at(0)).mid(1), &oneCoreInOrder);
    // 240 numbered files plus the empty, large, spaced, non-ASCII and locked ones make 245 lines
    // without the header.
    QCOMPARE(expected.size(), 245);
    QCOMPARE(withoutWriteTimes(lines(lists.at(1)).mid(1), &allCoresInOrder), expected);
    // The write times must not go back down the list in either run, even when the hashes
    // themselves finish out of order.
    QVERIFY(oneCoreInOrder);
    QVERIFY(allCoresInOrder);
    QCOMPARE(untimedIssues(reports.at(1)), untimedIssues(reports.at(0)));
    // Two reports that could not be parsed would both give empty arrays and compare as equal; the
    // count rules that out.
    QCOMPARE(untimedIssues(reports.at(1)).size(), 1);
    // With the time column removed, the size is followed by three empty digest columns, hence
    // three tabs at the end.
    QVERIFY(expected.filter("/d1/locked.bin\t").value(0).endsWith("\t\t\t"));
}

void TestAcquisitionHashList::writeFailureKeepsPreviousList()
{
    // Each line holds 64 + 64 + 32 = 160 hexadecimal digits of digests, so 40 files need more than
    // 6400 bytes, well above the 4096 given to the child below.
    for (int i = 0; i < 40; ++i)
        QVERIFY(put(QStringLiteral("file-%1.txt").arg(i)));
    const QByteArray previous = "previous list\n";
    QVERIFY(writeFile(listPath(), previous));
    QByteArray errors;
    QCOMPARE(runChild({"hashlist", listPath(), "plain", QString()}, {false, 4096}, &errors), 1);
    QVERIFY2(errors.contains("Acquisition::CreateHashList could not write output"),
             errors.constData());
    // A failed write must leave the earlier list byte for byte as it was.
    QCOMPARE(readFile(listPath()), previous);
    // No staging file of the failed write is left beside the list.
    QCOMPARE(QDir(folder()).entryList({listName + "*"}, QDir::Files | QDir::Hidden),
             QStringList{listName});

    // The same call without the child's restriction succeeds and replaces the earlier list. The
    // count of 40 also shows that the old list was not taken in as a file.
    QVERIFY(Acquisition::TryCreateHashList(listPath(), true, {}, nullptr));
    QCOMPARE(listedPaths(listPath()).size(), 40);
}

void TestAcquisitionHashList::openFailure_data()
{
    QTest::addColumn<QString>("relativeList");
    // The parent folder is not created for the caller; a list path in a missing folder is a
    // failure.
    QTest::newRow("missing folder") << QStringLiteral("missing/list.txt");
    QTest::newRow("list path is a folder") << QStringLiteral("taken");
}

void TestAcquisitionHashList::openFailure()
{
    QFETCH(QString, relativeList);
    QVERIFY(QDir().mkpath(folder() + QStringLiteral("/taken")));
    const QString path = folder() + QLatin1Char('/') + relativeList;
    QTest::ignoreMessage(QtCriticalMsg,
                         QRegularExpression("^Acquisition::CreateHashList could not open output"));
    QVERIFY(!Acquisition::TryCreateHashList(path, true, {}, nullptr));
    // Tests for a file rather than for existence, because in the second row the path does exist,
    // as a folder.
    QVERIFY(!QFileInfo(path).isFile());
}

void TestAcquisitionHashList::folderPathRepeatedBelowFolder()
{
    // For a folder /t/acq this creates /t/acq/t/acq/x.txt, which must be listed as /t/acq/x.txt.
    // Removing the folder path wherever it occurs, instead of once at the front, would give
    // /x.txt.
    const QString repeated = folder().mid(1) + QStringLiteral("/x.txt");
    QVERIFY(put(repeated));
    QVERIFY(Acquisition::TryCreateHashList(listPath(), true, {}, nullptr));
    QCOMPARE(listedPaths(listPath()), QStringList{QLatin1Char('/') + repeated});
}

void TestAcquisitionHashList::temporaryDomainPath_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("temporary");

    QTest::newRow("the folder") << "temp/domain" << true;
    QTest::newRow("below it") << "temp/domain/cache/x.bin" << true;
    QTest::newRow("letter case") << "Temp/DOMAIN/x" << true;
    // Backslashes count as separators, and the next row shows that "." and doubled slashes are
    // resolved before the comparison.
    QTest::newRow("backslashes") << "temp\\domain\\x" << true;
    QTest::newRow("uncleaned") << "temp/./domain//x" << true;
    QTest::newRow("similar name") << "temp/domainx" << false;
    QTest::newRow("temp alone") << "temp" << false;
    // The rule holds only for temp/domain directly below the acquisition folder, not for the same
    // names further down.
    QTest::newRow("deeper") << "sub/temp/domain" << false;
    QTest::newRow("empty") << "" << false;
}

void TestAcquisitionHashList::temporaryDomainPath()
{
    QFETCH(QString, path);
    QFETCH(bool, temporary);
    QCOMPARE(isTemporaryDomainPath(path), temporary);
}

void TestAcquisitionHashList::collectFilesFromSubPath()
{
    QVERIFY(put("top.txt"));
    QVERIFY(put("sub/b.txt"));
    QVERIFY(put("sub/skip/c.txt"));
    QVERIFY(put("sub/keep/d.txt"));
    QStringList relatives;
    // An entry already in the output must survive, since collectFiles appends and does not clear.
    QStringList out = {QStringLiteral("kept")};
    collectFiles(QDir(folder()), QStringLiteral("sub"), true,
                 [&relatives](const QString &relative) {
                     // The filter receives folders as well as files, with paths relative to the
                     // root folder and not to the starting subfolder. Returning true for a folder
                     // leaves out everything below it.
                     relatives.append(relative);
                     return relative == QLatin1String("sub/skip");
                 },
                 out);
    const QString base = folder() + QStringLiteral("/sub/");
    QCOMPARE(out, QStringList({"kept", base + "keep/d.txt", base + "b.txt"}));
    // sub/skip/c.txt is missing because a skipped folder is not entered. The order is that of the
    // list itself, with folders first and each one's content straight after it.
    QCOMPARE(relatives, QStringList({"sub/keep", "sub/keep/d.txt", "sub/skip", "sub/b.txt"}));
}

// The list of a finalised acquisition lies in its archive; its folder may be
// cleaned already, so a new list would describe less than the archive holds.
void TestAcquisitionHashList::finalisedAcquisitionKeepsItsList_data()
{
    QTest::addColumn<QString>("folderName");
    QTest::addColumn<bool>("written");
    QTest::newRow("finalised acquisition") << QString::fromLatin1(AcquisitionFixture::AcquisitionId) << false;
    QTest::newRow("case with its summary") << QString::fromLatin1(AcquisitionFixture::CaseId) << true;
}

void TestAcquisitionHashList::finalisedAcquisitionKeepsItsList()
{
    QFETCH(QString, folderName);
    QFETCH(bool, written);
    const QString listed = m_dir->filePath(folderName);
    QVERIFY(putFile(listed + "/left.txt", "left after the clean-up"));
    // The summary lies beside the folder, not in it. Both rows have the same layout, so the folder
    // name alone makes the difference between refusing and writing.
    QVERIFY(putFile(listed + "-summary.json", "{}"));
    const QString list = listed + '/' + folderName + "-hashlist.txt";
    // Announced only for the refused row; in the other row the message never comes, and waiting
    // for it would fail the test.
    if (!written)
        QTest::ignoreMessage(QtCriticalMsg,
                             QRegularExpression("^Acquisition::CreateHashList refused: the "
                                                "acquisition is finalised"));
    QCOMPARE(Acquisition::TryCreateHashList(list, true, {}, nullptr), written);
    QCOMPARE(QFileInfo::exists(list), written);
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // Must come before qExec, which would take the child's arguments for names of test functions.
    // A result of 0 or more is the child's exit code and ends the process; a negative one means a
    // normal test run.
    const int child = runPackagingChild(app.arguments());
    if (child >= 0)
        return child;
    TestAcquisitionHashList test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_acquisitionhashlist.moc"
