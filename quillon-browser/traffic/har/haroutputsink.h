#pragma once

#include "database/bodystore/bodydigest.h"

#include <QByteArray>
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
    // Lower-case hex of every byte written; ends the digest, so asked once.
    // Empty when the digest failed.
    QString sha256();
    QString error() const { return m_error; }

private:
    QIODevice *m_device;
    BodyDigest m_hash;
    qint64 m_bytes = 0;
    QString m_error;
};
