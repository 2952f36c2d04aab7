#pragma once

#include "cases/casefiles/casefilestore.h"

#include <QTemporaryDir>

// A case folder "C-1" of its own with a context for the case-file store, and
// hand-written entries of its files folder: the summary as the store writes
// it over a ZIP of the stated size, a receipt beside it.
class CaseFilesFixture
{
public:
    CaseFilesFixture();

    bool isValid() const { return m_dir.isValid(); }
    QString root() const { return m_dir.path(); }
    QString caseFolder() const;
    QString filesFolder() const;
    QString filePath(const QString &entry) const;
    CaseFileStore::Context context() const;

    // A consistent entry added at the given time; false when not written.
    bool addEntry(const QString &name, const QString &addedAt,
                  const QString &caseId = QStringLiteral("C-1"));
    // The same in the files folder of another case.
    static bool writeEntry(const QString &filesFolder, const QString &name, const QString &addedAt,
                           const QString &caseId);
    // The summary of an entry written by addEntry.
    QByteArray summaryOf(const QString &name) const;
    bool writeReceipt(const QString &name, const QByteArray &bytes);
    // The entries of the files folder, by name.
    QStringList entries() const;

    // The receipt callback as the case manager builds it, over the blockchain
    // service the process points at; returned (may be null) gets each answer.
    static CaseFileStore::BlockchainSubmit serviceCallback(QByteArray *returned);

private:
    QTemporaryDir m_dir;
};
