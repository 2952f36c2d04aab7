/*
 * Builds a temporary case folder and writes file entries straight to disk, each one a summary JSON
 * and a ZIP sharing the entry's name as stem. The constructor makes only the case folder; the
 * files folder below it is just a path until something is written there. Reading back goes through
 * the same path methods, so a test sees what is on disk. The receipt callback stands apart from
 * the folder and works only on the paths it is handed.
 */
#include "casefilesfixture.h"

#include "testfiles.h"

#include "timestamping/blockchain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// The digests are one digit repeated to the length of a real one, 32 for MD5 and 64 for both SHA
// fields, and are not computed from any bytes. Different digits keep the ZIP's block and the
// original's apart.
QJsonObject information(const QString &name, qint64 size, QChar digit)
{
    return {{QStringLiteral("File Name"), name},
            {QStringLiteral("File Size (in bytes)"), QString::number(size)},
            {QStringLiteral("File Size (in MB)"), QStringLiteral("0.00MB")},
            {QStringLiteral("File Creation Date UTC"), QStringLiteral("15 Dec 2026 - 21:05:31")},
            {QStringLiteral("File Creation TimeStamp"), QStringLiteral("1797368731123")},
            {QStringLiteral("MD5 HASH"), QString(32, digit)},
            {QStringLiteral("SHA2_256 HASH"), QString(64, digit)},
            {QStringLiteral("SHA3_256 HASH"), QString(64, digit)}};
}

} // namespace

CaseFilesFixture::CaseFilesFixture()
{
    QDir().mkpath(caseFolder());
}

QString CaseFilesFixture::caseFolder() const
{
    return m_dir.filePath(QStringLiteral("C-1"));
}

QString CaseFilesFixture::filesFolder() const
{
    return caseFolder() + QStringLiteral("/files");
}

QString CaseFilesFixture::filePath(const QString &entry) const
{
    return filesFolder() + QLatin1Char('/') + entry;
}

CaseFileStore::Context CaseFilesFixture::context() const
{
    return {caseFolder(), QStringLiteral("C-1"), QStringLiteral("Ada Investigator"), {}};
}

bool CaseFilesFixture::addEntry(const QString &name, const QString &addedAt, const QString &caseId)
{
    return writeEntry(filesFolder(), name, addedAt, caseId);
}

bool CaseFilesFixture::writeEntry(const QString &filesFolder, const QString &name,
                                  const QString &addedAt, const QString &caseId)
{
    const QString path = filesFolder + QLatin1Char('/') + name;
    const QByteArray zip(64, 'z');
    // The ZIP's size is read from the bytes written below, so the summary keeps stating 64 if
    // nothing else changes, and follows when they do.
    const QJsonObject summary{
        {QStringLiteral("Added at UTC"), addedAt},
        {QStringLiteral("Case Information"),
         QJsonObject{{QStringLiteral("Added by"), QStringLiteral("Ada Investigator")},
                     {QStringLiteral("Case ID"), caseId},
                     {QStringLiteral("File ID"), name}}},
        {QStringLiteral("Comment"), QStringLiteral("note")},
        {QStringLiteral("File information"), information(name + QStringLiteral(".zip"), zip.size(), u'a')},
        {QStringLiteral("Original file information"), information(name, 10, u'b')}};
    // For "a.txt" this writes "a.txt-summary.json", then "a.txt.zip". When the summary fails the
    // ZIP is not tried; when the ZIP fails the summary stays behind.
    return putFile(path + QStringLiteral("-summary.json"), QJsonDocument(summary).toJson())
           && putFile(path + QStringLiteral(".zip"), zip);
}

QByteArray CaseFilesFixture::summaryOf(const QString &name) const
{
    return readFile(filePath(name + QStringLiteral("-summary.json")));
}

bool CaseFilesFixture::writeReceipt(const QString &name, const QByteArray &bytes)
{
    return putFile(filePath(name + QStringLiteral(".bchain.json")), bytes);
}

QStringList CaseFilesFixture::entries() const
{
    // Hidden is included so that a leftover dot file shows up too. A folder that does not exist
    // gives an empty list.
    return QDir(filesFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                                         QDir::Name);
}

CaseFileStore::BlockchainSubmit CaseFilesFixture::serviceCallback(QByteArray *returned)
{
    // The pointer is captured, not the array, so the caller's array must outlive the callback.
    return [returned](const QString &id, const QString &digest, const QString &summary,
                      const QString &workPath) {
        BlockChain chain;
        const bool enabled = true;
        chain.submitBlockchainWithTiming(id, digest, workPath, QFileInfo(summary), nullptr,
                                         QStringLiteral("case file"), enabled, QString());
        QFile raw(workPath + BlockChain::RawFileSuffix);
        QByteArray bytes;
        // The answer stays empty unless the transaction is done and the file opens and holds at
        // most 4194304 bytes.
        if (chain.isTransactionDone() && raw.open(QIODevice::ReadOnly) && raw.size() <= 4194304)
            bytes = raw.readAll();
        // Set on failure as well, so that an earlier call's answer does not linger.
        if (returned)
            *returned = bytes;
        return bytes;
    };
}
