/*
 * Runs updateDownloadSummary() against real files in a temporary folder and checks the shared
 * cache of parsed summaries around it. makeDownload() stores a payload and lets FileInfo write its
 * summary; a test then updates that summary and compares bytes, parsed JSON or the folder listing
 * with what they were before. cache() and isCached() file and look up entries, which shows that a
 * successful update drops the entry for its path while a refused or failed one keeps it. The cache
 * outlives a single test, so each access takes its mutex and cleanup() empties it.
 */
#include "evidence/downloadsummaries/downloadsummary.h"
#include "evidence/downloadsummaries/downloadsummarycache.h"
#include "filesizelimit.h"
#include "testfiles.h"

#include "session/fileinfo.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

#include <memory>

// The download facts of a summary written by the library's own summary
// writer: what an update adds, what it refuses, that a failure leaves the
// file as it was, and the cache of parsed summaries it refreshes.
class TestDownloadSummary : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs init() before and cleanup() after every test function, and again for every row
    // of a data-driven one, so each row starts with its own folder and an empty cache.
    void init();
    void cleanup();

    // Qt Test pairs a slot ending in _data with the slot of the same name without that ending, so
    // the two must be renamed together.
    void addsDownloadFacts_data();
    void addsDownloadFacts();
    void refusesBadInput_data();
    void refusesBadInput();
    void failedSaveLeavesSummary();
    void replacesSummaryInOneStep();
    void updateDropsOnlyItsCacheEntry();

    void cacheDropsLeastRecentlyUsed();
    void cacheEntryFollowsTheFile_data();
    void cacheEntryFollowsTheFile();

private:
    // A stored download and its summary as the browser writes them; returns
    // the summary's path.
    QString makeDownload(const QString &payloadName);
    // Files an entry with only its stored name filled in; the tests that use it ask merely whether
    // the key is still there.
    void cache(const QString &summaryPath);
    bool isCached(const QString &summaryPath);
    QStringList folder() const;

    // Replaced by init(); destroying the old QTemporaryDir removes its folder and whatever a test
    // left in it.
    std::unique_ptr<QTemporaryDir> m_dir;
};

namespace {

// Serves both as the payload's base name and as the value expected under Download Timestamp.
// OtherStem is one millisecond later and equally long, so it can replace Stem inside a file
// without changing the size.
const QString Stem = QStringLiteral("20261218-101500123UTC");
const QString OtherStem = QStringLiteral("20261218-101500124UTC");
const QString FileInformation = QStringLiteral("File information");

// Yields an empty object when the text does not parse or its top level is not an object.
QJsonObject documentOf(const QString &path)
{
    return QJsonDocument::fromJson(readFile(path)).object();
}

// Takes out the three keys an update may add, so that the rest can be compared with the earlier
// document. remove() ignores a key that is absent, as the secure one is for ordinary downloads.
QJsonObject withoutDownloadFacts(QJsonObject document)
{
    QJsonObject information = document.value(FileInformation).toObject();
    for (const char *key : {"Original File Name", "Download Timestamp", "Secure Archive Name"})
        information.remove(QLatin1String(key));
    // toObject() returned a copy, so the shortened object has to be put back under its key to take
    // effect.
    document.insert(FileInformation, information);
    return document;
}

} // namespace

void TestDownloadSummary::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestDownloadSummary::cleanup()
{
    // Entries left here would still be found by the next test in this process. clear() also
    // deletes the entry objects, which the QCache owns.
    QMutexLocker locker(&downloadSummaryCacheMutex());
    downloadSummaryCache().clear();
}

// Only the payload name varies; content, address and type stay the same even for a name ending in
// .7z. The summary lies beside the payload with -summary.json added to the full name, so
// 20261218-101500123UTC.pdf gets 20261218-101500123UTC.pdf-summary.json. The tables spell out that
// name and depend on it.
QString TestDownloadSummary::makeDownload(const QString &payloadName)
{
    const QString payload = writeTestFile(*m_dir, payloadName, "%PDF-1.7 downloaded bytes");
    FileInfo info(QFileInfo(payload), nullptr, false);
    return info.saveSummaryJson(
        payload, QString(), nullptr, false, QStringLiteral("https://site.test/files/report.pdf"),
        QStringLiteral("site.test"), QStringLiteral("application/pdf"), QString(), false);
}

void TestDownloadSummary::cache(const QString &summaryPath)
{
    auto *entry = new DownloadSummaryCacheEntry;
    // Cutting off as many characters as the suffix has turns the summary's name back into the
    // payload's.
    entry->storedName = QFileInfo(summaryPath).fileName().chopped(FileInfo::SummarySuffix.size());
    QMutexLocker locker(&downloadSummaryCacheMutex());
    // The cache takes ownership of the entry and replaces one already filed under the same key.
    downloadSummaryCache().insert(downloadSummaryCacheKey(summaryPath), entry);
}

// Looks up the absolute path instead of calling downloadSummaryCacheKey(), so the tests also pin
// down what that key is. contains() does not count as a use and leaves the eviction order alone.
bool TestDownloadSummary::isCached(const QString &summaryPath)
{
    QMutexLocker locker(&downloadSummaryCacheMutex());
    return downloadSummaryCache().contains(QFileInfo(summaryPath).absoluteFilePath());
}

// Includes hidden names, so a temporary file left behind by a save would show up. QDir sorts by
// name by default, which lets two listings be compared directly.
QStringList TestDownloadSummary::folder() const
{
    return QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

void TestDownloadSummary::addsDownloadFacts_data()
{
    QTest::addColumn<QString>("payload");
    QTest::addColumn<QString>("original");
    QTest::addColumn<bool>("secure");
    QTest::newRow("ordinary") << Stem + ".pdf" << QString::fromUtf8("Quartalsbericht März.pdf")
                              << false;
    QTest::newRow("ordinary 7z") << Stem + ".7z"
                                 << "backup.7z" << false;
    QTest::newRow("secure") << Stem + ".7z"
                            << "geheim.docx" << true;
    // The check for a 7z payload ignores case, and the archive name is recorded with its capitals.
    QTest::newRow("secure, 7Z in capitals") << Stem + ".7Z"
                                            << "geheim.docx" << true;
    QTest::newRow("stem alone") << Stem << "README" << false;
    // Dots and both kinds of slash must come through unchanged: the original name is recorded as
    // given, not reduced to its last part.
    QTest::newRow("original with path signs") << Stem + ".sh"
                                              << "..\\../x.sh" << false;
}

void TestDownloadSummary::addsDownloadFacts()
{
    QFETCH(QString, payload);
    QFETCH(QString, original);
    QFETCH(bool, secure);
    const QString summary = makeDownload(payload);
    QVERIFY(!summary.isEmpty());
    const QJsonObject before = documentOf(summary);
    // Filled beforehand, because a successful call has to clear the text and not merely leave it
    // alone.
    QString error = QStringLiteral("left from before");

    QVERIFY2(updateDownloadSummary(summary, original, Stem, &error, secure), qPrintable(error));
    QCOMPARE(error, QString());
    const QByteArray updated = readFile(summary);
    const QJsonObject after = documentOf(summary);
    const QJsonObject information = after.value(FileInformation).toObject();
    QCOMPARE(information.value("Original File Name").toString(), original);
    QCOMPARE(information.value("Download Timestamp").toString(), Stem);
    QCOMPARE(information.contains("Secure Archive Name"), secure);
    if (secure)
        QCOMPARE(information.value("Secure Archive Name").toString(), payload);
    // This proves two things: the update changed or lost nothing else, and the summary held none
    // of the three keys before it.
    QCOMPARE(withoutDownloadFacts(after), before);
    // The line break and four spaces before the key show that the file is written indented, not as
    // compact JSON.
    QVERIFY(updated.contains("\n    \"File information\""));

    // Updating again with the same facts changes nothing.
    QVERIFY(updateDownloadSummary(summary, original, Stem, nullptr, secure));
    QCOMPARE(readFile(summary), updated);
}

// Apart from its one defect each row is valid, so the expected error tells which check refused it.
// content stays empty unless the fixture is "replaced".
void TestDownloadSummary::refusesBadInput_data()
{
    QTest::addColumn<QString>("payload");
    // "written", "renamed" (to summaryName), "removed" or "replaced" (by content).
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("summaryName");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("original");
    QTest::addColumn<QString>("timestamp");
    QTest::addColumn<bool>("secure");
    // %1 the summary path, %2 the JSON parser's text for content.
    QTest::addColumn<QString>("error");

    const QString pdf = Stem + ".pdf";
    const QString summary = pdf + "-summary.json";
    const QString notSummary = "Not a download summary: %1";
    const QString mismatch = "Download timestamp does not match summary payload: %1";
    const QString invalid = "Invalid File information in download summary %1: %2";
    const QString otherName = "File Name does not match download summary payload: %1";
    const QString not7z = "Secure download payload must be a 7z archive";
    // The payload name in front of the ending would pass in both renamed rows, so the ending alone
    // decides, and its case matters.
    QTest::newRow("upper-case ending") << pdf << "renamed" << pdf + "-SUMMARY.JSON" << QByteArray()
                                       << "r.pdf" << Stem << false << notSummary;
    QTest::newRow("other ending") << pdf << "renamed" << pdf + ".json" << QByteArray() << "r.pdf"
                                  << Stem << false << notSummary;
    QTest::newRow("timestamp is no stem") << pdf << "written" << summary << QByteArray() << "r.pdf"
                                          << "2026-12-18" << false << mismatch;
    // A well-formed stem is not enough; it must be the payload's own. These two differ by a single
    // millisecond.
    QTest::newRow("timestamp of another file")
        << pdf << "written" << summary << QByteArray() << "r.pdf" << OtherStem << false << mismatch;
    QTest::newRow("payload is no stored name")
        << "report.pdf"
        << "written"
        << "report.pdf-summary.json" << QByteArray() << "r.pdf" << Stem << false << mismatch;
    QTest::newRow("payload with two extensions")
        << Stem + ".tar.gz"
        << "written" << Stem + ".tar.gz-summary.json" << QByteArray() << "r.tar.gz" << Stem << false
        << mismatch;
    QTest::newRow("empty original name")
        << pdf << "written" << summary << QByteArray() << "" << Stem << false
        << "Original download filename is empty: %1";
    QTest::newRow("missing summary")
        << pdf << "removed" << summary << QByteArray() << "r.pdf" << Stem << false
        << "Cannot read download summary %1: No such file or directory";
    QTest::newRow("not JSON") << pdf << "replaced" << summary << QByteArray("not json {") << "r.pdf"
                              << Stem << false << invalid;
    QTest::newRow("File information is an array")
        << pdf << "replaced" << summary << QByteArray(R"({"File information": []})") << "r.pdf"
        << Stem << false << invalid;
    // This text is valid JSON, so %2 becomes the parser's text for "no error"; it is the shape of
    // the document that is refused. The rows with an array or no File information work the same
    // way.
    QTest::newRow("document is an array") << pdf << "replaced" << summary << QByteArray("[{}]")
                                          << "r.pdf" << Stem << false << invalid;
    QTest::newRow("no File information")
        << pdf << "replaced" << summary << QByteArray(R"({"Contains": {}})") << "r.pdf" << Stem
        << false << invalid;
    QTest::newRow("File Name of another file")
        << pdf << "replaced" << summary
        << QByteArray(R"({"File information": {"File Name": "20261218-101500124UTC.pdf"}})")
        << "r.pdf" << Stem << false << otherName;
    QTest::newRow("no File Name") << pdf << "replaced" << summary
                                  << QByteArray(R"({"File information": {}})") << "r.pdf" << Stem
                                  << false << otherName;
    // Name, timestamp and JSON are in order in these two rows, so only the secure flag makes them
    // fail.
    QTest::newRow("secure zip") << Stem + ".zip"
                                << "written" << Stem + ".zip-summary.json" << QByteArray()
                                << "r.zip" << Stem << true << not7z;
    QTest::newRow("secure without extension") << Stem << "written" << Stem + "-summary.json"
                                              << QByteArray() << "r" << Stem << true << not7z;
}

// Sets up the broken state first and only then records bytes, listing and cache entry, so the
// comparisons at the end show that the refused calls themselves changed nothing.
void TestDownloadSummary::refusesBadInput()
{
    QFETCH(QString, payload);
    QFETCH(QString, fixture);
    QFETCH(QString, summaryName);
    QFETCH(QByteArray, content);
    QFETCH(QString, original);
    QFETCH(QString, timestamp);
    QFETCH(bool, secure);
    QFETCH(QString, error);
    const QString written = makeDownload(payload);
    const QString summary = m_dir->filePath(summaryName);
    if (fixture == "renamed")
        QVERIFY(QFile::rename(written, summary));
    else if (fixture == "removed")
        QVERIFY(QFile::remove(summary));
    else if (fixture == "replaced")
        QVERIFY(writeFile(summary, content));
    QJsonParseError parseError;
    // Parses the row's content here to obtain the parser's own message instead of spelling it out
    // in the table. Rows without content have no %2, so the result goes unused there.
    QJsonDocument::fromJson(content, &parseError);
    // replace() leaves a text without markers as it is, such as the 7z message, which names no
    // path.
    const QString expected
        = QString(error).replace("%1", summary).replace("%2", parseError.errorString());
    const QByteArray before = readFile(summary);
    const QStringList entries = folder();
    cache(summary);

    // The error pointer is optional: passing null must give the same refusal as passing a string.
    QVERIFY(!updateDownloadSummary(summary, original, timestamp, nullptr, secure));
    QString text;
    QVERIFY(!updateDownloadSummary(summary, original, timestamp, &text, secure));
    QCOMPARE(text, expected);
    QCOMPARE(readFile(summary), before);
    QCOMPARE(folder(), entries);
    QVERIFY(isCached(summary));
}

void TestDownloadSummary::failedSaveLeavesSummary()
{
    const QString summary = makeDownload(Stem + ".pdf");
    const QByteArray before = readFile(summary);
    const QStringList entries = folder();
    cache(summary);
    QString error;
    bool updated = true;
    {
        // One byte more than the old summary is too little for the new one, which gains two keys,
        // so the save fails although the input is valid. The limit object lives only in this
        // block; the checks below run after it is gone.
        FileSizeLimit limit(rlim_t(before.size()) + 1);
        QVERIFY(limit.active());
        updated = updateDownloadSummary(summary, "report.pdf", Stem, &error, false);
    }
    QVERIFY(!updated);
    // Only the start is compared, which leaves the reason after the colon open.
    QVERIFY2(error.startsWith("Cannot save download summary " + summary + ": "), qPrintable(error));
    QCOMPARE(readFile(summary), before);
    QCOMPARE(folder(), entries);
    QVERIFY(isCached(summary));
}

// A reader holding the old file keeps the old content: the new one is a
// different file moved over it, never the old one rewritten in place.
void TestDownloadSummary::replacesSummaryInOneStep()
{
    const QString summary = makeDownload(Stem + ".pdf");
    const QByteArray before = readFile(summary);
    const QString held = m_dir->filePath("held-by-reader");
    // A hard link is a second name for the same file. Writing in place would show through it,
    // whereas moving a new file over summary leaves the link on the old one.
    QCOMPARE(link(QFile::encodeName(summary).constData(), QFile::encodeName(held).constData()), 0);

    QVERIFY(updateDownloadSummary(summary, "report.pdf", Stem, nullptr, false));
    QCOMPARE(readFile(held), before);
    QVERIFY(readFile(summary) != before);
    // No temporary file may remain. Digits sort before letters, so the link comes last.
    QCOMPARE(folder(), QStringList({Stem + ".pdf", Stem + ".pdf-summary.json", "held-by-reader"}));
}

void TestDownloadSummary::updateDropsOnlyItsCacheEntry()
{
    const QString summary = makeDownload(Stem + ".pdf");
    const QString neighbour = makeDownload(OtherStem + ".pdf");
    cache(summary);
    cache(neighbour);
    // The working directory belongs to the whole process. It is restored before the result is
    // checked, because a failing QVERIFY returns at once and would leave later tests in this
    // folder.
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_dir->path()));
    // Given relative, the summary is still found under its absolute path.
    const bool updated = updateDownloadSummary(QFileInfo(summary).fileName(), "report.pdf", Stem,
                                               nullptr, false);
    QDir::setCurrent(previous);
    QVERIFY(updated);
    QVERIFY(!isCached(summary));
    QVERIFY(isCached(neighbour));
}

void TestDownloadSummary::cacheDropsLeastRecentlyUsed()
{
    const auto key = [](int i) { return QStringLiteral("/acquisition/%1-summary.json").arg(i); };
    // Held to the end of the test, since the cache is used through a plain reference all the way
    // down.
    QMutexLocker locker(&downloadSummaryCacheMutex());
    QCache<QString, DownloadSummaryCacheEntry> &cache = downloadSummaryCache();
    // Fills the cache to its limit of 256, each entry at the default cost of 1. The paths are mere
    // keys and need not exist.
    for (int i = 0; i < 256; ++i)
        QVERIFY(cache.insert(key(i), new DownloadSummaryCacheEntry));
    // object() counts as a use and makes key 0 the most recent, which leaves key 1 as the oldest.
    // Adding key 256, the 257th entry, must therefore push out key 1 and not key 0.
    QVERIFY(cache.object(key(0)));
    QVERIFY(cache.insert(key(256), new DownloadSummaryCacheEntry));
    QCOMPARE(cache.size(), 256);
    QVERIFY(cache.contains(key(0)));
    QVERIFY(!cache.contains(key(1)));
    QVERIFY(cache.contains(key(256)));
}

void TestDownloadSummary::cacheEntryFollowsTheFile_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("current");
    QTest::newRow("unchanged") << "none" << true;
    // One stem is swapped for another of 21 characters, so the size cannot give the change away;
    // the times have to.
    QTest::newRow("same size, new content") << "rewritten" << false;
    QTest::newRow("grown") << "grown" << false;
    // Changing the mode leaves size and modification time alone, so only the metadata change time
    // can reveal it.
    QTest::newRow("permissions changed") << "chmod" << false;
    QTest::newRow("removed") << "removed" << false;
}

void TestDownloadSummary::cacheEntryFollowsTheFile()
{
    QFETCH(QString, change);
    QFETCH(bool, current);
    const QString summary = makeDownload(Stem + ".pdf");
    const QFileInfo read(summary);
    DownloadSummaryCacheEntry entry;
    entry.size = read.size();
    entry.modified = read.lastModified();
    entry.metadataChanged = read.metadataChangeTime();
    // Until the file system's clock has moved past the times just read.
    const QString probe = m_dir->filePath("clock-probe");
    // File times advance in steps, so a change made right after reading could carry the same times
    // and go unnoticed. QTRY_VERIFY repeats the whole expression, rewriting the probe each time,
    // until the probe's time is later than the summary's or its timeout runs out.
    QTRY_VERIFY(writeFile(probe, "tick")
                && QFileInfo(probe).metadataChangeTime() > entry.metadataChanged);
    QByteArray content = readFile(summary);
    if (change == "rewritten") {
        QVERIFY(writeFile(summary, content.replace(Stem.toUtf8(), OtherStem.toUtf8())));
    } else if (change == "grown") {
        QVERIFY(writeFile(summary, content + "\n"));
    } else if (change == "chmod") {
        QVERIFY(QFile::setPermissions(summary, QFile::ReadOwner));
    } else if (change == "removed") {
        QVERIFY(QFile::remove(summary));
    }
    // A new object is needed because a QFileInfo may keep values it has already read. For a
    // removed file exists() is false and isCurrentFor() is not called at all.
    const QFileInfo now(summary);
    QCOMPARE(now.exists() && entry.isCurrentFor(now.size(), now.lastModified(),
                                                now.metadataChangeTime()),
             current);
}

// The Q_OBJECT class is defined in this source file, so the code moc generates for it has to be
// included at the end.
QTEST_GUILESS_MAIN(TestDownloadSummary)
#include "tst_downloadsummary.moc"
