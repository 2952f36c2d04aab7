#pragma once

#include "norvalib_global.h"
#include "rulepackage/zipextractionpolicy.h"

#include <QByteArray>
#include <QMap>
#include <QString>

struct ZipExtractionResult
{
    QMap<QString, QByteArray> files; // by archive path with "/" separators
    bool ok = false;                 // false: files is empty and a message was given
};

// Extracts a package archive to memory after checking its raw structure and
// comparing it with what 7-Zip reports. The library path names the 7-Zip
// library of the original platform; here it is only logged, the archive is
// read by the 7-Zip program (SevenZipProcess::Program).
NORVALIB_EXPORT ZipExtractionResult extractZipPackage(const QByteArray &archive,
                                                      const QString &sevenZipLibraryPath,
                                                      const ZipExtractionPolicy &policy,
                                                      QString *message = nullptr);

// directory + "/7z.dll"; nothing is checked.
NORVALIB_EXPORT QString sevenZipLibraryPath(const QString &directory);
