/*
 * Finalizes a prepared acquisition and checks what is published beside its folder and what the
 * following cleanup removes from it. init() builds a fixture with two evidences, packs it and
 * keeps the validation token, which ties a later Finalize call to that exact archive. Most tests
 * change one thing, take a list of the files, call finalize() and compare the list again: a
 * refusal must leave the sources as they were and publish nothing new. The last tests call the
 * cleanup functions directly. The order of write, package and change matters, because whatever is
 * written after packaging is missing from the archive.
 */
#include "acquisitionfixture.h"
#include "logcapture.h"
#include "testfiles.h"

#include "archive/archiverecoveryreport.h"
#include "packaging/finalization/acquisitioncleanup.h"
#include "session/hashinfo.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>

namespace {

const QString E1 = QStringLiteral("E-20261216-101700000UTC");
const QString E2 = QStringLiteral("E-20261216-101800000UTC");

// An unreadable or malformed file gives an empty object, so the lookups that follow yield empty
// strings and the comparisons fail.
QJsonObject jsonOf(const QString &path)
{
    return QJsonDocument::fromJson(readFile(path)).object();
}

// What the browser leaves in Evidences for one evidence after the cleanup:
// the summary with its time-stamp files and the receipt.
QStringList keptEvidenceFiles(const QString &id)
{
    // The names are in sorted order, since the tests compare whole lists: "-summary-json" comes
    // before "-summary.json" because '-' sorts before '.'.
    const QString stem = QStringLiteral("Evidences/") + id;
    return {stem + "-summary-json-timestamp.json", stem + "-summary.json",
            stem + "-summary.json.tsq", stem + "-summary.json.tsq_text",
            stem + "-summary.json.tsr"};
}

// What stays of the prepared acquisition folder after a complete cleanup.
QStringList keptAfterCleanup()
{
    // Sixteen entries: six database files and five files for each of the two evidences. The
    // packages, notes.txt and the archived folders are absent because the archive holds them.
    // Archive, report and summary are absent too, as they lie outside the folder that files()
    // lists.
    const QString acquisition = QString::fromLatin1(AcquisitionFixture::AcquisitionId);
    return QStringList{acquisition + "-Certificates.sqlite-journal",
                       acquisition + "-Certificates_20261217-100000000UTC.sqlite",
                       acquisition + "-Cookies.sqlite",
                       acquisition + "-Cookies.sqlite-wal",
                       acquisition + "-Cookies_20261217-100000000UTC.sqlite",
                       acquisition + "-DB.sqlite"}
           + keptEvidenceFiles(E1) + keptEvidenceFiles(E2);
}

// The finished event's record, parsed.
QJsonObject cleanupRecord(const LogCapture &capture)
{
    // The last matching message counts, and its JSON starts at the first brace. Without such a
    // message the result is an empty object, which the callers notice through their default
    // values.
    const QStringList lines = capture.messagesContaining("acquisition_cleanup_finished");
    if (lines.isEmpty())
        return {};
    const QString line = lines.constLast();
    return QJsonDocument::fromJson(line.mid(line.indexOf('{')).toUtf8()).object();
}

// One value for each way to break the prepared acquisition; applyFault() carries it out and
// faultsKeepEverySource_data() holds the message expected for it.
enum class Fault {
    InvalidToken,
    MissingArchive,
    MissingPackage,
    CorruptPackage,
    UnsafeEvidenceId,
    InvalidEvidenceObject,
    CorruptArchiveWithoutToken
};

} // namespace

// Lets Fault travel through a QVariant, as addColumn and QFETCH need. The macro has to stand
// outside any namespace, hence its place after the unnamed one.
Q_DECLARE_METATYPE(Fault)

class TestAcquisitionFinalize : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void finalizes_data();
    void finalizes();
    void touchedArchiveStopsBeforeWriting_data();
    void touchedArchiveStopsBeforeWriting();
    void faultsKeepEverySource_data();
    void faultsKeepEverySource();
    void packagingWarningKeepsSources();
    void occupiedDestinationKeepsPreviousOutputs();
    void rerunAfterFailureCompletes();
    void additionalDirectoryGetsCopy();
    void staleStagingFoldersOfThisAcquisitionGo();
    void finalAcquisitionCompletesRemainingSteps_data();
    void finalAcquisitionCompletesRemainingSteps();
    void finalAcquisitionWithChangedArchiveIsRefused();
    void reportListMustMatchPackages_data();
    void reportListMustMatchPackages();

    void cleanupKeepsWhatTheArchiveLacks();
    void cleanupPreserves_data();
    void cleanupPreserves();
    void cleanupTemporaryFolder_data();
    void cleanupTemporaryFolder();
    void emptyDirectories();
    void networkArtifacts_data();
    void networkArtifacts();

private:
    // The result points to m_token or is null, so it stays usable until the next init() and must
    // not be deleted.
    const Acquisition::ArchiveValidationToken *applyFault(Fault fault);
    // A null token makes Finalize validate the archive itself instead of relying on the result of
    // the packaging.
    bool finalize(const Acquisition::ArchiveValidationToken *token,
                  const QString &additionalDirectory = QString());

    std::unique_ptr<AcquisitionFixture> m_fixture;
    // Describes the archive packed by init(). Tests may spoil it, as init() fills it anew before
    // each row.
    Acquisition::ArchiveValidationToken m_token;
    // Lent to the evidence list by address, without a parent. As a member it outlives the test
    // function that puts it there.
    QObject m_stranger; // not an evidence
};

void TestAcquisitionFinalize::init()
{
    // Each test and each data row gets its own acquisition, so no test depends on what an earlier
    // one removed or published.
    m_fixture = std::make_unique<AcquisitionFixture>();
    AcquisitionFixture &f = *m_fixture;
    const QString acquisition = QString::fromLatin1(AcquisitionFixture::AcquisitionId);
    // A mix of files that the cleanup keeps (databases with their -wal and -journal companions)
    // and files it removes once they are archived, among them one in a hidden folder. They must
    // exist before package() so that the archive contains them.
    for (const QString &name :
         {acquisition + "-DB.sqlite", acquisition + "-Cookies.sqlite",
          acquisition + "-Cookies.sqlite-wal", acquisition + "-Certificates.sqlite-journal",
          acquisition + "-Cookies_20261217-100000000UTC.sqlite",
          acquisition + "-Certificates_20261217-100000000UTC.sqlite", QStringLiteral("notes.txt"),
          QStringLiteral("Chain of Custody/User-Activity"),
          QStringLiteral("Pages-Source-Code/page.html"),
          QStringLiteral("Artifacts-Network/Local-TShark/") + acquisition + ".PCAPNG",
          QStringLiteral(".cache/state.bin")})
        QVERIFY(f.write(name, "content of " + name.toUtf8()));
    // E1's package holds its time-stamp files; E2's package had to fall back
    // to the required members, so its time-stamp files exist only beside it.
    QVERIFY(f.addEvidence(E1, AcquisitionFixture::placeholderStamps, true));
    QVERIFY(f.addEvidence(E2, AcquisitionFixture::placeholderStamps, false));
    m_token = Acquisition::ArchiveValidationToken();
    // Comes last: the token describes the archive as it is now, and a later change to that file
    // makes Finalize refuse the token.
    QVERIFY(f.package(&m_token));
    QVERIFY(m_token.valid);
}

bool TestAcquisitionFinalize::finalize(const Acquisition::ArchiveValidationToken *token,
                                       const QString &additionalDirectory)
{
    // Fills in the arguments that are the same in all tests; just the token and the additional
    // directory vary.
    AcquisitionFixture &f = *m_fixture;
    return f.acquisition.Finalize(&f.session, f.storage.get(), nullptr, additionalDirectory,
                                  false, QString(), QString(), QString(), QString(), token);
}

void TestAcquisitionFinalize::finalizes_data()
{
    QTest::addColumn<bool>("withToken");
    QTest::newRow("token of the packaging") << true;
    QTest::newRow("validated here") << false;
}

void TestAcquisitionFinalize::finalizes()
{
    QFETCH(bool, withToken);
    AcquisitionFixture &f = *m_fixture;
    // Taken before the call, so that the check below proves that Finalize leaves the archive
    // itself untouched.
    const QString archiveSha = sha256sum(f.archive());
    LogCapture capture;
    QVERIFY(finalize(withToken ? &m_token : nullptr));

    const QString acquisition = QString::fromLatin1(AcquisitionFixture::AcquisitionId);
    // Comparing the whole list catches both a file deleted by mistake and one left behind.
    QCOMPARE(f.files(), keptAfterCleanup());
    for (const char *gone : {"Artifacts-Network", "Chain of Custody", "Browser-Profile",
                             "Pages-Source-Code", ".cache"})
        QVERIFY2(!QFileInfo::exists(f.path(gone)), gone);
    QCOMPARE(sha256sum(f.archive()), archiveSha);

    const QJsonObject summary = jsonOf(f.summary());
    // The summary records the digests of archive and report, so both must be final before it is
    // written. A report changed afterwards would no longer match.
    QCOMPARE(summary["File information"].toObject()["SHA2_256 HASH"].toString(), archiveSha);
    QCOMPARE(summary["Report information"].toObject()["SHA2_256 HASH"].toString(),
             sha256sum(f.report()));
    QVERIFY(readFile(f.report()).startsWith("%PDF"));
    QCOMPARE(f.acquisition.archive()->hashInfo()->sha2_256(), archiveSha);
    QCOMPARE(f.acquisition.archive()->filePath(), QFileInfo(f.archive()).absoluteFilePath());
    // The summary can't contain its own digest; that one is found in the acquisition's summary
    // object.
    QCOMPARE(f.acquisition.summary()->hashInfo()->sha2_256(), sha256sum(f.summary()));
    // The default "absent" tells a missing key from an empty value: a run without issues must
    // still set the key, to an empty string.
    QCOMPARE(f.acquisition.metaValues.value("PackagingWarning", "absent"), QString());
    QVERIFY(!QFileInfo::exists(f.summary() + ".tsq"));
    QVERIFY(!QFileInfo::exists(f.summary() + ".tsr"));
    QVERIFY(QFileInfo::exists(f.folder() + BlockChain::RawFileSuffix));
    // The folder in which the outputs are prepared must be gone after a success too, not just
    // after a refusal.
    QCOMPARE(f.stagingLeftovers(), QStringList());

    const QJsonObject record = cleanupRecord(capture);
    QCOMPARE(record["reason"].toString(), QString("validated_archive_source_cleanup"));
    QCOMPARE(record["acquisitionId"].toString(), acquisition);
    // With -1 as default, a record lacking the key can't pass for one that reports zero failures.
    QCOMPARE(record["fileFailures"].toInt(-1), 0);
    QCOMPARE(record["unarchivedFilesKept"].toInt(-1), 6);
    // Compared as QJsonValue because toBool() would turn a missing key into false and let the
    // check pass.
    QCOMPARE(record["networkDirectoryRemaining"], QJsonValue(false));
    QCOMPARE(record["archivePresent"], QJsonValue(true));
    QCOMPARE(record["databasePresent"], QJsonValue(true));
}

void TestAcquisitionFinalize::touchedArchiveStopsBeforeWriting_data()
{
    // The number selects the branch in the test: 0 appends a byte, 1 sets the time back, 2 writes
    // the file anew. Cases 1 and 2 leave the content, and so its SHA-256, as it was; the refusal
    // there has to come from the file's other properties.
    QTest::addColumn<int>("change");
    QTest::newRow("one byte more") << 0;
    QTest::newRow("new modification time") << 1;
    QTest::newRow("replaced by an equal copy") << 2;
}

void TestAcquisitionFinalize::touchedArchiveStopsBeforeWriting()
{
    QFETCH(int, change);
    AcquisitionFixture &f = *m_fixture;
    const QStringList before = f.files();
    QFile archive(f.archive());
    if (change == 0) {
        QVERIFY(archive.open(QIODevice::Append));
        QVERIFY(archive.write("x") == 1);
        archive.close();
    } else if (change == 1) {
        // ReadWrite opens the file without truncating it, and setFileTime() needs an open file.
        QVERIFY(archive.open(QIODevice::ReadWrite));
        QVERIFY(archive.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-3600),
                                    QFileDevice::FileModificationTime));
        archive.close();
    } else {
        const QByteArray bytes = readFile(f.archive());
        QVERIFY(QFile::remove(f.archive()));
        // The new file gets a later modification time than the removed one even where the file
        // system's clock ticks coarsely.
        QTest::qSleep(20);
        QVERIFY(writeFile(f.archive(), bytes));
    }
    // Must be registered before the call that logs it. It also acts as a check: if the message
    // never comes, the test fails.
    QTest::ignoreMessage(QtCriticalMsg,
                         QRegularExpression("^Acquisition::Finalize preserved source files "
                                            "because the acquisition archive changed after "
                                            "worker validation"));
    QVERIFY(!finalize(&m_token));
    QCOMPARE(f.files(), before);
    QVERIFY(!QFileInfo::exists(f.summary()));
    QVERIFY(!QFileInfo::exists(f.report()));
    QCOMPARE(f.stagingLeftovers(), QStringList());
}

void TestAcquisitionFinalize::faultsKeepEverySource_data()
{
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<QString>("message");
    // The message column is the text that follows "Acquisition::Finalize " in the log. It is used
    // as part of a regular expression, so special characters in a new row would need escaping.
    QTest::newRow("invalid token") << Fault::InvalidToken
                                   << "rejected an invalid archive validation token";
    QTest::newRow("missing archive") << Fault::MissingArchive
                                     << "stopped because the acquisition archive is missing";
    QTest::newRow("missing package") << Fault::MissingPackage
                                     << "stopped on a missing evidence package";
    QTest::newRow("corrupt package")
        << Fault::CorruptPackage
        << "preserved the acquisition because an evidence package could not be extracted";
    QTest::newRow("evidence id leaving its folder") << Fault::UnsafeEvidenceId
                                                    << "stopped on an unsafe evidence identifier";
    QTest::newRow("not an evidence") << Fault::InvalidEvidenceObject
                                     << "stopped on an invalid evidence object";
    QTest::newRow("corrupt archive without token")
        << Fault::CorruptArchiveWithoutToken
        << "preserved source files because the acquisition archive failed validation before "
           "publication and cleanup";
}

// Breaks the prepared acquisition; returns the token to hand to Finalize.
const Acquisition::ArchiveValidationToken *TestAcquisitionFinalize::applyFault(Fault fault)
{
    AcquisitionFixture &f = *m_fixture;
    // The faults aimed at a package hit that of E2, while the package of E1 stays intact; one bad
    // package is enough to stop the run.
    const QString package = f.path("Evidences/" + E2 + ".zip");
    switch (fault) {
    case Fault::InvalidToken:
        // Archive and packages stay intact here, so the refusal rests on the flag alone.
        m_token.valid = false;
        break;
    case Fault::MissingArchive:
        QFile::remove(f.archive());
        break;
    case Fault::MissingPackage:
        QFile::remove(package);
        break;
    case Fault::CorruptPackage:
        // Starts with the letters of a zip signature but has no zip structure behind them, so a
        // look at the first two bytes would not reveal it.
        writeFile(package, "PK not really a zip");
        break;
    case Fault::UnsafeEvidenceId: {
        // Joined to the Evidences folder, this uid leads out of it: "Evidences/../" followed by
        // the id of E1. The acquisition is passed as parent of the new object.
        auto *evidence = new Evidence(&f.acquisition);
        evidence->setUid("../" + E1);
        f.acquisition.addEvidence(evidence);
        break;
    }
    case Fault::InvalidEvidenceObject:
        // Appended to the list directly, because m_stranger is a plain QObject and no Evidence.
        f.acquisition.evidences().append(&m_stranger);
        break;
    case Fault::CorruptArchiveWithoutToken:
        // Returns null because with m_token the run would already stop at the changed archive;
        // without a token the archive's own validation has to find the damage.
        writeFile(f.archive(), "PK damaged archive");
        return nullptr;
    }
    return &m_token;
}

void TestAcquisitionFinalize::faultsKeepEverySource()
{
    QFETCH(Fault, fault);
    QFETCH(QString, message);
    AcquisitionFixture &f = *m_fixture;
    // The fault comes before the file list is taken, so a package it deletes or overwrites is not
    // counted against Finalize.
    const Acquisition::ArchiveValidationToken *given = applyFault(fault);
    const QStringList before = f.files();
    // A marker for the session's current evidence; a refused run must hand the session back with
    // this id still set.
    f.session.setEvidenceId("E-before");
    QTest::ignoreMessage(QtCriticalMsg,
                         QRegularExpression("^Acquisition::Finalize " + message));
    QVERIFY(!finalize(given));
    QCOMPARE(f.files(), before);
    QCOMPARE(f.session.evidenceId(), QString("E-before"));
    QVERIFY(!QFileInfo::exists(f.summary()));
    QVERIFY(!QFileInfo::exists(f.report()));
    // A failed run must not leave the acquisition with an archive object, as callers could take it
    // for a finished one.
    QCOMPARE(f.acquisition.archive(), nullptr);
    QCOMPARE(f.stagingLeftovers(), QStringList());
}

void TestAcquisitionFinalize::packagingWarningKeepsSources()
{
    AcquisitionFixture &f = *m_fixture;
    ArchiveRecoveryReport report;
    // One recorded issue is enough to make the token recoverable: the archive is usable, but the
    // packaging did not go through cleanly.
    report.addIssue("temporary-cleanup", f.path("temp/domain"), "cache could not be removed",
                    "excluded-cache-retained");
    Acquisition::ArchiveValidationToken token;
    // Packs the acquisition again, so the token made here is the one to pass on and not m_token.
    QVERIFY(f.package(&token, &report));
    QVERIFY(token.recoverable);
    QVERIFY(!token.packagingWarning.isEmpty());
    const QStringList before = f.files();
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression("^Acquisition completed with packaging issues; "
                                            "preserving all original source files"));
    // This run succeeds and publishes report and summary, yet skips the cleanup: with a packaging
    // issue on record the sources stay, including those that are in the archive.
    QVERIFY(finalize(&token));
    QCOMPARE(f.files(), before);
    QCOMPARE(f.acquisition.metaValues.value("PackagingWarning"), token.packagingWarning);
    QVERIFY(QFileInfo(f.summary()).size() > 0);
    QVERIFY(QFileInfo(f.report()).size() > 0);
}

void TestAcquisitionFinalize::occupiedDestinationKeepsPreviousOutputs()
{
    AcquisitionFixture &f = *m_fixture;
    QVERIFY(writeFile(f.summary(), "previous summary"));
    // Creates a folder at the report's path, which a file can't replace, so publishing fails at
    // this point. The summary from an earlier run must then still have its old content, whichever
    // of the two outputs is handled first.
    QVERIFY(QDir().mkpath(f.report()));
    const QStringList before = f.files();
    QTest::ignoreMessage(QtCriticalMsg,
                         QRegularExpression("^Acquisition::Finalize preserved source files and "
                                            "previous outputs because fresh outputs could not "
                                            "be published"));
    QVERIFY(!finalize(&m_token));
    QCOMPARE(readFile(f.summary()), QByteArray("previous summary"));
    QVERIFY(QFileInfo(f.report()).isDir());
    QCOMPARE(f.files(), before);
    QCOMPARE(f.stagingLeftovers(), QStringList());
}

void TestAcquisitionFinalize::rerunAfterFailureCompletes()
{
    AcquisitionFixture &f = *m_fixture;
    const QString package = f.path("Evidences/" + E1 + ".zip");
    // Renamed and not deleted, so that it can be put back. The archive is not touched, which is
    // why the same token still works for the second call.
    QVERIFY(QFile::rename(package, package + ".away"));
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("missing evidence package"));
    QVERIFY(!finalize(&m_token));
    QVERIFY(QFile::rename(package + ".away", package));
    QVERIFY(finalize(&m_token));
    QVERIFY(QFileInfo(f.summary()).size() > 0);
    // The package is in the archive and goes with the cleanup, whereas the time-stamp files of E2
    // stay beside it.
    QVERIFY(!QFileInfo::exists(package));
    QVERIFY(f.files().contains("Evidences/" + E2 + "-summary.json.tsr"));
}

void TestAcquisitionFinalize::additionalDirectoryGetsCopy()
{
    AcquisitionFixture &f = *m_fixture;
    QTemporaryDir other;
    QVERIFY(finalize(&m_token, other.path()));
    const QString copy = other.filePath(QFileInfo(f.archive()).fileName());
    // The copy carries the archive's file name and must have the digest that the token recorded at
    // packaging.
    QCOMPARE(sha256sum(copy), m_token.sha2_256);
}

void TestAcquisitionFinalize::staleStagingFoldersOfThisAcquisitionGo()
{
    AcquisitionFixture &f = *m_fixture;
    // Staging folders lie beside the acquisition folder in the case folder. Their names consist of
    // a fixed prefix, the acquisition id and six further characters.
    const QString cases = f.storage->CaseDirecotry() + '/';
    const QString own = ".acquisition-finalize-"
                        + QString::fromLatin1(AcquisitionFixture::AcquisitionId) + '-';
    const QString other = QStringLiteral(".acquisition-finalize-A-20261216-999999999UTC-ab3def");
    QTemporaryDir outside;
    QVERIFY(writeFile(outside.filePath("kept.txt"), "not ours"));
    // The one entry that meets every condition: a real folder, this acquisition's id and the six
    // characters "k1ll3d". The "../" leads from the acquisition folder to the case folder.
    QVERIFY(f.write("../" + own + "k1ll3d/report.pdf", "half a report"));
    QVERIFY(QDir().mkpath(cases + own + "ab3de"));               // five characters
    QVERIFY(QDir().mkpath(cases + own + "ab3def7"));             // seven characters
    QVERIFY(QDir().mkpath(cases + other));
    // Has six characters at the end but no acquisition id, so it can't be assigned to this
    // acquisition.
    QVERIFY(QDir().mkpath(cases + ".acquisition-finalize-ab3def"));
    // The link and the plain file below have fitting names with six characters; they must stay
    // because neither is a real folder. Following the link would delete files outside the case.
    QVERIFY(QFile::link(outside.path(), cases + own + "l1nked"));
    QVERIFY(writeFile(cases + own + "f1le00", "a file"));
    LogCapture capture;
    QVERIFY(finalize(&m_token));
    QVERIFY(!QFileInfo::exists(cases + own + "k1ll3d"));
    for (const QString &kept : {own + "ab3de", own + "ab3def7", own + "f1le00", other,
                                QStringLiteral(".acquisition-finalize-ab3def")})
        QVERIFY2(QFileInfo::exists(cases + kept), qPrintable(kept));
    QVERIFY(QFileInfo(cases + own + "l1nked").isSymLink());
    QVERIFY(QFileInfo::exists(outside.filePath("kept.txt")));
    const QStringList removals = capture.messagesContaining("stale_finalization_staging_cleanup");
    // Two messages mean that exactly one folder was removed; a second removal would add its own
    // pair.
    QCOMPARE(removals.size(), 2); // requested and finished
    QVERIFY(removals.constLast().contains("\"result\":\"removed\""));
}

void TestAcquisitionFinalize::finalAcquisitionCompletesRemainingSteps_data()
{
    QTest::addColumn<bool>("withToken");
    QTest::newRow("token of the packaging") << true;
    QTest::newRow("without token") << false;
}

// A run killed after publishing the report and summary: the rerun neither
// extracts nor writes a report, it only finishes the clean-up and the receipt.
void TestAcquisitionFinalize::finalAcquisitionCompletesRemainingSteps()
{
    QFETCH(bool, withToken);
    AcquisitionFixture &f = *m_fixture;
    // A complete run first. The next steps then recreate the state of an interrupted one by
    // bringing back a source file and deleting the receipt.
    QVERIFY(finalize(&m_token));
    const QByteArray report = readFile(f.report());
    const QByteArray summary = readFile(f.summary());
    // The same bytes that init() wrote, so the file matches its archived copy and may be removed
    // again.
    QVERIFY(f.write("notes.txt", "content of notes.txt"));
    QVERIFY(QFile::remove(f.folder() + BlockChain::RawFileSuffix));
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression("^Acquisition::Finalize found the acquisition "
                                            "already final"));
    // Works with and without a token: with the summary published, the archive can be checked
    // against the digest recorded there.
    QVERIFY(finalize(withToken ? &m_token : nullptr));
    QCOMPARE(f.files(), keptAfterCleanup());
    // Equal bytes show that the published files were left alone, as the summary's digest of the
    // report has to stay true.
    QCOMPARE(readFile(f.report()), report);
    QCOMPARE(readFile(f.summary()), summary);
    QVERIFY(QFileInfo(f.folder() + BlockChain::RawFileSuffix).size() > 0);
    QCOMPARE(f.acquisition.archive()->hashInfo()->sha2_256(), sha256sum(f.archive()));
    QCOMPARE(f.acquisition.summary()->hashInfo()->sha2_256(), sha256sum(f.summary()));
    QCOMPARE(f.stagingLeftovers(), QStringList());
}

void TestAcquisitionFinalize::finalAcquisitionWithChangedArchiveIsRefused()
{
    AcquisitionFixture &f = *m_fixture;
    QVERIFY(finalize(&m_token));
    // Gives the cleanup something it could delete; otherwise an unchanged file list would say
    // nothing about the refusal.
    QVERIFY(f.write("notes.txt", "content of notes.txt"));
    QFile archive(f.archive());
    QVERIFY(archive.open(QIODevice::Append));
    QVERIFY(archive.write("x") == 1);
    archive.close();
    const QStringList before = f.files();
    // Both messages are expected: the run first recognises the finished acquisition, then finds
    // that the archive differs.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("already final"));
    QTest::ignoreMessage(QtCriticalMsg,
                         QRegularExpression("^Acquisition::Finalize refused: the acquisition "
                                            "archive does not match the SHA-256 recorded in the "
                                            "published summary"));
    // Without a token the refusal can't come from the token's comparison, so it has to come from
    // the digest in the summary.
    QVERIFY(!finalize(nullptr));
    QCOMPARE(f.files(), before);
}

void TestAcquisitionFinalize::reportListMustMatchPackages_data()
{
    // The last row repeats the first with a recoverable token: a packaging issue must not loosen
    // the check of the report's list.
    QTest::addColumn<bool>("recoverable");
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("message");
    const QString disagrees = "disagrees with the validated evidence packages";
    QTest::newRow("no package listed") << false << "none listed" << disagrees;
    QTest::newRow("one package missing") << false << "one listed" << disagrees;
    QTest::newRow("package of no evidence") << false << "foreign" << disagrees;
    QTest::newRow("another digest shown") << false << "digest" << "shows a SHA-256";
    QTest::newRow("recoverable, no package listed") << true << "none listed" << disagrees;
}

void TestAcquisitionFinalize::reportListMustMatchPackages()
{
    QFETCH(bool, recoverable);
    QFETCH(QString, change);
    QFETCH(QString, message);
    AcquisitionFixture &f = *m_fixture;
    // A reference to the acquisition's own list, so the changes below reach the list that Finalize
    // reads.
    QList<QObject *> &listed = f.acquisition.evidencesArchive();
    if (change == "none listed") {
        // Empties the list of pointers without deleting the objects.
        listed.clear();
    } else if (change == "one listed") {
        listed.removeLast();
    } else if (change == "foreign") {
        auto *package = new Evidence(&f.acquisition);
        package->setUid("E-20261216-101900000UTC");
        package->setType("Archive");
        // The uid belongs to neither E1 nor E2, so the list now names a package for which there is
        // no evidence.
        f.acquisition.addEvidenceArchive(package);
    } else {
        // Has the 64 characters of a SHA-256 in hexadecimal, so its form looks right and only a
        // comparison with the package itself shows the difference.
        qobject_cast<Evidence *>(listed.constFirst())
            ->archive()
            ->hashInfo()
            ->setSha2_256(QString(64, '0'));
    }
    // Works on a copy in which just the recoverable flag changes; the description of the archive
    // stays valid and the run gets as far as the list.
    Acquisition::ArchiveValidationToken token = m_token;
    token.recoverable = recoverable;
    const QStringList before = f.files();
    QTest::ignoreMessage(QtCriticalMsg,
                         QRegularExpression("^Acquisition::Finalize refused a report whose "
                                            "evidence list " + message));
    QVERIFY(!finalize(&token));
    QCOMPARE(f.files(), before);
    QVERIFY(!QFileInfo::exists(f.summary()));
    QVERIFY(!QFileInfo::exists(f.report()));
    QCOMPARE(f.stagingLeftovers(), QStringList());
}

void TestAcquisitionFinalize::cleanupKeepsWhatTheArchiveLacks()
{
    AcquisitionFixture &f = *m_fixture;
    // Both files are written after package() and so exist nowhere else. One lies at the top, the
    // other in the network folder, which is cleaned by a function of its own.
    QVERIFY(f.write("late.txt", "written after the archive"));
    QVERIFY(f.write("Artifacts-Network/late.log", "also after the archive"));
    // Called without Finalize: the function gets just the storage and decides from the archive's
    // content what may go.
    Acquisition::eraseAcquisitionDir(f.storage.get());
    const QStringList files = f.files();
    QVERIFY(files.contains("late.txt"));
    QVERIFY(files.contains("Artifacts-Network/late.log"));
    QVERIFY(!files.contains("notes.txt"));
    // The archived capture goes although its neighbour late.log stays, so the decision is made for
    // each file and not for the folder.
    QVERIFY(!files.contains("Artifacts-Network/Local-TShark/"
                            + QString::fromLatin1(AcquisitionFixture::AcquisitionId)
                            + ".PCAPNG"));
    // The package of E2 lacks its time-stamp files, so the copies beside it are the last ones.
    for (const QString &kept : keptEvidenceFiles(E2))
        QVERIFY2(files.contains(kept), qPrintable(kept));
}

void TestAcquisitionFinalize::cleanupPreserves_data()
{
    QTest::addColumn<bool>("withReport");
    QTest::addColumn<QString>("result");
    QTest::newRow("packaging issue report") << true << "preserved_recovery_sources";
    QTest::newRow("archive not listable") << false << "preserved_unlisted_archive";
}

void TestAcquisitionFinalize::cleanupPreserves()
{
    QFETCH(bool, withReport);
    QFETCH(QString, result);
    AcquisitionFixture &f = *m_fixture;
    // Either state alone must stop the cleanup: the error file shows that packaging had issues,
    // and without an archive nothing can be proven to be archived.
    if (withReport)
        QVERIFY(f.write(acquisitionPackagingErrorsFileName(), "{}"));
    else
        QVERIFY(QFile::remove(f.archive()));
    const QStringList before = f.files();
    LogCapture capture;
    Acquisition::eraseAcquisitionDir(f.storage.get());
    QCOMPARE(f.files(), before);
    const QJsonObject record = cleanupRecord(capture);
    QCOMPARE(record["result"].toString(), result);
    // A count of removed files would mean that the cleanup had reached the deleting stage.
    QVERIFY(!record.contains("removedFiles"));
}

void TestAcquisitionFinalize::cleanupTemporaryFolder_data()
{
    QTest::addColumn<bool>("domainData");
    QTest::newRow("domain data present") << true;
    QTest::newRow("no domain data") << false;
}

void TestAcquisitionFinalize::cleanupTemporaryFolder()
{
    QFETCH(bool, domainData);
    AcquisitionFixture &f = *m_fixture;
    // An empty folder next to the domain data, to see whether the rest of temp shares its fate.
    QVERIFY(QDir().mkpath(f.path("temp/other")));
    if (domainData)
        QVERIFY(f.write("temp/domain/site.test/whois.txt", "registrant"));
    Acquisition::eraseAcquisitionDir(f.storage.get());
    // All three checks follow the same flag: with one file under temp/domain the whole temp folder
    // stays, even the empty "other"; without it temp disappears entirely.
    QCOMPARE(QFileInfo::exists(f.path("temp/domain/site.test/whois.txt")), domainData);
    QCOMPARE(QFileInfo::exists(f.path("temp/other")), domainData);
    QCOMPARE(QFileInfo::exists(f.path("temp")), domainData);
}

void TestAcquisitionFinalize::emptyDirectories()
{
    QTemporaryDir dir;
    // Folders nested three deep: "a" becomes empty only once "c" and then "b" are gone, so the
    // removal has to work from the inside out.
    QVERIFY(QDir().mkpath(dir.filePath("a/b/c")));
    QVERIFY(QDir().mkpath(dir.filePath("kept/empty")));
    QVERIFY(QDir().mkpath(dir.filePath("d")));
    // A hidden file still makes the folder non-empty; a listing that leaves out hidden entries
    // would miss it.
    QVERIFY(writeFile(dir.filePath("d/.hidden"), "x"));
    QTemporaryDir outside;
    QVERIFY(QFile::link(outside.path(), dir.filePath("linked")));
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression("^Acquisition cleanup preserved linked directory"));
    // The predicate is given paths relative to the root and is true for "kept" alone. That
    // "kept/empty" survives shows that the folder is not entered at all.
    removeEmptyDirectories(QDir(dir.path()), QString(),
                           [](const QString &relative) { return relative == "kept"; });
    QVERIFY(!QFileInfo::exists(dir.filePath("a")));
    QVERIFY(QFileInfo::exists(dir.filePath("kept/empty")));
    QVERIFY(QFileInfo::exists(dir.filePath("d/.hidden")));
    QVERIFY(QFileInfo(dir.filePath("linked")).isSymLink());
    QVERIFY(QFileInfo::exists(outside.path()));
    // The root itself stays, even if the caller's folder were to end up empty.
    QVERIFY(QFileInfo::exists(dir.path()));
}

void TestAcquisitionFinalize::networkArtifacts_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("remains");
    QTest::addColumn<QString>("warning");
    // The rows "folder" and "kept" build the same tree and differ just in the predicate, so the
    // different outcome is due to the file that is to be kept.
    QTest::newRow("folder") << "folder" << false << QString();
    QTest::newRow("folder with a kept file") << "kept" << true << QString();
    QTest::newRow("linked folder") << "link" << true
                                   << "Acquisition cleanup preserved unsafe linked path";
    QTest::newRow("plain file") << "file" << true
                                << "Acquisition cleanup preserved unsafe linked path";
    QTest::newRow("absent") << "absent" << false << QString();
}

void TestAcquisitionFinalize::networkArtifacts()
{
    QFETCH(QString, kind);
    QFETCH(bool, remains);
    QFETCH(QString, warning);
    QTemporaryDir dir;
    QTemporaryDir outside;
    const QString network = dir.filePath("Artifacts-Network");
    QVERIFY(writeFile(outside.filePath("capture.pcapng"), "packets"));
    if (kind == "folder" || kind == "kept") {
        QVERIFY(QDir().mkpath(network + "/Local-TShark/empty"));
        QVERIFY(writeFile(network + "/Local-TShark/capture.pcapng", "packets"));
        QVERIFY(writeFile(network + "/keep.me", "late"));
    } else if (kind == "link") {
        QVERIFY(QFile::link(outside.path(), network));
    } else if (kind == "file") {
        QVERIFY(writeFile(network, "not a folder"));
    }
    // Registered only for rows that expect a warning, as an expected message that never arrives
    // fails the test.
    if (!warning.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^" + warning));
    // Returning true means that the file stays. In all rows but "kept" the predicate releases
    // everything.
    removeNetworkArtifacts(network, [&kind](const QString &file) {
        return kind == "kept" && file.endsWith("keep.me");
    });
    // exists() follows links and is false for a dangling one, so the link itself is asked for
    // separately.
    QCOMPARE(QFileInfo(network).exists() || QFileInfo(network).isSymLink(), remains);
    // Holds in every row, but matters for "link": the capture behind the link must not be deleted
    // through it.
    QVERIFY(QFileInfo::exists(outside.filePath("capture.pcapng")));
    if (kind == "kept") {
        QVERIFY(QFileInfo::exists(network + "/keep.me"));
        // The kept file saves the folders on its own path and no others; Local-TShark loses its
        // capture and its empty subfolder and is removed.
        QVERIFY(!QFileInfo::exists(network + "/Local-TShark"));
    }
}

QTEST_MAIN(TestAcquisitionFinalize)
#include "tst_acquisitionfinalize.moc"
