/*
 * Runs packaging and finalisation of a sealed acquisition end to end, then checks the results with
 * outside tools: 7-Zip, OpenSSL, sqlite3 and a PDF text reader. Each test starts from a fresh
 * acquisition built in init(). Packaging fills a validation token, and finalisation needs that
 * token, so the two run in this order. Some tests break the flow, by a dying archiver, a
 * cancellation, missing records or a killed child process, then check what is left on disk. For
 * the child process the same executable starts itself with a marker argument, which main() handles
 * before any test runs.
 */
#include "acquisitionfixture.h"
#include "casemanagerpackaging.h"
#include "killdriver.h"
#include "pdftext.h"
#include "sealedacquisition.h"
#include "sqlite3program.h"
#include "testfiles.h"
#include "timestampservers.h"

#include "sevenzip/sevenzipprocess.h"

#include <QGuiApplication>
#include <QPdfDocument>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

namespace {

// A reference, not a copy: it is bound here and the list is read only once tests run, so the order
// in which static objects of different source files are initialised does not matter.
const QStringList &evidenceIds = SealedAcquisition::EvidenceIds;
// This program re-run as a child that packages and finalises an acquisition.
const QString childMarker = QStringLiteral("--packaging-child");

// The acquisition as the case manager loads it from its database.
std::unique_ptr<Acquisition> loadAcquisition(AcquisitionFixture &f)
{
    return CaseManagerPackaging::load(*f.storage, f.acquisition.uid());
}

bool finalizeAcquisition(AcquisitionFixture &f, Acquisition &acquisition, bool timestamp,
                         const Acquisition::ArchiveValidationToken *token)
{
    return CaseManagerPackaging::finalize(f.session, *f.storage, acquisition, timestamp, token);
}

// The case manager's whole run on this thread: hash list, archive, finalisation.
bool packageAndFinalize(AcquisitionFixture &f)
{
    return CaseManagerPackaging::packageAndFinalize(f.session, *f.storage, f.acquisition.uid(),
                                                    false);
}

// Entries of the case folder left by a publication or a staging of a killed run.
QStringList leftovers(const AcquisitionFixture &f)
{
    // Hidden is needed because staging folders start with a dot and would otherwise not be listed.
    // The first two marks may stand anywhere in a name, since they follow the name of the entry
    // being published, while the staging mark must begin it.
    QStringList found;
    for (const QString &name : QDir(f.storage->CaseDirecotry())
                                   .entryList(QDir::AllEntries | QDir::Hidden | QDir::System
                                              | QDir::NoDotAndDotDot)) {
        if (name.contains(".replaced-") || name.contains(".creating-")
            || name.startsWith(".acquisition-finalize-"))
            found << name;
    }
    return found;
}

} // namespace

// Holds the tests and the review helpers they share. The helpers use QVERIFY, which on failure
// returns only from the helper itself, so a caller with more to do has to ask
// QTest::currentTestFailed().
class TestPackagingEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void packagesAndPassesReview();
    void interruptedRunKeepsSourcesAndRerunCompletes_data();
    void interruptedRunKeepsSourcesAndRerunCompletes();
    void acquisitionWithoutPackageRecordsIsRefused();
    void killedAnywhereThenRerunCompletes_data();
    void killedAnywhereThenRerunCompletes();

private:
    bool runPackaging(Acquisition::ArchiveValidationToken *token,
                      const Acquisition::ArchiveProgress &progress);
    bool finalize(const Acquisition::ArchiveValidationToken *token);
    void review();
    void reviewHashList(const QString &extracted);
    void reviewEvidenceList();
    void reviewKeptFiles();

    // Lives for the whole run, unlike the sealed acquisition, which init() replaces before each
    // test.
    QTemporaryDir m_work;
    TimestampServers m_services;
    std::unique_ptr<SealedAcquisition> m_sealed;
    // Not owned: it points into m_sealed and is valid only until init() builds the next one.
    AcquisitionFixture *m_fixture = nullptr;    // the sealed acquisition's
    // Declared after m_sealed, so on destruction of the test object it goes before the fixture it
    // was loaded from.
    std::unique_ptr<Acquisition> m_acquisition; // as the case manager loaded it
    int m_ticks = 0; // timer events the main thread handled during packaging
};

void TestPackagingEndToEnd::initTestCase()
{
    QVERIFY(m_services.setUp(m_work.path()));
}

void TestPackagingEndToEnd::init()
{
    // Clears the requests of earlier tests, so that the check for a non-empty request list in
    // review() cannot pass on theirs.
    m_services.chain().clearRequests();
    m_sealed = std::make_unique<SealedAcquisition>();
    m_fixture = &m_sealed->fixture;
    QVERIFY2(m_sealed->failure().isEmpty(), qPrintable(m_sealed->failure()));
    m_acquisition = loadAcquisition(*m_fixture);
    QVERIFY(m_acquisition);
    // Requires one package record per evidence from the start. Finalisation depends on these
    // records, as the test that deletes them shows.
    QCOMPARE(m_acquisition->evidencesArchive().size(), evidenceIds.size());
}

void TestPackagingEndToEnd::cleanup()
{
    // A failed check leaves a test early, possibly with the dying script still set as the
    // archiver. Resetting it here keeps that from reaching the next test.
    SevenZipProcess::Program = QStringLiteral("7zz");
}

// The case manager's packaging task on the global pool, its main thread
// turning events meanwhile.
bool TestPackagingEndToEnd::runPackaging(Acquisition::ArchiveValidationToken *token,
                                         const Acquisition::ArchiveProgress &progress)
{
    return m_sealed->package(token, progress, &m_ticks);
}

bool TestPackagingEndToEnd::finalize(const Acquisition::ArchiveValidationToken *token)
{
    return finalizeAcquisition(*m_fixture, *m_acquisition, true, token);
}

void TestPackagingEndToEnd::reviewHashList(const QString &extracted)
{
    AcquisitionFixture &f = *m_fixture;
    const QString name = QFileInfo(f.storage->AcquisitionTreeFile()).fileName();
    int checked = 0;
    const QStringList faults = CaseManagerPackaging::hashListFaults(
        extracted + '/' + name, {extracted, f.folder()}, &checked);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
    // An empty fault list would also result from a hash list with nothing in it, so a minimum
    // number of checked entries is required.
    QVERIFY(checked > 9);
}

// Full check of a finished acquisition made with timestamps: archive, hash list, timestamp
// replies, report, blockchain data and custody records. It needs finalize() to have succeeded,
// because the summary and its .tsr file are read here.
void TestPackagingEndToEnd::review()
{
    AcquisitionFixture &f = *m_fixture;
    QCOMPARE(sevenZip({"t", "-p", f.archive()}), 0);
    QTemporaryDir extracted;
    QCOMPARE(sevenZip({"x", "-p", "-y", "-o" + extracted.path(), f.archive()}), 0);
    reviewHashList(extracted.path());
    if (QTest::currentTestFailed())
        return;
    QVERIFY(m_services.verifiedByOpenssl(f.summary(), f.summary() + ".tsr"));
    for (const QString &id : evidenceIds) {
        const QString summary = f.path("Evidences/" + id + "-summary.json");
        QVERIFY(m_services.verifiedByOpenssl(summary, summary + ".tsr"));
    }
    reviewEvidenceList();
    QVERIFY(QFileInfo(f.folder() + BlockChain::RawFileSuffix).size() > 0);
    QVERIFY(!m_services.chain().requests().isEmpty());
    // With two evidences, for example, the expected count is 1 + 2 * 2 = 5. The output is trimmed
    // before the comparison because sqlite3 ends it with a newline.
    const QString count =
        sqlite3Value(f.storage->AcquisitionDbFile(), "SELECT COUNT(*) FROM ChainOfCustody;");
    // The start, then a capture and its package for each evidence.
    QCOMPARE(count.trimmed(), QString::number(1 + 2 * evidenceIds.size()));
}

// The report as a reader's viewer shows it: every package with its SHA-256,
// which may be split over two lines, and no time printed as the epoch.
void TestPackagingEndToEnd::reviewEvidenceList()
{
    const PdfText report(m_fixture->report());
    QVERIFY(report.loaded());
    // The searched phrases contain no spaces because they are matched against the compacted text,
    // where line breaks and word gaps from the PDF layout do not get in the way.
    const QString text = report.compactAll();
    QVERIFY(!text.contains("Noevidencewascollected"));
    QVERIFY2(!text.contains("1970-01-01"), qPrintable(text));
    const int list = text.indexOf("LISTOFEVIDENCE");
    QVERIFY(list >= 0);
    for (const QString &id : evidenceIds) {
        // The search starts at the list heading, so a package name printed earlier in the report
        // does not count. A SHA-256 has 64 hex digits; the halves 0-31 and 32-63 are looked for
        // separately, which still matches when other text falls between them.
        const QString digest = m_sealed->packageDigests().value(id);
        const QString entry = text.mid(list);
        QVERIFY2(entry.contains(id + "-archive.zip"), qPrintable(id));
        QVERIFY2(entry.contains(digest.left(32)) && entry.contains(digest.mid(32)),
                 qPrintable(id + ' ' + digest));
    }
}

// What the clean-up keeps of the acquisition folder.
void TestPackagingEndToEnd::reviewKeptFiles()
{
    AcquisitionFixture &f = *m_fixture;
    QStringList kept = {"A-20261216-101600000UTC-Cookies.sqlite",
                        "A-20261216-101600000UTC-Cookies.sqlite-wal",
                        "A-20261216-101600000UTC-DB.sqlite",
                        "temp/domain/site.test/whois.txt"};
    for (const QString &id : evidenceIds) {
        for (const char *suffix : {"-summary-json-timestamp.json", "-summary.json",
                                   "-summary.json.tsq", "-summary.json.tsq_text",
                                   "-summary.json.tsr"})
            kept << "Evidences/" + id + suffix;
    }
    // The comparison is exact and ordered: a source file that survived the clean-up fails it just
    // as a missing one does. With two evidences the list has 4 + 2 * 5 = 14 names.
    kept.sort();
    QCOMPARE(f.files(), kept);
}

void TestPackagingEndToEnd::packagesAndPassesReview()
{
    AcquisitionFixture &f = *m_fixture;
    Acquisition::ArchiveValidationToken token;
    QVERIFY(runPackaging(&token, Acquisition::ArchiveProgress()));
    // Timer events handled during packaging show that the main thread was not blocked by the work
    // on the pool.
    QVERIFY(m_ticks > 0);
    QVERIFY(token.valid);
    QVERIFY(finalize(&token));
    review();
    if (QTest::currentTestFailed())
        return;
    reviewKeptFiles();
    QVERIFY(!QFileInfo::exists(f.storage->ArtifactsNetworkDirecotry()));
    QCOMPARE(f.stagingLeftovers(), QStringList());
}

void TestPackagingEndToEnd::interruptedRunKeepsSourcesAndRerunCompletes_data()
{
    QTest::addColumn<bool>("killed");
    QTest::newRow("7-Zip killed while compressing") << true;
    QTest::newRow("packaging cancelled") << false;
}

void TestPackagingEndToEnd::interruptedRunKeepsSourcesAndRerunCompletes()
{
    QFETCH(bool, killed);
    AcquisitionFixture &f = *m_fixture;
    const QString sevenZipProgram = QStandardPaths::findExecutable("7zz");
    const QString dying = m_work.filePath("dying-7zz");
    // For the "a" (add) command the script lets the real 7-Zip finish, then kills itself with
    // SIGKILL. The caller thus sees a crashed archiver even though the archive may be complete,
    // and must not accept it. Other commands are passed on unchanged through exec.
    QVERIFY(writeFile(dying, "#!/bin/sh\n[ \"$1\" = a ] && { \"" + sevenZipProgram.toUtf8()
                                 + "\" \"$@\" >/dev/null 2>&1; kill -KILL $$; }\nexec \""
                                 + sevenZipProgram.toUtf8() + "\" \"$@\"\n"));
    QVERIFY(QFile::setPermissions(dying, QFile::ReadOwner | QFile::ExeOwner));
    QStringList before = f.files();
    // The hash list is written before compression starts, so it is the one file an interrupted run
    // adds. Sorting puts its name where f.files() will list it.
    before << QFileInfo(f.storage->AcquisitionTreeFile()).fileName();
    before.sort();
    if (killed)
        SevenZipProcess::Program = dying;
    Acquisition::ArchiveValidationToken token;
    // The progress callback returns whether to go on. In the killed row it returns true, so the
    // failure comes from the script alone; in the other row it returns false, which cancels the
    // run.
    QVERIFY(!runPackaging(&token, [killed](quint64) { return killed; }));
    QVERIFY(!token.valid);
    // Finalisation has to refuse the token left invalid by the failed run; the checks after it
    // show that no source was removed and nothing was published.
    QVERIFY(!finalize(&token));
    QCOMPARE(f.files(), before);
    QVERIFY(!QFileInfo::exists(f.archive()));
    QCOMPARE(QDir(f.storage->CaseDirecotry()).entryList(QDir::Files | QDir::Hidden),
             QStringList());
    QCOMPARE(f.stagingLeftovers(), QStringList());

    // The rerun uses the same token and the same loaded acquisition, so a failed run must not
    // leave either unusable.
    SevenZipProcess::Program = QStringLiteral("7zz");
    QVERIFY(runPackaging(&token, Acquisition::ArchiveProgress()));
    QVERIFY(finalize(&token));
    review();
}

// Loaded from a database without package records (an older layout, say), the
// report would say no evidence was collected: finalisation refuses it.
void TestPackagingEndToEnd::acquisitionWithoutPackageRecordsIsRefused()
{
    AcquisitionFixture &f = *m_fixture;
    // The object loaded in init() still holds the package records, so it is dropped and loaded
    // again after the rows are deleted.
    m_acquisition.reset();
    bool deleted = false;
    runSqlite3(f.storage->AcquisitionDbFile(), "DELETE FROM Evidence WHERE Type = 'Archive';",
               &deleted, false);
    QVERIFY(deleted);
    m_acquisition = loadAcquisition(f);
    QVERIFY(m_acquisition);
    QVERIFY(m_acquisition->evidencesArchive().isEmpty());
    Acquisition::ArchiveValidationToken token;
    QVERIFY(runPackaging(&token, Acquisition::ArchiveProgress()));
    // Taken after packaging, so the comparison below covers finalisation alone: a refusal must
    // leave the folder as it was.
    const QStringList before = f.files();
    // Has to be set before the call that logs the message. It also makes the test fail if the
    // message never appears.
    QTest::ignoreMessage(QtCriticalMsg,
                         QRegularExpression("^Acquisition::Finalize refused a report whose "
                                            "evidence list disagrees"));
    QVERIFY(!finalize(&token));
    QCOMPARE(f.files(), before);
    QVERIFY(!QFileInfo::exists(f.report()));
    QVERIFY(!QFileInfo::exists(f.summary()));
    QCOMPARE(leftovers(f), QStringList());
}

void TestPackagingEndToEnd::killedAnywhereThenRerunCompletes_data()
{
    QTest::addColumn<QString>("moment"); // a file condition, or "after" and a delay
    QTest::addColumn<int>("delayMs");
    QTest::newRow("archive validation") << "archive published" << 0;
    QTest::newRow("finalisation staging") << "staging created" << 0;
    QTest::newRow("report writing") << "report staged" << 0;
    QTest::newRow("after publication") << "summary published" << 0;
    for (int i = 0; i < 3; ++i) {
        // The upper bound is exclusive, giving 200 to 2999 ms. The delay is part of the row name,
        // so a failing run shows which value to repeat.
        const int delay = int(QRandomGenerator::global()->bounded(200, 3000));
        QTest::addRow("after %d ms", delay) << "after" << delay;
    }
}

// The whole packaging killed at a chosen step or a random moment; the rerun
// ends with one archive, no leftovers, a report listing every package.
void TestPackagingEndToEnd::killedAnywhereThenRerunCompletes()
{
    QFETCH(QString, moment);
    QFETCH(int, delayMs);
    AcquisitionFixture &f = *m_fixture;
    // Widens the steps that read the whole folder.
    QByteArray bytes(16 * 1048576, Qt::Uninitialized);
    // The fixed seed gives the same bytes on each run, and random data hardly compresses, so 7-Zip
    // has the full 16 MiB to write. The buffer is filled as 4194304 values of four bytes.
    QRandomGenerator(7).fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
    QVERIFY(writeFile(f.storage->PagesSourceCodeDirecotry() + "/video.bin", bytes));
    m_acquisition.reset();
    const QString caseFolder = f.storage->CaseDirecotry();
    // True once a staging folder exists or, with withFile, once the first one found also holds a
    // file. This tells "staging created" from "report staged".
    const auto staged = [&](bool withFile) {
        const QStringList staging = QDir(caseFolder).entryList(
            {".acquisition-finalize-*"}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
        return !staging.isEmpty()
               && (!withFile
                   || !QDir(caseFolder + '/' + staging.constFirst())
                           .entryList(QDir::Files | QDir::Hidden)
                           .isEmpty());
    };
    // The order must match the list of moments below, which supplies the index: "report staged" is
    // at 2 and so picks staged(true). A new named row needs an entry at the same place in both.
    const std::function<bool()> conditions[] = {
        [&] { return QFileInfo::exists(f.archive()); },
        [&] { return staged(false); },
        [&] { return staged(true); },
        [&] { return QFileInfo::exists(f.summary()); },
    };
    const QStringList moments = {"archive published", "staging created", "report staged",
                                 "summary published"};
    ChildCommand child;
    child.program = QCoreApplication::applicationFilePath();
    // main() reads these by position: the marker is argument 1, the mode 2 and the data folder 3.
    child.arguments = {childMarker, "flow", f.dataFolder()};
    child.timeoutMs = 60000;
    const KilledRun run = moment == "after"
                              ? runAndKillAfter(child, delayMs)
                              : runAndKillWhen(child, conditions[moments.indexOf(moment)]);
    QVERIFY2(!run.timedOut, run.output.constData());
    // With a plain delay the child may finish before the kill, which is an acceptable outcome.
    // With a named moment it must really have been killed, or the row would not test that step.
    if (moment != "after")
        QVERIFY2(run.killed, run.output.constData());

    QVERIFY2(packageAndFinalize(f), qPrintable(moment));
    QCOMPARE(leftovers(f), QStringList());
    // The trailing wildcard also catches names that extend the archive's own, such as a partial or
    // replaced copy, so exactly one entry may match.
    QCOMPARE(QDir(caseFolder).entryList({QFileInfo(f.archive()).fileName() + '*'},
                                        QDir::AllEntries | QDir::Hidden | QDir::System),
             QStringList{QFileInfo(f.archive()).fileName()});
    QCOMPARE(sevenZip({"t", "-p", f.archive()}), 0);
    reviewEvidenceList();
    reviewKeptFiles();
}

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    // The child branch comes before the test object, so no test or timestamp service is set up in
    // the child. value() gives an empty string for a missing argument, so a normal start falls
    // through to the tests.
    if (arguments.value(1) == childMarker && arguments.value(2) == QLatin1String("flow")) {
        AcquisitionFixture fixture(arguments.value(3));
        return packageAndFinalize(fixture) ? 0 : 1;
    }
    TestPackagingEndToEnd test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_packagingendtoend.moc"
