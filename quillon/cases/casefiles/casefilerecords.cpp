/*
 * Turns the files kept for one attachment into a single map that a list can show, and judges how
 * far they agree. A record starts out unavailable and is filled in steps: the summary supplies
 * metadata and its own digest, the receipt is held against that digest, and the archive's size
 * against the one the summary states. The receipt step therefore has to follow the summary step. A
 * failed check ends up as text or a status in the record rather than as an exception, and a bad
 * receipt alone does not make the attachment unavailable.
 */
#include "cases/casefiles/casefilerecords.h"

#include "cases/casefiles/casefilefailure.h"
#include "cases/casefiles/casefileroutines.h"

#include <QDateTime>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSet>

using namespace CaseFileRoutines;

namespace {

const QString Status = QStringLiteral("status");
const QString Transactions = QStringLiteral("transactions");

// Gives each status without transactions the same shape, so a reader of the record finds the list
// even when it is empty.
QVariantMap receipt(const QString &status)
{
    return {{Status, status}, {Transactions, QVariantList()}};
}

bool isHex(const QJsonObject &information, const QString &key, int length)
{
    static const QRegularExpression hex(QStringLiteral("^[0-9a-fA-F]+$"));
    const QString text = information.value(key).toString();
    return text.size() == length && hex.match(text).hasMatch();
}

// Checks form only: 256 bits make 64 hex digits and 128 bits make 32. An absent key reads as an
// empty string and fails on length. The archive is not hashed here or in buildRecord, so a match
// with its content is not established.
bool hasHashes(const QJsonObject &information)
{
    return isHex(information, QStringLiteral("SHA2_256 HASH"), 64)
           && isHex(information, QStringLiteral("SHA3_256 HASH"), 64)
           && isHex(information, QStringLiteral("MD5 HASH"), 32);
}

QDateTime addedTime(const QString &text)
{
    return QDateTime::fromString(text, Qt::ISODateWithMs);
}

// Values that mean no error when a service fills the field anyway: "", false, 0, [] and {}. The
// string "0" is not empty. Null and undefined are not covered, so the caller tests them itself.
bool isEmptyValue(const QJsonValue &value)
{
    return (value.isString() && value.toString().isEmpty()) || (value.isBool() && !value.toBool())
           || (value.isDouble() && value.toDouble() == 0.0)
           || (value.isArray() && value.toArray().isEmpty())
           || (value.isObject() && value.toObject().isEmpty());
}

// The base address comes from the receipt file, so the joined link is kept only as http or https
// with a host and no user name or password. Without a base the text is just the transaction, which
// has no host, and the result is empty; the receipt itself stays valid.
QString explorerLink(const QJsonObject &entry, const QString &transaction)
{
    const QUrl url(entry.value(QStringLiteral("ExplorerUrl")).toString() + transaction,
                   QUrl::TolerantMode);
    const bool kept = url.isValid() && !url.host().isEmpty() && url.userInfo().isEmpty()
                      && (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http"));
    return kept ? url.toString() : QString();
}

// Accepts "res" followed by a whole number, such as res0 or res12. "res" and "result" fail the
// number conversion and are not entries.
bool isEntryKey(const QString &key)
{
    if (!key.startsWith(QLatin1String("res")))
        return false;
    bool ok = false;
    key.mid(3).toLongLong(&ok);
    return ok;
}

// The checks of one summary, the first failing one throws its message; the
// package size it states.
qint64 readSummary(const CaseFileStore::Context &context, const QString &name, QVariantMap &record)
{
    const QString summaryPath = record.value(QStringLiteral("summaryPath")).toString();
    const QByteArray bytes = readBoundedFile(summaryPath);
    QJsonParseError parsed;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parsed);
    if (parsed.error != QJsonParseError::NoError || !document.isObject())
        throw CaseFileStore::Failure(CaseFileText::tr("Invalid case file summary: ") + summaryPath);
    const QJsonObject summary = document.object();
    const QJsonObject caseInformation = summary.value(QStringLiteral("Case Information")).toObject();
    // Ties the summary to this case and this attachment, so one copied from another case or
    // renamed on disk is refused. An absent key reads as an empty string.
    if (caseInformation.value(QStringLiteral("Case ID")).toString() != context.caseId
        || caseInformation.value(QStringLiteral("File ID")).toString() != name)
        throw CaseFileStore::Failure(CaseFileText::tr("Case file summary identity/schema does not match: ")
                              + summaryPath);
    const QJsonObject package = summary.value(QStringLiteral("File information")).toObject();
    const QJsonObject original = summary.value(QStringLiteral("Original file information")).toObject();
    bool packageOk = false;
    bool originalOk = false;
    const QString sizeKey = QStringLiteral("File Size (in bytes)");
    // Sizes are stored as JSON strings. A JSON number would read as an empty string here, leave
    // the flag false and be refused below.
    const qint64 packageSize = package.value(sizeKey).toString().toLongLong(&packageOk);
    const qint64 originalSize = original.value(sizeKey).toString().toLongLong(&originalOk);
    if (!hasHashes(package) || !hasHashes(original))
        throw CaseFileStore::Failure(CaseFileText::tr("Missing or invalid hashes in summary: ") + summaryPath);
    const QString fileName = QStringLiteral("File Name");
    const QJsonValue comment = summary.value(QStringLiteral("Comment"));
    const QString added = summary.value(QStringLiteral("Added at UTC")).toString();
    // An original of 0 bytes is valid, but its package is not, since even an empty ZIP has an end
    // record.
    if (!packageOk || packageSize <= 0 || !originalOk || originalSize < 0
        || package.value(fileName).toString() != name + QStringLiteral(".zip")
        || original.value(fileName).toString() != name || !comment.isString()
        || !addedTime(added).isValid())
        throw CaseFileStore::Failure(CaseFileText::tr("Invalid case file metadata: ") + summaryPath);
    // Written only after the last check, so a refused summary leaves the default values in place
    // instead of half its data.
    record.insert(QStringLiteral("fileName"), original.value(fileName).toString());
    record.insert(QStringLiteral("comment"), comment.toString());
    record.insert(QStringLiteral("sizeBytes"), originalSize);
    record.insert(QStringLiteral("addedAt"), added);
    record.insert(QStringLiteral("sha256"), package.value(QStringLiteral("SHA2_256 HASH")).toString());
    record.insert(QStringLiteral("originalSha256"),
                  original.value(QStringLiteral("SHA2_256 HASH")).toString());
    // Taken over the bytes as read, not over the parsed document: even a changed space gives
    // another digest, and the receipt then no longer matches.
    record.insert(QStringLiteral("summarySha256"), sha256Hex(bytes));
    return packageSize;
}

void readReceipt(const QString &filesFolder, const QString &name, QVariantMap &record)
{
    const QString path = filesFolder + QLatin1Char('/') + managedNames(name).at(2);
    // With no receipt the default "missing" stays. A dangling link is not taken for a missing one,
    // because isLink catches it.
    if (!QFileInfo::exists(path) && !isLink(path))
        return;
    // Set before reading, so that a Failure thrown below leaves this status behind. An empty
    // receipt file counts as "unavailable", not as damaged.
    record.insert(QStringLiteral("blockchain"), receipt(QStringLiteral("invalid")));
    try {
        const QByteArray bytes = readBoundedFile(path);
        const QString digest = record.value(QStringLiteral("summarySha256")).toString();
        record.insert(QStringLiteral("blockchain"),
                      bytes.isEmpty() ? receipt(QStringLiteral("unavailable"))
                                      : CaseFileRecords::parseReceipt(bytes, receiptId(digest), digest));
    } catch (const CaseFileStore::Failure &) {
        // An unreadable receipt stays "invalid"; the package may still be fine.
    }
}

} // namespace

namespace CaseFileRecords {

// The originalSha256 and summarySha256 keys are absent here; they appear once a summary has passed
// its checks.
QVariantMap defaultRecord(const QString &name, const QString &error)
{
    return {{QStringLiteral("id"), name},
            {QStringLiteral("fileName"), name},
            {QStringLiteral("comment"), QString()},
            {QStringLiteral("sizeBytes"), qint64(0)},
            {QStringLiteral("addedAt"), QString()},
            {QStringLiteral("archivePath"), QString()},
            {QStringLiteral("summaryPath"), QString()},
            {QStringLiteral("sha256"), QString()},
            {QStringLiteral("available"), false},
            {QStringLiteral("error"), error},
            {QStringLiteral("blockchain"), receipt(QStringLiteral("missing"))}};
}

// Reports a Failure through the record's error text, so one damaged attachment does not stop a
// listing. The two paths are set before the checks because readSummary takes its path from the
// record.
QVariantMap buildRecord(const CaseFileStore::Context &context, const QString &filesFolder,
                        const QString &name)
{
    QVariantMap record = defaultRecord(name, {});
    const QStringList managed = managedNames(name);
    const QString archivePath = filesFolder + QLatin1Char('/') + managed.at(0);
    record.insert(QStringLiteral("archivePath"), archivePath);
    record.insert(QStringLiteral("summaryPath"), filesFolder + QLatin1Char('/') + managed.at(1));
    try {
        if (!CaseFileStore::isValidFileName(name) || !QFileInfo(filesFolder).isDir()
            || !isUnlinkedPath(filesFolder))
            throw CaseFileStore::Failure(CaseFileText::tr("Unrecognized or linked case file entry: ")
                                  + filesFolder);
        const qint64 packageSize = readSummary(context, name, record);
        readReceipt(filesFolder, name, record);
        // Comes last, so an attachment whose archive is gone still shows its comment, date and
        // receipt, though it stays unavailable.
        const QFileInfo archive(archivePath);
        if (!isUnlinkedPath(archivePath) || !archive.isFile()
            || archive.size() != packageSize)
            throw CaseFileStore::Failure(
                CaseFileText::tr("Case file archive is missing, linked or has an unexpected size: ")
                + archivePath);
        record.insert(QStringLiteral("available"), true);
    } catch (const CaseFileStore::Failure &failure) {
        record.insert(QStringLiteral("error"), failure.message());
    }
    return record;
}

// A filled Error decides first, whatever Status says. Without a Status the object passes; with
// one, it must be a listed word after trimming and lowering, so " OK " passes while "pending" or a
// non-string value fails.
bool isReceiptFailure(const QJsonObject &object)
{
    static const QSet<QString> successWords{
        QStringLiteral("accepted"),  QStringLiteral("completed"), QStringLiteral("confirmed"),
        QStringLiteral("ok"),        QStringLiteral("succeeded"), QStringLiteral("success"),
        QStringLiteral("timestamped")};
    const QJsonValue error = object.value(QStringLiteral("Error"));
    if (!error.isNull() && !error.isUndefined() && !isEmptyValue(error))
        return true;
    if (!object.contains(QStringLiteral("Status")))
        return false;
    return !successWords.contains(object.value(QStringLiteral("Status")).toString().trimmed().toLower());
}

QVariantMap parseReceipt(const QByteArray &bytes, const QString &identifier, const QString &digest)
{
    const QVariantMap invalid = receipt(QStringLiteral("invalid"));
    QJsonParseError parsed;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parsed);
    if (parsed.error != QJsonParseError::NoError || !document.isObject()
        || document.object().isEmpty() || identifier.isEmpty())
        return invalid;
    const QJsonObject top = document.object();
    if (isReceiptFailure(top))
        return receipt(QStringLiteral("unavailable"));
    QVariantList transactions;
    // Keys come sorted as text, res10 before res2, and the first entry that is not acceptable
    // decides the result for the whole receipt. Transactions already gathered are then dropped.
    for (const QString &key : top.keys()) {
        if (!isEntryKey(key))
            continue;
        if (!top.value(key).isObject())
            return invalid;
        const QJsonObject entry = top.value(key).toObject();
        if (isReceiptFailure(entry))
            return receipt(QStringLiteral("unavailable"));
        const QString name = entry.value(QStringLiteral("BlockchainName")).toString();
        const QString transaction = entry.value(QStringLiteral("TransactionID")).toString();
        const QString submitted = entry.value(QStringLiteral("SubmittedHash")).toString();
        // Must stand before the next check, which would call the same entry invalid for its empty
        // submitted hash.
        if (name == QLatin1String("Blockchain") && submitted.isEmpty() && !transaction.isEmpty())
            return receipt(QStringLiteral("disabled"));
        // Each entry has to name this evidence and this summary's digest, so a receipt for another
        // or since altered summary is refused. Letter case is ignored because hex digits may be
        // written either way.
        if (name.trimmed().isEmpty() || transaction.trimmed().isEmpty()
            || entry.value(QStringLiteral("EvidenceID")).toString() != identifier
            || submitted.compare(digest, Qt::CaseInsensitive) != 0)
            return invalid;
        transactions.append(QVariantMap{{QStringLiteral("name"), name},
                                        {QStringLiteral("id"), transaction},
                                        {QStringLiteral("submittedHash"), submitted},
                                        {QStringLiteral("url"), explorerLink(entry, transaction)}});
    }
    // A receipt such as {"Status":"ok"} reports success but proves no transaction, so it is
    // invalid.
    if (transactions.isEmpty())
        return invalid;
    return {{Status, QStringLiteral("timestamped")},
            {Transactions, transactions},
            {QStringLiteral("submittedHash"), digest}};
}

// Dated records come before undated ones. Equal times, or two unreadable ones, give false in both
// directions, which the sort needs to treat them as equivalent.
bool newerFirst(const QVariantMap &first, const QVariantMap &second)
{
    const QDateTime a = addedTime(first.value(QStringLiteral("addedAt")).toString());
    const QDateTime b = addedTime(second.value(QStringLiteral("addedAt")).toString());
    if (a.isValid() == b.isValid())
        return a.isValid() && a > b;
    return a.isValid();
}

} // namespace CaseFileRecords
