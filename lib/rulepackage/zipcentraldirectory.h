#pragma once

#include "norvalib_global.h"
#include "rulepackage/zipextractionpolicy.h"

#include <QByteArray>
#include <QMap>
#include <QString>

// Our own reading of the raw ZIP structure, before 7-Zip sees the bytes: a
// plain single-disk archive starting with a local header, whose central
// directory ends exactly at the end record and whose comment ends exactly at
// the end of the bytes, with only stored or deflated, unencrypted, regular,
// non-executable entries whose names the policy allows, each once (case
// folded), within the policy's counts and sizes. On success entries maps each
// name to its declared uncompressed size; on failure it is cleared.
NORVALIB_EXPORT bool readZipCentralDirectory(const QByteArray &archive,
                                             const ZipExtractionPolicy &policy,
                                             QMap<QString, quint32> *entries);
