#pragma once

#include "review/models/timelineevent.h"

#include <QString>

class QSqlDatabase;

// Places the acquisition's one desktop recording, the file "<id>-Video[n].<mp4|webm|mkv>"
// beside "<id>-DB.sqlite", on the UTC axis: its start from the single recording-start entry
// of the chain of custody, its length from the duration stored in milliseconds. The
// recording has no time code of its own, so the placement is an estimate. Never fails: the
// mapping is reset first and carries the reason it could not be made, keeping the path and
// the duration once they were found. database is the open read-only connection to
// evidenceDbPath (absolute); the thread that owns it.
void mapDesktopRecording(const QString &evidenceDbPath, const QSqlDatabase &database,
                         RecordingMapping *mapping);
