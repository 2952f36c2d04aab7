/*
 * Checks that a summary's timestamp validates and that its blockchain receipt names the summary's
 * digest. checkSummaryStamp() copies the summary with its query and reply into a folder of its
 * own, validates there and returns the copy's path, or an empty string after any failure.
 * checkSummaryReceipt() works independently of the stamp and treats a receipt as optional.
 */
#include "cases/integrity/check/timestampcheck.h"

#include "foundation/filedigests.h"
#include "rulepackage/packagefiles.h"
#include "timestamping/blockchainreceipt.h"
#include "timestamping/timestampauthority.h"
#include "timestamping/ts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace IntegrityCheck {

namespace {

const QString StampMessage = QStringLiteral("RFC 3161");
const QString ReceiptMessage = QStringLiteral("blockchain");
// 4 MiB; it limits the summary read in unstampedNote() as well as the receipt.
constexpr qint64 MaximumReceiptBytes = 4 * 1024 * 1024;

bool isPlaceholder(const QJsonObject &transaction)
{
    return transaction.value("BlockchainName").toString() == QLatin1String("Blockchain")
           && transaction.value("SubmittedHash").toString().trimmed().isEmpty();
}

// Only "res<number>" members are transactions; the service's answer, kept
// as it came, also carries members such as "Status" beside them.
bool isTransactionKey(const QString &key)
{
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("res[0-9]+")));
    return pattern.match(key).hasMatch();
}

// Every transaction that is neither a placeholder nor failed has to carry the digest; one that
// differs is enough to refuse the receipt. A receipt with no such transaction passes, while bytes
// that do not parse to a JSON object do not.
bool receiptNames(const QByteArray &bytes, const QString &digest)
{
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    if (!document.isObject())
        return false;
    const QJsonObject receipt = document.object();
    for (auto it = receipt.constBegin(); it != receipt.constEnd(); ++it) {
        if (!isTransactionKey(it.key()))
            continue;
        if (!it.value().isObject())
            return false;
        const QJsonObject transaction = it.value().toObject();
        if (isPlaceholder(transaction) || BlockChainReceipt::isFailed(transaction))
            continue;
        if (transaction.value("SubmittedHash")
                .toString()
                .trimmed()
                .compare(digest, Qt::CaseInsensitive)
            != 0)
            return false;
    }
    return true;
}

bool isStampFile(const QFileInfo &info)
{
    // An empty file does not count as a stamp, and neither does a link.
    return info.isFile() && !isLinkOrJunction(info) && info.size() > 0;
}

bool copyInto(const QString &source, const QString &target)
{
    return isStampFile(QFileInfo(source)) && QFile::copy(source, target);
}

// What a summary sealed while no authority was named says of its stamp;
// empty for any other summary.
QString unstampedNote(const QString &summaryPath)
{
    const QJsonObject summary =
        QJsonDocument::fromJson(readBoundedFile(summaryPath, MaximumReceiptBytes)).object();
    return summary.value(TimestampAuthority::SummaryNoteKey).toString();
}

} // namespace

QString checkSummaryStamp(const QString &summaryPath, const QString &folder, Record &record)
{
    const QString query = summaryPath + QStringLiteral(".tsq");
    const QString reply = summaryPath + QStringLiteral(".tsr");
    const bool hasQuery = isStampFile(QFileInfo(query));
    const bool hasReply = isStampFile(QFileInfo(reply));
    // Asks for plain absence too, so an empty or linked stamp file is not taken for a summary that
    // was never stamped; it falls through to the Altered issue below.
    if (!hasQuery && !hasReply && !QFileInfo::exists(query) && !QFileInfo::exists(reply)) {
        const QString note = unstampedNote(summaryPath);
        if (note.isEmpty())
            record.addIssue(Incomplete, QStringLiteral("missing-hash"), summaryPath, StampMessage);
        else
            record.addIssue(Incomplete, QStringLiteral("not-timestamped"), summaryPath, note);
        return {};
    }
    if (!hasQuery || !hasReply) {
        // Names the half that is lacking; when neither is usable, that is the query.
        record.addIssue(Altered, QStringLiteral("missing-file"), hasQuery ? reply : query,
                        QString());
        return {};
    }
    const QString copy = QDir(folder).filePath(QFileInfo(summaryPath).fileName());
    // mkpath() has to come first, as the folder is only a name until then and QFile::copy()
    // creates no directories.
    if (!QDir().mkpath(folder) || !copyInto(summaryPath, copy)
        || !copyInto(query, copy + QStringLiteral(".tsq"))
        || !copyInto(reply, copy + QStringLiteral(".tsr"))) {
        record.addIssue(Incomplete, QStringLiteral("write-error"), folder, QString());
        return {};
    }
    // Validation runs on the copies, so the file behind the returned path is the one that was
    // validated.
    if (!TS::validateTS(copy, copy + QStringLiteral(".tsq"), copy + QStringLiteral(".tsr"))) {
        record.addIssue(Altered, QStringLiteral("hash-mismatch"), reply, StampMessage);
        return {};
    }
    return copy;
}

void checkSummaryReceipt(const QString &receiptPath, const QString &summaryPath, Record &record)
{
    const QFileInfo info(receiptPath);
    // A dangling link is not treated as an absent receipt and goes on to be read.
    if (!info.exists() && !info.isSymLink())
        return;
    const QByteArray bytes = readBoundedFile(receiptPath, MaximumReceiptBytes);
    const FileDigests::Result summary = FileDigests::ofFile(summaryPath, FileDigests::Sha2_256);
    // A summary that cannot be digested gives the same issue as a receipt naming another digest,
    // since neither confirms the summary.
    if (!summary.ok || !receiptNames(bytes, summary.sha2_256))
        record.addIssue(Altered, QStringLiteral("hash-mismatch"), receiptPath, ReceiptMessage);
}

} // namespace IntegrityCheck
