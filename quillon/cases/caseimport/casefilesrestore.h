#pragma once

#include <QJsonObject>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <vector>

class Bit7zWrapper;
class QTemporaryDir;

// Brings the case files of an imported case archive back into the case
// folder. The archive is untrusted: only the fixed layout of the "files"
// folder is accepted, every package is proven against its summary and the
// summary sealed inside it, everything is staged in a private folder first
// and then moved in without replacing anything. Runs under the case-files
// lock; touches no QObject but the wrapper, so it suits a pool thread.
class CaseFilesRestore
{
public:
    CaseFilesRestore(Bit7zWrapper *wrapper, const QString &caseArchive, const QString &caseFolder);

    // True when there was nothing to restore or everything was restored;
    // otherwise error (may be null) gets the first failure.
    bool run(QString *error);

private:
    struct ArchivedCaseFile
    {
        QString packageEntry;
        QString summaryEntry;
        QString receiptEntry;
    };

    void checkDestination();
    void listArchive();
    void examine(const QString &rawPath, bool isDirectory, bool linked, qint64 size,
                 quint32 index);
    void checkTargets();
    void stage(QTemporaryDir *restore);
    void verify(const QString &root, const QString &name, const ArchivedCaseFile &file);
    QJsonObject verifiedSummary(const QString &root, const QString &name,
                                const ArchivedCaseFile &file);
    void verifyPackage(const QString &root, const QString &name, const QString &package,
                       const QJsonObject &summary);
    void publish(const QString &root);
    void publishInto(const QString &root);
    QStringList entriesOf(const QString &folder) const;

    Bit7zWrapper *m_wrapper;
    QString m_archive;
    QString m_caseFolder;
    QString m_caseId;
    QString m_filesFolder;
    QMap<QString, ArchivedCaseFile> m_files;
    std::vector<quint32> m_indices;
    QSet<QString> m_seen;
};

// The free form the import calls.
bool restoreCaseFiles(Bit7zWrapper *wrapper, const QString &caseArchive, const QString &caseFolder,
                      QString *error = nullptr);
