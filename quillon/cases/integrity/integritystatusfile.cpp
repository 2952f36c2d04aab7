/*
 * Reads a JSON object from disk and merges new members into it. A save reads the file again under
 * the lock, so members another instance wrote since the last read survive.
 */
#include "cases/integrity/integritystatusfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLockFile>
#include <QSaveFile>

#include <optional>

namespace {

std::optional<QJsonObject> readObject(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

} // namespace

QJsonObject IntegrityStatusFile::read() const
{
    return readObject(m_path).value_or(QJsonObject());
}

bool IntegrityStatusFile::save(const QJsonObject &updates) const
{
    if (!QDir().mkpath(QFileInfo(m_path).absolutePath()))
        return false;
    QLockFile lock(m_path + QStringLiteral(".lock"));
    // No waiting: a lock held elsewhere fails the save at once instead of blocking the caller.
    if (!lock.tryLock(0))
        return false;
    QJsonObject status;
    // A missing file starts as an empty object, while an existing one that does not parse stops
    // the save, so its content is not overwritten.
    if (QFileInfo::exists(m_path)) {
        const std::optional<QJsonObject> existing = readObject(m_path);
        if (!existing)
            return false;
        status = *existing;
    }
    for (auto it = updates.constBegin(); it != updates.constEnd(); ++it)
        status.insert(it.key(), it.value());
    QSaveFile file(m_path);
    const QByteArray bytes = QJsonDocument(status).toJson(QJsonDocument::Indented);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}
