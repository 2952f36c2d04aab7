/*
 * Feeds hand-built DevTools replies to a DevToolsMessageStream in pieces of several sizes and
 * compares what its callbacks hand on with the bytes that went in. Fixture owns the stream and
 * records chunks, whole messages and errors in one Received, whose order list shows how they
 * interleave. The data-driven tests cover replies that stream, replies that are read whole and
 * replies that cannot be read. The remaining tests cover commands that did not ask for streaming,
 * a reset in the middle of a body and a feed made from inside a callback.
 */
#include "enginebridge/devtoolsmessagestream.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

namespace {

// Given to the stream as its chunk size. A body of 300000 bytes must therefore come as four chunks
// of 65536 and a last one of 37856.
constexpr qsizetype kChunk = 65536;

// Makes repeatable binary data. Without the i / 251 term the bytes would repeat every 256, all
// full chunks of 65536 would be equal, and a swapped or doubled chunk could go unnoticed. The seed
// gives bodies that differ from each other.
QByteArray pattern(int size, int seed = 1)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 131 + seed * 17 + i / 251) % 256);
    return bytes;
}

// What the stream handed on, in order.
struct Received
{
    QList<QByteArray> chunks;
    QList<QJsonObject> messages;
    QList<QPair<qint64, QString>> unreadable;
    QStringList order; // "chunk", "message", "unreadable"

    QByteArray body() const
    {
        QByteArray joined;
        for (const QByteArray &chunk : chunks)
            joined += chunk;
        return joined;
    }
};

// Wires the stream's four callbacks to the record. They capture this, so a Fixture has to stay
// where it was built. m_stream is declared last and so destroyed first, while the record its
// callbacks write to still exists.
class Fixture
{
public:
    // The default cap of 1 << 28 bytes is far above the test messages, so only a test that passes
    // its own cap can reach it. With streams false the first callback refuses each id, including
    // 7, the id that reply() writes.
    explicit Fixture(qsizetype maxAssembled = 1 << 28, bool streams = true)
        : m_stream(kChunk, maxAssembled,
                   {[streams](qint64 id) { return streams && id == 7; },
                    [this](qint64 id, const QByteArray &chunk) {
                        // A failed QCOMPARE returns from this callback only; the test is marked as
                        // failed, but the feed goes on.
                        QCOMPARE(id, 7);
                        received.chunks.append(chunk);
                        received.order.append(QStringLiteral("chunk"));
                        // Runs after the chunk is recorded, so whatever a nested feed produces
                        // lands behind it in the record.
                        if (onChunk)
                            onChunk();
                    },
                    [this](const QJsonObject &message) {
                        received.messages.append(message);
                        received.order.append(QStringLiteral("message"));
                    },
                    [this](qint64 id, const QString &error) {
                        received.unreadable.append({id, error});
                        received.order.append(QStringLiteral("unreadable"));
                    }})
    {
    }

    // The message in pieces of pieceSize, the last one marked as its end.
    void feed(const QByteArray &message, qsizetype pieceSize)
    {
        // For a message of 10 bytes and pieces of 4 the offsets are 0, 4 and 8, and only the last
        // has 8 + 4 >= 10 and is marked as the end. mid() shortens that piece to 2 bytes. An empty
        // message feeds nothing, not even an end.
        for (qsizetype offset = 0; offset < message.size(); offset += pieceSize)
            m_stream.feed(message.mid(offset, pieceSize), offset + pieceSize >= message.size());
    }

    DevToolsMessageStream &stream() { return m_stream; }

    Received received;
    std::function<void()> onChunk;

private:
    DevToolsMessageStream m_stream;
};

// Builds the reply to command 7. The caller supplies the commas: before has to end with one and
// after has to begin with one, as in "\"sessionId\":\"5A1B\"," against ",\"sessionId\":\"5A1B\"".
// The order of the members matters, since it decides whether the body can stream.
QByteArray reply(const QByteArray &resultMembers, const QByteArray &before = {},
                 const QByteArray &after = {})
{
    return "{\"id\":7," + before + "\"result\":{" + resultMembers + "}" + after + "}";
}

} // namespace

class tst_DevToolsMessageStream : public QObject
{
    Q_OBJECT

private slots:
    // Replies in the engine's layout stream their body; others are read whole
    // (with a warning when large), and both give the same bytes.
    void bodyRepliesGiveExactBytes_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("streamed");
        QTest::addColumn<bool>("base64");

        const QByteArray bytes = pattern(300000);
        const QByteArray b64 = bytes.toBase64();
        QByteArray escaped = b64;
        // A slash is a base64 letter that JSON may also write as \/, so the escape has to be
        // undone before decoding. It also allows a piece to end between the backslash and the
        // slash.
        escaped.replace("/", "\\/");
        const QByteArray tail = ",\"base64Encoded\":true";
        QTest::newRow("engine layout") << reply("\"body\":\"" + b64 + "\"" + tail) << bytes
                                       << true << true;
        QTest::newRow("session id last")
            << reply("\"body\":\"" + b64 + "\"" + tail, {}, ",\"sessionId\":\"5A1B\"") << bytes
            << true << true;
        QTest::newRow("session id first")
            << reply("\"body\":\"" + b64 + "\"" + tail, "\"sessionId\":\"5A1B\",") << bytes
            << true << true;
        QTest::newRow("escaped slashes") << reply("\"body\":\"" + escaped + "\"" + tail) << bytes
                                         << true << true;
        // Ten bytes make 16 base64 letters, far less than a chunk. The body still has to come as
        // one short chunk and not inside the message.
        QTest::newRow("short body") << reply("\"body\":\"" + pattern(10).toBase64() + "\"" + tail)
                                    << pattern(10) << false << true;
        QTest::newRow("empty body") << reply("\"body\":\"\"" + tail) << QByteArray() << false
                                    << true;
        QTest::newRow("body not first")
            << reply("\"base64Encoded\":true,\"body\":\"" + b64 + "\"") << bytes << false << true;
        QTest::newRow("body not first, escaped slashes, session id")
            << reply("\"base64Encoded\":true,\"body\":\"" + escaped + "\"", {},
                     ",\"sessionId\":\"5A1B\"")
            << bytes << false << true;
        // The smallest body that needs two chunks: 65536 bytes and then a single one. Its message
        // stays under 100000 bytes, so it is also fed one byte at a time.
        QTest::newRow("body not first, one byte past a chunk")
            << reply("\"base64Encoded\":true,\"body\":\"" + pattern(kChunk + 1, 3).toBase64()
                     + "\"")
            << pattern(kChunk + 1, 3) << false << true;
        // The two-byte letter can be split between pieces, and the spaces and the accent are not
        // base64 letters, so this text cannot be mistaken for base64.
        QByteArray text = QByteArray("caf\xc3\xa9 text, with spaces. ").repeated(10000);
        QTest::newRow("text body") << reply("\"body\":\"" + text + "\",\"base64Encoded\":false")
                                   << text << false << false;
        // Text made only of base64 letters is read as base64 until the flag says
        // otherwise; below one chunk it can still be read whole.
        QByteArray letters = QByteArray("Lorem").repeated(1000);
        QTest::newRow("text of base64 letters")
            << reply("\"body\":\"" + letters + "\",\"base64Encoded\":false") << letters << false
            << false;
    }

    void bodyRepliesGiveExactBytes()
    {
        QFETCH(QByteArray, message);
        QFETCH(QByteArray, body);
        QFETCH(bool, streamed);
        QFETCH(bool, base64);
        // The sizes put the piece borders at different places in the message: inside keys, escapes
        // and base64 groups, just past 65536, and nowhere at all for the whole message in one
        // piece.
        for (qsizetype pieceSize :
             {qsizetype(1), qsizetype(7), qsizetype(4093), qsizetype(65537), message.size()}) {
            if (pieceSize == 1 && message.size() > 100000)
                continue; // one byte at a time is covered by the short rows
            // ignoreMessage fails the test if the warning never comes, so this condition has to
            // match the cases that log it: a large base64 reply out of layout that arrives in more
            // than one piece.
            if (pieceSize != message.size() && message.size() > 1000 && base64 && !streamed)
                QTest::ignoreMessage(QtWarningMsg,
                                     "DevTools body reply 7 not in the layout that streams: read whole");
            Fixture fixture;
            fixture.feed(message, pieceSize);
            const Received &received = fixture.received;
            QVERIFY(received.unreadable.isEmpty());
            QCOMPARE(received.messages.size(), 1);
            const QJsonObject result = received.messages.first().value("result").toObject();
            QCOMPARE(result.value("base64Encoded").toBool(), base64);
            // Streamed or read whole, a base64 body comes in chunks, never in the message.
            QCOMPARE(!received.chunks.isEmpty(), base64 && !body.isEmpty());
            if (base64) {
                QCOMPARE(result.value("body").toString(), QString());
                QCOMPARE(received.body(), body);
                // Only the last chunk may be short. The loop above the bounds check leaves it out,
                // and the next loop then makes sure that it is neither empty nor oversized.
                for (const QByteArray &chunk : received.chunks.mid(0, received.chunks.size() - 1))
                    QCOMPARE(chunk.size(), kChunk);
                for (const QByteArray &chunk : received.chunks)
                    QVERIFY(!chunk.isEmpty() && chunk.size() <= kChunk);
                // The message carries the flag and the end of the command, so it has to follow the
                // last chunk; a consumer can then treat it as the sign that the body is complete.
                QCOMPARE(received.order.last(), QStringLiteral("message"));
            } else {
                QCOMPARE(result.value("body").toString().toUtf8(), body);
            }
        }
    }

    // What cannot be read is reported against its command, never passed on as
    // a body.
    void unreadableRepliesAreReported_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<qsizetype>("maxAssembled");
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("someChunks");

        // 200000 bytes become 266668 letters, well over the cap of 100000 in the first row, and
        // decode to three full chunks and a rest. A fault placed behind them is therefore found
        // after chunks went out.
        const QByteArray b64 = pattern(200000).toBase64();
        QTest::newRow("over the cap, read whole")
            << reply("\"base64Encoded\":true,\"body\":\"" + b64 + "\"") << qsizetype(100000)
            << "a message of more than 100000 bytes was not read" << false;
        // The letters are valid base64 and their chunks are already out when the flag says text.
        // They cannot be taken back, so an error is all that is left.
        QTest::newRow("text after base64 chunks")
            << reply("\"body\":\"" + b64 + "\",\"base64Encoded\":false") << qsizetype(1 << 28)
            << "the engine gave text where base64 was read" << true;
        QTest::newRow("foreign character after chunks")
            << reply("\"body\":\"" + b64 + "\\n" + b64 + "\",\"base64Encoded\":true")
            << qsizetype(1 << 28) << "the body in the engine's reply is not base64" << true;
        // The extra letter makes 266669, one more than a multiple of four, which no complete
        // base64 text can have.
        QTest::newRow("cut inside a group")
            << reply("\"body\":\"" + b64 + "Q\",\"base64Encoded\":true") << qsizetype(1 << 28)
            << "the body in the engine's reply is not base64" << true;
        // The star stands after 1000 letters, inside what would be the first chunk, so the error
        // has to come before anything is handed on. In the next row the fault is at the end and
        // chunks precede it.
        QTest::newRow("read whole, not base64")
            << reply("\"base64Encoded\":true,\"body\":\"" + b64.left(1000) + "*"
                     + b64.mid(1000) + "\"")
            << qsizetype(1 << 28) << "the body in the engine's reply is not base64" << false;
        QTest::newRow("read whole, cut inside a group")
            << reply("\"base64Encoded\":true,\"body\":\"" + b64 + "Q\"") << qsizetype(1 << 28)
            << "the body in the engine's reply is not base64" << true;
        QTest::newRow("a second body after the streamed one")
            << reply("\"body\":\"" + b64 + "\",\"body\":\"" + b64.left(400)
                     + "\",\"base64Encoded\":true")
            << qsizetype(1 << 28) << "the engine's reply held more than one body" << true;
        QTest::newRow("ends inside the body") << ("{\"id\":7,\"result\":{\"body\":\"" + b64)
                                              << qsizetype(1 << 28)
                                              << "the engine's reply ended inside the body" << true;
    }

    void unreadableRepliesAreReported()
    {
        QFETCH(QByteArray, message);
        QFETCH(qsizetype, maxAssembled);
        QFETCH(QString, error);
        QFETCH(bool, someChunks);
        // Only a reply whose body comes first streams.
        if (!message.startsWith("{\"id\":7,\"result\":{\"body\":"))
            QTest::ignoreMessage(QtWarningMsg,
                                 "DevTools body reply 7 not in the layout that streams: read whole");
        Fixture fixture(maxAssembled);
        fixture.feed(message, 5000);
        const Received &received = fixture.received;
        QVERIFY(received.messages.isEmpty());
        // One report for the whole message: the pieces that follow the fault must be swallowed up
        // to the marked end without a second error.
        QCOMPARE(received.unreadable.size(), 1);
        QCOMPARE(received.unreadable.first().first, 7);
        QCOMPARE(received.unreadable.first().second, error);
        QCOMPARE(!received.chunks.isEmpty(), someChunks);

        // The next message is read as usual.
        fixture.feed("{\"method\":\"Page.loadEventFired\",\"params\":{}}", 4);
        QCOMPARE(fixture.received.messages.size(), 1);
    }

    // Only commands that asked for it stream; everything else comes whole.
    void otherRepliesAreReadWhole()
    {
        const QByteArray b64 = pattern(200000).toBase64();
        Fixture fixture(1 << 28, false);
        fixture.feed(reply("\"body\":\"" + b64 + "\",\"base64Encoded\":true"), 1000);
        QVERIFY(fixture.received.chunks.isEmpty());
        // Without streaming the body stays in the message as the base64 text itself, not decoded.
        QCOMPARE(fixture.received.messages.first().value("result").toObject().value("body"),
                 QString::fromLatin1(b64));
    }

    // A connection lost mid-body drops the rest of that message only.
    void resetDropsTheMessageInProgress()
    {
        const QByteArray bytes = pattern(300000);
        const QByteArray message =
            reply("\"body\":\"" + bytes.toBase64() + "\",\"base64Encoded\":true");
        Fixture fixture;
        // 200000 bytes of the message hold close to 150000 bytes of body, enough for two full
        // chunks, so the reset falls in the middle of a body that is already being handed on.
        fixture.stream().feed(message.left(200000), false);
        QVERIFY(!fixture.received.chunks.isEmpty());
        fixture.stream().reset();
        // Forgets the chunks of the broken attempt; otherwise body() would join them with those of
        // the second feed.
        fixture.received = {};
        fixture.feed(message, 3000);
        QCOMPARE(fixture.received.body(), bytes);
        QCOMPARE(fixture.received.messages.size(), 1);
    }

    // A handler may run an event loop that feeds the next pieces: what comes out
    // keeps the order of the stream.
    void nestedFeedKeepsOrder()
    {
        const QByteArray bytes = pattern(400000);
        const QByteArray message =
            reply("\"body\":\"" + bytes.toBase64() + "\",\"base64Encoded\":true");
        const QByteArray event = "{\"method\":\"Network.dataReceived\",\"params\":{}}";
        Fixture fixture;
        const qsizetype half = message.size() / 2;
        bool nested = false;
        // The first half decodes to about 200000 bytes, so the first chunk is handed on while the
        // outer feed still has data for more. The nested feeds bring the second half and a
        // separate event at that moment, and neither may overtake the rest of the first half.
        fixture.onChunk = [&] {
            if (nested)
                return;
            // Set before feeding, because the nested data produces chunks too and would otherwise
            // be fed again from their callbacks.
            nested = true;
            fixture.stream().feed(message.mid(half), true);
            fixture.stream().feed(event, true);
        };
        fixture.stream().feed(message.left(half), false);
        QVERIFY(nested);
        QCOMPARE(fixture.received.body(), bytes);
        QCOMPARE(fixture.received.messages.size(), 2);
        QVERIFY(fixture.received.messages.at(0).contains("id"));
        QVERIFY(fixture.received.messages.at(1).contains("method"));
        QCOMPARE(fixture.received.order.last(), QStringLiteral("message"));
    }
};

QTEST_GUILESS_MAIN(tst_DevToolsMessageStream)
#include "tst_devtoolsmessagestream.moc"
