#include "socialmetadatapackage.h"

#include "socialmetadata/socialpostmetadata.h"

#include "rulepackage/packagevalidation.h"
#include "rulepackage/strictjson.h"

#include <QJsonArray>
#include <QMap>

namespace SocialMetadataPackage {

namespace {

constexpr qint64 maxRulesBytes = 262144;

const QString manifestName = QStringLiteral("manifest.json");
const QString rulesName = QStringLiteral("rules.json");

bool isManifestIdentity(const QJsonObject &manifest, const Index &index)
{
    const QJsonValue files = manifest.value(QLatin1String("files"));
    return PackageKind::socialMetadata().passesHeader(manifest)
        && manifest.value(QLatin1String("version")) == QJsonValue(index.version)
        && manifest.value(QLatin1String("rulesApiVersion")).toDouble() == index.rulesApiVersion
        && PackageKind::hasExactKeys(manifest,
                                     {QStringLiteral("format"), QStringLiteral("schemaVersion"),
                                      QStringLiteral("rulesApiVersion"),
                                      QStringLiteral("version"), QStringLiteral("files")})
        && files.isArray() && files.toArray().size() == 1;
}

bool isRulesEntry(const QJsonObject &entry, const QByteArray &rules)
{
    return PackageKind::hasExactKeys(entry, {QStringLiteral("path"), QStringLiteral("size"),
                                             QStringLiteral("sha256")})
        && entry.value(QLatin1String("path")) == QJsonValue(rulesName)
        && PackageKind::describesFile(entry, rules, maxRulesBytes);
}

// The rules file's own checks: the declared API level must cover what the
// adapters use, and the extraction's parser must accept the file as this version.
Result rulesResult(const Index &index, const QByteArray &rules, Package identity)
{
    const StrictJsonResult strict = parseStrictJsonObject(rules, maxRulesBytes);
    const QString invalid = QStringLiteral("Invalid social-metadata rules or version mismatch");
    if (!strict.ok)
        return Result::refused(invalid);
    if (requiredRulesApiVersion(strict.object) > index.rulesApiVersion)
        return Result::refused(
            QStringLiteral("Social-metadata rules require a newer API declaration"));
    QJsonObject parsed;
    if (!SocialPostMetadata::parseRules(rules, &parsed, nullptr)
        || parsed.value(QLatin1String("version")) != QJsonValue(index.version))
        return Result::refused(invalid);
    auto package = QSharedPointer<Package>::create(identity);
    package->rules = parsed;
    package->rulesBytes = rules;
    Result result;
    result.package = package;
    return result;
}

Result checkedPackage(const Index &index, const QMap<QString, QByteArray> &files,
                      const Package &identity)
{
    if (files.size() != 2 || !files.contains(manifestName) || !files.contains(rulesName))
        return Result::refused(QStringLiteral("Incomplete social-metadata ZIP"));
    const StrictJsonResult manifest = parseStrictJsonObject(files.value(manifestName),
                                                            maxRulesBytes);
    if (!manifest.ok || !isManifestIdentity(manifest.object, index))
        return Result::refused(QStringLiteral("Social-metadata manifest identity mismatch"));
    const QJsonValue entry = manifest.object.value(QLatin1String("files")).toArray().first();
    if (!isRulesEntry(entry.toObject(), files.value(rulesName)))
        return Result::refused(QStringLiteral("Social-metadata payload manifest/hash mismatch"));
    return rulesResult(index, files.value(rulesName), identity);
}

} // namespace

Index parseIndex(const QByteArray &bytes, QString *message)
{
    return PackageKind::socialMetadata().parseIndex(bytes, message);
}

Result validate(const QByteArray &index, const QByteArray &archive,
                const QString &sevenZipLibraryPath)
{
    return PackageValidation::validate<Result>(index, archive, sevenZipLibraryPath,
                                               PackageKind::socialMetadata(), checkedPackage);
}

int requiredRulesApiVersion(const QJsonObject &rules)
{
    const QJsonArray adapters = rules.value(QLatin1String("adapters")).toArray();
    for (const QJsonValue &adapter : adapters) {
        const QJsonObject object = adapter.toObject();
        if (object.value(QLatin1String("platform")) == QJsonValue(QStringLiteral("tiktok"))
            && object.value(QLatin1String("targetType")) == QJsonValue(QStringLiteral("profile")))
            return 2;
    }
    return 1;
}

} // namespace SocialMetadataPackage
