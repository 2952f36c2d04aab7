#pragma once

#include <QString>

// Writes the trusted root certificates of the machine's system bundle to path:
// eight lines per certificate and an empty line. False, with a critical log
// line, when the bundle cannot be read or the file not written.
bool dumpRootCertificates(const QString &path);
bool dumpRootCertificates(const QString &path, const QString &bundlePath);
