/*
 * Logs each part before deciding whether to fail it, so a test sees how far the reader came.
 */
#include "recordingbodyconsumer.h"

bool RecordingBodyConsumer::consume(QByteArrayView part, QString *error)
{
    const int position = static_cast<int>(partSizes.size());
    if (beforePart)
        beforePart(position);
    // With failAtPart 1 and parts of 3 and 2 bytes, partSizes holds both but bytes only the first
    // 3.
    partSizes.append(part.size());
    if (position == failAtPart) {
        *error = failureMessage;
        return false;
    }
    bytes.append(part);
    return true;
}

bool RecordingBodyConsumer::finish(QString *error)
{
    ++finishCalls;
    if (failAtFinish) {
        *error = failureMessage;
        return false;
    }
    return true;
}
