/*
 * Stores bodies in the acquisition database, hands the recorder a reference that carries identity,
 * sizes, state and digest but no bytes, and lets it fetch the bytes through
 * AcquisitionBodyChunkReader. The resulting HAR is decoded and compared with what was stored;
 * other tests alter or withhold stored chunks and expect an error and no new file. All tests share
 * one database, opened once, and one HAR path, which is cleared before each row.
 */
#include "traffic/har/harrecorder.h"
#include "traffic/interception/acquisitionbodychunkreader.h"

#include "database/acquisitiondatabase.h"

#include "bodystoredatabase.h"
#include "gzipencoder.h"
#include "harevents.h"
#include "harvalidation.h"
#include "testbodies.h"
#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QProcess>
#include <QTest>

// Bodies written into a real acquisition database over embedded Firebird and
// streamed back into the HAR through the body store's chunk reads.
class TestHarBodyStore : public QObject
{
    Q_OBJECT

private:
    using Store = RequestResponseBodyStore;

    BodyStoreDatabase bodyStore;
    QSharedPointer<AcquisitionDatabase> database;
    // Gives each stored body its own capture id, since the database lives through all rows. It
    // must stay below 999999, the id used for a body the store does not have.
    int nextCapture = 100;

    QString harPath() const
    {
        return bodyStore.filePath(QStringLiteral("Application-HAR/A-1.har"));
    }
    // Stores the bytes as a capture would, in 64 KiB chunks, and finishes the
    // body in that state; the reference the body capture would hand over.
    HarRecorder::BodyReference store(const QByteArray &bytes, Store::State state,
                                     qint64 expectedSize, const QString &errorText);
    // Runs a fresh recorder over a single exchange whose response body is the given reference, and
    // returns what finalize() reports.
    HarRecorder::Result recordOne(const HarRecorder::BodyReference &reference,
                                  const QString &responseHeaders);

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void storedBodiesStreamIntoTheHar_data();
    void storedBodiesStreamIntoTheHar();
    void faultyStoreLeavesTheOlderFile_data();
    void faultyStoreLeavesTheOlderFile();
    void readAheadSlicesEqualPlainReads_data();
    void readAheadSlicesEqualPlainReads();
    void chunkAlteredPastTheReadAheadFailsTheHar_data();
    void chunkAlteredPastTheReadAheadFailsTheHar();
};

// Needed for the state to be a column type of the data tables.
Q_DECLARE_METATYPE(RequestResponseBodyStore::State)

namespace {

// Translates the store's state into the recorder's number. Any state other than Complete and
// Incomplete becomes StorageError, so an unfinished body can never pass as complete.
quint32 harState(RequestResponseBodyStore::State state)
{
    switch (state) {
    case RequestResponseBodyStore::State::Complete:
        return HarRecorder::Complete;
    case RequestResponseBodyStore::State::Incomplete:
        return HarRecorder::Incomplete;
    default:
        return HarRecorder::StorageError;
    }
}

QByteArray gunzip(const QByteArray &gzip)
{
    // Decoded by the real tool, as the engine decodes a gzip transfer.
    QProcess tool;
    tool.start(QStringLiteral("gzip"), {QStringLiteral("-dc")});
    tool.write(gzip);
    // gzip reads until the end of its input, so without this it would not finish and the wait
    // would run to its limit of 60 seconds.
    tool.closeWriteChannel();
    tool.waitForFinished(60000);
    return tool.readAllStandardOutput();
}

} // namespace

void TestHarBodyStore::initTestCase()
{
    QString error;
    QVERIFY2(bodyStore.open(&error), qPrintable(error));
    database = bodyStore.database();
}

void TestHarBodyStore::cleanupTestCase()
{
    // The test's own shared reference goes first, so that it does not hold the database beyond the
    // close.
    database.reset();
    bodyStore.close();
}

void TestHarBodyStore::init()
{
    // Runs before every row. Without it a file from an earlier row could hide that nothing was
    // written, or break the check that a failed HAR leaves no file.
    QFile::remove(harPath());
}

// Returns an empty reference if the body cannot be begun or a chunk is refused, which callers
// notice by the empty capture id or the wrong size. The digest covers the bytes given, so for a
// body cut short it is that of the captured part and not of the expected whole.
HarRecorder::BodyReference TestHarBodyStore::store(const QByteArray &bytes, Store::State state,
                                                   qint64 expectedSize,
                                                   const QString &errorText)
{
    const QString captureId = QString::number(nextCapture++);
    const Store::BodyKey key{captureId, Store::Direction::Response, 0, 0};
    if (database->beginRequestResponseBody(key, expectedSize, QStringLiteral("full")).code
        != Store::ErrorCode::Ok)
        return {};
    const qint64 chunk = 65536;
    // The sequence number counts chunks while the offset counts bytes: 150000 bytes go in as 0 at
    // 0, 1 at 65536 and 2 at 131072, the last with 18928 bytes. An empty body appends no chunk at
    // all.
    for (qint64 offset = 0, sequence = 0; offset < bytes.size(); offset += chunk, ++sequence) {
        if (database->appendRequestResponseBodyChunk(key, sequence, offset,
                                                     bytes.mid(offset, chunk))
                .code
            != Store::ErrorCode::Ok)
            return {};
    }
    const QByteArray digest = TestBodies::sha256(bytes).toHex();
    database->finishRequestResponseBody(key, state, expectedSize, digest, errorText);
    database->flushRequestResponseBodies();
    // The reference carries what the store recorded, not what the test meant.
    const Store::BodyInfo info = database->requestResponseBodyInfo(key).info;
    HarRecorder::BodyReference reference;
    reference.captureId = captureId;
    reference.direction = HarRecorder::ResponseBody;
    reference.capturedSize = info.capturedSize;
    reference.totalSize = info.expectedSize;
    reference.captureState = harState(info.state);
    reference.sha256 = QString::fromLatin1(info.sha256);
    reference.error = info.errorText;
    return reference;
}

HarRecorder::Result TestHarBodyStore::recordOne(const HarRecorder::BodyReference &reference,
                                                const QString &responseHeaders)
{
    HarRecorder recorder(harPath(), QStringLiteral("Sablonet"), QStringLiteral("4.2.0"));
    // Set before any event, because the reference recorded below carries no bytes and the reader
    // is the only way to them.
    recorder.setBodyChunkReader(std::make_shared<AcquisitionBodyChunkReader>(database));
    const QString id = reference.captureId;
    // The capture id, index 0 and request id 1 are the same in all three events; that is what
    // joins them into one entry.
    recorder.recordRequest(HarEvents::request(id, 0, 1, "https://example.test/" + id));
    recorder.recordResponse(HarEvents::response(id, 0, 1, responseHeaders));
    HarEvents::recordResponseBody(recorder, 1, reference);
    return recorder.finalize();
}

void TestHarBodyStore::storedBodiesStreamIntoTheHar_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<Store::State>("state");
    QTest::addColumn<qint64>("expectedSize");
    QTest::addColumn<QString>("headers");
    QTest::addColumn<QString>("scope");

    const QString html = "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\n";
    const QString binary = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n";
    const QByteArray page =
        QByteArray("<!doctype html><p>gr\xc3\xbc\xc3\x9f dich</p>\n").repeated(50);
    QTest::newRow("text") << page << Store::State::Complete << qint64(page.size()) << html
                          << "complete-body";
    // Four full chunks of 65536 and one of 37857.
    QTest::newRow("binary over several chunks")
        << TestBodies::pattern(300001) << Store::State::Complete << qint64(300001) << binary
        << "complete-body";
    // The engine hands over the body as decoded from its gzip transfer form.
    const QByteArray plain = TestBodies::pattern(100000).toBase64();
    // The header still names gzip although the stored bytes are already plain. They must reach the
    // HAR as stored, with the decoded size, and not be unpacked a second time.
    QTest::newRow("gzip-decoded") << gunzip(GzipEncoder::compress(plain))
                                  << Store::State::Complete << qint64(plain.size())
                                  << html + "Content-Encoding: gzip\r\n" << "complete-body";
    // No chunk exists for this body, yet it is complete and has the digest of empty input.
    QTest::newRow("0 bytes") << QByteArray() << Store::State::Complete << qint64(0) << binary
                             << "complete-body";
    QTest::newRow("20 MB") << TestBodies::pattern(20 * 1024 * 1024) << Store::State::Complete
                           << qint64(20 * 1024 * 1024) << binary << "complete-body";
    // 70000 of 200000 bytes: the entry is still written, but its digest scope says that only the
    // captured bytes are covered.
    QTest::newRow("incomplete prefix") << TestBodies::pattern(70000) << Store::State::Incomplete
                                       << qint64(200000) << binary << "captured-bytes";
    QTest::newRow("storage error after some bytes")
        << TestBodies::pattern(1000) << Store::State::StorageError << qint64(-1) << binary
        << "captured-bytes";
}

void TestHarBodyStore::storedBodiesStreamIntoTheHar()
{
    QFETCH(QByteArray, bytes);
    QFETCH(Store::State, state);
    QFETCH(qint64, expectedSize);
    QFETCH(QString, headers);
    QFETCH(QString, scope);

    const HarRecorder::BodyReference reference =
        store(bytes, state, expectedSize,
              state == Store::State::Complete ? QString() : QStringLiteral("cut off"));
    // Checks what the store recorded before the HAR is made, so a storing problem is not mistaken
    // for one of the recorder.
    QCOMPARE(reference.capturedSize, bytes.size());
    QCOMPARE(reference.captureState, harState(state));
    const HarRecorder::Result result = recordOne(reference, headers);
    QVERIFY2(result.ok, qPrintable(result.error));

    // Size and digest in the result are compared with the finished file on disk.
    QCOMPARE(result.bytesWritten, QFileInfo(harPath()).size());
    QCOMPARE(result.sha256, sha256sum(harPath()));
    // The HAR holds captured traffic, so other users of the system get no read permission.
    QCOMPARE(QFileInfo(harPath()).permissions() & QFileDevice::ReadOther, 0);
    const QJsonObject content = HarEvents::readDocument(harPath())
                                    .value("log").toObject().value("entries").toArray()
                                    .first().toObject().value("response").toObject()
                                    .value("content").toObject();
    // The text is base64 in every row, also for HTML. By default fromBase64 skips characters it
    // does not know; with this option it returns an empty array instead, so damaged text cannot
    // decode to the right bytes.
    const QByteArray decoded = QByteArray::fromBase64(content.value("text").toString().toLatin1(),
                                                      QByteArray::AbortOnBase64DecodingErrors);
    QVERIFY(decoded == bytes);
    // One digest must hold in three places: computed from the decoded text, kept in the store's
    // reference and written into the HAR.
    const QString digest = QString::fromLatin1(TestBodies::sha256(decoded).toHex());
    QCOMPARE(digest, reference.sha256);
    QCOMPARE(content.value("_sha256").toString(), digest);
    QCOMPARE(content.value("_sha256Scope").toString(), scope);
    QCOMPARE(content.value("_capturedSize").toInteger(), bytes.size());
    const QString invalid =
        HarValidation::errors(QStringLiteral(TESTDATA_DIR "/validatehar.js"), harPath());
    QVERIFY2(invalid.isEmpty(), qPrintable(invalid));
}

void TestHarBodyStore::faultyStoreLeavesTheOlderFile_data()
{
    QTest::addColumn<bool>("tamper");
    QTest::addColumn<QString>("error");

    const QString prefix = "Could not stream the complete HAR document: ";
    // Both rows fail at offset 0: the altered byte lies in the first chunk, and an unknown body
    // fails at its first read.
    QTest::newRow("tampered chunk")
        << true
        << prefix + "Could not read the stored response body at offset 0: body chunk failed "
                    "length or SHA-256 validation";
    QTest::newRow("body missing from the store")
        << false
        << prefix + "Could not read the stored response body at offset 0: capture body was not "
                    "found";
}

// A HAR that cannot be completed must leave the file already at the path untouched, with no other
// file listed beside it.
void TestHarBodyStore::faultyStoreLeavesTheOlderFile()
{
    QFETCH(bool, tamper);
    QFETCH(QString, error);
    QVERIFY(putFile(harPath(), "older HAR"));

    const QByteArray bytes = TestBodies::pattern(150000);
    HarRecorder::BodyReference reference = store(bytes, Store::State::Complete, bytes.size(), {});
    // Either the stored bytes no longer match their digest, or the reference names a body the
    // store does not hold. In both cases the reference keeps plausible sizes and a well-formed
    // digest, so the failure comes from the read.
    if (tamper)
        QVERIFY(bodyStore.flipFirstByte(reference.captureId, Store::Direction::Response));
    else
        reference.captureId = QStringLiteral("999999");
    const HarRecorder::Result result = recordOne(reference, QString());
    QVERIFY(!result.ok);
    QCOMPARE(result.error, error);
    QFile kept(harPath());
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("older HAR"));
    QCOMPARE(QDir(QFileInfo(harPath()).absolutePath()).entryList(QDir::Files),
             QStringList{"A-1.har"});
}

// Sizes on both sides of the read-ahead limit: 1048576 bytes fit exactly, 1048577 need a second
// read-ahead for a single byte, and 3158073 end inside the fourth.
void TestHarBodyStore::readAheadSlicesEqualPlainReads_data()
{
    QTest::addColumn<qint64>("size");

    const qint64 readAhead = AcquisitionBodyChunkReader::ReadAheadBytes;
    QTest::newRow("one short chunk") << qint64(1000);
    QTest::newRow("one read-ahead exactly") << readAhead;
    QTest::newRow("one byte past a read-ahead") << readAhead + 1;
    QTest::newRow("three read-aheads and a part") << 3 * readAhead + 12345;
}

// The recorder's slices, an earlier offset asked again and a second body read in
// between all give what the store's plain chunk reads give.
void TestHarBodyStore::readAheadSlicesEqualPlainReads()
{
    QFETCH(qint64, size);
    const QByteArray bytes = TestBodies::pattern(size);
    const HarRecorder::BodyReference reference = store(bytes, Store::State::Complete, size, {});
    // Base64 text differs from the plain pattern, so bytes taken from the wrong body would show.
    // It is 93336 characters long, enough for a full slice from offset 1000.
    const QByteArray otherBytes = TestBodies::pattern(70000).toBase64();
    const HarRecorder::BodyReference other =
        store(otherBytes, Store::State::Complete, otherBytes.size(), {});
    QVERIFY(!reference.captureId.isEmpty() && !other.captureId.isEmpty());
    AcquisitionBodyChunkReader reader(database);
    const Store::BodyKey key{reference.captureId, Store::Direction::Response, 0, 0};

    QByteArray joined;
    // Moves on by the bytes received, not by those asked for. With 1048577 bytes that means 16
    // full slices and one of a single byte, which ends the loop.
    for (qint64 offset = 0;;) {
        const HarRecorder::BodyChunk chunk = reader.read(reference, offset, 65536);
        QVERIFY2(chunk.error.isEmpty(), qPrintable(chunk.error));
        QCOMPARE(chunk.offset, offset);
        const Store::ReadChunkResult plain =
            database->readRequestResponseBodyChunk(key, offset, 65536);
        QCOMPARE(chunk.data, plain.data);
        // The end must be flagged on the same slice as in the store, also when the body ends
        // exactly with a read-ahead.
        QCOMPARE(chunk.atEnd, plain.endOfBody);
        joined += chunk.data;
        offset += chunk.data.size();
        if (chunk.atEnd)
            break;
        // After the first slice another body is read, and the next round returns to the first one.
        // Read-ahead data must therefore belong to its body. The 1000-byte row ends before it gets
        // here.
        if (offset == 65536)
            QCOMPARE(reader.read(other, 1000, 65536).data, otherBytes.mid(1000, 65536));
    }
    QVERIFY(joined == bytes);
    // Goes back to the start after the body has been read to its end, at an offset that is no
    // chunk border. The smallest body has 1000 bytes, so 107 is short of every end.
    const HarRecorder::BodyChunk again = reader.read(reference, 7, 100);
    QCOMPARE(again.data, bytes.mid(7, 100));
    QVERIFY(!again.atEnd);
}

void TestHarBodyStore::chunkAlteredPastTheReadAheadFailsTheHar_data()
{
    QTest::addColumn<qint64>("sequence");
    QTest::addColumn<qint64>("failedAt");

    // 16 chunks of 64 KiB make one read-ahead.
    QTest::newRow("first chunk of the second read-ahead") << qint64(16) << qint64(1048576);
    // Chunk 17 starts at 1114112, but the error names 1048576, because a read-ahead is fetched and
    // fails as a whole.
    QTest::newRow("inside the second read-ahead") << qint64(17) << qint64(1048576);
    // Chunk 45 starts at 2949120, inside the third read-ahead, which begins at 2097152.
    QTest::newRow("last chunk") << qint64(45) << qint64(2 * 1048576);
}

void TestHarBodyStore::chunkAlteredPastTheReadAheadFailsTheHar()
{
    QFETCH(qint64, sequence);
    QFETCH(qint64, failedAt);
    // 45 full chunks and one of 100 bytes, so the last sequence number is 45.
    const QByteArray bytes = TestBodies::pattern(45 * 65536 + 100);
    const HarRecorder::BodyReference reference =
        store(bytes, Store::State::Complete, bytes.size(), {});
    QVERIFY(bodyStore.flipFirstByte(reference.captureId, Store::Direction::Response, sequence));
    const HarRecorder::Result result = recordOne(reference, QString());
    QVERIFY(!result.ok);
    QCOMPARE(result.error,
             QStringLiteral("Could not stream the complete HAR document: Could not read the "
                            "stored response body at offset %1: body chunk failed length or "
                            "SHA-256 validation")
                 .arg(failedAt));
    // The first read-ahead was sound, yet no part of the document may appear at the path.
    QVERIFY(!QFile::exists(harPath()));
}

QTEST_GUILESS_MAIN(TestHarBodyStore)
#include "tst_harbodystore.moc"
