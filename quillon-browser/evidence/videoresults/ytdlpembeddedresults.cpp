/*
 * Copies the content of yt-dlp's sidecar files into JSON items and can afterwards delete the files
 * that were copied. embedYtDlpResult builds one item per non-media output through embeddedItem and
 * contentOf, collecting warnings on the way. Deletion is a separate step that does not check
 * whether embedding worked, so a caller should call removeEmbeddedFiles only after a true result,
 * or content that was never read is lost.
 */
#include "evidence/videoresults/ytdlpembeddedresults.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

namespace {

// The keys of the content an item carries; a warning, when any, goes in
// warning.
QJsonObject contentOf(const YtDlpOutputFile &record, const QByteArray &bytes, QString *warning)
{
    // Size and hash are taken from the bytes as read, before any decoding, so they describe the
    // file and not the embedded form. The size is stored as a string.
    QJsonObject content{{QStringLiteral("File size (in bytes)"), QString::number(bytes.size())},
                        {QStringLiteral("SHA2_256 HASH"),
                         QString::fromLatin1(
                             QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex())}};
    if (!isYtDlpJsonOutput(record)) {
        content.insert(QStringLiteral("Content format"), QStringLiteral("UTF-8 text"));
        content.insert(QStringLiteral("Content"), QString::fromUtf8(bytes));
        return content;
    }
    QJsonParseError parsing{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parsing);
    if (document.isObject() || document.isArray()) {
        content.insert(QStringLiteral("Content format"), QStringLiteral("JSON"));
        content.insert(QStringLiteral("Content"), document.isObject()
                                                      ? QJsonValue(document.object())
                                                      : QJsonValue(document.array()));
        return content;
    }
    // The second text serves a document that parsed without an error but is neither an object nor
    // an array.
    const QString reason = parsing.error != QJsonParseError::NoError
                               ? parsing.errorString()
                               : QStringLiteral("not a JSON object or array");
    *warning = QStringLiteral("Cannot parse JSON result '%1': %2").arg(record.path, reason);
    content.insert(QStringLiteral("Content format"), QStringLiteral("Base64 (invalid JSON)"));
    // Base64 keeps the exact bytes, so the broken file can still be restored from the item.
    content.insert(QStringLiteral("Content"), QString::fromLatin1(bytes.toBase64()));
    return content;
}

QJsonObject embeddedItem(const YtDlpOutputFile &record, QString *warning)
{
    QJsonObject item{{QStringLiteral("File name"), QFileInfo(record.path).fileName()},
                     {QStringLiteral("Artifact type"), record.artifactType}};
    insertYtDlpCreatedBy(&item, record.createdByFlags);
    QFile file(record.path);
    if (!file.open(QIODevice::ReadOnly)) {
        *warning = QStringLiteral("Cannot read '%1': %2").arg(record.path, file.errorString());
    } else {
        const QByteArray bytes = file.readAll();
        // readAll has no error return and may hand back only part of the file, so the error state
        // is checked before the bytes are hashed or embedded.
        if (file.error() != QFileDevice::NoError) {
            *warning = QStringLiteral("Cannot finish reading '%1': %2")
                           .arg(record.path, file.errorString());
        } else {
            const QJsonObject content = contentOf(record, bytes, warning);
            for (auto it = content.begin(); it != content.end(); ++it)
                item.insert(it.key(), it.value());
        }
    }
    // An item with a read failure still has its name, type and options, but no size, hash or
    // content.
    if (!warning->isEmpty())
        item.insert(QStringLiteral("Warning"), *warning);
    return item;
}

} // namespace

bool YtDlpEmbeddedResults::removeEmbeddedFiles(QString *error) const
{
    for (const YtDlpOutputFile &record : *this) {
        if (record.isVideo || !QFileInfo::exists(record.path))
            continue;
        // Files deleted before a failure stay deleted; a repeated call skips them, as they no
        // longer exist.
        if (!QFile::remove(record.path)) {
            if (error)
                *error =
                    QStringLiteral("Cannot remove embedded yt-dlp result '%1'").arg(record.path);
            return false;
        }
    }
    if (error)
        error->clear();
    return true;
}

void insertYtDlpCreatedBy(QJsonObject *item, const QStringList &flags)
{
    if (flags.size() == 1)
        item->insert(QStringLiteral("Created by flag"), flags.constFirst());
    else if (flags.size() > 1)
        item->insert(QStringLiteral("Created by flags"), QJsonArray::fromStringList(flags));
    else
        item->insert(QStringLiteral("Generator"), QStringLiteral("Sablonet"));
}

bool embedYtDlpResult(const YtDlpEmbeddedResults &records, QJsonArray *destination,
                      QString *error)
{
    if (!destination) {
        if (error)
            *error = QStringLiteral("Embedded result destination is null");
        return false;
    }
    *destination = QJsonArray();
    QStringList warnings;
    for (const YtDlpOutputFile &record : records) {
        if (record.isVideo)
            continue;
        QString warning;
        // The item is appended even when it carries a warning, so a failing file does not drop out
        // of the list or stop the ones after it.
        destination->append(embeddedItem(record, &warning));
        if (!warning.isEmpty())
            warnings.append(warning);
    }
    if (error)
        *error = warnings.join(QLatin1Char('\n'));
    return warnings.isEmpty();
}
