#pragma once

#include "cases/casefiles/casefilestore.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QJsonObject>

class QIODevice;

// The three digests and byte count of one file.
struct HashRecord
{
    QString md5;
    QString sha256;
    QString sha3_256;
    qint64 size = 0;

    bool matches(const HashRecord &other) const
    {
        return md5 == other.md5 && sha256 == other.sha256 && sha3_256 == other.sha3_256
               && size == other.size;
    }
};

// The store's texts, in its own translation context.
class CaseFileText
{
    Q_DECLARE_TR_FUNCTIONS(CaseFileStore)
};

// Routines every case-file operation shares; each failing one throws
// CaseFileStore::Failure with the message the investigator sees.
namespace CaseFileRoutines {

constexpr qint64 MaximumBoundedFile = 4194304;

QString cancelledMessage();

QString validatedCaseDirectory(const CaseFileStore::Context &context);
QString filesDirectory(const QString &caseDirectory, bool create);
QString lockPath(const QString &caseDirectory);
bool isUnlinkedPath(const QString &path);
bool isLink(const QString &path);
bool isInsideDirectory(const QString &directory, const QString &path);

HashRecord copyAndHash(QIODevice &source, const QString &sourceName, QIODevice *target,
                       const QString &targetName, const CaseFileStore::Progress &progress,
                       const QString &stage);
HashRecord hashFile(const QString &path, const CaseFileStore::Progress &progress,
                    const QString &stage);
QString sha256Hex(const QByteArray &bytes);

QJsonObject fileInformationJson(const QString &name, const HashRecord &record,
                                const QDateTime &created);
void writeJsonVerified(const QString &path, const QJsonObject &object);
QByteArray readBoundedFile(const QString &path);
QString receiptId(const QString &hexDigest);
// The three managed names of name: package, summary, receipt.
QStringList managedNames(const QString &name);
void ensureNameUnused(const QString &filesFolder, const QString &name, bool tolerateSummary);
// All entries of the folder, hidden ones too, by name in code-unit order.
QStringList folderEntries(const QString &folder);

} // namespace CaseFileRoutines
