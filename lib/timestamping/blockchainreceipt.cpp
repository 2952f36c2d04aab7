#include "blockchainreceipt.h"

#include "foundation/checkedsavefile.h"
#include "foundation/filesystemutil.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

namespace {

bool isTransactionKey(const QString &key)
{
    // Anchored at both ends: "res0" and "res12" match, while "res", "res1x" and "xres1" do not.
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("res[0-9]+")));
    return pattern.match(key).hasMatch();
}

QJsonObject emptyTransaction()
{
    QJsonObject transaction;
    for (const char *key : {"BlockchainName", "TransactionID", "EvidenceID", "SubmittedHash",
                            "Timestamped String", "BlockchainType", "ExplorerUrl", "Seconds"})
        transaction.insert(QLatin1String(key), QString());
    return transaction;
}

} // namespace

bool BlockChainReceipt::isFailed(const QJsonObject &object)
{
    // Tested before the status, so {"Status":"ok","Error":"x"} is still a failure.
    if (errorMemberFails(object.value(QLatin1String("Error"))))
        return true;
    if (!object.contains(QLatin1String("Status")))
        return false;
    const QJsonValue status = object.value(QLatin1String("Status"));
    // A missing status is no failure, but one that is present and not text, such as 200 or null,
    // is.
    if (!status.isString())
        return true;
    static const QStringList successWords{
        QStringLiteral("accepted"), QStringLiteral("completed"),   QStringLiteral("confirmed"),
        QStringLiteral("ok"),       QStringLiteral("succeeded"),   QStringLiteral("success"),
        QStringLiteral("timestamped")};
    // The list must stay in lower case, since " Success " is compared as "success".
    return !successWords.contains(status.toString().trimmed().toLower());
}

bool BlockChainReceipt::errorMemberFails(const QJsonValue &error)
{
    switch (error.type()) {
    case QJsonValue::String:
        return !error.toString().trimmed().isEmpty();
    case QJsonValue::Object:
        return !error.toObject().isEmpty();
    case QJsonValue::Array:
        return !error.toArray().isEmpty();
    case QJsonValue::Bool:
        return error.toBool();
    case QJsonValue::Double:
        return error.toDouble() != 0.0;
    // Null and a missing member, which value() returns as Undefined, both mean no error.
    default:
        return false;
    }
}

bool BlockChainReceipt::accepts(const QString &answer, const QString &requestId,
                                const QString &hash)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(answer.toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return false;
    const QJsonObject top = document.object();
    if (isFailed(top))
        return false;
    int checked = 0;
    for (auto it = top.constBegin(); it != top.constEnd(); ++it) {
        // Other members are passed over uncounted, so {"res0":"x"} leaves checked at 0 and is
        // refused below.
        if (!isTransactionKey(it.key()) || !it.value().isObject())
            continue;
        if (transactionRejected(it.value().toObject(), requestId, hash))
            return false;
        ++checked;
    }
    return checked > 0;
}

bool BlockChainReceipt::transactionRejected(const QJsonObject &transaction,
                                            const QString &requestId, const QString &hash)
{
    // A missing or non-text member reads as empty, so a numeric TransactionID of 42 counts as
    // absent.
    const auto text = [&transaction](const char *key) {
        return transaction.value(QLatin1String(key)).toString().trimmed();
    };
    // Only the receipt's side is trimmed, so requestId and hash must arrive without surrounding
    // blanks. The id must match exactly; the digest may differ in letter case.
    return isFailed(transaction) || text("BlockchainName").isEmpty()
           || text("TransactionID").isEmpty() || text("EvidenceID") != requestId
           || text("SubmittedHash").compare(hash, Qt::CaseInsensitive) != 0;
}

QString BlockChainReceipt::placeholder(const QString &text)
{
    // Neither "Status" nor "Error" is set, so isFailed() does not report this transaction as
    // failed.
    QJsonObject transaction = emptyTransaction();
    transaction.insert(QLatin1String("BlockchainName"), QStringLiteral("Blockchain"));
    transaction.insert(QLatin1String("TransactionID"), text);
    return compact(transaction);
}

QString BlockChainReceipt::failure(const QString &code, const QString &message,
                                   const QString &requestId, const QString &hash)
{
    QJsonObject transaction = emptyTransaction();
    transaction.insert(QLatin1String("BlockchainName"),
                       QStringLiteral("Blockchain timestamp API"));
    // The message goes in twice: here, where a transaction id is normally shown, and under
    // "Error", where any non-blank text makes isFailed() true.
    transaction.insert(QLatin1String("TransactionID"), message);
    transaction.insert(QLatin1String("EvidenceID"), requestId);
    transaction.insert(QLatin1String("SubmittedHash"), hash);
    transaction.insert(QLatin1String("Status"), code);
    transaction.insert(QLatin1String("Error"), message);
    return compact(transaction);
}

// One "res0" transaction; QJsonObject keeps its keys in ascending order.
QString BlockChainReceipt::compact(const QJsonObject &transaction)
{
    const QJsonObject receipt{{QStringLiteral("res0"), transaction}};
    return QString::fromUtf8(QJsonDocument(receipt).toJson(QJsonDocument::Compact));
}

bool BlockChainReceipt::write(const QString &path, const QString &text)
{
    if (text.isEmpty())
        return false;
    // The length check below needs bytes, not characters: "é" is one character but two bytes in
    // UTF-8.
    const QByteArray bytes = text.toUtf8();
    CheckedSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit() && FileSystemUtil::readFile(path) == bytes;
}
