#pragma once

#include "norvalib_global.h"

#include <QJsonObject>
#include <QString>

// The JSON receipt of the blockchain timestamp service: what makes an answer
// acceptable, the receipts the library writes itself, and saving them.
class NORVALIB_EXPORT BlockChainReceipt
{
public:
    BlockChainReceipt() = delete;

    // A non-blank "Error" or a "Status" that is not a success word.
    static bool isFailed(const QJsonObject &object);
    // A JSON object, not failed, with at least one "res<number>" transaction,
    // each complete and about this request and digest.
    static bool accepts(const QString &answer, const QString &requestId, const QString &hash);

    // Written in place of a submission that is switched off.
    static QString placeholder(const QString &text);
    // Written in place of an answer that failed or never came.
    static QString failure(const QString &code, const QString &message,
                           const QString &requestId, const QString &hash);

    // Saves atomically and reads back; false for empty text, a failed save
    // or a file that differs from what was written.
    static bool write(const QString &path, const QString &text);

private:
    static bool errorMemberFails(const QJsonValue &error);
    static bool transactionRejected(const QJsonObject &transaction, const QString &requestId,
                                    const QString &hash);
    static QString compact(const QJsonObject &transaction);
};
