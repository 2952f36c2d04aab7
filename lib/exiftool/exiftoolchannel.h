#pragma once

#include "norvalib_global.h"

#include <QByteArray>

// Cuts the answer to one command out of one of exiftool's output streams in
// its stay-open mode: lines before the "{await<id>}" marker line are dropped,
// the lines after it are kept up to the one ending in "{ready}", which ends
// the answer. Line ends arrive as "\n"; a "\r" before one is removed.
class NORVALIB_EXPORT ExifToolChannel
{
public:
    // Forgets everything seen so far, ready for the next command.
    void reset();
    // Takes the next bytes of the stream; a line may span several calls.
    void feed(const QByteArray &bytes);

    bool isReady() const;
    // The id of the marker line, -1 while none was seen.
    int awaitedId() const;
    // The answer without its "{ready}" marker; complete once ready.
    QByteArray output() const;

private:
    void takeLine(QByteArray line);

    QByteArray m_pending;
    QByteArray m_output;
    int m_id = -1;
    bool m_ready = false;
};
