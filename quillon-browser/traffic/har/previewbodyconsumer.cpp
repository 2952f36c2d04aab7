#include "previewbodyconsumer.h"

#include "traffic/har/harresponsetext.h"

namespace {
// One byte above the shown limit tells a body that is longer than it.
constexpr qint64 TextByteLimit = 262145;
constexpr qint64 Base64CharacterLimit = 131072;
} // namespace

PreviewBodyConsumer::PreviewBodyConsumer(const QString &encoding, const QString &mimeType)
    : m_encoding(encoding)
    , m_mimeType(mimeType)
    , m_decoder(nullptr, isTextualMimeType(mimeType) ? TextByteLimit : 0,
                isTextualMimeType(mimeType) ? 0 : Base64CharacterLimit)
{
}

bool PreviewBodyConsumer::consume(QByteArrayView bytes, QString *error)
{
    if (isBase64())
        return m_decoder.feed(bytes, error);
    if (!keepsPlainText())
        return true;
    const qsizetype room = TextByteLimit - m_plainText.size();
    if (bytes.size() > room)
        m_plainTextTruncated = true;
    m_plainText.append(bytes.first(std::clamp<qsizetype>(room, 0, bytes.size())));
    return true;
}

bool PreviewBodyConsumer::finish(QString *error)
{
    return isBase64() ? m_decoder.finish(error) : true;
}

bool PreviewBodyConsumer::isBase64() const
{
    return m_encoding.compare(QLatin1String("base64"), Qt::CaseInsensitive) == 0;
}

// Another encoding, or plain text of a binary type, has no preview to keep.
bool PreviewBodyConsumer::keepsPlainText() const
{
    return m_encoding.isEmpty()
           && (isTextualMimeType(m_mimeType) || m_mimeType.trimmed().isEmpty());
}
