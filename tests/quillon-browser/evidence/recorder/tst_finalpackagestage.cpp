/*
 * Drives the final packaging stage against real files and checks what it leaves on disk, in the
 * database, in the event list and in the timing log. A PackageStage object first builds the state
 * the stage expects; the failure tests then damage one thing, and runStage() hands everything to
 * runFinalPackageStage. The order within a test matters: open() comes first, then any damage, then
 * the LogCapture, then the run, so the messages and records examined belong to the stage and not
 * to the set-up. Results are read back with separate tools, 7-Zip for the archives and sqlite3 for
 * the rows, instead of relying on what the stage reports about itself.
 */
#include "evidence/recorder/acquisitionevidence.h"
#include "evidence/recorder/finalizationrun.h"
#include "evidence/recorder/finalpackagestage.h"

#include "controller/quillon.h"
#include "custody/eventlist/eventmodel.h"

#include "database/event.h"

#include "archive/bit7zwrapper.h"
#include "session/sessioninfo.h"
#include "session/storage.h"
#include "sevenzip/sevenzipprocess.h"

#include "evidencesession.h"
#include "logcapture.h"
#include "quillonfixture.h"
#include "sqlite3program.h"
#include "testfiles.h"
#include "timestampoutcomes.h"
#include "timingrecordcapture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>
#include <tuple>

#include <unistd.h>

// The last stage of a finalisation on the controller's thread, where the
// hand-offs run at once: the real recorder, chain of custody and acquisition
// database of a mail session, the real 7-Zip program, and timestamp files the
// test lays out as the timestamp stage would leave them.
class tst_FinalPackageStage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    // Qt Test pairs this slot with packagesEvidence by the _data suffix and runs that test once
    // per row, so the two names must change together.
    void packagesEvidence_data();
    void packagesEvidence();
    void unreadableTimestampFallsBack_data();
    void unreadableTimestampFallsBack();
    void missingSummaryStopsBeforeCompressing();
    void plantedPackageIsRefused();
    void refusedTimestampEventContinues();
    void invalidWorkingArchiveKeepsEvidence();
    void linkedEvidenceDirectoryIsNotFollowed();
};

namespace {

// Used both to open the session and to fill the finalisation context, so the two agree on which
// evidence is being finished.
const QString EvidenceId = QStringLiteral("E-20261218-041500000UTC");
// One text serves as the description in the Evidence table, as the event description in
// ChainOfCustody and as the entry in the event list. It is pasted between single quotes in SQL, so
// it must not contain an apostrophe.
const QString Timestamped = QStringLiteral("Evidence timestamped");

// The member names of a ZIP as 7-Zip lists them, sorted.
QStringList packageEntries(const QString &archive)
{
    // A failed listing returns a one-element marker instead of an empty list, so a comparison with
    // real file names fails and shows the cause.
    QByteArray output;
    if (sevenZip({QStringLiteral("l"), QStringLiteral("-slt"), archive}, &output) != 0)
        return {QStringLiteral("<7zz l failed>")};
    QStringList entries;
    // With -slt, 7-Zip prints a "Path = " line for the archive itself above the dashed separator.
    // The flag skips that one; after the separator each such line names a member, and mid(7) cuts
    // the seven characters of "Path = ", so "Path = mail.zip" gives "mail.zip".
    bool listing = false;
    for (const QString &line : QString::fromUtf8(output).split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        if (trimmed.startsWith(QStringLiteral("----------")))
            listing = true;
        else if (listing && trimmed.startsWith(QStringLiteral("Path = ")))
            entries << trimmed.mid(7);
    }
    entries.sort();
    return entries;
}

// Reduces paths to bare names and sorts them as packageEntries does, so the two lists compare
// regardless of order. A member stored under a folder inside the package would not match.
QStringList fileNames(const QStringList &paths)
{
    QStringList names;
    for (const QString &path : paths)
        names << QFileInfo(path).fileName();
    names.sort();
    return names;
}

// The leftovers of package candidates in a folder.
QStringList candidatesIn(const QString &folder)
{
    // QDir leaves hidden files out unless asked, and a candidate whose name starts with a dot
    // would otherwise go unnoticed.
    return QDir(folder).entryList({QStringLiteral("*.creating-*")}, QDir::Files | QDir::Hidden);
}

// One evidence of a mail session whose stages up to the timestamps are done:
// its directory, working archive, reports and archive summary exist.
class PackageStage
{
public:
    PackageStage() = default;

    // Must succeed before any other method is used, because the controller and the evidence are
    // unset until then. It returns false at the first step of the set-up that fails.
    bool open(const TimestampOutcomeOptions &options)
    {
        if (!m_fixture.isValid())
            return false;
        std::tie(m_controller, m_evidence) =
            openEvidenceSession(m_fixture, EvidenceId, Enums::EvidenceType::Mail);
        // Connected only after the session is open, so the recorded texts start with the stage's
        // own; packagesEvidence relies on the first one being "Compressing".
        QObject::connect(m_controller, &Quillon::busyTextChanged, m_controller,
                         [this] { m_busyTexts << m_controller->busyText(); });
        const Storage &storage = *m_fixture.storage();
        const QString directory = storage.EvidenceDirectory();
        // The order is relied on: the first entry is the working archive and the last is the
        // archive summary, and tests reach both through first() and last().
        m_required = {storage.EvidenceArchive(),
                      storage.EvidenceReportFullFilePath(QStringLiteral("pdf")),
                      storage.EvidenceReportFullFilePath(QStringLiteral("json")),
                      storage.LocalEvidenceReportFullFilePath(QStringLiteral("pdf")),
                      storage.LocalEvidenceReportFullFilePath(QStringLiteral("json")),
                      directory + QStringLiteral("-summary.json")};
        if (!putFile(directory + QStringLiteral("/mail.eml"), QByteArray(8192, 'm'))
            || !putFile(directory + QStringLiteral("/mail.eml-summary.json"), "{}\n")
            || sevenZip({QStringLiteral("a"), QStringLiteral("-tzip"), m_required.first(),
                         directory + QStringLiteral("/*")})
                   != 0)
            return false;
        // Skips the working archive, which 7-Zip has just written, and fills the other five files
        // with 1024 filler bytes. They are not real PDF or JSON, so the tests can rely only on
        // their presence and size.
        for (const QString &file : m_required.mid(1)) {
            if (!putFile(file, QByteArray(1024, 'r')))
                return false;
        }
        // The summary is the file the timestamps refer to, which is why this comes after the loop
        // that writes it.
        m_timestamps = timestampOutcome(m_required.last(),
                                        directory + QStringLiteral("-summary-json-timestamp.json"),
                                        options);
        return true;
    }

    // Runs the stage once on the state open() prepared. The outcome arrives in two ways: the
    // return value says whether finalisation may go on, and the stage sets m_ok and m_errorText
    // through the context, to be read afterwards with ok() and errorText().
    bool runStage()
    {
        const QString none;
        FinalizationRun run(FinalizationContext{
            m_ok, m_errorText, m_userMessage, m_evidence.get(), Enums::EvidenceType::Mail, none,
            true, false, {}, 0, false, nullptr, EvidenceId, none, std::nullopt});
        // Required files and timestamp files travel separately, which lets the stage drop the
        // second group and still build a package from the first.
        run.requiredMembers = m_required;
        run.archiver = std::make_unique<Bit7zWrapper>(QString());
        return runFinalPackageStage(run, m_timestamps);
    }

    // "description|file name|SHA2-256" of the evidence rows of that description.
    QStringList evidenceRows(const QString &description) const
    {
        return runSqlite3(m_fixture.databasePath(),
                          QStringLiteral("SELECT Description || '|' || FileName || '|' || "
                                         "SHA2_256 FROM Evidence WHERE Description = '%1'")
                              .arg(description));
    }

    // Rows of the controller's event list and of the chain of custody.
    int listedEvents() const { return m_controller->eventModel()->rowCount(); }
    // The model keeps the newest event at row 0. An empty model gives a null string, which equals
    // no event description.
    QString newestListedEvent() const
    {
        const EventModel *model = m_controller->eventModel();
        return model->rowCount() > 0 ? model->eventAt(0)->description : QString();
    }
    // Counts in the database file, not through the controller. Comparing it with listedEvents()
    // therefore reveals an event that is shown but not stored, or stored but not shown.
    int custodyEvents() const
    {
        return sqlite3Value(m_fixture.databasePath(),
                            QStringLiteral("SELECT count(*) FROM ChainOfCustody"))
            .toInt();
    }

    QString databasePath() const { return m_fixture.databasePath(); }
    Storage &storage() const { return *m_fixture.storage(); }
    // Works on the path text alone, so it still gives the parent folder after the stage has
    // removed the evidence directory.
    QString evidencesFolder() const
    {
        return QFileInfo(storage().EvidenceDirectory()).absolutePath();
    }
    Quillon *controller() const { return m_controller; }
    TimestampStageOutcome &timestamps() { return m_timestamps; }
    QStringList required() const { return m_required; }
    bool ok() const { return m_ok; }
    QString errorText() const { return m_errorText; }
    QStringList busyTexts() const { return m_busyTexts; }

private:
    // Declared first so that it is built first and destroyed last, after the evidence object that
    // was opened from it. The controller is a plain pointer that this class does not delete.
    QuillonFixture m_fixture{QuillonFixture::Kind::Mail};
    Quillon *m_controller = nullptr;
    std::unique_ptr<AcquisitionEvidence> m_evidence;
    QStringList m_required;
    TimestampStageOutcome m_timestamps;
    QStringList m_busyTexts;
    // Starts as true and is assigned nowhere in this class, so a false value after a run comes
    // from the stage.
    bool m_ok = true;
    QString m_errorText;
    QString m_userMessage;
};

// Looks for a text such as "Compressing\n42%". The plain "Compressing" shown at the start does not
// count, because the line break is part of the match.
bool showsPercentage(const QStringList &texts)
{
    return std::any_of(texts.begin(), texts.end(), [](const QString &text) {
        return text.startsWith(QStringLiteral("Compressing\n")) && text.endsWith(QLatin1Char('%'));
    });
}

QStringList timingFoldersIn(const QString &folder)
{
    // Accepts files as well as folders, hidden ones included, so a leftover of either kind makes
    // the list non-empty.
    return QDir(folder).entryList({QStringLiteral("evidence-package-timing-*")},
                                  QDir::AllEntries | QDir::Hidden);
}

} // namespace

void tst_FinalPackageStage::initTestCase()
{
    // A static setting shared by all tests, so it is made here, before Qt Test runs the first of
    // them. The name carries no path, so a program called 7zz has to be installed where it can be
    // found.
    SevenZipProcess::Program = QStringLiteral("7zz");
}

void tst_FinalPackageStage::packagesEvidence_data()
{
    QTest::addColumn<bool>("realtime");
    QTest::addColumn<bool>("blockchain");
    QTest::addColumn<QString>("freeTsaStatus");
    // Kept apart from freeTsaStatus because the two can differ: in the last row FreeTSA succeeds
    // while the stage as a whole reports complete_with_failures.
    QTest::addColumn<QString>("stageStatus");

    QTest::newRow("realtime off: the six required files")
        << false << false << "disabled_by_acquisition_option" << "disabled_by_acquisition_option";
    QTest::newRow("both timestamps join") << true << true << "success" << "success";
    QTest::newRow("FreeTSA alone joins") << true << false << "success" << "complete_with_failures";
}

// The package holds the required files and the timestamp files that joined;
// the evidence directory goes once both archives passed their tests, all
// else stays beside the package.
void tst_FinalPackageStage::packagesEvidence()
{
    QFETCH(bool, realtime);
    QFETCH(bool, blockchain);
    QFETCH(QString, freeTsaStatus);
    QFETCH(QString, stageStatus);
    PackageStage stage;
    QVERIFY(stage.open({realtime, true, blockchain}));
    // A copy taken before the run, so the checks compare against what the stage was given even if
    // it changes the outcome it receives.
    const TimestampStageOutcome timestamps = stage.timestamps();
    LogCapture capture;

    QVERIFY(stage.runStage());

    QVERIFY2(stage.ok(), qPrintable(stage.errorText()));
    const Storage &storage = stage.storage();
    const QString package = storage.EvidenceFinalArchive();
    QCOMPARE(sevenZip({QStringLiteral("t"), package}), 0);
    QCOMPARE(packageEntries(package), fileNames(stage.required() + timestamps.optionalMembers));
    QCOMPARE(timestamps.optionalMembers.size(), realtime ? (blockchain ? 4 : 3) : 0);
    QVERIFY(!QFileInfo::exists(storage.EvidenceDirectory()));
    // QFileInfo reports size 0 for a missing file, so this one check covers both presence and
    // content.
    for (const QString &kept : stage.required() + timestamps.optionalMembers)
        QVERIFY2(QFileInfo(kept).size() > 0, qPrintable(kept));
    QCOMPARE(candidatesIn(stage.evidencesFolder()), QStringList());

    // The packaged FreeTSA timestamp is recorded with its query as the file.
    const QStringList rows = stage.evidenceRows(Timestamped);
    // Expects exactly one row, with the hash computed afresh from the query file on disk. With
    // timestamps off there must be no row at all.
    if (realtime)
        QCOMPARE(rows, QStringList{QStringLiteral("%1|%2|%3")
                                       .arg(Timestamped, QFileInfo(timestamps.tsq).fileName(),
                                            sha256sum(timestamps.tsq))});
    else
        QCOMPARE(rows, QStringList());
    QCOMPARE(stage.listedEvents(), stage.custodyEvents());
    // Compares two booleans, so it also fails when the event shows up although timestamps are off.
    QCOMPARE(stage.newestListedEvent() == Timestamped, realtime);

    const QStringList texts = stage.busyTexts();
    // value(0) gives an empty string for an empty list, so a stage that showed nothing fails the
    // comparison instead of reading past the end.
    QCOMPARE(texts.value(0), QStringLiteral("Compressing"));
    QVERIFY(showsPercentage(texts));

    const QList<QJsonObject> records = capturedTimingRecords(capture);
    // Fixes the order of the records as well as their number: 3 + 1 = 4 with timestamps off, 3 + 4
    // + 3 + 1 = 11 with them on. "freetsa" and "blockchain" then occur twice, so the checks below
    // pick records by position. A failed comparison leaves the test, so those positions are known
    // to exist.
    QStringList expected{"freetsa", "blockchain", "timestamp_stage"};
    if (realtime)
        expected << QStringList(4, "final_package_counterfactual") << "freetsa" << "blockchain"
                 << "timestamp_features";
    expected << "final_package";
    QCOMPARE(timingFeatures(records), expected);
    QCOMPARE(records[0].value("status").toString(), freeTsaStatus);
    QCOMPARE(records[0].value("cocPersisted").toBool(), realtime);
    QCOMPARE(records[2].value("status").toString(), stageStatus);
    const QJsonObject finalPackage = records.last();
    QCOMPARE(finalPackage.value("success").toBool(), true);
    QCOMPARE(finalPackage.value("finalArchivePath").toString(), package);
    QCOMPARE(finalPackage.value("outputBytes").toInteger(), QFileInfo(package).size());
    // Six required files plus the timestamp files: 6 + 4 = 10 with both timestamps, 6 + 3 = 9 with
    // FreeTSA alone, 6 with timestamps off.
    QCOMPARE(finalPackage.value("inputFileCount").toInt(),
             6 + int(timestamps.optionalMembers.size()));
    QCOMPARE(finalPackage.value("counterfactualPackageMeasured").toBool(), realtime);
    if (!realtime)
        QCOMPARE(finalPackage.value("counterfactualStatus").toString(),
                 "skipped_timestamp_disabled");
    QCOMPARE(timingFoldersIn(storage.TempDirectory()), QStringList());
}

void tst_FinalPackageStage::unreadableTimestampFallsBack_data()
{
    // True deletes the response file; false leaves it in place without any permissions, so it
    // exists but cannot be opened.
    QTest::addColumn<bool>("removed");
    QTest::newRow("response gone") << true;
    QTest::newRow("response unreadable") << false;
}

// A timestamp file the compressor cannot read costs one more package of the
// required files alone; the FreeTSA timestamp is then not in the package.
void tst_FinalPackageStage::unreadableTimestampFallsBack()
{
    QFETCH(bool, removed);
    PackageStage stage;
    QVERIFY(stage.open({}));
    const QString tsr = stage.timestamps().tsr;
    // Permission bits do not stop root from reading, so the second case would prove nothing there
    // and is skipped. The change is made after open(), when the outcome already lists the file as
    // present.
    if (removed)
        QVERIFY(QFile::remove(tsr));
    else if (::geteuid() == 0)
        QSKIP("root reads any file");
    else
        QVERIFY(QFile::setPermissions(tsr, QFileDevice::Permissions()));
    LogCapture capture;

    QVERIFY(stage.runStage());

    // Only the six required names remain: the fallback drops all the timestamp files, not just the
    // unreadable one.
    QCOMPARE(packageEntries(stage.storage().EvidenceFinalArchive()), fileNames(stage.required()));
    QCOMPARE(capture.messagesContaining(QStringLiteral(
                                            "Final evidence package with optional timestamp "
                                            "artifacts failed; retried with required evidence "
                                            "files only success true"))
                 .size(),
             1);
    QCOMPARE(stage.evidenceRows(Timestamped), QStringList());
    QVERIFY(!QFileInfo::exists(stage.storage().EvidenceDirectory()));
    QCOMPARE(candidatesIn(stage.evidencesFolder()), QStringList());
    const QList<QJsonObject> records = capturedTimingRecords(capture);
    QCOMPARE(timingRecord(records, "freetsa").value("status").toString(),
             "omitted_from_final_package");
    const QJsonObject finalPackage = timingRecord(records, "final_package");
    QCOMPARE(finalPackage.value("requiredOnlyFallbackUsed").toBool(), true);
    // One attempt with the timestamp files and one without them.
    QCOMPARE(finalPackage.value("compressionAttemptCount").toInt(), 2);
    QCOMPARE(finalPackage.value("counterfactualStatus").toString(),
             "skipped_required_only_fallback");
    QCOMPARE(timingFeatures(records).count("final_package_counterfactual"), 0);
}

// Without the archive summary nothing is compressed and the stage stops
// naming the package it could not build.
void tst_FinalPackageStage::missingSummaryStopsBeforeCompressing()
{
    PackageStage stage;
    QVERIFY(stage.open({}));
    // Removed after open(), so the path is still in the required list although nothing is there
    // any more.
    QVERIFY(QFile::remove(stage.required().last()));
    const QString package = stage.storage().EvidenceFinalArchive();
    const QString expectedError =
        QStringLiteral("Final evidence package compression failed; component files were "
                       "preserved: %1")
            .arg(package);
    LogCapture capture;

    QVERIFY(!stage.runStage());

    QVERIFY(!stage.ok());
    QCOMPARE(stage.errorText(), expectedError);
    QCOMPARE(capture.messagesContaining(expectedError).size(), 1);
    // The whole list is compared: no percentage text between the two entries means compression
    // never reported progress, which agrees with the attempt count of 0 below.
    QCOMPARE(stage.busyTexts(),
             QStringList({QStringLiteral("Compressing"),
                          QStringLiteral("Final package compression failed. Component files "
                                         "were preserved.")}));
    QVERIFY(!QFileInfo::exists(package));
    QCOMPARE(candidatesIn(stage.evidencesFolder()), QStringList());
    QVERIFY(QFileInfo(stage.storage().EvidenceDirectory()).isDir());
    const QJsonObject finalPackage =
        timingRecord(capturedTimingRecords(capture), QStringLiteral("final_package"));
    QCOMPARE(finalPackage.value("compressionAttemptCount").toInt(), 0);
    QCOMPARE(finalPackage.value("status").toString(), "compression_failed");
    QCOMPARE(stage.evidenceRows(Timestamped), QStringList());
}

// A file that appears under the package's name while the package is being
// compressed is never replaced: both attempts are refused, their candidates
// removed, and the evidence stays as it was.
void tst_FinalPackageStage::plantedPackageIsRefused()
{
    PackageStage stage;
    QVERIFY(stage.open({}));
    const QString package = stage.storage().EvidenceFinalArchive();
    const QByteArray planted = "planted by someone else";
    // Waits for the first progress text, so the name is still free when the stage starts and
    // becomes taken while the candidate is being written. The existence check limits this to one
    // planting; the second attempt meets the same file.
    QObject::connect(stage.controller(), &Quillon::busyTextChanged, stage.controller(), [&] {
        if (stage.controller()->busyText().startsWith(QStringLiteral("Compressing\n"))
            && !QFileInfo::exists(package))
            putFile(package, planted);
    });
    LogCapture capture;

    QVERIFY(!stage.runStage());

    QCOMPARE(readFile(package), planted);
    // One refusal for the package with timestamps and one for the retry with the required files
    // alone.
    QCOMPARE(capture
                 .messagesContaining(QStringLiteral("Could not publish newly compressed evidence "
                                                    "package; existing output was preserved ")
                                     + package)
                 .size(),
             2);
    QCOMPARE(candidatesIn(stage.evidencesFolder()), QStringList());
    QVERIFY(QFileInfo(stage.storage().EvidenceDirectory()).isDir());
    QVERIFY(stage.errorText().startsWith(
        QStringLiteral("Final evidence package compression failed; component files were "
                       "preserved: ")));
    QCOMPARE(stage.evidenceRows(Timestamped), QStringList());
    QCOMPARE(timingRecord(capturedTimingRecords(capture), "freetsa").value("status").toString(),
             "final_package_failed");
}

// An "Evidence timestamped" event the database refuses does not stop the
// finalisation: the package stands, the FreeTSA status says what went wrong
// and the event list never shows the refused event.
void tst_FinalPackageStage::refusedTimestampEventContinues()
{
    PackageStage stage;
    QVERIFY(stage.open({}));
    bool refusing = false;
    // The WHEN clause limits the refusal to this one description, so other custody events can
    // still be written. RAISE(ABORT) makes the insert fail with an error and undoes that
    // statement.
    runSqlite3(stage.databasePath(),
               QStringLiteral("CREATE TRIGGER refuse_timestamp BEFORE INSERT ON ChainOfCustody "
                              "WHEN NEW.Event_Description = '%1' BEGIN SELECT RAISE(ABORT, "
                              "'refused by the test'); END;")
                   .arg(Timestamped),
               &refusing, false);
    // Confirms that the trigger was accepted; without it the insert would go through and the test
    // would be checking the ordinary path.
    QVERIFY(refusing);
    LogCapture capture;

    QVERIFY(stage.runStage());

    QVERIFY(stage.ok());
    QCOMPARE(capture
                 .messagesContaining(QStringLiteral("Evidence timestamp was packaged, but its "
                                                    "event could not be persisted; continuing "
                                                    "finalization"))
                 .size(),
             1);
    // The trigger guards only ChainOfCustody, yet the Evidence row must be absent too: the two
    // entries are kept or dropped together.
    QCOMPARE(stage.evidenceRows(Timestamped), QStringList());
    QCOMPARE(stage.listedEvents(), stage.custodyEvents());
    // 6 required + 4 timestamp files = 10, so the refused event does not take the timestamps out
    // of the package.
    QCOMPARE(packageEntries(stage.storage().EvidenceFinalArchive()).size(), 10);
    QVERIFY(!QFileInfo::exists(stage.storage().EvidenceDirectory()));
    const QList<QJsonObject> records = capturedTimingRecords(capture);
    const QJsonObject freeTsa = timingRecord(records, "freetsa");
    QCOMPARE(freeTsa.value("status").toString(), "coc_persistence_failed");
    QCOMPARE(freeTsa.value("cocAttempted").toBool(), true);
    QCOMPARE(freeTsa.value("cocPersisted").toBool(), false);
    QCOMPARE(freeTsa.value("success").toBool(), false);
    QCOMPARE(timingRecord(records, "timestamp_stage").value("status").toString(),
             "complete_with_failures");
}

// A package built from a working archive that fails its test is not trusted:
// the stage stops and the evidence directory stays.
void tst_FinalPackageStage::invalidWorkingArchiveKeepsEvidence()
{
    PackageStage stage;
    // With timestamps off there are no optional files, so a fallback to the required files cannot
    // affect the result.
    QVERIFY(stage.open({false, false, false}));
    QFile::remove(stage.required().first());
    // The replacement is an ordinary readable file under the archive's name. Compressing it into
    // the package therefore succeeds, and only the test of the working archive itself can fail.
    QVERIFY(putFile(stage.required().first(), "not a zip archive"));
    const QString directory = stage.storage().EvidenceDirectory();
    LogCapture capture;

    QVERIFY(!stage.runStage());

    const QString expectedError =
        QStringLiteral("Evidence package validation failed; original evidence files were "
                       "preserved: %1")
            .arg(directory);
    QCOMPARE(stage.errorText(), expectedError);
    QCOMPARE(capture.messagesContaining(expectedError).size(), 1);
    QCOMPARE(stage.busyTexts().last(),
             QStringLiteral("Package validation failed. Original evidence was preserved."));
    QVERIFY(QFileInfo::exists(directory + QStringLiteral("/mail.eml")));
    const QList<QJsonObject> records = capturedTimingRecords(capture);
    QCOMPARE(timingFeatures(records).count("final_package"), 1);
    const QJsonObject finalPackage = timingRecord(records, "final_package");
    // The timing record covers compression, which did succeed. The validation failure is visible
    // in the error text and the return value instead.
    QCOMPARE(finalPackage.value("success").toBool(), true);
    QVERIFY(!finalPackage.contains("counterfactualBenchmarkNs"));
}

// An evidence directory that is a link is not followed when the sources are
// removed: the package stands and the linked folder keeps its files.
void tst_FinalPackageStage::linkedEvidenceDirectoryIsNotFollowed()
{
    PackageStage stage;
    QVERIFY(stage.open({false, false, false}));
    const QString directory = stage.storage().EvidenceDirectory();
    const QString elsewhere = directory + QStringLiteral("-elsewhere");
    // The real folder moves aside and a link takes its old name, so the path the stage uses still
    // leads to the same files.
    QVERIFY(QDir().rename(directory, elsewhere));
    QVERIFY(QFile::link(elsewhere, directory));
    LogCapture capture;

    // Failing to remove the source directory only produces a log message; the finalisation still
    // counts as successful.
    QVERIFY(stage.runStage());

    QCOMPARE(capture
                 .messagesContaining(QStringLiteral("The final evidence package was created, but "
                                                    "the now-redundant source directory could "
                                                    "not be removed ")
                                     + directory)
                 .size(),
             1);
    // Examines the link itself, not its target, so it shows that the link was left in place as
    // well.
    QVERIFY(QFileInfo(directory).isSymLink());
    QCOMPARE(readFile(elsewhere + QStringLiteral("/mail.eml")), QByteArray(8192, 'm'));
    QCOMPARE(sevenZip({QStringLiteral("t"), stage.storage().EvidenceFinalArchive()}), 0);
}

// Generates a main() that creates the application object and runs the private slots. The .moc file
// is included below because a Q_OBJECT class defined in a .cpp file needs its generated code in
// the same translation unit.
QTEST_MAIN(tst_FinalPackageStage)
#include "tst_finalpackagestage.moc"
