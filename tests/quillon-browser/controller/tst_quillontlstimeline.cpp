/*
 * Runs the controller against local TLS servers with certificates made for the test, and compares
 * what the certificate timeline stores and shows with values computed separately by openssl,
 * sha256sum and the sqlite3 program. main() points HOME at a temporary folder, and initTestCase()
 * puts the test root into its trust database before the first page loads. Both larger cases open a
 * session with collection on and replay the same five loads through loadTheEndpoints(); one then
 * ends the session and reads the SQLite artifact, the other reads the rows of the live panel. The
 * servers live across cases, so the first endpoint has to be put back on its first leaf.
 */
#include "controller/quillon.h"
#include "process/startup/configuration.h"
#include "traffic/timelines/tlscertificatetimelinerecorder.h"

#include "enginebridge/devtoolssessionregistry.h"

#include "enginetestsupport.h"
#include "localhttpserver.h"
#include "chaintlsserver.h"
#include "quillonfixture.h"
#include "sessionloop.h"
#include "signalwait.h"
#include "sqlite3program.h"
#include "testcertificateauthority.h"
#include "testfiles.h"

#include "session/storage.h"

#include "qmlmodels/sortfilterproxymodel.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlExpression>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// The home of the whole test: its NSS database trusts the test's root, so the
// engine accepts the servers' chains as a browser of the investigator would.
QTemporaryDir &testHome()
{
    // Created on the first call and kept until the program exits, so main(), the certificate
    // authority and the engine share one folder.
    static QTemporaryDir home;
    return home;
}

// "<name>.der" beside the certificate, as openssl writes it; its SHA-256 by sha256sum.
struct CertificateFile
{
    QByteArray der;
    QString sha256;
};

// What "openssl x509" reads from a PEM text: the lower-case fingerprint of the digest.
QString pemFingerprint(const QByteArray &pem, const QString &digest)
{
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {"x509", "-noout", "-fingerprint", QLatin1Char('-') + digest});
    openssl.write(pem);
    // Ends the input, so openssl is not left waiting for more. Empty text is returned on a timeout
    // or a failed run, which then differs from the stored fingerprint in the comparison.
    openssl.closeWriteChannel();
    if (!openssl.waitForFinished(30000) || openssl.exitCode() != 0)
        return {};
    // The output has the form "sha256 Fingerprint=AB:CD:EF". The part after the equals sign,
    // without colons and in lower case, is "abcdef", the form in which the artifact stores
    // digests.
    const QString line = QString::fromLatin1(openssl.readAllStandardOutput()).trimmed();
    return line.section(QLatin1Char('='), 1).remove(QLatin1Char(':')).toLower();
}

// The chain digest of the timeline: per certificate its length (8 bytes, big
// endian) and its DER.
QString chainDigest(const QList<QByteArray> &ders)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const QByteArray &der : ders) {
        // A DER of 300 bytes (0x012c) gives 00 00 00 00 00 00 01 2c: the lowest byte goes to index
        // 7 and the next to index 6. The prefix makes the borders between certificates part of the
        // digest, so moving bytes from one certificate to its neighbour changes the result.
        QByteArray length(8, '\0');
        for (int i = 0; i < 8; ++i)
            length[7 - i] = char((quint64(der.size()) >> (8 * i)) & 0xff);
        hash.addData(length);
        hash.addData(der);
    }
    return QString::fromLatin1(hash.result().toHex());
}

QStringList custodyRows(const QuillonFixture &fixture)
{
    // In SQL, joining NULL to text gives NULL for the whole row, so a missing file name is turned
    // into empty text first. Each row comes back as one string with | between its columns.
    return runSqlite3(fixture.databasePath(),
                      QStringLiteral("SELECT Event_Type || '|' || Event_Description || '|' || "
                                     "ifnull(Evidence_Filename, '') FROM ChainOfCustody "
                                     "ORDER BY ID"));
}

// The fixture's session opened with certificate collection on; the recorder it publishes.
TlsCertificateTimelineRecorder *openCollecting(QuillonFixture &fixture)
{
    // Has to be set before open(), which decides whether a recorder is published. The cast gives
    // null if the property holds no recorder, so callers check the result.
    fixture.configuration()->certificatesCollectionEnabled = true;
    fixture.open();
    const QVariant published =
        fixture.engine()->rootContext()->contextProperty("tlsCertificateTimeline");
    return qobject_cast<TlsCertificateTimelineRecorder *>(published.value<QObject *>());
}

} // namespace

// The controller with the program's certificate timeline: every https load of
// both views reaches the artifact, classified per view, host and port, with the
// chain the engine verified byte for byte, and the sealed file is registered.
class TestQuillonTlsTimeline : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void publishedOnlyWhenCollecting_data();
    void publishedOnlyWhenCollecting();
    void sessionRecordsEveryChainAndRegistersTheArtifact();
    void livePanelShowsTheEngineLoads();

private:
    bool serveFirst(const QString &leaf, const QString &intermediate);
    bool loadTheEndpoints(Quillon *quillon, EngineTestSupport::View &main,
                          EngineTestSupport::View &split, TlsCertificateTimelineRecorder *recorder);
    CertificateFile certificateFile(const QString &name);
    bool warmUp(EngineTestSupport::View &view);
    bool loadAndRecord(EngineTestSupport::View &view, const QString &url,
                       TlsCertificateTimelineRecorder *recorder);
    void checkRecords(const QString &artifact, const QString &runId);
    void checkCertificates(const QString &artifact, const QString &runId);
    void checkHonestMembers(const QString &artifact, const QString &runId);

    std::unique_ptr<TestCertificateAuthority> m_authority;
    // Expected DER bytes and SHA-256 by short certificate name, such as "leaf1"; filled once in
    // initTestCase().
    QHash<QString, CertificateFile> m_files;
    ChainTlsServer m_first;  // leaf one under intermediate one, then leaf two under two
    ChainTlsServer m_second; // leaf one under intermediate one, on another port
    LocalHttpServer m_plain;
    // Expected chains in the order leaf, intermediate, root. The order matters twice:
    // chainDigest() hashes in list order, and chain_index in the artifact is used as a position in
    // these lists.
    QList<QByteArray> m_chainOne;
    QList<QByteArray> m_chainTwo;
};

void TestQuillonTlsTimeline::initTestCase()
{
    QVERIFY(testHome().isValid());
    const QString folder = testHome().filePath(QStringLiteral("ca"));
    QVERIFY(QDir().mkpath(folder));
    m_authority = std::make_unique<TestCertificateAuthority>(folder);
    TestCertificateAuthority &ca = *m_authority;
    // The order follows the signatures: the root comes before the intermediates, and each
    // intermediate before its leaf. The chain of && stops at the first failure, so lastError()
    // belongs to the step that failed.
    QVERIFY2(ca.createRoot() && ca.createIntermediate("int1", "Test Intermediate One")
                 && ca.createIntermediate("int2", "Test Intermediate Two")
                 && ca.createLeaf("leaf1", "int1") && ca.createLeaf("leaf2", "int2")
                 && ca.trustRootIn(testHome().path()),
             qPrintable(ca.lastError()));
    for (const char *name : {"root", "int1", "int2", "leaf1", "leaf2"})
        m_files.insert(name, certificateFile(name));
    m_chainOne = {m_files["leaf1"].der, m_files["int1"].der, m_files["root"].der};
    m_chainTwo = {m_files["leaf2"].der, m_files["int2"].der, m_files["root"].der};
    // The server is given a leaf and its intermediate, not the root. The root in the expected
    // chains is added when the engine verifies against its trust database.
    QVERIFY2(m_first.start(ca.certificatePath("leaf1"), ca.keyPath("leaf1"),
                           ca.certificatePath("int1")),
             qPrintable(m_first.lastError()));
    QVERIFY2(m_second.start(ca.certificatePath("leaf1"), ca.keyPath("leaf1"),
                            ca.certificatePath("int1")),
             qPrintable(m_second.lastError()));
    QVERIFY(m_plain.listen());
    m_plain.setResponse("/", 200, "<html><body>plain</body></html>",
                        {{"Content-Type", "text/html"}});

    // The engine trusts the root before any session changes HOME: it reads the
    // NSS database on its first verification.
    EngineTestSupport::View view;
    QVERIFY(EngineTestSupport::waitForBridge());
    // No session is open yet, so this load is not part of any recorded timeline and does not
    // disturb the counts expected later.
    QVERIFY(view.load(QUrl(m_second.url("/?trust")), 60000));
}

void TestQuillonTlsTimeline::cleanupTestCase()
{
    m_first.stop();
    m_second.stop();
}

CertificateFile TestQuillonTlsTimeline::certificateFile(const QString &name)
{
    // Written to a file so that sha256sum computes the expected digest, independent of the hashing
    // in the program. If the DER is missing or cannot be written, both members stay empty.
    const QByteArray der = m_authority->der(name);
    const QString path = testHome().filePath(QStringLiteral("ca/%1.der").arg(name));
    if (der.isEmpty() || !writeFile(path, der))
        return {};
    return {der, sha256sum(path)};
}

void TestQuillonTlsTimeline::publishedOnlyWhenCollecting_data()
{
    QTest::addColumn<bool>("collecting");
    QTest::newRow("collection on") << true;
    QTest::newRow("collection off") << false;
}

void TestQuillonTlsTimeline::publishedOnlyWhenCollecting()
{
    QFETCH(bool, collecting);
    QuillonFixture fixture;
    QVERIFY(fixture.isValid());
    fixture.configuration()->certificatesCollectionEnabled = collecting;
    fixture.open();
    QQmlContext *context = fixture.engine()->rootContext();
    // Distinguishes a property set to null from one that was never published: an unknown name
    // makes the evaluation fail, toBool() then gives false, and the row with collection off fails.
    QQmlExpression isNull(context, nullptr, QStringLiteral("tlsCertificateTimeline === null"));
    QCOMPARE(isNull.evaluate().toBool(), !collecting);
    auto *recorder = qobject_cast<TlsCertificateTimelineRecorder *>(
        context->contextProperty("tlsCertificateTimeline").value<QObject *>());
    QCOMPARE(recorder != nullptr, collecting);
    if (recorder) {
        // The controller is the parent, so the recorder is deleted with it and must not be used
        // after the session's objects are destroyed.
        QCOMPARE(recorder->parent(), fixture.controller());
        QCOMPARE(recorder->sqliteOutputPath(), fixture.storage()->AcquisitionCertificatesDbFile());
        QCOMPARE(recorder->status(), QStringLiteral("recording"));
    }
    fixture.destroy();
}

// The bridge learns a view's session from its first loaded page.
bool TestQuillonTlsTimeline::warmUp(EngineTestSupport::View &view)
{
    // Uses the plain http server, so the page brings no certificate and leaves the recorder's
    // counts alone.
    if (!view.load(QUrl(m_plain.url("/")), 60000))
        return false;
    auto *registry = DevToolsSessionRegistry::instance();
    // The end of the load does not yet mean that the registry knows the session, hence the
    // separate wait for a session that is not empty.
    return SignalWait::until(
        registry, &DevToolsSessionRegistry::viewSessionKnown,
        [&] { return !registry->sessionForView(view.item()).isEmpty(); }, 30000);
}

bool TestQuillonTlsTimeline::loadAndRecord(EngineTestSupport::View &view, const QString &url,
                                           TlsCertificateTimelineRecorder *recorder)
{
    // Read before the load, because the observation may arrive before load() returns. The
    // condition asks for exactly one more: with 2 recorded before, it waits for 3. Waiting here
    // after each load also fixes the order of the records that the checks rely on.
    const quint64 before = recorder->totalObservationCount();
    if (!view.load(QUrl(url), 60000))
        return false;
    return SignalWait::until(recorder, &TlsCertificateTimelineRecorder::countsChanged,
                             [&] { return recorder->totalObservationCount() == before + 1; },
                             30000);
}

// The first endpoint restarted on its port with another leaf and intermediate.
bool TestQuillonTlsTimeline::serveFirst(const QString &leaf, const QString &intermediate)
{
    // The port argument is read before start() runs, so the server comes back where it was. On
    // another port the new leaf would count as a first observation instead of a change.
    return m_first.start(m_authority->certificatePath(leaf), m_authority->keyPath(leaf),
                         m_authority->certificatePath(intermediate), m_first.port());
}

// Both views on the controller and the loads every case reads: the first endpoint twice in
// main and once in split, the second in main, then the first again after its restart with
// the second leaf under the second intermediate.
bool TestQuillonTlsTimeline::loadTheEndpoints(Quillon *quillon, EngineTestSupport::View &main,
                                              EngineTestSupport::View &split,
                                              TlsCertificateTimelineRecorder *recorder)
{
    // The last argument marks the split view. Both views are handed over before their https loads,
    // as the records carry "main" or "split" and are classified separately for each.
    quillon->initBrowser(QVariant::fromValue<QObject *>(main.item()), QVariant(), false);
    quillon->initBrowser(QVariant::fromValue<QObject *>(split.item()), QVariant(), true);
    // The order is part of the contract: with SESSION_START as sequence 1, these loads become
    // sequences 2 to 5 and the one after the restart becomes 6. The checks address records by
    // these numbers, so an added or moved load means changing them as well.
    if (!warmUp(main) || !warmUp(split) || !loadAndRecord(main, m_first.url("/?first"), recorder)
        || !loadAndRecord(main, m_first.url("/?again"), recorder)
        || !loadAndRecord(split, m_first.url("/?split"), recorder)
        || !loadAndRecord(main, m_second.url("/?other-port"), recorder))
        return false;
    if (!serveFirst("leaf2", "int2")) {
        qWarning("%s", qPrintable(m_first.lastError()));
        return false;
    }
    return loadAndRecord(main, m_first.url("/?changed"), recorder);
}

void TestQuillonTlsTimeline::sessionRecordsEveryChainAndRegistersTheArtifact()
{
    QuillonFixture fixture;
    QVERIFY(fixture.isValid());
    TlsCertificateTimelineRecorder *recorder = openCollecting(fixture);
    QVERIFY(recorder);
    Quillon *quillon = fixture.controller();
    const QString artifact = fixture.storage()->AcquisitionCertificatesDbFile();

    EngineTestSupport::View main;
    EngineTestSupport::View split;
    QVERIFY(loadTheEndpoints(quillon, main, split, recorder));
    // First observations are main and split on the first endpoint and main on the second, so 3.
    // The repeat in main is the reobservation, and the load after the restart is the change.
    QCOMPARE(recorder->firstObservedCount(), quint64(3));
    QCOMPARE(recorder->reobservedCount(), quint64(1));
    QCOMPARE(recorder->changedCount(), quint64(1));
    // Both endpoints share one address, so two ports still give a single host.
    QCOMPARE(recorder->hosts(), QStringList{"127.0.0.1"});

    quillon->endSession(0);
    // The loop has to run after endSession(), because the checks below read the finalized state,
    // the custody entry and the finished file.
    QCOMPARE(runSessionLoop(30000), 0);
    QCOMPARE(recorder->status(), QStringLiteral("finalized"));
    QCOMPARE(recorder->sqliteStatus(), QStringLiteral("finalized"));
    QVERIFY(recorder->sqliteFinalized());
    // The custody entry names the file relative to the acquisition: /a/b/c.db in the folder /a/b
    // becomes /c.db, with its leading slash.
    const QString relative =
        QDir::fromNativeSeparators(artifact).remove(fixture.acquisitionFolder());
    QVERIFY2(custodyRows(fixture).contains(
                 "System|Browser TLS certificate database finalized (SQLite)|" + relative),
             qPrintable(custodyRows(fixture).join('\n')));
    // Leftover journal, WAL or shared-memory files would mean that the database was not closed
    // completely, and its content might not be in the one registered file.
    for (const char *suffix : {"-journal", "-wal", "-shm"})
        QVERIFY2(!QFileInfo::exists(artifact + suffix), suffix);

    // Taken while the file holds a single run. The recorder opened further down adds a second one,
    // after which the first row could be either.
    const QStringList runs = runSqlite3(artifact, "SELECT DISTINCT run_id FROM timeline_records");
    QCOMPARE(runs.size(), 1);
    checkRecords(artifact, runs.first());
    checkCertificates(artifact, runs.first());
    checkHonestMembers(artifact, runs.first());

    // A later run on the same file appends under a run id of its own.
    {
        // The inner scope destroys this recorder before the file is read again. It sees no loads,
        // so its run consists of a start and an end record.
        TlsCertificateTimelineRecorder again(artifact, nullptr, 10);
        QVERIFY(again.finalize());
    }
    // The comparison in the first column gives 1 for the session's own run and 0 for the later
    // one, so the later run sorts first. The inner query orders by sequence, so that the joined
    // record types follow the order of recording.
    QCOMPARE(runSqlite3(artifact, "SELECT run_id = '" + runs.first()
                                      + "', group_concat(record_type, ' ') FROM (SELECT * FROM "
                                        "timeline_records ORDER BY run_id, sequence) "
                                        "GROUP BY run_id ORDER BY 1"),
             (QStringList{"0|SESSION_START SESSION_END",
                          "1|SESSION_START TLS_CERTIFICATE_OBSERVATION "
                          "TLS_CERTIFICATE_OBSERVATION TLS_CERTIFICATE_OBSERVATION "
                          "TLS_CERTIFICATE_OBSERVATION TLS_CERTIFICATE_OBSERVATION SESSION_END"}));
    // The metadata describes the file and not a run, so a second run must not add rows to the two
    // already there.
    QCOMPARE(sqlite3Value(artifact, "SELECT count(*) FROM artifact_metadata"), QString("2"));
    fixture.destroy();
}

// The live panel beside both views over the controller's recorder: the engine's loads of
// both endpoints, the first changing its chain, reach it as rows.
void TestQuillonTlsTimeline::livePanelShowsTheEngineLoads()
{
    // The case before this one leaves the first endpoint on leaf2. Without the switch back, the
    // first load would already show the second chain and the later restart would change nothing.
    QVERIFY2(serveFirst("leaf1", "int1"), qPrintable(m_first.lastError()));
    QuillonFixture fixture;
    QVERIFY(fixture.isValid());
    TlsCertificateTimelineRecorder *recorder = openCollecting(fixture);
    QVERIFY(recorder);
    Quillon *quillon = fixture.controller();
    QQmlComponent component(fixture.engine());
    // The alias lets the test reach the panel through a property of the window. The component is
    // created in the fixture's engine, which therefore has to outlive the window.
    component.setData("import QtQuick\nimport 'qrc:/'\nWindow { width: 1280; height: 900\n"
                      "property alias panel: panel\n"
                      "TlsCertificateTimeline { id: panel; anchors.fill: parent } }",
                      QUrl());
    std::unique_ptr<QQuickWindow> window(qobject_cast<QQuickWindow *>(component.create()));
    QVERIFY2(window, qPrintable(component.errorString()));
    auto *panel = window->property("panel").value<QQuickItem *>();
    // Connected before the first load, so the rows have to arrive live instead of being read from
    // a finished timeline.
    panel->setProperty("timeline", QVariant::fromValue<QObject *>(recorder));
    window->show();
    // The window has to be exposed before the test goes on to its list rows and the grabbed image.
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));

    EngineTestSupport::View main;
    EngineTestSupport::View split;
    QVERIFY(loadTheEndpoints(quillon, main, split, recorder));

    // The recorder's count can be ahead of the panel, so the five rows are awaited and not
    // compared at once.
    QTRY_COMPARE_WITH_TIMEOUT(panel->property("filteredCount").toInt(), 5, 10000);
    auto *list = panel->findChild<QQuickItem *>(QStringLiteral("certificateList"));
    QVERIFY(list);
    const QString first = "127.0.0.1:" + QString::number(m_first.port());
    const QString second = "127.0.0.1:" + QString::number(m_second.port());
    const QString one = "TLS 1.3 · Issuer: Test Intermediate One · SHA-256 "
                        + m_files["leaf1"].sha256;
    const QString two = "TLS 1.3 · Issuer: Test Intermediate Two · SHA-256 "
                        + m_files["leaf2"].sha256;
    // One line per load in recording order. The host column holds the address and port that were
    // loaded, while "localhost" is the subject of the leaf, so the two differ although they name
    // the same server.
    const QStringList expected{"FIRST OBSERVED|MAIN|" + first + "|localhost|" + one,
                               "REOBSERVED|MAIN|" + first + "|localhost|" + one,
                               "FIRST OBSERVED|SPLIT|" + first + "|localhost|" + one,
                               "FIRST OBSERVED|MAIN|" + second + "|localhost|" + one,
                               "CHANGED|MAIN|" + first + "|localhost|" + two};
    QStringList rows;
    for (int index = 0; index < int(expected.size()); ++index) {
        QQuickItem *row = nullptr;
        // itemAtIndex() gives null while a row's delegate has not been created, so the call is
        // repeated until an item appears or five seconds have passed.
        QTRY_VERIFY_WITH_TIMEOUT(QMetaObject::invokeMethod(list, "itemAtIndex",
                                                           Q_RETURN_ARG(QQuickItem *, row),
                                                           Q_ARG(int, index))
                                     && row,
                                 5000);
        QStringList cells;
        // Cells are found by object name and joined in this order, which has to match the columns
        // of the expected lines above.
        for (const char *cell :
             {"eventCell", "profileCell", "hostCell", "subjectCell", "connectionCell"})
            cells << row->findChild<QObject *>(cell)->property("text").toString();
        rows << cells.join('|');
    }
    QCOMPARE(rows, expected);
    QCOMPARE(panel->findChild<QObject *>("summaryLine")->property("text").toString(),
             QStringLiteral("5 captured · 3 first observed · 1 reobserved · 1 changed · "
                            "recording"));
    // save() returns false if the folder is missing; main() creates it before the tests start.
    QVERIFY(window->grabWindow().save(QStringLiteral(TEST_ARTIFACTS
                                                     "/tlscertificatetimeline-engine.png")));
    // The window goes first, since it shows the recorder and was created by an engine that belongs
    // to the fixture.
    window.reset();
    fixture.destroy();
}

void TestQuillonTlsTimeline::checkRecords(const QString &artifact, const QString &runId)
{
    // Lists the complete schema apart from SQLite's own objects, so an added table, index or view
    // needs an entry here too.
    QCOMPARE(runSqlite3(artifact, "SELECT type || ':' || name FROM sqlite_master WHERE name "
                                  "NOT LIKE 'sqlite_%' ORDER BY 1"),
             (QStringList{"index:idx_tls_certificates_sha256", "index:idx_tls_records_endpoint",
                          "index:idx_tls_records_fingerprint", "index:idx_tls_records_time",
                          "table:artifact_metadata", "table:timeline_records",
                          "table:tls_certificates", "view:certificate_events"}));
    QCOMPARE(runSqlite3(artifact, "SELECT metadata_key || '=' || metadata_value FROM "
                                  "artifact_metadata ORDER BY 1"),
             (QStringList{"artifact_format=sablonet-tls-certificate-timeline-sqlite",
                          "schema_version=1"}));
    // The schema version is kept in two places, here and in artifact_metadata, and both have to be
    // raised together.
    QCOMPARE(sqlite3Value(artifact, "PRAGMA user_version"), QString("1"));

    const QString leafOne = m_files["leaf1"].sha256;
    const QString leafTwo = m_files["leaf2"].sha256;
    const QString chainOne = chainDigest(m_chainOne);
    const QString chainTwo = chainDigest(m_chainTwo);
    // Filling two of three places leaves %3 open for the previous leaf and chain. one.arg("|")
    // gives "leaf|chain||", that is two empty columns for a first observation; passing a leaf and
    // a chain joined by | gives the four filled columns of the reobservation.
    const QString one = QStringLiteral("%1|%2|%3").arg(leafOne, chainOne);
    const QString first = QString::number(m_first.port());
    const QString second = QString::number(m_second.port());
    // Session records have no endpoint or certificates, so the seven columns after the type are
    // empty. The CHANGED line names the chain last seen by main on the same port, from sequence 3,
    // and not the one from the other port in sequence 5.
    const QStringList expected{
        "1|SESSION_START|||||||",
        "2|main|FIRST_OBSERVED|127.0.0.1|" + first + "|" + one.arg("|"),
        "3|main|REOBSERVED|127.0.0.1|" + first + "|" + one.arg(leafOne + "|" + chainOne),
        "4|split|FIRST_OBSERVED|127.0.0.1|" + first + "|" + one.arg("|"),
        "5|main|FIRST_OBSERVED|127.0.0.1|" + second + "|" + one.arg("|"),
        "6|main|CHANGED|127.0.0.1|" + first + "|" + leafTwo + "|" + chainTwo + "|" + leafOne + "|"
            + chainOne,
        "7|SESSION_END|||||||"};
    QCOMPARE(runSqlite3(artifact,
                        "SELECT sequence, CASE WHEN record_type = 'TLS_CERTIFICATE_OBSERVATION' "
                        "THEN profile_id ELSE record_type END, event_type, host, port, "
                        "leaf_sha256, verified_chain_sha256, previous_leaf_sha256, "
                        "previous_chain_sha256 FROM timeline_records WHERE run_id = '"
                            + runId + "' ORDER BY sequence"),
             expected);
    // The five observations fall into two distinct rows, one per intermediate. typeof() is used
    // because the sqlite3 program prints NULL and empty text alike. Nothing is claimed about a
    // received chain: its length is 0 and its digest NULL, while chain_length follows the verified
    // chain with 3.
    QCOMPARE(runSqlite3(artifact,
                        "SELECT DISTINCT leaf_subject, leaf_issuer, verified_chain_length, "
                        "received_chain_length, chain_length, certificate_has_error, "
                        "typeof(certificate_status), typeof(received_chain_sha256), "
                        "record_json = evidence_json FROM certificate_events ORDER BY 2"),
             (QStringList{"localhost|Test Intermediate One|3|0|3|0|null|null|1",
                          "localhost|Test Intermediate Two|3|0|3|0|null|null|1"}));
    QCOMPARE(sqlite3Value(artifact, "SELECT count(*) FROM timeline_records WHERE "
                                    "record_json <> evidence_json"),
             QString("0"));
}

void TestQuillonTlsTimeline::checkCertificates(const QString &artifact, const QString &runId)
{
    // The result is read line by line, so the line breaks inside the PEM are replaced by ~, a
    // character that PEM text does not contain, and restored below before openssl reads it.
    const QStringList rows =
        runSqlite3(artifact, "SELECT sequence, chain_kind, chain_index, sha256, sha1, der_base64, "
                             "replace(pem, char(10), '~') FROM tls_certificates WHERE run_id = '"
                                 + runId + "' ORDER BY sequence, chain_kind, chain_index");
    // Five loads with three certificates each; the start and end records contribute none.
    QCOMPARE(rows.size(), 5 * 3);
    for (const QString &row : rows) {
        const QStringList columns = row.split('|');
        QCOMPARE(columns.size(), 7);
        // Sequence 6 is the load after the restart, the only one that saw the second leaf and
        // intermediate. The root is the last member of both chains.
        const bool changed = columns.at(0) == "6";
        const QList<QByteArray> &chain = changed ? m_chainTwo : m_chainOne;
        const QStringList names = changed ? QStringList{"leaf2", "int2", "root"}
                                          : QStringList{"leaf1", "int1", "root"};
        const int index = columns.at(2).toInt();
        QCOMPARE(columns.at(1), QString("VERIFIED"));
        // Checked before the index is used, as at() on a list does not accept a position outside
        // it.
        QVERIFY(index >= 0 && index < 3);
        const QByteArray der = QByteArray::fromBase64(columns.at(5).toLatin1());
        QCOMPARE(der, chain.at(index));
        QCOMPARE(columns.at(3), m_files[names.at(index)].sha256);
        const QByteArray pem = columns.at(6).toLatin1().replace('~', '\n');
        // The same digest is now confirmed from two sides: sha256sum over the DER file above, and
        // openssl over the stored PEM here. A PEM that does not match the stored DER would fail at
        // this point.
        QCOMPARE(pemFingerprint(pem, "sha256"), columns.at(3));
        QCOMPARE(pemFingerprint(pem, "sha1"), columns.at(4));
    }
    QCOMPARE(sqlite3Value(artifact, "SELECT count(*) FROM tls_certificates WHERE chain_kind = "
                                    "'RECEIVED'"),
             QString("0"));
    // The leaf's validity as openssl reads it.
    QProcess openssl;
    openssl.start("openssl", {"x509", "-noout", "-startdate", "-enddate", "-in",
                              m_authority->certificatePath("leaf1")});
    QVERIFY(openssl.waitForFinished(30000));
    QStringList dates;
    for (const QString &line : QString::fromLatin1(openssl.readAllStandardOutput()).split('\n')) {
        // A line such as "notBefore=Jan  5 08:00:00 2030 GMT" is cut after the equals sign, and
        // simplified() reduces the double space before a one-digit day to the single one in the
        // pattern.
        QDateTime time =
            QDateTime::fromString(line.section('=', 1).simplified(), "MMM d HH:mm:ss yyyy 'GMT'");
        // The pattern treats GMT as plain text, so the parsed value counts as local time. This
        // sets the zone without shifting the clock, and 08:00:00 stays 08:00:00.000Z. The empty
        // line at the end of the output gives an invalid time and is left out.
        time.setTimeSpec(Qt::UTC);
        if (time.isValid())
            dates << time.toString(Qt::ISODateWithMs);
    }
    // Four observations have this issuer and share one leaf, so they collapse to one row with
    // start and end.
    QCOMPARE(runSqlite3(artifact,
                        "SELECT DISTINCT valid_from_utc || '|' || valid_to_utc FROM "
                        "certificate_events WHERE leaf_issuer = 'Test Intermediate One'"),
             QStringList{dates.join('|')});
}

void TestQuillonTlsTimeline::checkHonestMembers(const QString &artifact, const QString &runId)
{
    // Sequence 2 is the first load in the main view. Unreadable JSON would give an empty object,
    // which the next check catches before its members are read.
    const QJsonObject record =
        QJsonDocument::fromJson(sqlite3Value(artifact, "SELECT record_json FROM "
                                                       "timeline_records WHERE run_id = '"
                                                           + runId + "' AND sequence = 2")
                                    .toUtf8())
            .object();
    QVERIFY(!record.isEmpty());
    // isNull() is false for a member that is absent, so these checks demand that the member is
    // written with an explicit null.
    QVERIFY(record.value("receivedChain").isNull());
    QVERIFY(record.value("receivedChainSha256").isNull());
    QCOMPARE(record.value("verifiedChain").toArray().size(), 3);
    const QJsonObject connection = record.value("connection").toObject();
    QVERIFY(connection.value("certificateStatus").isNull());
    QCOMPARE(connection.value("certificateHasError"), QJsonValue(false));
    QCOMPARE(connection.value("tlsProtocol"), QJsonValue("TLS 1.3"));
    QVERIFY(record.value("committed").isNull());
    // An answered load: no network error.
    QCOMPARE(record.value("netErrorCode"), QJsonValue(0));
    QCOMPARE(record.value("errorPage"), QJsonValue(false));

    // A null alone does not say why there is no value, so such members also have to be named in
    // this list. The reverse holds too: netErrorCode 0 and errorPage false are real answers and
    // must not be listed as unavailable.
    QStringList unavailable;
    for (const QJsonValue &member : record.value("unavailableMembers").toArray())
        unavailable << member.toString();
    for (const char *member : {"receivedChain", "certificateStatus", "encryptedClientHello",
                               "committed", "ocspResponseStatus"})
        QVERIFY2(unavailable.contains(member), member);
    for (const char *member : {"netErrorCode", "errorPage", "verifiedChain", "tlsProtocol"})
        QVERIFY2(!unavailable.contains(member), member);
    // Members computed from other facts are marked as such. certificateHasError has a value,
    // false, and still belongs here.
    QStringList derived;
    for (const QJsonValue &member : record.value("derivedMembers").toArray())
        derived << member.toString();
    for (const char *member : {"publicKeyHashes", "publicKeyHashesSha256", "certificateHasError"})
        QVERIFY2(derived.contains(member), member);
    QVERIFY(record.value("factSource")
                .toString()
                .endsWith("; netErrorCode and errorPage from the load"));
}

int main(int argc, char *argv[])
{
    EngineTestSupport::prepare();
    const auto app = EngineTestSupport::createApplication(argc, argv);
    // Before the engine's first page: the engine reads $HOME/.pki/nssdb.
    if (!testHome().isValid())
        return 1;
    // Set before the first page and before the test object exists. The folder is still without the
    // trusted root at this point; initTestCase() adds it before it loads anything.
    qputenv("HOME", QFile::encodeName(testHome().path()));
    SortFilterProxyModel::registerQmlTypes();
    QDir().mkpath(QStringLiteral(TEST_ARTIFACTS));
    // Declared after the application, so the servers it holds are destroyed while the application
    // still exists.
    TestQuillonTlsTimeline test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_quillontlstimeline.moc"
