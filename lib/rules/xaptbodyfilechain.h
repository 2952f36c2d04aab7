#pragma once

#include "norvalib_global.h"
#include "rules/xaptbodytransformresult.h"
#include "rules/xaptbodytransformspec.h"

#include <QList>
#include <QString>

// Runs a chain of transforms over a body file: each stage but the last writes
// a numbered stage file in the workspace, the last writes the output.
class NORVALIB_EXPORT XAPTBodyFileChain
{
public:
    XAPTBodyFileChain() = delete;

    // Refuses, before opening anything, an output that is the input (links
    // followed) or lies in the workspace, which is removed after the chain.
    // Fills in result's ok, changed, replacements, outputBytes and error;
    // specs holds at least one specification.
    static void run(const QString &workspace, const QString &inputPath, const QString &outputPath,
                    const QString &contentType, const QList<XAPTBodyTransformSpec> &specs,
                    XAPTBodyTransformResult *result);
};
