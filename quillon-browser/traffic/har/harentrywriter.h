#pragma once

#include "harrecorderprivate.h"

#include <QString>

class HarBodyWriter;
class HarOutputSink;

// Writes one entry object, without separators around it.
class HarEntryWriter
{
public:
    HarEntryWriter(HarOutputSink &sink, HarBodyWriter &bodies);

    // False at the first failure, with the body's message or the sink's error.
    bool write(const HarRecorder::Private::Entry &entry, QString *error);

private:
    bool writeParts(const HarRecorder::Private::Entry &entry, QString *error);

    HarOutputSink &m_sink;
    HarBodyWriter &m_bodies;
};
