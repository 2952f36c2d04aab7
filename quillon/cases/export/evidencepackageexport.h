#pragma once

#include <QByteArray>
#include <QString>

class Bit7zWrapper;
class QTemporaryDir;

// Copies the sealed package of one evidence out of a case's storage to a
// file of the investigator's choice, hashing it on the way: from the
// acquisition's folder, from its archive, or, for a closed case, out of the
// case package. Archives are read as untrusted: only single regular entries
// are extracted, each into its own private folder. Runs on a worker thread
// and touches nothing but the files; takes the case-files lock.
class EvidencePackageExport
{
public:
    struct Result
    {
        bool success = false;
        // An extraction failed on an encrypted entry.
        bool passwordRequired = false;
        QString errorMessage; // for the log
        QByteArray sha256Hex; // of the written file, on success
    };

    EvidencePackageExport() = delete;

    static Result savePackage(const QString &caseDirectory, const QString &acquisitionId,
                              const QString &evidenceId, const QString &destination,
                              const QString &password);

private:
    static bool destinationAllowed(const QString &caseDirectory, const QString &destination);
    // The package to copy, extracted into staging where needed; empty with
    // the Result's error set.
    static QString locatePackage(Bit7zWrapper &archives, const QTemporaryDir &staging,
                                 const QString &caseDirectory, const QString &acquisitionId,
                                 const QString &evidenceId, const QString &password,
                                 Result &result);
    static QString extractSingleEntry(Bit7zWrapper &archives, const QString &archive,
                                      const QString &entryName, const QString &outputDirectory,
                                      const QString &password, Result &result);
    static bool isUsableFile(const QString &path);
    static void copy(const QString &package, const QString &destination, Result &result);
};
