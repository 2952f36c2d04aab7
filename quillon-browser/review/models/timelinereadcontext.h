#pragma once

#include "review/models/timelineevent.h"

#include <QSqlDatabase>
#include <QString>

// What the inspection of one selected event reads, as the timeline model hands it over for one
// call: its open read-only connections (an invalid handle for a source that was not read), the
// acquisition database's absolute path and the recording mapping made at opening. The handles
// belong to the model and are used on its thread only, within the call.
struct TimelineReadContext
{
    QSqlDatabase evidence;
    QSqlDatabase cookie;
    QSqlDatabase certificate;
    QString evidenceDbPath;
    RecordingMapping recording;
};
