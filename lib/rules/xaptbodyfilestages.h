#pragma once

#include "rules/xaptbodytransformspec.h"

#include <QString>

// The two ways one transform rewrites a body file, streaming it in 262,144-byte
// chunks. Each reads its input once and writes the output through a save file,
// so that a failed stage leaves the output as it was (absent, or its former
// content). The specification's pattern must not be empty. On failure error
// (when given) says why: the file's own error text or the transform's message.
class XAPTBodyFileStages
{
public:
    XAPTBodyFileStages() = delete;

    static constexpr qint64 ChunkBytes = 262144;

    // An exact, case-sensitive transform, on the bytes themselves: any
    // content, never decoded.
    static bool transformBytesFile(const QString &inputPath, const QString &outputPath,
                                   const XAPTBodyTransformSpec &spec, qint64 *count,
                                   QString *error);
    // A regex or case-insensitive transform, on the body decoded as UTF-8.
    static bool transformTextFile(const QString &inputPath, const QString &outputPath,
                                  const XAPTBodyTransformSpec &spec, qint64 *count,
                                  QString *error);
};
