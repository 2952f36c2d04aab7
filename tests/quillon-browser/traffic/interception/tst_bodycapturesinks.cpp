/*
 * Drives the body sinks by hand and checks each outcome on two sides: the row in the store, and
 * the body read back from it into a finalised HAR that a validator script accepts. A typical test
 * registers an exchange with the recorder, delivers chunks through a sink, ends or stops the
 * capture, then compares state, size, digest and error text. The capture state and the recorder
 * are made anew for each test row, while the database and the capture id counter last for the
 * whole run. Rows therefore stay apart in the store only because each takes fresh capture ids.
 */
#include "traffic/har/harrecorder.h"
#include "traffic/interception/acquisitionbodycapturesink.h"
#include "traffic/interception/acquisitionbodychunkreader.h"
#include "traffic/interception/capturekeys.h"
#include "traffic/interception/capturestate.h"

#include "database/acquisitiondatabase.h"

#include "bodycapturedriver.h"
#include "bodystoredatabase.h"
#include "harevents.h"
#include "harvalidation.h"
#include "logcapture.h"
#include "testbodies.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QMutexLocker>
#include <QTest>

#include <limits>
#include <memory>
#include <vector>

namespace {

using Store = RequestResponseBodyStore;
using Driver = BodyCaptureDriver;

// Compared exactly with the stored error text and with the HAR's "_error", so a new wording in the
// capture state has to be made here too.
const QString Stopped = QStringLiteral("body capture stopped during acquisition shutdown");

QUrl urlOf(quint64 captureId)
{
    return QUrl(QStringLiteral("https://site.test/%1").arg(captureId));
}

// The exchange's request id is its capture id, as in its HAR metadata.
BodyCaptureInfo infoOf(quint64 captureId, bool response = true)
{
    return Driver::info(captureId, qint64(captureId), response, urlOf(captureId));
}

// Derived from the same descriptor that the sinks receive, so a lookup and a capture cannot drift
// apart in how they form the key.
Store::BodyKey keyOf(quint64 captureId, bool response)
{
    return bodyKeyOf(infoOf(captureId, response));
}

} // namespace

// Lets the end reason travel through QTest::addColumn and QFETCH, which store their values as meta
// types. The macro has to stand at global scope and before the first use.
Q_DECLARE_METATYPE(BodyCaptureEndReason)

// The body sinks and the capture state over a real captured-traffic store, with
// a real HAR recorder that reads the stored bodies back into a HAR file.
class tst_BodyCaptureSinks : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs initTestCase() once, init() before each test function and again before each of
    // its data rows, and cleanupTestCase() at the end. A slot ending in _data only fills the table
    // of the test it is named after.
    void initTestCase();
    void cleanupTestCase();
    void init();

    void bodyEndsInItsState_data();
    void bodyEndsInItsState();
    void groupedBodyEndsInItsState_data();
    void groupedBodyEndsInItsState();
    void groupHoldsWholeBodiesUntilItsCommit();
    void guardRefusesWithoutTouchingTheStore_data();
    void guardRefusesWithoutTouchingTheStore();
    void refusedChunkLeavesTheCaptureUntouched_data();
    void refusedChunkLeavesTheCaptureUntouched();
    void storeFailureEndsStorageErrorWithFirstError_data();
    void storeFailureEndsStorageErrorWithFirstError();
    void duplicateStartEndsTheFirstCapture();
    void stopEndsEveryActiveCapture();
    void failedFlushAtStopIsReportedOnce();
    void chunkReaderClampsItsReads_data();
    void chunkReaderClampsItsReads();
    void chunkReaderReportsErrors();

private:
    // A new exchange known to the HAR recorder: its request and response metadata.
    quint64 newExchange();
    // Gives a default BodyInfo when the lookup fails. The tests read its id of -1 as "not in the
    // store yet".
    Store::BodyInfo stored(quint64 captureId, bool response) const;
    // Writes the HAR, checks it with har-validator and gives the body object of
    // the exchange: "content" of a response, "postData" of a request.
    // *problem says why the HAR was not written or is not valid.
    QJsonObject harBody(quint64 captureId, bool response, QString *problem);
    void checkHarBody(quint64 captureId, bool response, const QByteArray &bytes,
                      const QString &state, const QString &error);
    // The rows of bodyEndsInItsState_data, each body's end settled as the sinks'
    // worker settles it when the state groups whole bodies.
    void checkBodyEnd(bool grouped);

    // Owns the database for the whole run. The tests that need a database missing or closed change
    // only the pointer in m_state, so that this one stays usable for the rows after them.
    BodyStoreDatabase m_store;
    QSharedPointer<AcquisitionDatabase> m_database;
    Driver::State m_state;
    std::shared_ptr<HarRecorder> m_har;
    QString m_harPath;
    // Never reset, since the rows share one database and a reused id would meet the body of an
    // earlier row. Code that takes ids without newExchange() must advance it as well.
    quint64 m_nextCapture = 1000;
};

// A failure here makes Qt Test skip the test functions, so they can rely on an open database.
void tst_BodyCaptureSinks::initTestCase()
{
    QString error;
    QVERIFY2(m_store.open(&error), qPrintable(error));
    m_database = m_store.database();
}

void tst_BodyCaptureSinks::cleanupTestCase()
{
    // The state and this object each hold a reference to the database; both are dropped before the
    // store closes.
    m_state.reset();
    m_database.reset();
    m_store.close();
}

// A fresh state for each row undoes what the last one left behind: a stopped capture, a database
// pointer that was reset, or grouping switched on.
void tst_BodyCaptureSinks::init()
{
    m_state = Driver::stateOver(m_database);
    // The file is named after the next free id, so rows that take an id write to different files:
    // har-1000.har, then har-1001.har.
    m_harPath = m_store.filePath(QStringLiteral("har-%1.har").arg(m_nextCapture));
    m_har = std::make_shared<HarRecorder>(m_harPath, QStringLiteral("Sablonet"),
                                          QStringLiteral("4.2.0"));
    m_state->harRecorder = m_har;
}

// Records both halves of the exchange before any body arrives. The method is POST so that the
// entry can carry a request body as well as a response body.
quint64 tst_BodyCaptureSinks::newExchange()
{
    const quint64 captureId = m_nextCapture++;
    const QString id = QString::number(captureId);
    m_har->recordRequest(HarEvents::request(id, 0, captureId, urlOf(captureId).toString(),
                                            QStringLiteral("POST")));
    m_har->recordResponse(HarEvents::response(id, 0, captureId));
    return captureId;
}

Store::BodyInfo tst_BodyCaptureSinks::stored(quint64 captureId, bool response) const
{
    const Store::BodyInfoResult info =
        m_database->requestResponseBodyInfo(keyOf(captureId, response));
    return info.code == Store::ErrorCode::Ok ? info.info : Store::BodyInfo();
}

// Finalises the recorder on every call. Tests with several captures call this once for each of
// them on the same recorder, so they also rely on finalize() being repeatable with the same
// bodies.
QJsonObject tst_BodyCaptureSinks::harBody(quint64 captureId, bool response, QString *problem)
{
    // Set before finalize(), which needs the reader to fetch the body bytes from the store.
    m_har->setBodyChunkReader(std::make_shared<AcquisitionBodyChunkReader>(m_database));
    const HarRecorder::Result result = m_har->finalize();
    *problem = result.ok ? HarValidation::errors(QStringLiteral(HAR_VALIDATE_SCRIPT), m_harPath)
                         : result.error;
    // Qt's JSON values turn into empty objects and arrays when a key is absent, so a HAR without
    // entries simply skips the loop.
    const QJsonArray entries =
        HarEvents::readDocument(m_harPath).value("log").toObject().value("entries").toArray();
    for (const QJsonValue &entry : entries) {
        const QJsonObject request = entry.toObject().value("request").toObject();
        if (request.value("url").toString() != urlOf(captureId).toString())
            continue;
        const QJsonObject answer = entry.toObject().value("response").toObject();
        return response ? answer.value("content").toObject()
                        : request.value("postData").toObject();
    }
    // An exchange that is not in the HAR gives an empty object, and the caller's comparison of
    // "_captureState" then fails on an empty string.
    return {};
}

// A failed check returns from this helper only: the test is marked as failed, but its caller
// carries on with the next statement.
void tst_BodyCaptureSinks::checkHarBody(quint64 captureId, bool response, const QByteArray &bytes,
                                        const QString &state, const QString &error)
{
    QString problem;
    const QJsonObject body = harBody(captureId, response, &problem);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    QCOMPARE(body.value("_captureState").toString(), state);
    QCOMPARE(body.value("_capturedSize").toInteger(), bytes.size());
    QCOMPARE(body.value("_error").toString(), error);
    if (bytes.isEmpty() && state == QLatin1String("storage-error")) {
        QVERIFY(!body.contains("text"));
        return;
    }
    // The text is base64 in the HAR, so the comparison is byte for byte. For an empty body the
    // decoded text is empty too, and the digest must still be there as that of zero bytes.
    QCOMPARE(QByteArray::fromBase64(body.value("text").toString().toLatin1()), bytes);
    QCOMPARE(body.value("_sha256").toString().toLatin1(), TestBodies::sha256(bytes).toHex());
}

// "size" is the number of bytes delivered and "total" the count given at the end of the capture.
// They are separate columns because several rows make them disagree.
void tst_BodyCaptureSinks::bodyEndsInItsState_data()
{
    QTest::addColumn<bool>("response");
    QTest::addColumn<int>("size");
    QTest::addColumn<BodyCaptureEndReason>("reason");
    QTest::addColumn<qint64>("netError");
    QTest::addColumn<quint64>("total");
    QTest::addColumn<bool>("finished");
    QTest::addColumn<QString>("engineText");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("error");

    using R = BodyCaptureEndReason;
    // 2^63, that is 9223372036854775807 + 1, the first total that no longer fits a qint64. The sum
    // is done in quint64, as the signed one would overflow.
    const quint64 beyond = quint64(std::numeric_limits<qint64>::max()) + 1;
    const QString tooLarge = QStringLiteral("captured body byte count exceeds qint64");
    // A chunk holds at most 65536 bytes, so 150000 bytes cannot go in two: 2 * 65536 is 131072,
    // which leaves 18928 for a third.
    QTest::newRow("complete response over three chunks")
        << true << 150000 << R::Complete << qint64(0) << quint64(150000) << true << QString()
        << "complete" << QString();
    QTest::newRow("complete request") << false << 1000 << R::Complete << qint64(0)
                                      << quint64(1000) << true << QString() << "complete"
                                      << QString();
    QTest::newRow("complete, no bytes") << true << 0 << R::Complete << qint64(0) << quint64(0)
                                        << true << QString() << "complete" << QString();
    // A redirect is a regular end of its body, so it gives the same state as Complete and no error
    // text.
    QTest::newRow("redirect as complete") << true << 500 << R::Redirect << qint64(0)
                                          << quint64(500) << true << QString() << "complete"
                                          << QString();
    // The reason says Complete and the 500 bytes agree with the total, yet the unset finished flag
    // alone makes the body incomplete.
    QTest::newRow("complete, not finished")
        << true << 500 << R::Complete << qint64(0) << quint64(500) << false << QString()
        << "incomplete" << "capture incomplete";
    QTest::newRow("aborted") << true << 70000 << R::Aborted << qint64(-3) << quint64(70000)
                             << true << QString() << "incomplete"
                             << "aborted (network error -3)";
    // Text from the engine takes the place of the composed message, so the number -101 does not
    // appear in the error. The row above has no such text and gets "aborted (network error -3)".
    QTest::newRow("network error with the engine's text")
        << false << 2000 << R::NetworkError << qint64(-101) << quint64(2000) << false
        << "net::ERR_CONNECTION_RESET" << "incomplete" << "net::ERR_CONNECTION_RESET";
    // A reason without a name must not pass for a complete body, even with finished set and a
    // matching total.
    QTest::newRow("unknown end reason") << true << 10 << R(42) << qint64(0) << quint64(10)
                                        << true << QString() << "incomplete"
                                        << "unknown (network error 0)";
    // Such totals must not cost the HAR its validity.
    QTest::newRow("aborted below the bytes delivered")
        << true << 100 << R::Aborted << qint64(0) << quint64(50) << false << QString()
        << "incomplete" << "aborted (network error 0)";
    // Only an end that claims to be complete is held to its total: 50 announced against 100
    // captured is a storage error, though the 100 bytes are kept. The aborted row above has the
    // same numbers and stays merely incomplete.
    QTest::newRow("complete below the bytes delivered")
        << true << 100 << R::Complete << qint64(0) << quint64(50) << true << QString()
        << "storage-error" << "body size mismatch: expected 50, captured 100";
    QTest::newRow("total of 2^63") << true << 300 << R::Complete << qint64(0) << beyond << true
                                   << QString() << "incomplete" << tooLarge;
    // Both messages are kept, the engine's first: "cut; captured body byte count exceeds qint64".
    QTest::newRow("largest total with the engine's text")
        << true << 300 << R::Complete << qint64(0) << std::numeric_limits<quint64>::max() << true
        << "cut" << "incomplete" << "cut; " + tooLarge;
}

// Runs one row of the table with or without grouping. The expected values are the same in both
// cases, so grouping may change when a body is stored but not how it ends.
void tst_BodyCaptureSinks::checkBodyEnd(bool grouped)
{
    QFETCH(bool, response);
    QFETCH(int, size);
    QFETCH(BodyCaptureEndReason, reason);
    QFETCH(qint64, netError);
    QFETCH(quint64, total);
    QFETCH(bool, finished);
    QFETCH(QString, engineText);
    QFETCH(QString, state);
    QFETCH(QString, error);

    const quint64 captureId = newExchange();
    const QByteArray bytes = TestBodies::pattern(size);
    const BodyCaptureInfo info = infoOf(captureId, response);
    // Set before the sink sees its first chunk, because the choice between holding a body and
    // storing it is made while it is delivered.
    m_state->groupsWholeBodies = grouped;
    AcquisitionBodyCaptureSink sink(m_state, captureId, qint64(captureId));
    QVERIFY(Driver::deliver(sink, info, bytes));
    sink.captureFinished(info, reason, netError, total, finished, engineText);
    // The group may already be empty here: a body of several chunks, for one, is written without
    // waiting. That is why the check for an absent row depends on the group, while settle() is
    // called in either case.
    if (grouped) {
        // A held body is not in the store before its group's commit.
        if (!m_state->group.isEmpty())
            QCOMPARE(stored(captureId, response).id, qint64(-1));
        m_state->settle();
        QVERIFY(m_state->group.isEmpty());
    }

    // An ended capture must leave the table of active ones, whatever its state, or a later stop
    // would end it a second time.
    QVERIFY(m_state->activeCaptures.isEmpty());
    const Store::BodyInfo body = stored(captureId, response);
    QCOMPARE(Store::stateName(body.state), state);
    QCOMPARE(body.capturedSize, bytes.size());
    QCOMPARE(body.sha256, TestBodies::sha256(bytes).toHex());
    // The delivery depends on the direction alone: "client" for a response, "upload" for a request
    // body.
    QCOMPARE(body.delivery, response ? QStringLiteral("client") : QStringLiteral("upload"));
    QCOMPARE(body.errorText, error);
    checkHarBody(captureId, response, bytes, state, error);
}

void tst_BodyCaptureSinks::bodyEndsInItsState()
{
    checkBodyEnd(false);
}

// Shares the table instead of copying it, so a new row is tested in both modes.
void tst_BodyCaptureSinks::groupedBodyEndsInItsState_data()
{
    bodyEndsInItsState_data();
}

void tst_BodyCaptureSinks::groupedBodyEndsInItsState()
{
    checkBodyEnd(true);
}

// Whole bodies wait for one commit; a body that goes on past its first chunk,
// an end that is not complete and the capture's stop each commit the held ones
// first, so that the ends reach the HAR in the order they came.
void tst_BodyCaptureSinks::groupHoldsWholeBodiesUntilItsCommit()
{
    m_state->groupsWholeBodies = true;
    // The sizes are picked by role: 2048, 0 and 65536 fit one chunk or none and are held, 150000
    // needs several chunks, 3000 opens a new group, and 700 is still open when the capture stops.
    const QList<int> sizes = {2048, 0, 65536, 150000, 3000, 700};
    QList<quint64> captures;
    for (int i = 0; i < sizes.size(); ++i)
        captures << newExchange();
    // QVERIFY inside the lambda leaves only the lambda, so after a failure the test goes on to its
    // next step.
    const auto whole = [&](int i) {
        QVERIFY(Driver::captureComplete(m_state, infoOf(captures.at(i)),
                                        TestBodies::pattern(sizes.at(i))));
    };
    whole(0);
    whole(1);
    whole(2);
    // The empty body and the one that fills a chunk to its last byte count as whole bodies too.
    // None of the three has a row in the store yet.
    QCOMPARE(m_state->group.size(), 3);
    QCOMPARE(stored(captures.at(0), true).id, qint64(-1));

    // The large body's second chunk commits the three before it begins.
    AcquisitionBodyCaptureSink large(m_state, captures.at(3), qint64(captures.at(3)));
    const QByteArray largeBytes = TestBodies::pattern(sizes.at(3));
    // Delivers all chunks but does not end the capture, so the checks that follow show that the
    // commit came from the chunks and not from the end.
    QVERIFY(Driver::deliver(large, infoOf(captures.at(3)), largeBytes));
    QVERIFY(m_state->group.isEmpty());
    for (int i = 0; i < 3; ++i)
        QCOMPARE(stored(captures.at(i), true).state, Store::State::Complete);
    large.captureFinished(infoOf(captures.at(3)), BodyCaptureEndReason::Complete, 0,
                          quint64(largeBytes.size()), true, QString());

    // Held again although a large body went by in between: grouping resumes with the next whole
    // body.
    whole(4);
    QCOMPARE(m_state->group.size(), 1);
    // A body still held when the capture stops ends as stopped, after the group.
    AcquisitionBodyCaptureSink open(m_state, captures.at(5), qint64(captures.at(5)));
    QVERIFY(Driver::deliver(open, infoOf(captures.at(5)), TestBodies::pattern(sizes.at(5))));
    // Two outcomes from one call: the held 3000 bytes are committed as complete, as their end had
    // come, while the 700 bytes without an end become incomplete with the stop text.
    m_state->stopAllCaptures();
    QVERIFY(m_state->group.isEmpty());
    QVERIFY(m_state->activeCaptures.isEmpty());
    for (int i = 0; i < 5; ++i) {
        const QByteArray bytes = TestBodies::pattern(sizes.at(i));
        const Store::BodyInfo body = stored(captures.at(i), true);
        QCOMPARE(body.state, Store::State::Complete);
        QCOMPARE(body.capturedSize, bytes.size());
        QCOMPARE(body.sha256, TestBodies::sha256(bytes).toHex());
    }
    QCOMPARE(stored(captures.at(5), true).state, Store::State::Incomplete);
    QCOMPARE(stored(captures.at(5), true).errorText, Stopped);
    for (int i = 0; i < 5; ++i)
        checkHarBody(captures.at(i), true, TestBodies::pattern(sizes.at(i)), "complete",
                     QString());
    checkHarBody(captures.at(5), true, TestBodies::pattern(sizes.at(5)), "incomplete", Stopped);
}

// The first two columns build the sink, the next six the descriptor it is given, and "stateKind"
// tells what is wrong with the capture state. Each row breaks one condition and leaves the others
// in order.
void tst_BodyCaptureSinks::guardRefusesWithoutTouchingTheStore_data()
{
    QTest::addColumn<quint64>("sinkCapture");
    QTest::addColumn<qint64>("sinkRequest");
    QTest::addColumn<quint64>("captureId");
    QTest::addColumn<qint64>("requestId");
    QTest::addColumn<qint64>("redirectIndex");
    QTest::addColumn<qint64>("attempt");
    QTest::addColumn<qint64>("sequence");
    QTest::addColumn<qint64>("offset");
    QTest::addColumn<QString>("stateKind");

    const QString bound = QStringLiteral("bound");
    // The sink is bound to capture 5 and the descriptor names 6, so only the mismatch can cause
    // the refusal.
    QTest::newRow("other capture id") << quint64(5) << qint64(1) << quint64(6) << qint64(1)
                                      << qint64(0) << qint64(0) << qint64(0) << qint64(0)
                                      << bound;
    QTest::newRow("other request id") << quint64(5) << qint64(1) << quint64(5) << qint64(2)
                                      << qint64(0) << qint64(0) << qint64(0) << qint64(0)
                                      << bound;
    // Sink and descriptor agree here, so the row shows that id 0 is refused for itself and not for
    // a mismatch.
    QTest::newRow("no capture id") << quint64(0) << qint64(1) << quint64(0) << qint64(1)
                                   << qint64(0) << qint64(0) << qint64(0) << qint64(0) << bound;
    QTest::newRow("negative redirect index")
        << quint64(5) << qint64(1) << quint64(5) << qint64(1) << qint64(-1) << qint64(0)
        << qint64(0) << qint64(0) << bound;
    QTest::newRow("negative attempt") << quint64(5) << qint64(1) << quint64(5) << qint64(1)
                                      << qint64(0) << qint64(-1) << qint64(0) << qint64(0)
                                      << bound;
    // A capture has to begin at sequence 0 and offset 0. This row and the next break one of the
    // two each.
    QTest::newRow("start at sequence 1") << quint64(5) << qint64(1) << quint64(5) << qint64(1)
                                         << qint64(0) << qint64(0) << qint64(1) << qint64(0)
                                         << bound;
    QTest::newRow("start at offset 10") << quint64(5) << qint64(1) << quint64(5) << qint64(1)
                                        << qint64(0) << qint64(0) << qint64(0) << qint64(10)
                                        << bound;
    QTest::newRow("no capture state") << quint64(5) << qint64(1) << quint64(5) << qint64(1)
                                      << qint64(0) << qint64(0) << qint64(0) << qint64(0)
                                      << "none";
    QTest::newRow("no database") << quint64(5) << qint64(1) << quint64(5) << qint64(1)
                                 << qint64(0) << qint64(0) << qint64(0) << qint64(0)
                                 << "unbound";
    QTest::newRow("capture stopped") << quint64(5) << qint64(1) << quint64(5) << qint64(1)
                                     << qint64(0) << qint64(0) << qint64(0) << qint64(0)
                                     << "stopped";
}

void tst_BodyCaptureSinks::guardRefusesWithoutTouchingTheStore()
{
    QFETCH(quint64, sinkCapture);
    QFETCH(qint64, sinkRequest);
    QFETCH(quint64, captureId);
    QFETCH(qint64, requestId);
    QFETCH(qint64, redirectIndex);
    QFETCH(qint64, attempt);
    QFETCH(qint64, sequence);
    QFETCH(qint64, offset);
    QFETCH(QString, stateKind);

    // Capture ids of their own, so that no earlier row left a body under them.
    const quint64 base = m_nextCapture;
    // Reserves ten ids for the row. The table's ids go up to 6, so base + 6 stays inside the
    // reserved range.
    m_nextCapture += 10;
    // Zero is left as it is; shifted, it would become a usable id and the "no capture id" row
    // would test nothing.
    const auto shifted = [base](quint64 id) { return id == 0 ? id : base + id; };
    // Drops the state's pointer only. m_database still reaches the store for the lookups at the
    // end.
    if (stateKind == QLatin1String("unbound"))
        m_state->database.reset();
    if (stateKind == QLatin1String("stopped"))
        m_state->stopAllCaptures();
    // "none" gives the sink an empty state pointer, which it has to survive in all three calls
    // below.
    Driver::State state = stateKind == QLatin1String("none") ? Driver::State() : m_state;
    AcquisitionBodyCaptureSink sink(state, shifted(sinkCapture), sinkRequest);
    BodyCaptureInfo info =
        Driver::info(shifted(captureId), requestId, true, QUrl("https://a.test/"));
    info.redirectIndex = redirectIndex;
    info.attempt = attempt;
    info.sequence = sequence;
    info.offset = offset;

    // The chunk and the end are sent in spite of the refused start, since a sink must also cope
    // with calls for a capture that never began.
    QVERIFY(!sink.captureStarted(info));
    QVERIFY(!sink.chunkCaptured(Driver::chunkInfo(info, 0, 0), "bytes"));
    sink.captureFinished(info, BodyCaptureEndReason::Complete, 0, 5, true, QString());
    QVERIFY(m_state->activeCaptures.isEmpty());
    // Looks under both ids, as a wrong guard could store the body under the sink's id or the
    // descriptor's. The last two key fields are 0 in each row, even where the descriptor has -1.
    for (const quint64 id : {shifted(sinkCapture), shifted(captureId)}) {
        const Store::BodyKey key{captureIdText(id), Store::Direction::Response, 0, 0};
        // The key made from capture id 0 need not be valid, and a lookup with an invalid key would
        // not have to answer NotFound.
        if (isValidBodyKey(key))
            QCOMPARE(m_database->requestResponseBodyInfo(key).code, Store::ErrorCode::NotFound);
    }
}

// Sequence 1 and offset 100 are the right values after the first chunk of 100 bytes; each refused
// row spoils one thing about the probe. The first two rows mark the size limit, with 65536
// accepted and 65537 refused.
void tst_BodyCaptureSinks::refusedChunkLeavesTheCaptureUntouched_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<qint64>("sequence");
    QTest::addColumn<qint64>("offset");
    QTest::addColumn<bool>("otherCapture");
    QTest::addColumn<bool>("stored");

    QTest::newRow("65536 bytes") << 65536 << qint64(1) << qint64(100) << false << true;
    QTest::newRow("65537 bytes") << 65537 << qint64(1) << qint64(100) << false << false;
    QTest::newRow("empty") << 0 << qint64(1) << qint64(100) << false << false;
    QTest::newRow("negative sequence") << 10 << qint64(-1) << qint64(100) << false << false;
    QTest::newRow("negative offset") << 10 << qint64(1) << qint64(-1) << false << false;
    QTest::newRow("descriptor of another capture")
        << 10 << qint64(1) << qint64(100) << true << false;
}

void tst_BodyCaptureSinks::refusedChunkLeavesTheCaptureUntouched()
{
    QFETCH(int, size);
    QFETCH(qint64, sequence);
    QFETCH(qint64, offset);
    QFETCH(bool, otherCapture);
    // Hides the member function stored() within this test, so the store can't be asked through
    // that helper here.
    QFETCH(bool, stored);

    const quint64 captureId = newExchange();
    const BodyCaptureInfo info = infoOf(captureId);
    AcquisitionBodyCaptureSink sink(m_state, captureId, qint64(captureId));
    const QByteArray first = TestBodies::pattern(100);
    QVERIFY(Driver::deliver(sink, info, first));

    BodyCaptureInfo probe = Driver::chunkInfo(info, sequence, offset);
    if (otherCapture)
        probe.captureId = captureId + 1;
    const QByteArray chunk(size, 'x');
    QCOMPARE(sink.chunkCaptured(probe, chunk), stored);

    // The capture goes on as if the refused chunk had never come.
    QByteArray bytes = first + (stored ? chunk : QByteArray());
    const QByteArray last = TestBodies::pattern(10);
    // The last chunk follows what was really taken. After an accepted probe it is sequence 2 at
    // offset 100 + 65536 = 65636; after a refused one it is still sequence 1 at offset 100.
    QVERIFY(sink.chunkCaptured(Driver::chunkInfo(info, stored ? 2 : 1, bytes.size()), last));
    bytes += last;
    // The total is 65646 or 110 bytes. A refused chunk that had moved a counter or added bytes
    // would show as a mismatch instead of a complete body.
    sink.captureFinished(info, BodyCaptureEndReason::Complete, 0, quint64(bytes.size()), true,
                         QString());
    checkHarBody(captureId, true, bytes, "complete", QString());
}

// "kept" is the number of bytes the capture still owns after the failure: the first 1000 where an
// append fails, none where the body could not begin.
void tst_BodyCaptureSinks::storeFailureEndsStorageErrorWithFirstError_data()
{
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("firstError");
    QTest::addColumn<int>("kept");

    QTest::newRow("append refused by the store")
        << "gap" << "expected offset 1000, received 1001" << 1000;
    QTest::newRow("body closed in the store under the capture")
        << "closed" << "body is not open" << 1000;
    QTest::newRow("begin refused by the store") << "begin" << "capture body already exists" << 0;
}

void tst_BodyCaptureSinks::storeFailureEndsStorageErrorWithFirstError()
{
    QFETCH(QString, failure);
    QFETCH(QString, firstError);
    QFETCH(int, kept);

    const quint64 captureId = newExchange();
    const BodyCaptureInfo info = infoOf(captureId);
    const Store::BodyKey key = bodyKeyOf(info);
    // Occupies the key before the sink starts, so that the store itself turns the begin down.
    if (failure == QLatin1String("begin")) {
        // Another body already lies under the key; none of its bytes are this capture's.
        QCOMPARE(m_database->beginRequestResponseBody(key, -1, "client").code,
                 Store::ErrorCode::Ok);
        QCOMPARE(m_database->appendRequestResponseBodyChunk(key, 0, 0, "other body").code,
                 Store::ErrorCode::Ok);
    }
    AcquisitionBodyCaptureSink sink(m_state, captureId, qint64(captureId));
    const QByteArray bytes = TestBodies::pattern(kept);
    // Where the key is taken, delivery fails at the start. In the other two cases the first 1000
    // bytes go in and the failure comes with the next chunk.
    QCOMPARE(Driver::deliver(sink, info, bytes), failure != QLatin1String("begin"));
    // Closes the body directly in the store. The capture state does not hear of it and still
    // counts the capture as active.
    if (failure == QLatin1String("closed"))
        QCOMPARE(m_database->finishRequestResponseBody(key, Store::State::Incomplete, -1, {}, {})
                     .code,
                 Store::ErrorCode::Ok);
    // The gap case skips one byte, giving offset 1001 where the store expects 1000. The other
    // cases use the right offset, so their refusal has another cause.
    const qint64 next = failure == QLatin1String("gap") ? kept + 1 : kept;
    QVERIFY(!sink.chunkCaptured(Driver::chunkInfo(info, 1, next), "more"));
    // Later chunks are refused without reaching the store.
    QVERIFY(!sink.chunkCaptured(Driver::chunkInfo(info, 1, kept), "more"));
    // The failed capture stays in the active table until its end arrives, and the second refusal
    // has not replaced its first error.
    QCOMPARE(m_state->activeCaptures.value(bodyCaptureKey(key)).error, firstError);
    // The total of kept + 4 counts the refused "more" as well, so it exceeds the captured bytes.
    // The first error must still lead the text in the HAR.
    sink.captureFinished(info, BodyCaptureEndReason::Complete, 0, quint64(kept) + 4, true,
                         QString());

    QVERIFY(m_state->activeCaptures.isEmpty());
    // Only here is the row both this capture's own and still open. In the "closed" case it was
    // already finished as incomplete, and in the "begin" case it belongs to the other body.
    if (failure == QLatin1String("gap")) {
        QCOMPARE(stored(captureId, true).state, Store::State::StorageError);
        QCOMPARE(stored(captureId, true).errorText, firstError);
    }
    QString problem;
    const QJsonObject body = harBody(captureId, true, &problem);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    QCOMPARE(body.value("_captureState").toString(), QStringLiteral("storage-error"));
    QVERIFY2(body.value("_error").toString().startsWith(firstError),
             qPrintable(body.value("_error").toString()));
    // With a refused begin this is 0 and the text decodes to nothing: the bytes of "other body"
    // must not turn up in this exchange, although they lie under its key.
    QCOMPARE(body.value("_capturedSize").toInteger(), kept);
    QCOMPARE(QByteArray::fromBase64(body.value("text").toString().toLatin1()), bytes);
}

// Both sinks carry the same ids and so share one key. The second start is refused and also ends
// the first capture, because it is no longer clear whose chunks would follow.
void tst_BodyCaptureSinks::duplicateStartEndsTheFirstCapture()
{
    const quint64 captureId = newExchange();
    const BodyCaptureInfo info = infoOf(captureId);
    AcquisitionBodyCaptureSink first(m_state, captureId, qint64(captureId));
    AcquisitionBodyCaptureSink second(m_state, captureId, qint64(captureId));
    const QByteArray bytes = TestBodies::pattern(3000);
    QVERIFY(Driver::deliver(first, info, bytes));

    QVERIFY(!second.captureStarted(info));
    QVERIFY(m_state->activeCaptures.isEmpty());
    QVERIFY(!first.chunkCaptured(Driver::chunkInfo(info, 1, bytes.size()), "late"));
    // 3004 is the 3000 stored bytes plus the 4 of "late". This end comes after the capture was
    // closed and must change neither its state nor its error.
    first.captureFinished(info, BodyCaptureEndReason::Complete, 0, 3004, true, QString());

    const QString duplicate = QStringLiteral("duplicate body-capture start");
    QCOMPARE(stored(captureId, true).state, Store::State::Incomplete);
    QCOMPARE(stored(captureId, true).errorText, duplicate);
    checkHarBody(captureId, true, bytes, "incomplete", duplicate);
}

void tst_BodyCaptureSinks::stopEndsEveryActiveCapture()
{
    QList<quint64> captures;
    // Keeps the sinks alive beyond the stop, as one of them still receives a late end below.
    std::vector<std::unique_ptr<AcquisitionBodyCaptureSink>> sinks;
    for (int i = 0; i < 3; ++i) {
        captures << newExchange();
        sinks.push_back(std::make_unique<AcquisitionBodyCaptureSink>(
            m_state, captures.last(), qint64(captures.last())));
        QVERIFY(Driver::deliver(*sinks.back(), infoOf(captures.last()),
                                TestBodies::pattern(100000 * (i + 1))));
    }
    m_state->stopAllCaptures();
    // Stays false for the rest of this state's life, which is why the new sink below cannot start
    // a capture.
    QVERIFY(!m_state->accepting);
    QVERIFY(m_state->activeCaptures.isEmpty());
    for (const quint64 captureId : captures) {
        QCOMPARE(stored(captureId, true).state, Store::State::Incomplete);
        QCOMPARE(stored(captureId, true).errorText, Stopped);
    }
    // A second stop and the engine's own late ends change nothing.
    m_state->stopAllCaptures();
    // Reports a finished body with the matching total of 100000 bytes, which would make it
    // complete if the end were still acted on.
    sinks.front()->captureFinished(infoOf(captures.first()), BodyCaptureEndReason::Complete, 0,
                                   100000, true, QString());
    const quint64 late = newExchange();
    AcquisitionBodyCaptureSink lateSink(m_state, late, qint64(late));
    QVERIFY(!lateSink.captureStarted(infoOf(late)));
    for (int i = 0; i < 3; ++i) {
        const QByteArray bytes = TestBodies::pattern(100000 * (i + 1));
        checkHarBody(captures.at(i), true, bytes, "incomplete", Stopped);
    }
}

void tst_BodyCaptureSinks::failedFlushAtStopIsReportedOnce()
{
    // A database of its own, since closing the shared one would break the tests that follow.
    BodyStoreDatabase closing;
    QString error;
    QVERIFY2(closing.open(&error), qPrintable(error));
    m_state->database = closing.database();
    // Closed before the stop, so that the flush has to fail. No capture is active, which shows
    // that the stop flushes even with nothing to end.
    closing.database()->Close();

    LogCapture log;
    m_state->stopAllCaptures();
    m_state->stopAllCaptures();
    QCOMPARE(log.messagesContaining("Unable to flush request/response body storage:").size(), 1);
    // Lets go of the state's reference before the local database is destroyed at the end of the
    // scope.
    m_state->database.reset();
}

// A read asks for at least 1 byte and at most 65536, whatever the caller passes. Offset 65546 lies
// past the first full chunk, and offset 199993 leaves 7 of the 200000 bytes.
void tst_BodyCaptureSinks::chunkReaderClampsItsReads_data()
{
    QTest::addColumn<qint64>("offset");
    QTest::addColumn<qint64>("maxBytes");
    QTest::addColumn<int>("expected");

    QTest::newRow("0 bytes reads 1") << qint64(0) << qint64(0) << 1;
    QTest::newRow("negative reads 1") << qint64(0) << qint64(-5) << 1;
    QTest::newRow("a million reads 65536") << qint64(0) << qint64(1000000) << 65536;
    QTest::newRow("inside a chunk") << qint64(65536 + 10) << qint64(100) << 100;
    QTest::newRow("the tail") << qint64(200000 - 7) << qint64(65536) << 7;
}

void tst_BodyCaptureSinks::chunkReaderClampsItsReads()
{
    QFETCH(qint64, offset);
    QFETCH(qint64, maxBytes);
    QFETCH(int, expected);

    // Takes an id without recording an exchange, because the reader is called directly and no HAR
    // is written.
    const quint64 captureId = m_nextCapture++;
    const QByteArray bytes = TestBodies::pattern(200000);
    QVERIFY(Driver::captureComplete(m_state, infoOf(captureId), bytes));
    HarRecorder::BodyReference reference;
    reference.captureId = QString::number(captureId);
    reference.direction = HarRecorder::ResponseBody;
    AcquisitionBodyChunkReader reader(m_database);
    const HarRecorder::BodyChunk chunk = reader.read(reference, offset, maxBytes);
    QVERIFY2(chunk.error.isEmpty(), qPrintable(chunk.error));
    QCOMPARE(chunk.offset, offset);
    QCOMPARE(chunk.data, bytes.mid(offset, expected));
    // True only for the tail row, where 199993 + 7 reaches 200000. A caller that reads until atEnd
    // depends on it not being set early.
    QCOMPARE(chunk.atEnd, offset + expected == bytes.size());
}

// Failures come back as text in the chunk, with the requested offset kept and no data.
void tst_BodyCaptureSinks::chunkReaderReportsErrors()
{
    HarRecorder::BodyReference reference;
    reference.captureId = QStringLiteral("no-such-capture");
    reference.direction = HarRecorder::ResponseBody;
    const HarRecorder::BodyChunk missing = AcquisitionBodyChunkReader(m_database).read(reference,
                                                                                       0, 10);
    QCOMPARE(missing.error, QStringLiteral("capture body was not found"));
    QCOMPARE(missing.offset, 0);
    QVERIFY(missing.data.isEmpty());
    // An empty database pointer is reported like any other error. Offset 5 is used so that the
    // echoed value cannot be mistaken for a default of 0.
    const HarRecorder::BodyChunk unbound = AcquisitionBodyChunkReader({}).read(reference, 5, 10);
    QCOMPARE(unbound.error, QStringLiteral("acquisition database is unavailable"));
    QCOMPARE(unbound.offset, 5);
}

// Supplies a main() with a QCoreApplication, so the test runs without a display. The .moc include
// that follows is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(tst_BodyCaptureSinks)
#include "tst_bodycapturesinks.moc"
