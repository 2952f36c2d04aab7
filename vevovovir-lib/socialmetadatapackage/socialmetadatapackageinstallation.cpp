// Installing a social-metadata package into the per-user cache.
#include "socialmetadatapackage.h"

#include "rulepackage/packagefields.h"
#include "rulepackage/packageinstallation.h"
#include "rulepackage/strictjson.h"

#include <QJsonDocument>

namespace SocialMetadataPackage {

namespace {

constexpr qint64 maxIndexBytes = 262144;

// The package's own index made to name `existing` instead of its archive: when
// that validates, the cache already holds another valid archive of the version.
bool isOtherValidArchive(const Package &package, const QByteArray &existing,
                         const QString &sevenZipLibraryPath)
{
    const StrictJsonResult index = parseStrictJsonObject(package.indexBytes, maxIndexBytes);
    if (!index.ok)
        return false;
    QJsonObject object = index.object;
    QJsonObject archive = object.value(QLatin1String("archive")).toObject();
    archive.insert(QStringLiteral("size"), existing.size());
    archive.insert(QStringLiteral("sha256"), sha256Hex(existing));
    object.insert(QStringLiteral("archive"), archive);
    const QByteArray rewritten = QJsonDocument(object).toJson(QJsonDocument::Compact);
    return !validate(rewritten, existing, sevenZipLibraryPath).package.isNull();
}

const PackageInstallation::Kind<Result> &installationKind()
{
    static const PackageInstallation::Kind<Result> kind{
        PackageKind::socialMetadata(),
        {QStringLiteral("Refusing absent social metadata cache update"),
         QStringLiteral("Refusing incomplete social metadata cache update"),
         QStringLiteral("Cannot create safe social metadata cache"),
         QStringLiteral("Unsafe social metadata cache lock"),
         QStringLiteral("Social metadata cache is busy; retry on next startup"),
         QStringLiteral("A newer social metadata package is already available; no downgrade"),
         QStringLiteral("Same-version social metadata hash conflict; no replacement"),
         QStringLiteral("Same-version social metadata archive hash conflict; no replacement"),
         QStringLiteral("Cannot write social metadata cache archive; previous index retained"),
         QStringLiteral("Cannot activate social metadata cache index; previous index retained")},
        validate,
        loadPreferred,
        loadFromDirectory,
        isOtherValidArchive};
    return kind;
}

} // namespace

bool installToCache(const QSharedPointer<const Package> &package, const Locations &locations,
                    QString *message)
{
    return PackageInstallation::installToCache(package, locations, installationKind(), message);
}

} // namespace SocialMetadataPackage
