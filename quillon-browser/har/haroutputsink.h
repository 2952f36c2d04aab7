#pragma once

#include <QByteArray>
#include <QCryptographicHash>
#include <QJsonObject>
#include <QString>

class QIODevice;

// Every byte of a HAR passes here: written whole to the device, counted and
// hashed on the way, so the file's size and SHA-256 need no second pass.
class HarOutputSink
{
public:
    explicit HarOutputSink(QIODevice *device);

    // False with error() set when the device took nothing or the count overflows.
    bool write(const QByteArray &bytes);
    // The compact serialisation of the object.
    bool writeObject(const QJsonObject &object);
    // The same without its braces: nothing for an object without members.
    bool writeMembers(const QJsonObject &object);

    static QByteArray members(const QJsonObject &object);

    qint64 bytesWritten() const { return m_bytes; }
    QString sha256() const;
    QString error() const { return m_error; }

private:
    QIODevice *m_device;
    QCryptographicHash m_hash{QCryptographicHash::Sha256};
    qint64 m_bytes = 0;
    QString m_error;
};
