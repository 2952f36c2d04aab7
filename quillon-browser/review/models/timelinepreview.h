#pragma once

#include "review/models/timelineevent.h"
#include "review/models/timelinereadcontext.h"

#include <QByteArray>
#include <QString>
#include <QVariantMap>

// The preview of a timeline event's evidence: a PNG as a data URL or the first mebibyte of a
// text artifact, each with its SHA-256 verdict against the hash recorded at capture; a
// mismatch withholds the content. Everything read has a bound: 32 MiB per stored image or
// file, measured before it is read, 1 MiB of text. Nothing is written. The
// timeline model's thread, synchronously.

enum class PreviewKind { None = 0, Image = 1, Text = 2 };

// By the type, trimmed and upper-cased; a scrolled page source with its shot is an image only
// when the file name ends with ".png" in any case.
PreviewKind evidencePreviewKind(const QString &type, const QString &fileName);

enum class ArtifactReadResult { Read = 0, Missing = 1, Failed = 2 };

// The file at relativePath below the folder of the database, once its canonical place proved
// inside that folder. Missing (no error text) when nothing, or a dangling link, is there. The
// bytes are cleared first and stay empty unless Read.
ArtifactReadResult readEvidencePreviewArtifact(const QString &databasePath,
                                               const QString &relativePath, QByteArray *bytes,
                                               QString *error);

// The whole regular file of at most 32 MiB, measured once and read in one read; false with the
// bytes empty when it is something else, larger, unreadable, or no longer the size measured.
bool readBoundedRegularFile(const QString &canonicalPath, QByteArray *bytes, QString *error);

// A PNG signature, an IHDR chunk first, and a width and height each from 1 to 16384 pixels
// whose product is at most 40,000,000.
bool isAcceptablePngImage(const QByteArray &bytes);

// The unsigned 32-bit big-endian value at offset; 0 when the bytes end before it.
quint32 readBigEndian32(const QByteArray &bytes, qsizetype offset);

// "unverified" (passed) unless the recorded hash, trimmed, is 64 hexadecimal digits; then
// "verified" (passed) or "mismatch" (not passed) by the bytes' SHA-256, ignoring case. A
// digest that cannot be computed passes nothing.
QString sha256IntegrityVerdict(const QString &recordedHash, const QByteArray &bytes, bool *passed);

// The preview of the event (null: none with that id). A video evidence is answered by
// timelineArtifactVideo; an event of another source gets the defaults.
QVariantMap timelineEvidencePreview(const QString &stableId, const TimelineEvent *event,
                                    const TimelineReadContext &context);
