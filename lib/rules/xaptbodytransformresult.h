#pragma once

#include <QString>

// What a chain of body rewrites did.
struct XAPTBodyTransformResult
{
    // The whole chain ran.
    bool ok = false;
    // Text: the output differs from the input; file: a replacement was made.
    bool changed = false;
    qint64 replacements = 0;
    // UTF-8 length of a text, or the input file's size (0 when it does not exist).
    qint64 inputBytes = 0;
    // Set only on success.
    qint64 outputBytes = 0;
    // Empty on success.
    QString error;
};
