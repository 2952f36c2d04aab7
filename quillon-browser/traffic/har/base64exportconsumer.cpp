#include "base64exportconsumer.h"

Base64ExportConsumer::Base64ExportConsumer(QIODevice *output)
    : m_decoder(output, 0, 0)
{
}

bool Base64ExportConsumer::consume(QByteArrayView bytes, QString *error)
{
    return m_decoder.feed(bytes, error);
}

bool Base64ExportConsumer::finish(QString *error)
{
    return m_decoder.finish(error);
}
