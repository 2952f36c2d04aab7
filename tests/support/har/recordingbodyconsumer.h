#pragma once

#include "traffic/har/streambodyconsumer.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

// A body consumer that keeps every part it is given, for comparing what the
// reader streamed with what the file holds; it can fail on request and run a
// step of the test before each part.
class RecordingBodyConsumer : public StreamBodyConsumer
{
public:
    bool consume(QByteArrayView bytes, QString *error) override;
    bool finish(QString *error) override;

    QByteArray bytes;
    QList<qsizetype> partSizes;
    int finishCalls = 0;

    // Fails the part of this position (0-based), or finish, with the message.
    int failAtPart = -1;
    bool failAtFinish = false;
    QString failureMessage;
    // Runs before the part of the given position is kept.
    std::function<void(int part)> beforePart;
};
