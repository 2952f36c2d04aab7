/*
 * Tests how Acquisition::CreateArchive() and TryCreateHashList() treat real files: what is packed,
 * what happens to an earlier archive, and what is left after a failure, a cancellation or a kill.
 * Before each data row init() makes a new temporary folder; a test then fills it, calls create(),
 * and checks the result with 7-Zip and digest tools, the token and the list of files beside the
 * archive. Where a process must lose rights, hit a size limit or be killed, the test starts this
 * same program as a child, which main() recognises before any test runs.
 */
#include "session/acquisition.h"
#include "archive/archiverecoveryreport.h"
#include "packaging/fileidentity.h"
#include "session/sessioninfo.h"
#include "session/storage.h"

#include "acquisitionfixture.h"
#include "logcapture.h"
#include "packagingtestsupport.h"
#include "testfiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

using Token = Acquisition::ArchiveValidationToken;

const QString acquisitionId = QString::fromLatin1(AcquisitionFixture::AcquisitionId);

// This entry exists only inside the ZIP, never as a source in the folder, so comparisons with the
// folder have to leave it out.
const QString errorsFile = QStringLiteral("acquisition-packaging-errors.json");
// Compared as a whole with the token's warning and with the child's first output line, so a change
// of wording in the packaging code must be made here too.
const QString warningText = QStringLiteral(
    "The acquisition was archived with packaging warnings. See "
    "acquisition-packaging-errors.json inside the ZIP for affected files, reasons and previous "
    "attempts. Original source files were retained for recovery.");

QString hashListName()
{
    return acquisitionId + Storage::hashListSuffix;
}

// Every listed entry extracted by 7-Zip equals its source in the folder.
bool entriesEqualSources(const QString &archive, const QString &folder, const QString &scratch)
{
    // 7-Zip wants the target folder joined to -o without a space. The extracted files stay in
    // scratch, where a caller may read them afterwards.
    if (sevenZip({"x", "-p", "-y", "-o" + scratch, archive}) != 0)
        return false;
    // Only listed entries are compared. A source missing from the ZIP goes unnoticed here, so
    // tests check the list of names as well.
    const QStringList entries = zipEntries(archive);
    for (const QString &entry : entries) {
        if (entry != errorsFile
            && readFile(scratch + '/' + entry) != readFile(folder + '/' + entry))
            return false;
    }
    // zipEntries() returns nothing for an unreadable archive too; without this check such an
    // archive would pass after a loop with no rounds.
    return !entries.isEmpty();
}
} // namespace

class TestAcquisitionArchive : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each data row, so rows of one test do not see each other's files.
    void init();

    void filterByMode_data();
    void filterByMode();
    void recoverableWithHashListIssue();
    void linksAreNotFollowed_data();
    void linksAreNotFollowed();
    void replacesPreviousArchive();
    void leftoversOfAKilledRun_data();
    void leftoversOfAKilledRun();
    void leftoversOfKilledWriters_data();
    void leftoversOfKilledWriters();
    void finalisedAcquisitionKeepsItsArchive();
    void unsafeFolderIsNotPackedOrRemoved();
    void failedValidationRestoresPrevious_data();
    void failedValidationRestoresPrevious();
    void refusesFolderAtArchivePath();
    void cancelledByProgress_data();
    void cancelledByProgress();
    void additionalCopy_data();
    void additionalCopy();


    void unreadableSource_data();
    void unreadableSource();
    void fullDiskKeepsPreviousArchive();
    void killedProcessThenRerun_data();
    void killedProcessThenRerun();
    void killedBeforeValidationThenRerun();
    void staleBackupsGoOnlyAfterValidation_data();
    void staleBackupsGoOnlyAfterValidation();

private:
    // Also handed to child processes, which build their own fixture on the same folder.
    QString data() const { return m_dir->filePath(QStringLiteral("data")); }
    QString scratch(const QString &name) const { return m_dir->filePath(name); }
    QString archive() const { return m_fixture->archive(); }
    void putSources() const;
    // The report selects the mode: null packs strictly, a pointer packs recoverably.
    bool create(Token *token, const QString &additional = {},
                ArchiveRecoveryReport *report = nullptr,
                const Acquisition::ArchiveProgress &progress = {}) const;
    void verifyToken(const Token &token, bool recoverable) const;

    // Declared before the fixture and so destroyed after it: the folder outlives the object that
    // works in it.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<AcquisitionFixture> m_fixture;
};

void TestAcquisitionArchive::init()
{
    // The assignment deletes the previous QTemporaryDir and with it the files of the last row.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_fixture = std::make_unique<AcquisitionFixture>(data());
    QVERIFY(QFileInfo(m_fixture->folder()).isDir());
}

void TestAcquisitionArchive::putSources() const
{
    // Three files, and tests count on that: a plain archive has 3 entries, and one more source
    // makes 4. A failed check in a helper like this records the failure but returns only from the
    // helper; the calling test goes on.
    QVERIFY(m_fixture->write(acquisitionId + Storage::dbSuffix, noise(5000, 1)));
    QVERIFY(m_fixture->write(QStringLiteral("Evidences/E-1/page.html"), "<html/>"));
    QVERIFY(m_fixture->write(hashListName(), "list"));
}

bool TestAcquisitionArchive::create(Token *token, const QString &additional,
                                    ArchiveRecoveryReport *report,
                                    const Acquisition::ArchiveProgress &progress) const
{
    return Acquisition::CreateArchive(m_fixture->storage.get(), progress, token, additional, report);
}

void TestAcquisitionArchive::verifyToken(const Token &token, bool recoverable) const
{
    const QFileInfo info(archive());
    QVERIFY(token.valid);
    // The two paths differ when a link is on the way: the absolute one is only tidied, the
    // canonical one is resolved.
    QCOMPARE(token.absolutePath, QDir::cleanPath(info.absoluteFilePath()));
    QCOMPARE(token.canonicalPath, info.canonicalFilePath());
    QCOMPARE(token.size, info.size());
    QCOMPARE(token.modified, info.fileTime(QFileDevice::FileModificationTime));
    // The digests are computed again from the file by separate programs, so an error in the
    // packaging code's own hashing cannot confirm itself.
    QCOMPARE(token.sha2_256, sha256sum(archive()));
    QCOMPARE(token.md5, toolDigest("md5sum", {}, archive()));
    // With -r openssl prints the digest first and then the path, the layout toolDigests() can
    // split.
    QCOMPARE(token.sha3_256, toolDigest("openssl", {"dgst", "-sha3-256", "-r"}, archive()));
    QCOMPARE(token.recoverable, recoverable);
    // The token must also be accepted by the function that compares it with the file on disk.
    QVERIFY(tokenMatchesArchive(token, info));
}

void TestAcquisitionArchive::filterByMode_data()
{
    QTest::addColumn<bool>("recoverable");
    QTest::addColumn<QStringList>("expected");

    // Must stand in sorted order, since it is compared directly with the sorted result of
    // zipEntries(). "summary/top-summary.json" is here because a summary outside the evidence
    // folder is packed in both modes.
    const QStringList always = {acquisitionId + "-DB.sqlite", acquisitionId + "-hashlist.txt",
                                "Evidences/E-1/page.html", "Evidences/E-1/page.html.txt",
                                "summary/top-summary.json", "temp/domainx.txt"};
    // The upper-case "Page-SUMMARY.JSON" and "page.TSR" show that strict mode matches these
    // endings without regard to case.
    const QStringList evidenceSidecars = {
        "Evidences/E-1/Page-SUMMARY.JSON", "Evidences/E-1/page.html-summary-json-timestamp.json",
        "Evidences/E-1/page.html-summary.json", "Evidences/E-1/page.tsq_text",
        "Evidences/E-1/page.TSR"};
    QStringList all = always + evidenceSidecars;
    // Capitals sort before small letters, so "Page-SUMMARY.JSON" has to move ahead of "page.html".
    all.sort();
    QTest::newRow("strict leaves evidence summaries and timestamps out") << false << always;
    QTest::newRow("recoverable keeps them") << true << all;
}

void TestAcquisitionArchive::filterByMode()
{
    QFETCH(bool, recoverable);
    QFETCH(QStringList, expected);
    putSources();
    // Each file holds its own name, so two entries with swapped contents would be noticed. The
    // last two lie in "temp/domain" in different case and are expected in neither mode, while
    // "temp/domainx.txt" only begins alike and must be packed.
    for (const char *name :
         {"Evidences/E-1/page.html.txt", "summary/top-summary.json", "temp/domainx.txt",
          "Evidences/E-1/Page-SUMMARY.JSON", "Evidences/E-1/page.html-summary-json-timestamp.json",
          "Evidences/E-1/page.html-summary.json", "Evidences/E-1/page.tsq_text",
          "Evidences/E-1/page.TSR", "temp/domain/cache.bin", "Temp/Domain/profile/x"})
        QVERIFY(m_fixture->write(QString::fromLatin1(name), name));

    Token token;
    ArchiveRecoveryReport report;
    QVERIFY(create(&token, {}, recoverable ? &report : nullptr));
    QCOMPARE(zipEntries(archive()), expected);
    QVERIFY(entriesEqualSources(archive(), m_fixture->folder(), scratch("x")));
    verifyToken(token, recoverable);
    // Recoverable mode alone is no reason for a warning; without an issue the token stays silent
    // and no error report is packed.
    QVERIFY(token.packagingWarning.isEmpty());
    QVERIFY(token.additionalCopyWarning.isEmpty());
    QVERIFY(!QFile::exists(m_fixture->folder() + '/' + errorsFile));
    // The archive is its own only sibling: neither a candidate nor a backup was left.
    QCOMPARE(archiveSiblings(archive()), QStringList{QFileInfo(archive()).fileName()});
}

void TestAcquisitionArchive::recoverableWithHashListIssue()
{
    putSources();
    // Differs from the hash list's name only in case, so it must be treated as a separate file.
    const QString otherCase = acquisitionId + "-HASHLIST.txt";
    QVERIFY(m_fixture->write(otherCase, "another file"));
    ArchiveRecoveryReport report;
    // ignoreMessage() is also an expectation: the test fails if the message does not come. It has
    // to be set up before addIssue(), which triggers the warning.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Acquisition packaging issue: "));
    report.addIssue("hash-list", m_fixture->storage.get()->AcquisitionTreeFile(),
                    "The forensic hash list could not be written.", "hash-list-unavailable");
    Token token;
    QVERIFY(create(&token, {}, &report));
    const QStringList entries = zipEntries(archive());
    // putSources() did write a hash list, but with the reported issue that file can't be relied on
    // and must stay out of the ZIP.
    QVERIFY(!entries.contains(hashListName()));
    QVERIFY(entries.contains(otherCase));
    QVERIFY(entries.contains(errorsFile));
    verifyToken(token, true);
    QCOMPARE(token.packagingWarning, warningText);

    // Extracts just the error report and reads it back, to show that an issue added before packing
    // reaches the ZIP.
    QVERIFY(sevenZip({"x", "-p", "-o" + scratch("x"), archive(), errorsFile}) == 0);
    const QJsonObject document =
        QJsonDocument::fromJson(readFile(scratch("x/" + errorsFile))).object();
    QCOMPARE(document.value("issues").toArray().at(0).toObject().value("stage").toString(),
             QStringLiteral("hash-list"));
}

void TestAcquisitionArchive::linksAreNotFollowed_data()
{
    QTest::addColumn<bool>("recoverable");
    QTest::newRow("strict") << false;
    QTest::newRow("recoverable") << true;
}

void TestAcquisitionArchive::linksAreNotFollowed()
{
    QFETCH(bool, recoverable);
    putSources();
    const QString outside = scratch("outside");
    QVERIFY(putFile(outside + "/secret.txt", "not evidence"));
    // One link to a folder and one to a file. Neither the links nor "secret.txt" behind them may
    // appear in the archive.
    QVERIFY(QFile::link(outside, m_fixture->folder() + "/Evidences/linked"));
    QVERIFY(QFile::link(outside + "/secret.txt", m_fixture->folder() + "/secret.txt"));
    Token token;
    ArchiveRecoveryReport report;
    QVERIFY(create(&token, {}, recoverable ? &report : nullptr));
    QStringList expected = {acquisitionId + Storage::dbSuffix,
                            hashListName(), "Evidences/E-1/page.html"};
    if (recoverable)
        expected.append(errorsFile);
    expected.sort();
    QCOMPARE(zipEntries(archive()), expected);
    QCOMPARE(token.packagingWarning, recoverable ? warningText : QString());
    // One issue for each link in recoverable mode. In strict mode the links are left out without a
    // warning; the report was not passed and stays empty.
    QCOMPARE(report.issues.size(), recoverable ? 2 : 0);
}

void TestAcquisitionArchive::replacesPreviousArchive()
{
    putSources();
    // Not a ZIP at all, so the three entries found below can only come from a newly written
    // archive and not from an update of the old one.
    QVERIFY(putFile(archive(), "previous archive"));
    // A null token must be accepted.
    QVERIFY(create(nullptr));
    QCOMPARE(archiveSiblings(archive()), QStringList{QFileInfo(archive()).fileName()});
    QCOMPARE(zipEntries(archive()).size(), 3);

    // The short form makes the same archive without digests or a token.
    QVERIFY(m_fixture->write("later.txt", "later"));
    QVERIFY(Acquisition::CreateArchive(m_fixture->storage.get(), {}));
    // The three files of putSources() and "later.txt".
    QCOMPARE(zipEntries(archive()).size(), 4);
    QCOMPARE(archiveSiblings(archive()).size(), 1);
}

void TestAcquisitionArchive::leftoversOfAKilledRun_data()
{
    // Uses the notation of placeContent(): "-" means that no archive is there.
    QTest::addColumn<QString>("previous");
    QTest::addColumn<QStringList>("backups");
    QTest::addColumn<bool>("packed");
    // A run killed while writing leaves its candidate; one killed between moving the
    // previous archive aside and publishing leaves that archive only at its backup.
    QTest::newRow("candidate beside the archive") << "previous archive" << QStringList{} << true;
    QTest::newRow("archive only at its backup")
        << "-" << QStringList{"older archive"} << true;
    // With a single backup it is clear what to put back; with two it is not, and the run must
    // fail.
    QTest::newRow("two backups, no archive")
        << "-" << QStringList{"older archive", "oldest archive"} << false;
}

void TestAcquisitionArchive::leftoversOfAKilledRun()
{
    QFETCH(QString, previous);
    QFETCH(QStringList, backups);
    QFETCH(bool, packed);
    putSources();
    placeContent(archive(), previous);
    const QString creating = archive() + ".creating-0d1b6e1c-1b0c-4d1f-9a0e-2f5b8e3a7c11";
    QVERIFY(putFile(creating, "half written"));
    for (int i = 0; i < backups.size(); ++i)
        QVERIFY(putFile(archive() + ".replaced-" + QString::number(i), backups.at(i).toUtf8()));
    // The message must be announced before create(), and only for the row that is refused.
    if (!packed)
        QTest::ignoreMessage(QtCriticalMsg,
                             QRegularExpression("could not restore the previous file of an "
                                                "interrupted publication"));
    Token token;
    QCOMPARE(create(&token), packed);
    if (!packed) {
        // Which backup was the archive is unknown: both stay, nothing new is written.
        QVERIFY(!QFileInfo::exists(archive()));
        // The two backups and the half-written candidate make 3; the archive itself is missing, as
        // checked above.
        QCOMPARE(archiveSiblings(archive()).size(), backups.size() + 1);
        return;
    }
    verifyToken(token, false);
    QCOMPARE(zipEntries(archive()).size(), 3);
    // The candidate of the killed run and the restored backup must both be gone once the new
    // archive is in place.
    QCOMPARE(archiveSiblings(archive()), QStringList{QFileInfo(archive()).fileName()});
}

void TestAcquisitionArchive::leftoversOfKilledWriters_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("leftover");
    const QString store = acquisitionId + "-DB.FDB";
    const QString uuid = "0d1b6e1c-1b0c-4d1f-9a0e-2f5b8e3a7c11";
    // Six letters of mixed case after the name of an existing file mark a leftover; putSources()
    // provides the hash list and "page.html" as those files.
    QTest::newRow("hash list being replaced") << hashListName() + ".QyZuYW" << true;
    QTest::newRow("evidence being replaced") << "Evidences/E-1/page.html.kILrlr" << true;
    // Here "shot.png" does not exist, and need not: the full id in small letters is enough.
    QTest::newRow("new evidence file") << "Evidences/E-1/shot.png.creating-" + uuid << true;
    QTest::newRow("store staging") << store + ".creating" << true;
    QTest::newRow("store set aside") << store + ".unusable-20261228-080102345" << true;

    // The rows from here on each miss a leftover's form by a little. "page.html.backup" has six
    // letters but no capitals; "cookies.sqLite" has six of mixed case but no file "cookies" beside
    // it. Taking one of them for a leftover would delete real evidence.
    QTest::newRow("creating inside a name") << "Evidences/E-1/report.creating.pdf" << false;
    QTest::newRow("real suffix beside its file") << "Evidences/E-1/page.html.backup" << false;
    QTest::newRow("letters of one case") << "Evidences/E-1/page.html.QYZUYW" << false;
    QTest::newRow("five letters") << "Evidences/E-1/page.html.QyZuY" << false;
    QTest::newRow("seven letters") << "Evidences/E-1/page.html.QyZuYWx" << false;
    QTest::newRow("a digit") << "Evidences/E-1/page.html.QyZu1W" << false;
    QTest::newRow("no such target") << "Evidences/E-1/notes.txt.QyZuYW" << false;
    QTest::newRow("target without suffix") << "Evidences/E-1/cookies.sqLite" << false;
    QTest::newRow("creating without its id") << "Evidences/E-1/shot.png.creating-draft" << false;
    QTest::newRow("id in capitals") << "Evidences/E-1/shot.png.creating-" + uuid.toUpper() << false;
    QTest::newRow("staging of another store") << acquisitionId + "-DB.fdb.creating" << false;
    QTest::newRow("staging name carried on") << store + ".creating.txt" << false;
    QTest::newRow("set aside at no time") << store + ".unusable-yesterday" << false;
}

// A killed writer's leftover is neither listed nor archived and goes once the
// browser has ended; a real file of a resembling name is both and stays.
void TestAcquisitionArchive::leftoversOfKilledWriters()
{
    QFETCH(QString, name);
    QFETCH(bool, leftover);
    putSources();
    const QString path = m_fixture->folder() + '/' + name;
    const QString list = m_fixture->folder() + '/' + hashListName();
    QVERIFY(putFile(path, "left by a killed writer"));
    QVERIFY(Acquisition::TryCreateHashList(list, true, {}, nullptr));
    // The line break, slash and tab pin the whole path, so a longer or shorter name cannot match
    // by accident.
    QCOMPARE(readFile(list).contains(("\n/" + name + '\t').toUtf8()), !leftover);
    QCOMPARE(QFileInfo::exists(path), !leftover);

    // The hash list run has already removed a leftover, so it is put back to test the archive run
    // by itself.
    QVERIFY(putFile(path, "left by a killed writer"));
    Token token;
    QVERIFY(create(&token));
    QCOMPARE(zipEntries(archive()).contains(name), !leftover);
    QCOMPARE(QFileInfo::exists(path), !leftover);
}

void TestAcquisitionArchive::finalisedAcquisitionKeepsItsArchive()
{
    putSources();
    QVERIFY(putFile(archive(), "validated archive"));
    // The summary beside the folder goes with a finished acquisition, whose archive may no longer
    // be replaced.
    QVERIFY(putFile(m_fixture->folder() + "-summary.json", "{}"));
    // The staging folder of a finalisation killed just after it published.
    const QString staging = QFileInfo(m_fixture->folder()).absolutePath()
                            + "/.acquisition-finalize-" + QFileInfo(m_fixture->folder()).fileName()
                            + "-a1B2c3";
    QVERIFY(QDir().mkpath(staging));
    QVERIFY(putFile(staging + "/report.pdf", "staged"));
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("the acquisition is finalised"));
    Token token;
    // The refusal must come before anything is written: the old archive keeps its bytes although
    // they are no valid ZIP.
    QVERIFY(!create(&token));
    QCOMPARE(readFile(archive()), QByteArray("validated archive"));
    QCOMPARE(archiveSiblings(archive()), QStringList{QFileInfo(archive()).fileName()});
    QVERIFY(!token.valid);
    // The stale staging folder is removed even though the call itself is refused.
    QVERIFY(!QFileInfo::exists(staging));
}

void TestAcquisitionArchive::unsafeFolderIsNotPackedOrRemoved()
{
    // With ".." as acquisition id the acquisition folder would hold every case.
    SessionInfo session(QStringLiteral("6.4.1"), QStringLiteral("2026.12.16"));
    session.setCaseId(QString::fromLatin1(AcquisitionFixture::CaseId));
    // Joined to the case folder, this id would climb one level up.
    session.setAcquisitionId(QStringLiteral(".."));
    Storage storage(&session, data(), false);
    putSources();
    // No archive exists yet, so both lists are empty, and the comparison at the end shows that
    // none was made.
    const QStringList before = zipEntries(archive()) + archiveSiblings(archive());
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("refused unsafe acquisition folder"));
    QVERIFY(!Acquisition::CreateArchive(&storage, {}));
    // Each ignoreMessage() covers one message, so the second call needs its own.
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("refused unsafe acquisition folder"));
    Acquisition::eraseAcquisitionDir(&storage);
    QVERIFY(QFileInfo::exists(m_fixture->folder() + "/Evidences/E-1/page.html"));
    QCOMPARE(zipEntries(archive()) + archiveSiblings(archive()), before);
    // Looks for candidates of any name in the case folder, hidden ones included, since
    // archiveSiblings() sees only names that begin with this archive's name.
    QCOMPARE(QDir(QFileInfo(m_fixture->folder()).absolutePath())
                 .entryList({"*.creating-*"}, QDir::Files | QDir::Hidden),
             QStringList{});
}

void TestAcquisitionArchive::failedValidationRestoresPrevious_data()
{
    QTest::addColumn<QString>("previous");
    QTest::newRow("no previous archive") << QString();
    QTest::newRow("previous archive") << QStringLiteral("previous archive");
}

void TestAcquisitionArchive::failedValidationRestoresPrevious()
{
    QFETCH(QString, previous);
    // Only data that is never packaged: the new ZIP holds no file and fails its test.
    QVERIFY(m_fixture->write("temp/domain/cache.bin", "cache"));
    if (!previous.isEmpty())
        QVERIFY(putFile(archive(), previous.toUtf8()));
    Token token;
    // Set on purpose: a failed run must clear a token left over from an earlier success, or the
    // caller would take the old result for the new one.
    token.valid = true;
    QTest::ignoreMessage(QtCriticalMsg,
                         QRegularExpression("^Acquisition archive failed validation; previous "
                                            "output was restored .*-archive.zip$"));
    QVERIFY(!create(&token));
    QVERIFY(!token.valid);
    if (previous.isEmpty()) {
        // Without an earlier archive there is nothing to restore, so the failed ZIP has to
        // disappear completely.
        QVERIFY(archiveSiblings(archive()).isEmpty());
    } else {
        QCOMPARE(readFile(archive()), previous.toUtf8());
        QCOMPARE(archiveSiblings(archive()), QStringList{QFileInfo(archive()).fileName()});
    }
}

void TestAcquisitionArchive::refusesFolderAtArchivePath()
{
    putSources();
    // putFile() creates missing parents, which turns the archive path itself into a folder with a
    // file in it.
    QVERIFY(putFile(archive() + "/inside.txt", "kept"));
    LogCapture log;
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(
                                            "^Acquisition archive publication refused a "
                                            "non-file destination"));
    QTest::ignoreMessage(QtCriticalMsg,
                         QRegularExpression("^Acquisition archive could not be published; "
                                            "existing output was preserved"));
    QVERIFY(!create(nullptr));
    QCOMPARE(readFile(archive() + "/inside.txt"), QByteArray("kept"));
    QCOMPARE(archiveSiblings(archive()), QStringList{QFileInfo(archive()).fileName()});
    // The finished candidate could not be published and has to be deleted; the filters narrow the
    // log down to one successful removal for that reason.
    QCOMPARE(log.messagesContaining("\"reason\":\"unpublished_acquisition_archive_candidate_"
                                    "cleanup\"")
                 .filter("storage_remove_finished")
                 .filter("\"result\":\"removed\"")
                 .size(),
             1);
}

void TestAcquisitionArchive::cancelledByProgress_data()
{
    QTest::addColumn<bool>("recoverable");
    QTest::addColumn<QString>("previous");
    QTest::newRow("strict, no previous archive") << false << QString();
    QTest::newRow("strict, previous archive") << false << QStringLiteral("previous");
    QTest::newRow("recoverable, previous archive") << true << QStringLiteral("previous");
}

void TestAcquisitionArchive::cancelledByProgress()
{
    QFETCH(bool, recoverable);
    QFETCH(QString, previous);
    putSources();
    // 8 MiB that hardly compress give the packer enough work to report progress.
    QVERIFY(m_fixture->write("big.bin", noise(8 * 1048576, 2)));
    if (!previous.isEmpty())
        QVERIFY(putFile(archive(), previous.toUtf8()));
    int calls = 0;
    Token token;
    ArchiveRecoveryReport report;
    // Returning false from the callback asks for cancellation.
    QVERIFY(!create(&token, {}, recoverable ? &report : nullptr, [&calls](quint64) {
        ++calls;
        return false;
    }));
    // Rules out that create() failed for some other reason before it reported any progress.
    QVERIFY(calls > 0);
    QVERIFY(!token.valid);
    const QStringList expected =
        previous.isEmpty() ? QStringList() : QStringList{QFileInfo(archive()).fileName()};
    // The candidate must be gone after a cancellation, and an earlier archive must be the only
    // file left.
    QCOMPARE(archiveSiblings(archive()), expected);
    if (!previous.isEmpty())
        QCOMPARE(readFile(archive()), previous.toUtf8());
}

void TestAcquisitionArchive::additionalCopy_data()
{
    QTest::addColumn<QString>("directory"); // below the test folder; "{case}": the archive's
    QTest::addColumn<QString>("previousCopy");
    QTest::addColumn<QString>("warning");   // start of the expected warning
    QTest::addColumn<bool>("copied");

    QTest::newRow("new copy") << "copies" << "-" << "" << true;
    QTest::newRow("previous copy replaced") << "copies" << "old copy" << "" << true;
    // The copy would land on the archive itself, so nothing is copied and no warning is given.
    QTest::newRow("archive's own folder") << "{case}" << "-" << "" << false;
    QTest::newRow("missing folder")
        << "missing" << "-" << "The additional acquisition copy directory is unavailable: "
        << false;
    // placeContent() turns "/" into a folder that blocks the copy's path; it must still be there
    // afterwards.
    QTest::newRow("folder in the copy's place")
        << "copies" << "/" << "The additional acquisition copy could not be published: "
        << false;
}

void TestAcquisitionArchive::additionalCopy()
{
    QFETCH(QString, directory);
    QFETCH(QString, previousCopy);
    QFETCH(QString, warning);
    QFETCH(bool, copied);
    putSources();
    const QString folder = directory == QLatin1String("{case}")
                               ? QFileInfo(archive()).absolutePath()
                               : scratch(directory);
    // Only this directory is created; "missing" has to stay absent for its row to mean anything.
    if (directory == QLatin1String("copies"))
        QVERIFY(QDir().mkpath(folder));
    const QString copy = folder + '/' + QFileInfo(archive()).fileName();
    // In the archive's own folder this path is the archive, which must not be prepared as if it
    // were a copy.
    if (directory != QLatin1String("{case}"))
        placeContent(copy, previousCopy);
    Token token;
    if (!warning.isEmpty())
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("^Continuing with the validated local "
                                                "acquisition archive despite an "
                                                "additional-copy failure: "));
    // Succeeds in every row: the local archive counts, and a failed copy only adds a warning to
    // the token.
    QVERIFY(create(&token, folder));
    verifyToken(token, false);
    if (warning.isEmpty())
        QVERIFY2(token.additionalCopyWarning.isEmpty(), qPrintable(token.additionalCopyWarning));
    else
        QVERIFY2(token.additionalCopyWarning.startsWith(warning),
                 qPrintable(token.additionalCopyWarning));
    if (copied) {
        // The copy must match byte for byte, and neither a candidate nor a backup may remain
        // beside it.
        QCOMPARE(readFile(copy), readFile(archive()));
        QCOMPARE(archiveSiblings(copy), QStringList{QFileInfo(copy).fileName()});
    } else if (directory == QLatin1String("copies")) {
        // A failed copy leaves what stood in its place: contentOf() still answers "/" for the
        // folder.
        QCOMPARE(contentOf(copy), previousCopy);
        QCOMPARE(archiveSiblings(copy), QStringList{QFileInfo(copy).fileName()});
    }
}
void TestAcquisitionArchive::unreadableSource_data()
{
    QTest::addColumn<bool>("recoverable");
    QTest::newRow("strict mode fails and keeps the previous archive") << false;
    QTest::newRow("recoverable mode omits and reports it") << true;
}

void TestAcquisitionArchive::unreadableSource()
{
    QFETCH(bool, recoverable);
    putSources();
    const QString locked = m_fixture->folder() + "/Evidences/E-1/locked.png";
    QVERIFY(putFile(locked, "png"));
    // No permission for anyone, the owner included. Root would still read the file, hence the
    // restricted child below.
    QVERIFY(QFile::setPermissions(locked, {}));
    QVERIFY(putFile(archive(), "previous archive"));
    QProcess child;
    // The capabilities are dropped in a child because a process cannot get them back; done here,
    // the loss would reach the tests that follow. The path after "--unreadable" lets the child
    // check that it really cannot open the file.
    startChild(child, {"archive", data(), recoverable ? "recoverable" : "strict", "--unreadable",
                       locked},
               {true, 0});
    QVERIFY(child.waitForFinished(120000));
    // The child could open the file all the same, so the case cannot be set up and neither outcome
    // would prove anything.
    if (child.exitCode() == ChildCannotRestrict)
        QSKIP("This user reads any file even without read-override privileges");
    const QStringList output = QString::fromUtf8(child.readAllStandardOutput()).split('\n');
    QCOMPARE(child.exitCode(), recoverable ? 0 : 1);
    if (!recoverable) {
        // Strict mode gives up the whole run for one unreadable source and leaves the earlier
        // archive as it was.
        QCOMPARE(readFile(archive()), QByteArray("previous archive"));
        QCOMPARE(archiveSiblings(archive()), QStringList{QFileInfo(archive()).fileName()});
        return;
    }
    QCOMPARE(output.value(0), warningText);
    QCOMPARE(output.value(1), sha256sum(archive()));
    const QStringList entries = zipEntries(archive());
    QVERIFY(entries.contains(errorsFile));
    QVERIFY(!entries.contains("Evidences/E-1/locked.png"));
    QVERIFY(entries.contains("Evidences/E-1/page.html"));
    // Has to run before the report is read below, since it is this call that extracts it into "x".
    QVERIFY(entriesEqualSources(archive(), m_fixture->folder(), scratch("x")));
    const QJsonArray issues =
        QJsonDocument::fromJson(readFile(scratch("x/" + errorsFile))).object()["issues"].toArray();
    QCOMPARE(issues.size(), 1);
    QCOMPARE(issues.at(0).toObject().value("sourcePath").toString(), locked);
    QCOMPARE(issues.at(0).toObject().value("action").toString(), QStringLiteral("omitted"));
}

void TestAcquisitionArchive::fullDiskKeepsPreviousArchive()
{
    putSources();
    // 2 MiB of noise stay far above the child's limit of 256 KiB (262144 bytes) even when
    // compressed, so writing the ZIP is bound to fail.
    QVERIFY(m_fixture->write("Evidences/E-1/video.bin", noise(2 * 1048576, 3)));
    QVERIFY(putFile(archive(), "previous archive"));
    QByteArray errors;
    // A file size limit stands in for a full disk. It applies to the child only, so the second run
    // in this process can succeed.
    QCOMPARE(runChild({"archive", data(), "strict"}, {false, 256 * 1024}, &errors), 1);
    // Shows that the failure came from the compressor and not from an earlier step.
    QVERIFY2(errors.contains("Bit7zWrapper::compressDirectory error"), errors.constData());
    QCOMPARE(readFile(archive()), QByteArray("previous archive"));
    QCOMPARE(archiveSiblings(archive()), QStringList{QFileInfo(archive()).fileName()});

    Token token;
    QVERIFY(create(&token));
    verifyToken(token, false);
    QVERIFY(entriesEqualSources(archive(), m_fixture->folder(), scratch("x")));
    QCOMPARE(archiveSiblings(archive()), QStringList{QFileInfo(archive()).fileName()});
}

void TestAcquisitionArchive::killedProcessThenRerun_data()
{
    QTest::addColumn<QString>("previous");
    QTest::newRow("no previous archive") << QString();
    QTest::newRow("previous archive") << QStringLiteral("previous archive");
}

void TestAcquisitionArchive::killedProcessThenRerun()
{
    QFETCH(QString, previous);
    putSources();
    QVERIFY(m_fixture->write("Evidences/E-1/video.bin", noise(4 * 1048576, 5)));
    if (!previous.isEmpty())
        QVERIFY(putFile(archive(), previous.toUtf8()));
    QProcess child;
    // "hold" stops the child inside its first progress call, after it has written the "held" file,
    // so the kill hits an unfinished archive.
    startChild(child, {"archive", data(), "strict", "hold"}, {});
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(data() + "/held"), 60000);
    child.kill();
    QVERIFY(child.waitForFinished(10000));
    // A crash exit proves that the child was killed and had not ended by itself.
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);

    // The ZIP is written under another name first, so the archive path is either still empty or
    // still holds the old bytes.
    if (previous.isEmpty())
        QVERIFY(!QFileInfo::exists(archive()));
    else
        QCOMPARE(readFile(archive()), previous.toUtf8());
    Token token;
    QVERIFY(create(&token));
    verifyToken(token, false);
    QCOMPARE(zipEntries(archive()).size(), 4);
    QVERIFY(entriesEqualSources(archive(), m_fixture->folder(), scratch("x")));
    // A candidate may remain here, but a backup or any other sibling fails the test.
    for (const QString &sibling : archiveSiblings(archive()))
        QVERIFY2(sibling == QFileInfo(archive()).fileName() || sibling.contains(".creating-"),
                 qPrintable(sibling));
}

// Killed while the newly published archive is tested and hashed: the previous
// archive lies at its backup, which the validated rerun removes.
void TestAcquisitionArchive::killedBeforeValidationThenRerun()
{
    putSources();
    // Wide enough a test-and-hash window to be killed in.
    QVERIFY(m_fixture->write("Evidences/E-1/video.bin", noise(48 * 1048576, 7)));
    Token token;
    // Gives the child a real archive to move aside.
    QVERIFY(create(&token));
    const QString name = QFileInfo(archive()).fileName();
    // Archive and backup exist together only after the new file is published and before it is
    // validated; while the old one is being moved, the archive path is empty. Waiting for both
    // therefore picks exactly that window.
    const KilledRun run = runAndKillWhen(packagingChild({"archive", data(), "strict"}), [&] {
        return QFileInfo::exists(archive())
               && !archiveSiblings(archive()).filter(".replaced-").isEmpty();
    });
    // Fails if the child ended before the condition was seen, since the rest would then test an
    // ordinary rerun.
    QVERIFY2(run.killed, run.output.constData());
    QCOMPARE(archiveSiblings(archive()).filter(".replaced-").size(), 1);

    // Starts after the kill so that only the rerun's messages are counted.
    LogCapture log;
    QVERIFY(create(&token));
    verifyToken(token, false);
    QCOMPARE(archiveSiblings(archive()), QStringList{name});
    QVERIFY(entriesEqualSources(archive(), m_fixture->folder(), scratch("x")));
    const QStringList removed = log.messagesContaining("archive_publication_stale_backup_cleanup")
                                    .filter("storage_remove_finished")
                                    .filter("\"result\":\"removed\"");
    // One backup was left, so exactly one removal may be logged.
    QCOMPARE(removed.size(), 1);
    QVERIFY(removed.constFirst().startsWith("ActionAudit {"));
}

void TestAcquisitionArchive::staleBackupsGoOnlyAfterValidation_data()
{
    QTest::addColumn<bool>("valid");
    QTest::newRow("validated archive and copy") << true;
    QTest::newRow("archive failing validation") << false;
}

void TestAcquisitionArchive::staleBackupsGoOnlyAfterValidation()
{
    QFETCH(bool, valid);
    if (valid)
        putSources();
    else // only data that is never packaged: the new ZIP fails its test
        QVERIFY(m_fixture->write("temp/domain/cache.bin", "cache"));
    const QString copies = scratch("copies");
    const QString copy = copies + '/' + QFileInfo(archive()).fileName();
    // After a kill the file at the archive path may be untested, which makes the backup beside it
    // the last archive known to be good.
    QVERIFY(putFile(archive(), "unvalidated archive of a killed run"));
    QVERIFY(putFile(copy, "previous copy"));
    const QStringList stale = {archive() + ".replaced-1", copy + ".replaced-1"};
    for (const QString &backup : stale)
        QVERIFY(putFile(backup, "previous archive"));
    QTemporaryDir outside;
    QVERIFY(putFile(outside.filePath("target"), "not a backup"));
    // A link with a backup's name: cleaning up may remove the link but must not touch the file it
    // points to.
    QVERIFY(QFile::link(outside.filePath("target"), archive() + ".replaced-2"));
    if (!valid)
        QTest::ignoreMessage(QtCriticalMsg,
                             QRegularExpression("^Acquisition archive failed validation"));
    Token token;
    QCOMPARE(create(&token, copies), valid);
    // Checked for both rows, before the paths divide.
    QCOMPARE(readFile(outside.filePath("target")), QByteArray("not a backup"));
    if (valid) {
        verifyToken(token, false);
        // The backups and the link are gone, at the archive as well as at the copy.
        QCOMPARE(archiveSiblings(archive()), QStringList{QFileInfo(archive()).fileName()});
        QCOMPARE(archiveSiblings(copy), QStringList{QFileInfo(copy).fileName()});
        return;
    }
    // After a failed validation the old file returns to its place and the backups stay, because
    // nothing newer has proved usable.
    QCOMPARE(readFile(archive()), QByteArray("unvalidated archive of a killed run"));
    for (const QString &backup : stale)
        QCOMPARE(readFile(backup), QByteArray("previous archive"));
    QVERIFY(QFileInfo(archive() + ".replaced-2").isSymLink());
}

int main(int argc, char *argv[])
{
    // Needed before runPackagingChild(), since the arguments and the program path used to start
    // children come from it.
    QCoreApplication app(argc, argv);
    // A child run returns its exit code, 0 or above, and must end here; going on would run the
    // whole test suite inside the child. In a normal run the result is -1.
    const int child = runPackagingChild(app.arguments());
    if (child >= 0)
        return child;
    TestAcquisitionArchive test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_acquisitionarchive.moc"
