/*
 * Holds the log file for both loggers and turns an event into the texts they write.
 */
#include "custody/chain/loggerbase.h"

#include "database/event.h"
#include "database/evidencefile.h"
#include "session/fileinfo.h"
#include "session/hashinfo.h"

#include <QTextStream>
#include <QVariant>

LoggerBase::LoggerBase(const QString &path)
    : m_file(path)
{
}

LoggerBase::~LoggerBase() = default;

QStringList LoggerBase::activityRecord(const Event *event)
{
    const EvidenceFile *file = event->evidenceFile;
    const HashInfo *hash = file && file->fileInfo() ? file->fileInfo()->hashInfo() : nullptr;
    // The order matters: LoggerText places the fields by position, and the fallback page picks
    // them by index, such as 4 for the file path.
    return {event->timeStamp,
            QVariant::fromValue(event->eventType).toString(),
            event->description,
            event->url,
            file ? file->RelativePath() : QString(),
            hash ? hash->sha2_256() : QString()};
}
