#pragma once

#include "database/bodystore/requestresponsebodystore.h"

#include <QString>
#include <QtGlobal>

struct BodyCaptureInfo;

// The composite keys of captured traffic. Parts are joined with U+001F, which no
// capture id, number or "legacy" can contain.

// The decimal form of an engine capture id; empty for 0 (none).
QString captureIdText(quint64 captureId);

// The key under which a request's exchange waits for its response: the capture
// id and redirect index, or "legacy" and the request id without a capture id.
QString pendingExchangeKey(const QString &captureIdText, qint64 redirectIndex, qint64 requestId);

// The body store's key of a body descriptor.
RequestResponseBodyStore::BodyKey bodyKeyOf(const BodyCaptureInfo &info);
// A capture id, and a redirect index and attempt of 0 or more.
bool isValidBodyKey(const RequestResponseBodyStore::BodyKey &key);

// The key of one body capture in progress: capture id, direction 0 or 1,
// redirect index and attempt.
QString bodyCaptureKey(const RequestResponseBodyStore::BodyKey &key);
