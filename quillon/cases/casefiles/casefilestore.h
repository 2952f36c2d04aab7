#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>

#include <functional>

// The store of a case's attachments, in the folder "files" of the case:
// blocking operations, safe on any thread, that touch no QObject. Every
// entry is published by moves that never replace anything.
namespace CaseFileStore {

// Receipt id, hex SHA-256 of the published summary, its path, a work path
// prefix in the staging folder -> the receipt bytes; empty when none came.
using BlockchainSubmit = std::function<QByteArray(const QString &, const QString &,
                                                  const QString &, const QString &)>;

// The case every case-file operation works in.
struct Context
{
    QString caseDirectory; // absolute
    QString caseId;
    QString investigator; // display name
    BlockchainSubmit submitBlockchain; // empty: no timestamping
};

struct Result
{
    bool success = false;
    QString error;
    QString warning; // lines; may come with success
    QVariantMap record;
};

// Stage, done, total; false asks the operation to stop.
using Progress = std::function<bool(const QString &, qint64, qint64)>;

// Copies, verifies, packs and publishes the local file under the case lock.
Result addFile(const Context &context, const QUrl &source, const QString &comment,
               bool deleteOriginal, const Progress &progress);
// Newest first; errors (may be null) gets one problem per line.
QVariantList listFiles(const Context &context, QString *errors);
Result removeFile(const Context &context, const QString &name);
// The package of name, empty with error (may be null) set when unusable.
QString archiveFilePath(const Context &context, const QString &name, QString *error);
// A name an attachment may have on every file system the case may move to.
bool isValidFileName(const QString &name);

} // namespace CaseFileStore
