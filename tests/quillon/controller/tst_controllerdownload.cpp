/*
 * Downloads acquisitions and case packages through a live controller and checks both the packages
 * that arrive and what remains in the data folder. Setup builds open cases with differently
 * stamped acquisitions and, by hand, closed cases whose files sit in a password-protected package.
 * The tests share that folder and run in declaration order, so a download has to leave the sources
 * as it found them. Package checks go in two steps: first the exact list of entries, then the
 * bytes of each entry against the file it came from.
 */
#include "controller/quilloncontroller.h"

#include "casedatafolder.h"
#include "casemanagerharness.h"
#include "filedialoganswer.h"
#include "logcapture.h"
#include "recordingwindow.h"
#include "screengrab.h"
#include "tablerows.h"
#include "testfiles.h"
#include "finalizationservices.h"
#include "xvfbtestmain.h"

#include "foundation/filesystemutil.h"
#include "foundation/systemvars.h"
#include "timestamping/ts.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

const QString OpenCase = QStringLiteral("C-20240401-100000000UTC");
const QString ClosedCase = QStringLiteral("C-20240402-100000000UTC");
const QString HalfStampedCase = QStringLiteral("C-20240403-100000000UTC");
const QString ClosingCase = QStringLiteral("C-20240404-100000000UTC");
// The five acquisitions of OpenCase start from the same set of files. They differ in the stamp
// files that initTestCase gives, removes or swaps, and NoReport lacks its PDF.
const QString Stamped = QStringLiteral("A-20240401-110000000UTC");
const QString ReplyOnly = QStringLiteral("A-20240401-120000000UTC");
const QString Unstamped = QStringLiteral("A-20240401-130000000UTC");
const QString Forged = QStringLiteral("A-20240401-140000000UTC");
const QString NoReport = QStringLiteral("A-20240401-150000000UTC");
// The same acquisition id is used in ClosedCase, HalfStampedCase and ClosingCase, so files and
// packages of different cases can share a name and only their folder tells them apart.
const QString Sealed = QStringLiteral("A-20240402-110000000UTC");
const QString CasePassword = QStringLiteral("case secret");

// The entry names of a ZIP in archive order, as 7-Zip lists them.
QStringList entryNames(const QString &zip)
{
    QByteArray listing;
    // A failed listing returns a name that no package contains, so the caller's comparison fails
    // and shows the reason, where an empty list could pass for an empty archive.
    if (sevenZip({"l", "-slt", "-p", zip}, &listing) != 0)
        return {"<7zz l failed>"};
    // The archive's own record comes before the separator line.
    const QString entries = QString::fromUtf8(listing).section("\n----------\n", 1);
    QStringList names;
    // With -slt each entry is a block of "Key = value" lines. "Path = " has 7 characters, so "Path
    // = ts.rar" gives "ts.rar"; trimmed() also drops a trailing carriage return.
    for (const QString &line : entries.split('\n')) {
        if (line.startsWith("Path = "))
            names << line.mid(7).trimmed();
    }
    return names;
}

} // namespace

// Acquisition and case downloads through the real controller over a data
// folder of the test's own: packages listed and unpacked with the real 7-Zip
// program, time stamps of a test authority on 127.0.0.1, Qt's own directory
// dialog answered on the test's display.
class TestControllerDownload : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void openCaseAcquisition_data();
    void openCaseAcquisition();
    void folderFromTheDialog_data();
    void folderFromTheDialog();
    void closedCaseAcquisition();
    void closedCaseWithoutWholePair();
    void caseClosedByTheController();
    void stoppedDownloads_data();
    void stoppedDownloads();
    void copyOfCasePackage_data();
    void copyOfCasePackage();

private:
    QuillonController *controller() const { return m_harness->controller(); }
    CaseDataFolder *folder() const { return m_harness->folder(); }
    void select(const QString &caseId, const QString &acquisitionId);
    // The archive, report, summary and receipt of an acquisition in folder;
    // stamped by the authority when asked.
    bool writeAcquisition(const QString &folder, const QString &acquisitionId, bool stamped);
    // A closed case's package: its inner archive holds the named parts of
    // the acquisition, written first into the case folder (summary and
    // receipt stay there, as the sweep leaves them).
    bool closeByHand(const QString &caseId, const QString &acquisitionId,
                     const QStringList &innerSuffixes);
    // Compares each entry of the package with the file of that name in folders.
    void compareEntries(const QString &package, const QStringList &folders);

    // The one scratch folder for all tests. Each test puts its own prefix on the names it uses
    // here, such as "open-" or "stopped-", so that no download meets the result of another.
    QTemporaryDir m_work;
    FinalizationServices m_servers;
    RecordingWindow m_window;
    std::unique_ptr<CaseManagerHarness> m_harness;
    QString m_tsRar;
    // What the closed cases' packages held, by entry name.
    QTemporaryDir m_sealedParts;
};

// The servers are set up first, because the stamped acquisitions and the later closure need them.
// Files are written in an order that matters: Stamped must have its pair before Forged can borrow
// it.
void TestControllerDownload::initTestCase()
{
    QVERIFY(m_servers.setUp());
    CaseManagerHarness::Options options;
    QVERIFY(m_window.install(options));
    m_harness = std::make_unique<CaseManagerHarness>(options);
    QVERIFY(m_harness->prepare());
    QVERIFY(folder()->addCase({OpenCase, "EXT", "Open", "open", {}}));
    for (const QString &id : {Stamped, ReplyOnly, Unstamped, Forged, NoReport})
        QVERIFY(folder()->addAcquisition(OpenCase, {id, id, 0, 0, 1000}));
    for (const QString &id : {ClosedCase, HalfStampedCase}) {
        QVERIFY(folder()->addCase({id, "EXT", "Closed", "closed", {}}));
        QVERIFY(folder()->addAcquisition(id, {Sealed, "Sealed", 0, 0, 1000}));
    }
    QVERIFY(folder()->addCase({ClosingCase, "EXT", "Open", "closing", {}}));
    QVERIFY(folder()->addAcquisition(ClosingCase, {Sealed, "Sealed", 0, 0, 1000}));
    QVERIFY(m_harness->start());
    // The case report of a closure comes from the test's report service.
    SystemVars::GetInstance()->caseReportCreation =
        m_servers.reports().url(QString::fromLatin1(FinalizationServices::ReportPath));
    QVERIFY(writeAcquisition(folder()->caseFolder(ClosingCase), Sealed, true));

    const QString open = folder()->caseFolder(OpenCase);
    QVERIFY(writeAcquisition(open, Stamped, true));
    QVERIFY(writeAcquisition(open, ReplyOnly, true));
    // Leaves the reply without its query. The download must treat such a half pair as incomplete,
    // warn about it and leave both halves out of the package.
    QVERIFY(QFile::remove(open + "/" + ReplyOnly + "-summary.json.tsq"));
    QVERIFY(writeAcquisition(open, Unstamped, false));
    // A complete pair whose reply is the authority's answer about another file.
    QVERIFY(writeAcquisition(open, Forged, false));
    const QString forged = open + "/" + Forged + "-summary.json";
    QVERIFY(QFile::copy(open + "/" + Stamped + "-summary.json.tsq", forged + ".tsq"));
    QVERIFY(QFile::copy(open + "/" + Stamped + "-summary.json.tsr", forged + ".tsr"));
    QVERIFY(writeAcquisition(open, NoReport, false));
    QVERIFY(QFile::remove(open + "/" + NoReport + "-report.pdf"));

    // The parts that move into the package when a case is closed. Summary and receipt are missing
    // from this list because they stay in the case folder.
    const QStringList whole{"-archive.zip", "-report.pdf", "-summary.json.tsq",
                            "-summary.json.tsq_text", "-summary.json.tsr"};
    QVERIFY(closeByHand(ClosedCase, Sealed, whole));
    // Without the query and its text the package holds only a reply, so no complete pair can be
    // taken out of it.
    QVERIFY(closeByHand(HalfStampedCase, Sealed,
                        {"-archive.zip", "-report.pdf", "-summary.json.tsr"}));
    m_tsRar = FileSystemUtil::InstallDataDir + "/ts/ts.rar";
    QVERIFY(putFile(m_tsRar, "time-stamp tools"));
}

void TestControllerDownload::cleanupTestCase()
{
    m_harness.reset();
}

// Finds the rows anew on every call, so it also works after a closure has changed the tables. The
// final QCOMPARE returns only from this function: a failure marks the test as failed, but the
// caller goes on.
void TestControllerDownload::select(const QString &caseId, const QString &acquisitionId)
{
    controller()->caseChanged(rowOf(controller()->caseModel(), "internalId", caseId));
    if (!acquisitionId.isEmpty())
        controller()->acquisitionChanged(rowOf(controller()->acquisitionModel(), "uid",
                                               acquisitionId));
    QCOMPARE(controller()->selectedCase()->internalId(), caseId);
}

// Writes a small but real set of files: the archive is a ZIP that 7-Zip can test, and the contents
// carry the acquisition's id, so mixed-up files differ in their bytes. The && chain stops at the
// first failure, and the stamp comes last because it is made over the finished summary.
bool TestControllerDownload::writeAcquisition(const QString &folder, const QString &acquisitionId,
                                              bool stamped)
{
    const QString base = folder + "/" + acquisitionId;
    QTemporaryDir staging;
    const QString summary = base + "-summary.json";
    return putFile(staging.filePath("page.html"), "<p>" + acquisitionId.toUtf8() + "</p>")
           && sevenZip({"a", "-tzip", base + "-archive.zip", staging.filePath("page.html")}) == 0
           && putFile(base + "-report.pdf", "%PDF-1.4 report of " + acquisitionId.toUtf8())
           && putFile(summary, "{\"acquisition\":\"" + acquisitionId.toUtf8() + "\"}")
           && putFile(base + "-summary-json-timestamp.json", "{\"receipt\":true}")
           && (!stamped || TS::doTS(summary, summary + ".tsq", summary + ".tsr"));
}

// Builds two layers: "<case id>-archive.zip" with the chosen parts, and around it the
// password-protected "<case id>.zip" beside the case folder. The parts are always written stamped,
// and innerSuffixes decides which of them the package receives. Copies stay in m_sealedParts as
// the reference for compareEntries.
bool TestControllerDownload::closeByHand(const QString &caseId, const QString &acquisitionId,
                                         const QStringList &innerSuffixes)
{
    const QString caseFolder = folder()->caseFolder(caseId);
    if (!writeAcquisition(caseFolder, acquisitionId, true))
        return false;
    const QString parts = m_sealedParts.filePath(caseId);
    QStringList inner;
    for (const QString &suffix : innerSuffixes) {
        const QString name = acquisitionId + suffix;
        if (!QDir().mkpath(parts) || !QFile::copy(caseFolder + "/" + name, parts + "/" + name))
            return false;
        inner << parts + "/" + name;
    }
    // The sweep leaves the summary and the receipt; the rest lives in the package.
    for (const char *suffix : {"-archive.zip", "-report.pdf", "-summary.json.tsq",
                               "-summary.json.tsq_text", "-summary.json.tsr"})
        QFile::remove(caseFolder + "/" + acquisitionId + suffix);
    const QString caseArchive = parts + "/" + caseId + "-archive.zip";
    QStringList add{"a", "-tzip", caseArchive};
    // Only the outer layer has the password. 7-Zip stores a file given by its full path under its
    // bare name, so the temporary folder does not show up in the archive.
    return sevenZip(add + inner) == 0
           && sevenZip({"a", "-tzip", "-p" + CasePassword, caseFolder + ".zip", caseArchive}) == 0;
}

// Checks only what was unpacked, so an empty package would pass. Callers therefore compare
// entryNames with the full list first.
void TestControllerDownload::compareEntries(const QString &package, const QStringList &folders)
{
    const QString out = m_work.filePath("unpacked-" + QFileInfo(package).baseName());
    // The folder is named after the package alone, and two tests unpack a package named after
    // Sealed. Without this removal, files from the first would mix with those of the second.
    QDir(out).removeRecursively();
    QCOMPARE(sevenZip({"x", "-p", "-o" + out, package}), 0);
    for (const QString &name : QDir(out).entryList(QDir::Files)) {
        QString source;
        // There is no break, so if several folders hold the name, the last one in the list is the
        // reference.
        for (const QString &folder : folders) {
            if (QFileInfo::exists(folder + "/" + name))
                source = folder + "/" + name;
        }
        QVERIFY2(!source.isEmpty(), qPrintable(name));
        QVERIFY2(readFile(out + "/" + name) == readFile(source), qPrintable(name));
    }
}

// Stamps lists the suffixes expected in the package, and warned tells whether the log must mention
// an omitted pair. An acquisition that was never stamped is normal and gives no warning; a broken
// or foreign pair gives one.
void TestControllerDownload::openCaseAcquisition_data()
{
    QTest::addColumn<QString>("acquisition");
    QTest::addColumn<QStringList>("stamps");
    QTest::addColumn<bool>("warned");
    const QStringList pair{"-summary.json.tsq", "-summary.json.tsq_text", "-summary.json.tsr"};
    QTest::newRow("verified pair") << Stamped << pair << false;
    QTest::newRow("reply alone") << ReplyOnly << QStringList() << true;
    QTest::newRow("no pair") << Unstamped << QStringList() << false;
    QTest::newRow("pair of another file") << Forged << QStringList() << true;
}

// The package holds archive, report, receipt, summary, the pair when it
// verifies and the installation's time-stamp tools, in that order, each
// byte for byte; the local package goes once its copy tested sound.
void TestControllerDownload::openCaseAcquisition()
{
    QFETCH(QString, acquisition);
    QFETCH(QStringList, stamps);
    QFETCH(bool, warned);
    select(OpenCase, acquisition);
    const QString caseFolder = folder()->caseFolder(OpenCase);
    const QString target = m_work.filePath("open-" + acquisition);
    LogCapture log;
    controller()->downloadAcquisition(target, QString());

    const QString copy = target + "/" + acquisition + "/" + acquisition + ".zip";
    QStringList expected{acquisition + "-archive.zip", acquisition + "-report.pdf",
                         acquisition + "-summary-json-timestamp.json",
                         acquisition + "-summary.json"};
    // For Stamped this adds three names to the four fixed ones, and with ts.rar the package has
    // eight entries. The other three acquisitions end with five.
    for (const QString &suffix : stamps)
        expected << acquisition + suffix;
    expected << "ts.rar";
    QCOMPARE(entryNames(copy), expected);
    compareEntries(copy, {caseFolder, QFileInfo(m_tsRar).path()});
    QCOMPARE(log.messagesContaining("omitted an invalid or incomplete FreeTSA").size(),
             warned ? 1 : 0);
    // The package is first made in the case folder and then copied. After a good copy it must be
    // gone, while the archive and report it was made from stay.
    QVERIFY(!QFileInfo::exists(caseFolder + "/" + acquisition + ".zip"));
    QVERIFY(QFileInfo(caseFolder + "/" + acquisition + "-archive.zip").isFile());
    QVERIFY(QFileInfo(caseFolder + "/" + acquisition + "-report.pdf").isFile());
    QCOMPARE(log.messagesContaining("could not").size() + log.messagesContaining("failed").size(),
             0);
}

void TestControllerDownload::folderFromTheDialog_data()
{
    QTest::addColumn<bool>("chosen");
    QTest::newRow("folder chosen") << true;
    QTest::newRow("dialog cancelled") << false;
}

// Without a folder the command asks for one; a cancelled dialog makes nothing.
void TestControllerDownload::folderFromTheDialog()
{
    QFETCH(bool, chosen);
    select(OpenCase, Unstamped);
    const QString target = m_work.filePath(QString("asked-") + QTest::currentDataTag());
    QVERIFY(QDir().mkpath(target));
    // Has to exist before the command starts, because the dialog opens and is answered inside the
    // downloadAcquisition call. A null path stands for cancelling.
    FileDialogAnswer answer(chosen ? target : QString());
    controller()->downloadAcquisition(QString(), QString());
    QVERIFY(answer.answered());
    QCOMPARE(answer.title(), QString("Open Directory"));
    // On success the folder holds one subfolder named after the acquisition; after a cancel it
    // holds nothing at all.
    QCOMPARE(QDir(target).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             chosen ? QStringList{Unstamped} : QStringList());
    if (chosen)
        QCOMPARE(sevenZip({"t", "-p", target + "/" + Unstamped + "/" + Unstamped + ".zip"}), 0);
    QVERIFY(!QFileInfo::exists(folder()->caseFolder(OpenCase) + "/" + Unstamped + ".zip"));
}

// A closed case's parts come out of its package with the password; a
// wrong one leaves nothing behind and asks again for the folder chosen.
void TestControllerDownload::closedCaseAcquisition()
{
    select(ClosedCase, Sealed);
    const QString caseFolder = folder()->caseFolder(ClosedCase);
    const QString target = m_work.filePath("closed");
    const QByteArray package = readFile(caseFolder + ".zip");
    RecordingWindow::clear(*m_harness);
    controller()->downloadAcquisition(target, "wrong");
    // The request for the password carries the chosen folder, so a second attempt need not ask for
    // it again. The acquisition's subfolder must not exist yet at this point.
    QCOMPARE(RecordingWindow::calls(*m_harness), QStringList{"askDownloadPassword: " + target});
    QVERIFY(!QFileInfo::exists(target + "/" + Sealed));

    RecordingWindow::clear(*m_harness);
    const QStringList staging{"sablonet-acquisition-timestamp-*"};
    // The system's temporary folder is shared with other programs and earlier runs, so the test
    // compares the matching folders before and after instead of expecting none.
    const QStringList stagedBefore = QDir(QDir::tempPath()).entryList(staging, QDir::Dirs);
    LogCapture log;
    controller()->downloadAcquisition(target, CasePassword);
    QCOMPARE(QDir(QDir::tempPath()).entryList(staging, QDir::Dirs), stagedBefore);
    QCOMPARE(RecordingWindow::calls(*m_harness), QStringList());
    const QString copy = target + "/" + Sealed + "/" + Sealed + ".zip";
    QCOMPARE(entryNames(copy),
             QStringList({Sealed + "-archive.zip", Sealed + "-report.pdf",
                          Sealed + "-summary-json-timestamp.json", Sealed + "-summary.json",
                          Sealed + "-summary.json.tsq", Sealed + "-summary.json.tsq_text",
                          Sealed + "-summary.json.tsr", "ts.rar"}));
    // Three sources are needed: summary and receipt still lie in the case folder, the packed parts
    // survive only as copies in m_sealedParts, and ts.rar comes from the installation.
    compareEntries(copy,
                   {caseFolder, m_sealedParts.filePath(ClosedCase), QFileInfo(m_tsRar).path()});
    QCOMPARE(log.messagesContaining("FreeTSA"), QStringList());
    // What the download took out of the package is gone again; the package stays.
    for (const QString &extracted :
         {folder()->userFolder() + "/" + ClosedCase + "-archive.zip",
          caseFolder + "/" + Sealed + "-archive.zip", caseFolder + "/" + Sealed + "-report.pdf",
          caseFolder + "/" + Sealed + ".zip"})
        QVERIFY2(!QFileInfo::exists(extracted), qPrintable(extracted));
    QCOMPARE(readFile(caseFolder + ".zip"), package);
}

// The inner archive has the reply but not the query. The download still succeeds, with five
// entries and no stamp file among them, and logs the omission exactly once.
void TestControllerDownload::closedCaseWithoutWholePair()
{
    select(HalfStampedCase, Sealed);
    const QString target = m_work.filePath("half-stamped");
    LogCapture log;
    controller()->downloadAcquisition(target, CasePassword);
    QCOMPARE(entryNames(target + "/" + Sealed + "/" + Sealed + ".zip"),
             QStringList({Sealed + "-archive.zip", Sealed + "-report.pdf",
                          Sealed + "-summary-json-timestamp.json", Sealed + "-summary.json",
                          "ts.rar"}));
    QCOMPARE(log.messagesContaining("will omit FreeTSA because a complete timestamp pair could "
                                    "not be staged")
                 .size(),
             1);
}

// The package a closure of the controller leaves: the download finds the
// acquisition's files where the closure put them, byte for byte.
void TestControllerDownload::caseClosedByTheController()
{
    const QString caseFolder = folder()->caseFolder(ClosingCase);
    const QString base = caseFolder + "/" + Sealed;
    const QString before = m_work.filePath("before-closure");
    QVERIFY(QDir().mkpath(before));
    // The closure takes these five files out of the case folder, so copies are made now; without
    // them there would be nothing to compare the downloaded entries with.
    for (const char *suffix : {"-archive.zip", "-report.pdf", "-summary.json.tsq",
                               "-summary.json.tsq_text", "-summary.json.tsr"})
        QVERIFY(QFile::copy(base + suffix, before + "/" + Sealed + suffix));
    select(ClosingCase, QString());
    controller()->closeCase(CasePassword, false);
    QVERIFY(QFileInfo(caseFolder + ".zip").isFile());
    QVERIFY(!QFileInfo::exists(base + "-archive.zip"));

    // Selected again by id after the closure, this time with the acquisition.
    select(ClosingCase, Sealed);
    const QString target = m_work.filePath("closed-by-controller");
    // Drops the calls recorded during the closure, so the empty list expected below speaks for the
    // download alone.
    RecordingWindow::clear(*m_harness);
    controller()->downloadAcquisition(target, CasePassword);
    QCOMPARE(RecordingWindow::calls(*m_harness), QStringList());
    const QString copy = target + "/" + Sealed + "/" + Sealed + ".zip";
    QCOMPARE(entryNames(copy),
             QStringList({Sealed + "-archive.zip", Sealed + "-report.pdf",
                          Sealed + "-summary-json-timestamp.json", Sealed + "-summary.json",
                          Sealed + "-summary.json.tsq", Sealed + "-summary.json.tsq_text",
                          Sealed + "-summary.json.tsr", "ts.rar"}));
    compareEntries(copy, {caseFolder, before, QFileInfo(m_tsRar).path()});
    QVERIFY(!QFileInfo::exists(base + "-archive.zip"));
    QVERIFY(!QFileInfo::exists(folder()->userFolder() + "/" + ClosingCase + "-archive.zip"));
}

// The blocker column has three forms. Empty puts a file where the target folder should go, a path
// starting with "/" puts a file at that place under the target, and "-" puts nothing, because the
// acquisition itself lacks a file.
void TestControllerDownload::stoppedDownloads_data()
{
    QTest::addColumn<QString>("acquisition");
    QTest::addColumn<QString>("blocker");
    QTest::addColumn<QString>("logged");
    QTest::newRow("target is a file") << Unstamped << ""
                                      << "Acquisition download directory could not be created";
    QTest::newRow("copy already there") << Unstamped << "/" + Unstamped + "/" + Unstamped + ".zip"
                                        << "Acquisition package could not be copied; local "
                                           "package was preserved";
    QTest::newRow("report missing")
        << NoReport << "-"
        << "Acquisition download stopped because a required file is missing";
}

// Each stop is its critical log line; nothing the investigator had is lost.
void TestControllerDownload::stoppedDownloads()
{
    QFETCH(QString, acquisition);
    QFETCH(QString, blocker);
    QFETCH(QString, logged);
    select(OpenCase, acquisition);
    const QString target = m_work.filePath("stopped-" + QString(QTest::currentDataTag()));
    const QString caseFolder = folder()->caseFolder(OpenCase);
    if (blocker.isEmpty())
        QVERIFY(putFile(target, "a file where the folder goes"));
    else if (blocker != "-")
        QVERIFY(putFile(target + blocker, "an earlier download"));
    LogCapture log;
    controller()->downloadAcquisition(target, QString());
    QCOMPARE(log.messagesContaining(logged).size(), 1);
    if (blocker.isEmpty())
        QCOMPARE(readFile(target), QByteArray("a file where the folder goes"));
    else if (blocker != "-")
        QCOMPARE(readFile(target + blocker), QByteArray("an earlier download"));
    // The local package stays only where it was made and could not be copied.
    const QString local = caseFolder + "/" + acquisition + ".zip";
    // Only the row with an earlier copy gets as far as building the local package. There the copy
    // fails, and the package must stay, since it is the only result of the work; the other two
    // rows stop before it or without leaving one.
    QCOMPARE(QFileInfo::exists(local), blocker.startsWith('/'));
    QVERIFY(QFileInfo(caseFolder + "/" + acquisition + "-archive.zip").isFile());
    // Clears the preserved package so that the shared case folder is again as the other tests
    // expect it. In the rows without such a package this does nothing.
    QFile::remove(local);
}

// The cancelled row uses the closed case on purpose: a package exists that could be copied, so an
// empty folder can only come from the cancel.
void TestControllerDownload::copyOfCasePackage_data()
{
    QTest::addColumn<QString>("caseId");
    QTest::addColumn<bool>("chosen");
    QTest::newRow("closed case") << ClosedCase << true;
    QTest::newRow("open case") << OpenCase << true;
    QTest::newRow("dialog cancelled") << ClosedCase << false;
}

// The directory dialog chooses the folder; a closed case's package is copied
// into "<folder>/<case id>" byte for byte, an open case leaves the folder empty.
void TestControllerDownload::copyOfCasePackage()
{
    QFETCH(QString, caseId);
    QFETCH(bool, chosen);
    select(caseId, QString());
    const QString target = m_work.filePath(QString("case-") + QTest::currentDataTag());
    QVERIFY(QDir().mkpath(target));
    // The callback works on the open dialog and takes a picture for both rows of the closed case.
    // QVERIFY inside it leaves only the lambda, not the test function.
    FileDialogAnswer answer(chosen ? target : QString(), [caseId](QFileDialog *dialog) {
        if (caseId != ClosedCase)
            return;
        // The dialog has to be drawn and the display server has to have handled the drawing before
        // the grab; otherwise the picture could show an unfinished window.
        dialog->repaint();
        QGuiApplication::sync();
        QVERIFY(!grabScreenTo(TEST_ARTIFACTS, "download-case-dialog").isNull());
    });
    controller()->downloadCase();
    QVERIFY(answer.answered());
    QCOMPARE(answer.title(), QString("Open Directory"));
    const QString copy = target + "/" + caseId + "/" + caseId + ".zip";
    if (!chosen) {
        QCOMPARE(QDir(target).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    } else if (caseId == ClosedCase) {
        QCOMPARE(readFile(copy), readFile(folder()->caseFolder(caseId) + ".zip"));
        QCOMPARE(sha256sum(copy), sha256sum(folder()->caseFolder(caseId) + ".zip"));
    } else {
        // For an open case the subfolder is still created, but nothing is put into it, as the case
        // has no package yet.
        QVERIFY(QFileInfo(target + "/" + caseId).isDir());
        QCOMPARE(QDir(target + "/" + caseId).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList());
    }
}

// The tests open real dialogs and grab the screen, so they run as a QApplication on a virtual
// display of their own, 1280 by 1024 in size.
int main(int argc, char *argv[])
{
    return runOnOwnXvfb<TestControllerDownload, QApplication>(argc, argv, QSize(1280, 1024));
}

#include "tst_controllerdownload.moc"
