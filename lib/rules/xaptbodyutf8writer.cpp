#include "rules/xaptbodyutf8writer.h"

#include <QIODevice>

namespace {

// Whether the text ends in a surrogate that is not the second half of a pair.
bool endsInOpenSurrogate(QStringView text)
{
    if (text.isEmpty() || !text.back().isSurrogate())
        return false;
    return !text.back().isLowSurrogate() || text.size() < 2
           || !text.at(text.size() - 2).isHighSurrogate();
}

} // namespace

XAPTBodyUtf8Writer::XAPTBodyUtf8Writer(QIODevice *device)
    : m_device(device)
{
}

bool XAPTBodyUtf8Writer::write(QStringView text)
{
    if (text.isEmpty())
        return true;
    // Rare: only a cut inside a pair or an unpaired surrogate joins texts.
    QString joined;
    if (!m_held.isNull()) {
        joined.reserve(text.size() + 1);
        joined.append(m_held).append(text);
        text = joined;
        m_held = QChar();
    }
    if (endsInOpenSurrogate(text)) {
        m_held = text.back();
        text.chop(1);
    }
    return encode(text);
}

bool XAPTBodyUtf8Writer::finish()
{
    return m_held.isNull() && !m_encoder.hasError();
}

bool XAPTBodyUtf8Writer::encode(QStringView text)
{
    m_bytes.resize(m_encoder.requiredSpace(text.size()));
    const qint64 length = m_encoder.appendToBuffer(m_bytes.data(), text) - m_bytes.constData();
    return m_device->write(m_bytes.constData(), length) == length;
}
