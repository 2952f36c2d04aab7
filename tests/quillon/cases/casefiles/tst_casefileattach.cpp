/*
 * Drives CaseFileStore::addFile from start to end on real files and checks the result, the files
 * on disk and the record that listFiles reads back. A run copies the source into a staging folder,
 * packs and verifies it, publishes the summary and then the ZIP, asks for a receipt and may remove
 * the original. Most tests step in through the progress callback: it is called in the middle of a
 * run, so it can change files, start a second run or return false to cancel at a known stage.
 * StepLog records the calls, and CaseFilesFixture supplies the case and its context.
 */
#include "cases/casefiles/casefileslock.h"
#include "cases/casefiles/casefilestore.h"

#include "casefilesfixture.h"
#include "fullfilesystem.h"
#include "lockholder.h"
#include "testfiles.h"
#include "timestampservers.h"

#include <QDir>
#include <QFile>
#include <QFutureWatcher>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QtConcurrent/QtConcurrentRun>

#include <mutex>

namespace {

struct Step
{
    QString stage;
    qint64 done;
    qint64 total;
};

// Every report of a run, from whichever thread makes it.
class StepLog
{
public:
    // Wraps an optional answer in a progress callback; without one the run is told to go on. The
    // callback holds a pointer to this log, so the log must outlive the run it is passed to.
    CaseFileStore::Progress progress(std::function<bool(const Step &)> answer = {})
    {
        return [this, answer](const QString &stage, qint64 done, qint64 total) {
            const Step step{stage, done, total};
            {
                // The lock covers the append alone. The answer runs after it is released, so it
                // may take long, start another run or read steps() without blocking on this mutex.
                std::lock_guard<std::mutex> guard(m_mutex);
                m_steps.append(step);
            }
            return answer ? answer(step) : true;
        };
    }
    QList<Step> steps() const
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_steps;
    }

private:
    mutable std::mutex m_mutex;
    QList<Step> m_steps;
};

// Gives the trimmed standard output; error output is not part of it. A crash is reported as -1, so
// it cannot be mistaken for a tool's own exit code.
QString run(const QString &program, const QStringList &arguments, int *exitCode = nullptr)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(60000);
    if (exitCode)
        *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

QString sha3sum(const QString &path)
{
    // With -r openssl prints the digest first and the file name after it, the layout md5sum uses.
    return toolDigest(QStringLiteral("openssl"), {QStringLiteral("dgst"), QStringLiteral("-sha3-256"), QStringLiteral("-r")}, path);
}

// A missing file or broken JSON gives an empty object, so it surfaces in the caller as values that
// do not match.
QJsonObject jsonOf(const QString &path)
{
    return QJsonDocument::fromJson(readFile(path)).object();
}

// The names start with a dot, so they are listed only with QDir::Hidden. AllEntries makes a stray
// file of that name count as a leftover too.
QStringList stagingFolders(const QString &root)
{
    return QDir(root).entryList({QStringLiteral(".case-file-stage-*")},
                                QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

// Gives an empty string when the record has no blockchain map, which matches none of the statuses
// expected here.
QString receiptStatus(const QVariantMap &record)
{
    return record.value(QStringLiteral("blockchain")).toMap().value(QStringLiteral("status")).toString();
}

} // namespace

class TestCaseFileAttach : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void attachesWithServiceReceipt();
    void serviceAnswers_data();
    void serviceAnswers();
    void reportsStagesInOrder();
    void refusesOrStops_data();
    void refusesOrStops();
    void receiptOutcomes_data();
    void receiptOutcomes();
    void secondOperationIsRefused_data();
    void secondOperationIsRefused();
    void removesTheOriginalOnlyUnchanged_data();
    void removesTheOriginalOnlyUnchanged();
    void lonelySummaryGoesOnlyWhileItIsTheRunsOwn_data();
    void lonelySummaryGoesOnlyWhileItIsTheRunsOwn();
    void refusesWhatWouldNotFit();

private:
    // Made before any thread starts: entering a mount namespace needs one.
    std::unique_ptr<FullFileSystem> m_small;
    QString source(CaseFilesFixture &fixture, const QString &name, const QByteArray &bytes);
};

// QtTest calls this once, ahead of the test functions that use QtConcurrent.
void TestCaseFileAttach::initTestCase()
{
    m_small = std::make_unique<FullFileSystem>();
}

// Puts the sources in a folder of their own beside the case, so a test can list that folder to see
// whether an original is gone.
QString TestCaseFileAttach::source(CaseFilesFixture &fixture, const QString &name,
                                   const QByteArray &bytes)
{
    const QString path = fixture.root() + QStringLiteral("/sources/") + name;
    // QVERIFY leaves with a plain return, which a function returning a string cannot use, so a
    // failed write ends the program instead.
    if (!putFile(path, bytes))
        qFatal("could not write the source");
    return path;
}

// The whole road: package, published summary, receipt from the service on
// 127.0.0.1, each checked with the stock tools.
void TestCaseFileAttach::attachesWithServiceReceipt()
{
    CaseFilesFixture fixture;
    TimestampServers servers;
    QVERIFY(servers.setUp(fixture.root()));
    // Filled through the callback while the run is under way and read only after it has finished;
    // it has to live until then.
    QByteArray returned;
    CaseFileStore::Context context = fixture.context();
    context.submitBlockchain = CaseFilesFixture::serviceCallback(&returned);
    // The size is chosen to show the unit: 12345678 bytes are 12.35 when divided by a million, but
    // 11.77 when divided by 1048576. The summary is checked for 12.35MB below.
    QByteArray bytes(12345678, 'r');
    bytes[100] = 'x';
    const QString original = source(fixture, QStringLiteral("report.pdf"), bytes);
    QFutureWatcher<CaseFileStore::Result> watcher;
    // Connected before setFuture, so the end of even a very short run is not missed. The run works
    // in a pool thread while wait() keeps this thread's event loop going.
    QSignalSpy finished(&watcher, &QFutureWatcherBase::finished);
    watcher.setFuture(QtConcurrent::run([context, original] {
        return CaseFileStore::addFile(context, QUrl::fromLocalFile(original),
                                      QStringLiteral("from the mail"), false, {});
    }));
    QVERIFY(finished.wait(120000));
    const CaseFileStore::Result result = watcher.result();
    QVERIFY2(result.success, qPrintable(result.error));
    QCOMPARE(result.warning, QString());

    const QString zip = fixture.filePath(QStringLiteral("report.pdf.zip"));
    const QString summaryPath = fixture.filePath(QStringLiteral("report.pdf-summary.json"));
    QCOMPARE(fixture.entries(), (QStringList{QStringLiteral("report.pdf-summary.json"),
                                             QStringLiteral("report.pdf.bchain.json"),
                                             QStringLiteral("report.pdf.zip")}));
    QStringList packed = run(QStringLiteral("unzip"), {QStringLiteral("-Z1"), zip}).split(u'\n');
    // The order of entries within the ZIP is not part of the check, only their names.
    packed.sort();
    QCOMPARE(packed, (QStringList{QStringLiteral("payload/report.pdf"), QStringLiteral("report.pdf-summary.json")}));
    int tested = -1;
    run(QStringLiteral("unzip"), {QStringLiteral("-tq"), zip}, &tested);
    QCOMPARE(tested, 0);

    const QByteArray summaryText = readFile(summaryPath);
    QStringList keys;
    // QJsonObject sorts its keys, so it cannot tell in which order the file has them. The raw text
    // can: a line with exactly four spaces before the quote is a top-level key, and deeper keys
    // are indented further and do not match.
    const QRegularExpression topKey(QStringLiteral("^    \"([^\"]+)\""), QRegularExpression::MultilineOption);
    for (auto match = topKey.globalMatch(QString::fromUtf8(summaryText)); match.hasNext();)
        keys.append(match.next().captured(1));
    QCOMPARE(keys, (QStringList{QStringLiteral("Added at UTC"), QStringLiteral("Case Information"),
                                QStringLiteral("Comment"), QStringLiteral("File information"),
                                QStringLiteral("Original file information")}));
    const QJsonObject summary = jsonOf(summaryPath);
    QVERIFY(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}Z$"))
                .match(summary.value(QStringLiteral("Added at UTC")).toString()).hasMatch());
    QCOMPARE(summary.value(QStringLiteral("Case Information")).toObject(),
             (QJsonObject{{QStringLiteral("Added by"), QStringLiteral("Ada Investigator")},
                          {QStringLiteral("Case ID"), QStringLiteral("C-1")},
                          {QStringLiteral("File ID"), QStringLiteral("report.pdf")}}));
    // In the published summary "File information" describes the ZIP and "Original file
    // information" the source. The digests are compared with those of separate tools, not with
    // values computed by the code under test.
    const QJsonObject package = summary.value(QStringLiteral("File information")).toObject();
    const QJsonObject copy = summary.value(QStringLiteral("Original file information")).toObject();
    QCOMPARE(package.value(QStringLiteral("File Name")).toString(), QStringLiteral("report.pdf.zip"));
    QCOMPARE(package.value(QStringLiteral("SHA2_256 HASH")).toString(), sha256sum(zip));
    QCOMPARE(package.value(QStringLiteral("MD5 HASH")).toString(), toolDigest(QStringLiteral("md5sum"), {}, zip));
    QCOMPARE(package.value(QStringLiteral("SHA3_256 HASH")).toString(), sha3sum(zip));
    QCOMPARE(package.value(QStringLiteral("File Size (in bytes)")).toString(), QString::number(QFileInfo(zip).size()));
    QCOMPARE(copy.value(QStringLiteral("SHA2_256 HASH")).toString(), sha256sum(original));
    QCOMPARE(copy.value(QStringLiteral("MD5 HASH")).toString(), toolDigest(QStringLiteral("md5sum"), {}, original));
    QCOMPARE(copy.value(QStringLiteral("SHA3_256 HASH")).toString(), sha3sum(original));
    QCOMPARE(copy.value(QStringLiteral("File Size (in MB)")).toString(), QStringLiteral("12.35MB"));
    QVERIFY(QRegularExpression(QStringLiteral("^\\d\\d [A-Z][a-z]{2} \\d{4} - \\d\\d:\\d\\d:\\d\\d$"))
                .match(copy.value(QStringLiteral("File Creation Date UTC")).toString()).hasMatch());

    // The summary inside the package is the first one: the original's information only.
    const QString unpacked = fixture.root() + QStringLiteral("/unpacked");
    QCOMPARE(sevenZip({QStringLiteral("x"), zip, QStringLiteral("-o") + unpacked}), 0);
    const QJsonObject inner = jsonOf(unpacked + QStringLiteral("/report.pdf-summary.json"));
    // The inner summary is packed into the ZIP, so it cannot state that ZIP's digest. What it
    // calls "File information" is therefore the block that the published summary calls "Original
    // file information".
    QCOMPARE(inner.value(QStringLiteral("File information")).toObject(), copy);
    QVERIFY(!inner.contains(QStringLiteral("Original file information")));
    QCOMPARE(readFile(unpacked + QStringLiteral("/payload/report.pdf")), bytes);

    // The service is sent the digest of the published summary, not of the ZIP. As the summary
    // contains the ZIP's digests, the receipt covers the package through it.
    const QString digest = sha256sum(summaryPath);
    // A version 5 UUID is computed from its input, so the same summary digest gives the same
    // request ID. Python works it out independently here.
    const QString uuid = run(QStringLiteral("python3"),
                             {QStringLiteral("-c"),
                              QStringLiteral("import uuid,sys; print(uuid.uuid5(uuid.UUID(int=0), sys.argv[1]))"),
                              digest});
    // Exactly one: a successful submission is not repeated.
    QCOMPARE(servers.chain().requests().size(), 1);
    const LocalHttpServer::Request request = servers.chain().requests().first();
    QCOMPARE(QString::fromLatin1(request.header("X-RequestID")), QStringLiteral("CF-") + uuid);
    QCOMPARE(QString::fromLatin1(request.header("X-Hash")), digest);
    QVERIFY(!returned.isEmpty());
    // The receipt is stored byte for byte as it came back, without being parsed and written anew.
    QCOMPARE(readFile(fixture.filePath(QStringLiteral("report.pdf.bchain.json"))), returned);

    // Read from disk with a fresh context, so the record in the result must equal what a later
    // listing shows.
    const QVariantMap record = CaseFileStore::listFiles(fixture.context(), nullptr).first().toMap();
    QCOMPARE(result.record, record);
    QVERIFY(record.value(QStringLiteral("available")).toBool());
    const QVariantMap chain = record.value(QStringLiteral("blockchain")).toMap();
    QCOMPARE(chain.value(QStringLiteral("status")).toString(), QStringLiteral("timestamped"));
    const QVariantMap transaction = chain.value(QStringLiteral("transactions")).toList().first().toMap();
    QCOMPARE(transaction.value(QStringLiteral("id")).toString(), QStringLiteral("tx-a"));
    QCOMPARE(transaction.value(QStringLiteral("url")).toString(), QStringLiteral("https://a/tx-atx-a"));
    // The fourth argument of addFile was false, so the source stays where it was.
    QCOMPARE(QFileInfo::exists(original), true);
    QVERIFY(stagingFolders(fixture.root()).isEmpty());
}

void TestCaseFileAttach::serviceAnswers_data()
{
    QTest::addColumn<TimestampServers::ChainAnswer>("answer");
    QTest::addColumn<QString>("status");
    const QString unavailable = QStringLiteral("unavailable");
    QTest::newRow("accepted") << TimestampServers::ChainAnswer::Accept << QStringLiteral("timestamped");
    QTest::newRow("server error") << TimestampServers::ChainAnswer::ServerError << unavailable;
    // Rejected before it reaches the store, hence "unavailable". In receiptOutcomes a callback
    // hands over such a receipt itself, and the status is "invalid" instead.
    QTest::newRow("another hash") << TimestampServers::ChainAnswer::WrongHash << unavailable;
    QTest::newRow("empty success") << TimestampServers::ChainAnswer::EmptySuccess << unavailable;
}

// What the receipt service answers only decides the receipt's status: the
// file is saved in every case.
void TestCaseFileAttach::serviceAnswers()
{
    QFETCH(TimestampServers::ChainAnswer, answer);
    QFETCH(QString, status);
    CaseFilesFixture fixture;
    TimestampServers servers;
    QVERIFY(servers.setUp(fixture.root()));
    servers.setChainAnswer(answer);
    CaseFileStore::Context context = fixture.context();
    context.submitBlockchain = CaseFilesFixture::serviceCallback(nullptr);
    const QString original = source(fixture, QStringLiteral("memo.txt"), "memo");
    QFutureWatcher<CaseFileStore::Result> watcher;
    QSignalSpy finished(&watcher, &QFutureWatcherBase::finished);
    watcher.setFuture(QtConcurrent::run([context, original] {
        return CaseFileStore::addFile(context, QUrl::fromLocalFile(original), {}, false, {});
    }));
    QVERIFY(finished.wait(60000));
    const CaseFileStore::Result result = watcher.result();
    QVERIFY2(result.success, qPrintable(result.error));
    // The warning is empty exactly when the receipt is good; the other three answers leave success
    // true and add a warning.
    QCOMPARE(result.warning.isEmpty(), status == QLatin1String("timestamped"));
    QCOMPARE(receiptStatus(result.record), status);
    // The receipt file is written even without a usable answer, so the listing can tell
    // "unavailable" from "missing".
    QVERIFY(QFileInfo::exists(fixture.filePath(QStringLiteral("memo.txt.bchain.json"))));
}

void TestCaseFileAttach::reportsStagesInOrder()
{
    CaseFilesFixture fixture;
    // Three MiB and five bytes, 3145733 in all, so the last block is a short one and a total
    // rounded to whole blocks would show.
    const QByteArray bytes(3 * 1048576 + 5, 's');
    const QString original = source(fixture, QStringLiteral("notes.txt"), bytes);
    CaseFileStore::Context context = fixture.context();
    context.submitBlockchain = [](const QString &, const QString &, const QString &, const QString &) {
        return QByteArray();
    };
    StepLog log;
    // The staging folder holds a copy of the file: nobody else may look in.
    QFileDevice::Permissions staging;
    const CaseFileStore::Result result = CaseFileStore::addFile(
        context, QUrl::fromLocalFile(original), {}, true, log.progress([&](const Step &step) {
            const QStringList folders = stagingFolders(fixture.root());
            // Looked at on the first report of the copy, so the folder must be private before the
            // first bytes go into it, not just closed afterwards.
            if (step.stage == QLatin1String("Copying file") && step.done == 0 && folders.size() == 1)
                staging = QFileInfo(fixture.root() + QLatin1Char('/') + folders.first()).permissions();
            return true;
        }));
    QVERIFY2(result.success, qPrintable(result.error));
    // Qt also sets the User bits, which describe the rights of the current user. They are masked
    // out; what remains must be the owner's three bits, so any group or other bit fails.
    QCOMPARE(staging & ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser),
             QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const qint64 size = bytes.size();
    const qint64 zipSize = QFileInfo(fixture.filePath(QStringLiteral("notes.txt.zip"))).size();
    // Stage, its first and its last (done, total).
    const QList<std::tuple<QString, qint64, qint64, qint64, qint64>> expected{
        {QStringLiteral("Copying file"), 0, size, size, size},
        {QStringLiteral("Verifying copied file"), 0, size, size, size},
        {QStringLiteral("Packing file"), 0, 100, 100, 100},
        {QStringLiteral("Verifying package"), 0, 100, 100, 100},
        {QStringLiteral("Verifying archived file"), 0, size, size, size},
        {QStringLiteral("Hashing package"), 0, zipSize, zipSize, zipSize},
        {QStringLiteral("Publishing file"), 0, 2, 1, 2},
        {QStringLiteral("Blockchain timestamp"), 0, 0, 0, 0},
        {QStringLiteral("Checking original before removal"), 0, size, size, size}};
    // The log folded to one entry per run of equal stages: the first pair stays, the last is
    // overwritten. Reports 0, 1048576 and 3145733 of one stage become (0, size, size, size). How
    // many reports come in between does not matter, but a stage that came back later would add an
    // entry and fail.
    QList<std::tuple<QString, qint64, qint64, qint64, qint64>> seen;
    for (const Step &step : log.steps()) {
        if (seen.isEmpty() || std::get<0>(seen.last()) != step.stage)
            seen.append({step.stage, step.done, step.total, step.done, step.total});
        std::get<3>(seen.last()) = step.done;
        std::get<4>(seen.last()) = step.total;
    }
    QCOMPARE(seen, expected);
    // Removal was asked for and the source did not change, so it is gone once the last stage has
    // passed.
    QVERIFY(!QFileInfo::exists(original));
}

void TestCaseFileAttach::refusesOrStops_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("error");
    const QString web = QStringLiteral("Select a local file, not a web URL.");
    QTest::newRow("web address") << QStringLiteral("web") << web;
    QTest::newRow("query") << QStringLiteral("query") << web;
    QTest::newRow("fragment") << QStringLiteral("fragment") << web;
    // Rows whose text ends in a colon and a space get a path appended in the test, because the
    // temporary folder is not known yet here.
    QTest::newRow("inside the case, other letter case")
        << QStringLiteral("inside")
        << QStringLiteral("A file already inside this case cannot be attached or removed as an original.");
    QTest::newRow("linked source") << QStringLiteral("link")
                                   << QStringLiteral("Source file is missing, linked or not a regular file: ");
    // CON is a reserved device name on Windows, even with an extension. The name is refused on
    // other platforms too.
    QTest::newRow("unsupported name") << QStringLiteral("name")
                                      << QStringLiteral("The source filename is not supported or is too long: CON.txt");
    QTest::newRow("name taken in other letter case")
        << QStringLiteral("taken") << QStringLiteral("A case file with this name already exists; it was not replaced: ");
    QTest::newRow("resized while copied") << QStringLiteral("resize")
                                          << QStringLiteral("File size changed while reading: report.pdf");
    QTest::newRow("rewritten while copied")
        << QStringLiteral("rewrite") << QStringLiteral("The source changed during copying; please try again.");
    QTest::newRow("cancelled while packing")
        << QStringLiteral("cancel") << QStringLiteral("Operation cancelled. The original file was preserved.");
    // Stops after the summary has been published but before the ZIP, so the run has to take the
    // summary back to leave the folder as it was.
    QTest::newRow("cancelled while publishing")
        << QStringLiteral("publish") << QStringLiteral("Operation cancelled. The original file was preserved.");
    QTest::newRow("comment too large") << QStringLiteral("comment") << QStringLiteral("The comment is too large.");
}

// A run that fails before publication leaves files as it was, the source
// untouched and no staging folder.
void TestCaseFileAttach::refusesOrStops()
{
    QFETCH(QString, fault);
    QFETCH(QString, error);
    CaseFilesFixture fixture;
    // The case already has one entry, so comparing the listing also shows that a failed run does
    // not disturb existing files.
    QVERIFY(fixture.addEntry(fault == QLatin1String("taken") ? QStringLiteral("report.pdf")
                                                            : QStringLiteral("other.txt"),
                             QStringLiteral("2026-12-15T21:05:31.123Z")));
    // Three whole MiB: when the callback sees 1048576 done, two thirds of the file are still to be
    // read, and a change made then falls in the middle of the copy.
    const QByteArray bytes(3 * 1048576, 'o');
    QString original = source(fixture, fault == QLatin1String("name") ? QStringLiteral("CON.txt")
                                                                     : QStringLiteral("report.pdf"), bytes);
    QUrl url = QUrl::fromLocalFile(original);
    QString comment;
    if (fault == QLatin1String("web"))
        url = QUrl(QStringLiteral("https://example.com/report.pdf"));
    if (fault == QLatin1String("query"))
        url.setQuery(QStringLiteral("x"));
    if (fault == QLatin1String("fragment"))
        url.setFragment(QStringLiteral("y"));
    // The path is the case's own in other letters, so it is refused as inside the case only if the
    // comparison ignores letter case.
    if (fault == QLatin1String("inside"))
        url = QUrl::fromLocalFile(fixture.root() + QStringLiteral("/c-1/files/Other.txt.zip"));
    if (fault == QLatin1String("link")) {
        const QString link = fixture.root() + QStringLiteral("/linked.pdf");
        QVERIFY(QFile::link(original, link));
        url = QUrl::fromLocalFile(link);
        error += link;
    }
    if (fault == QLatin1String("taken")) {
        // The entry is report.pdf and the source now Report.PDF. The error names the existing
        // summary in its own spelling, not in that of the source.
        QVERIFY(QFile::rename(original, fixture.root() + QStringLiteral("/sources/Report.PDF")));
        original = fixture.root() + QStringLiteral("/sources/Report.PDF");
        url = QUrl::fromLocalFile(original);
        error += fixture.filePath(QStringLiteral("report.pdf-summary.json"));
    }
    if (fault == QLatin1String("comment"))
        comment = QString(1048577, u'c');
    // Taken after the fixture entry is added and before the run, as the state a failed run must
    // restore.
    const QStringList before = fixture.entries();
    StepLog log;
    const CaseFileStore::Result result = CaseFileStore::addFile(
        fixture.context(), url, comment, false, log.progress([&](const Step &step) {
            // Appending makes the file longer than the size noted at the start, which the reader
            // notices while it is still reading.
            if (fault == QLatin1String("resize") && step.done == 1048576) {
                QFile grow(original);
                grow.open(QIODevice::Append);
                grow.write("more");
            }
            // Nine bytes are written over the start, in the part already reported as copied. The
            // size stays the same and the rest reads normally, so the change has to be found by
            // looking at the source again.
            if (fault == QLatin1String("rewrite") && step.done == 1048576) {
                QFile same(original);
                same.open(QIODevice::ReadWrite);
                same.write("REWRITTEN");
            }
            // Returning false cancels. Packing is stopped once it has made progress, publishing at
            // step 1 of 2, between the summary and the ZIP.
            return !(fault == QLatin1String("cancel") && step.stage == QLatin1String("Packing file") && step.done > 0)
                   && !(fault == QLatin1String("publish") && step.stage == QLatin1String("Publishing file")
                        && step.done == 1);
        }));
    QVERIFY(!result.success);
    QVERIFY2(result.error == error, qPrintable(result.error));
    QCOMPARE(fixture.entries(), before);
    QVERIFY(stagingFolders(fixture.root()).isEmpty());
    // In two rows the callback itself changes the source, so its bytes are compared only in the
    // others.
    if (fault != QLatin1String("resize") && fault != QLatin1String("rewrite") && QFileInfo::exists(original))
        QCOMPARE(readFile(original), bytes);
}

void TestCaseFileAttach::receiptOutcomes_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("receiptFile");
    QTest::addColumn<QString>("warning");
    const QString unavailable = QStringLiteral("File saved, but its blockchain timestamp is unavailable.");
    // Without a callback no receipt file is written and there is no warning: not asking for a
    // timestamp is no failure.
    QTest::newRow("no callback") << QStringLiteral("none") << QStringLiteral("missing") << false << QString();
    QTest::newRow("empty answer") << QStringLiteral("empty") << QStringLiteral("unavailable") << true << unavailable;
    QTest::newRow("another hash") << QStringLiteral("other") << QStringLiteral("invalid") << true << unavailable;
    QTest::newRow("cancelled") << QStringLiteral("cancel") << QStringLiteral("unavailable") << true << unavailable;
}

// After publication the receipt can only add a warning.
void TestCaseFileAttach::receiptOutcomes()
{
    QFETCH(QString, answer);
    QFETCH(QString, status);
    QFETCH(bool, receiptFile);
    QFETCH(QString, warning);
    CaseFilesFixture fixture;
    // An empty file is a valid source; it goes through the same stages and gets a package like any
    // other.
    const QString original = source(fixture, QStringLiteral("empty.txt"), {});
    CaseFileStore::Context context = fixture.context();
    if (answer != QLatin1String("none"))
        context.submitBlockchain = [answer](const QString &id, const QString &, const QString &, const QString &) {
            if (answer != QLatin1String("other"))
                return QByteArray();
            // The evidence ID is the one the store passed in, so the hash is what gives the
            // receipt away. It has the 64 digits of a SHA-256 but is not the summary's.
            return QJsonDocument(QJsonObject{{QStringLiteral("res1"),
                                              QJsonObject{{QStringLiteral("BlockchainName"), QStringLiteral("Chain A")},
                                                          {QStringLiteral("TransactionID"), QStringLiteral("tx")},
                                                          {QStringLiteral("EvidenceID"), id},
                                                          {QStringLiteral("SubmittedHash"), QString(64, u'0')}}}})
                .toJson();
        };
    StepLog log;
    const CaseFileStore::Result result = CaseFileStore::addFile(
        context, QUrl::fromLocalFile(original), {}, false, log.progress([&](const Step &step) {
            // A cancel at this stage comes too late to undo anything: the file is published, so
            // success stays true and only the receipt is lost.
            return !(answer == QLatin1String("cancel") && step.stage == QLatin1String("Blockchain timestamp"));
        }));
    QVERIFY2(result.success, qPrintable(result.error));
    QCOMPARE(result.warning, warning);
    const QString receipt = fixture.filePath(QStringLiteral("empty.txt.bchain.json"));
    QCOMPARE(QFileInfo::exists(receipt), receiptFile);
    const QVariantMap record = CaseFileStore::listFiles(fixture.context(), nullptr).first().toMap();
    QCOMPARE(receiptStatus(record), status);
    // The record gives the size of the original; the ZIP around it is not empty.
    QCOMPARE(record.value(QStringLiteral("sizeBytes")).toLongLong(), 0);
    QVERIFY(record.value(QStringLiteral("available")).toBool());
    const QJsonObject copy = jsonOf(fixture.filePath(QStringLiteral("empty.txt-summary.json")))
                                 .value(QStringLiteral("Original file information")).toObject();
    // The SHA-256 of zero bytes, as the source has none.
    QCOMPARE(copy.value(QStringLiteral("SHA2_256 HASH")).toString(),
             QStringLiteral("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"));
}

void TestCaseFileAttach::secondOperationIsRefused_data()
{
    QTest::addColumn<bool>("otherProcess");
    QTest::newRow("another thread") << false;
    QTest::newRow("another process") << true;
}

void TestCaseFileAttach::secondOperationIsRefused()
{
    QFETCH(bool, otherProcess);
    CaseFilesFixture fixture;
    const QString first = source(fixture, QStringLiteral("first.txt"), "first");
    const QString second = source(fixture, QStringLiteral("second.txt"), "second");
    const QString busy = QStringLiteral("Another case file operation is already running.");
    LockHolder holder;
    CaseFileStore::Result inner;
    if (otherProcess) {
        // The other process takes the lock on the same path that addFile uses for this case
        // folder, so the refusal has to work across processes.
        QVERIFY(holder.hold(CaseFilesLock::pathFor(fixture.caseFolder())));
        inner = CaseFileStore::addFile(fixture.context(), QUrl::fromLocalFile(second), {}, false, {});
        QVERIFY(holder.kill());
    } else {
        StepLog log;
        const CaseFileStore::Result outer = CaseFileStore::addFile(
            fixture.context(), QUrl::fromLocalFile(first), {}, false, log.progress([&](const Step &step) {
                // The second run starts while the first holds the lock and waits in this callback
                // for result(). The second must fail at once: if it waited for the lock, both
                // would hang. Its error, once set, keeps later reports of the stage from starting
                // another.
                if (step.stage == QLatin1String("Packing file") && inner.error.isEmpty())
                    inner = QtConcurrent::run([&] {
                                return CaseFileStore::addFile(fixture.context(), QUrl::fromLocalFile(second),
                                                              {}, false, {});
                            }).result();
                return true;
            }));
        // Being asked for the lock by someone else does not harm the run that has it.
        QVERIFY(outer.success);
    }
    QCOMPARE(inner.error, busy);
    // The lock is gone with its holder: the next attach goes through.
    const CaseFileStore::Result next =
        CaseFileStore::addFile(fixture.context(), QUrl::fromLocalFile(second), {}, false, {});
    QVERIFY2(next.success, qPrintable(next.error));
}

void TestCaseFileAttach::removesTheOriginalOnlyUnchanged_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("warning");
    QTest::newRow("unchanged") << QString() << QString();
    QTest::newRow("same size and time, other bytes")
        << QStringLiteral("bytes")
        << QStringLiteral("Package saved. Original retained: The original file changed after copying.");
    // This row and the next keep the size of 12 bytes. The rewrite alters the bytes in place; the
    // replacement has the same bytes but is a different file.
    QTest::newRow("rewritten")
        << QStringLiteral("rewrite")
        << QStringLiteral("Package saved. Original retained: The original file changed or was replaced after copying.");
    QTest::newRow("replaced")
        << QStringLiteral("replace")
        << QStringLiteral("Package saved. Original retained: The original file changed or was replaced after copying.");
}

void TestCaseFileAttach::removesTheOriginalOnlyUnchanged()
{
    QFETCH(QString, change);
    QFETCH(QString, warning);
    CaseFilesFixture fixture;
    const QString original = source(fixture, QStringLiteral("scan.png"), "scanned page");
    StepLog log;
    const CaseFileStore::Result result = CaseFileStore::addFile(
        fixture.context(), QUrl::fromLocalFile(original), {}, true, log.progress([&](const Step &step) {
            // The first report of this stage comes after the copy has been verified and before the
            // original is checked for removal, which is the gap under test. Other reports pass, so
            // the change is made once.
            if (step.stage != QLatin1String("Hashing package") || step.done != 0)
                return true;
            if (change == QLatin1String("bytes")) {
                // Same size and modification time to the nanosecond: only the
                // digests can tell.
                const QString times = original + QStringLiteral(".times");
                writeFile(times, {});
                QProcess::execute(QStringLiteral("touch"), {QStringLiteral("-r"), original, times});
                QFile file(original);
                file.open(QIODevice::ReadWrite);
                file.write("SCANNED");
                // Closed before the time is put back; a buffered write that reached the disk later
                // would set a new modification time.
                file.close();
                QProcess::execute(QStringLiteral("touch"), {QStringLiteral("-r"), times, original});
                QFile::remove(times);
            }
            if (change == QLatin1String("rewrite"))
                writeFile(original, "another page");
            if (change == QLatin1String("replace")) {
                writeFile(original + QStringLiteral(".new"), "scanned page");
                // QFile::rename does not overwrite an existing file, so the old one goes first.
                QFile::remove(original);
                QFile::rename(original + QStringLiteral(".new"), original);
            }
            return true;
        }));
    // A retained original is a warning and not an error, because the package is already saved.
    QVERIFY2(result.success, qPrintable(result.error));
    QCOMPARE(result.warning, warning);
    QCOMPARE(QFileInfo::exists(original), !change.isEmpty());
    // Counts hidden files as well, so nothing extra may be left beside the original, such as a
    // renamed copy from the removal.
    QCOMPARE(QDir(fixture.root() + QStringLiteral("/sources")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(),
             change.isEmpty() ? 0 : 1);
}

void TestCaseFileAttach::lonelySummaryGoesOnlyWhileItIsTheRunsOwn_data()
{
    QTest::addColumn<bool>("swapped");
    QTest::newRow("still the run's own") << false;
    QTest::newRow("swapped meanwhile") << true;
}

// A ZIP that appears under the name before the run's own is moved in stops
// the publication; the run takes its summary back only when it is provably
// the one it published.
void TestCaseFileAttach::lonelySummaryGoesOnlyWhileItIsTheRunsOwn()
{
    QFETCH(bool, swapped);
    CaseFilesFixture fixture;
    const QString original = source(fixture, QStringLiteral("a.txt"), "attach me");
    const QString summary = fixture.filePath(QStringLiteral("a.txt-summary.json"));
    const QString zip = fixture.filePath(QStringLiteral("a.txt.zip"));
    StepLog log;
    const CaseFileStore::Result result = CaseFileStore::addFile(
        fixture.context(), QUrl::fromLocalFile(original), {}, false, log.progress([&](const Step &step) {
            // Step 1 of 2: the summary has its final name, the ZIP does not. This is the one
            // moment at which another file can take the ZIP's name and leave the summary alone.
            if (step.stage == QLatin1String("Publishing file") && step.done == 1) {
                writeFile(zip, "someone else's");
                if (swapped) {
                    QFile::remove(summary);
                    writeFile(summary, "{}");
                }
            }
            return true;
        }));
    QVERIFY(!result.success);
    QString expected = QStringLiteral("A case file with this name already exists; it was not replaced: ") + zip;
    // The summary is no longer the one the run wrote, so it is left in place and named on a second
    // line of the error.
    if (swapped)
        expected += QStringLiteral("\nAn incomplete case file entry was left unchanged for recovery: ") + summary;
    QCOMPARE(result.error, expected);
    QCOMPARE(fixture.entries(), swapped ? (QStringList{QStringLiteral("a.txt-summary.json"), QStringLiteral("a.txt.zip")})
                                        : QStringList{QStringLiteral("a.txt.zip")});
    // The other ZIP survives in both rows; publishing does not overwrite a name that has been
    // taken.
    QCOMPARE(readFile(zip), QByteArray("someone else's"));
    QVERIFY(stagingFolders(fixture.root()).isEmpty());
}

// A case on a 64 KiB file system: the room for the copy, the ZIP and the
// verification is asked for before anything is copied.
void TestCaseFileAttach::refusesWhatWouldNotFit()
{
    if (!m_small->available())
        QSKIP(qPrintable(m_small->reason()));
    CaseFilesFixture fixture;
    const QString caseFolder = m_small->filePath(QStringLiteral("C-1"));
    QVERIFY(QDir().mkpath(caseFolder));
    CaseFileStore::Context context = fixture.context();
    // Only the case moves to the small file system; the source stays in the fixture's folder.
    context.caseDirectory = caseFolder;
    // The 1000 bytes would fit many times into 64 KiB. The rule asks for 3 * 1000 + 16 * 1048576 =
    // 16780216 bytes, so it is the fixed reserve that refuses them.
    const QString original = source(fixture, QStringLiteral("a.txt"), QByteArray(1000, 'a'));
    const CaseFileStore::Result result =
        CaseFileStore::addFile(context, QUrl::fromLocalFile(original), {}, false, {});
    QCOMPARE(result.error, QStringLiteral("Insufficient free space for the copy, ZIP and verification "
                                          "(three file copies plus 16 MiB required)."));
    QCOMPARE(m_small->entries(), QStringList{QStringLiteral("C-1")});
    // Holds whether "files" is empty or was not created at all, as QDir::isEmpty is true for a
    // missing folder too.
    QVERIFY(QDir(caseFolder + QStringLiteral("/files")).isEmpty());
}

int main(int argc, char *argv[])
{
    // Asked before the application object and the tests exist. A result of 0 or more ends the
    // process with that code, so a process serving as lock holder does not run the tests; a
    // negative one goes on to them.
    const int held = runLockHolder(argc, argv);
    if (held >= 0)
        return held;
    QCoreApplication app(argc, argv);
    TestCaseFileAttach test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_casefileattach.moc"
