#pragma once

#include <QString>

// Alters a body after its capture, behind the body store's back: the first
// byte of one stored chunk (the first unless told) is flipped and its recorded
// digest left as it was, as a change on disk would leave it. storePath is the
// captured-traffic store (the acquisition's Firebird file). False, with a
// warning, when no such chunk was changed.
bool flipFirstStoredByte(const QString &storePath, const QString &captureId,
                         bool response = true, qint64 sequence = 0);
