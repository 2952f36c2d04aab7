#pragma once

#include "review/models/timelineevent.h"
#include "review/models/timelinereadcontext.h"

#include <QString>
#include <QVariantMap>

class QIODevice;

// The two videos of a timeline event: a video evidence, offered for playback only after its
// file proved a safe, regular, non-empty file of a known container inside the acquisition
// and its SHA-256 was checked, and a clip of the desktop recording around any event. Both
// answer with one map that carries its own failure ("errorCode" and "error"); nothing is
// written or logged. The timeline model's thread, synchronously.

// "video/mp4", "video/webm" or "video/x-matroska" by the suffix of the path's file name,
// trimmed and lower-cased; empty for any other.
QString videoMimeType(const QString &path);

// The type is a video, a download or a download within an evidence, and the file name or
// else the file path has a video suffix.
bool isVideoEvidence(const QString &type, const QString &fileName, const QString &filePath);

// The evidence preview's twelve defaults with an empty "filePath", "fileUrl",
// "expectedSha256" and "errorCode".
QVariantMap defaultVideoArtifactResult(const QString &stableId);

// The SHA-256 of the open file from its start, in lower-case hex, through one 1 MiB buffer.
// Fails, with no digest, unless exactly expectedSize bytes were read and the file still has
// that size at the end: a file that grew or shrank since it was measured is not the file
// measured. Both outputs are cleared first.
bool hashVideoArtifact(QIODevice *file, qint64 expectedSize, QString *digest, QString *error);

// The video evidence of the event (null: none with that id) for the player: its canonical
// path, file URL, MIME type, size and integrity verdict, or why not. The file is opened,
// hashed and closed within the call.
QVariantMap timelineArtifactVideo(const QString &stableId, const TimelineEvent *event,
                                  const TimelineReadContext &context);

// The window of clipDurationMs (1 to 60000 ms, at most the recording) around the event's
// place in the desktop recording, shifted to stay inside it; the mapping's values in every
// answer.
QVariantMap timelineVideoClip(const QString &stableId, const TimelineEvent *event,
                              const RecordingMapping &mapping, qint64 clipDurationMs);
