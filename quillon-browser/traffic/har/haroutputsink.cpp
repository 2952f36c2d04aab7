/*
 * Writes serialised JSON to a device while counting and hashing the bytes the device accepted. The
 * object writers go through write(), so the count and digest match the output.
 */
#include "haroutputsink.h"

#include <QIODevice>
#include <QJsonDocument>

#include <limits>

HarOutputSink::HarOutputSink(QIODevice *device) : m_device(device) {}

bool HarOutputSink::write(const QByteArray &bytes)
{
    qint64 done = 0;
    // A device may take fewer bytes than offered, so the loop hashes and counts just the accepted
    // piece and offers the rest again.
    while (done < bytes.size()) {
        const qint64 written = m_device->write(bytes.constData() + done, bytes.size() - done);
        if (written < 1) {
            m_error = m_device->errorString();
            return false;
        }
        m_hash.addData(QByteArrayView(bytes.constData() + done, written));
        if (m_bytes > std::numeric_limits<qint64>::max() - written) {
            m_error = QStringLiteral("HAR output size exceeded the supported 64-bit range.");
            return false;
        }
        m_bytes += written;
        done += written;
    }
    return true;
}

bool HarOutputSink::writeObject(const QJsonObject &object)
{
    return write(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

bool HarOutputSink::writeMembers(const QJsonObject &object)
{
    return write(members(object));
}

QByteArray HarOutputSink::members(const QJsonObject &object)
{
    const QByteArray compact = QJsonDocument(object).toJson(QJsonDocument::Compact);
    // Drops the outer braces: {"a":1} becomes "a":1, and {} becomes nothing.
    return compact.mid(1, compact.size() - 2);
}

QString HarOutputSink::sha256()
{
    return QString::fromLatin1(m_hash.hexResult());
}
