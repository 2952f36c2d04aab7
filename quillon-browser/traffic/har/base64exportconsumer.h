#pragma once

#include "traffic/har/base64bodydecoder.h"
#include "traffic/har/streambodyconsumer.h"

class QIODevice;

// Writes the decoded bytes of a base64 body to the export file.
class Base64ExportConsumer : public StreamBodyConsumer
{
public:
    explicit Base64ExportConsumer(QIODevice *output);

    bool consume(QByteArrayView bytes, QString *error) override;
    bool finish(QString *error) override;

private:
    Base64BodyDecoder m_decoder;
};
