/*
 * Runs whole finalisations of one evidence and checks the result from outside, with custody rows,
 * folder listings, external digest, zip and PDF tools. Most tests open an evidence through
 * Finalisation, note the custody rows or the files, call finalize() and compare what was added or
 * left alone. A few build a FinalizationRun with run() and start the pipeline or its archive
 * stages directly, to set the context or read the error text. Where something must happen midway,
 * a lambda on busyTextChanged acts when a certain text is shown. The report service and the
 * SystemVars report address outlive a single test, so tests that reach the service report set the
 * address themselves.
 */
#include "evidence/recorder/acquisitionevidence.h"
#include "evidence/recorder/archivestages.h"
#include "evidence/recorder/finalizationpipeline.h"
#include "evidence/recorder/finalizationrun.h"

#include "controller/quillon.h"
#include "custody/eventlist/eventmodel.h"

#include "capture/vevovovir.h"
#include "database/event.h"
#include "foundation/systemvars.h"
#include "session/sessioninfo.h"
#include "session/storage.h"
#include "sevenzip/sevenzipprocess.h"

#include "enginetestsupport.h"
#include "finalisation.h"
#include "localhttpserver.h"
#include "logcapture.h"
#include "quillonfixture.h"
#include "sqlite3program.h"
#include "testfiles.h"
#include "tickgapwatch.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QtWebEngineQuick/private/qquickwebengineview_p.h>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <tuple>
#include <utility>

// The finalisation of one evidence with the real recorder, controller, chain
// of custody, acquisition database, 7-Zip and a report service of the test's
// own; real-time timestamping is off.
class tst_EvidenceFinalization : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test finds these slots by name. initTestCase runs once before the others, and a slot
    // ending in _data fills the table for the slot of the same name without that ending, which
    // then runs once per row. Renaming only one of such a pair leaves QFETCH without its columns.
    void initTestCase();
    void finalizesCapture_data();
    void finalizesCapture();
    void reportsCarryCommentAndInvestigator();
    void refusesExistingOutputs_data();
    void refusesExistingOutputs();
    void refusesSecondFinalization();
    void sealsWithoutServiceReport_data();
    void sealsWithoutServiceReport();
    void stopsWhenDatabaseTurnsReadOnly_data();
    void stopsWhenDatabaseTurnsReadOnly();
    void pageShotNamesImagesNotShown_data();
    void pageShotNamesImagesNotShown();
    void failedHashListKeepsEvidence();
    void refusedPublicationKeepsPlantedArchive();
    void recordsDigestsOfTheArchiveItWrote_data();
    void recordsDigestsOfTheArchiveItWrote();
    void testsCatchADamagedArchive_data();
    void testsCatchADamagedArchive();
    void keepsControllerThreadServing();
    void sealsItsOwnEvidenceWhileANewerBegins();
    void sealsUnderItsOwnIdsWhileTheSessionMovesOn();
    void refusesWebCaptureWithoutBaseline();
    void collectsWebEvidence();
    void leftPageShotWaitsForRightView_data();
    void leftPageShotWaitsForRightView();

private:
    // One server for all tests. A test that needs another answer takes a path of its own, as
    // sealsWithoutServiceReport does with /unavailable, and leaves /evidence as the others expect
    // it.
    LocalHttpServer m_reportService;
};

namespace {

using Kind = QuillonFixture::Kind;

// Some tests spell expected file names from this id, for instance the id followed by -archive.zip,
// instead of asking Storage for them, so a change in the naming scheme makes them fail.
const QString EvidenceId = QString::fromLatin1(Finalisation::EvidenceId);
// The service's whole answer on /evidence. The tests check that a file was saved from it and is
// not empty, not what a reader would show.
const QByteArray Pdf = "%PDF-1.4\n1 0 obj\n<<>>\nendobj\n%%EOF\n";
const QString DatabaseFailed =
    QStringLiteral("Database write failed. Existing evidence artifacts were preserved.");

// The order is part of the expectation. The first three events need no report service, so
// sealsWithoutServiceReport compares just those with mid(0, 3) and takes the entry at index 3 as
// the first one that must be absent.
const QStringList ReportEvents = {
    QStringLiteral("Evidence archive saved"), QStringLiteral("Local evidence report saved (PDF)"),
    QStringLiteral("Local evidence report saved (JSON)"),
    QStringLiteral("Evidence report saved (PDF)"), QStringLiteral("Evidence report saved (JSON)")};

// Every file below the folder with its size, so that "untouched" can be told.
QStringList listing(const QString &folder)
{
    // Sizes tell files apart, not their content: a file overwritten with as many other bytes gives
    // the same entry. Where the bytes matter, contents() is the one to use.
    QStringList entries;
    // Hidden entries are included so that a temporary file with a leading dot would show up as a
    // difference too.
    QDirIterator it(folder, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        // A folder is listed with -1 in place of its size, because the size a file system reports
        // for a folder says nothing about its content and may differ. An empty folder still gets
        // an entry this way.
        entries << QStringLiteral("%1 %2").arg(QDir(folder).relativeFilePath(info.filePath()))
                       .arg(info.isDir() ? -1 : info.size());
    }
    // QDirIterator promises no order, so two listings of the same folder compare equal only once
    // sorted.
    entries.sort();
    return entries;
}

// A file that cannot be opened and text that is no JSON object both end as an empty object. A
// missing report therefore fails at the value a test compares, which then reads as an empty
// string.
QJsonObject readJson(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object()
                                          : QJsonObject();
}

// True only for exit code 0: a program that does not start, crashes or needs more than two minutes
// counts as a failed test, and so does 7-Zip's code 1 for a mere warning. The exit code means
// something only after a normal exit, hence the order of the checks.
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
        // The second argument keeps Qt from opening a closed connection just by looking it up;
        // such a connection is skipped below.
        QSqlDatabase db = QSqlDatabase::database(name, false);
        // Comparing QFileInfo objects matches the files themselves, even when the two paths are
        // spelled differently.
        if (!db.isOpen() || QFileInfo(db.databaseName()) != QFileInfo(path))
            continue;
        QSqlQuery query(db);
        // The query stands left of the || on purpose: with found first, the evaluation would stop
        // after the first success and the remaining connections would stay writable.
        found = query.exec(QStringLiteral("PRAGMA query_only = ON")) || found;
    }
    return found;
}

// The three digests as the digest tools give them, "md5|sha2|sha3".
QString toolDigests(const QString &path)
{
    // External programs compute these, so a mistake in the recorder's own hashing cannot confirm
    // itself. The order and the separator must stay the same as in summaryDigests() and in the SQL
    // of recordsDigestsOfTheArchiveItWrote(), since the three strings are compared whole.
    return QStringList{toolDigest(QStringLiteral("md5sum"), {}, path), sha256sum(path),
                       toolDigest(QStringLiteral("openssl"),
                                  {QStringLiteral("dgst"), QStringLiteral("-sha3-256"),
                                   QStringLiteral("-r")},
                                  path)}
        .join(QLatin1Char('|'));
}

// The digests one file entry of the summary carries, joined like those of toolDigests(). A missing
// key leaves its part empty, and the string then differs from the tools' one.
QString summaryDigests(const QJsonObject &file)
{
    return QStringList{file.value(QStringLiteral("MD5 HASH")).toString(),
                       file.value(QStringLiteral("SHA2_256 HASH")).toString(),
                       file.value(QStringLiteral("SHA3_256 HASH")).toString()}
        .join(QLatin1Char('|'));
}

// Files by relative path with their bytes.
using Files = QMap<QString, QByteArray>;

// Unlike listing(), this leaves folders out and keeps the bytes. The keys are relative to the
// folder, so a folder and its unpacked copy elsewhere compare equal.
Files contents(const QString &folder)
{
    Files files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(QDir(folder).relativeFilePath(path), readFile(path));
    }
    return files;
}

// Repeatable test data without a random source. The bytes start 0, 131, 6 (262 & 0xff), and the i
// / 4096 term shifts each further 4096-byte block by one: byte 4096 is 1 where byte 0 is 0.
// Without that term all blocks would be alike, and a swapped or repeated one could not be seen.
// The pattern starts again after 1 MiB.
QByteArray patterned(qint64 size)
{
    // The memory may stay uninitialised here because the loop writes every index from 0 to size -
    // 1.
    QByteArray bytes(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        bytes[i] = char((i * 131 + i / 4096) & 0xff);
    return bytes;
}

// Flips one byte of the file at offset; false when it could not.
bool flipByte(const QString &path, qint64 offset)
{
    // ReadWrite keeps the existing content, where WriteOnly alone would empty the file first. An
    // offset at or past the end gives no byte to read, and the function returns false.
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite) || !file.seek(offset))
        return false;
    char byte = 0;
    // Reading moves the position one byte on, so the second seek goes back; otherwise the
    // neighbouring byte would be overwritten.
    if (file.read(&byte, 1) != 1 || !file.seek(offset))
        return false;
    // The complement differs from any byte value, for instance 0x00 becomes 0xff, so the content
    // surely changes while the file's length stays the same.
    byte = char(~byte);
    // The flush brings a write error to light here, rather than when the file closes and nobody
    // looks at the result.
    return file.write(&byte, 1) == 1 && file.flush();
}

} // namespace

// If a check in here fails, Qt Test runs none of the test functions, so they may rely on the
// service listening. The 7-Zip program is a static setting and holds for all evidences of this
// run.
void tst_EvidenceFinalization::initTestCase()
{
    SevenZipProcess::Program = QStringLiteral("7zz");
    QVERIFY(m_reportService.listen());
    m_reportService.setResponse("/evidence", 200, Pdf, {{"Content-Type", "application/pdf"}});
}

// The kind chooses what the fixture sets up, the type what is finalised. The last two rows share a
// kind and differ in type, and only the last expects one more event ahead of the others.
void tst_EvidenceFinalization::finalizesCapture_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<Enums::EvidenceType>("type");
    QTest::newRow("mail") << Kind::Mail << Enums::EvidenceType::Mail;
    QTest::newRow("mobile screenshot") << Kind::Mobile << Enums::EvidenceType::Screenshot;
    QTest::newRow("screen capture") << Kind::Screen << Enums::EvidenceType::Screenshot;
    QTest::newRow("autoscroll records its end first")
        << Kind::Screen << Enums::EvidenceType::AutoScrollPageshot;
}

// A finished capture becomes the working archive, both reports of each kind,
// the archive summary and the final package; the evidence folder goes.
void tst_EvidenceFinalization::finalizesCapture()
{
    QFETCH(Kind, kind);
    QFETCH(Enums::EvidenceType, type);
    // The address is shared by all tests of the run, and sealsWithoutServiceReport leaves an
    // empty, refused or failing one behind. Without this line the result would depend on which
    // test ran last.
    SystemVars::GetInstance()->evidenceReportCreation = m_reportService.url("/evidence");
    Finalisation finalisation(kind);
    QVERIFY(finalisation.open(type));
    // Taken after open(), so that rows written while the evidence was opened do not count as the
    // finalisation's.
    const QStringList before = finalisation.custodyRows();
    const Storage &storage = finalisation.storage();

    QVERIFY(finalisation.finalize(type));

    // Five events are expected in general and six for the autoscroll type, whose end status comes
    // first. Should the controller have no vevovovir, an empty string is expected instead; the
    // comparison then fails, where a null pointer would crash the test.
    QStringList expected = ReportEvents;
    if (type == Enums::EvidenceType::AutoScrollPageshot)
        expected.prepend(finalisation.controller()->vevovovir()
                             ? finalisation.controller()->vevovovir()->endStatusAsString()
                             : QString());
    const QStringList added = descriptionsOf(addedRows(before, finalisation.custodyRows()));
    // Only the beginning of the added rows is compared, so further rows after the reports are
    // allowed here; collectsWebEvidence() is the test that compares the whole list.
    QCOMPARE(added.mid(0, expected.size()), expected);
    // Newest first in the list, exactly what the database holds.
    QStringList listed = finalisation.listedDescriptions();
    std::reverse(listed.begin(), listed.end());
    QCOMPARE(listed, finalisation.custodyDescriptions());
    QVERIFY(sevenZipTests(storage.EvidenceArchive()));
    QVERIFY(sevenZipTests(storage.EvidenceFinalArchive()));
    for (const QString &ext : {QStringLiteral("pdf"), QStringLiteral("json")}) {
        QVERIFY(QFileInfo(storage.EvidenceReportFullFilePath(ext)).size() > 0);
        QVERIFY(QFileInfo(storage.LocalEvidenceReportFullFilePath(ext)).size() > 0);
    }
    // The archive summary describes the working archive and the service report.
    const QJsonObject summary = readJson(storage.EvidenceDirectory() + "-summary.json");
    // The digest compared below comes from sha256sum run on the archive as it lies on the disk
    // after the finalisation.
    const QJsonObject archive = summary.value(QStringLiteral("File information")).toObject();
    QCOMPARE(archive.value(QStringLiteral("File Name")).toString(),
             QFileInfo(storage.EvidenceArchive()).fileName());
    QCOMPARE(archive.value(QStringLiteral("SHA2_256 HASH")).toString(),
             sha256sum(storage.EvidenceArchive()));
    QVERIFY(summary.contains(QStringLiteral("Report information")));
    QVERIFY(!QFileInfo::exists(storage.EvidenceDirectory()));
    const QStringList texts = finalisation.busyTexts();
    QCOMPARE(texts.value(0), QStringLiteral("Final\nSteps..."));
    // indexOf gives -1 for a missing text. Asking for more than 0 therefore rules out both a
    // missing text and one in first place, and the last check needs no test of its own for -1,
    // because an index above hashing is a found one. value() returns an empty string past the end,
    // so a list that stops early fails without an assertion.
    const qsizetype hashing = texts.indexOf(QStringLiteral("Hashing..."));
    QVERIFY(hashing > 0);
    QCOMPARE(texts.value(hashing + 1), QStringLiteral("Compressing"));
    QVERIFY(texts.indexOf(QStringLiteral("Creating\nReport...")) > hashing);
}

// The investigator's comment reaches both reports trimmed; the local report
// names the session's investigator.
void tst_EvidenceFinalization::reportsCarryCommentAndInvestigator()
{
    SystemVars::GetInstance()->evidenceReportCreation = m_reportService.url("/evidence");
    Finalisation finalisation(Kind::Mail);
    QVERIFY(finalisation.open(Enums::EvidenceType::Mail));
    // The blanks around the words and the line break are what must be gone in both reports; the
    // words between them have to arrive unchanged.
    finalisation.controller()->setEvidenceComment(QStringLiteral("  seized mailbox \n"));

    QVERIFY(finalisation.finalize(Enums::EvidenceType::Mail));

    const Storage &storage = finalisation.storage();
    const QString json = QStringLiteral("json");
    const QJsonObject local = readJson(storage.LocalEvidenceReportFullFilePath(json))
                                  .value(QStringLiteral("evidenceSummary"))
                                  .toObject();
    QCOMPARE(local.value(QStringLiteral("comment")).toString(), QStringLiteral("seized mailbox"));
    QCOMPARE(local.value(QStringLiteral("investigator")).toString(),
             QStringLiteral("%1 %2").arg(QLatin1String(QuillonFixture::UserName),
                                         QLatin1String(QuillonFixture::UserSurname)));
    const QJsonObject service = readJson(storage.EvidenceReportFullFilePath(json))
                                    .value(QStringLiteral("evidenceSummary"))
                                    .toObject();
    QCOMPARE(service.value(QStringLiteral("comment")).toString(), QStringLiteral("seized mailbox"));
}

// The first column is what follows the evidence id in the file name, so the rows occupy the id
// with -archive.zip and the id with .zip.
void tst_EvidenceFinalization::refusesExistingOutputs_data()
{
    QTest::addColumn<QString>("occupied");
    QTest::addColumn<bool>("danglingLink");
    QTest::newRow("working archive") << "-archive.zip" << false;
    QTest::newRow("final package") << ".zip" << false;
    // QFileInfo::exists() follows a link and answers false when the target is missing, so a plain
    // existence check would take this name for free. The row demands that the link itself counts
    // as an output.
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
    const QString path = QFileInfo(storage.EvidenceDirectory()).absolutePath() + QLatin1Char('/')
                         + EvidenceId + occupied;
    // The link's target, the same path with .gone added, is never created, which is what leaves it
    // dangling.
    if (danglingLink)
        QVERIFY(QFile::link(path + QStringLiteral(".gone"), path));
    else
        QVERIFY(putFile(path, "already here"));
    // The baseline is stored so that its release can be seen: without one in place, the last check
    // of this test would hold even if nothing had been released.
    finalisation.evidence().StoreEvidenceBaseline(preparedBaseline(EvidenceId, {}));
    const QString evidencesFolder = QFileInfo(storage.EvidenceDirectory()).absolutePath();
    // Listed after the obstacle was put there, so the obstacle itself does not count as a change.
    const QStringList filesBefore = listing(evidencesFolder);
    const QStringList rowsBefore = finalisation.custodyRows();
    LogCapture log;

    QVERIFY(!finalisation.finalize());

    // Exactly one rejection is logged and exactly one message carries the occupied path, so a
    // rejection that did not name the file, or one reported twice, fails as well.
    QCOMPARE(log.messagesContaining(QStringLiteral("Evidence finalization rejected existing "
                                                   "outputs:")).size(), 1);
    QCOMPARE(log.messagesContaining(path).size(), 1);
    QCOMPARE(listing(evidencesFolder), filesBefore);
    QCOMPARE(finalisation.custodyRows(), rowsBefore);
    // Not even the first progress text was shown, which places the refusal ahead of the first
    // visible step.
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
    // The package is kept byte for byte, not by size, so that a rewritten package of equal length
    // would be noticed. An unreadable file gives an empty array, and the next check keeps such an
    // array from serving as the expected value.
    const QByteArray sealed = [&package] {
        QFile file(package);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    QVERIFY(!sealed.isEmpty());
    const QStringList rows = finalisation.custodyRows();
    // The texts of the first finalisation are still in the list, so the second one is judged by
    // whether their number grows.
    const qsizetype texts = finalisation.busyTexts().size();
    // The evidence folder comes back, as a new capture under the same id would.
    QVERIFY(putFile(finalisation.storage().EvidenceDirectory() + QStringLiteral("/late.txt"),
                      "late"));

    // The outputs of the first run still stand, so this one has to be refused although the
    // evidence folder exists again.
    QVERIFY(!finalisation.finalize());

    QCOMPARE(finalisation.custodyRows(), rows);
    QCOMPARE(finalisation.busyTexts().size(), texts);
    QFile file(package);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), sealed);
}

// The reason column is only a part of the custody text, since the full sentence may carry more
// around it.
void tst_EvidenceFinalization::sealsWithoutServiceReport_data()
{
    QTest::addColumn<QString>("endpoint");
    QTest::addColumn<QString>("reason");
    QTest::newRow("no report service configured") << QString() << "no report service configured";
    // Plain HTTP to a named host is refused for the address alone. The next row is plain HTTP too,
    // but to the loopback address, and gets as far as a failed connection. The .invalid domain is
    // reserved and never resolves.
    QTest::newRow("insecure address refused")
        << "http://reports.invalid/evidence" << "insecure report service address refused";
    // A port nobody listens on makes the connection fail at once, so the row does not have to wait
    // for a timeout.
    QTest::newRow("service unreachable")
        << QStringLiteral("http://127.0.0.1:%1/evidence").arg(LocalHttpServer::unusedPort())
        << "Connection refused";
    QTest::newRow("service answers an error") << "/unavailable" << "service unavailable";
}

// The redacted report is optional: without it the evidence is sealed with
// the local report, and the custody says which step was skipped and why.
void tst_EvidenceFinalization::sealsWithoutServiceReport()
{
    QFETCH(QString, endpoint);
    QFETCH(QString, reason);
    // The body holds the words that the matching row looks for in the custody text.
    m_reportService.setResponse("/unavailable", 503, "service unavailable");
    // A value starting with a slash is a path on the test's own service, whose port is known only
    // at run time; anything else, the empty string included, is used as it stands.
    SystemVars::GetInstance()->evidenceReportCreation =
        endpoint.startsWith('/') ? m_reportService.url(endpoint) : endpoint;
    Finalisation finalisation(Kind::Mail);
    QVERIFY(finalisation.open(Enums::EvidenceType::Mail));
    const QStringList before = finalisation.custodyRows();
    const Storage &storage = finalisation.storage();

    QVERIFY(finalisation.finalize(Enums::EvidenceType::Mail));

    const QStringList added = descriptionsOf(addedRows(before, finalisation.custodyRows()));
    QCOMPARE(added.mid(0, 3), ReportEvents.mid(0, 3));
    // The notice takes the place in the order that the first service report event has in a
    // complete finalisation.
    const QString skipped = added.value(3);
    QVERIFY2(skipped.startsWith(QStringLiteral("Redacted evidence report not made: ")),
             qPrintable(skipped));
    QVERIFY2(skipped.contains(reason), qPrintable(skipped));
    QVERIFY(!added.contains(ReportEvents.value(3)));
    const QString package = storage.EvidenceFinalArchive();
    QVERIFY(sevenZipTests(package));
    QVERIFY(sevenZipTests(storage.EvidenceArchive()));
    for (const QString &ext : {QStringLiteral("pdf"), QStringLiteral("json")}) {
        QVERIFY(QFileInfo(storage.LocalEvidenceReportFullFilePath(ext)).size() > 0);
        QVERIFY(!QFileInfo::exists(storage.EvidenceReportFullFilePath(ext)));
    }
    // unzip -Z1 prints just the member names, one to a line, and is a second reader besides 7-Zip.
    QProcess list;
    list.start(QStringLiteral("unzip"), {QStringLiteral("-Z1"), package});
    QVERIFY(list.waitForFinished(60000));
    // The output ends with a line break, which leaves an empty last entry after the split. It is
    // removed, and the names are sorted because their order in the package is not what is tested.
    QStringList members = QString::fromUtf8(list.readAllStandardOutput()).split('\n');
    members.removeAll(QString());
    members.sort();
    // The whole list is compared, so an extra member fails too: the package may hold the report in
    // its two formats, the working archive and the summary, and nothing else.
    QCOMPARE(members, QStringList({EvidenceId + "-Evidence-Report.json",
                                   EvidenceId + "-Evidence-Report.pdf",
                                   EvidenceId + "-archive.zip", EvidenceId + "-summary.json"}));
    // The local report says so too, in its data and on its page.
    const QJsonObject local =
        readJson(storage.LocalEvidenceReportFullFilePath(QStringLiteral("json")));
    // The note must be the very sentence from the custody row, and the only one in the array.
    QCOMPARE(local.value(QStringLiteral("evidenceSummary"))
                 .toObject()
                 .value(QStringLiteral("notes"))
                 .toArray(),
             QJsonArray({skipped}));
    QProcess text;
    text.start(QStringLiteral("pdftotext"),
               {QStringLiteral("-raw"),
                storage.LocalEvidenceReportFullFilePath(QStringLiteral("pdf")),
                QStringLiteral("-")});
    QVERIFY(text.waitForFinished(60000));
    // A sentence may be wrapped on the page. simplified() turns each run of line breaks and blanks
    // into one blank, so the words are found wherever the line ends, and only the fixed beginning
    // is looked for.
    QVERIFY(QString::fromUtf8(text.readAllStandardOutput())
                .simplified()
                .contains(QStringLiteral("Redacted evidence report not made:")));
    // The summary then names the local report.
    const QJsonObject summary = readJson(storage.EvidenceDirectory() + "-summary.json");
    QCOMPARE(summary.value(QStringLiteral("Report information"))
                 .toObject()
                 .value(QStringLiteral("SHA2_256 HASH"))
                 .toString(),
             sha256sum(storage.LocalEvidenceReportFullFilePath(QStringLiteral("pdf"))));
    QVERIFY(!QFileInfo::exists(storage.EvidenceDirectory()));
}

// An empty "when" switches the database before the finalisation starts; otherwise it is the
// progress text at which to switch. The label is the stage that the logged stop has to name.
void tst_EvidenceFinalization::stopsWhenDatabaseTurnsReadOnly_data()
{
    QTest::addColumn<Enums::EvidenceType>("type");
    QTest::addColumn<QString>("when");
    QTest::addColumn<QString>("label");
    QTest::newRow("before the end status") << Enums::EvidenceType::AutoScrollPageSource << ""
                                           << "acquisition end status";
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
    // The state of the evidence folder before the finalisation, needed for the row where the stop
    // comes before anything is written.
    const QStringList files = listing(folder);
    bool turned = false;
    if (when.isEmpty()) {
        turned = makeDatabaseReadOnly(database);
    } else {
        // With this object as the context the lambda runs on the test's thread, as
        // makeDatabaseReadOnly() demands of its caller. The flag ends the attempts after a
        // success, and the check of it further down makes sure that the wanted text really came
        // and a connection was switched.
        connect(finalisation.controller(), &Quillon::busyTextChanged, this,
                [&] {
                    if (!turned && finalisation.controller()->busyText() == when)
                        turned = makeDatabaseReadOnly(database);
                });
    }
    LogCapture log;

    QVERIFY(!finalisation.finalize(type));

    QVERIFY(turned);
    QVERIFY(!log.messagesContaining(finalizationStopText(label)).isEmpty());
    QCOMPARE(finalisation.busyTexts().last(), DatabaseFailed);
    // The rows are exactly those from before, so neither the refused event nor a later one reached
    // the database.
    QCOMPARE(finalisation.custodyRows(), rows);
    QStringList listed = finalisation.listedDescriptions();
    std::reverse(listed.begin(), listed.end());
    QCOMPARE(listed, finalisation.custodyDescriptions());
    QVERIFY(!QFileInfo::exists(finalisation.storage().EvidenceFinalArchive()));
    // How much is left depends on the moment. Stopped before the first event, the evidence folder
    // is unchanged and there is no archive; stopped at the archive's own event, the working
    // archive has already been written, and it stays and must be intact.
    if (when.isEmpty()) {
        QCOMPARE(listing(folder), files);
        QVERIFY(!QFileInfo::exists(finalisation.storage().EvidenceArchive()));
    } else {
        QVERIFY(sevenZipTests(finalisation.storage().EvidenceArchive()));
    }
}

// Two image addresses serve all rows that have any, and the expected sentence joins them with a
// comma and a blank. An empty "recorded" means that no such sentence may appear.
void tst_EvidenceFinalization::pageShotNamesImagesNotShown_data()
{
    const QStringList images{QStringLiteral("http://a.test/1.png"),
                             QStringLiteral("http://a.test/2.png")};
    const QString named = QStringLiteral(
        "Images not shown in the page shot: http://a.test/1.png, http://a.test/2.png");
    QTest::addColumn<Enums::EvidenceType>("type");
    QTest::addColumn<QStringList>("images");
    QTest::addColumn<QString>("recorded");
    QTest::newRow("page shot") << Enums::EvidenceType::Pageshot << images << named;
    QTest::newRow("full-page shot")
        << Enums::EvidenceType::AutoScrollPageSourcePageshot << images << named;
    QTest::newRow("every image shown") << Enums::EvidenceType::Pageshot << QStringList()
                                       << QString();
    // Another evidence of the session is no page shot, whatever the last one left.
    QTest::newRow("screenshot") << Enums::EvidenceType::Screenshot << images << QString();
}

// A page shot whose images do not show some of the page's images names them
// in the chain of custody, before the evidence is collected.
void tst_EvidenceFinalization::pageShotNamesImagesNotShown()
{
    QFETCH(Enums::EvidenceType, type);
    QFETCH(QStringList, images);
    QFETCH(QString, recorded);
    SystemVars::GetInstance()->evidenceReportCreation = m_reportService.url("/evidence");
    Finalisation finalisation(Kind::Screen);
    QVERIFY(finalisation.open(type));
    const QStringList before = finalisation.custodyRows();
    bool ok = true;
    QString errorText;
    QString userMessage;
    const std::unique_ptr<FinalizationRun> run =
        finalisation.run(ok, errorText, userMessage, [&](FinalizationContext &context) {
            // Type and images are put straight into the context, so no page has to be loaded and
            // captured to get images that are missing from a shot.
            context.type = type;
            context.imagesNotShown = images;
        });

    runFinalizationPipeline(*run);

    const QStringList added =
        descriptionsOf(addedRows(before, finalisation.custodyRows()));
    const QString prefix = QStringLiteral("Images not shown");
    const auto named = std::find_if(added.cbegin(), added.cend(), [&](const QString &text) {
        return text.startsWith(prefix);
    });
    // The complete sentence is compared, not just its beginning, and an absent one counts as an
    // empty string, which is what the rows without a notice expect.
    QCOMPARE(named == added.cend() ? QString() : *named, recorded);
    // find_if stops at the first match, so only the count would reveal a notice that was recorded
    // twice.
    QCOMPARE(std::count_if(added.cbegin(), added.cend(),
                           [&](const QString &text) { return text.startsWith(prefix); }),
             recorded.isEmpty() ? 0 : 1);
}

// The hash list cannot be written (a folder stands at its path): nothing is
// archived and the evidence folder stays as it was.
void tst_EvidenceFinalization::failedHashListKeepsEvidence()
{
    Finalisation finalisation(Kind::Mail);
    QVERIFY(finalisation.open());
    const Storage &storage = finalisation.storage();
    // The folder is made before the listing is taken, so it belongs to the expected state and must
    // still be there afterwards.
    QVERIFY(QDir().mkpath(storage.EvidenceTreeFile()));
    const QStringList files = listing(storage.EvidenceDirectory());
    // The run reports its outcome through these three variables. They are declared ahead of it and
    // so outlive it, and ok starts as true so that a false afterwards can only come from the run.
    bool ok = true;
    QString errorText;
    QString userMessage;
    const std::unique_ptr<FinalizationRun> run = finalisation.run(ok, errorText, userMessage);
    LogCapture log;

    QVERIFY(!runArchiveAndReportStages(*run));

    QVERIFY(!ok);
    const QString expected = QStringLiteral("Evidence finalization stopped because the integrity "
                                            "list could not be written. Existing evidence "
                                            "artifacts were preserved.");
    // The same long sentence goes to the caller and to the log, while the controller shows a
    // shorter one, checked separately.
    QCOMPARE(errorText, expected);
    QVERIFY(log.messages().contains(expected));
    QCOMPARE(finalisation.controller()->busyText(),
             QStringLiteral("Integrity list failed. Existing evidence artifacts were preserved."));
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
    // The text must equal "Compressing" exactly. Progress texts carry a percentage on a second
    // line and do not match, so the file is planted when the compression begins and not again with
    // each step.
    connect(finalisation.controller(), &Quillon::busyTextChanged, this, [&] {
        if (finalisation.controller()->busyText() == QLatin1String("Compressing"))
            putFile(storage.EvidenceArchive(), "planted");
    });

    QVERIFY(!runArchiveAndReportStages(*run));

    QCOMPARE(errorText, QStringLiteral("Evidence directory compression failed; original evidence "
                                       "was preserved: %1")
                            .arg(storage.EvidenceDirectory()));
    QCOMPARE(finalisation.controller()->busyText(),
             QStringLiteral("Compression failed. Original evidence was preserved."));
    QFile planted(storage.EvidenceArchive());
    QVERIFY(planted.open(QIODevice::ReadOnly));
    // The content proves that the planted file was neither replaced nor added to, which its mere
    // existence would not.
    QCOMPARE(planted.readAll(), QByteArray("planted"));
    const QString evidences = QFileInfo(storage.EvidenceArchive()).absolutePath();
    // The archive is first written under a name containing ".creating-" in the same folder. An
    // empty list shows that the refused candidate was removed.
    QCOMPARE(QDir(evidences).entryList({QStringLiteral("*.creating-*")}, QDir::Files),
             QStringList());
    QVERIFY(QFileInfo::exists(storage.EvidenceDirectory() + QStringLiteral("/capture.png")));
}

// The sizes 3145733 and 70001 are odd and so no multiple of any even block size, which leaves a
// short last block to be hashed and packed. The other entries bring nested folders and a file name
// outside ASCII.
void tst_EvidenceFinalization::recordsDigestsOfTheArchiveItWrote_data()
{
    QTest::addColumn<Files>("added");
    QTest::newRow("several files over many blocks")
        << Files{{"large.bin", patterned(3 * 1024 * 1024 + 5)},
                 {"sub/deeper/page.html", patterned(70001)},
                 {QStringLiteral("é.txt"), "accent\n"}};
    // A file without data adds no bytes to hash, but it still has to come back out of the archive
    // as an entry.
    QTest::newRow("an empty file") << Files{{"empty.bin", QByteArray()}};
}

// The digests that the working archive's record, its summary and the custody
// carry are those of the archive on the disk, which holds the evidence files
// as they were.
void tst_EvidenceFinalization::recordsDigestsOfTheArchiveItWrote()
{
    QFETCH(Files, added);
    SystemVars::GetInstance()->evidenceReportCreation = m_reportService.url("/evidence");
    Finalisation finalisation(Kind::Screen);
    QVERIFY(finalisation.open());
    const Storage &storage = finalisation.storage();
    const QString folder = storage.EvidenceDirectory();
    for (auto it = added.cbegin(); it != added.cend(); ++it)
        QVERIFY(putFile(folder + QLatin1Char('/') + it.key(), it.value()));
    // The bytes as they are before the finalisation, which removes the folder at its end; there is
    // nothing left to compare with later.
    const Files before = contents(folder);

    QVERIFY(finalisation.finalize());

    const QString archive = storage.EvidenceArchive();
    const QString digests = toolDigests(archive);
    // Joining in SQL gives the same "md5|sha2|sha3" form as the tools. In SQLite a NULL in any of
    // the three columns makes the whole result NULL, so a missing digest fails, and comparing with
    // a list of one entry demands exactly one such event.
    QCOMPARE(runSqlite3(finalisation.fixture().databasePath(),
                        QStringLiteral("SELECT MD5 || '|' || SHA2_256 || '|' || SHA3_256 FROM "
                                       "Evidence WHERE Description = 'Evidence archive saved'")),
             QStringList{digests});
    const QJsonObject summary = readJson(folder + QStringLiteral("-summary.json"));
    QCOMPARE(summaryDigests(summary.value(QStringLiteral("File information")).toObject()),
             digests);
    QTemporaryDir unpacked;
    QCOMPARE(sevenZip({QStringLiteral("x"), QStringLiteral("-o") + unpacked.path(), archive}), 0);
    // The hash list was written into the folder before it was packed.
    Files after = contents(unpacked.path());
    // The count returned by remove() is checked, so a hash list missing from the archive fails
    // here. Only then can the rest be compared with the files from before.
    QVERIFY(after.remove(QFileInfo(storage.EvidenceTreeFile()).fileName()) == 1);
    QCOMPARE(after, before);
}

// The pattern in "when" picks the progress text at which the byte is flipped. archiveStays tells
// whether the working archive is still there after the stop, and with it which of the two final
// messages is shown.
void tst_EvidenceFinalization::testsCatchADamagedArchive_data()
{
    QTest::addColumn<QRegularExpression>("when");
    QTest::addColumn<QString>("error");
    QTest::addColumn<bool>("archiveStays");
    // Half written: the candidate's own test refuses it.
    QTest::newRow("while it is written")
        << QRegularExpression(QStringLiteral("^Compressing\n([4-9][0-9])%$"))
        << QStringLiteral("Evidence directory compression failed; original evidence was "
                          "preserved: %1")
        << false;
    // Published and recorded: the test before the sources go refuses it.
    QTest::newRow("after its record")
        << QRegularExpression(QStringLiteral("^Creating\nReport...$"))
        << QStringLiteral("Evidence package validation failed; original evidence files were "
                          "preserved: %1")
        << true;
}

// A byte of the working archive's data flipped behind the writer's back: its
// digests were taken from what was written, so only the archive tests can
// tell, and they stop the finalisation with the evidence folder kept.
void tst_EvidenceFinalization::testsCatchADamagedArchive()
{
    QFETCH(QRegularExpression, when);
    QFETCH(QString, error);
    QFETCH(bool, archiveStays);
    SystemVars::GetInstance()->evidenceReportCreation = m_reportService.url("/evidence");
    Finalisation finalisation(Kind::Screen);
    QVERIFY(finalisation.open());
    const Storage &storage = finalisation.storage();
    const QString folder = storage.EvidenceDirectory();
    // The place to damage is found by searching the archive for these plain bytes, so the test
    // needs the large file to be stored there uncompressed. If it were compressed, the marker
    // would not be found and the check of the damaged flag would fail.
    const QByteArray marker = QByteArrayLiteral("start of the large evidence file");
    QVERIFY(putFile(folder + QStringLiteral("/large.bin"), marker + patterned(4 * 1024 * 1024)));
    const QString evidences = QFileInfo(storage.EvidenceArchive()).absolutePath();
    bool damaged = false;
    connect(finalisation.controller(), &Quillon::busyTextChanged, this, [&] {
        // One flipped byte is enough, and a second flip at the same place would restore the
        // original value. Until the first one succeeds, each matching text is another attempt.
        if (damaged || !when.match(finalisation.controller()->busyText()).hasMatch())
            return;
        // The trailing wildcard finds the archive under its final name as well as a candidate that
        // has a suffix added to it, so one lambda serves both rows.
        const QStringList written = QDir(evidences).entryList(
            {QFileInfo(storage.EvidenceArchive()).fileName() + QLatin1Char('*')}, QDir::Files);
        const QString archive = evidences + QLatin1Char('/') + written.value(0);
        const qint64 at = readFile(archive).indexOf(marker);
        // Exactly one file may match, or it would be unclear which one was damaged. The flipped
        // byte lies 99 bytes into the patterned data behind the marker, in the file's content and
        // away from the zip headers, so the archive's structure stays readable and only the test
        // of its data can notice.
        damaged = written.size() == 1 && at >= 0 && flipByte(archive, at + marker.size() + 99);
    });
    LogCapture log;

    QVERIFY(!finalisation.finalize());

    // Checked first, because a finalisation that failed for some other reason would otherwise look
    // like a caught damage.
    QVERIFY(damaged);
    QVERIFY(!log.messagesContaining(error.arg(folder)).isEmpty());
    QCOMPARE(finalisation.controller()->busyText(),
             archiveStays ? QStringLiteral("Package validation failed. Original evidence was "
                                           "preserved.")
                          : QStringLiteral("Compression failed. Original evidence was "
                                           "preserved."));
    QVERIFY(QFileInfo::exists(folder + QStringLiteral("/large.bin")));
    // A candidate that fails its test is removed, while an archive already published stays where
    // it is, damaged as it is, beside the kept evidence folder.
    QCOMPARE(QFileInfo::exists(storage.EvidenceArchive()), archiveStays);
    QCOMPARE(QDir(evidences).entryList({QStringLiteral("*.creating-*")}, QDir::Files),
             QStringList());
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
        // 192 blocks of 1 MiB make a file of 192 MiB, large enough for hashing and packing to take
        // a while. The braces close it, and so write out its buffer, before the measuring begins.
        QFile large(folder + QStringLiteral("/recording.bin"));
        QVERIFY(large.open(QIODevice::WriteOnly));
        const QByteArray block(1 << 20, 'r');
        for (int i = 0; i < 192; ++i)
            QCOMPARE(large.write(block), qint64(block.size()));
    }
    // What the session's start left for the event loop is not the finalisation's.
    EngineTestSupport::runEventLoop(500);
    // The probe file lies beside the acquisition folder and not in it, so the watch's own writing
    // does not become part of the evidence.
    TickGapWatch controller(10, finalisation.fixture().acquisitionFolder()
                                    + QStringLiteral("/../disk-probe"));
    controller.start();
    // The watch gets each progress text, so that a gap can be described together with what the
    // finalisation was doing.
    connect(finalisation.controller(), &Quillon::busyTextChanged, this,
            [&] { controller.noteProgress(finalisation.controller()->busyText()); });

    QVERIFY(finalisation.finalize());

    controller.stop();
    // Gaps that coincide with a stall of the watch's other timer are left out, since then the
    // machine or its disk was slow and not the controller's thread.
    const TickGapWatch::Gap longest = controller.longestGapNotDuringStall();
    QVERIFY2(longest.length < 100, qPrintable(controller.describe(longest)));
    // Only texts with a number count, for example "Compressing" followed by 45% on the next line;
    // the plain text at the start does not prove that progress is shown.
    const QRegularExpression percent(QStringLiteral("^Compressing\\n\\d+%$"));
    QVERIFY(!finalisation.busyTexts().filter(percent).isEmpty());
}

// A newer capture takes the session over while the finalisation waits for the
// controller's thread: the finalisation seals its own evidence, under its own
// names, and leaves the newer one's folder as it was.
void tst_EvidenceFinalization::sealsItsOwnEvidenceWhileANewerBegins()
{
    SystemVars::GetInstance()->evidenceReportCreation = m_reportService.url("/evidence");
    Finalisation finalisation(Kind::Screen);
    QVERIFY(finalisation.open());
    const Storage &storage = finalisation.storage();
    // The paths are read now because Storage follows the ids of the session: once the newer
    // evidence has begun, the same calls would no longer name this one's outputs.
    const QString ownArchive = storage.EvidenceArchive();
    const QString ownPackage = storage.EvidenceFinalArchive();
    const QString newerId = QStringLiteral("E-20261217-091500001UTC");
    const QString evidences = QFileInfo(storage.EvidenceDirectory()).absolutePath();
    const QString newerFolder = evidences + QLatin1Char('/') + newerId;
    QStringList newerFiles;
    // The first hand-over to the controller's thread is the progress text.
    connect(finalisation.controller(), &Quillon::busyTextChanged, this, [&] {
        // The list doubles as the flag for "already begun": it is empty until the newer evidence
        // has files, so later texts do not begin it again. If beginning it fails, the list stays
        // empty and the test fails at its first check.
        if (newerFiles.isEmpty() && finalisation.beginEvidence(newerId))
            newerFiles = listing(newerFolder);
    });
    const QStringList rowsBefore = finalisation.custodyRows();

    QVERIFY(finalisation.finalize());

    QVERIFY(!newerFiles.isEmpty());
    QCOMPARE(finalisation.fixture().session()->evidenceId(), newerId);
    QCOMPARE(listing(newerFolder), newerFiles);
    // The two patterns cover names such as the id with -archive.zip or -summary.json and the id
    // with .zip. The newer evidence's folder carries the bare id and is no file, so it is not
    // matched.
    const QStringList newerOutputs = QDir(evidences).entryList(
        {newerId + QStringLiteral("-*"), newerId + QStringLiteral(".*")}, QDir::Files);
    QVERIFY2(newerOutputs.isEmpty(), qPrintable(newerOutputs.join(u' ')));
    QVERIFY(sevenZipTests(ownArchive));
    QVERIFY(sevenZipTests(ownPackage));
    QVERIFY(!QFileInfo::exists(evidences + QLatin1Char('/') + EvidenceId));
    const QStringList added = addedRows(rowsBefore, finalisation.custodyRows());
    QCOMPARE(descriptionsOf(added).mid(0, ReportEvents.size()), ReportEvents);
    const QString database = finalisation.fixture().databasePath();
    // DISTINCT reduces the archive rows to the ids they carry, and the single expected entry means
    // that no archive was recorded under the newer id.
    QCOMPARE(runSqlite3(database, QStringLiteral("SELECT DISTINCT Evidence_ID FROM Evidence "
                                                 "WHERE Type = 'Archive'")),
             QStringList{EvidenceId});
    // arg() replaces only the %1 in the middle and leaves the outer percent signs, so the pattern
    // becomes '%E-20261217-091500001UTC%' and matches the newer id anywhere in a path.
    QCOMPARE(sqlite3Value(database, QStringLiteral("SELECT count(*) FROM Evidence WHERE FilePath "
                                                   "LIKE '%%1%'")
                                        .arg(newerId))
                 .toInt(),
             0);
}

// The session moves on to another case, acquisition and evidence while the
// finalisation's worker runs: the worker seals under the ids it started with
// and makes nothing under the others.
void tst_EvidenceFinalization::sealsUnderItsOwnIdsWhileTheSessionMovesOn()
{
    SystemVars::GetInstance()->evidenceReportCreation = m_reportService.url("/evidence");
    Finalisation finalisation(Kind::Screen);
    QVERIFY(finalisation.open());
    const Storage &storage = finalisation.storage();
    // Read before the session moves on, for the same reason as in the test above. storage itself
    // is a reference and will answer for the other case afterwards.
    const QStringList ownPackages = {storage.EvidenceArchive(), storage.EvidenceFinalArchive()};
    const QString ownReport = storage.LocalEvidenceReportFullFilePath(QStringLiteral("pdf"));
    const QString userFolder = storage.UserDirecotry();
    const QString otherCase = QStringLiteral("C-20261217-091500001UTC");
    const QSharedPointer<SessionInfo> session = finalisation.fixture().session();
    bool moved = false;
    // The first hand-over to the controller's thread is the progress text.
    connect(finalisation.controller(), &Quillon::busyTextChanged, this, [&] {
        // exchange() sets the flag and returns its old value, so the first text goes on to change
        // the ids and later ones return here.
        if (std::exchange(moved, true))
            return;
        session->setCaseId(otherCase);
        session->setAcquisitionId(QStringLiteral("A-20261217-091500001UTC"));
        session->setEvidenceId(QStringLiteral("E-20261217-091500002UTC"));
    });

    QVERIFY(finalisation.finalize());

    QVERIFY(moved);
    // This shows that Storage does follow the session, and so that the last check of the test
    // looks at the other case's folder and not at this one's.
    QCOMPARE(storage.CaseDirecotry(), userFolder + QLatin1Char('/') + otherCase);
    for (const QString &package : ownPackages)
        QVERIFY2(sevenZipTests(package), qPrintable(package));
    QVERIFY(QFileInfo(ownReport).isFile());
    QVERIFY2(!QFileInfo::exists(storage.CaseDirecotry()), qPrintable(storage.CaseDirecotry()));
}

// A web capture is finalised only with a stored baseline. collectsWebEvidence() stores one after
// open(); here that step is left out, and the refusal has to come before any event, file or
// archive is written.
void tst_EvidenceFinalization::refusesWebCaptureWithoutBaseline()
{
    Finalisation finalisation(Kind::Web);
    QVERIFY(finalisation.open());
    const QStringList rows = finalisation.custodyRows();
    const QStringList files = listing(finalisation.storage().EvidenceDirectory());
    LogCapture log;

    QVERIFY(!finalisation.finalize());

    // The message must also name the evidence, so a rejection logged without its id does not
    // satisfy the check.
    QVERIFY(!log.messagesContaining(QStringLiteral("Evidence finalization rejected an unprepared "
                                                   "baseline"))
                 .filter(EvidenceId)
                 .isEmpty());
    QCOMPARE(finalisation.custodyRows(), rows);
    QCOMPARE(listing(finalisation.storage().EvidenceDirectory()), files);
    QVERIFY(!QFileInfo::exists(finalisation.storage().EvidenceArchive()));
}

// A web screenshot collects the site's robots.txt and sitemap: nothing
// listens on port 80 of the page's host, so both are labelled statements
// instead of documents, and nothing is an exception. A baseline of the right
// view alone gives its texts to every event, without split texts.
void tst_EvidenceFinalization::collectsWebEvidence()
{
    SystemVars::GetInstance()->evidenceReportCreation = m_reportService.url("/evidence");
    Finalisation finalisation(Kind::Web);
    QVERIFY(finalisation.open());
    const QString rightUrl = QStringLiteral("http://127.0.0.1/right-page");
    BaselineSide right;
    // Only this side goes into the baseline. There is no left one that the events could take their
    // texts from.
    right.side = QStringLiteral("right");
    right.url = QUrl(rightUrl);
    right.title = QStringLiteral("Right page");
    right.userAgent = QStringLiteral("RightAgent/1.0");
    finalisation.evidence().StoreEvidenceBaseline(preparedBaseline(EvidenceId, {right}));
    const QStringList before = finalisation.custodyRows();
    LogCapture log;

    // The texts passed in name a left address, yet the rows checked below must carry the right
    // view's: the stored baseline decides and not these arguments.
    QVERIFY(finalisation.finalize(Enums::EvidenceType::Screenshot,
                                  {QStringLiteral("http://127.0.0.1/left"), QString(),
                                   QString(), QString(), QString(), QString()}));

    const QStringList added = addedRows(before, finalisation.custodyRows());
    QCOMPARE(added.filter(QRegularExpression(QStringLiteral("^Exception\\|"))), QStringList());
    // The whole list is compared, so exactly seven events are allowed: the two domain artifacts
    // first and then the five of archive and reports.
    QCOMPARE(descriptionsOf(added),
             QStringList({QStringLiteral("Robots saved"), QStringLiteral("SiteMap saved")})
                 + ReportEvents);
    for (const QString &artifact : {QStringLiteral("robots"), QStringLiteral("sitemap")})
        QCOMPARE(log.messagesContaining(
                        QStringLiteral("Domain artifact %1 labelled for 127.0.0.1").arg(artifact))
                     .size(),
                 1);
    for (const QString &row : added)
        QCOMPARE(row.section(QLatin1Char('|'), 2), rightUrl);
    const Event *newest = finalisation.controller()->eventModel()->eventAt(0);
    QCOMPARE(newest->url, rightUrl);
    QCOMPARE(newest->userAgent, right.userAgent);
    QCOMPARE(newest->pageTitle, right.title);
    // The three texts of a second side are joined, so a single comparison shows that all of them
    // are empty.
    QCOMPARE(newest->url2 + newest->userAgent2 + newest->pageTitle2, QString());
    QCOMPARE(finalisation.messages(), QStringList());
    QVERIFY(!finalisation.evidence().GetEvidenceBaseline(EvidenceId));
    QVERIFY(sevenZipTests(finalisation.storage().EvidenceFinalArchive()));
}

// The rows differ in the cancelled flag alone, and each output checked at the end follows from it.
void tst_EvidenceFinalization::leftPageShotWaitsForRightView_data()
{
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
    // The view and its component are declared after the finalisation and are therefore destroyed
    // before it, while the QML engine they were created with still exists.
    QQmlComponent component(finalisation.fixture().engine());
    component.setData("import QtWebEngine\nWebEngineView {}\n", QUrl());
    const std::unique_ptr<QObject> rightView(component.create());
    QVERIFY2(rightView, qPrintable(component.errorString()));
    Vevovovir *engine = finalisation.controller()->vevovovir();
    // Sets up the situation at the end of a left page shot: no left view is handed over, the right
    // one is bound and the current side is the left. Together with the cancelled flag this decides
    // between waiting and sealing.
    engine->setWebViews(QVariant(), QVariant::fromValue(rightView.get()));
    engine->_currentSide = Enums::SideTypes::Left;
    engine->setPageShotCancelled(cancelled);
    BaselineSide left;
    left.side = QStringLiteral("left");
    left.url = QUrl(QStringLiteral("http://127.0.0.1/left"));
    BaselineSide right;
    right.side = QStringLiteral("right");
    right.url = QUrl(QStringLiteral("http://127.0.0.1/right"));
    // The baseline's right side refers to the same view object that was bound above.
    right.view = qobject_cast<QQuickWebEngineView *>(rightView.get());
    finalisation.evidence().StoreEvidenceBaseline(preparedBaseline(EvidenceId, {left, right}));

    // Waiting for the right view is a success too, so finalize() returns true in both rows and
    // only the outputs tell them apart.
    QVERIFY(finalisation.finalize(Enums::EvidenceType::Pageshot));

    const Storage &storage = finalisation.storage();
    // The baseline and the outputs exclude each other: while the right view is awaited the
    // baseline is kept and nothing is sealed, and after sealing the baseline is gone.
    QCOMPARE(bool(finalisation.evidence().GetEvidenceBaseline(EvidenceId)), !cancelled);
    QCOMPARE(QFileInfo::exists(storage.EvidenceArchive()), cancelled);
    QCOMPARE(QFileInfo::exists(storage.EvidenceFinalArchive()), cancelled);
    QCOMPARE(QFileInfo::exists(storage.LocalEvidenceReportFullFilePath(QStringLiteral("pdf"))),
             cancelled);
    // The last text shown tells the user that the second side follows; after a cancelled page shot
    // it must not be the last one.
    QCOMPARE(finalisation.busyTexts().last() == QLatin1String("Downloading\nDual..."),
             !cancelled);
}

// The test class is declared in this source file, so the moc output for its Q_OBJECT has to be
// included here, after the class. Without it the meta-object is not defined and the program does
// not link.
ENGINE_TEST_MAIN(tst_EvidenceFinalization)
#include "tst_evidencefinalization.moc"
