#pragma once

#include "traffic/har/streambodyconsumer.h"

#include <QtGlobal>

// Takes a body's bytes, counts them and keeps none: for measurements of the
// reader that must hold nothing themselves.
class CountingBodyConsumer : public StreamBodyConsumer
{
public:
    bool consume(QByteArrayView bytes, QString *) override;
    bool finish(QString *) override;

    qint64 total = 0;
};
