#pragma once

#include "cases/casefiles/casefilestore.h"

#include <QJsonObject>

// What the listing says of one attachment and of its receipt.
namespace CaseFileRecords {

QVariantMap defaultRecord(const QString &name, const QString &error);
// Never fails: the first failed check goes into the record's error.
QVariantMap buildRecord(const CaseFileStore::Context &context, const QString &filesFolder,
                        const QString &name);
QVariantMap parseReceipt(const QByteArray &bytes, const QString &identifier,
                         const QString &digest);
bool isReceiptFailure(const QJsonObject &object);
bool newerFirst(const QVariantMap &first, const QVariantMap &second);

} // namespace CaseFileRecords
