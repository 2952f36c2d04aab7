/*
 * Drives the timestamp stage of an evidence finalisation against test servers and checks the
 * outcome it returns, the files it leaves and what it logs. StageSession opens an evidence, writes
 * the archive summary that gets timestamped and builds the run; runStage() then executes the stage
 * on another thread, so open() has to succeed first. StagePaths derives the file names that the
 * tests compare with the outcome. The servers and the authority's default URL outlive a single
 * test, so init() resets the answers and cleanup() undoes a redirected URL.
 */
#include "evidence/recorder/acquisitionevidence.h"
#include "evidence/recorder/finalizationrun.h"
#include "evidence/recorder/timestampstage.h"

#include "controller/quillon.h"
#include "process/startup/configuration.h"

#include "session/fileinfo.h"
#include "session/sessioninfo.h"
#include "session/storage.h"
#include "timestamping/blockchain.h"
#include "timestamping/timestamprequestoptions.h"

#include "evidencesession.h"
#include "logcapture.h"
#include "otherthread.h"
#include "quillonfixture.h"
#include "testfiles.h"
#include "timestampservers.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonObject>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <tuple>

#include <sys/inotify.h>
#include <unistd.h>

namespace {

using Kind = QuillonFixture::Kind;
using ChainAnswer = TimestampServers::ChainAnswer;

const QString EvidenceId = QStringLiteral("E-20261218-041500000UTC");
// Both services report this same status when realtime timestamping is off.
const QString Disabled = QStringLiteral("disabled_by_acquisition_option");
// Part of the stage's warning, matched as a substring. If the stage's wording changes, change it
// here too: the check that it is absent from a good run would go on passing whatever the stage
// logs.
const QString Unavailable =
    QStringLiteral("Blockchain timestamp artifact is unavailable; continuing final package "
                   "creation");

// The timestamp files of one evidence, as the stage names them.
struct StagePaths
{
    // The files stand beside the evidence directory, not in it: for ".../E-1" the summary is
    // ".../E-1-summary.json", the query ".../E-1-summary.json.tsq" and its text
    // ".../E-1-summary.json.tsq_text". The receipt is built from the directory again, with "-json"
    // where the summary has ".json".
    explicit StagePaths(const QString &evidenceDirectory)
        : summary(evidenceDirectory + QStringLiteral("-summary.json")),
          tsq(summary + QStringLiteral(".tsq")), tsqText(tsq + QStringLiteral("_text")),
          tsr(summary + QStringLiteral(".tsr")), tsqValidate(tsq + QStringLiteral("_validate")),
          receipt(evidenceDirectory + QStringLiteral("-summary-json-timestamp.json"))
    {
    }

    // What the authority's half of the stage may leave behind. The summary is its input and the
    // receipt belongs to the blockchain, so neither is listed.
    QStringList freeTsaFiles() const { return {tsq, tsqText, tsr, tsqValidate}; }

    // Members are initialised in the order of declaration, and later ones are built from summary
    // and tsq, so these two must stay ahead of the names derived from them.
    QString summary;
    QString tsq;
    QString tsqText;
    QString tsr;
    QString tsqValidate;
    QString receipt;
};

// Removes a file each time a reader of it has closed it. The service reads its receipt
// back once it has written it: removed then, the receipt was written well and is gone before
// the stage looks.
class RemovedAfterReadBack : public QObject
{
public:
    // Watches the folder instead of the file, because the receipt does not exist yet when the
    // watch begins. The name is kept as encoded bytes, the form in which inotify reports it.
    explicit RemovedAfterReadBack(const QString &path)
        : m_path(path)
        , m_name(QFile::encodeName(QFileInfo(path).fileName()))
        , m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        // IN_CLOSE_NOWRITE reports the closing of a descriptor that was opened for reading only,
        // so the writer's own close does not trigger the removal. On failure the notifier stays
        // null, which watching() reports.
        const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
        if (m_fd < 0 || inotify_add_watch(m_fd, folder.constData(), IN_CLOSE_NOWRITE) < 0)
            return;
        // The notifier fires in the thread that made this object, so files are removed only while
        // that thread handles its events, as it does during runStage().
        m_notifier = std::make_unique<QSocketNotifier>(m_fd, QSocketNotifier::Read);
        connect(m_notifier.get(), &QSocketNotifier::activated, this,
                &RemovedAfterReadBack::readEvents);
    }
    ~RemovedAfterReadBack() override
    {
        // The notifier goes before the descriptor is closed; otherwise it would still be watching
        // a number that is no longer open or has been given to another file.
        m_notifier.reset();
        if (m_fd >= 0)
            ::close(m_fd);
    }

    bool watching() const { return m_notifier != nullptr; }
    int removed() const { return m_removed; }

private:
    // Drains the queue of events. The descriptor is non-blocking, so once the queue is empty
    // read() returns -1 and the loop ends instead of hanging the test's thread.
    void readEvents()
    {
        // inotify writes whole structures into this buffer, so it needs their alignment for the
        // cast below.
        alignas(inotify_event) char buffer[4096];
        ssize_t length = 0;
        while ((length = ::read(m_fd, buffer, sizeof buffer)) > 0) {
            for (const char *at = buffer; at < buffer + length;) {
                const auto *event = reinterpret_cast<const inotify_event *>(at);
                // Events about the folder itself carry no name and have a len of 0. Only a removal
                // that succeeds is counted, so a second event for a file already gone leaves the
                // count alone.
                if (event->len > 0 && m_name == event->name && QFile::remove(m_path))
                    ++m_removed;
                // Records vary in length: len counts the name with its padding of null bytes, so
                // the next record starts after the fixed part plus len.
                at += sizeof(inotify_event) + event->len;
            }
        }
    }

    QString m_path;
    QByteArray m_name;
    int m_fd;
    std::unique_ptr<QSocketNotifier> m_notifier;
    int m_removed = 0;
};

// One evidence whose archive summary exists, in a session of the given kind,
// with a finalisation run standing at the timestamp stage.
class StageSession
{
public:
    // The options are set before open() starts the session. They choose the path through the
    // stage: realtime off skips both services, batch rules out the blockchain only.
    StageSession(Kind kind, bool realtime, bool batch = false) : m_fixture(kind)
    {
        m_fixture.configuration()->realtimeEvidenceTimestamp = realtime;
        m_fixture.configuration()->isBatch = batch;
    }

    bool open(Enums::EvidenceType type)
    {
        if (!m_fixture.isValid())
            return false;
        std::tie(m_controller, m_evidence) = openEvidenceSession(m_fixture, EvidenceId, type);
        const QString none;
        // The run reports a failure through m_ok and m_errorText, which stillOk() reads once the
        // stage is over.
        m_run = std::make_unique<FinalizationRun>(FinalizationContext{
            m_ok, m_errorText, m_userMessage, m_evidence.get(), type, none, true, false, {}, 0,
            false, nullptr, EvidenceId, none, std::nullopt});
        m_run->archiveInfo = std::make_unique<FileInfo>();
        // These bytes are what the authority's response is later verified against. The archive
        // named in them is never created.
        return putFile(paths().summary, R"({"File information": {"File Name": "a.zip"}})");
    }

    // The stage on a thread of its own, as on the pipeline's pool thread,
    // while this thread serves the controller and the test's servers.
    TimestampStageOutcome runStage()
    {
        // The other thread writes into this local variable. After a timeout of two minutes the
        // process is aborted rather than the function left, since the stage could still be writing
        // to the outcome and using the run.
        TimestampStageOutcome outcome;
        if (!runOnOtherThread([&] { outcome = runTimestampStage(*m_run); }, 120000))
            qFatal("the timestamp stage did not return");
        return outcome;
    }

    StagePaths paths() const { return StagePaths(m_fixture.storage()->EvidenceDirectory()); }
    // Nothing else sets it while the stage runs alone.
    QString busyText() const { return m_controller->busyText(); }
    // A missing or failed timestamp must not fail the finalisation, so this is expected to hold
    // after failed services too.
    bool stillOk() const { return m_ok && m_errorText.isEmpty(); }

private:
    QuillonFixture m_fixture;
    Quillon *m_controller = nullptr;
    std::unique_ptr<AcquisitionEvidence> m_evidence;
    bool m_ok = true;
    QString m_errorText;
    QString m_userMessage;
    // Declared last and therefore destroyed first, while the evidence and the result fields it was
    // given still exist.
    std::unique_ptr<FinalizationRun> m_run;
};

QStringList existing(const QStringList &paths)
{
    // exists() follows links and is false for one whose target is gone; the second test makes such
    // a leftover count as well.
    QStringList found;
    for (const QString &path : paths) {
        if (QFileInfo::exists(path) || QFileInfo(path).isSymLink())
            found << path;
    }
    return found;
}

// The manifest entry of path, or an empty object.
QJsonObject manifestEntry(const ProducedArtifactManifest &manifest, const QString &path)
{
    // An empty result means that the path is not listed at all, which differs from an entry whose
    // "exists" is false.
    for (const QJsonValue &entry : manifest.entries) {
        if (entry.toObject().value(QStringLiteral("path")).toString() == path)
            return entry.toObject();
    }
    return {};
}

// A folder with content stands where a file should be removed.
bool blockRemoval(const QString &path)
{
    // The path itself becomes a directory, which removing it as a file cannot delete.
    return putFile(path + QStringLiteral("/inside"), "keeps the folder");
}

} // namespace

class TestTimestampStage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void realtimeOffClearsStaleFiles();
    void realtimeOffWarnsAboutStaleFilesThatStay();
    void validTimestampsJoinThePackage();
    void blockchainNotAllowed_data();
    void blockchainNotAllowed();
    void invalidTimestampLeavesNoFiles_data();
    void invalidTimestampLeavesNoFiles();
    void blockchainStatuses_data();
    void blockchainStatuses();
    void reportedSuccessWithoutReceipt();

private:
    // Started once for all tests. The chain's request log is cleared before each test, while the
    // authority's keeps growing and is compared with m_authorityRequests.
    TimestampServers m_servers;
    QTemporaryDir m_work;
    // Gives the replies that a test wants to choose itself, such as a body that is no timestamp or
    // a late error. It is used only when a test points DefaultUrl at it.
    LocalHttpServer m_otherAuthority;
    QString m_tsaUrl;
    qsizetype m_authorityRequests = 0;
};

void TestTimestampStage::initTestCase()
{
    QVERIFY(m_work.isValid());
    QVERIFY(m_servers.setUp(m_work.path()));
    QVERIFY(m_otherAuthority.listen());
    // Read after setUp(), so that cleanup() goes back to the address in force with the test
    // servers running.
    m_tsaUrl = TimestampRequestOptions::DefaultUrl;
}

void TestTimestampStage::init()
{
    m_servers.setChainAnswer(ChainAnswer::Accept);
    m_servers.tsa().setMode(TestTsa::Mode::Sign);
    m_servers.chain().clearRequests();
    m_authorityRequests = m_servers.tsa().requests().size();
}

void TestTimestampStage::cleanup()
{
    // Runs after a failed test too, where a QVERIFY has returned early, so a redirected URL cannot
    // reach the next test.
    TimestampRequestOptions::DefaultUrl = m_tsaUrl;
}

void TestTimestampStage::realtimeOffClearsStaleFiles()
{
    StageSession session(Kind::Screen, false);
    QVERIFY(session.open(Enums::EvidenceType::Screenshot));
    const StagePaths paths = session.paths();
    QStringList stale = paths.freeTsaFiles();
    stale << paths.receipt;
    for (const QString &path : stale)
        QVERIFY(writeFile(path, "from an earlier run"));

    const TimestampStageOutcome outcome = session.runStage();

    QVERIFY(existing(stale).isEmpty());
    QCOMPARE(m_servers.tsa().requests().size(), m_authorityRequests);
    QVERIFY(m_servers.chain().requests().isEmpty());
    QVERIFY(!outcome.services.ran);
    QCOMPARE(outcome.freeTsaStatus, Disabled);
    QCOMPARE(outcome.blockchainStatus, Disabled);
    QVERIFY(outcome.optionalMembers.isEmpty());
    // Completed does not mean timestamped: with the service switched off nothing is left to do, so
    // this is true while blockchainSuccess is false.
    QVERIFY(outcome.blockchainCompleted);
    QVERIFY(!outcome.blockchainSuccess);
    QVERIFY(!outcome.invalidArtifactCleanupAttempted);
    QCOMPARE(outcome.freeTsaManifest.producedCount, 0);
    QCOMPARE(outcome.blockchainManifest.producedCount, 0);
    for (const qint64 duration : {outcome.stageNs, outcome.parallelWindowNs,
                                  outcome.freeTsaPreflightNs, outcome.blockchainPreflightNs})
        QCOMPARE(duration, 0);
    // The progress text of the timestamping is not shown when there is nothing to wait for.
    QVERIFY(session.busyText().isEmpty());
    QCOMPARE(outcome.summary, paths.summary);
    QVERIFY(session.stillOk());
}

void TestTimestampStage::realtimeOffWarnsAboutStaleFilesThatStay()
{
    StageSession session(Kind::Screen, false);
    QVERIFY(session.open(Enums::EvidenceType::Screenshot));
    const StagePaths paths = session.paths();
    QVERIFY(blockRemoval(paths.tsr));
    QVERIFY(blockRemoval(paths.receipt));
    LogCapture log;

    const TimestampStageOutcome outcome = session.runStage();

    const QStringList freeTsa = log.messagesContaining(
        "Realtime evidence timestamping is disabled, but stale FreeTSA artifacts could not be "
        "removed");
    QCOMPARE(freeTsa.size(), 1);
    // Only the response is stuck, yet the warning has to carry the query's path as well.
    QVERIFY(freeTsa.constFirst().contains(paths.tsq));
    QVERIFY(freeTsa.constFirst().contains(paths.tsr));
    const QStringList chain = log.messagesContaining(
        "Realtime evidence timestamping is disabled, but a stale blockchain artifact could not "
        "be removed");
    QCOMPARE(chain.size(), 1);
    QVERIFY(chain.constFirst().contains(paths.receipt));
    // Nothing stops: the statuses are those of a run without timestamps.
    QCOMPARE(outcome.freeTsaStatus, Disabled);
    QCOMPARE(outcome.blockchainStatus, Disabled);
    QVERIFY(outcome.optionalMembers.isEmpty());
    QVERIFY(session.stillOk());
}

void TestTimestampStage::validTimestampsJoinThePackage()
{
    StageSession session(Kind::Screen, true);
    QVERIFY(session.open(Enums::EvidenceType::Screenshot));
    const StagePaths paths = session.paths();
    LogCapture log;

    const TimestampStageOutcome outcome = session.runStage();

    QVERIFY(outcome.services.ran);
    // The text form of the query sits between the query and the response.
    QCOMPARE(outcome.optionalMembers,
             QStringList({paths.receipt, paths.tsq, paths.tsqText, paths.tsr}));
    QVERIFY(m_servers.verifiedByOpenssl(paths.summary, paths.tsr));
    // The best status this stage can give the authority's files: they are valid, but the package
    // they go into has yet to be made.
    QCOMPARE(outcome.freeTsaStatus, QStringLiteral("pending_final_package"));
    QCOMPARE(outcome.blockchainStatus, QStringLiteral("success"));
    QVERIFY(outcome.blockchainSuccess);
    QVERIFY(outcome.blockchainCompleted);
    QVERIFY(outcome.freeTsaJoined);
    QVERIFY(outcome.blockchainJoined);
    QVERIFY(!outcome.invalidArtifactCleanupAttempted);
    QVERIFY(log.messagesContaining(Unavailable).isEmpty());

    QCOMPARE(outcome.freeTsaManifest.packagedPaths,
             QStringList({paths.tsq, paths.tsqText, paths.tsr}));
    // The validation's scratch query is listed, gone and never meant for the package.
    const QJsonObject scratch = manifestEntry(outcome.freeTsaManifest, paths.tsqValidate);
    // Must come before the next check: for a path that is not listed, "exists" would read as false
    // too and prove nothing.
    QVERIFY(!scratch.isEmpty());
    QVERIFY(!scratch.value(QStringLiteral("exists")).toBool());
    QCOMPARE(outcome.blockchainManifest.packagedPaths, QStringList{paths.receipt});

    QCOMPARE(session.busyText(), QStringLiteral("Timestamp..."));
    QVERIFY(outcome.parallelWindowNs > 0);
    QVERIFY(outcome.stageNs >= outcome.parallelWindowNs);
    QVERIFY(session.stillOk());
}

void TestTimestampStage::blockchainNotAllowed_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<Enums::EvidenceType>("type");
    QTest::addColumn<bool>("batch");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("receiptText");
    QTest::newRow("mail") << Kind::Mail << Enums::EvidenceType::Mail << false << "disabled_mail"
                          << "Blockchain Timestamp of Evidence is disable for Mail "
                             "acquisitions. Refer to Acquisition Timestamp.";
    QTest::newRow("batch") << Kind::Screen << Enums::EvidenceType::Screenshot << true
                           << "disabled_batch"
                           << "Blockchain Timestamp of Evidence is disable for Bulk "
                              "acquisitions. Refer to Acquisition Timestamp.";
}

// No blockchain request; the authority's timestamp is made all the same, and
// the receipt only says why there is none.
void TestTimestampStage::blockchainNotAllowed()
{
    QFETCH(Kind, kind);
    QFETCH(Enums::EvidenceType, type);
    QFETCH(bool, batch);
    QFETCH(QString, status);
    QFETCH(QString, receiptText);
    StageSession session(kind, true, batch);
    QVERIFY(session.open(type));
    const StagePaths paths = session.paths();

    const TimestampStageOutcome outcome = session.runStage();

    QVERIFY(m_servers.chain().requests().isEmpty());
    QVERIFY(!outcome.blockchainAllowed);
    QCOMPARE(outcome.blockchainStatus, status);
    QVERIFY(!outcome.blockchainSuccess);
    // Being ruled out counts as completed, unlike a request that was made and failed.
    QVERIFY(outcome.blockchainCompleted);
    QVERIFY(readFile(paths.receipt).contains(receiptText.toUtf8()));
    QCOMPARE(outcome.freeTsaStatus, QStringLiteral("pending_final_package"));
    QVERIFY(outcome.optionalMembers.contains(paths.tsr));
    QVERIFY(m_servers.verifiedByOpenssl(paths.summary, paths.tsr));
}

void TestTimestampStage::invalidTimestampLeavesNoFiles_data()
{
    QTest::addColumn<QByteArray>("answer"); // from another authority; empty: the test TSA's
    QTest::addColumn<TestTsa::Mode>("mode");
    QTest::addColumn<QString>("status");
    // The mode plays no part in this row, because a non-empty answer sends the request to the
    // other authority.
    QTest::newRow("answer that does not validate")
        << QByteArray("not a time-stamp reply") << TestTsa::Mode::Sign << "validation_failed";
    QTest::newRow("server error") << QByteArray() << TestTsa::Mode::ServerError << "http_error";
    QTest::newRow("empty answer") << QByteArray() << TestTsa::Mode::EmptyBody
                                  << "empty_response";
}

void TestTimestampStage::invalidTimestampLeavesNoFiles()
{
    QFETCH(QByteArray, answer);
    QFETCH(TestTsa::Mode, mode);
    QFETCH(QString, status);
    m_servers.tsa().setMode(mode);
    if (!answer.isEmpty()) {
        m_otherAuthority.setResponse("/tsr", 200, answer);
        TimestampRequestOptions::DefaultUrl = m_otherAuthority.url(QStringLiteral("/tsr"));
    }
    StageSession session(Kind::Screen, true);
    QVERIFY(session.open(Enums::EvidenceType::Screenshot));
    const StagePaths paths = session.paths();

    const TimestampStageOutcome outcome = session.runStage();

    // The query and its text were made locally, but without a valid response they have to go as
    // well.
    QVERIFY(existing(paths.freeTsaFiles()).isEmpty());
    QCOMPARE(outcome.freeTsaStatus, status);
    QVERIFY(!outcome.freeTsaJoined);
    QVERIFY(outcome.invalidArtifactCleanupAttempted);
    QVERIFY(outcome.invalidArtifactCleanupSucceeded);
    QCOMPARE(outcome.freeTsaManifest.packagedCount, 0);
    // The blockchain's receipt still joins.
    QCOMPARE(outcome.optionalMembers, QStringList{paths.receipt});
    QCOMPARE(outcome.blockchainStatus, QStringLiteral("success"));
    QVERIFY(session.stillOk());
}

void TestTimestampStage::blockchainStatuses_data()
{
    QTest::addColumn<ChainAnswer>("answer");
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("successful");
    QTest::newRow("receipt") << ChainAnswer::Accept << "success" << true;
    QTest::newRow("server error") << ChainAnswer::ServerError << "http_error" << false;
    QTest::newRow("success without receipt")
        << ChainAnswer::EmptySuccess << "invalid_response" << false;
}

// Every answer leaves a receipt that joins: a failure's says what went wrong.
void TestTimestampStage::blockchainStatuses()
{
    QFETCH(ChainAnswer, answer);
    QFETCH(QString, status);
    QFETCH(bool, successful);
    m_servers.setChainAnswer(answer);
    StageSession session(Kind::Mobile, true);
    QVERIFY(session.open(Enums::EvidenceType::Screenshot));
    const StagePaths paths = session.paths();

    const TimestampStageOutcome outcome = session.runStage();

    // One request even for the failing answers: an error is not tried again.
    QCOMPARE(m_servers.chain().requests().size(), 1);
    QVERIFY(outcome.blockchainAllowed);
    QCOMPARE(outcome.blockchainStatus, status);
    QCOMPARE(outcome.blockchainSuccess, successful);
    // Once a request has been made, completed follows success: true for the receipt row, false for
    // both others.
    QCOMPARE(outcome.blockchainCompleted, successful);
    QVERIFY(outcome.blockchainJoined);
    // value(0) gives an empty string for an empty list, so a missing member fails the comparison
    // instead of stopping the program.
    QCOMPARE(outcome.optionalMembers.value(0), paths.receipt);
    QCOMPARE(outcome.blockchainManifest.packagedPaths, QStringList{paths.receipt});
    QCOMPARE(outcome.freeTsaStatus, QStringLiteral("pending_final_package"));
}

// The service answered well, but its receipt is gone before the stage looks
// (the authority's answer is held back until then).
void TestTimestampStage::reportedSuccessWithoutReceipt()
{
    // The stage looks at the files after both services are done. Five seconds leave time for the
    // receipt to be written, read back and removed, and the 503 then leaves no authority files, so
    // the list of members can be expected empty.
    LocalHttpServer::Response late;
    late.status = 503;
    late.delayMs = 5000;
    m_otherAuthority.setResponse("/tsr", late);
    TimestampRequestOptions::DefaultUrl = m_otherAuthority.url(QStringLiteral("/tsr"));
    StageSession session(Kind::Screen, true);
    QVERIFY(session.open(Enums::EvidenceType::Screenshot));
    const StagePaths paths = session.paths();
    // Has to be in place before the stage starts, or the read-back could pass unnoticed.
    RemovedAfterReadBack remover(paths.receipt);
    QVERIFY(remover.watching());
    LogCapture log;

    const TimestampStageOutcome outcome = session.runStage();

    // Shows that the receipt did exist, so the missing file below is not simply one that was never
    // written.
    QCOMPARE(remover.removed(), 1);
    // The service's own result stays a success; only the stage's status is lowered, from what it
    // finds on disk.
    QCOMPARE(outcome.services.blockchain.timing.outcome, QStringLiteral("success"));
    QCOMPARE(outcome.blockchainStatus, QStringLiteral("artifact_missing"));
    QVERIFY(!outcome.blockchainJoined);
    QVERIFY(!outcome.blockchainSuccess);
    QVERIFY(!outcome.blockchainCompleted);
    QVERIFY(outcome.optionalMembers.isEmpty());
    const QStringList warnings = log.messagesContaining(Unavailable);
    QCOMPARE(warnings.size(), 1);
    QVERIFY(warnings.constFirst().contains(paths.receipt));
    // Listed, but not as produced: nothing is there any more.
    const QJsonObject entry = manifestEntry(outcome.blockchainManifest, paths.receipt);
    QVERIFY(!entry.isEmpty());
    QVERIFY(!entry.value(QStringLiteral("exists")).toBool());
    QCOMPARE(outcome.blockchainManifest.producedCount, 0);
}

QTEST_MAIN(TestTimestampStage)
#include "tst_timestampstage.moc"
