#pragma once

#include "cases/casefiles/casefileroutines.h"
#include "cases/casefiles/casefilestore.h"

#include <QFile>
#include <QTemporaryDir>

#include <memory>

// One attach run: checks, lock, staged copy verified three times, packing,
// publication of summary then ZIP without replacing, receipt, original's
// removal on request, and the rollback of a summary left without its ZIP.
class CaseFileAttach
{
public:
    CaseFileAttach(const CaseFileStore::Context &context, const QUrl &source,
                   const QString &comment, bool deleteOriginal,
                   const CaseFileStore::Progress &progress);

    CaseFileStore::Result run();

private:
    void checkInput();
    void prepare();
    void checkRoom(qint64 size) const;
    void makeStaging();
    void stageCopy();
    void verifyCopy();
    void packAndVerify();
    void writePublishedSummary();
    void publish();
    void timestamp();
    QString obtainReceipt(const QString &receiptPath);
    void keepReceiptUnavailable(const QString &receiptPath);
    void removeOriginal();
    void rollBackSummary();
    void report(const QString &stage, qint64 done, qint64 total);
    bool archiveProgress(const QString &stage, bool &going, quint64 percent);
    void appendWarning(const QString &text);
    QString staged(const QString &relative) const;

    CaseFileStore::Context m_context;
    QUrl m_url;
    QString m_comment;
    bool m_deleteOriginal;
    CaseFileStore::Progress m_progress;
    CaseFileStore::Result m_result;

    QString m_caseDirectory;
    QString m_filesDirectory;
    QString m_sourcePath;
    QString m_name;
    QString m_sourceIdentity;
    QDateTime m_now;
    QDateTime m_originalCreated;
    std::unique_ptr<QTemporaryDir> m_staging;
    HashRecord m_copy;
    QJsonObject m_firstSummary;
    QString m_summaryIdentity;
    QString m_summaryDigest;
    QString m_publishedSummary; // set while the summary is out without its ZIP
};
