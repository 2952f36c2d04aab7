/*
 * Saves captures through a real AcquisitionEvidence recorder, has them finalised against HTTP
 * services run by the test, and checks the resulting archives, hash list, custody database and
 * timing log. A test opens a Session, names its evidence and only then builds EvidencePaths,
 * because the paths are copied out of the storage at that moment. Request counts and log captures
 * are taken before the save, so that later checks see its own effect. A failed check inside a
 * review function ends that function alone and marks the test failed. The services are shared by
 * all tests, so a changed mode is put back before results are checked.
 */
#include "evidence/recorder/acquisitionevidence.h"

#include "controller/quillon.h"
#include "custody/chain/chainofcustody.h"
#include "custody/eventlist/eventmodel.h"
#include "process/startup/configuration.h"

#include "database/event.h"
#include "session/sessioninfo.h"
#include "session/storage.h"
#include "timestamping/blockchain.h"
#include "timestamping/timestamprequestoptions.h"

#include "evidencecapture.h"
#include "finalizationservices.h"
#include "localhttpserver.h"
#include "logcapture.h"
#include "quillonfixture.h"
#include "sqlite3program.h"
#include "testfiles.h"
#include "tickgapwatch.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>

using EvidenceCapture::Kind;

namespace {

// The filter rule set in initTestCase spells out this same category, so the two have to change
// together.
const QString TimingCategory = QStringLiteral("sablonet.evidence.timing");
// The trailing space belongs to the prefix: cutting these 15 characters off a message leaves text
// that begins with the JSON object itself.
const QString TimingPrefix = QStringLiteral("EvidenceTiming ");
// The longest the controller's thread may go unserved while it finalises.
constexpr qint64 LongestAllowedGapMs = 100;

// The events a finished evidence records after its capture and summary, in order.
const QStringList PackageEvents = {QStringLiteral("Evidence archive saved"),
                                   QStringLiteral("Local evidence report saved (PDF)"),
                                   QStringLiteral("Local evidence report saved (JSON)"),
                                   QStringLiteral("Evidence report saved (PDF)"),
                                   QStringLiteral("Evidence report saved (JSON)")};
// Comes right after the capture's own event and before PackageEvents in the expected order of
// custody rows.
const QString SummaryEvent = QStringLiteral("Evidence summary saved (JSON)");
// Closes the expected order when a stamp was obtained. Tests without a stamp check that this text
// is absent from the whole chain of custody.
const QString TimestampedEvent = QStringLiteral("Evidence timestamped");

// Works on its own copy of the list, so the caller's stays in database order. It is needed because
// the database is read by ascending ID while the model holds its newest event in row 0.
QStringList reversed(QStringList list)
{
    std::reverse(list.begin(), list.end());
    return list;
}

// Reads the model from row 0 downwards, so the result is newest first and has to be compared with
// a reversed storedDescriptions().
QStringList listedDescriptions(const EventModel *model)
{
    QStringList descriptions;
    for (int row = 0; row < model->rowCount(); ++row)
        descriptions << model->eventAt(row)->description;
    return descriptions;
}

// Covers the whole acquisition, not one evidence: events of the session itself are in the result
// too, and callers filter them or search for single texts.
QStringList storedDescriptions(const QString &database)
{
    return runSqlite3(database,
                      QStringLiteral("SELECT Event_Description FROM ChainOfCustody ORDER BY ID;"));
}

// The entry names of an archive as the 7-Zip program lists them.
QStringList archiveMembers(const QString &archive)
{
    QByteArray output;
    // A failed listing gives a marker that equals no expected member list, so the comparison fails
    // and shows the cause instead of an empty archive.
    if (sevenZip({QStringLiteral("l"), QStringLiteral("-slt"), archive}, &output) != 0)
        return {QStringLiteral("<7zz l failed>")};
    const QList<QByteArray> lines = output.split('\n');
    // With -slt the program first prints a block about the archive, which has a "Path = " line of
    // its own, then this separator, then the entries. Searching from the separator keeps the
    // archive from being counted as its own member. Without a separator the loop below does not
    // run and the result is empty.
    const auto entries = std::find_if(lines.cbegin(), lines.cend(), [](const QByteArray &line) {
        return line.trimmed() == "----------";
    });
    QStringList names;
    for (auto line = entries; line != lines.cend(); ++line) {
        if (line->startsWith("Path = "))
            names << QString::fromUtf8(line->mid(7).trimmed());
    }
    // Sorted because the order of entries in an archive is no part of what is tested; callers sort
    // their expected names in the same way.
    names.sort();
    return names;
}

// The first file of that name below the folder, subfolders included.
QString findFile(const QString &folder, const QString &name)
{
    // The name acts as a wildcard filter, which matches itself as long as it has no *, ? or
    // bracket. The order in which folders are visited is not fixed, so the result is definite only
    // when the name occurs once below the folder. An empty string means not found.
    QDirIterator files(folder, {name}, QDir::Files, QDirIterator::Subdirectories);
    return files.hasNext() ? files.next() : QString();
}

// Counts case-sensitively, and the callers depend on it: "Evidence report saved (PDF)" is not
// found inside "Local evidence report saved (PDF)", where the word begins with a small e, so each
// of the two texts counts once.
int occurrences(const QString &text, const QString &part)
{
    return int(text.count(part));
}

// Keeps the order in which the records were logged, which reviewTimingRecords compares. A message
// with the prefix but unreadable JSON becomes an empty object and stays in the list, so it fails
// the check of the common fields rather than vanishing.
QList<QJsonObject> timingRecords(const LogCapture &log)
{
    QList<QJsonObject> records;
    for (const QString &message : log.messagesInCategory(TimingCategory)) {
        if (message.startsWith(TimingPrefix))
            records << QJsonDocument::fromJson(message.mid(TimingPrefix.size()).toUtf8()).object();
    }
    return records;
}

// The phase is part of the search because "freetsa" and "blockchain" occur both as terminal and as
// counterfactual records. A missing record gives an empty object, whose fields read as an empty
// string or false, so the caller's comparison fails without a special case.
QJsonObject recordOf(const QList<QJsonObject> &records, const QString &feature,
                     const QString &phase = QStringLiteral("terminal"))
{
    for (const QJsonObject &record : records) {
        if (record.value(QLatin1String("feature")).toString() == feature
            && record.value(QLatin1String("phase")).toString() == phase)
            return record;
    }
    return {};
}

// Paths of one evidence in the acquisition's evidence folder.
struct EvidencePaths
{
    // Copies every path as text, so the object stays usable after finalisation has removed the
    // evidence directory, but does not follow a later change of evidence. The id is the last part
    // of the directory path: "/case/E-1" gives "E-1". The summary and the receipt append a suffix
    // to the directory path, so they lie beside the directory and outlive it.
    explicit EvidencePaths(const Storage &storage)
        : id(storage.EvidenceDirectory().section(QLatin1Char('/'), -1))
        , directory(storage.EvidenceDirectory())
        , archive(storage.EvidenceArchive())
        , finalArchive(storage.EvidenceFinalArchive())
        , summary(storage.EvidenceDirectory() + QStringLiteral("-summary.json"))
        , localPdf(storage.LocalEvidenceReportFullFilePath(QStringLiteral("pdf")))
        , localJson(storage.LocalEvidenceReportFullFilePath(QStringLiteral("json")))
        , servicePdf(storage.EvidenceReportFullFilePath(QStringLiteral("pdf")))
        , serviceJson(storage.EvidenceReportFullFilePath(QStringLiteral("json")))
        , blockchainReceipt(storage.EvidenceDirectory() + BlockChain::RawFileSuffix)
    {
    }

    // Six names in no particular order; callers sort after adding their timestamp files. The final
    // archive is left out because it is the container of these files, the working archive among
    // them.
    QStringList requiredNames() const
    {
        QStringList names;
        for (const QString &path : {archive, servicePdf, serviceJson, localPdf, localJson, summary})
            names << QFileInfo(path).fileName();
        return names;
    }

    // Without the optional redacted report.
    QStringList localNames() const
    {
        QStringList names = requiredNames();
        names.removeAll(QFileInfo(servicePdf).fileName());
        names.removeAll(QFileInfo(serviceJson).fileName());
        return names;
    }

    QString id;
    QString directory;
    QString archive;
    // The package handed over at the end: it encloses the working archive, the summary and the
    // reports, whereas the working archive holds the evidence files and their hash list.
    QString finalArchive;
    // The timestamp files take this full name plus a further suffix, so "x-summary.json" is
    // accompanied by "x-summary.json.tsq" and "x-summary.json.tsr".
    QString summary;
    QString localPdf;
    QString localJson;
    QString servicePdf;
    QString serviceJson;
    QString blockchainReceipt;
};

// One acquisition session of the kind the capture belongs to, in process, with
// an evidence recorder of the test's own.
struct Session
{
    // The timestamp option is written before open(), so anything the controller reads from the
    // configuration while it opens already has the test's value.
    Session(Kind kind, bool realtime)
        : fixture(EvidenceCapture::sessionKind(kind))
    {
        fixture.configuration()->realtimeEvidenceTimestamp = realtime;
        controller = fixture.open();
        evidence = std::make_unique<AcquisitionEvidence>(controller);
    }

    // Has to be checked before the controller is used: the constructor goes on even when open()
    // returned null, and leaves it to the test to stop here.
    bool isValid() const { return controller && controller->eventModel(); }
    Storage &storage() const { return *fixture.storage(); }

    // Declared first so that it is destroyed last. The recorder, which was given the controller,
    // goes before the fixture that opened that controller. The controller pointer is not deleted
    // here.
    QuillonFixture fixture;
    Quillon *controller = nullptr;
    std::unique_ptr<AcquisitionEvidence> evidence;
};

// What the controller's thread showed while a save ran, and how well it was
// served from the moment the finalisation showed its first progress text (the
// save's own steps before run on that thread by design).
struct ControllerWatch
{
    // The probe is written on a thread of its own to tell the machine's and
    // the disk's stalls from the controller's.
    ControllerWatch(Quillon *controller, const QString &probe) : gaps(10, probe)
    {
        // The gap watch is the context object of the connection, so the connection ends with it.
        // The lambda keeps the address of this struct, which therefore must not be copied or moved
        // while it is connected.
        QObject::connect(controller, &Quillon::busyTextChanged, &gaps, [this, controller] {
            if (busyTexts.isEmpty())
                gaps.start();
            // Appended only after the test for an empty list, so the first text alone starts the
            // measurement and later ones just mark progress.
            busyTexts << controller->busyText();
            gaps.noteProgress(busyTexts.last());
        });
    }

    // Called directly after the save. The reviews that follow run outside programs and wait for
    // them on this thread, and their waiting would otherwise count as gaps.
    void stop() { gaps.stop(); }

    TickGapWatch gaps;
    QStringList busyTexts;
};

} // namespace

// Captures of the mail, mobile and screen sessions saved through the real
// recorder and finalised against local services, then checked with the
// outside tools an outside reviewer would use: 7zz, sha256sum, openssl and
// sqlite3.
class TestEvidencePackageEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void capturesBecomeSealedEvidence_data();
    void capturesBecomeSealedEvidence();
    void realtimeOffPackagesRequiredFilesOnly();
    void failingAuthorityLeavesNoTimestamp_data();
    void failingAuthorityLeavesNoTimestamp();
    void fileChangedAfterAcquisitionReadsMismatch();
    void reportServiceDownSealsWithoutIt();
    void secondFinalisationIsRefused();

private:
    void reviewPackage(const EvidencePaths &paths, const QStringList &timestampNames);
    void reviewHashList(const EvidencePaths &paths, const QStringList &registeredFiles,
                        const QStringList &changedFiles = {});
    void reviewRecords(const Session &session, const EvidencePaths &paths,
                       const QStringList &descriptions, const QStringList &fileNames);
    void reviewTimingRecords(const LogCapture &log, const QString &evidenceId, bool mail);
    bool finalize(Session &session, Kind kind);

    // One set of services for the whole run. Their request lists keep growing from test to test,
    // so tests compare with a count taken beforehand and not with zero.
    FinalizationServices m_services;
};

void TestEvidencePackageEndToEnd::initTestCase()
{
    // Qt Test skips every test function when this check fails, so none of them runs without its
    // services.
    QVERIFY(m_services.setUp());
    // The records are info lines of their own category.
    QLoggingCategory::setFilterRules(QStringLiteral("sablonet.evidence.timing.info=true"));
}

// Finalises apart from saving. One test needs the moment between the two to alter a file, another
// calls this on evidence that is already finished.
bool TestEvidencePackageEndToEnd::finalize(Session &session, Kind kind)
{
    return session.evidence->FinalizeEvidence(QString(), QString(), QString(), QString(),
                                              QString(), QString(),
                                              EvidenceCapture::evidenceType(kind));
}

// 7zz tests both archives; the package lists exactly the six required members
// and the timestamp files that joined; the summary describes the working
// archive with its sha256sum; the evidence directory is gone.
void TestEvidencePackageEndToEnd::reviewPackage(const EvidencePaths &paths,
                                                const QStringList &timestampNames)
{
    QVERIFY2(!QFileInfo::exists(paths.directory), qPrintable(paths.directory));
    // The program exits with 0 only when it met neither an error nor a warning, so a damaged
    // member in either archive fails here.
    QCOMPARE(sevenZip({QStringLiteral("t"), paths.archive}), 0);
    QCOMPARE(sevenZip({QStringLiteral("t"), paths.finalArchive}), 0);
    // Both sides are sorted and compared as a whole, so a surplus member fails as surely as a
    // missing one. No timestamp names means exactly 6 members, the receipt alone makes 7, and a
    // full set of four makes 10.
    QStringList expected = paths.requiredNames() + timestampNames;
    expected.sort();
    QCOMPARE(archiveMembers(paths.finalArchive), expected);
    const QJsonObject summary = QJsonDocument::fromJson(readFile(paths.summary)).object();
    const QJsonObject file = summary.value(QLatin1String("File information")).toObject();
    // Lower case is applied to the summary's digest because sha256sum prints its own in lower
    // case; only the value counts, not the spelling. A missing or unreadable summary gives an
    // empty text here and fails.
    QCOMPARE(file.value(QLatin1String("SHA2_256 HASH")).toString().toLower(),
             sha256sum(paths.archive));
    QCOMPARE(file.value(QLatin1String("File Name")).toString(),
             QFileInfo(paths.archive).fileName());
    // Nothing of a publication stays behind.
    const QStringList candidates =
        QDir(QFileInfo(paths.archive).path()).entryList({QStringLiteral("*.creating-*")});
    QVERIFY2(candidates.isEmpty(), qPrintable(candidates.join(QLatin1Char(' '))));
}

// The hash list inside the working archive: one line per registered file of
// the evidence directory, whose packaging digest is the sha256sum of the file
// as extracted.
void TestEvidencePackageEndToEnd::reviewHashList(const EvidencePaths &paths,
                                                 const QStringList &registeredFiles,
                                                 const QStringList &changedFiles)
{
    QTemporaryDir extracted;
    QVERIFY(extracted.isValid());
    // The program wants the target folder joined to -o without a space. With -y it answers its own
    // questions, so the test cannot hang waiting for input.
    QCOMPARE(sevenZip({QStringLiteral("x"), QStringLiteral("-y"), QStringLiteral("-o")
                                                                        + extracted.path(),
                       paths.archive}),
             0);
    const QString hashList = findFile(extracted.path(), paths.id + QStringLiteral("-hashlist.txt"));
    QVERIFY2(!hashList.isEmpty(), "no hash list in the working archive");
    const QString text = QString::fromUtf8(readFile(hashList));
    QVERIFY(text.endsWith(QLatin1Char('\n')));
    // The text ends with a line feed, so a plain split would yield an empty last line, which would
    // then fail the field count below.
    QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QVERIFY(lines.takeFirst().startsWith(QStringLiteral("Path & Filename\tCreated Time UTC\t")));
    QStringList listed;
    for (const QString &line : std::as_const(lines)) {
        const QStringList fields = line.split(QLatin1Char('\t'));
        // Also guards the fixed indices used below: 0 is the listed name, 3 the size, 4 the
        // verdict, 6 the SHA2-256 recorded at acquisition and 10 the one taken at packaging.
        QCOMPARE(fields.size(), 13);
        const QString name = fields.at(0).section(QLatin1Char('/'), -1);
        QCOMPARE(fields.at(0), paths.id + QLatin1Char('/') + name);
        // Searched by bare name, because the list drops subfolders. This requires that the
        // registered files of one evidence have different names.
        const QString file = findFile(extracted.path(), name);
        QVERIFY2(!file.isEmpty(), qPrintable(name));
        QCOMPARE(fields.at(10), sha256sum(file));
        QCOMPARE(fields.at(3), QString::number(QFileInfo(file).size()));
        const bool changed = changedFiles.contains(name);
        QCOMPARE(fields.at(4), changed ? QStringLiteral("!!!HashesMismatch!!!")
                                       : QStringLiteral("Hashes Matching"));
        // Ties the verdict to the digests shown beside it: the recorded and the packaging digest
        // must be equal for an untouched file and differ for a changed one. A right verdict next
        // to wrong digests would fail here.
        QCOMPARE(fields.at(6) == fields.at(10), !changed);
        listed << name;
    }
    listed.sort();
    QStringList expected;
    for (const QString &file : registeredFiles)
        expected << QFileInfo(file).fileName();
    expected.sort();
    // Comparing the full sorted lists shows that no registered file lacks a line and that
    // unregistered ones, such as the A4 rendering of a screen capture, have none.
    QCOMPARE(listed, expected);
}

// One chain-of-custody row and one evidence row per registered file, the
// same events newest first in the controller's list, and one line and one
// row of each in the user-activity logs.
void TestEvidencePackageEndToEnd::reviewRecords(const Session &session, const EvidencePaths &paths,
                                                const QStringList &descriptions,
                                                const QStringList &fileNames)
{
    const QString database = session.fixture.databasePath();
    bool ok = false;
    // The join keeps just those events that have an evidence row of this id. Ordering by the
    // event's ID makes row i correspond to entry i of the expected lists.
    const QStringList rows = runSqlite3(
        database,
        QStringLiteral("SELECT c.Event_Description, e.FileName, c.Evidence_Filename "
                       "FROM Evidence e JOIN ChainOfCustody c ON c.ID = e.Event_ID "
                       "WHERE e.Evidence_ID = '%1' ORDER BY c.ID;")
            .arg(paths.id),
        &ok);
    QVERIFY(ok);
    // Checked before the loop because the row number then indexes the descriptions. The file names
    // are read at the same index, so a caller must pass two lists of equal length.
    QCOMPARE(rows.size(), descriptions.size());
    for (int i = 0; i < rows.size(); ++i) {
        const QStringList fields = rows.at(i).split(QLatin1Char('|'));
        QCOMPARE(fields.value(0), descriptions.at(i));
        // Only the end is compared, so a stored name may carry a folder in front of the file name.
        QVERIFY2(fields.value(1).endsWith(fileNames.at(i)), qPrintable(rows.at(i)));
        QVERIFY2(fields.value(2).endsWith(fileNames.at(i)), qPrintable(rows.at(i)));
    }
    // The list shows exactly what the database holds, newest first.
    const QStringList stored = storedDescriptions(database);
    QCOMPARE(listedDescriptions(session.controller->eventModel()), reversed(stored));
    QStringList evidenceEvents = stored;
    // Drops what the session recorded outside this evidence. The comparison that follows still
    // covers order and repetition, so a package event recorded twice fails.
    evidenceEvents.removeIf([&](const QString &d) { return !descriptions.contains(d); });
    QCOMPARE(evidenceEvents, descriptions);
    // The page is written as the session ends.
    session.controller->chainOfCustody()->releaseActivityHtml();
    const QString activity = QString::fromUtf8(readFile(session.storage().ActivityFile()));
    const QString html = QString::fromUtf8(readFile(session.storage().ActivityHtmlFile()));
    for (const QString &description : descriptions) {
        // The expected count comes from the list itself, so a description that is listed twice
        // would have to appear twice in each log.
        const int expected = int(descriptions.count(description));
        QCOMPARE(occurrences(activity, description), expected);
        // The page holds its rows as JSON arrays of texts.
        QCOMPARE(occurrences(html, QLatin1Char('"') + description + QLatin1Char('"')), expected);
    }
}

// The four terminal records, the four package variants in their fixed order
// with the sequence of the rotation by evidence id, the three
// counterfactuals, and no temporary benchmark folder left.
void TestEvidencePackageEndToEnd::reviewTimingRecords(const LogCapture &log,
                                                      const QString &evidenceId, bool mail)
{
    const QList<QJsonObject> records = timingRecords(log);
    QVERIFY(!records.isEmpty());
    // Checked on every record first, so a line belonging to another evidence or an empty object
    // from broken JSON cannot slip into the later searches.
    for (const QJsonObject &record : records) {
        QCOMPARE(record.value(QLatin1String("event")).toString(), QStringLiteral("evidence_timing"));
        QCOMPARE(record.value(QLatin1String("schema")).toInt(), 3);
        QCOMPARE(record.value(QLatin1String("evidenceId")).toString(), evidenceId);
    }
    const QJsonObject freetsa = recordOf(records, QStringLiteral("freetsa"));
    QCOMPARE(freetsa.value(QLatin1String("status")).toString(), QStringLiteral("success"));
    QVERIFY(freetsa.value(QLatin1String("success")).toBool());
    QVERIFY(freetsa.value(QLatin1String("cocPersisted")).toBool());
    const QJsonObject blockchain = recordOf(records, QStringLiteral("blockchain"));
    QCOMPARE(blockchain.value(QLatin1String("status")).toString(),
             mail ? QStringLiteral("disabled_mail") : QStringLiteral("success"));
    const QJsonObject stage = recordOf(records, QStringLiteral("timestamp_stage"));
    QCOMPARE(stage.value(QLatin1String("status")).toString(), QStringLiteral("success"));
    const QJsonObject package = recordOf(records, QStringLiteral("final_package"));
    QVERIFY(package.value(QLatin1String("success")).toBool());
    QVERIFY(package.value(QLatin1String("counterfactualPackageMeasured")).toBool());
    QVERIFY(package.value(QLatin1String("temporaryDirectoryRemoved")).toBool());
    const QString temporary = package.value(QLatin1String("temporaryDirectoryPath")).toString();
    // An empty path does not exist either, so without this check the next one would pass even if
    // the record named no folder at all.
    QVERIFY(!temporary.isEmpty());
    QVERIFY2(!QFileInfo::exists(temporary), qPrintable(temporary));

    // The order in which the variants are logged. It is fixed, unlike the order in which they were
    // measured, which sequenceIndex tells.
    const QStringList order = {QStringLiteral("all_features"), QStringLiteral("without_freetsa"),
                               QStringLiteral("without_blockchain"),
                               QStringLiteral("without_both")};
    // The seed is given as 0 so that the hash of an id does not depend on the process's random
    // seed. The result is 0 to 3 and names the variant measured first.
    const int start = int(qHash(evidenceId, 0) % 4);
    QStringList variants;
    for (const QJsonObject &record : records) {
        if (record.value(QLatin1String("feature")).toString()
            != QLatin1String("final_package_counterfactual"))
            continue;
        const QString variant = record.value(QLatin1String("variant")).toString();
        variants << variant;
        // Distance from the starting variant, wrapped around; adding 4 keeps the left side from
        // going negative. With a start of 3, "without_both" gets 3 - 3 + 4 = 7, modulo 4 = 0, and
        // "all_features" gets 0 - 3 + 4 = 1.
        QCOMPARE(record.value(QLatin1String("sequenceIndex")).toInt(),
                 (int(order.indexOf(variant)) - start + 4) % 4);
        QCOMPARE(record.value(QLatin1String("status")).toString(), QStringLiteral("success"));
    }
    // Catches missing, repeated and unknown variants. An unknown one has index -1 above, which can
    // still give a plausible sequence number.
    QCOMPARE(variants, order);
    QStringList counterfactuals;
    for (const QJsonObject &record : records) {
        if (record.value(QLatin1String("phase")).toString() == QLatin1String("counterfactual"))
            counterfactuals << record.value(QLatin1String("feature")).toString();
    }
    QCOMPARE(counterfactuals, QStringList({QStringLiteral("freetsa"), QStringLiteral("blockchain"),
                                           QStringLiteral("timestamp_features")}));
}

// The kinds take different branches in the test: a mail sends nothing to the blockchain service,
// and a screen capture brings a PDF rendering that has no record.
void TestEvidencePackageEndToEnd::capturesBecomeSealedEvidence_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::newRow("mail") << Kind::Mail;
    QTest::newRow("mail screenshot") << Kind::MailScreenshot;
    QTest::newRow("mobile screenshot") << Kind::MobileScreenshot;
    QTest::newRow("screen capture") << Kind::ScreenCapture;
}

void TestEvidencePackageEndToEnd::capturesBecomeSealedEvidence()
{
    QFETCH(Kind, kind);
    Session session(kind, true);
    QVERIFY(session.isValid());
    // The kind's number goes into the id, so each data row works on an evidence id of its own.
    const QString id = QStringLiteral("E-20261217-0930%1000UTC").arg(int(kind), 2, 10, QLatin1Char('0'));
    EvidenceCapture::beginEvidence(*session.fixture.session(), id, kind);
    const EvidencePaths paths(session.storage());
    const int chainRequests = int(m_services.chain().requests().size());
    LogCapture log;
    // Connected before the save, since the first progress text is what starts the measurement.
    ControllerWatch watch(session.controller,
                          session.fixture.acquisitionFolder() + QStringLiteral("/../disk-probe"));

    const EvidenceCapture::Saved saved =
        EvidenceCapture::save(*session.evidence, session.storage(), kind, true);
    watch.stop();

    QVERIFY(saved.saved);
    const QString pdf = saved.file + QStringLiteral(".pdf");
    const QString summaryName = QFileInfo(paths.summary).fileName();
    // The receipt is expected for every kind, mail included; the next check tells by its content
    // whether the service was used.
    reviewPackage(paths, {summaryName + QStringLiteral(".tsq"),
                          summaryName + QStringLiteral(".tsq_text"),
                          summaryName + QStringLiteral(".tsr"),
                          QFileInfo(paths.blockchainReceipt).fileName()});
    // A mail is not sent to the blockchain service: its receipt only says so.
    QCOMPARE(readFile(paths.blockchainReceipt)
                 .contains("Blockchain Timestamp of Evidence is disable for Mail acquisitions"),
             kind == Kind::Mail);
    // The reply is verified against the summary file, and the summary holds the digest of the
    // working archive, so the stamp covers the archive through it.
    QVERIFY(m_services.verifiesTimestamp(paths.summary, paths.summary + QStringLiteral(".tsr")));
    // The comparison works both ways: the other kinds must have caused at least one new request, a
    // mail none.
    QCOMPARE(m_services.chain().requests().size() > chainRequests, kind != Kind::Mail);
    reviewHashList(paths, {saved.file, saved.summary});
    if (kind == Kind::ScreenCapture) {
        // The A4 rendering travels in the working archive without a record.
        QTemporaryDir extracted;
        QCOMPARE(sevenZip({QStringLiteral("x"), QStringLiteral("-y"),
                           QStringLiteral("-o") + extracted.path(), paths.archive}),
                 0);
        QVERIFY(!findFile(extracted.path(), QFileInfo(pdf).fileName()).isEmpty());
    }
    // Eight texts: the capture, its summary, five package events and the timestamp. The file names
    // below run parallel to them, entry by entry, and the timestamp event is stored with the query
    // file.
    const QStringList descriptions =
        QStringList{EvidenceCapture::firstEventDescription(kind), SummaryEvent} + PackageEvents
        + QStringList{TimestampedEvent};
    const QStringList fileNames = {QFileInfo(saved.file).fileName(),
                                   QFileInfo(saved.summary).fileName(),
                                   QFileInfo(paths.archive).fileName(),
                                   QFileInfo(paths.localPdf).fileName(),
                                   QFileInfo(paths.localJson).fileName(),
                                   QFileInfo(paths.servicePdf).fileName(),
                                   QFileInfo(paths.serviceJson).fileName(),
                                   QFileInfo(paths.summary).fileName() + QStringLiteral(".tsq")};
    reviewRecords(session, paths, descriptions, fileNames);
    reviewTimingRecords(log, id, kind == Kind::Mail);

    // Matches a whole progress text such as "Compressing", a line feed and "7%" or "100%", so at
    // least one real percentage must have reached the controller.
    static const QRegularExpression compressing(QStringLiteral("^Compressing\\n\\d{1,3}%$"));
    QVERIFY2(!watch.busyTexts.filter(compressing).isEmpty(),
             qPrintable(watch.busyTexts.join(QLatin1Char('|'))));
    const TickGapWatch::Gap longest = watch.gaps.longestGapNotDuringStall();
    // The limit itself is too long: 99 ms passes and 100 ms fails.
    QVERIFY2(longest.length < LongestAllowedGapMs, qPrintable(watch.gaps.describe(longest)));
}

// Real-time timestamping off: no timestamp service sees a request, stale
// timestamp files go, the package holds the six required files.
void TestEvidencePackageEndToEnd::realtimeOffPackagesRequiredFilesOnly()
{
    const Kind kind = Kind::ScreenCapture;
    Session session(kind, false);
    QVERIFY(session.isValid());
    EvidenceCapture::beginEvidence(*session.fixture.session(),
                                   QStringLiteral("E-20261217-094000000UTC"), kind);
    const EvidencePaths paths(session.storage());
    // The leftovers are planted under the very names this evidence would use, after its id is set
    // and before the save, so they would end up in the package if finalisation did not remove
    // them.
    QVERIFY(putFile(paths.summary + QStringLiteral(".tsq"), "stale query"));
    QVERIFY(putFile(paths.summary + QStringLiteral(".tsr"), "stale reply"));
    QVERIFY(putFile(paths.blockchainReceipt, "stale receipt"));
    const int tsaRequests = int(m_services.tsa().requests().size());
    const int chainRequests = int(m_services.chain().requests().size());
    LogCapture log;

    QVERIFY(EvidenceCapture::save(*session.evidence, session.storage(), kind, true).saved);

    QCOMPARE(int(m_services.tsa().requests().size()), tsaRequests);
    QCOMPARE(int(m_services.chain().requests().size()), chainRequests);
    // An empty list of timestamp names demands exactly the six required members.
    reviewPackage(paths, {});
    for (const QString &stale : {paths.summary + QStringLiteral(".tsq"),
                                 paths.summary + QStringLiteral(".tsr"), paths.blockchainReceipt})
        QVERIFY2(!QFileInfo::exists(stale), qPrintable(stale));
    QVERIFY(!storedDescriptions(session.fixture.databasePath()).contains(TimestampedEvent));
    const QList<QJsonObject> records = timingRecords(log);
    for (const QString &feature : {QStringLiteral("freetsa"), QStringLiteral("blockchain"),
                                   QStringLiteral("timestamp_stage")})
        QCOMPARE(recordOf(records, feature).value(QLatin1String("status")).toString(),
                 QStringLiteral("disabled_by_acquisition_option"));
    QCOMPARE(recordOf(records, QStringLiteral("final_package"))
                 .value(QLatin1String("counterfactualStatus"))
                 .toString(),
             QStringLiteral("skipped_timestamp_disabled"));
}

void TestEvidencePackageEndToEnd::failingAuthorityLeavesNoTimestamp_data()
{
    // Of the evidence id, one per row.
    QTest::addColumn<QString>("seconds");
    // Concerns the test's authority alone. Rows whose request never gets there keep Sign, the mode
    // that is restored after every row.
    QTest::addColumn<TestTsa::Mode>("mode");
    // "test": the test's authority; "none": no authority named; "refused": a
    // port nothing listens on.
    QTest::addColumn<QString>("authority");
    // What the chain of custody says instead of the stamp.
    QTest::addColumn<QString>("custody");
    // The %1 is filled with the address of the test's authority when the text is looked up; the
    // other rows have no such place and are compared as they stand.
    QTest::newRow("server error") << "01" << TestTsa::Mode::ServerError << "test"
                                  << "not time-stamped: Error transferring %1 - server replied: "
                                     "Internal Server Error";
    QTest::newRow("empty answer") << "02" << TestTsa::Mode::EmptyBody << "test"
                                  << "not time-stamped: the authority's answer was empty";
    QTest::newRow("connection refused")
        << "03" << TestTsa::Mode::Sign << "refused" << "not time-stamped: Connection refused";
    QTest::newRow("no authority configured")
        << "04" << TestTsa::Mode::Sign << "none" << "not time-stamped: no authority configured";
}

// An authority that fails, answers what does not validate, or is not named
// leaves no timestamp files beside the summary and a package without them;
// the custody says why; the evidence is still sealed. Without an authority
// nothing is sent.
void TestEvidencePackageEndToEnd::failingAuthorityLeavesNoTimestamp()
{
    QFETCH(QString, seconds);
    QFETCH(TestTsa::Mode, mode);
    QFETCH(QString, authority);
    QFETCH(QString, custody);
    const Kind kind = Kind::MobileScreenshot;
    Session session(kind, true);
    QVERIFY(session.isValid());
    EvidenceCapture::beginEvidence(*session.fixture.session(),
                                   QStringLiteral("E-20261217-0950%1000UTC").arg(seconds), kind);
    const EvidencePaths paths(session.storage());
    // The default address is a shared static value, so it is saved here and put back after the
    // save; otherwise later tests would inherit a cleared or dead address.
    const QString testAuthority = TimestampRequestOptions::DefaultUrl;
    if (authority == "none")
        TimestampRequestOptions::DefaultUrl.clear();
    else if (authority == "refused")
        TimestampRequestOptions::DefaultUrl =
            QStringLiteral("http://127.0.0.1:%1/tsr").arg(LocalHttpServer::unusedPort());
    m_services.tsa().setMode(mode);
    const int tsaRequests = int(m_services.tsa().requests().size());
    LogCapture log;

    // The result is kept and checked only after the mode and address are restored, because a
    // failing QVERIFY returns at once and would skip the restoring lines.
    const bool saved = EvidenceCapture::save(*session.evidence, session.storage(), kind, true).saved;
    m_services.tsa().setMode(TestTsa::Mode::Sign);
    TimestampRequestOptions::DefaultUrl = testAuthority;

    QVERIFY(saved);
    // The blockchain service still works in this test, so its receipt is the one timestamp file
    // that joins: seven members in all.
    reviewPackage(paths, {QFileInfo(paths.blockchainReceipt).fileName()});
    for (const QString &suffix : {QStringLiteral(".tsq"), QStringLiteral(".tsr")})
        QVERIFY2(!QFileInfo::exists(paths.summary + suffix), qPrintable(suffix));
    const QStringList stored = storedDescriptions(session.fixture.databasePath());
    QVERIFY(!stored.contains(TimestampedEvent));
    // Exactly once, so the reason is neither lost nor recorded for each attempt.
    QCOMPARE(stored.count(custody.arg(testAuthority)), 1);
    // Only the "test" rows may reach the authority. With no authority, or with the dead port, the
    // count must stay as it was.
    QCOMPARE(int(m_services.tsa().requests().size()) > tsaRequests, authority == "test");
    const QJsonObject stage = recordOf(timingRecords(log), QStringLiteral("timestamp_stage"));
    QCOMPARE(stage.value(QLatin1String("status")).toString(),
             QStringLiteral("complete_with_failures"));
}

// A file altered between its acquisition and the packaging is flagged in the
// hash list; its summary, untouched, still matches.
void TestEvidencePackageEndToEnd::fileChangedAfterAcquisitionReadsMismatch()
{
    const Kind kind = Kind::MailScreenshot;
    Session session(kind, false);
    QVERIFY(session.isValid());
    EvidenceCapture::beginEvidence(*session.fixture.session(),
                                   QStringLiteral("E-20261217-100000000UTC"), kind);
    const EvidencePaths paths(session.storage());
    // Saved without finalising, which leaves the evidence directory in place and its digests
    // already recorded, so the file can still be altered.
    const EvidenceCapture::Saved saved =
        EvidenceCapture::save(*session.evidence, session.storage(), kind, false);
    QVERIFY(saved.saved);
    QFile file(saved.file);
    QVERIFY(file.open(QIODevice::Append));
    QVERIFY(file.write("altered") == 7);
    // Closing flushes the seven appended bytes to disk, so the finalisation reads and packs the
    // altered file.
    file.close();

    QVERIFY(finalize(session, kind));

    reviewPackage(paths, {});
    // The third argument names the one file expected to mismatch. Its listed size and packaging
    // digest must still be those of the altered file as extracted.
    reviewHashList(paths, {saved.file, saved.summary}, {QFileInfo(saved.file).fileName()});
}

// The report service down: the evidence is sealed without the redacted
// report, and the custody says that it was skipped and why.
void TestEvidencePackageEndToEnd::reportServiceDownSealsWithoutIt()
{
    const Kind kind = Kind::ScreenCapture;
    Session session(kind, false);
    QVERIFY(session.isValid());
    EvidenceCapture::beginEvidence(*session.fixture.session(),
                                   QStringLiteral("E-20261217-101000000UTC"), kind);
    const EvidencePaths paths(session.storage());
    m_services.setReportsFailing(true);

    const EvidenceCapture::Saved saved =
        EvidenceCapture::save(*session.evidence, session.storage(), kind, true);
    // Switched back before the first check of the outcome, so a failure here does not leave the
    // report service down for later tests.
    m_services.setReportsFailing(false);

    QVERIFY(saved.saved);
    QVERIFY(!QFileInfo::exists(paths.servicePdf));
    QVERIFY(!QFileInfo::exists(paths.serviceJson));
    // Four members are expected here, the six required ones less the two from the service.
    // reviewPackage() demands all six, so the archive is checked directly.
    QStringList expected = paths.localNames();
    expected.sort();
    QCOMPARE(archiveMembers(paths.finalArchive), expected);
    QCOMPARE(sevenZip({QStringLiteral("t"), paths.finalArchive}), 0);
    const QStringList stored = storedDescriptions(session.fixture.databasePath());
    QVERIFY(stored.contains(QStringLiteral("Local evidence report saved (JSON)")));
    QVERIFY(stored.contains(
        QStringLiteral("Redacted evidence report not made: service unavailable")));
    // The list's contains() compares whole entries, so the local PDF report's event does not count
    // as a hit.
    QVERIFY(!stored.contains(QStringLiteral("Evidence report saved (PDF)")));
    QCOMPARE(listedDescriptions(session.controller->eventModel()), reversed(stored));
}

// A finished evidence finalised again is refused before any stage: nothing in
// the evidence folder changes and no event is added.
void TestEvidencePackageEndToEnd::secondFinalisationIsRefused()
{
    const Kind kind = Kind::MobileScreenshot;
    Session session(kind, false);
    QVERIFY(session.isValid());
    EvidenceCapture::beginEvidence(*session.fixture.session(),
                                   QStringLiteral("E-20261217-102000000UTC"), kind);
    const EvidencePaths paths(session.storage());
    QVERIFY(EvidenceCapture::save(*session.evidence, session.storage(), kind, true).saved);
    const QDir folder(QFileInfo(paths.archive).path());
    // Names alone would not reveal a package rewritten in place, so its digest is taken as well.
    // The listing is sorted by name by default, which makes the two listings comparable.
    const QStringList before = folder.entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    const QString packageDigest = sha256sum(paths.finalArchive);
    const int events = int(storedDescriptions(session.fixture.databasePath()).size());
    // Begins after the first finalisation, so the rejection message can only come from the second.
    LogCapture log;

    QVERIFY(!finalize(session, kind));

    QVERIFY(!log.messagesContaining(QStringLiteral("Evidence finalization rejected existing "
                                                   "outputs:"))
                 .isEmpty());
    QCOMPARE(folder.entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    QCOMPARE(sha256sum(paths.finalArchive), packageDigest);
    QCOMPARE(int(storedDescriptions(session.fixture.databasePath()).size()), events);
}

// Supplies main() for this test class. The moc file included after it is needed because the
// Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(TestEvidencePackageEndToEnd)
#include "tst_evidencepackageendtoend.moc"
