#include "devtoolsmessagestream.h"

#include <QDebug>
#include <QJsonDocument>
#include <QRegularExpression>

#include <algorithm>

namespace {

// Enough for the id, a session id and the start of the result.
constexpr qsizetype kHeadBytes = 256;
// What follows the body in a streamed reply: base64Encoded and the session id.
constexpr qsizetype kMaxTail = 64 * 1024;

const QRegularExpression &replyPattern()
{
    static const QRegularExpression pattern(QStringLiteral(R"(^\{"id":(\d+)[,}])"));
    return pattern;
}

const QRegularExpression &bodyFirstPattern()
{
    static const QRegularExpression pattern(
        QStringLiteral(R"(^\{"id":\d+,(?:"sessionId":"[^"\\]*",)?"result":\{"body":")"));
    return pattern;
}

const QString NotBase64 = QStringLiteral("the body in the engine's reply is not base64");

} // namespace

DevToolsMessageStream::DevToolsMessageStream(qsizetype chunkSize, qsizetype maxAssembled,
                                             Handler handler)
    : m_chunkSize(chunkSize)
    , m_maxAssembled(maxAssembled)
    , m_handler(std::move(handler))
{
}

void DevToolsMessageStream::feed(const QByteArray &piece, bool messageEnd)
{
    switch (m_mode) {
    case Mode::Head:
        m_raw.append(piece);
        if (m_raw.size() >= kHeadBytes || messageEnd)
            decide(messageEnd);
        break;
    case Mode::Assemble:
        assemble(piece);
        break;
    case Mode::Stream:
        if (m_rawKept)
            m_raw.append(piece);
        stream(piece.constData(), piece.size());
        break;
    case Mode::Skip:
        break;
    }
    if (messageEnd)
        endMessage();
    handOn();
}

void DevToolsMessageStream::reset()
{
    m_mode = Mode::Head;
    m_id = 0;
    m_raw = QByteArray();
    m_rawKept = true;
    m_tail = QByteArray();
    m_inBody = false;
    m_escape = false;
    m_decoder.reset();
    m_skipError.clear();
}

void DevToolsMessageStream::decide(bool messageEnd)
{
    const QString head = QString::fromLatin1(m_raw.left(kHeadBytes));
    const QRegularExpressionMatch reply = replyPattern().match(head);
    m_id = reply.hasMatch() ? reply.captured(1).toLongLong() : 0;
    const QRegularExpressionMatch bodyFirst = bodyFirstPattern().match(head);
    const bool streams = !messageEnd && m_id && m_handler.streamsBody(m_id);
    if (streams && !bodyFirst.hasMatch())
        qWarning().noquote() << "DevTools body reply" << m_id
                             << "not in the layout that streams: read whole";
    // A short message is read whole all the same.
    if (!streams || !bodyFirst.hasMatch()) {
        m_mode = Mode::Assemble;
        assemble({});
        return;
    }
    m_mode = Mode::Stream;
    const qsizetype start = bodyFirst.capturedLength(0);
    m_tail = m_raw.left(start);
    m_inBody = true;
    m_rawKept = true;
    m_decoder.emplace(m_chunkSize, [this](const QByteArray &chunk) {
        // Once bytes are out the message can no longer be read whole instead.
        m_rawKept = false;
        m_raw = QByteArray();
        m_outputs.append({Output::Chunk, m_id, chunk, {}, {}});
    });
    // The first chunk out drops m_raw: a shared copy keeps these bytes alive.
    const QByteArray first = m_raw;
    stream(first.constData() + start, first.size() - start);
}

void DevToolsMessageStream::assemble(const QByteArray &piece)
{
    if (m_raw.size() + piece.size() > m_maxAssembled) {
        skip(QStringLiteral("a message of more than %1 bytes was not read").arg(m_maxAssembled));
        return;
    }
    m_raw.append(piece);
}

void DevToolsMessageStream::stream(const char *data, qsizetype size)
{
    const char *const end = data + size;
    while (data < end && m_mode == Mode::Stream) {
        if (!m_inBody) {
            if (m_tail.size() + (end - data) > kMaxTail)
                return streamFailed(QStringLiteral("the engine's reply did not end after the body"));
            m_tail.append(data, end - data);
            return;
        }
        if (m_escape) {
            // The only escape base64 text may carry.
            m_escape = false;
            if (*data != '/' || !m_decoder->feed(data, 1))
                return streamFailed(NotBase64);
            ++data;
            continue;
        }
        const char *const stop =
            std::find_if(data, end, [](char c) { return c == '"' || c == '\\'; });
        if (stop > data && !m_decoder->feed(data, stop - data))
            return streamFailed(NotBase64);
        data = stop;
        if (data == end)
            return;
        if (*data == '\\') {
            m_escape = true;
        } else {
            // The body ends: the rest is parsed as if the body were empty.
            m_inBody = false;
            m_tail.append('"');
        }
        ++data;
    }
}

void DevToolsMessageStream::streamFailed(const QString &error)
{
    if (!m_rawKept) {
        skip(error);
        return;
    }
    // Nothing went out yet: read the message whole (text, not base64).
    m_mode = Mode::Assemble;
    m_decoder.reset();
    m_tail = QByteArray();
    assemble({});
}

void DevToolsMessageStream::skip(const QString &error)
{
    m_mode = Mode::Skip;
    m_skipError = error;
    m_raw = QByteArray();
    m_tail = QByteArray();
}

void DevToolsMessageStream::endMessage()
{
    switch (m_mode) {
    case Mode::Head:
    case Mode::Assemble:
        parseWhole(m_raw);
        break;
    case Mode::Stream:
        endStream();
        break;
    case Mode::Skip:
        m_outputs.append({Output::Unreadable, m_id, {}, {}, m_skipError});
        break;
    }
    reset();
}

void DevToolsMessageStream::endStream()
{
    if (m_inBody) {
        streamFailed(QStringLiteral("the engine's reply ended inside the body"));
        return endMessage();
    }
    QJsonParseError parseError;
    const QJsonObject message = QJsonDocument::fromJson(m_tail, &parseError).object();
    const bool base64 = message.value(QStringLiteral("result")).toObject()
                            .value(QStringLiteral("base64Encoded")).toBool();
    if (parseError.error != QJsonParseError::NoError || !base64) {
        // Text after all, or not understood: whole, while that is still possible.
        streamFailed(parseError.error != QJsonParseError::NoError
                         ? QStringLiteral("the engine's reply was not understood: %1")
                               .arg(parseError.errorString())
                         : QStringLiteral("the engine gave text where base64 was read"));
        return endMessage();
    }
    if (!m_decoder->finish()) {
        streamFailed(NotBase64);
        return endMessage();
    }
    // A second body member would be the one a whole reading keeps: which
    // bytes are the body is then not known.
    if (m_tail.count(QByteArrayView("\"body\"")) != 1) {
        streamFailed(QStringLiteral("the engine's reply held more than one body"));
        return endMessage();
    }
    m_outputs.append({Output::Message, m_id, {}, message, {}});
}

void DevToolsMessageStream::parseWhole(const QByteArray &json)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        m_outputs.append({Output::Unreadable, m_id, {}, {},
                          QStringLiteral("DevTools message not understood: %1")
                              .arg(parseError.errorString())});
        return;
    }
    QJsonObject message = document.object();
    if (m_id && m_handler.streamsBody(m_id) && !decodeWholeBody(&message)) {
        m_outputs.append({Output::Unreadable, m_id, {}, {}, NotBase64});
        return;
    }
    m_outputs.append({Output::Message, m_id, {}, message, {}});
}

// A body reply read whole gives its base64 body in chunks all the same, decoded
// here rather than on the thread the message goes to. False when it is not base64.
bool DevToolsMessageStream::decodeWholeBody(QJsonObject *message)
{
    QJsonObject result = message->value(QStringLiteral("result")).toObject();
    if (message->contains(QStringLiteral("error"))
        || !result.value(QStringLiteral("base64Encoded")).toBool())
        return true;
    const QByteArray text = result.value(QStringLiteral("body")).toString().toLatin1();
    result.remove(QStringLiteral("body"));
    message->insert(QStringLiteral("result"), result);
    if (text.isEmpty())
        return true;
    Base64ChunkDecoder decoder(m_chunkSize, [this](const QByteArray &chunk) {
        m_outputs.append({Output::Chunk, m_id, chunk, {}, {}});
    });
    return decoder.feed(text.constData(), text.size()) && decoder.finish();
}

void DevToolsMessageStream::handOn()
{
    // Taken one at a time: a nested feed appends behind and hands on in order.
    while (!m_outputs.isEmpty()) {
        const Output output = m_outputs.takeFirst();
        switch (output.kind) {
        case Output::Chunk:
            m_handler.bodyChunk(output.id, output.bytes);
            break;
        case Output::Message:
            m_handler.message(output.message);
            break;
        case Output::Unreadable:
            m_handler.unreadable(output.id, output.error);
            break;
        }
    }
}
