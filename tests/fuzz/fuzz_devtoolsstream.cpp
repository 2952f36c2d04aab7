// One DevTools message from the engine, fed in pieces cut at NUL bytes and
// again in pieces of a fixed size, with its body streamed where the layout
// allows. Where the message was cut and whether its body was streamed must
// not change what the reader gets: the same body bytes and the same message
// once the body is left out.
#include "fuzzinput.h"

#include "enginebridge/devtoolsmessagestream.h"

#include <QJsonDocument>

#include <cstdlib>
#include <optional>

namespace {

constexpr qint64 kId = 7;
constexpr qsizetype kChunkSize = 5;
constexpr qsizetype kMaxAssembled = 1 << 20;

// What one reading gave: a message, its body bytes, or that it was unreadable.
struct Reading
{
    int messages = 0;
    int unreadable = 0;
    QJsonObject message;
    QByteArray streamedBody;
    bool streamed = false;
};

Reading read(const QList<QByteArray> &pieces, bool streamBodies)
{
    Reading reading;
    DevToolsMessageStream stream(
        kChunkSize, kMaxAssembled,
        {[streamBodies](qint64 id) { return streamBodies && id == kId; },
         [&reading](qint64 id, const QByteArray &chunk) {
             if (id != kId || chunk.isEmpty() || chunk.size() > kChunkSize)
                 std::abort();
             reading.streamed = true;
             reading.streamedBody.append(chunk);
         },
         [&reading](const QJsonObject &message) {
             ++reading.messages;
             reading.message = message;
         },
         [&reading](qint64, const QString &) { ++reading.unreadable; }});
    for (qsizetype i = 0; i < pieces.size(); ++i)
        stream.feed(pieces.at(i), i == pieces.size() - 1);
    // Exactly one answer per message, and bytes only before a message.
    if (reading.messages + reading.unreadable != 1)
        std::abort();
    return reading;
}

// The body bytes and the message without them; nothing when the body is not
// base64 text.
std::optional<std::pair<QByteArray, QJsonObject>> canonical(const Reading &reading)
{
    QJsonObject message = reading.message;
    QJsonObject result = message.value(QStringLiteral("result")).toObject();
    QByteArray body = reading.streamedBody;
    if (!reading.streamed) {
        if (!result.value(QStringLiteral("base64Encoded")).toBool())
            return std::nullopt;
        const auto decoded =
            QByteArray::fromBase64Encoding(result.value(QStringLiteral("body")).toString().toLatin1(),
                                           QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            return std::nullopt;
        body = *decoded;
    }
    result.insert(QStringLiteral("body"), QString());
    message.insert(QStringLiteral("result"), result);
    return std::make_pair(body, message);
}

QList<QByteArray> fixedPieces(const QByteArray &whole, qsizetype size)
{
    QList<QByteArray> pieces;
    for (qsizetype at = 0; at < whole.size(); at += size)
        pieces.append(whole.mid(at, size));
    if (pieces.isEmpty())
        pieces.append(QByteArray());
    return pieces;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzInput::silenceLogs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QList<QByteArray> cut = FuzzInput::parts(data, size);
    const QByteArray whole = cut.join();
    const Reading plain = read({whole}, false);
    const Reading cutReading = read(cut, true);
    const Reading fixed = read(fixedPieces(whole, 3), true);

    // A message read in pieces is read at all only when it can be read whole.
    for (const Reading *reading : {&cutReading, &fixed}) {
        if (reading->messages && !plain.messages)
            std::abort();
        if (!reading->messages || reading->streamed == false) {
            if (reading->messages && reading->message != plain.message)
                std::abort();
            continue;
        }
        const auto expected = canonical(plain);
        if (!expected || canonical(*reading) != expected)
            std::abort();
    }
    return 0;
}
