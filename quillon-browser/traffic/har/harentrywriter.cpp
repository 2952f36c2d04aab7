#include "harentrywriter.h"

#include "harbodywriter.h"
#include "harentryfields.h"
#include "haroutputsink.h"

HarEntryWriter::HarEntryWriter(HarOutputSink &sink, HarBodyWriter &bodies)
    : m_sink(sink), m_bodies(bodies)
{
}

bool HarEntryWriter::write(const HarRecorder::Private::Entry &entry, QString *error)
{
    if (writeParts(entry, error))
        return true;
    if (error->isEmpty())
        *error = m_sink.error();
    return false;
}

bool HarEntryWriter::writeParts(const HarRecorder::Private::Entry &entry, QString *error)
{
    const HarEntryFields fields(entry);
    if (!m_sink.write("{" + HarOutputSink::members(fields.entryMembers()) + ",\"request\":"))
        return false;
    if (fields.postDataWanted()) {
        if (!m_sink.write("{" + HarOutputSink::members(fields.requestMembers())
                          + ",\"postData\":")
            || !m_bodies.writeBodyObject(fields.postDataBase(), *entry.requestBody,
                                         QStringLiteral("_encoding"), error)
            || !m_sink.write("}"))
            return false;
    } else if (!m_sink.writeObject(fields.requestMembers())) {
        return false;
    }
    if (!m_sink.write(",\"response\":{" + HarOutputSink::members(fields.responseMembers())
                      + ",\"content\":"))
        return false;
    if (entry.responseBody) {
        if (!m_bodies.writeBodyObject(fields.contentBase(), *entry.responseBody,
                                      QStringLiteral("encoding"), error))
            return false;
    } else if (!m_sink.writeObject(fields.contentBase())) {
        return false;
    }
    return m_sink.write("}}");
}
