#pragma once

#include "harrecorderprivate.h"

#include <QList>
#include <QString>

class HarOutputSink;
class CheckedSaveFile;

// Writes the whole HAR document in one pass through a save file readable by
// the owner only (it holds the session's cookies, credentials and bodies). The
// file appears at the path only when complete and committed; a failure leaves
// whatever was there before untouched.
class HarDocumentWriter
{
public:
    HarDocumentWriter(const QString &creatorName, const QString &creatorVersion,
                      HarRecorder::BodyChunkReader *reader, bool throughProxy);

    // Fills ok, error, bytesWritten and sha256 of the result; path is its own.
    void write(const QString &path, QList<HarRecorder::Private::EntryPointer> entries,
               HarRecorder::Result &result) const;

    // The document's "comment"; on a route through a proxy it says why no
    // entry has a "serverIPAddress".
    static QString comment(bool throughProxy);

private:
    QString openFile(CheckedSaveFile &file, const QString &path) const;
    bool streamDocument(HarOutputSink &sink,
                        const QList<HarRecorder::Private::EntryPointer> &entries,
                        QString *error) const;
    static QString commitFile(CheckedSaveFile &file);

    QString m_creatorName;
    QString m_creatorVersion;
    HarRecorder::BodyChunkReader *m_reader;
    bool m_throughProxy;
};
