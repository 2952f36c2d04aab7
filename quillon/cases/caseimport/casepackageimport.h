#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class Bit7zWrapper;

// The import of one case package (the "<case id>.zip" that a closure leaves)
// into a user folder: the package's own files into a temporary folder, their
// hashes checked, then the case database, case files and the metadata of its
// acquisitions into the case folder, the package beside it. The package is
// untrusted: its name must be a case identifier, its entries are listed
// before anything is extracted, and nothing already in the user folder is
// replaced. Blocking; touches no QObject, so both steps suit a pool thread.
class CasePackageImport
{
public:
    using StatusSink = std::function<void(const QString &)>;
    // Stores "Closed" in the case database; false with error set when not.
    using StatePersister =
        std::function<bool(const QString &database, const QString &caseId, QString *error)>;

    enum class Extraction {
        Extracted,
        Failed, // perhaps for want of the right password
        Refused // an entry no package may hold
    };

    struct Outcome
    {
        bool imported = false;
        bool hashesIntact = true;
        QString errorTitle; // empty: unchanged
        QString error;
    };

    CasePackageImport(const QString &package, const QString &userFolder, const QString &tempRoot);

    // The package's file name without ".zip"; never a path of its own.
    static QString caseIdOf(const QString &package);
    static bool isCaseId(const QString &id);
    static bool isAcquisitionId(const QString &id);

    QString caseId() const { return m_caseId; }
    QString tempFolder() const { return m_tempFolder; }
    QString caseFolder() const { return m_userFolder + QLatin1Char('/') + m_caseId; }
    // Something in the user folder already bears the case's name (the case
    // folder, its package, summary or report, in any letter case), other
    // than the package itself.
    bool isPresent() const;

    // A fresh temporary folder: one left by an earlier attempt goes first.
    void prepareTempFolder() const;
    // The required and optional entries of the package's root into the
    // temporary folder; the folder goes again unless Extracted.
    Extraction extract(const QString &password, const StatusSink &status) const;
    // The import proper, after a successful extraction.
    Outcome run(const QString &password, const StatusSink &status,
                const StatePersister &persist) const;

private:
    QStringList requiredEntries() const;
    QStringList optionalEntries() const;
    QString tempEntry(const QString &name) const;
    bool hasUnsafeEntry() const;
    void removeTempFolder() const;
    bool extractCaseEntries(Bit7zWrapper *wrapper, const QString &inner,
                            QStringList *targets) const;
    bool processImport(Bit7zWrapper *wrapper, const QString &target) const;
    bool extractEvidenceMetadata(Bit7zWrapper *wrapper, const QString &archive,
                                 const QString &evidenceFolder) const;
    bool publishPackageFiles(Bit7zWrapper *wrapper, const QString &password) const;
    void removeLoosePackageFiles() const;

    QString m_package; // absolute
    QString m_userFolder;
    QString m_caseId;
    QString m_tempFolder;
};
