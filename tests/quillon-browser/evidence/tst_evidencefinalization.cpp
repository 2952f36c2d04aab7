/*
 * Runs the finalisation on a real session and checks what it leaves behind: the files, the
 * chain-of-custody rows, the controller's event list and the busy texts. The Finalisation helper
 * opens the session and plants a small evidence folder; a test then notes the state, finalises and
 * compares. Success cases use a report service that initTestCase starts on this machine. Failure
 * cases put one obstacle in the way, such as an occupied output name or a read-only database, and
 * check that existing files survive. The service address lives in a process-wide singleton, so
 * tests that reach the report service set it themselves.
 */
#include "evidence/acquisitionevidence.h"
#include "evidence/archivestages.h"
#include "evidence/finalizationrun.h"

#include "controller/quillon.h"
#include "eventlist/eventmodel.h"

#include "capture/vevovovir.h"
#include "database/event.h"
#include "foundation/systemvars.h"
#include "session/sessioninfo.h"
#include "session/storage.h"
#include "sevenzip/sevenzipprocess.h"

#include "enginetestsupport.h"
#include "evidencesession.h"
#include "localhttpserver.h"
#include "logcapture.h"
#include "quillonfixture.h"
#include "sqlite3program.h"
#include "tickgapwatch.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QtWebEngineQuick/private/qquickwebengineview_p.h>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <tuple>

// The finalisation of one evidence with the real recorder, controller, chain
// of custody, acquisition database, 7-Zip and a report service of the test's
// own; real-time timestamping is off.
class tst_EvidenceFinalization : public QObject
{
    Q_OBJECT

private slots:
    // Run once by Qt Test before the other slots, so the 7-Zip program and the report service are
    // ready for them.
    void initTestCase();
    void finalizesCapture_data();
    void finalizesCapture();
    void reportsCarryCommentAndInvestigator();
    void refusesExistingOutputs_data();
    void refusesExistingOutputs();
    void refusesSecondFinalization();
    void stopsWithoutServiceReport();
    void stopsWhenDatabaseTurnsReadOnly_data();
    void stopsWhenDatabaseTurnsReadOnly();
    void failedHashListKeepsEvidence();
    void refusedPublicationKeepsPlantedArchive();
    void keepsControllerThreadServing();
    void refusesWebCaptureWithoutBaseline();
    void recordsUnbuiltWebCollection();
    void leftPageShotWaitsForRightView_data();
    void leftPageShotWaitsForRightView();

private:
    // One server for the whole run. It belongs to the test object and so outlasts the sessions,
    // which are locals of the test functions.
    LocalHttpServer m_reportService;
};

namespace {

using Kind = QuillonFixture::Kind;

const QString EvidenceId = QStringLiteral("E-20261217-091500000UTC");
// The body the report service answers with. The tests only ask that the stored report is not
// empty.
const QByteArray Pdf = "%PDF-1.4\n1 0 obj\n<<>>\nendobj\n%%EOF\n";
// The busy text a stopped finalisation ends on, compared with the last text shown.
const QString DatabaseFailed =
    QStringLiteral("Database write failed. Existing evidence artifacts were preserved.");

// The order is part of the check, as the tests compare the list as a sequence. The first three
// entries are recorded before the report service is needed, which the test without a service
// relies on.
const QStringList ReportEvents = {
    QStringLiteral("Evidence archive saved"), QStringLiteral("Local evidence report saved (PDF)"),
    QStringLiteral("Local evidence report saved (JSON)"),
    QStringLiteral("Evidence report saved (PDF)"), QStringLiteral("Evidence report saved (JSON)")};

// With the label "evidence archive" the text reads "... because the evidence archive event could
// not be persisted. ...", so finding it in the log also proves at which stage the run stopped.
QString stopText(const QString &label)
{
    return QStringLiteral("Evidence finalization stopped because the %1 event could not be "
                          "persisted. Existing evidence artifacts were preserved.")
        .arg(label);
}

// Creates missing parent folders first, so it can also bring back an evidence folder that was
// removed. An existing file is overwritten, and a short write counts as failure.
bool writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// Every file below the folder with its size, so that "untouched" can be told.
QStringList listing(const QString &folder)
{
    QStringList entries;
    // Folders and hidden entries are included, so a left-over empty folder or dot file also breaks
    // the comparison.
    QDirIterator it(folder, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        // Folders get -1, which keeps them apart from an empty file with its 0. The planted
        // evidence gives "capture.png 4096" and "sub -1" among others.
        entries << QStringLiteral("%1 %2").arg(QDir(folder).relativeFilePath(info.filePath()))
                       .arg(info.isDir() ? -1 : info.size());
    }
    // The iterator promises no order, so two listings can only be compared once sorted.
    entries.sort();
    return entries;
}

// A missing or malformed file gives an empty object. The caller's checks on single values then
// fail, without a separate error path.
QJsonObject readJson(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object()
                                          : QJsonObject();
}

// As an outside reviewer computes it.
QString sha256Of(const QString &path)
{
    QProcess process;
    process.start(QStringLiteral("sha256sum"), {path});
    // sha256sum prints the hash, spaces and then the path, so the part before the first space is
    // the hash. If the program cannot be run the result is empty and matches no recorded hash.
    process.waitForFinished(60000);
    return QString::fromLatin1(process.readAllStandardOutput()).section(QLatin1Char(' '), 0, 0);
}

// Lets 7-Zip test the archive with its "t" command. The three conditions cover a missing program
// or a timeout, a crash, and a nonzero exit code, which 7-Zip also uses for mere warnings.
bool sevenZipTests(const QString &archive)
{
    QProcess process;
    process.start(QStringLiteral("7zz"), {QStringLiteral("t"), archive});
    return process.waitForFinished(120000) && process.exitStatus() == QProcess::NormalExit
           && process.exitCode() == 0;
}

// Every further write through the acquisition database's connections fails
// as on a read-only file. On the thread that owns them.
bool makeDatabaseReadOnly(const QString &path)
{
    bool found = false;
    for (const QString &name : QSqlDatabase::connectionNames()) {
        // The false keeps Qt from opening a connection that is closed, which would be a side
        // effect on the session under test.
        QSqlDatabase db = QSqlDatabase::database(name, false);
        // Compared as QFileInfo and not as text, so two spellings of the same existing file still
        // match.
        if (!db.isOpen() || QFileInfo(db.databaseName()) != QFileInfo(path))
            continue;
        QSqlQuery query(db);
        found = query.exec(QStringLiteral("PRAGMA query_only = ON")) || found;
    }
    return found;
}

// Takes the middle field of "type|description|url".
QStringList descriptionsOf(const QStringList &rows)
{
    QStringList descriptions;
    for (const QString &row : rows)
        descriptions << row.section(QLatin1Char('|'), 1, 1);
    return descriptions;
}

// One evidence of a session of the given kind, ready to be finalised.
class Finalisation
{
public:
    // The setting is handed to the fixture at construction, so it is in place before open() starts
    // the session.
    explicit Finalisation(Kind kind)
        : m_fixture(kind, {{QStringLiteral("NORVA_DO_REALTIME_EVIDENCE_TIMESTAMP"),
                            QStringLiteral("0")}})
    {
    }

    // Has to succeed before any other member is used: until then the controller pointer and the
    // evidence are null. The type should be the one later given to finalize(), whose default is
    // the same.
    bool open(Enums::EvidenceType type = Enums::EvidenceType::Screenshot)
    {
        if (!m_fixture.isValid())
            return false;
        // Unpacks the pair into the plain controller pointer and the owned evidence.
        std::tie(m_controller, m_evidence) = openEvidenceSession(m_fixture, EvidenceId, type);
        // Connected only once the session is open, so texts shown during its start are not
        // recorded. Tests rely on that when they expect the list to be empty or to begin with the
        // first text of the finalisation.
        QObject::connect(m_controller, &Quillon::busyTextChanged, m_controller,
                         [this] { m_busyTexts << m_controller->busyText(); });
        const QString folder = storage().EvidenceDirectory();
        // An image, its summary and a file in a subfolder: enough to show that the folder is
        // handled with its nested content.
        return writeFile(folder + QStringLiteral("/capture.png"), QByteArray(4096, 'p'))
               && writeFile(folder + QStringLiteral("/capture.png-summary.json"), "{}\n")
               && writeFile(folder + QStringLiteral("/sub/notes.txt"), "notes\n");
    }

    // The texts must hold six entries, as they are read by fixed index. The default is a list of
    // six empty strings.
    bool finalize(Enums::EvidenceType type = Enums::EvidenceType::Screenshot,
                  const QStringList &texts = QStringList(6))
    {
        return m_evidence->FinalizeEvidence(texts.at(0), texts.at(1), texts.at(2), texts.at(3),
                                            texts.at(4), texts.at(5), type);
    }

    // A run of the stages on this thread, where the hand-offs run at once.
    std::unique_ptr<FinalizationRun> run(bool &ok, QString &errorText, QString &userMessage)
    {
        const QString none;
        // The first three entries refer to the caller's variables, through which the stages report
        // their outcome. These variables must therefore outlive the returned run, so the tests
        // declare them before it.
        return std::make_unique<FinalizationRun>(FinalizationContext{
            ok, errorText, userMessage, m_evidence.get(), Enums::EvidenceType::Screenshot, none,
            true, false, {}, 0, false, nullptr, EvidenceId, none, std::nullopt});
    }

    // "type|description|url" of every chain-of-custody row, oldest first.
    QStringList custodyRows() const
    {
        // In SQL, joining text with NULL gives NULL, so without ifnull a row that has no URL would
        // lose its type and description too. Ordering by ID puts new rows at the end, which
        // addedRows needs.
        return runSqlite3(m_fixture.databasePath(),
                          QStringLiteral("SELECT Event_Type || '|' || Event_Description || '|' "
                                         "|| ifnull(URL, '') FROM ChainOfCustody ORDER BY ID"));
    }

    QStringList custodyDescriptions() const { return descriptionsOf(custodyRows()); }

    // The descriptions of the controller's event list, top row first.
    QStringList listedDescriptions() const
    {
        // Runs opposite to custodyRows, which lists the oldest first; tests reverse one before
        // comparing the two.
        QStringList descriptions;
        const EventModel *model = m_controller->eventModel();
        for (int row = 0; row < model->rowCount(); ++row)
            descriptions << model->eventAt(row)->description;
        return descriptions;
    }

    Storage &storage() const { return *m_fixture.storage(); }
    QuillonFixture &fixture() { return m_fixture; }
    Quillon *controller() const { return m_controller; }
    AcquisitionEvidence &evidence() const { return *m_evidence; }
    QStringList busyTexts() const { return m_busyTexts; }

private:
    // Members are destroyed in reverse order, so the evidence declared below goes before the
    // fixture whose session it belongs to. Keep the fixture first.
    QuillonFixture m_fixture;
    // A plain pointer that this class never deletes; null until open() has run.
    Quillon *m_controller = nullptr;
    std::unique_ptr<AcquisitionEvidence> m_evidence;
    // Texts in the order shown, repeated ones included, since tests check which text follows
    // which.
    QStringList m_busyTexts;
};

// The rows a finalisation added after the given ones.
QStringList addedRows(const QStringList &before, const QStringList &after)
{
    // Works because rows are only appended and sorted oldest first: with 3 rows before and 8
    // after, the last 5 are returned. Both lists must come from custodyRows() of the same session.
    return after.mid(before.size());
}

// The baseline carries the id of the session's evidence, under which the tests look it up again.
// The sides may be empty where only its release matters.
QSharedPointer<const EvidenceBaseline> preparedBaseline(const QList<BaselineSide> &sides)
{
    auto baseline = QSharedPointer<EvidenceBaseline>::create();
    baseline->evidenceId = EvidenceId;
    baseline->sides = sides;
    baseline->imageCaptured = true;
    return baseline;
}

} // namespace

void tst_EvidenceFinalization::initTestCase()
{
    // Sets the program for the finalisation's own compression; sevenZipTests calls the same one by
    // name.
    SevenZipProcess::Program = QStringLiteral("7zz");
    QVERIFY(m_reportService.listen());
    // The server must be listening before the tests ask it for its address. The path here has to
    // match the "/evidence" they request.
    m_reportService.setResponse("/evidence", 200, Pdf, {{"Content-Type", "application/pdf"}});
}

void tst_EvidenceFinalization::finalizesCapture_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<Enums::EvidenceType>("type");
    QTest::newRow("mail") << Kind::Mail << Enums::EvidenceType::Mail;
    QTest::newRow("mobile screenshot") << Kind::Mobile << Enums::EvidenceType::Screenshot;
    QTest::newRow("screen capture") << Kind::Screen << Enums::EvidenceType::Screenshot;
    // This type records how the capture ended before anything else, so one more event is expected
    // at the front.
    QTest::newRow("autoscroll records its end first")
        << Kind::Screen << Enums::EvidenceType::AutoScrollPageshot;
}

// A finished capture becomes the working archive, both reports of each kind,
// the archive summary and the final package; the evidence folder goes.
void tst_EvidenceFinalization::finalizesCapture()
{
    QFETCH(Kind, kind);
    QFETCH(Enums::EvidenceType, type);
    // Set anew here because another test leaves an address behind on which nothing listens.
    SystemVars::GetInstance()->evidenceReportCreation = m_reportService.url("/evidence");
    Finalisation finalisation(kind);
    QVERIFY(finalisation.open(type));
    // Opening the session may already have written rows, so only those added after this point are
    // judged.
    const QStringList before = finalisation.custodyRows();
    const Storage &storage = finalisation.storage();

    QVERIFY(finalisation.finalize(type));

    QStringList expected = ReportEvents;
    // The expected text is asked from the recorder itself, so the test does not depend on which
    // end status the session reports.
    if (type == Enums::EvidenceType::AutoScrollPageshot)
        expected.prepend(finalisation.controller()->vevovovir()
                             ? finalisation.controller()->vevovovir()->endStatusAsString()
                             : QString());
    const QStringList added = descriptionsOf(addedRows(before, finalisation.custodyRows()));
    // Only the leading rows are compared; further events after the reports are allowed.
    QCOMPARE(added.mid(0, expected.size()), expected);
    // Newest first in the list, exactly what the database holds.
    QStringList listed = finalisation.listedDescriptions();
    std::reverse(listed.begin(), listed.end());
    QCOMPARE(listed, finalisation.custodyDescriptions());
    // Both archives have to stand at the end: the working archive is not replaced by the final
    // package.
    QVERIFY(sevenZipTests(storage.EvidenceArchive()));
    QVERIFY(sevenZipTests(storage.EvidenceFinalArchive()));
    for (const QString &ext : {QStringLiteral("pdf"), QStringLiteral("json")}) {
        QVERIFY(QFileInfo(storage.EvidenceReportFullFilePath(ext)).size() > 0);
        QVERIFY(QFileInfo(storage.LocalEvidenceReportFullFilePath(ext)).size() > 0);
    }
    // The archive summary describes the working archive and the service report.
    const QJsonObject summary = readJson(storage.EvidenceDirectory() + "-summary.json");
    const QJsonObject archive = summary.value(QStringLiteral("File information")).toObject();
    QCOMPARE(archive.value(QStringLiteral("File Name")).toString(),
             QFileInfo(storage.EvidenceArchive()).fileName());
    // The recorded hash is checked against sha256sum, so a mistake in the program's own hashing
    // cannot confirm itself.
    QCOMPARE(archive.value(QStringLiteral("SHA2_256 HASH")).toString(),
             sha256Of(storage.EvidenceArchive()));
    QVERIFY(summary.contains(QStringLiteral("Report information")));
    QVERIFY(!QFileInfo::exists(storage.EvidenceDirectory()));
    const QStringList texts = finalisation.busyTexts();
    // value(0) gives an empty text if nothing was recorded, so the check fails cleanly instead of
    // reading beyond the list.
    QCOMPARE(texts.value(0), QStringLiteral("Final\nSteps..."));
    const qsizetype hashing = texts.indexOf(QStringLiteral("Hashing..."));
    // Greater than zero rules out both a missing text, which gives -1, and hashing as the very
    // first step.
    QVERIFY(hashing > 0);
    // The bare text without a percentage must follow at once: the hash list is finished before the
    // folder is compressed.
    QCOMPARE(texts.value(hashing + 1), QStringLiteral("Compressing"));
    // A missing text would give -1 and fail here as well.
    QVERIFY(texts.indexOf(QStringLiteral("Creating\nReport...")) > hashing);
}

// The investigator's comment reaches both reports trimmed; the local report
// names the session's investigator.
void tst_EvidenceFinalization::reportsCarryCommentAndInvestigator()
{
    SystemVars::GetInstance()->evidenceReportCreation = m_reportService.url("/evidence");
    Finalisation finalisation(Kind::Mail);
    QVERIFY(finalisation.open(Enums::EvidenceType::Mail));
    // Set before the finalisation, as the reports are written during it. The blanks on both sides
    // and the line break must be gone in the reports, while the blank between the words stays.
    finalisation.controller()->setEvidenceComment(QStringLiteral("  seized mailbox \n"));

    QVERIFY(finalisation.finalize(Enums::EvidenceType::Mail));

    const Storage &storage = finalisation.storage();
    const QString json = QStringLiteral("json");
    const QJsonObject local = readJson(storage.LocalEvidenceReportFullFilePath(json))
                                  .value(QStringLiteral("evidenceSummary"))
                                  .toObject();
    QCOMPARE(local.value(QStringLiteral("comment")).toString(), QStringLiteral("seized mailbox"));
    // The name is the fixture user's first and last name joined by one blank.
    QCOMPARE(local.value(QStringLiteral("investigator")).toString(),
             QStringLiteral("%1 %2").arg(QLatin1String(QuillonFixture::UserName),
                                         QLatin1String(QuillonFixture::UserSurname)));
    const QJsonObject service = readJson(storage.EvidenceReportFullFilePath(json))
                                    .value(QStringLiteral("evidenceSummary"))
                                    .toObject();
    QCOMPARE(service.value(QStringLiteral("comment")).toString(), QStringLiteral("seized mailbox"));
}

void tst_EvidenceFinalization::refusesExistingOutputs_data()
{
    // The text is appended to the evidence id, so "-archive.zip" names the working archive and
    // ".zip" the final package.
    QTest::addColumn<QString>("occupied");
    QTest::addColumn<bool>("danglingLink");
    QTest::newRow("working archive") << "-archive.zip" << false;
    QTest::newRow("final package") << ".zip" << false;
    // An existence check that follows links reports a dangling one as absent. This row demands
    // that the name counts as occupied all the same.
    QTest::newRow("dangling link at the final package") << ".zip" << true;
}

// An output that stands already stops the finalisation before any stage:
// nothing is written, nothing recorded, and the baseline is released.
void tst_EvidenceFinalization::refusesExistingOutputs()
{
    QFETCH(QString, occupied);
    QFETCH(bool, danglingLink);
    Finalisation finalisation(Kind::Mail);
    QVERIFY(finalisation.open());
    const Storage &storage = finalisation.storage();
    // The outputs stand beside the evidence folder, not in it, so the path is built from the
    // parent folder.
    const QString path = QFileInfo(storage.EvidenceDirectory()).absolutePath() + QLatin1Char('/')
                         + EvidenceId + occupied;
    // The link points to a name that is never created, so it stays dangling throughout the test.
    if (danglingLink)
        QVERIFY(QFile::link(path + QStringLiteral(".gone"), path));
    else
        QVERIFY(writeFile(path, "already here"));
    // Stored only so that its release can be observed at the end; this kind of session does not
    // need one.
    finalisation.evidence().StoreEvidenceBaseline(preparedBaseline({}));
    const QString evidencesFolder = QFileInfo(storage.EvidenceDirectory()).absolutePath();
    // Taken after the obstacle was planted, so the obstacle itself is part of the state that must
    // not change.
    const QStringList filesBefore = listing(evidencesFolder);
    const QStringList rowsBefore = finalisation.custodyRows();
    LogCapture log;

    QVERIFY(!finalisation.finalize());

    QCOMPARE(log.messagesContaining(QStringLiteral("Evidence finalization rejected existing "
                                                   "outputs:")).size(), 1);
    // The occupied path must be named in the log, and in one message only.
    QCOMPARE(log.messagesContaining(path).size(), 1);
    QCOMPARE(listing(evidencesFolder), filesBefore);
    QCOMPARE(finalisation.custodyRows(), rowsBefore);
    // Not even the first busy text may appear, which shows that the refusal comes before the first
    // stage.
    QCOMPARE(finalisation.busyTexts(), QStringList());
    QVERIFY(!finalisation.evidence().GetEvidenceBaseline(EvidenceId));
}

void tst_EvidenceFinalization::refusesSecondFinalization()
{
    SystemVars::GetInstance()->evidenceReportCreation = m_reportService.url("/evidence");
    Finalisation finalisation(Kind::Mobile);
    QVERIFY(finalisation.open());
    QVERIFY(finalisation.finalize());
    const QString package = finalisation.storage().EvidenceFinalArchive();
    // The package's bytes are kept whole, because a rewritten package could well have the same
    // size.
    const QByteArray sealed = [&package] {
        QFile file(package);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    // An unreadable package would give empty bytes here and make the comparison at the end
    // worthless.
    QVERIFY(!sealed.isEmpty());
    const QStringList rows = finalisation.custodyRows();
    const qsizetype texts = finalisation.busyTexts().size();
    // The evidence folder comes back, as a new capture under the same id would.
    QVERIFY(writeFile(finalisation.storage().EvidenceDirectory() + QStringLiteral("/late.txt"),
                      "late"));

    // The first run removed the folder and left its outputs, so it is the outputs that must cause
    // this refusal, with a fresh evidence folder in place.
    QVERIFY(!finalisation.finalize());

    QCOMPARE(finalisation.custodyRows(), rows);
    QCOMPARE(finalisation.busyTexts().size(), texts);
    QFile file(package);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Rows, busy texts and package bytes are unchanged: the refused run has neither recorded nor
    // rewritten anything.
    QCOMPARE(file.readAll(), sealed);
}

// The report service answers nothing: the local report and its events stand,
// the working archive stays, and the evidence folder is kept.
void tst_EvidenceFinalization::stopsWithoutServiceReport()
{
    // A port on which nothing listens, so the request fails at once instead of waiting for an
    // answer.
    SystemVars::GetInstance()->evidenceReportCreation =
        QStringLiteral("http://127.0.0.1:%1/evidence").arg(LocalHttpServer::unusedPort());
    Finalisation finalisation(Kind::Mail);
    QVERIFY(finalisation.open(Enums::EvidenceType::Mail));
    const QStringList before = finalisation.custodyRows();
    const Storage &storage = finalisation.storage();
    LogCapture log;

    QVERIFY(!finalisation.finalize(Enums::EvidenceType::Mail));

    // The first three events, for the archive and the two local reports, were recorded before the
    // service was asked and must remain. Nothing may follow them.
    QCOMPARE(descriptionsOf(addedRows(before, finalisation.custodyRows())),
             ReportEvents.mid(0, 3));
    QVERIFY(!log.messagesContaining(stopText(QStringLiteral("evidence report files"))).isEmpty());
    QVERIFY(!log.messagesContaining(QStringLiteral("AcquisitionEvidence::FinalizeEvidence"))
                 .isEmpty());
    QCOMPARE(finalisation.busyTexts().last(), DatabaseFailed);
    // What was finished before the stop is still there and usable, while the service report and
    // the final package were never made.
    QVERIFY(sevenZipTests(storage.EvidenceArchive()));
    QVERIFY(QFileInfo(storage.LocalEvidenceReportFullFilePath(QStringLiteral("pdf"))).size() > 0);
    QVERIFY(!QFileInfo::exists(storage.EvidenceReportFullFilePath(QStringLiteral("pdf"))));
    QVERIFY(!QFileInfo::exists(storage.EvidenceFinalArchive()));
    // The original capture may only go once the final package exists, so here it must still be in
    // place.
    QVERIFY(QFileInfo::exists(storage.EvidenceDirectory() + QStringLiteral("/capture.png")));
}

void tst_EvidenceFinalization::stopsWhenDatabaseTurnsReadOnly_data()
{
    // The columns give the evidence type, the busy text at which the database turns read-only
    // (empty for before the start) and the label expected in the stop message.
    QTest::addColumn<Enums::EvidenceType>("type");
    QTest::addColumn<QString>("when");
    QTest::addColumn<QString>("label");
    QTest::newRow("before the end status") << Enums::EvidenceType::AutoScrollPageSource << ""
                                           << "acquisition end status";
    // This text is shown when compression is done but the archive event is not yet recorded, so
    // the working archive already exists when the write is refused.
    QTest::newRow("before the archive event")
        << Enums::EvidenceType::Screenshot << "Creating\nReport..." << "evidence archive";
}

// The database refuses the event: the stop names the stage, and the list
// never shows an event the database lacks.
void tst_EvidenceFinalization::stopsWhenDatabaseTurnsReadOnly()
{
    QFETCH(Enums::EvidenceType, type);
    QFETCH(QString, when);
    QFETCH(QString, label);
    SystemVars::GetInstance()->evidenceReportCreation = m_reportService.url("/evidence");
    Finalisation finalisation(Kind::Screen);
    QVERIFY(finalisation.open(type));
    const QString database = finalisation.fixture().databasePath();
    const QStringList rows = finalisation.custodyRows();
    const QString folder = finalisation.storage().EvidenceDirectory();
    const QStringList files = listing(folder);
    bool turned = false;
    // The first row blocks writing before the run, the second from within it, when the awaited
    // text appears.
    if (when.isEmpty()) {
        turned = makeDatabaseReadOnly(database);
    } else {
        // The handler runs inside the signal, on the thread that shows the text and owns the
        // connections, so the database is already read-only when the finalisation goes on. The
        // flag keeps it from switching twice.
        connect(finalisation.controller(), &Quillon::busyTextChanged, this,
                [&] {
                    if (!turned && finalisation.controller()->busyText() == when)
                        turned = makeDatabaseReadOnly(database);
                });
    }
    LogCapture log;

    QVERIFY(!finalisation.finalize(type));

    // Proves that the obstacle was really in place. Without it, a run that stopped for another
    // reason could pass unnoticed.
    QVERIFY(turned);
    QVERIFY(!log.messagesContaining(stopText(label)).isEmpty());
    QCOMPARE(finalisation.busyTexts().last(), DatabaseFailed);
    // No row was added, so the refused event is missing from the database; the comparison below
    // shows that the event list does not claim it either.
    QCOMPARE(finalisation.custodyRows(), rows);
    QStringList listed = finalisation.listedDescriptions();
    std::reverse(listed.begin(), listed.end());
    QCOMPARE(listed, finalisation.custodyDescriptions());
    QVERIFY(!QFileInfo::exists(finalisation.storage().EvidenceFinalArchive()));
    // Stopped at the end status, the run must not have touched the folder or made an archive.
    // Stopped at the archive event, it must leave the finished archive intact.
    if (when.isEmpty()) {
        QCOMPARE(listing(folder), files);
        QVERIFY(!QFileInfo::exists(finalisation.storage().EvidenceArchive()));
    } else {
        QVERIFY(sevenZipTests(finalisation.storage().EvidenceArchive()));
    }
}

// The hash list cannot be written (a folder stands at its path): nothing is
// archived and the evidence folder stays as it was.
void tst_EvidenceFinalization::failedHashListKeepsEvidence()
{
    Finalisation finalisation(Kind::Mail);
    QVERIFY(finalisation.open());
    const Storage &storage = finalisation.storage();
    // A folder cannot be opened for writing as a file, which makes the hash list fail without
    // changing any permissions.
    QVERIFY(QDir().mkpath(storage.EvidenceTreeFile()));
    const QStringList files = listing(storage.EvidenceDirectory());
    // Starts as true so that the false checked later can only come from the stages.
    bool ok = true;
    QString errorText;
    QString userMessage;
    // The stages are run directly and not through finalize(), because only this way can the test
    // read the error text and the outcome flag.
    const std::unique_ptr<FinalizationRun> run = finalisation.run(ok, errorText, userMessage);
    LogCapture log;

    QVERIFY(!runArchiveAndReportStages(*run));

    QVERIFY(!ok);
    const QString expected = QStringLiteral("Evidence finalization stopped because the integrity "
                                            "list could not be written. Existing evidence "
                                            "artifacts were preserved.");
    QCOMPARE(errorText, expected);
    // The same text must reach the log; the user sees the shorter one checked next.
    QVERIFY(log.messages().contains(expected));
    QCOMPARE(finalisation.controller()->busyText(),
             QStringLiteral("Integrity list failed. Existing evidence artifacts were preserved."));
    // The listing was taken with the obstacle in place, so equality means that no partial hash
    // list or other file was left in the folder.
    QCOMPARE(listing(storage.EvidenceDirectory()), files);
    QVERIFY(!QFileInfo::exists(storage.EvidenceArchive()));
}

// Something appears under the working archive's name while the folder is
// compressed: the candidate goes, the planted file stays as it was.
void tst_EvidenceFinalization::refusedPublicationKeepsPlantedArchive()
{
    Finalisation finalisation(Kind::Mobile);
    QVERIFY(finalisation.open());
    const Storage &storage = finalisation.storage();
    bool ok = true;
    QString errorText;
    QString userMessage;
    const std::unique_ptr<FinalizationRun> run = finalisation.run(ok, errorText, userMessage);
    // Uses the busy text as a signal: when "Compressing" is shown, the archive's name is still
    // free, and the file planted now is in the way when the finished candidate is to take that
    // name.
    connect(finalisation.controller(), &Quillon::busyTextChanged, this, [&] {
        if (finalisation.controller()->busyText() == QLatin1String("Compressing"))
            writeFile(storage.EvidenceArchive(), "planted");
    });

    // The archive may not be moved over a file that appeared in the meantime; the stage has to
    // fail instead.
    QVERIFY(!runArchiveAndReportStages(*run));

    QCOMPARE(errorText, QStringLiteral("Evidence directory compression failed; original evidence "
                                       "was preserved: %1")
                            .arg(storage.EvidenceDirectory()));
    QCOMPARE(finalisation.controller()->busyText(),
             QStringLiteral("Compression failed. Original evidence was preserved."));
    QFile planted(storage.EvidenceArchive());
    QVERIFY(planted.open(QIODevice::ReadOnly));
    // The planted bytes are unchanged, so the existing file was neither overwritten nor removed
    // during clean-up.
    QCOMPARE(planted.readAll(), QByteArray("planted"));
    const QString evidences = QFileInfo(storage.EvidenceArchive()).absolutePath();
    // The archive is first written under a name containing ".creating-". None may be left over
    // after the refusal.
    QCOMPARE(QDir(evidences).entryList({QStringLiteral("*.creating-*")}, QDir::Files),
             QStringList());
    QVERIFY(QFileInfo::exists(storage.EvidenceDirectory() + QStringLiteral("/capture.png")));
}

// A large evidence: the controller's thread keeps serving its events (a
// 10 ms timer on it never waits 100 ms while a timer on a thread of its own,
// writing to the same disk, keeps ticking) and shows the compression's
// progress.
void tst_EvidenceFinalization::keepsControllerThreadServing()
{
    SystemVars::GetInstance()->evidenceReportCreation = m_reportService.url("/evidence");
    Finalisation finalisation(Kind::Screen);
    QVERIFY(finalisation.open());
    const QString folder = finalisation.storage().EvidenceDirectory();
    {
        // The block closes the file at its end, so its content has been handed over completely
        // before the finalisation reads the folder.
        QFile large(folder + QStringLiteral("/recording.bin"));
        QVERIFY(large.open(QIODevice::WriteOnly));
        // One MiB written 192 times makes 201'326'592 bytes, enough for compression to last and to
        // report progress in between.
        const QByteArray block(1 << 20, 'r');
        for (int i = 0; i < 192; ++i)
            QCOMPARE(large.write(block), qint64(block.size()));
    }
    // What the session's start left for the event loop is not the finalisation's.
    EngineTestSupport::runEventLoop(500);
    TickGapWatch controller(10, finalisation.fixture().acquisitionFolder()
                                    + QStringLiteral("/../disk-probe"));
    // Started only after the event loop has run for a while, so the gaps measured belong to the
    // finalisation.
    controller.start();
    connect(finalisation.controller(), &Quillon::busyTextChanged, this,
            [&] { controller.noteProgress(finalisation.controller()->busyText()); });

    QVERIFY(finalisation.finalize());

    controller.stop();
    // Gaps that fall together with a stall of the second timer are left out. They come from the
    // machine or the disk and say nothing about the controller's thread.
    const TickGapWatch::Gap longest = controller.longestGapNotDuringStall();
    // With a tick due every 10 ms, 100 ms means about ten ticks missed in a row.
    QVERIFY2(longest.length < 100, qPrintable(controller.describe(longest)));
    // Matches texts such as "Compressing", a line break and "42%". The bare "Compressing" from the
    // start of the stage does not count as progress.
    const QRegularExpression percent(QStringLiteral("^Compressing\\n\\d+%$"));
    QVERIFY(!finalisation.busyTexts().filter(percent).isEmpty());
}

void tst_EvidenceFinalization::refusesWebCaptureWithoutBaseline()
{
    Finalisation finalisation(Kind::Web);
    // No baseline is stored after opening. Sessions of the other kinds are finalised without one,
    // but a web session must be refused.
    QVERIFY(finalisation.open());
    const QStringList rows = finalisation.custodyRows();
    const QStringList files = listing(finalisation.storage().EvidenceDirectory());
    LogCapture log;

    QVERIFY(!finalisation.finalize());

    // The filter demands that the message also names the evidence that was refused.
    QVERIFY(!log.messagesContaining(QStringLiteral("Evidence finalization rejected an unprepared "
                                                   "baseline"))
                 .filter(EvidenceId)
                 .isEmpty());
    // The refusal comes before any stage: no event, no change in the folder and no archive.
    QCOMPARE(finalisation.custodyRows(), rows);
    QCOMPARE(listing(finalisation.storage().EvidenceDirectory()), files);
    QVERIFY(!QFileInfo::exists(finalisation.storage().EvidenceArchive()));
}

// Web collection is not part of this build: the chain of custody says so
// once, and the capture is still sealed. A baseline of the right view alone
// gives its texts to every event, without split texts.
void tst_EvidenceFinalization::recordsUnbuiltWebCollection()
{
    SystemVars::GetInstance()->evidenceReportCreation = m_reportService.url("/evidence");
    Finalisation finalisation(Kind::Web);
    QVERIFY(finalisation.open());
    const QString rightUrl = QStringLiteral("http://127.0.0.1/right-page");
    // Only the right side is filled in, so its texts have to serve as the main ones of the events.
    BaselineSide right;
    right.side = QStringLiteral("right");
    right.url = QUrl(rightUrl);
    right.title = QStringLiteral("Right page");
    right.userAgent = QStringLiteral("RightAgent/1.0");
    // Must be stored before the finalisation, which otherwise refuses a web capture.
    finalisation.evidence().StoreEvidenceBaseline(preparedBaseline({right}));
    const QStringList before = finalisation.custodyRows();
    LogCapture log;

    // The address of the left page is passed on purpose. The rows must show the right page's
    // address, so the baseline takes precedence over the texts given here.
    QVERIFY(finalisation.finalize(Enums::EvidenceType::Screenshot,
                                  {QStringLiteral("http://127.0.0.1/left"), QString(),
                                   QString(), QString(), QString(), QString()}));

    const QStringList added = addedRows(before, finalisation.custodyRows());
    // Anchored at the start of the row, so it looks at the type and not at a description that
    // mentions the word.
    const QStringList exceptions = added.filter(QRegularExpression(QStringLiteral("^Exception\\|")));
    QCOMPARE(exceptions.size(), 1);
    QVERIFY(exceptions.first().contains(QStringLiteral("Web evidence collection is not built yet")));
    QVERIFY(!log.messagesContaining(QStringLiteral("Web evidence collection is not built yet"))
                 .isEmpty());
    // The exception comes first and is skipped here; the five usual events follow in their normal
    // order, so the missing collection does not stop the sealing.
    QCOMPARE(descriptionsOf(added).mid(1, ReportEvents.size()), ReportEvents);
    for (const QString &row : added)
        QCOMPARE(row.section(QLatin1Char('|'), 2), rightUrl);
    // Row 0 is the newest event.
    const Event *newest = finalisation.controller()->eventModel()->eventAt(0);
    QCOMPARE(newest->url, rightUrl);
    QCOMPARE(newest->userAgent, right.userAgent);
    QCOMPARE(newest->pageTitle, right.title);
    // The joined text is empty only if the three fields for the second view are all empty.
    QCOMPARE(newest->url2 + newest->userAgent2 + newest->pageTitle2, QString());
    // Once the evidence is sealed its baseline is no longer held.
    QVERIFY(!finalisation.evidence().GetEvidenceBaseline(EvidenceId));
    QVERIFY(sevenZipTests(finalisation.storage().EvidenceFinalArchive()));
}

void tst_EvidenceFinalization::leftPageShotWaitsForRightView_data()
{
    // The two rows have opposite outcomes, so the checks at the end compare against the flag
    // itself.
    QTest::addColumn<bool>("cancelled");
    QTest::newRow("left side done") << false;
    QTest::newRow("page shot cancelled") << true;
}

// The left page shot of a dual view whose right view is bound ends after
// the collection and keeps its baseline for the right view's repeat; a
// cancelled page shot does not wait and is sealed at once.
void tst_EvidenceFinalization::leftPageShotWaitsForRightView()
{
    QFETCH(bool, cancelled);
    SystemVars::GetInstance()->evidenceReportCreation = m_reportService.url("/evidence");
    Finalisation finalisation(Kind::Web);
    QVERIFY(finalisation.open(Enums::EvidenceType::Pageshot));
    QQmlComponent component(finalisation.fixture().engine());
    // A real web view made from a line of QML, as the right side has to be an actual view for the
    // dual case to apply.
    component.setData("import QtWebEngine\nWebEngineView {}\n", QUrl());
    const std::unique_ptr<QObject> rightView(component.create());
    QVERIFY2(rightView, qPrintable(component.errorString()));
    Vevovovir *engine = finalisation.controller()->vevovovir();
    // Only the right view is bound; the left one is passed as an invalid variant.
    engine->setWebViews(QVariant(), QVariant::fromValue(rightView.get()));
    // Tells the recorder that the shot just taken was the left one, so the right one is still to
    // come.
    engine->_currentSide = Enums::SideTypes::Left;
    engine->setPageShotCancelled(cancelled);
    BaselineSide left;
    left.side = QStringLiteral("left");
    left.url = QUrl(QStringLiteral("http://127.0.0.1/left"));
    BaselineSide right;
    right.side = QStringLiteral("right");
    right.url = QUrl(QStringLiteral("http://127.0.0.1/right"));
    // The same view that the recorder was given, so baseline and recorder agree on the right side.
    right.view = qobject_cast<QQuickWebEngineView *>(rightView.get());
    finalisation.evidence().StoreEvidenceBaseline(preparedBaseline({left, right}));

    // Waiting for the right view is not a failure: the call returns true in both rows.
    QVERIFY(finalisation.finalize(Enums::EvidenceType::Pageshot));

    const Storage &storage = finalisation.storage();
    // While waiting, the baseline has to stay, as the repeat for the right view needs it. After a
    // cancelled shot there is no repeat and it is released.
    QCOMPARE(bool(finalisation.evidence().GetEvidenceBaseline(EvidenceId)), !cancelled);
    // Archive, final package and local report exist either together or not at all. A waiting
    // evidence has none of them, which matters because existing outputs would make the repeat's
    // finalisation refuse to start.
    QCOMPARE(QFileInfo::exists(storage.EvidenceArchive()), cancelled);
    QCOMPARE(QFileInfo::exists(storage.EvidenceFinalArchive()), cancelled);
    QCOMPARE(QFileInfo::exists(storage.LocalEvidenceReportFullFilePath(QStringLiteral("pdf"))),
             cancelled);
    // The text about the dual download must be the last one shown while waiting and must not be
    // the last one after a cancelled shot; one comparison covers both rows.
    QCOMPARE(finalisation.busyTexts().last() == QLatin1String("Downloading\nDual..."),
             !cancelled);
}

ENGINE_TEST_MAIN(tst_EvidenceFinalization)
#include "tst_evidencefinalization.moc"
