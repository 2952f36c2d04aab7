/*
 * Checks the paths that Storage builds from a data folder and the ids in a SessionInfo, then which
 * folders it creates and which it deletes. Most expected values are texts with placeholders such
 * as {R} and {C}, which expand() fills in from the constants below and the test's temporary
 * folder. init() gives each test row a new folder and session, and cleanup() puts back the
 * process-wide state a row may have changed. The path tables are shared between tests on a live
 * Storage and on a frozen one, so a new entry is checked both ways. The last tests create real
 * files around an acquisition and check that Erase() leaves everything outside it in place.
 */
#include "foundation/hash.h"
#include "session/sessioninfo.h"
#include "session/storage.h"
#include "foundation/systemvars.h"
#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QPair>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

namespace {

using T = Enums::EvidenceType;
using S = Enums::SideTypes;
using App = Enums::AppTypes;

// init() puts these ids into the session and expand() puts them into the expected texts, so an id
// can be changed here alone. The exception is the e-mail: userFolder is a literal checksum of it
// and has to be changed along with it.
const QString userEmail = QStringLiteral("abc");
const QString userFolder = QStringLiteral("352441c2"); // CRC-32 of "abc"
const QString caseId = QStringLiteral("C-20240101-120000123UTC");
const QString acquisitionId = QStringLiteral("A-20240101-120500456UTC");
const QString otherAcquisitionId = QStringLiteral("A-20240102-080000001UTC");
const QString evidenceId = QStringLiteral("E-20240101-121000789UTC");

using PathOperation = std::function<QString(const Storage &)>;

// One row of the path tables. std::function lets a plain getter and a lambda that supplies
// arguments sit side by side; both are called with the Storage under test.
struct PathCase
{
    const char *name;
    PathOperation operation;
    const char *expected; // {R}, {U}, {C}, {A}, {E} stand for the folder names, {S} for the run's start
};

// Getters without arguments are given as member pointers, and those that need an extension are
// wrapped in a lambda. The %03d in the MultiVideoPath text is meant literally: expand() replaces
// only the braced placeholders, so it reaches the comparison unchanged.
QList<PathCase> userAndCasePaths()
{
    return {
        {"Root", &Storage::Root, "{R}"},
        {"DataDirecotry", &Storage::DataDirecotry, "{R}"},
        {"TempDirectory", &Storage::TempDirectory, "{R}/Temp"},
        {"UserDirecotry", &Storage::UserDirecotry, "{R}/{U}"},
        {"CaseDirecotry", &Storage::CaseDirecotry, "{R}/{U}/{C}"},
        {"CaseDbFile", &Storage::CaseDbFile, "{R}/{U}/{C}/{C}-DB.sqlite"},
        {"CaseTreeFile", &Storage::CaseTreeFile, "{R}/{U}/{C}/{C}-hashlist.txt"},
        {"CaseArchive", &Storage::CaseArchive, "{R}/{U}/{C}-archive.zip"},
        {"CaseFinalArchive", &Storage::CaseFinalArchive, "{R}/{U}/{C}.zip"},
        {"CaseReport", [](const Storage &s) { return s.CaseReport("pdf"); },
         "{R}/{U}/{C}-report.pdf"},
        {"CaseWorkspaceDirecotry", &Storage::CaseWorkspaceDirecotry, "{R}/{U}/{C}/workspace"},
        {"AcquisitionDirecotry", &Storage::AcquisitionDirecotry, "{R}/{U}/{C}/{A}"},
        {"ArtifactsBrowserDirecotry", &Storage::ArtifactsBrowserDirecotry, "{R}/{U}/{C}/{A}"},
        {"AcquisitionDbFile", &Storage::AcquisitionDbFile, "{R}/{U}/{C}/{A}/{A}-DB.sqlite"},
        {"AcquisitionTreeFile", &Storage::AcquisitionTreeFile,
         "{R}/{U}/{C}/{A}/{A}-hashlist.txt"},
        {"AcquisitionCookiesDbFile", &Storage::AcquisitionCookiesDbFile,
         "{R}/{U}/{C}/{A}/{A}-Cookies.sqlite"},
        {"AcquisitionCertificatesDbFile", &Storage::AcquisitionCertificatesDbFile,
         "{R}/{U}/{C}/{A}/{A}-Certificates.sqlite"},
        {"AcquisitionErrorsFile", &Storage::AcquisitionErrorsFile,
         "{R}/{U}/{C}/{A}/{A}.errors.txt"},
        {"ReportFilePath", &Storage::ReportFilePath, "{R}/{U}/{C}/{A}/{A}-report."},
        {"MultiVideoPath", &Storage::MultiVideoPath, "{R}/{U}/{C}/{A}/{A}-Video%03d.mp4"},
        {"VideoDevicePath", &Storage::VideoDevicePath, "{R}/{U}/{C}/{A}/{A}-Video-Device.mp4"},
        {"VideoLogPath", &Storage::VideoLogPath, "{R}/{U}/{C}/{A}/{A}-Video.log"},
    };
}

// The archives and the report lie beside the acquisition folder, under the case, while the other
// entries lie inside it. eraseRemovesAcquisitionOnly() depends on this when it expects the archive
// to outlive the folder.
QList<PathCase> acquisitionPaths()
{
    return {
        {"LogFile", &Storage::LogFile, "{R}/{U}/{C}/{A}/debug.txt"},
        {"AcquisitionArchive", &Storage::AcquisitionArchive, "{R}/{U}/{C}/{A}-archive.zip"},
        {"AcquisitionFinalArchive", &Storage::AcquisitionFinalArchive, "{R}/{U}/{C}/{A}.zip"},
        {"AcquisitionReport", [](const Storage &s) { return s.AcquisitionReport("html"); },
         "{R}/{U}/{C}/{A}-report.html"},
        {"ArtifactsSessionDirecotry", &Storage::ArtifactsSessionDirecotry,
         "{R}/{U}/{C}/{A}/Chain of Custody"},
        {"ActivityFile", &Storage::ActivityFile, "{R}/{U}/{C}/{A}/Chain of Custody/User-Activity"},
        {"ActivityHtmlFile", &Storage::ActivityHtmlFile,
         "{R}/{U}/{C}/{A}/Chain of Custody/User-Activity.html"},
        {"PagesSourceCodeDirecotry", &Storage::PagesSourceCodeDirecotry,
         "{R}/{U}/{C}/{A}/Pages-Source-Code"},
        {"BrowserProfileDirecotry", &Storage::BrowserProfileDirecotry,
         "{R}/{U}/{C}/{A}/Browser-Profile"},
        {"ArtifactsNetworkDirecotry", &Storage::ArtifactsNetworkDirecotry,
         "{R}/{U}/{C}/{A}/Artifacts-Network"},
        {"ArtifactsBrowserNetLog", &Storage::ArtifactsBrowserNetLog,
         "{R}/{U}/{C}/{A}/Artifacts-Network/Chromium_NetLog_{A}_{S}UTC.json"},
        {"ArtifactsBrowserSSLLog", &Storage::ArtifactsBrowserSSLLog,
         "{R}/{U}/{C}/{A}/Artifacts-Network/{A}.PCAPNG-TLSKeys.log"},
        {"ArtifactsNetworkApplicationHarDirecotry",
         &Storage::ArtifactsNetworkApplicationHarDirecotry,
         "{R}/{U}/{C}/{A}/Artifacts-Network/Application-HAR"},
        {"ArtifactsNetworkApplicationHarFile", &Storage::ArtifactsNetworkApplicationHarFile,
         "{R}/{U}/{C}/{A}/Artifacts-Network/Application-HAR/{A}.har"},
        {"ArtifactsNetworkTSharkDirecotry", &Storage::ArtifactsNetworkTSharkDirecotry,
         "{R}/{U}/{C}/{A}/Artifacts-Network/Local-TShark"},
        {"ArtifactsNetworkTSharkPCAPNGFile", &Storage::ArtifactsNetworkTSharkPCAPNGFile,
         "{R}/{U}/{C}/{A}/Artifacts-Network/Local-TShark/{A}.PCAPNG"},
        {"ArtifactsNetworkTSharkLogFile", &Storage::ArtifactsNetworkTSharkLogFile,
         "{R}/{U}/{C}/{A}/Artifacts-Network/Local-TShark/{A}.log"},
        {"ArtifactsNetworkTSharkInjectedTLSKeys", &Storage::ArtifactsNetworkTSharkInjectedTLSKeys,
         "{R}/{U}/{C}/{A}/Artifacts-Network/Local-TShark/"
         "Raw-Network-Traffic-with-injected-TLS-keys.PCAPNG"},
    };
}

// The FileName entries expect a bare name with no folder, and the FullFilePath entries expect the
// same name with its folder in front. Evidence files go inside {E}, but reports and archives go
// beside it in Evidences. A side adds a suffix, as in {E}-Url-Left.txt, and NoSide adds nothing.
QList<PathCase> evidencePaths()
{
    return {
        {"EvidenceRootDirectory", &Storage::EvidenceRootDirectory, "{R}/{U}/{C}/{A}/Evidences"},
        {"EvidenceDirectory", &Storage::EvidenceDirectory, "{R}/{U}/{C}/{A}/Evidences/{E}"},
        {"VideoDirectory", &Storage::VideoDirectory, "{R}/{U}/{C}/{A}/Evidences/{E}/video"},
        {"EvidenceTreeFile", &Storage::EvidenceTreeFile,
         "{R}/{U}/{C}/{A}/Evidences/{E}/{E}-hashlist.txt"},
        {"EvidenceArchive", &Storage::EvidenceArchive,
         "{R}/{U}/{C}/{A}/Evidences/{E}-archive.zip"},
        {"EvidenceFinalArchive", &Storage::EvidenceFinalArchive,
         "{R}/{U}/{C}/{A}/Evidences/{E}.zip"},
        {"EvidenceFileName NoSide", [](const Storage &s) {
             return s.EvidenceFileName("Url", S::NoSide); }, "{E}-Url.txt"},
        {"EvidenceFileName Left", [](const Storage &s) {
             return s.EvidenceFileName("Url", S::Left); }, "{E}-Url-Left.txt"},
        {"EvidenceFileName Right", [](const Storage &s) {
             return s.EvidenceFileName("Headers", S::Right); }, "{E}-Headers-Right.txt"},
        {"EvidenceFullFilePath", [](const Storage &s) {
             return s.EvidenceFullFilePath("Url", S::Left); },
         "{R}/{U}/{C}/{A}/Evidences/{E}/{E}-Url-Left.txt"},
        {"LocalEvidenceReportFileName", [](const Storage &s) {
             return s.LocalEvidenceReportFileName("pdf"); }, "{E}-Evidence-Report.pdf"},
        {"LocalEvidenceReportFullFilePath", [](const Storage &s) {
             return s.LocalEvidenceReportFullFilePath("pdf"); },
         "{R}/{U}/{C}/{A}/Evidences/{E}-Evidence-Report.pdf"},
        {"EvidenceReportFileName", [](const Storage &s) {
             return s.EvidenceReportFileName("pdf"); }, "{E}-Evidence-Report-Redacted.pdf"},
        {"EvidenceReportFullFilePath", [](const Storage &s) {
             return s.EvidenceReportFullFilePath("pdf"); },
         "{R}/{U}/{C}/{A}/Evidences/{E}-Evidence-Report-Redacted.pdf"},
    };
}

// Built once, on first use. The data functions hand out positions in this list and the tests look
// the case up again by position, so both must see the same list in the same order.
const QList<PathCase> &pathCases()
{
    static const QList<PathCase> cases =
        userAndCasePaths() + acquisitionPaths() + evidencePaths();
    return cases;
}

// {T} is the test's folder, the other placeholders as for the path cases.
const QString ev = QStringLiteral("{R}/{U}/{C}/{A}/Evidences/{E}/{E}");
// Stands for a folder chosen by the caller; the space in its name has to survive in the resulting
// path.
const QString own = QStringLiteral("{T}/own folder");

// The values are streamed in the order in which evidencePath_data() declares its columns. QTest
// matches them by position, so a change to either order needs the same change in the other.
void row(const char *name, int index, T type, const QString &folder, S side, bool flag,
         App app, const QString &expected)
{
    QTest::newRow(name) << index << type << folder << side << flag << app << expected;
}

// The index counts from zero and the number in a pageshot's name from one, padded to four digits:
// index 0 gives 0001 and index 9 gives 0010.
void addShotRows()
{
    row("pageshot left 0", 0, T::Pageshot, {}, S::Left, false, App::Sablonet,
        ev + "-Pageshot-Left-0001");
    row("pageshot right 9", 9, T::Pageshot, {}, S::Right, false, App::Sablonet,
        ev + "-Pageshot-Right-0010");
    // Four digits are a minimum width, not a limit: 9999 + 1 is written in full as 10000.
    row("pageshot no side 9999", 9999, T::Pageshot, {}, S::NoSide, true, App::Sablonet,
        ev + "-Pageshot-10000");
    // With a folder given, the file goes straight into it, with no Evidences/{E} level. The name
    // still starts with the evidence id.
    row("pageshot in own folder", 2, T::Pageshot, own, S::Left, false, App::Sablonet,
        own + "/{E}-Pageshot-Left-0003");
    // The -A4 ending is expected here, with the flag off and App::Sablonet. The next two rows each
    // change one of these conditions, the flag and then the application, and both lose the ending.
    row("screenshot A4 in the case manager", 0, T::Screenshot, {}, S::NoSide, false,
        App::Sablonet, ev + "-Screenshot-A4");
    row("screenshot image", 0, T::Screenshot, {}, S::NoSide, true, App::Sablonet,
        ev + "-Screenshot");
    row("screenshot elsewhere", 0, T::Screenshot, {}, S::NoSide, false, App::Quillon,
        ev + "-Screenshot");
    // Unlike a pageshot, a screenshot does not carry its side in the name: Left is passed but does
    // not show up.
    row("screenshot in the workspace browser", 0, T::Screenshot, {}, S::Left, false,
        App::TrelkBrowser, ev + "-Screenshot");
}

// Index 3 for a page source and index 5 for a video leave no trace in the expected names;
// numbering belongs to the pageshots. The side shows for page sources but not for the video.
void addOtherTypeRows()
{
    row("page source no side", 3, T::PageSource, {}, S::NoSide, false, App::Sablonet,
        ev + "-PageSource");
    row("page source left", 0, T::PageSource, {}, S::Left, false, App::Sablonet,
        ev + "-PageSource-Left");
    row("full page source right", 0, T::AutoScrollPageSource, {}, S::Right, false,
        App::Sablonet, ev + "-FullPageSource-Right");
    row("video", 5, T::Video, {}, S::Left, false, App::Sablonet, ev + "-Video");
    row("file download", 0, T::FileDownload, own, S::NoSide, false, App::Sablonet,
        own + "/{E}-FileDownload");
    // This type gets an extra Downloads level, below the evidence folder by default and below the
    // caller's folder in the next row. Plain FileDownload above has no such level.
    row("download part of evidence", 0, T::FileDownloadAsPartOfEvidence, {}, S::NoSide, false,
        App::Sablonet, "{R}/{U}/{C}/{A}/Evidences/{E}/Downloads/{E}-FileDownload");
    row("download part of evidence, own folder", 0, T::FileDownloadAsPartOfEvidence, own,
        S::NoSide, false, App::Sablonet, own + "/Downloads/{E}-FileDownload");
    row("regionshot", 0, T::Regionshot, {}, S::NoSide, false, App::Sablonet,
        ev + "-Regionshot");
    row("mail", 0, T::Mail, {}, S::NoSide, false, App::Sablonet, ev + "-Mail");
    // Log, WhoIs and AutoScrollPageshot all end in the same fallback name, and the Left given for
    // the log is not added to it. The text is compared letter by letter, so its spelling here has
    // to match the one Storage produces.
    row("log", 0, T::Log, {}, S::Left, false, App::Sablonet, ev + "-Uknown");
    row("whois", 0, T::WhoIs, {}, S::NoSide, false, App::Sablonet, ev + "-Uknown");
    row("auto-scroll pageshot", 0, T::AutoScrollPageshot, {}, S::NoSide, false, App::Sablonet,
        ev + "-Uknown");
}

} // namespace

// QTest runs each private slot as a test, apart from init(), cleanup() and the _data slots, which
// supply the rows for the slot of the same name. The helpers below are not slots, so they are not
// run as tests.
class TestStorage : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void constants();
    void paths_data();
    void paths();
    void emptyDataFolderIsCurrentFolder();
    void driveSlash_data();
    void driveSlash();
    void constructorCreatesFolders();
    void sessionOnlyConstructorCreatesNothing();
    void placeholderEmailNamesUserFolder();
    void pathsFollowSessionIds();
    void frozenPaths_data();
    void frozenPaths();
    void frozenStorage();
    void latestRunFile_data();
    void latestRunFile();
    void fileOfRun_data();
    void fileOfRun();
    void caseFolders();

    void evidencePath_data();
    void evidencePath();

    void eraseRemovesAcquisitionOnly();
    void eraseRemovesLinkedAcquisitionAlone();
    void eraseRefusesUnsafeNames_data();
    void eraseRefusesUnsafeNames();
    void eraseRefusesWithoutDataFolder();

private:
    QString expand(QString text) const;
    QString root() const;

    // Replaced by init() for each row; destroying the previous object deletes its folder and
    // everything the earlier row left there.
    std::unique_ptr<QTemporaryDir> tempDir;
    // The tests pass Storage a raw pointer to this object. Each Storage is a local of its test, so
    // it is gone before init() replaces the session.
    std::unique_ptr<SessionInfo> session;
    // The application type is global to the process, so a value set by one row would otherwise
    // reach all the tests after it.
    Enums::AppTypes savedAppType = Enums::AppTypes::Sablonet;
    QString savedCurrent;
};

// Runs before every data row, not just once per test function, so rows cannot see each other's
// files or ids.
void TestStorage::init()
{
    tempDir = std::make_unique<QTemporaryDir>();
    QVERIFY(tempDir->isValid());
    session = std::make_unique<SessionInfo>(QStringLiteral("D6.4.6110.4"),
                                            QStringLiteral("2026.11.21"));
    session->setUserEmail(userEmail);
    session->setCaseId(caseId);
    session->setAcquisitionId(acquisitionId);
    session->setEvidenceId(evidenceId);
    // Saved before the test body runs, since evidencePath() changes the application type and
    // several tests change the current folder.
    savedAppType = SystemVars::GetInstance()->appType;
    savedCurrent = QDir::currentPath();
}

// Restoring happens here rather than at the end of each test because a failed QVERIFY or QCOMPARE
// returns from the test at once. It also moves the process out of the temporary folder before the
// next init() deletes it.
void TestStorage::cleanup()
{
    SystemVars::GetInstance()->appType = savedAppType;
    QDir::setCurrent(savedCurrent);
}

// The data folder is one level below the temporary folder and is not created here, so the
// constructor has to make it. The level above leaves room for files that must stay untouched
// outside the data folder.
QString TestStorage::root() const
{
    return tempDir->filePath(QStringLiteral("data"));
}

// Works on its own copy of the text, one placeholder after another: "{R}/{U}" becomes the data
// folder followed by /352441c2. A text without placeholders comes back unchanged. The ids come
// from the constants and not from the session, so the result still names the first ids after a
// test has changed the session.
QString TestStorage::expand(QString text) const
{
    return text.replace(QLatin1String("{R}"), root())
        .replace(QLatin1String("{T}"), tempDir->path())
        .replace(QLatin1String("{U}"), userFolder)
        .replace(QLatin1String("{C}"), caseId)
        .replace(QLatin1String("{A}"), acquisitionId)
        .replace(QLatin1String("{E}"), evidenceId)
        .replace(QLatin1String("{S}"), session->sessionStart());
}

// The path tables spell these endings out, so a changed constant shows up here as well as in the
// paths. The report suffix ends in a dot because the extension follows directly: "-report." and
// "pdf" give -report.pdf.
void TestStorage::constants()
{
    QCOMPARE(Storage::archiveSuffix, QStringLiteral("-archive.zip"));
    QCOMPARE(Storage::dbSuffix, QStringLiteral("-DB.sqlite"));
    QCOMPARE(Storage::evidencesDir, QStringLiteral("Evidences"));
    QCOMPARE(Storage::hashListSuffix, QStringLiteral("-hashlist.txt"));
    QCOMPARE(Storage::reportSuffix, QStringLiteral("-report."));
}

// A row holds just the position of its case, because PathCase itself is not a type known to
// QTest's data table. The case's name becomes the row's name in the test output.
void TestStorage::paths_data()
{
    QTest::addColumn<int>("index");
    for (int i = 0; i < pathCases().size(); ++i)
        QTest::newRow(pathCases().at(i).name) << i;
}

void TestStorage::paths()
{
    QFETCH(int, index);
    const PathCase &pathCase = pathCases().at(index);
    // With false as the last argument no case or acquisition folders are made; the expected texts
    // concern names, not what exists on disk.
    const Storage storage(session.get(), root(), false);
    QCOMPARE(pathCase.operation(storage), expand(QString::fromUtf8(pathCase.expected)));
}

void TestStorage::frozenPaths_data()
{
    paths_data();
}

// Frozen before the session moves on to another investigator, case,
// acquisition and evidence: every path stays that of the ids of then.
void TestStorage::frozenPaths()
{
    QFETCH(int, index);
    const PathCase &pathCase = pathCases().at(index);
    const Storage live(session.get(), root(), false);
    // The copy has to be taken before the setters below run, as it is the old ids that it must
    // hold on to.
    const QSharedPointer<Storage> frozen = live.frozen();
    session->setUserEmail(QStringLiteral("other@example.org"));
    session->setCaseId(QStringLiteral("C-20250101-120000123UTC"));
    session->setAcquisitionId(otherAcquisitionId);
    session->setEvidenceId(QStringLiteral("E-20250101-121000789UTC"));
    // expand() still fills in the first ids, so a frozen storage that read the session again would
    // give the new ids and fail here.
    QCOMPARE(pathCase.operation(*frozen), expand(QString::fromUtf8(pathCase.expected)));
}

void TestStorage::frozenStorage()
{
    const Storage live(session.get(), root(), false);
    QVERIFY(!live.isFrozen());
    QVERIFY(!live.frozenSession());
    const QString otherCase = QStringLiteral("C-20250101-120000123UTC");
    // The with... calls derive new ids from those of the live storage. The user and evidence are
    // left alone, which is why {U} still fits the expected path below.
    const SessionIds ids = live.ids().withCase(otherCase).withAcquisition(otherAcquisitionId);
    const QSharedPointer<Storage> frozen = live.frozen(ids);
    QVERIFY(frozen->isFrozen());
    QVERIFY(frozen->frozenSession() && frozen->frozenSession()->isFrozen());
    QCOMPARE(frozen->ids(), ids);
    QCOMPARE(frozen->AcquisitionDirecotry(),
             expand("{R}/{U}/" + otherCase + '/' + otherAcquisitionId));
    // The live storage still follows its session, and freezing made no folder.
    QCOMPARE(live.AcquisitionDirecotry(), expand("{R}/{U}/{C}/{A}"));
    // The other case has no folder yet, so its absence shows that frozen() only works out names.
    QVERIFY(!QFileInfo::exists(frozen->CaseDirecotry()));
    // A frozen storage frozen again keeps the data folder.
    QCOMPARE(frozen->frozen(ids.withEvidence(evidenceId))->EvidenceDirectory(),
             expand("{R}/{U}/" + otherCase + '/' + otherAcquisitionId + "/Evidences/{E}"));
}

// Names in the files column may hold placeholders too; latestRunFile() expands them before
// creating the files, in the order listed.
void TestStorage::latestRunFile_data()
{
    QTest::addColumn<QString>("artifact");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("expected");
    const QString earliest = QStringLiteral("Chromium_NetLog_{A}.json");
    const QString first = QStringLiteral("Chromium_NetLog_{A}_20260101-120000000UTC.json");
    const QString second = QStringLiteral("Chromium_NetLog_{A}_20260102-080000000UTC.json");
    // With nothing on disk, the network log falls back to the name stamped with this session's
    // start. The HAR and timeline rows below fall back to the unstamped name of the first run
    // instead.
    QTest::newRow("NetLog: none yet: this run's")
        << "NetLog" << QStringList() << "Chromium_NetLog_{A}_{S}UTC.json";
    QTest::newRow("NetLog: earliest layout alone") << "NetLog" << QStringList{earliest} << earliest;
    // The files are created as second, earliest, first, so the newest stamp is not on the newest
    // file. The stamp in the name has to decide, not the creation order or the file time.
    QTest::newRow("NetLog: runs after the earliest layout")
        << "NetLog" << QStringList{second, earliest, first} << second;
    // Each decoy breaks the pattern in its own place: something after .json, a word instead of a
    // stamp, and -2 directly after the id, as in another id that merely begins with this one. Two
    // of them carry later stamps than the right file, so a loose match would choose them.
    QTest::newRow("NetLog: other names ignored")
        << "NetLog"
        << QStringList{first, "Chromium_NetLog_{A}_99999999-999999999UTC.json.part",
                       "Chromium_NetLog_{A}_late.json", "Chromium_NetLog_{A}-2_20270101-"
                                                        "000000000UTC.json"}
        << first;
    QTest::newRow("HAR: none yet: the first run's") << "HAR" << QStringList() << "{A}.har";
    QTest::newRow("HAR: the first run's alone") << "HAR" << QStringList{"{A}.har"} << "{A}.har";
    QTest::newRow("HAR: later runs")
        << "HAR"
        << QStringList{"{A}_20260102-080000000UTC.har", "{A}.har", "{A}_20260101-120000000UTC.har"}
        << "{A}_20260102-080000000UTC.har";
    // The same kinds of decoy for HAR, plus a name that continues after .har. Only the unstamped
    // file qualifies, although two decoys carry a stamp.
    QTest::newRow("HAR: other names ignored")
        << "HAR"
        << QStringList{"{A}.har", "{A}_20260101-120000000UTC.har.part", "{A}_late.har",
                       "{A}-2_20270101-000000000UTC.har", "{A}.har.creating-x"}
        << "{A}.har";
    // Cookies and certificates follow the same naming rule, so one loop builds the rows for both.
    for (const QString &timeline : {QStringLiteral("Cookies"), QStringLiteral("Certificates")}) {
        const QString only = "{A}-" + timeline + ".sqlite";
        const QString later = "{A}-" + timeline + "_20260102-080000000UTC.sqlite";
        QTest::newRow(qPrintable(timeline + ": none yet: the first run's"))
            << timeline << QStringList() << only;
        QTest::newRow(qPrintable(timeline + ": later runs"))
            << timeline
            << QStringList{later, only, "{A}-" + timeline + "_20260101-120000000UTC.sqlite"}
            << later;
        // SQLite puts its -journal and -wal files beside the database under the same stamped name.
        // Taking one for the latest run would return a path that is not a database.
        QTest::newRow(qPrintable(timeline + ": journals and other names ignored"))
            << timeline
            << QStringList{only, later + "-journal", later + "-wal",
                           "{A}-" + timeline + "_late.sqlite", "{A}-" + timeline + "-DB.sqlite"}
            << only;
    }
}

// What the acquisition's metadata and review describe once later runs kept
// the earlier runs' files.
void TestStorage::latestRunFile()
{
    QFETCH(QString, artifact);
    QFETCH(QStringList, files);
    QFETCH(QString, expected);
    const Storage storage(session.get(), root(), false);
    // Ties each artifact to the folder its getter has to search and to the getter itself. The keys
    // must match the artifact column; an unknown one yields an empty folder and fails at mkpath().
    const QHash<QString, QPair<QString, PathOperation>> latest{
        {"NetLog", {storage.ArtifactsNetworkDirecotry(), &Storage::LatestBrowserNetLog}},
        {"HAR",
         {storage.ArtifactsNetworkApplicationHarDirecotry(), &Storage::LatestApplicationHar}},
        {"Cookies", {storage.AcquisitionDirecotry(), &Storage::LatestCookiesDbFile}},
        {"Certificates", {storage.AcquisitionDirecotry(), &Storage::LatestCertificatesDbFile}}};
    const QString folder = latest.value(artifact).first;
    // This storage was built without the acquisition tree, so the folder has to be made before
    // files can go into it.
    QVERIFY(QDir().mkpath(folder));
    for (const QString &name : std::as_const(files)) {
        // The files stay empty, so nothing but their names can steer the choice.
        QFile file(folder + QLatin1Char('/') + expand(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QCOMPARE(latest.value(artifact).second(storage), folder + QLatin1Char('/') + expand(expected));
}

void TestStorage::fileOfRun_data()
{
    // The number is a position in the ofRun array of fileOfRun(): 0 for HAR, 1 for cookies and 2
    // for certificates.
    QTest::addColumn<int>("artifact");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("later");
    QTest::newRow("HAR") << 0 << "{R}/{U}/{C}/{A}/Artifacts-Network/Application-HAR/{A}.har"
                         << "{R}/{U}/{C}/{A}/Artifacts-Network/Application-HAR/{A}_{S}UTC.har";
    QTest::newRow("cookies") << 1 << "{R}/{U}/{C}/{A}/{A}-Cookies.sqlite"
                             << "{R}/{U}/{C}/{A}/{A}-Cookies_{S}UTC.sqlite";
    QTest::newRow("certificates") << 2 << "{R}/{U}/{C}/{A}/{A}-Certificates.sqlite"
                                  << "{R}/{U}/{C}/{A}/{A}-Certificates_{S}UTC.sqlite";
}

// A later run's file goes beside the first run's, never over it, and is
// among the timelines every run left.
void TestStorage::fileOfRun()
{
    QFETCH(int, artifact);
    QFETCH(QString, first);
    QFETCH(QString, later);
    const PathOperation ofRun[] = {&Storage::ArtifactsNetworkApplicationHarFileOfRun,
                                   &Storage::AcquisitionCookiesDbFileOfRun,
                                   &Storage::AcquisitionCertificatesDbFileOfRun};
    const Storage storage(session.get(), root(), false);
    // While the first run's file does not exist, its unstamped name is free and is the one
    // returned.
    QCOMPARE(ofRun[artifact](storage), expand(first));
    QVERIFY(QDir().mkpath(QFileInfo(expand(first)).absolutePath()));
    for (const QString &name : {first, later}) {
        QFile file(expand(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // The unstamped name is now taken, so the stamped one is returned. The stamped file already
    // exists as well: within one session the same name comes back instead of a further one.
    QCOMPARE(ofRun[artifact](storage), expand(later));
    const QStringList timelines = storage.TimelineDatabasesOfRuns();
    // A HAR file is not a timeline database, so for artifact 0 the later file must be missing from
    // the list.
    QCOMPARE(timelines.contains(expand(later)), artifact != 0);
    // The unstamped names of both timelines are listed even without a file behind them: the HAR
    // row creates neither, and the other rows create just one of the two.
    QVERIFY(timelines.contains(storage.AcquisitionCookiesDbFile()));
    QVERIFY(timelines.contains(storage.AcquisitionCertificatesDbFile()));
}

void TestStorage::emptyDataFolderIsCurrentFolder()
{
    // An empty data folder means the current one, so the process has to move first or the folders
    // would appear wherever the tests were started.
    QVERIFY(QDir::setCurrent(tempDir->path()));
    const Storage storage(session.get(), QString(), false);
    // Compared with currentPath() and not with the temporary folder's own path, because the two
    // can be spelled differently when a link is part of the path.
    QCOMPARE(storage.Root(), QDir::currentPath());
    QVERIFY(QFileInfo(tempDir->filePath(userFolder)).isDir());
    QVERIFY(QFileInfo(tempDir->filePath(QStringLiteral("Temp"))).isDir());
}

void TestStorage::driveSlash_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("expected");

    // A slash in front of a drive letter and colon is dropped, whatever the letter's case:
    // /C:/data becomes C:/data. The same form further inside a path, as in {T}/C:/x, is left
    // alone.
    QTest::newRow("drive form") << "/C:/data" << "C:/data";
    QTest::newRow("lower-case drive") << "/z:/data" << "z:/data";
    QTest::newRow("absolute path") << "{T}/x" << "{T}/x";
    QTest::newRow("drive form further in") << "{T}/C:/x" << "{T}/C:/x";
    QTest::newRow("relative path") << "rel/data" << "rel/data";
}

void TestStorage::driveSlash()
{
    QFETCH(QString, given);
    QFETCH(QString, expected);

    // Relative results are created in the test's own folder.
    QVERIFY(QDir::setCurrent(tempDir->path()));
    const Storage storage(session.get(), expand(given), false);
    QCOMPARE(storage.Root(), expand(expected));
    QCOMPARE(storage.UserDirecotry(), expand(expected) + QLatin1Char('/') + userFolder);
    // filePath() puts the current folder in front of a relative result such as rel/data and leaves
    // an absolute one as it is, so one check serves all rows.
    QVERIFY(QFileInfo(QDir::current().filePath(storage.UserDirecotry())).isDir());
}

void TestStorage::constructorCreatesFolders()
{
    const Storage plain(session.get(), root(), false);
    QVERIFY(QFileInfo(plain.UserDirecotry()).isDir());
    QVERIFY(QFileInfo(plain.TempDirectory()).isDir());
    QVERIFY(!QFileInfo::exists(plain.CaseDirecotry()));

    // The second storage uses the same data folder, so folders that already exist must not get in
    // its way.
    const Storage withTree(session.get(), root(), true);
    for (const QString &folder :
         {withTree.AcquisitionDirecotry(), withTree.ArtifactsSessionDirecotry(),
          withTree.PagesSourceCodeDirecotry(), withTree.BrowserProfileDirecotry(),
          withTree.ArtifactsNetworkDirecotry(), withTree.ArtifactsNetworkTSharkDirecotry(),
          withTree.ArtifactsNetworkApplicationHarDirecotry()})
        QVERIFY2(QFileInfo(folder).isDir(), qPrintable(folder));
    // Even the full tree leaves out the evidence and workspace folders; they come into being
    // later, through EvidencePath() and CreateCaseWorkspaceFolder().
    QVERIFY(!QFileInfo::exists(withTree.EvidenceRootDirectory()));
    QVERIFY(!QFileInfo::exists(withTree.CaseWorkspaceDirecotry()));
}

void TestStorage::sessionOnlyConstructorCreatesNothing()
{
    // Makes the empty temporary folder the current one, so that anything created through a
    // relative path would show in the last check.
    QVERIFY(QDir::setCurrent(tempDir->path()));
    const Storage storage(session.get());
    QVERIFY(storage.Root().isEmpty());
    // With no data folder the path begins at the separator, /352441c2/ and then the case id, which
    // lies outside the test's folder.
    QCOMPARE(storage.CaseDirecotry(), QStringLiteral("/%1/%2").arg(userFolder, caseId));
    QVERIFY(QDir(tempDir->path()).isEmpty());
}

void TestStorage::placeholderEmailNamesUserFolder()
{
    // A session of its own, because init() has already replaced the default ids in the shared one.
    SessionInfo fresh(QStringLiteral("D6.4.6110.4"), QStringLiteral("2026.11.21"));
    const Storage storage(&fresh, root(), false);
    // The default e-mail is hashed into a folder name just like a real one. The value is computed
    // here, so it follows a change to the default.
    const QString placeholderFolder =
        Hash::crc(QString::fromLatin1(SessionInfo::DefaultUserEmail));
    QCOMPARE(storage.UserDirecotry(), root() + QLatin1Char('/') + placeholderFolder);
    QCOMPARE(storage.AcquisitionDirecotry(),
             QStringLiteral("%1/%2/%3/%4")
                 .arg(root(), placeholderFolder, QString::fromLatin1(SessionInfo::DefaultCaseId),
                      QString::fromLatin1(SessionInfo::DefaultAcquisitionId)));
    QVERIFY(QFileInfo(storage.UserDirecotry()).isDir());
}

void TestStorage::pathsFollowSessionIds()
{
    // Built with the full tree, so that the old acquisition folder exists and can be checked after
    // the ids change.
    const Storage storage(session.get(), root(), true);
    const QString oldFolder = storage.AcquisitionDirecotry();

    session->setAcquisitionId(otherAcquisitionId);
    session->setEvidenceId(QStringLiteral("E-20240102-080500002UTC"));

    const QString newFolder = expand("{R}/{U}/{C}/") + otherAcquisitionId;
    // The storage is the one built before the change: it has to read the ids from the session at
    // each call, not keep those it started with.
    QCOMPARE(storage.AcquisitionDirecotry(), newFolder);
    QCOMPARE(storage.AcquisitionDbFile(),
             newFolder + QLatin1Char('/') + otherAcquisitionId + QStringLiteral("-DB.sqlite"));
    QCOMPARE(storage.LogFile(), newFolder + QStringLiteral("/debug.txt"));
    QCOMPARE(storage.EvidenceDirectory(),
             newFolder + QStringLiteral("/Evidences/E-20240102-080500002UTC"));
    // Nothing is moved or created by the change.
    QVERIFY(QFileInfo(oldFolder).isDir());
    QVERIFY(!QFileInfo::exists(newFolder));
}

// Creating the case folder does not bring the workspace along, and neither call creates the
// acquisition folder. The checks between the calls keep the two steps apart.
void TestStorage::caseFolders()
{
    const Storage storage(session.get(), root(), false);
    storage.CreateCaseFolder();
    QVERIFY(QFileInfo(storage.CaseDirecotry()).isDir());
    QVERIFY(!QFileInfo::exists(storage.CaseWorkspaceDirecotry()));
    storage.CreateCaseWorkspaceFolder();
    QVERIFY(QFileInfo(storage.CaseWorkspaceDirecotry()).isDir());
    QVERIFY(!QFileInfo::exists(storage.AcquisitionDirecotry()));
}

// The columns are in the order in which row() streams its values.
void TestStorage::evidencePath_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<T>("type");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<S>("side");
    QTest::addColumn<bool>("flag");
    QTest::addColumn<App>("app");
    QTest::addColumn<QString>("expected");
    addShotRows();
    addOtherTypeRows();
}

void TestStorage::evidencePath()
{
    QFETCH(int, index);
    QFETCH(Enums::EvidenceType, type);
    QFETCH(QString, folder);
    QFETCH(Enums::SideTypes, side);
    QFETCH(bool, flag);
    QFETCH(Enums::AppTypes, app);
    QFETCH(QString, expected);

    // Set before the call because the screenshot names depend on this global value; cleanup() puts
    // the old one back.
    SystemVars::GetInstance()->appType = app;
    const Storage storage(session.get(), root(), false);
    // Has to be announced before the call, and the test fails if the message does not arrive. The
    // message holds the raw index, so 9 here goes with 0010 in the name.
    QTest::ignoreMessage(QtDebugMsg, qPrintable(QStringLiteral("EvidencePath %1").arg(index)));
    const QString path = storage.EvidencePath(index, type, expand(folder), side, flag);
    QCOMPARE(path, expand(expected));
    // EvidencePath() prepares the folder the file will go into, including Downloads or a caller's
    // own folder, but does not create the file itself.
    QVERIFY(QFileInfo(QFileInfo(path).path()).isDir());
    QVERIFY(!QFileInfo::exists(path));
}

void TestStorage::eraseRemovesAcquisitionOnly()
{
    const Storage storage(session.get(), root(), true);
    QVERIFY(writeFile(storage.AcquisitionDbFile(), "evidence"));
    // The constructor leaves out the evidence folders. Making the video folder also makes its
    // parent, which the next write and the link below need.
    QVERIFY(QDir().mkpath(storage.VideoDirectory()));
    QVERIFY(writeFile(storage.EvidenceFullFilePath(QStringLiteral("Url"), {}), "evidence"));
    QVERIFY(writeFile(storage.AcquisitionArchive(), "evidence"));
    const QString sibling = storage.CaseDirecotry() + QLatin1Char('/') + otherAcquisitionId;
    QVERIFY(QDir().mkpath(sibling));
    QVERIFY(writeFile(sibling + QStringLiteral("/kept.txt"), "evidence"));
    // A link inside the tree to a folder outside it: only the link may go.
    const QString outside = tempDir->filePath(QStringLiteral("outside"));
    QVERIFY(QDir().mkpath(outside));
    QVERIFY(writeFile(outside + QStringLiteral("/kept.txt"), "evidence"));
    // A recursive delete that followed this link would take outside/kept.txt with it, which the
    // last check would notice.
    QVERIFY(QFile::link(outside, storage.EvidenceDirectory() + QStringLiteral("/linked")));

    // %1 is the acquisition, %2 the case, %3 the event and %4 any extra fields. The keys are in
    // alphabetical order, so "remaining" and "result" have to go between "recursive" and "utc".
    // The process id and the time vary, so they are matched by shape.
    const QString audit = QStringLiteral(
        "^ActionAudit \\{\"acquisitionId\":\"%1\",\"artifact\":\"%1\",\"caseId\":\"%2\","
        "\"containedAcquisitions\":\\[\"%1\"\\],\"event\":\"%3\",\"existed\":true,"
        "\"origin\":\"program\",\"pid\":\\d+,\"reason\":\"Storage::Erase\",\"recursive\":true,%4"
        "\"utc\":\"[-0-9T:.]+Z\"\\}$");
    // One record is expected before the removal and one after it. The first has no extra fields,
    // hence the empty last argument; both must be announced before Erase() runs.
    QTest::ignoreMessage(QtInfoMsg, QRegularExpression(
        audit.arg(acquisitionId, caseId, "storage_remove_requested", QString())));
    QTest::ignoreMessage(QtInfoMsg, QRegularExpression(
        audit.arg(acquisitionId, caseId, "storage_remove_finished",
                  "\"remaining\":false,\"result\":\"removed\",")));
    storage.Erase();

    QVERIFY(!QFileInfo::exists(storage.AcquisitionDirecotry()));
    QVERIFY(QFileInfo(storage.CaseDirecotry()).isDir());
    QVERIFY(QFileInfo::exists(storage.AcquisitionArchive()));
    QVERIFY(QFileInfo::exists(sibling + QStringLiteral("/kept.txt")));
    QVERIFY(QFileInfo::exists(outside + QStringLiteral("/kept.txt")));
}

void TestStorage::eraseRemovesLinkedAcquisitionAlone()
{
    // Built without the tree so that the acquisition's path is still free for the link. The case
    // folder has to exist first, since the link is created inside it.
    const Storage storage(session.get(), root(), false);
    storage.CreateCaseFolder();
    const QString target = tempDir->filePath(QStringLiteral("elsewhere"));
    QVERIFY(QDir().mkpath(target + QStringLiteral("/Evidences")));
    QVERIFY(writeFile(target + QStringLiteral("/Evidences/kept.txt"), "evidence"));
    QVERIFY(QFile::link(target, storage.AcquisitionDirecotry()));

    QTest::ignoreMessage(QtInfoMsg, QRegularExpression("\"event\":\"storage_remove_requested\""));
    QTest::ignoreMessage(QtInfoMsg, QRegularExpression("\"result\":\"removed\""));
    storage.Erase();

    // isSymLink() looks at the link itself, while exists() follows it and would also report false
    // for a link left behind with its target gone.
    QVERIFY(!QFileInfo(storage.AcquisitionDirecotry()).isSymLink());
    QVERIFY(QFileInfo::exists(target + QStringLiteral("/Evidences/kept.txt")));
}

// Each pair would move the deletion to a wrong folder if simply joined. An empty name, "." and an
// id followed by "/.." all end at the case folder, ".." ends at the user folder, and ".." for both
// ends at the data folder. The last two rows leave the case level out or step out of the user
// folder.
void TestStorage::eraseRefusesUnsafeNames_data()
{
    QTest::addColumn<QString>("caseName");
    QTest::addColumn<QString>("acquisitionName");

    QTest::newRow("empty acquisition") << caseId << QString();
    QTest::newRow("parent acquisition") << caseId << "..";
    QTest::newRow("current acquisition") << caseId << ".";
    QTest::newRow("nested acquisition") << caseId << acquisitionId + "/..";
    QTest::newRow("parent case") << ".." << "..";
    QTest::newRow("empty case") << QString() << acquisitionId;
    QTest::newRow("case with separator") << "../" + caseId << acquisitionId;
}

void TestStorage::eraseRefusesUnsafeNames()
{
    QFETCH(QString, caseName);
    QFETCH(QString, acquisitionName);

    const Storage storage(session.get(), root(), true);
    // One file at each level, from beside the data folder down into the acquisition. The paths are
    // worked out now because the storage follows the session and would give other folders once the
    // ids below are set.
    const QList<QString> sentinels = {
        tempDir->filePath(QStringLiteral("beside-data.txt")),
        root() + QStringLiteral("/beside-user.txt"),
        storage.UserDirecotry() + QStringLiteral("/beside-case.txt"),
        storage.CaseDirecotry() + QStringLiteral("/beside-acquisition.txt"),
        storage.AcquisitionDbFile()};
    for (const QString &sentinel : sentinels)
        QVERIFY(writeFile(sentinel, "evidence"));

    session->setCaseId(caseName);
    session->setAcquisitionId(acquisitionName);
    // The refusal must be logged as critical; without that message the row fails even if all the
    // files survive.
    QTest::ignoreMessage(QtCriticalMsg,
                         QRegularExpression("^Storage::Erase refused unsafe acquisition folder "));
    storage.Erase();

    for (const QString &sentinel : sentinels)
        QVERIFY2(QFileInfo::exists(sentinel), qPrintable(sentinel));
}

// The ids are valid here, so the missing data folder alone has to cause the refusal. The expected
// message is the whole check: the test fails if it does not arrive.
void TestStorage::eraseRefusesWithoutDataFolder()
{
    const Storage storage(session.get());
    QTest::ignoreMessage(QtCriticalMsg,
                         QRegularExpression("^Storage::Erase refused unsafe acquisition folder "));
    storage.Erase();
}

// Runs the tests with a QCoreApplication, so no display is needed. The .moc file is included after
// the class because Q_OBJECT is used in a source file, and the generated code needs the full class
// definition.
QTEST_GUILESS_MAIN(TestStorage)
#include "tst_storage.moc"
