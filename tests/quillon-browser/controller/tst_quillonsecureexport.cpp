/*
 * Drives one controller through requests to save an encrypted download in decrypted form, with
 * scripted dialogs in place of real ones. The fixture, the controller and the archive are set up
 * once and shared by all cases, while init() swaps in a fresh dialog script, so recorded calls and
 * queued save paths do not leak between cases. A request runs asynchronously: the password is
 * checked, the save dialog is asked for a target, the target is checked and the file is written.
 * Meanwhile canDownloadUnencrypted() is false, which waitForEnd() uses to detect the end. Cases
 * that save or are refused a target also compare digests of the whole acquisition folder before
 * and after.
 */
#include "controller/quillon.h"

#include "enginetestsupport.h"
#include "quillonfixture.h"
#include "reviewableacquisition.h"
#include "scriptedreviewdialogs.h"
#include "securedownloadarchive.h"
#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QUrl>

#include <memory>

using Call = ScriptedReviewDialogs::Call;
using namespace SecureDownloadArchive;

namespace {

// Compared in full with the first argument of secureDownloadExportFailed, so a changed wording in
// the controller fails destinationsInsideAreRefused().
const QString InsideFailure = QStringLiteral(
    "Choose a destination outside the acquisition folder. Original evidence must remain "
    "unchanged.");

} // namespace

// Saving a secure download decrypted, outside the acquisition, with a real
// password-protected archive; the acquisition is never written.
class TestQuillonSecureExport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void recognition_data();
    void recognition();
    void wrongPasswordShowsNoDialog();
    void cancelledDialogShowsNothing();
    void destinationsInsideAreRefused_data();
    void destinationsInsideAreRefused();
    void exportWritesTheOriginalBytes();
    void secondRequestDuringAnExportIsIgnored();

private:
    QString acquisition(const QString &name) const
    {
        return m_fixture->acquisitionFolder() + QLatin1Char('/') + name;
    }
    QString outside(const QString &name) const { return m_outside.filePath(name); }
    QString archive() const { return acquisition("Evidences/20261217-090500000UTC-report.7z"); }
    // Runs until the export has ended (the entry is offered again).
    bool waitForEnd() const;

    std::unique_ptr<QuillonFixture> m_fixture;
    Quillon *m_quillon = nullptr;
    // Shared with the dialogs object handed to the controller: a case queues paths here and later
    // reads back the calls made.
    std::shared_ptr<ScriptedReviewDialogs::Script> m_script;
    // A temporary folder apart from the acquisition. Its files stay for the whole run, so cases
    // use names of their own or remove leftovers first.
    QTemporaryDir m_outside;
};

void TestQuillonSecureExport::initTestCase()
{
    m_fixture = std::make_unique<QuillonFixture>(QuillonFixture::Kind::Review);
    QVERIFY(m_fixture->isValid());
    // The database and the archive have to be in place before open(), so that the session starts
    // on a complete acquisition.
    QVERIFY(writeReviewableAcquisitionDatabase(
        m_fixture->databasePath(), {QString::fromLatin1(QuillonFixture::AcquisitionId)}));
    QVERIFY(QDir().mkpath(acquisition("Evidences")));
    QVERIFY(write(archive()));
    m_quillon = m_fixture->open();
    QVERIFY(m_quillon);
}

void TestQuillonSecureExport::cleanupTestCase()
{
    m_fixture.reset();
    QGuiApplication::setQuitOnLastWindowClosed(true);
}

void TestQuillonSecureExport::init()
{
    // Runs before each data row as well. Both sides get the new script together; replacing
    // m_script alone would leave the controller writing to the old one.
    m_script = std::make_shared<ScriptedReviewDialogs::Script>();
    m_quillon->setReviewDialogs(std::make_unique<ScriptedReviewDialogs>(m_script));
}

bool TestQuillonSecureExport::waitForEnd() const
{
    // Returns at once if the entry is offered already, so it has to be called after the request.
    // That leaves no gap, because saveUnencryptedFileAs() withdraws the entry before it returns.
    // The event loop runs during the wait, which the export needs to make progress.
    return QTest::qWaitFor([this] { return m_quillon->canDownloadUnencrypted(archive()); },
                           30000);
}

void TestQuillonSecureExport::recognition_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("layout");
    QTest::addColumn<bool>("offered");
    // An empty name stands for the shared archive. The other rows get names of their own, since
    // QFile::copy() and QFile::link() do not overwrite an existing file.
    QTest::newRow("secure archive") << "" << "" << true;
    QTest::newRow("as a local-file URL") << "" << "url" << true;
    QTest::newRow("7Z suffix") << "20261217-090600000UTC-b.7Z" << "copy" << true;
    QTest::newRow("plain 7z download") << "20261217-090700000UTC-c.7z" << "plain" << false;
    // The summary beside this link describes a secure download, so the link itself is the one
    // reason left to refuse it. The next row turns this round: a real copy of the archive whose
    // summary is the link.
    QTest::newRow("link to the archive") << "20261217-090800000UTC-d.7z" << "archive link"
                                         << false;
    QTest::newRow("summary is a link") << "20261217-090900000UTC-e.7z" << "summary link"
                                       << false;
    QTest::newRow("web URL") << "" << "web" << false;
}

void TestQuillonSecureExport::recognition()
{
    QFETCH(QString, name);
    QFETCH(QString, layout);
    QFETCH(bool, offered);
    QString path = name.isEmpty() ? archive() : acquisition("Evidences/" + name);
    const QString fileName = QFileInfo(path).fileName();
    if (layout == "copy" || layout == "plain") {
        QVERIFY(QFile::copy(archive(), path));
        // The flag passed to summaryOf() is the difference between the two layouts: "copy" is
        // described as secure and "plain" is not, although both hold the same archive bytes.
        QVERIFY(putFile(path + "-summary.json", summaryOf(fileName, layout == "copy")));
    } else if (layout == "archive link") {
        QVERIFY(QFile::link(archive(), path));
        QVERIFY(putFile(path + "-summary.json", summaryOf(fileName, true)));
    } else if (layout == "summary link") {
        QVERIFY(QFile::copy(archive(), path));
        QVERIFY(putFile(outside("summary.json"), summaryOf(fileName, true)));
        QVERIFY(QFile::link(outside("summary.json"), path + "-summary.json"));
    }
    if (layout == "url")
        path = QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
    if (layout == "web")
        path = QStringLiteral("https://example.org") + archive();
    QCOMPARE(m_quillon->canDownloadUnencrypted(path), offered);
    // What is not offered is not exported either: no dialog, no message.
    QSignalSpy failed(m_quillon, &Quillon::secureDownloadExportFailed);
    m_quillon->saveUnencryptedFileAs(path, QStringLiteral("wrong"));
    // False in both situations: an offered entry is now busy, and one that was refused remains
    // refused. The wait below therefore asks about the shared archive, which is free at once when
    // nothing was started.
    QCOMPARE(m_quillon->canDownloadUnencrypted(path), false);
    QVERIFY(waitForEnd());
    // An offered path gets as far as the password check and fails there once, before any dialog. A
    // refused path does not even report a failure.
    QCOMPARE(failed.size(), offered ? 1 : 0);
    QVERIFY(m_script->calls.isEmpty());
}

void TestQuillonSecureExport::wrongPasswordShowsNoDialog()
{
    QSignalSpy failed(m_quillon, &Quillon::secureDownloadExportFailed);
    // A target is queued although none may be asked for, so the empty call list comes from the
    // password check and not from a script with nothing to answer.
    m_script->savePaths << outside("never.pdf");
    m_quillon->saveUnencryptedFileAs(archive(), Password + "x");
    QVERIFY(failed.wait(30000));
    QCOMPARE(failed.first().value(0).toString(), DecryptFailure);
    QVERIFY(m_script->calls.isEmpty());
    QVERIFY(m_quillon->canDownloadUnencrypted(archive()));
}

void TestQuillonSecureExport::cancelledDialogShowsNothing()
{
    QSignalSpy failed(m_quillon, &Quillon::secureDownloadExportFailed);
    // No save path is queued, which the scripted dialog treats as a cancel. The end has to be
    // awaited through the entry, because a cancel emits no failure to wait for.
    m_quillon->saveUnencryptedFileAs(archive(), Password);
    QVERIFY(waitForEnd());
    const QList<Call> saves = m_script->callsOf(Call::Save);
    QCOMPARE(saves.size(), 1);
    QCOMPARE(saves.first().caption, QStringLiteral("Select Path"));
    QCOMPARE(saves.first().text,
             QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + "/"
                 + OriginalName);
    QVERIFY(failed.isEmpty());
}

void TestQuillonSecureExport::destinationsInsideAreRefused_data()
{
    QTest::addColumn<QString>("target");
    // A leading @ places the target in the acquisition folder; other targets lie below the outside
    // folder. "@new/deeper/decrypted.pdf" becomes new/deeper/decrypted.pdf in the acquisition,
    // where the parent folders do not exist yet.
    QTest::newRow("a file inside") << "@Evidences/decrypted.pdf";
    QTest::newRow("onto the archive") << "@Evidences/20261217-090500000UTC-report.7z";
    QTest::newRow("not yet existing below a missing folder") << "@new/deeper/decrypted.pdf";
    QTest::newRow("through a folder linked into the acquisition")
        << "linked-evidences/decrypted.pdf";
    // Shortening the text alone would give Evidences/decrypted.pdf in the outside folder and look
    // acceptable. On disk the link leads to the acquisition's Evidences, ".." goes up to the
    // acquisition folder, and the target is inside. The check has to resolve links before it
    // applies "..".
    QTest::newRow("dot-dot back into the acquisition")
        << "linked-evidences/../Evidences/decrypted.pdf";
}

void TestQuillonSecureExport::destinationsInsideAreRefused()
{
    QFETCH(QString, target);
    // The function runs once per row and QFile::link() fails on an existing name. Removing the
    // link leaves the folder it points to untouched.
    QFile::remove(outside("linked-evidences"));
    QVERIFY(QFile::link(acquisition("Evidences"), outside("linked-evidences")));
    const QString path = target.startsWith('@') ? acquisition(target.mid(1)) : outside(target);
    const QHash<QString, QString> before = folderDigests(m_fixture->acquisitionFolder());
    QSignalSpy failed(m_quillon, &Quillon::secureDownloadExportFailed);
    m_script->savePaths << path;
    m_quillon->saveUnencryptedFileAs(archive(), Password);
    QVERIFY(failed.wait(30000));
    QCOMPARE(failed.size(), 1);
    QCOMPARE(failed.first().value(0).toString(), InsideFailure);
    QVERIFY(m_quillon->canDownloadUnencrypted(archive()));
    QCOMPARE(folderDigests(m_fixture->acquisitionFolder()), before);
}

void TestQuillonSecureExport::exportWritesTheOriginalBytes()
{
    const QString archiveDigest = sha256sum(archive());
    const QHash<QString, QString> before = folderDigests(m_fixture->acquisitionFolder());
    QSignalSpy failed(m_quillon, &Quillon::secureDownloadExportFailed);
    m_script->savePaths << outside("decrypted report.pdf");
    // The request uses the URL form that reviewFileUrl() returns, while the other export cases
    // pass a plain path.
    m_quillon->saveUnencryptedFileAs(m_quillon->reviewFileUrl(archive()), Password);
    QVERIFY(waitForEnd());
    QVERIFY(failed.isEmpty());
    QVERIFY(putFile(outside("expected.pdf"), originalBytes()));
    QCOMPARE(sha256sum(outside("decrypted report.pdf")), sha256sum(outside("expected.pdf")));
    QCOMPARE(sha256sum(archive()), archiveDigest);
    QCOMPARE(folderDigests(m_fixture->acquisitionFolder()), before);
}

// From the password check to the end of the export, the entry is not offered
// and a further request starts nothing.
void TestQuillonSecureExport::secondRequestDuringAnExportIsIgnored()
{
    QFile::remove(outside("second.pdf"));
    QSignalSpy failed(m_quillon, &Quillon::secureDownloadExportFailed);
    // Starts as true, so the check at the end also fails if the callback was never run.
    bool offeredWhileShown = true;
    m_script->whileSaveShows = [this, &offeredWhileShown] {
        offeredWhileShown = m_quillon->canDownloadUnencrypted(archive());
        m_quillon->saveUnencryptedFileAs(archive(), Password);
    };
    // Two targets are queued, so a wrongly accepted second request would find one and leave
    // third.pdf behind. The extra requests come at two moments: right after the first, before the
    // event loop has run, and while the dialog shows.
    m_script->savePaths << outside("second.pdf") << outside("third.pdf");
    m_quillon->saveUnencryptedFileAs(archive(), Password);
    QVERIFY(!m_quillon->canDownloadUnencrypted(archive()));
    m_quillon->saveUnencryptedFileAs(archive(), Password);
    QVERIFY(waitForEnd());
    QVERIFY(!offeredWhileShown);
    QCOMPARE(m_script->callsOf(Call::Save).size(), 1);
    QVERIFY(failed.isEmpty());
    QCOMPARE(readFile(outside("second.pdf")), originalBytes());
    QVERIFY(!QFileInfo::exists(outside("third.pdf")));
}

ENGINE_TEST_MAIN(TestQuillonSecureExport)
#include "tst_quillonsecureexport.moc"
