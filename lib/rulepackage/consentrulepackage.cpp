/*
 * Turns index and archive bytes into a rule package or a refusal with a message. The steps common
 * to package kinds are left to PackageKind and PackageValidation; checkedPackage is the callback
 * that judges the files of this kind. It checks the manifest's identity, its provenance and its
 * file list before contentResult reads any rules, and the first failure ends the run. The later
 * steps rely on the earlier ones, so their order matters.
 */
#include "consentrulepackage.h"

#include "rulepackage/packagefields.h"
#include "rulepackage/packagevalidation.h"
#include "rulepackage/strictjson.h"

#include <QJsonArray>
#include <QMap>
#include <QSet>

namespace ConsentRulePackage {

const char *const upstreamRepository = "https://github.com/cavi-au/Consent-O-Matic";

namespace {

constexpr qint64 maxPayloadFileBytes = 2097152;

using Files = QMap<QString, QByteArray>;

bool isManifestIdentity(const QJsonObject &manifest, const QString &version)
{
    // The version must equal the one announced by the index, which ties the archive to that index.
    // Comparing JSON values also refuses a version written as a number.
    return PackageKind::consent().passesHeader(manifest)
        && manifest.value(QLatin1String("version")) == QJsonValue(version)
        && manifest.value(QLatin1String("files")).isArray();
}

bool hasProvenance(const QJsonObject &manifest)
{
    // A missing or mistyped upstream becomes an empty object, whose undefined repository does not
    // equal the expected string, so it needs no test of its own.
    const QJsonObject upstream = manifest.value(QLatin1String("upstream")).toObject();
    return upstream.value(QLatin1String("repository"))
               == QJsonValue(QLatin1String(upstreamRepository))
        && isLowerHex(upstream.value(QLatin1String("commit")).toString(), 40);
}

// The payload manifest, one element at a time: the refusal, or empty.
QString checkFileList(const QJsonArray &list, const Files &files)
{
    QSet<QString> listed;
    for (const QJsonValue &element : list) {
        if (!element.isObject())
            return QStringLiteral("Invalid cookie-consent file manifest");
        const QJsonObject entry = element.toObject();
        const QString path = entry.value(QLatin1String("path")).toString();
        // The manifest may not list itself, since it could not hold a hash of its own bytes. Each
        // other path must exist in the archive, occur once and match its entry.
        if (path == QLatin1String("manifest.json") || !files.contains(path)
            || listed.contains(path)
            || !PackageKind::describesFile(entry, files.value(path), maxPayloadFileBytes))
            return QStringLiteral("Cookie-consent payload manifest/hash mismatch");
        listed.insert(path);
    }
    // The listed paths are distinct, present and not the manifest, so equal counts prove that
    // every other file is listed. With manifest.json, LICENSE, overrides.json and rules/a.json
    // there are 4 files and 3 listed; one unlisted extra makes 5 and is refused.
    if (files.size() != listed.size() + 1 || !listed.contains(QStringLiteral("LICENSE"))
        || !listed.contains(QStringLiteral("overrides.json")))
        return QStringLiteral("Incomplete cookie-consent payload manifest");
    return QString();
}

// The detector files in path order merged into one object; empty when one of
// them is refused (`ok` false) or none holds a rule.
QJsonObject mergedRules(const Files &files, bool *ok)
{
    QJsonObject merged;
    *ok = true;
    // QMap iterates in key order, which makes the merge repeatable: when rules/a.json and
    // rules/b.json define the same rule, the one from b stays.
    for (auto file = files.cbegin(); file != files.cend(); ++file) {
        if (!file.key().startsWith(QLatin1String("rules/")))
            continue;
        const StrictJsonResult detectors = parseStrictJsonObject(file.value());
        if (!detectors.ok || !isValidDetectorFile(detectors.object)) {
            *ok = false;
            return QJsonObject();
        }
        const QJsonObject &rules = detectors.object;
        for (auto rule = rules.constBegin(); rule != rules.constEnd(); ++rule) {
            if (rule.key() != QLatin1String("$schema"))
                merged.insert(rule.key(), rule.value());
        }
    }
    return merged;
}

Result contentResult(const Files &files, const Package &identity)
{
    const StrictJsonResult overrides =
        parseStrictJsonObject(files.value(QStringLiteral("overrides.json")));
    if (!isValidLicense(files.value(QStringLiteral("LICENSE"))) || !overrides.ok
        || !isValidOverrides(overrides.object))
        return Result::refused(QStringLiteral("Invalid cookie-consent license/overrides"));
    // An empty object alone would not tell a refused detector file from an archive without any
    // file under rules/, so ok carries the difference and each case gets its own message.
    bool ok = false;
    const QJsonObject rules = mergedRules(files, &ok);
    if (!ok)
        return Result::refused(QStringLiteral("Invalid cookie-consent detector definitions"));
    if (rules.isEmpty())
        return Result::refused(QStringLiteral("No cookie-consent detector rules"));
    // The package starts as a copy of the identity and is completed before it is handed out,
    // because the holders of a result share it.
    auto package = QSharedPointer<Package>::create(identity);
    package->rules = rules;
    package->overrides = overrides.object;
    Result result;
    result.package = package;
    return result;
}

Result checkedPackage(const Index &index, const Files &files, Package identity)
{
    const StrictJsonResult manifest =
        parseStrictJsonObject(files.value(QStringLiteral("manifest.json")));
    if (!manifest.ok || !isManifestIdentity(manifest.object, index.version))
        return Result::refused(QStringLiteral("Cookie-consent manifest identity mismatch"));
    if (!hasProvenance(manifest.object))
        return Result::refused(QStringLiteral("Invalid cookie-consent provenance"));
    // toArray cannot hide a wrong type here, as isManifestIdentity has already required files to
    // be an array.
    const QString listMessage =
        checkFileList(manifest.object.value(QLatin1String("files")).toArray(), files);
    if (!listMessage.isEmpty())
        return Result::refused(listMessage);
    identity.upstreamCommit = manifest.object.value(QLatin1String("upstream")).toObject()
                                  .value(QLatin1String("commit")).toString();
    return contentResult(files, identity);
}

} // namespace

Index parseIndex(const QByteArray &bytes, QString *message)
{
    return PackageKind::consent().parseIndex(bytes, message);
}

Result validate(const QByteArray &index, const QByteArray &archive,
                const QString &sevenZipLibraryPath)
{
    return PackageValidation::validate<Result>(index, archive, sevenZipLibraryPath,
                                               PackageKind::consent(), checkedPackage);
}

} // namespace ConsentRulePackage
