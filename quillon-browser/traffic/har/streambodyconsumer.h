#pragma once

#include <QByteArrayView>
#include <QString>

// Receives the JSON-decoded UTF-8 bytes of one HAR "text" value in pieces, as
// the streaming reader meets them. A false result stops the read; the
// consumer may leave its reason in error.
class StreamBodyConsumer
{
public:
    virtual ~StreamBodyConsumer() = default;
    virtual bool consume(QByteArrayView bytes, QString *error) = 0;
    virtual bool finish(QString *error) = 0;
};
