/*
 * Logs and records packaging issues as JSON objects and renders them, together with earlier
 * reports, as one document. The root must be set before issues are added, because each archive
 * path is computed at that moment.
 */
#include "archiverecoveryreport.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

const QString reportDescription = QStringLiteral(
    "Available acquisition data was packaged with the issues listed below. Omitted files are "
    "NOT contained in this archive. Original source files are retained for recovery; their "
    "availability is not guaranteed. This report is covered by the acquisition archive hashes.");

} // namespace

void ArchiveRecoveryReport::addIssue(const QString &stage, const QString &sourcePath,
                                     const QString &reason, const QString &action)
{
    qWarning().noquote() << "Acquisition packaging issue:" << stage << "path:" << sourcePath
                         << "action:" << action << "reason:" << reason;
    // With root "/case", the source "/case/img/a.jpg" gives "img/a.jpg"; a source beside the root
    // gives a path starting with "../".
    const QString archivePath =
        root.isEmpty() ? QString() : QDir(root).relativeFilePath(sourcePath);
    issues.append(QJsonObject{
        {QStringLiteral("timeUtc"),
         QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)},
        {QStringLiteral("stage"), stage},
        {QStringLiteral("sourcePath"), sourcePath},
        {QStringLiteral("archivePath"), archivePath},
        {QStringLiteral("reason"), reason},
        {QStringLiteral("action"), action},
    });
}

QByteArray ArchiveRecoveryReport::toJson() const
{
    // Both arrays are written even when empty, so a reader of the report can count on all four
    // members being present.
    const QJsonObject document{
        {QStringLiteral("schemaVersion"), 1},
        {QStringLiteral("description"), reportDescription},
        {QStringLiteral("issues"), issues},
        {QStringLiteral("previousAttempts"), previousAttempts},
    };
    return QJsonDocument(document).toJson(QJsonDocument::Indented);
}

QString acquisitionPackagingErrorsFileName()
{
    return QStringLiteral("acquisition-packaging-errors.json");
}
