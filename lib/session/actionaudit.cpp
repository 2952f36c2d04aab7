/*
 * Deletes stored files and folders and logs the steps as lines of JSON. A removal builds one
 * record from the identifiers in the path, logs it as requested, deletes, then adds the outcome to
 * the same record and logs it as finished. A requested line with no finished line after it means
 * the removal did not run to its end.
 */
#include "actionaudit.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QStringList>

namespace {

// An identifier must start a path component, but text may follow it: "A-12345678-123456789UTC.zip"
// gives "A-12345678-123456789UTC", while "xA-12345678-123456789UTC" gives nothing.
const QRegularExpression &identifierPattern()
{
    // Compiled on first use; shared read-only afterwards.
    static const QRegularExpression pattern(
        QStringLiteral("(?:^|[/\\\\])([CAE]-[0-9]{8}-[0-9]{9}UTC)"));
    return pattern;
}

// A dangling link is still something in the storage.
bool existsOrIsLink(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// Looks at direct children, not deeper ones. A folder and a file with the same identifier add it
// once; a name such as "A-notes" passes the filter but yields no identifier.
QJsonArray containedAcquisitions(const QString &folder)
{
    QJsonArray ids;
    // Only the link itself is removed, so nothing behind it is affected.
    if (QFileInfo(folder).isSymLink())
        return ids;
    const QStringList names = QDir(folder).entryList(
        {QStringLiteral("A-*")},
        QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot | QDir::CaseSensitive, QDir::NoSort);
    for (const QString &name : names) {
        const QJsonValue id = identifiersFromPath(name).value(QStringLiteral("acquisitionId"));
        if (!id.toString().isEmpty() && !ids.contains(id))
            ids.append(id);
    }
    return ids;
}

bool removePath(const QString &path, bool recursive)
{
    const QFileInfo info(path);
    // QDir::removeRecursively reports success for a missing path and for a
    // plain file it leaves in place; neither is a removal.
    if (!info.exists() && !info.isSymLink())
        return false;
    // A link to a folder must not be emptied through: unlink it alone.
    if (recursive && info.isDir() && !info.isSymLink())
        return QDir(path).removeRecursively();
    // A real folder also gets here when recursive is false; QFile::remove does not delete folders,
    // so it stays and the result is false.
    return QFile::remove(path);
}

} // namespace

void writeActionAudit(const QString &event, QJsonObject object)
{
    // The object is a copy, so these members do not reach the caller's record and each line gets
    // its own time.
    object.insert(QStringLiteral("event"), event);
    object.insert(QStringLiteral("utc"),
                  QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs));
    object.insert(QStringLiteral("pid"), QCoreApplication::applicationPid());
    const QString json =
        QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
    // Default category, no source location.
    QMessageLogger(nullptr, 0, nullptr).info().noquote() << "ActionAudit" << json;
}

QJsonObject identifiersFromPath(const QString &path)
{
    QJsonObject identifiers;
    QRegularExpressionMatchIterator it = identifierPattern().globalMatch(path);
    while (it.hasNext()) {
        // Matches come from left to right and a later insert replaces an earlier one of the same
        // kind.
        const QString id = it.next().captured(1);
        if (id.startsWith(QLatin1Char('C')))
            identifiers.insert(QStringLiteral("caseId"), id);
        else if (id.startsWith(QLatin1Char('A')))
            identifiers.insert(QStringLiteral("acquisitionId"), id);
        else
            identifiers.insert(QStringLiteral("evidenceId"), id);
    }
    return identifiers;
}

bool removeStorageArtifact(const QString &path, const QString &reason, bool recursive,
                           const QString &origin)
{
    QJsonObject record = identifiersFromPath(path);
    record.insert(QStringLiteral("origin"), origin);
    record.insert(QStringLiteral("reason"), reason);
    record.insert(QStringLiteral("artifact"), QFileInfo(path).fileName());
    record.insert(QStringLiteral("recursive"), recursive);
    // Taken before the removal, because afterwards "absent" and "failed" could not be told apart.
    const bool existed = existsOrIsLink(path);
    record.insert(QStringLiteral("existed"), existed);
    // The folder has to be listed now; once it is removed its content can no longer be named.
    if (recursive && existed)
        record.insert(QStringLiteral("containedAcquisitions"), containedAcquisitions(path));
    writeActionAudit(QStringLiteral("storage_remove_requested"), record);

    const bool removed = removePath(path, recursive);
    const char *result = removed ? "removed" : existed ? "failed" : "absent";
    record.insert(QStringLiteral("result"), QString::fromLatin1(result));
    record.insert(QStringLiteral("remaining"), existsOrIsLink(path));
    writeActionAudit(QStringLiteral("storage_remove_finished"), record);
    return removed;
}
