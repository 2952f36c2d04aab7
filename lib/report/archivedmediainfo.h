#pragma once

#include <QString>

// Fields of a payload file's summary that the reports show. Never carries the
// archive password: a summary is only consulted for whether one is recorded.
struct ArchivedMediaInfo
{
    QString title;
    QString videoUrl;
    QString originalFileName;
    QString secureArchiveName;
    bool found = false;
};
