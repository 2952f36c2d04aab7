/*
 * Decodes base64 text that arrives in pieces, writing the bytes to a device and keeping limited
 * previews of the text and the result. Each piece goes through UTF-8 decoding and a character
 * check into a pending buffer, which is decoded block by block. finish() has to follow the last
 * feed(), since it checks the ending and decodes what is still pending.
 */
#include "base64bodydecoder.h"

#include <QCoreApplication>
#include <QIODevice>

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
    // A text that is already in error is kept here, unlike in the other failures, which overwrite
    // it.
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
    for (const QChar c : characters) {
        // White space is skipped before anything is counted, so wrapped lines neither shift the
        // groups of four nor appear in the preview.
        if (c.isSpace())
            continue;
        if (!acceptCharacter(c))
            return fail(error);
        if (m_base64Preview.size() < m_base64PreviewLimit)
            m_base64Preview.append(char(c.unicode()));
        else if (m_base64PreviewLimit > 0)
            m_base64PreviewTruncated = true;
        // The cast loses nothing: only ASCII characters pass acceptCharacter().
        m_pending.append(char(c.unicode()));
        if (m_pending.size() >= BlockCharacters) {
            // Four characters make three bytes, so a block cut at a multiple of four decodes
            // independently of the next one.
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
        // "QQ" may be padded (rest 2) and so may "QQQ" (rest 3); after "Q" or "QQQQ" a padding
        // character is refused.
        const qint64 rest = m_alphabetCount % 4;
        if (rest != 2 && rest != 3)
            return false;
        m_paddingSeen = true;
    }
    return ++m_paddingCount <= 2;
}

bool Base64BodyDecoder::endIsComplete() const
{
    // Missing padding is accepted, but a single left-over character holds only 6 bits and cannot
    // form a byte. Once padding has begun it must be complete: "QQ==" passes, "QQ=" does not.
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
    // A short write counts as a failure. Without a device the text is still checked and previewed.
    if (m_output && m_output->write(bytes) != bytes.size()) {
        if (error) {
            *error = QCoreApplication::translate("HarReview",
                                                 "Could not write the complete response body: %1")
                         .arg(m_output->errorString());
        }
        return false;
    }
    if (m_decodedPreviewLimit > 0) {
        // With a limit of 10, 8 bytes kept and 5 arriving, room is 2: two bytes are added and the
        // preview is marked truncated. Filling it exactly does not mark it.
        const qint64 room = m_decodedPreviewLimit - m_decodedPreview.size();
        if (room < bytes.size())
            m_decodedPreviewTruncated = true;
        m_decodedPreview.append(bytes.first(std::clamp<qint64>(room, 0, bytes.size())));
    }
    return true;
}
