#include "domainsettingsdocument.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>

#include <algorithm>

namespace {

bool isDomainEntry(const QJsonValue &value)
{
    const QJsonObject entry = value.toObject();
    return value.isObject() && entry.size() == 1 && !entry.begin().key().trimmed().isEmpty()
        && entry.begin().value().isObject();
}

bool hasValidSchema(const QJsonObject &document)
{
    const QJsonValue domains = document.value(QLatin1String("domains"));
    const QJsonValue expander = document.value(QLatin1String("generic.expander"));
    const QJsonValue fromCloud = document.value(QLatin1String("update.from.cloud"));
    if (!domains.isArray() || domains.toArray().isEmpty() || !expander.isObject()
        || !expander.toObject().value(QLatin1String("script")).isString()
        || !(fromCloud.isUndefined() || fromCloud.isBool()))
        return false;
    const QJsonArray entries = domains.toArray();
    return std::all_of(entries.begin(), entries.end(), isDomainEntry);
}

DomainSettingsInfo failedRead(const QString &reason)
{
    DomainSettingsInfo info;
    info.readFailed = true;
    info.reason = reason;
    return info;
}

} // namespace

bool DomainSettingsInfo::updatesFromCloud() const
{
    return document.value(QLatin1String("update.from.cloud")).toBool(true);
}

bool parseDomainSettingsVersion(const QString &text, DomainSettingsVersion *version)
{
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return false;
    DomainSettingsVersion parsed{};
    for (int index = 0; index < 4; ++index) {
        const QString &part = parts.at(index);
        if (part.isEmpty() || part.size() > 5 || (part.size() > 1 && part.startsWith('0'))
            || !std::all_of(part.begin(), part.end(),
                            [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }))
            return false;
        const uint value = part.toUInt();
        if (value > 65535)
            return false;
        parsed[index] = quint16(value);
    }
    *version = parsed;
    return true;
}

DomainSettingsInfo parseDomainSettings(const QByteArray &payload)
{
    DomainSettingsInfo info;
    if (payload.isEmpty() || payload.size() > maxDomainSettingsBytes) {
        info.reason = QStringLiteral("invalid-body");
        return info;
    }
    QJsonParseError error;
    const QJsonDocument json = QJsonDocument::fromJson(payload, &error);
    if (error.error != QJsonParseError::NoError || !json.isObject()) {
        info.reason = QStringLiteral("invalid-json");
        return info;
    }
    info.document = json.object();
    const QJsonValue version = info.document.value(QLatin1String("version"));
    if (!version.isUndefined()
        && (!version.isString() || !parseDomainSettingsVersion(version.toString(), &info.version))) {
        info.reason = QStringLiteral("invalid-version");
        return info;
    }
    if (!hasValidSchema(info.document)) {
        info.reason = QStringLiteral("invalid-schema");
        return info;
    }
    info.valid = true;
    info.reason = QStringLiteral("valid");
    return info;
}

DomainSettingsInfo readDomainSettingsFile(const QString &path)
{
    if (QDir::isRelativePath(path))
        return failedRead(QStringLiteral("invalid-local-path"));
    if (!QFileInfo::exists(path)) {
        DomainSettingsInfo info;
        info.reason = QStringLiteral("missing");
        return info;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return failedRead(QStringLiteral("read-failed"));
    const QByteArray bytes = file.read(maxDomainSettingsBytes + 1);
    if (file.error() != QFileDevice::NoError)
        return failedRead(QStringLiteral("read-failed"));
    return parseDomainSettings(bytes);
}

QString domainSettingsVersionText(const DomainSettingsInfo &info)
{
    if (!info.valid)
        return QStringLiteral("invalid");
    return QStringLiteral("%1.%2.%3.%4")
        .arg(info.version[0])
        .arg(info.version[1])
        .arg(info.version[2])
        .arg(info.version[3]);
}
