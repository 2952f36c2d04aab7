/*
 * Walks a JSON document byte by byte to the object at a key path and parses only that object as a
 * whole. Bytes flow from the device through a one-chunk buffer: peekByte looks, takeByte consumes
 * and, while a capture is on, also copies. The scan functions are built on these two and call each
 * other for nested values. -1 stands for end of input, and takeByte also returns it when a capture
 * is full, so scanners stop the same way in both cases.
 */
#include "report/summaryjsonreader.h"

#include <QIODevice>
#include <QJsonArray>
#include <QJsonDocument>

namespace {

bool isWhitespace(const int byte)
{
    return byte == ' ' || byte == '\t' || byte == '\r' || byte == '\n';
}

bool isHexDigit(const int byte)
{
    return (byte >= '0' && byte <= '9') || (byte >= 'a' && byte <= 'f')
           || (byte >= 'A' && byte <= 'F');
}

bool endsScalar(const int byte)
{
    return byte == -1 || byte == ',' || byte == '}' || byte == ']' || isWhitespace(byte);
}

// The brackets let Qt's parser judge a lone scalar or string: 12 is tried as [12], while tru fails
// as [tru]. array may be null when only the verdict matters.
bool parsesAsArray(const QByteArray &inner, QJsonArray *array)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson("[" + inner + "]", &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return false;
    if (array)
        *array = document.array();
    return true;
}

} // namespace

SummaryJsonReader::SummaryJsonReader(QIODevice *device) : m_device(device) {}

int SummaryJsonReader::peekByte()
{
    if (m_position >= m_buffer.size()) {
        m_buffer = m_device ? m_device->read(ChunkBytes) : QByteArray();
        m_position = 0;
        if (m_buffer.isEmpty())
            return -1;
    }
    // The cast keeps bytes from 0x80 up positive. As a signed char, 0xFF would read as -1, the end
    // mark, and other UTF-8 bytes would look like control characters.
    return static_cast<unsigned char>(m_buffer.at(m_position));
}

int SummaryJsonReader::takeByte()
{
    const int byte = peekByte();
    if (byte == -1)
        return -1;
    ++m_position;
    if (m_capture) {
        // The limit is tested before appending, so a capture never grows past it. m_overflow is
        // not reset, so the reader stays failed from then on.
        if (m_capture->size() >= m_captureLimit) {
            m_overflow = true;
            return -1;
        }
        m_capture->append(static_cast<char>(byte));
    }
    return byte;
}

void SummaryJsonReader::skipWhitespace()
{
    while (isWhitespace(peekByte())) {
        if (takeByte() == -1)
            return;
    }
}

bool SummaryJsonReader::scanString()
{
    for (;;) {
        const int byte = takeByte();
        if (byte == '"')
            return true;
        if (byte == -1 || byte < 0x20)
            return false;
        if (byte != '\\')
            continue;
        // The opening quote is already taken when the scan starts. Taking the byte after a
        // backslash here keeps an escaped quote from ending the string.
        const int escaped = takeByte();
        if (escaped == 'u') {
            for (int i = 0; i < 4; ++i) {
                if (!isHexDigit(takeByte()))
                    return false;
            }
        } else if (!QByteArray("\"\\/bfnrt").contains(static_cast<char>(escaped))
                   || escaped == -1) {
            return false;
        }
    }
}

bool SummaryJsonReader::scanScalar()
{
    QByteArray token;
    // The byte that ends the scalar is only peeked at, because the enclosing container still has
    // to read that comma or bracket.
    while (!endsScalar(peekByte())) {
        const int byte = takeByte();
        if (byte == -1 || token.size() >= MaxScalarBytes)
            return false;
        token.append(static_cast<char>(byte));
    }
    return !token.isEmpty() && parsesAsArray(token, nullptr);
}

bool SummaryJsonReader::scanContainer(const int depth)
{
    const int opener = takeByte();
    const int closer = opener == '{' ? '}' : ']';
    skipWhitespace();
    // An empty container is settled before the loop, which demands a member or element each time
    // round. That is why [1,] fails: after the comma, the bracket gives an empty scalar.
    if (peekByte() == closer)
        return takeByte() == closer;
    for (;;) {
        if (opener == '{') {
            if (takeByte() != '"' || !scanString())
                return false;
            skipWhitespace();
            if (takeByte() != ':')
                return false;
        }
        if (!skipValue(depth + 1))
            return false;
        skipWhitespace();
        const int byte = takeByte();
        if (byte == closer)
            return true;
        if (byte != ',')
            return false;
        skipWhitespace();
    }
}

bool SummaryJsonReader::skipValue(const int depth)
{
    if (depth > MaxDepth || m_overflow)
        return false;
    skipWhitespace();
    const int byte = peekByte();
    if (byte == '"') {
        takeByte();
        return scanString();
    }
    if (byte == '{' || byte == '[')
        return scanContainer(depth);
    return scanScalar();
}

void SummaryJsonReader::startCapture(QByteArray *bytes, const qint64 limit)
{
    m_capture = bytes;
    m_captureLimit = limit;
}

// A key of the path is held whole, so it is bounded on its own: a longer one
// fails the read once its 65,537th byte comes.
bool SummaryJsonReader::readName(QString *name)
{
    QByteArray bytes;
    startCapture(&bytes, MaxNameBytes);
    const bool scanned = takeByte() == '"' && scanString();
    // The capture points at a local array, so it is switched off before any return.
    m_capture = nullptr;
    if (!scanned || m_overflow)
        return false;
    QJsonArray array;
    if (!parsesAsArray(bytes, &array) || !array.at(0).isString())
        return false;
    *name = array.at(0).toString();
    skipWhitespace();
    if (takeByte() != ':')
        return false;
    skipWhitespace();
    return true;
}

QJsonObject SummaryJsonReader::captureObject()
{
    QByteArray bytes;
    startCapture(&bytes, MaxObjectBytes);
    const bool scanned = skipValue(0);
    m_capture = nullptr;
    if (!scanned || m_overflow)
        return QJsonObject();
    skipWhitespace();
    const int next = peekByte();
    if (next != ',' && next != '}')
        return QJsonObject();
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    return document.isObject() ? document.object() : QJsonObject();
}

QJsonObject SummaryJsonReader::readObjectAt(const QStringList &path)
{
    if (path.isEmpty())
        return QJsonObject();
    skipWhitespace();
    if (takeByte() != '{')
        return QJsonObject();
    skipWhitespace();
    for (;;) {
        const int next = peekByte();
        if (next == '}' || next == -1)
            return QJsonObject();
        QString name;
        if (!readName(&name))
            return QJsonObject();
        // The first member with the wanted name decides, and later duplicates are not reached. For
        // the path a, b in {"x":[1],"a":{"b":{"c":2}}}, x is skipped, a is entered by recursion
        // and {"c":2} is captured. The brace is only peeked at because the function called next
        // takes it.
        if (name == path.first()) {
            if (peekByte() != '{')
                return QJsonObject();
            return path.size() > 1 ? readObjectAt(path.mid(1)) : captureObject();
        }
        if (m_overflow || !skipValue(0))
            return QJsonObject();
        skipWhitespace();
        const int separator = takeByte();
        if (separator != ',')
            return QJsonObject();
        skipWhitespace();
    }
}
