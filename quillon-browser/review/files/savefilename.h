#pragma once

#include <QString>

// A file name for a save dialog's proposal from outside text: control
// characters and the characters no common file system accepts in a name
// (slashes included) become underscores, trailing dots and blanks go, and
// the name is cut to 255 characters keeping the fallback's suffix. The
// fallback stands in for an empty result.
QString sanitizeSaveFileName(const QString &name, const QString &fallback);
