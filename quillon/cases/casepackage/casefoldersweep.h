#pragma once

#include <QString>

// After a closure the package holds the case; the case folder keeps only the
// case files, the databases, the summaries and the blockchain receipts, with
// all its folders. Failures are logged and skipped.
class CaseFolderSweep
{
public:
    static void sweep(const QString &caseFolder);

    // Whether the path, relative to the case folder, lies in its case-files
    // folder ("files", any letter case), checked as given and cleaned.
    static bool isInCaseFilesFolder(const QString &relativePath);
    static bool keeps(const QString &relativePath);
};
