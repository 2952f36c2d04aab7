#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

class Bit7zWrapper;

// Where one acquisition's download reads and writes, all absolute.
struct AcquisitionDownloadPaths
{
    QString casePackage;        // "<user>/<case>.zip"; present once the case is closed
    QString caseArchive;        // "<user>/<case>-archive.zip", an entry of the package
    QString acquisitionArchive; // "<case folder>/<acq>-archive.zip"
    QString acquisitionReport;  // "<case folder>/<acq>-report.pdf"
    QString downloadPackage;    // "<case folder>/<acq>.zip", only there during a download
    QString summary;            // "<case folder>/<acq>-summary.json"
    QString receipt;            // the blockchain receipt beside the summary
    QString tsRar;              // the installation's time-stamp tools, copied when present
    QString backupFolder;       // where the publication keeps an earlier download package
};

// One acquisition packed with its report, summary, receipt and a verified
// time-stamp pair into "<acq>.zip" and copied into a folder the investigator
// chose. A closed case's files come out of its package first, the pair into a
// private staging folder. Every failure is a log line; the local package and
// the copies taken from a closed case stay where a failure found them.
class AcquisitionDownload
{
public:
    enum class Outcome {
        Ended,          // copied, or stopped with its log line
        PasswordRefused // the case package did not open with the password
    };

    // reason goes into the audit records of every removal.
    AcquisitionDownload(const AcquisitionDownloadPaths &paths, const QString &reason);
    ~AcquisitionDownload();

    // The copy goes to "<folder>/<acquisitionId>/<acq>.zip".
    Outcome run(const QString &folder, const QString &acquisitionId, const QString &password);

private:
    bool isClosedCase() const;
    // False when the case archive did not come out of the package.
    bool extractCaseEntries(const QString &password, bool *stop);
    void stageTimestampPair(Bit7zWrapper &archives);
    QStringList packageFiles() const;
    bool timestampPairTaken() const;
    bool buildPackage(const QStringList &files);
    void copyOut(const QString &target);
    void removeArtifact(const QString &path) const;

    AcquisitionDownloadPaths m_paths;
    QString m_reason;
    QTemporaryDir m_staging;
    // Where the pair is offered from: beside the summary, or staged.
    QString m_query;
    QString m_queryText;
    QString m_reply;
    bool m_pairOffered = true;
};
