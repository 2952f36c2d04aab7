#include "base64bodydecoder.h"

#include <QCoreApplication>
#include <QIODevice>

#include <algorithm>

namespace {
constexpr qsizetype BlockCharacters = 65536;

QString invalidBase64Message()
{
    return QCoreApplication::translate("HarReview",
                                       "The selected HAR response body is not valid base64.");
}

bool fail(QString *error)
{
    if (error)
        *error = invalidBase64Message();
    return false;
}

// Accepted characters are all ASCII.
void appendLatin1(QByteArray *to, const QChar *from, qsizetype count)
{
    const qsizetype at = to->size();
    to->resize(at + count);
    char *out = to->data() + at;
    for (qsizetype i = 0; i < count; ++i)
        out[i] = char(from[i].unicode());
}

bool isAlphabet(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9')
           || u == u'+' || u == u'/';
}
} // namespace

Base64BodyDecoder::Base64BodyDecoder(QIODevice *output, qint64 decodedPreviewLimit,
                                     qint64 base64PreviewLimit)
    : m_output(output)
    , m_decodedPreviewLimit(decodedPreviewLimit)
    , m_base64PreviewLimit(base64PreviewLimit)
{
}

bool Base64BodyDecoder::feed(QByteArrayView bytes, QString *error)
{
    QString characters;
    if (!m_utf8.decode(bytes, &characters))
        return fail(error);
    return acceptCharacters(characters, error);
}

bool Base64BodyDecoder::finish(QString *error)
{
    if (!m_utf8.flush()) {
        if (error && error->isEmpty())
            *error = invalidBase64Message();
        return false;
    }
    if (!endIsComplete())
        return fail(error);
    if (!m_pending.isEmpty() && !decodeBlock(m_pending, error))
        return false;
    m_pending.clear();
    return true;
}

bool Base64BodyDecoder::acceptCharacters(const QString &characters, QString *error)
{
    const QChar *next = characters.constData();
    const QChar *const end = next + characters.size();
    while (next < end) {
        // Most of a body is one long run of alphabet characters: take it whole
        // rather than character by character.
        const QChar *run = next;
        while (!m_paddingSeen && run < end && isAlphabet(*run))
            ++run;
        if (run > next) {
            m_alphabetCount += run - next;
            if (!keep(next, run - next, error))
                return false;
            next = run;
            continue;
        }
        if (!next->isSpace()) {
            if (!acceptCharacter(*next))
                return fail(error);
            if (!keep(next, 1, error))
                return false;
        }
        ++next;
    }
    return true;
}

// Appends accepted characters to the preview and to the pending text, which
// is decoded block by block as soon as it holds a block.
bool Base64BodyDecoder::keep(const QChar *characters, qsizetype count, QString *error)
{
    const qsizetype room =
        std::clamp<qint64>(m_base64PreviewLimit - m_base64Preview.size(), 0, count);
    appendLatin1(&m_base64Preview, characters, room);
    if (room < count && m_base64PreviewLimit > 0)
        m_base64PreviewTruncated = true;
    while (count > 0) {
        const qsizetype take = std::min(count, BlockCharacters - m_pending.size());
        appendLatin1(&m_pending, characters, take);
        characters += take;
        count -= take;
        if (m_pending.size() >= BlockCharacters) {
            const qsizetype blockSize = m_pending.size() - m_pending.size() % 4;
            if (!decodeBlock(QByteArrayView(m_pending).first(blockSize), error))
                return false;
            m_pending.remove(0, blockSize);
        }
    }
    return true;
}

// Padding may follow only two or three characters of a group, at most twice,
// and nothing but padding may follow it.
bool Base64BodyDecoder::acceptCharacter(QChar c)
{
    if (isAlphabet(c)) {
        if (m_paddingSeen)
            return false;
        ++m_alphabetCount;
        return true;
    }
    if (c != QLatin1Char('='))
        return false;
    if (!m_paddingSeen) {
        const qint64 rest = m_alphabetCount % 4;
        if (rest != 2 && rest != 3)
            return false;
        m_paddingSeen = true;
    }
    return ++m_paddingCount <= 2;
}

bool Base64BodyDecoder::endIsComplete() const
{
    const qint64 rest = m_alphabetCount % 4;
    if (!m_paddingSeen)
        return rest != 1;
    return m_paddingCount == 4 - rest;
}

bool Base64BodyDecoder::decodeBlock(QByteArrayView block, QString *error)
{
    const auto decoding = QByteArray::fromBase64Encoding(
        block.toByteArray(), QByteArray::AbortOnBase64DecodingErrors);
    if (decoding.decodingStatus != QByteArray::Base64DecodingStatus::Ok)
        return fail(error);
    const QByteArray &bytes = decoding.decoded;
    if (m_output && m_output->write(bytes) != bytes.size()) {
        if (error) {
            *error = QCoreApplication::translate("HarReview",
                                                 "Could not write the complete response body: %1")
                         .arg(m_output->errorString());
        }
        return false;
    }
    if (m_decodedPreviewLimit > 0) {
        const qint64 room = m_decodedPreviewLimit - m_decodedPreview.size();
        if (room < bytes.size())
            m_decodedPreviewTruncated = true;
        m_decodedPreview.append(bytes.first(std::clamp<qint64>(room, 0, bytes.size())));
    }
    return true;
}
