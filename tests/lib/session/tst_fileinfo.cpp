/*
 * Checks FileInfo from both ends: filled from a file on disk or by setters and saved as a JSON
 * summary beside the evidence, then rebuilt from that summary. Test files go into one temporary
 * folder that lives as long as the test object, so later rows overwrite what earlier rows left
 * there. Expected digests are computed directly with QCryptographicHash or written out as
 * constants, which keeps them independent of HashInfo. Expected log lines are announced with
 * QTest::ignoreMessage before the call that emits them, and an announced line that never comes
 * fails the test.
 */
#include "foundation/filedigests.h"
#include "testfiles.h"
#include "session/fileinfo.h"
#include "session/hashinfo.h"
#include "session/sessioninfo.h"
#include "timestamping/blockchain.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// Digest of the three bytes "abc", written out so that a test can expect a digest without
// computing one.
const QString Md5Abc = QStringLiteral("900150983cd24fb0d6963f7d28e17f72");
const QString Sha2Abc =
    QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
const QString Sha3Abc =
    QStringLiteral("3a985da74fe225b2045c172d6bd390bd855f086e3e9d525b46bfe24511431532");
const QString UrlValue = QStringLiteral("https://example.org/page");
const QString VideoUrlValue = QStringLiteral("https://example.org/video");
const QString DomainValue = QStringLiteral("example.org");
// Member names in JSON are case-sensitive, and this one has a small "i" in "information", unlike
// "Case Information" or "Web Information". A lookup with the other spelling would yield an empty
// object.
const QString FileInformation = QStringLiteral("File information");

// Computes the expected digest in one call over the whole content, as lower-case hex, which is the
// spelling that HashInfo and the summary are compared with.
QString qtHex(const QByteArray &bytes, QCryptographicHash::Algorithm algorithm)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, algorithm).toHex());
}

QJsonObject fileBlockOf(const QString &summaryPath);

// Matches messages whose tail varies, such as a path or a system error. The text is escaped so
// that its punctuation is taken literally, and the caret keeps it from matching in the middle of
// another message.
QRegularExpression startingWith(const char *text)
{
    return QRegularExpression(QLatin1Char('^') + QRegularExpression::escape(QLatin1String(text)));
}

// Yields an empty object when the file cannot be opened, is not valid JSON or holds something
// other than an object. Callers therefore need no error handling: their comparison with the
// expected members fails instead.
QJsonObject readJson(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QJsonObject();
    return QJsonDocument::fromJson(file.readAll()).object();
}

// Takes the path of the summary itself, suffix included, not that of the evidence. An absent block
// comes back as an empty object.
QJsonObject fileBlockOf(const QString &summaryPath)
{
    return readJson(summaryPath).value(FileInformation).toObject();
}

// A summary without case information, report or MIME type.
QString saveBare(FileInfo *info, const QString &path)
{
    return info->saveSummaryJson(path, QString(), nullptr, false, QString(), QString(), QString(),
                                 QString(), false);
}

// Window details and monitor details are both set whatever the mode is. The summary tests can thus
// tell that the mode picks the block to write, not the mere presence of values.
std::unique_ptr<SessionInfo> makeSession(const QString &screenMode)
{
    auto session = std::make_unique<SessionInfo>(QStringLiteral("D6.4"),
                                                 QStringLiteral("2026.11.21"));
    session->setCaseId(QStringLiteral("C-20240101-101010101UTC"));
    session->setAcquisitionId(QStringLiteral("A-20240101-111111111UTC"));
    session->setEvidenceId(QStringLiteral("E-20240101-121212121UTC"));
    session->setAcquisitionType(QStringLiteral("Web"));
    session->setUserName(QStringLiteral("Ada"));
    session->setUserSurname(QStringLiteral("Lovelace"));
    session->setScreenCaptureDetails(screenMode, QStringLiteral("firefox"),
                                     QStringLiteral("Evidence - Browser"),
                                     QStringLiteral("HDMI-1"), QStringLiteral("1920x1080"));
    return session;
}

} // namespace

class TestFileInfo : public QObject
{
    Q_OBJECT

private:
    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        return writeTestFile(m_dir, name, bytes);
    }

    void checkCaseBlocks(const QJsonObject &summary, bool mobile);
    void checkScreenBlock(const QJsonObject &summary, const QString &screenMode);
    void checkReportBlock(const QJsonObject &summary, const QByteArray &report);

    // Shared by all tests of the class and removed with its content when the test object is
    // destroyed. Tests that rely on a file being absent must use a name that no other test writes.
    QTemporaryDir m_dir;

private slots:
    void fileInfoFromFile_data();
    void fileInfoFromFile();
    void fileInfoFromCachedFileInfo();
    void fileInfoSetFilePathSignals();
    void fileInfoSizeAndTimeAlwaysEmit();
    void fileInfoChildSettersOnlyLog();

    void summaryContent_data();
    void summaryContent();
    void summaryExactBytes();
    void summarySize_data();
    void summarySize();
    void summaryUnknownCreationTime();
    void summaryCaseInformationNeedsSession();
    void summaryUnwritable_data();
    void summaryUnwritable();
    void summaryUnhashableReportKeepsOld();

    void readRoundTrip();
    void readMissingSummary();
    void readMalformedSummary_data();
    void readMalformedSummary();
    void readLoadsBlockChainReceipt();
};

void TestFileInfo::fileInfoFromFile_data()
{
    QTest::addColumn<bool>("skipHashes");
    QTest::newRow("with digests") << false;
    QTest::newRow("skipping digests") << true;
}

// Builds a FileInfo straight from a file. Skipping the digests must leave them empty while size,
// name, path and time are still filled in.
void TestFileInfo::fileInfoFromFile()
{
    QFETCH(bool, skipHashes);
    const QByteArray bytes = QByteArray(3000, 'h');
    const QString path = writeFile(QStringLiteral("page.html"), bytes);
    const FileInfo info(QFileInfo(path), nullptr, skipHashes);
    QCOMPARE(info.size(), qint64(3000));
    QCOMPARE(info.fileName(), QStringLiteral("page.html"));
    QCOMPARE(info.filePath(), QFileInfo(path).absoluteFilePath());
    QCOMPARE(info.birthTimeUTC().timeSpec(), Qt::UTC);
    QVERIFY(info.birthTimeUTC().isValid());
    // The file exists before its last write ends, so its creation time cannot be later than its
    // modification time. This bound also holds where the file system records no creation time.
    QVERIFY(info.birthTimeUTC() <= QFileInfo(path).lastModified().toUTC());
    const QDateTime birth = QFileInfo(path).birthTime();
    // QFileInfo returns an invalid birth time where the platform or file system does not provide
    // one. The exact comparison is made just where there is something to compare with.
    if (birth.isValid())
        QCOMPARE(info.birthTimeUTC(), birth.toUTC());
    QVERIFY(info.birthTimeUTCString().endsWith(QStringLiteral(" UTC")));
    QCOMPARE(info.hashInfo()->sha2_256(),
             skipHashes ? QString() : qtHex(bytes, QCryptographicHash::Sha256));
    // Both helper objects are children of the FileInfo, so they are destroyed with it and callers
    // must not delete them or keep them longer.
    QCOMPARE(info.hashInfo()->parent(), &info);
    QCOMPARE(info.blockChain()->parent(), &info);
}

// QFileInfo caches what it has read. FileInfo has to look at the file afresh, or it would record
// the old size next to digests of the new content.
void TestFileInfo::fileInfoFromCachedFileInfo()
{
    const QString path = writeFile(QStringLiteral("growing.log"), "first");
    QFileInfo cached(path);
    // Asking for the size here fills the cache of the QFileInfo with 5, the length of "first",
    // before the file grows.
    QCOMPARE(cached.size(), qint64(5));
    QFile file(path);
    QVERIFY(file.open(QIODevice::Append));
    file.write(" and more");
    file.close();
    const FileInfo info(cached, nullptr, false);
    // "first" has 5 bytes and " and more" has 9, so 14 is the size on disk now, while the cached
    // object may still hold 5.
    QCOMPARE(info.size(), qint64(14));
    QCOMPARE(info.hashInfo()->md5(), qtHex("first and more", QCryptographicHash::Md5));
}

// Setting the path also derives the file name from its last component. The name signal comes
// before the path signal, and a value that is already set emits nothing.
void TestFileInfo::fileInfoSetFilePathSignals()
{
    QStringList order;
    FileInfo info;
    connect(&info, &FileInfo::fileNameChanged, this, [&] { order << QStringLiteral("name"); });
    connect(&info, &FileInfo::filePathChanged, this, [&] { order << QStringLiteral("path"); });
    info.setFilePath(QStringLiteral("/cases/C-1/page.pdf"));
    QCOMPARE(order, QStringList({QStringLiteral("name"), QStringLiteral("path")}));
    QCOMPARE(info.fileName(), QStringLiteral("page.pdf"));

    // The spies are created after the first change, so they count from zero and see just the
    // repeated calls that follow.
    QSignalSpy pathSpy(&info, &FileInfo::filePathChanged);
    QSignalSpy nameSpy(&info, &FileInfo::fileNameChanged);
    info.setFilePath(QStringLiteral("/cases/C-1/page.pdf"));
    info.setFileName(QStringLiteral("page.pdf"));
    QCOMPARE(pathSpy.count(), 0);
    QCOMPARE(nameSpy.count(), 0);

    // Same last component in another folder: the name stays, only the path changes.
    info.setFilePath(QStringLiteral("/cases/C-2/page.pdf"));
    QCOMPARE(pathSpy.count(), 1);
    QCOMPARE(nameSpy.count(), 0);
}

// Unlike the path and name setters, these two do not compare with the current value: setting the
// same size or time twice emits twice.
void TestFileInfo::fileInfoSizeAndTimeAlwaysEmit()
{
    FileInfo info;
    QSignalSpy sizeSpy(&info, &FileInfo::sizeChanged);
    QSignalSpy timeSpy(&info, &FileInfo::birthTimeUTCStringChanged);
    // 5,000,000,000 fits neither a signed nor an unsigned 32-bit integer (the latter ends at
    // 4,294,967,295), so a narrowing anywhere on the way to the property would change the value.
    info.setSize(5000000000);
    info.setSize(5000000000);
    const QDateTime time(QDate(2022, 10, 29), QTime(15, 21, 29, 692), Qt::UTC);
    info.setBirthTimeUTC(time);
    info.setBirthTimeUTC(time);
    QCOMPARE(sizeSpy.count(), 2);
    QCOMPARE(timeSpy.count(), 2);
    // Sizes past 2 GiB reach QML whole.
    QCOMPARE(info.property("size").toLongLong(), qint64(5000000000));
    // The text keeps all three digits of the milliseconds and ends with " UTC". The same format
    // appears in the summary's creation date.
    QCOMPARE(info.birthTimeUTCString(), QStringLiteral("2022-10-29 15:21:29.692 UTC"));
}

// The setters for the two child objects and for the time text leave the object as it is. The first
// two log a critical message, while the text setter is expected to stay silent; none of them emits
// a change signal.
void TestFileInfo::fileInfoChildSettersOnlyLog()
{
    FileInfo info;
    HashInfo otherHash;
    BlockChain otherChain;
    QSignalSpy hashSpy(&info, &FileInfo::hashInfoChanged);
    QSignalSpy chainSpy(&info, &FileInfo::blockChainChanged);
    QSignalSpy timeSpy(&info, &FileInfo::birthTimeUTCStringChanged);
    // Given as a plain string, the expected message must match the logged text completely, so a
    // change of wording in FileInfo has to be made here too.
    QTest::ignoreMessage(QtCriticalMsg, "FileInfo::setHashInfo is implemented");
    info.setHashInfo(&otherHash);
    QTest::ignoreMessage(QtCriticalMsg, "FileInfo::setBlockChain is implemented");
    info.setBlockChain(&otherChain);
    info.setBirthTimeUTCString(QStringLiteral("2022-10-29 15:21:29.692 UTC"));
    QVERIFY(info.hashInfo() != &otherHash);
    QVERIFY(info.blockChain() != &otherChain);
    QVERIFY(!info.birthTimeUTC().isValid());
    QCOMPARE(hashSpy.count() + chainSpy.count() + timeSpy.count(), 0);
}

// Each row names the top-level blocks that its arguments should produce. QJsonObject::keys()
// returns names in sorted order, so the lists must be written alphabetically: "Case Information",
// "File information", "Report information", "Screen Information", "Web Information".
void TestFileInfo::summaryContent_data()
{
    QTest::addColumn<bool>("caseFolder");
    QTest::addColumn<bool>("withCase");
    QTest::addColumn<bool>("mobile");
    QTest::addColumn<QString>("mime");
    QTest::addColumn<bool>("withReport");
    QTest::addColumn<QString>("screenMode");
    QTest::addColumn<QStringList>("keys");
    const QString contains = QStringLiteral("Contains");
    const QString caseInformation = QStringLiteral("Case Information");
    const QString web = QStringLiteral("Web Information");
    const QString screen = QStringLiteral("Screen Information");
    const QString report = QStringLiteral("Report information");
    QTest::newRow("without case information")
        << false << false << false << "" << false << "" << QStringList{contains, FileInformation};
    QTest::newRow("web with MIME type")
        << false << true << false << "application/pdf" << false << ""
        << QStringList{caseInformation, FileInformation, web};
    QTest::newRow("mobile") << false << true << true << "" << false << ""
                            << QStringList{caseInformation, FileInformation,
                                           QStringLiteral("Mobile Information")};
    QTest::newRow("report") << false << false << false << "" << true << ""
                            << QStringList{contains, FileInformation, report};
    QTest::newRow("window target") << false << true << false << "" << false << "window"
                                   << QStringList{caseInformation, FileInformation, screen, web};
    // Case information is switched off here, yet the screen block is expected: it depends on the
    // session that is passed, not on the case flag.
    QTest::newRow("monitor target") << false << false << false << "" << false << "screen"
                                    << QStringList{contains, FileInformation, screen};
    // The session says "window", but the summary is for the case folder itself, so no screen block
    // may appear.
    QTest::newRow("case folder in a screen acquisition")
        << true << false << false << "" << false << "window"
        << QStringList{contains, FileInformation};
    QTest::newRow("everything") << false << true << false << "video/mp4" << true << "region"
                                << QStringList{caseInformation, FileInformation, report, screen,
                                               web};
}

// Saves one summary for the row's combination and checks its block names first, then the content
// of each block through the check functions. Since the rows reuse "page.pdf", a save must fully
// replace the summary of the row before.
void TestFileInfo::summaryContent()
{
    QFETCH(bool, caseFolder);
    QFETCH(bool, withCase);
    QFETCH(bool, mobile);
    QFETCH(QString, mime);
    QFETCH(bool, withReport);
    QFETCH(QString, screenMode);
    QFETCH(QStringList, keys);
    const auto session = makeSession(screenMode);
    QString path = writeFile(QStringLiteral("page.pdf"), "evidence");
    // The folder bears the session's case ID as its name. It has no bytes to hash, which is why
    // the same flag is passed to the FileInfo as skipHashes below.
    if (caseFolder) {
        path = m_dir.filePath(session->caseId());
        QVERIFY(QDir().mkpath(path));
    }
    // Two whole blocks plus 5 bytes, so that hashing in pieces of BlockSize has to handle a short
    // last piece.
    const QByteArray reportBytes = QByteArray(2 * FileDigests::BlockSize + 5, 'r');
    const QString report =
        withReport ? writeFile(QStringLiteral("report.pdf"), reportBytes) : QString();
    FileInfo info(QFileInfo(path), nullptr, caseFolder);
    const QString summaryPath = info.saveSummaryJson(path, report, session.get(), withCase,
                                                     UrlValue, DomainValue, mime, VideoUrlValue,
                                                     mobile);
    QCOMPARE(summaryPath, path + QStringLiteral("-summary.json"));
    const QJsonObject summary = readJson(summaryPath);
    QCOMPARE(summary.keys(), keys);
    const QJsonObject file = summary.value(FileInformation).toObject();
    QCOMPARE(file.value(QStringLiteral("File Name")).toString(), QFileInfo(path).fileName());
    // For a row without a MIME type this compares two empty strings and would also pass on an
    // empty member. The next check settles that the member is left out altogether.
    QCOMPARE(file.value(QStringLiteral("File Mime Type")).toString(), mime);
    QCOMPARE(file.contains(QStringLiteral("File Mime Type")), !mime.isEmpty());
    QCOMPARE(file.value(QStringLiteral("MD5 HASH")).toString(), info.hashInfo()->md5());
    // Without case information an empty "Contains" object takes the place of the case block.
    if (!withCase)
        QVERIFY(summary.value(QStringLiteral("Contains")).toObject().isEmpty());
    else
        checkCaseBlocks(summary, mobile);
    // For the case folder an empty mode is passed, which makes the check demand that the screen
    // block is absent.
    checkScreenBlock(summary, caseFolder ? QString() : screenMode);
    if (withReport)
        checkReportBlock(summary, reportBytes);
}

// Expects the values set by makeSession. The creator's name is joined from name and surname with
// one blank: "Ada" and "Lovelace" give "Ada Lovelace".
void TestFileInfo::checkCaseBlocks(const QJsonObject &summary, bool mobile)
{
    const QJsonObject caseInformation =
        summary.value(QStringLiteral("Case Information")).toObject();
    QCOMPARE(caseInformation.value(QStringLiteral("Case ID")).toString(),
             QStringLiteral("C-20240101-101010101UTC"));
    QCOMPARE(caseInformation.value(QStringLiteral("Acquisition ID")).toString(),
             QStringLiteral("A-20240101-111111111UTC"));
    QCOMPARE(caseInformation.value(QStringLiteral("Evidence ID")).toString(),
             QStringLiteral("E-20240101-121212121UTC"));
    QCOMPARE(caseInformation.value(QStringLiteral("Acquisition type")).toString(),
             QStringLiteral("Web"));
    QCOMPARE(caseInformation.value(QStringLiteral("Evidence made by")).toString(),
             QStringLiteral("Ada Lovelace"));
    if (mobile) {
        const QJsonObject device = summary.value(QStringLiteral("Mobile Information")).toObject();
        // In a mobile acquisition the URL argument carries the device ID. Comparing the whole
        // object also proves that the domain and video URL, though passed, are not written.
        QCOMPARE(device, QJsonObject({{QStringLiteral("Device ID"), UrlValue}}));
        return;
    }
    const QJsonObject web = summary.value(QStringLiteral("Web Information")).toObject();
    QCOMPARE(web, QJsonObject({{QStringLiteral("URL"), UrlValue},
                               {QStringLiteral("Video URL"), VideoUrlValue},
                               {QStringLiteral("Domain"), DomainValue}}));
}

// A window target is described by process and title, and any other non-empty mode, such as
// "screen" or "region", by the monitor. Whole objects are compared, so details of the other kind
// must not leak in.
void TestFileInfo::checkScreenBlock(const QJsonObject &summary, const QString &screenMode)
{
    const QJsonObject screen = summary.value(QStringLiteral("Screen Information")).toObject();
    if (screenMode == QStringLiteral("window")) {
        QCOMPARE(screen, QJsonObject({{QStringLiteral("Process Name"), "firefox"},
                                      {QStringLiteral("Window Title"), "Evidence - Browser"}}));
    } else if (!screenMode.isEmpty()) {
        QCOMPARE(screen, QJsonObject({{QStringLiteral("Monitor Name"), "HDMI-1"},
                                      {QStringLiteral("Monitor Resolution"), "1920x1080"}}));
    } else {
        QVERIFY(!summary.contains(QStringLiteral("Screen Information")));
    }
}

// The report is hashed and measured by saveSummaryJson itself, so the expected values are computed
// from the bytes written. The size is stored as text, and the MIME type belongs to the evidence
// alone.
void TestFileInfo::checkReportBlock(const QJsonObject &summary, const QByteArray &report)
{
    const QJsonObject block = summary.value(QStringLiteral("Report information")).toObject();
    QCOMPARE(block.value(QStringLiteral("File Name")).toString(), QStringLiteral("report.pdf"));
    QCOMPARE(block.value(QStringLiteral("File Size (in bytes)")).toString(),
             QString::number(report.size()));
    QCOMPARE(block.value(QStringLiteral("MD5 HASH")).toString(),
             qtHex(report, QCryptographicHash::Md5));
    QCOMPARE(block.value(QStringLiteral("SHA2_256 HASH")).toString(),
             qtHex(report, QCryptographicHash::Sha256));
    QCOMPARE(block.value(QStringLiteral("SHA3_256 HASH")).toString(),
             qtHex(report, QCryptographicHash::Sha3_256));
    QVERIFY(!block.contains(QStringLiteral("File Mime Type")));
    QVERIFY(!block.value(QStringLiteral("File Creation TimeStamp")).toString().isEmpty());
}

// Pins the written text byte for byte: indentation, member order, number formats and the final
// newline. No capture.png is created: the values come from the setters, which makes the result the
// same on every run.
void TestFileInfo::summaryExactBytes()
{
    FileInfo info;
    info.setFilePath(m_dir.filePath(QStringLiteral("capture.png")));
    info.setSize(1234567);
    // 2022-10-29 15:21:29 UTC is 1667056889 seconds after the epoch. With the 692 milliseconds
    // appended this gives the expected timestamp 1667056889692.
    info.setBirthTimeUTC(QDateTime(QDate(2022, 10, 29), QTime(15, 21, 29, 692), Qt::UTC));
    info.hashInfo()->load(QByteArray("abc"));
    const QString path = m_dir.filePath(QStringLiteral("capture.png"));
    info.saveSummaryJson(path, QString(), nullptr, false, QString(), QString(),
                         QStringLiteral("image/png"), QString(), false);
    // The raw string starts right after the opening parenthesis, so there is no leading newline,
    // while the line break before the closing one is the file's last byte. Indenting these lines
    // with the code would change the expected text.
    const QByteArray expected = R"json({
    "Contains": {
    },
    "File information": {
        "File Creation Date UTC": "2022-10-29 15:21:29.692 UTC",
        "File Creation TimeStamp": "1667056889692",
        "File Mime Type": "image/png",
        "File Name": "capture.png",
        "File Size (in MB)": "1.23MB",
        "File Size (in bytes)": "1234567",
        "MD5 HASH": "900150983cd24fb0d6963f7d28e17f72",
        "SHA2_256 HASH": "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad",
        "SHA3_256 HASH": "3a985da74fe225b2045c172d6bd390bd855f086e3e9d525b46bfe24511431532"
    }
}
)json";
    QCOMPARE(readFile(path + FileInfo::SummarySuffix), expected);
}

// A megabyte is 1,000,000 bytes here, rounded to two decimals: 1,234,567 bytes give 1.23, where
// 1,048,576 bytes to the megabyte would give 1.18. 999,999 bytes round up to 1.00.
void TestFileInfo::summarySize_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("megabytes");
    QTest::newRow("0 bytes") << 0 << "0.00MB";
    QTest::newRow("999,999 bytes") << 999999 << "1.00MB";
    QTest::newRow("1,234,567 bytes") << 1234567 << "1.23MB";
}

// Also covers the empty file, whose MD5 must be that of zero bytes and not an empty text.
void TestFileInfo::summarySize()
{
    QFETCH(int, size);
    QFETCH(QString, megabytes);
    const QByteArray bytes(size, 'x');
    const QString path = writeFile(QStringLiteral("sized.bin"), bytes);
    FileInfo info(QFileInfo(path), nullptr, false);
    QVERIFY(!saveBare(&info, path).isEmpty());
    const QJsonObject file = fileBlockOf(path + FileInfo::SummarySuffix);
    QCOMPARE(file.value(QStringLiteral("File Size (in MB)")).toString(), megabytes);
    QCOMPARE(file.value(QStringLiteral("File Size (in bytes)")).toString(), QString::number(size));
    QCOMPARE(file.value(QStringLiteral("MD5 HASH")).toString(),
             qtHex(bytes, QCryptographicHash::Md5));
}

// An unknown creation time is not an error: the summary is still written, with a warning and two
// empty time members.
void TestFileInfo::summaryUnknownCreationTime()
{
    FileInfo info;
    // The object's own path and the path given to the save differ on purpose. The warning names
    // the former, while the summary is placed beside the latter.
    info.setFilePath(QStringLiteral("/nowhere/unknown.bin"));
    const QString path = m_dir.filePath(QStringLiteral("unknown.bin"));
    QTest::ignoreMessage(QtWarningMsg, "FileInfo::saveSummaryJson creation time unknown for "
                                       "/nowhere/unknown.bin");
    QVERIFY(!saveBare(&info, path).isEmpty());
    const QJsonObject file = fileBlockOf(path + FileInfo::SummarySuffix);
    // Compared as QJsonValue, because toString() would return an empty text for an absent member
    // as well. The members must exist and hold an empty string.
    QCOMPARE(file.value(QStringLiteral("File Creation Date UTC")), QJsonValue(QString()));
    QCOMPARE(file.value(QStringLiteral("File Creation TimeStamp")), QJsonValue(QString()));
}

// Asking for case information with a null session makes the save fail: it logs, returns an empty
// path and leaves no file. A null session is fine as long as the case flag is false, as in
// saveBare.
void TestFileInfo::summaryCaseInformationNeedsSession()
{
    const QString path = writeFile(QStringLiteral("orphan.txt"), "x");
    FileInfo info(QFileInfo(path), nullptr, false);
    QTest::ignoreMessage(QtCriticalMsg,
                         startingWith("FileInfo::saveSummaryJson case information without"));
    QVERIFY(info.saveSummaryJson(path, QString(), nullptr, true, UrlValue, DomainValue, QString(),
                                 QString(), false)
                .isEmpty());
    QVERIFY(!QFile::exists(path + FileInfo::SummarySuffix));
}

void TestFileInfo::summaryUnwritable_data()
{
    QTest::addColumn<QString>("obstacle");
    QTest::newRow("path under a regular file") << "regular file";
    QTest::newRow("read-only folder") << "read-only folder";
    QTest::newRow("write fails midway") << "file size limit";
}

// A failed write returns an empty text and leaves an earlier summary whole.
void TestFileInfo::summaryUnwritable()
{
    QFETCH(QString, obstacle);
    const QString folder = m_dir.filePath(obstacle);
    QVERIFY(QDir().mkpath(folder));
    // Evidence and the earlier summary are written before the obstacle is set up, as neither could
    // be created afterwards in the read-only folder. Each row has a folder of its own, named after
    // the obstacle.
    const QString file = writeFile(obstacle + QStringLiteral("/evidence.bin"), "evidence");
    FileInfo info(QFileInfo(file), nullptr, false);
    QString path = file;
    // More than 400 bytes long, well over the 64-byte limit set below. Had the save truncated the
    // file and begun to rewrite it, the old text could not survive the comparison at the end.
    const QByteArray previous = "{\n    \"previous\": \"" + QByteArray(400, 'p') + "\"\n}\n";
    writeFile(obstacle + QStringLiteral("/evidence.bin-summary.json"), previous);

    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    // Puts back both the limit and the folder permissions, whichever row runs, and may run twice
    // without harm. Without write permission on the folder, the temporary folder could not be
    // cleared at the end.
    const auto restore = [&] {
        setrlimit(RLIMIT_FSIZE, &limit);
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    };
    // QVERIFY and QSKIP leave the function with a return. The guard makes sure that the limit and
    // permissions are restored on those paths too.
    const auto restoreOnExit = qScopeGuard(restore);
    if (obstacle == QStringLiteral("regular file")) {
        // A regular file now stands where a folder is needed, so the summary cannot be created.
        path = file + QStringLiteral("/inner");
    } else if (obstacle == QStringLiteral("read-only folder")) {
        if (geteuid() == 0)
            QSKIP("folder permissions do not bind the superuser");
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
    } else {
        // By default the signal sent on exceeding the limit ends the process. Once it is ignored,
        // the write fails with an error that the code under test can report.
        signal(SIGXFSZ, SIG_IGN);
        rlimit small = limit;
        // Just the soft limit is lowered. The hard limit stays, so an ordinary user can raise the
        // soft one again. The SHA-256 text alone takes 64 characters, so the summary is sure to
        // exceed it.
        small.rlim_cur = 64;
        QVERIFY(setrlimit(RLIMIT_FSIZE, &small) == 0);
    }
    QTest::ignoreMessage(QtCriticalMsg, startingWith("FileInfo::saveSummaryJson cannot write"));
    const QString written = saveBare(&info, path);
    // Before anything else is written (the test log may be a file too).
    restore();
    QVERIFY(written.isEmpty());
    QCOMPARE(readFile(file + FileInfo::SummarySuffix), previous);
}

// A report that cannot be hashed makes the save fail before the existing summary is touched.
void TestFileInfo::summaryUnhashableReportKeepsOld()
{
    const QString path = writeFile(QStringLiteral("archive.zip"), "zip");
    const QString summaryPath = writeFile(QStringLiteral("archive.zip-summary.json"), "{}\n");
    FileInfo info(QFileInfo(path), nullptr, false);
    // Two messages are expected for one failure: a warning from the digest code and then a
    // critical one from the save.
    QTest::ignoreMessage(QtWarningMsg, startingWith("FileDigests::ofFile"));
    QTest::ignoreMessage(QtCriticalMsg, startingWith("FileInfo::saveSummaryJson cannot hash"));
    QVERIFY(info.saveSummaryJson(path, m_dir.filePath(QStringLiteral("no-report.pdf")), nullptr,
                                 false, QString(), QString(), QString(), QString(), false)
                .isEmpty());
    QCOMPARE(readFile(summaryPath), QByteArray("{}\n"));
}

// Saves a summary and rebuilds the object from it. The digests are compared with freshly computed
// ones, so an error made alike in writing and reading would still show.
void TestFileInfo::readRoundTrip()
{
    const QByteArray bytes = QByteArray(3 * FileDigests::BlockSize + 17, 'v');
    const QString path = writeFile(QStringLiteral("round trip.mp4"), bytes);
    FileInfo original(QFileInfo(path), nullptr, false);
    QCOMPARE(original.saveSummaryJson(path, QString(), nullptr, false, QString(), QString(),
                                      QStringLiteral("video/mp4"), QString(), false),
             path + FileInfo::SummarySuffix);
    // This constructor takes the path of the evidence and finds the summary by appending the
    // suffix. The one above took a QFileInfo and read the evidence itself.
    const FileInfo read(path, nullptr);
    QCOMPARE(read.size(), original.size());
    QCOMPARE(read.fileName(), QStringLiteral("round trip.mp4"));
    QCOMPARE(read.birthTimeUTC(), original.birthTimeUTC());
    // The creation time is stored as milliseconds since the epoch, so nothing below a second is
    // lost on the way.
    QCOMPARE(read.birthTimeUTC().toMSecsSinceEpoch(), original.birthTimeUTC().toMSecsSinceEpoch());
    QCOMPARE(read.hashInfo()->md5(), qtHex(bytes, QCryptographicHash::Md5));
    QCOMPARE(read.hashInfo()->sha2_256(), qtHex(bytes, QCryptographicHash::Sha256));
    QCOMPARE(read.hashInfo()->sha3_256(), qtHex(bytes, QCryptographicHash::Sha3_256));
    // The summary holds the file name but not its folder, so a rebuilt object has no path.
    QVERIFY(read.filePath().isEmpty());
}

// Without a summary the object stays at its defaults, with an invalid creation time. A malformed
// summary ends differently, with a valid time at the epoch.
void TestFileInfo::readMissingSummary()
{
    const QString path = m_dir.filePath(QStringLiteral("never-summarised.pdf"));
    const QString message = QStringLiteral("FileInfo::FileInfo COnstructor file not found ")
                            + path + FileInfo::SummarySuffix;
    QTest::ignoreMessage(QtCriticalMsg, qPrintable(message));
    const FileInfo read(path, nullptr);
    QCOMPARE(read.size(), qint64(0));
    QVERIFY(!read.birthTimeUTC().isValid());
    QVERIFY(read.fileName().isEmpty());
    QVERIFY(read.hashInfo()->md5().isEmpty());
    QVERIFY(read.blockChain()->transactions().isEmpty());
}

// The first three rows yield no file block at all, the others a partial one. Members are read
// independently: in the last row name and MD5 are kept, although "12kB" and "x" cannot be
// converted.
void TestFileInfo::readMalformedSummary_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("md5");
    QTest::newRow("not JSON") << QByteArray("{\"File information\": ") << "" << "";
    QTest::newRow("array") << QByteArray("[1, 2]") << "" << "";
    QTest::newRow("no file information") << QByteArray("{\"Contains\": {}}") << "" << "";
    QTest::newRow("members missing")
        << QByteArray("{\"File information\": {\"File Name\": \"a.txt\"}}") << "a.txt" << "";
    QTest::newRow("numbers that are not numbers")
        << QByteArray("{\"File information\": {\"File Name\": \"b.txt\", \"MD5 HASH\": \"" +
                      Md5Abc.toLatin1() + "\", \"SHA2_256 HASH\": \"\", \"SHA3_256 HASH\": \"\","
                      " \"File Size (in bytes)\": \"12kB\", \"File Creation TimeStamp\": \"x\"}}")
        << "b.txt" << Md5Abc;
}

void TestFileInfo::readMalformedSummary()
{
    QFETCH(QByteArray, document);
    QFETCH(QString, name);
    QFETCH(QString, md5);
    const QString path = m_dir.filePath(QStringLiteral("malformed.bin"));
    // Writing the summary is enough: malformed.bin itself is never created, as reading does not
    // need the evidence.
    writeFile(QStringLiteral("malformed.bin-summary.json"), document);
    QTest::ignoreMessage(QtWarningMsg, startingWith("FileInfo::FileInfo malformed summary"));
    const FileInfo read(path, nullptr);
    QCOMPARE(read.fileName(), name);
    QCOMPARE(read.hashInfo()->md5(), md5);
    QVERIFY(read.hashInfo()->sha2_256().isEmpty());
    QCOMPARE(read.size(), qint64(0));
    // A timestamp that is absent or not a number counts as 0, which is 1970-01-01 00:00 UTC. Such
    // a time is valid, so isValid() does not reveal a malformed summary.
    QCOMPARE(read.birthTimeUTC(), QDateTime::fromMSecsSinceEpoch(0, Qt::UTC));
}

// Rebuilding from a summary also picks up the blockchain receipt stored beside the evidence under
// its own suffix. The receipt holds one entry, keyed "0", which must be found by its blockchain
// name.
void TestFileInfo::readLoadsBlockChainReceipt()
{
    const QString path = writeFile(QStringLiteral("stamped.zip"), "zip");
    FileInfo original(QFileInfo(path), nullptr, false);
    QVERIFY(!saveBare(&original, path).isEmpty());
    const QByteArray receipt = "{\"0\": {\"BlockchainName\": \"Bitcoin\", \"TransactionID\": "
                               "\"tx1\", \"ExplorerUrl\": \"https://explorer.invalid/tx1\", "
                               "\"SubmittedHash\": \"" + Sha2Abc.toLatin1() + "\"}}";
    writeFile(QStringLiteral("stamped.zip") + BlockChain::RawFileSuffix, receipt);
    const FileInfo read(path, nullptr);
    QCOMPARE(read.blockChain()->transactions().size(), 1);
    QVERIFY(read.blockChain()->getByName(QStringLiteral("Bitcoin")) != nullptr);
}

QTEST_GUILESS_MAIN(TestFileInfo)
#include "tst_fileinfo.moc"
