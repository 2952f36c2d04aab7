#pragma once

#include <QByteArray>
#include <QStringEncoder>
#include <QStringView>

class QIODevice;

// Writes text given in fragments to a device as UTF-8. A fragment may end
// between the halves of a surrogate pair: the first half waits for the next
// fragment. Qt's encoder keeps such a half to itself and, when no second half
// follows, writes a replacement character without counting an error; here
// every unpaired surrogate counts.
class XAPTBodyUtf8Writer
{
public:
    explicit XAPTBodyUtf8Writer(QIODevice *device);

    // False when the device did not take the bytes whole.
    bool write(QStringView text);
    // After the last fragment: false when an unpaired surrogate was met.
    bool finish();

private:
    bool encode(QStringView text);

    QIODevice *const m_device;
    QStringEncoder m_encoder{QStringEncoder::Utf8};
    QByteArray m_bytes;
    // The surrogate that ended the last fragment unpaired, or null.
    QChar m_held;
};
