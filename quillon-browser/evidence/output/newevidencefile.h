#pragma once

#include <QString>

#include <functional>

class QIODevice;

// Writes a new file at path through write(): under a temporary name beside
// it, moved there in one step that never replaces anything, so that no
// evidence is overwritten and no half-written file carries the final name.
// On failure nothing is left and error says why.
bool writeNewFile(const QString &path, const std::function<bool(QIODevice *)> &write,
                  QString *error);
