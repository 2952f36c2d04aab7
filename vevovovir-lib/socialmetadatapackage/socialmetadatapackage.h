#pragma once

#include "vevovovirlib_global.h"

#include "rulepackage/packagekind.h"
#include "rulepackage/packageresult.h"

#include <QByteArray>
#include <QJsonObject>
#include <QSharedPointer>
#include <QString>

// The social-metadata rule package: one rules file "rules.json" holding the
// adapters of the social post metadata extraction, announced by an index
// "latest.json" and carried in one ZIP archive. Validation turns index and
// archive bytes into an immutable package or a one-line refusal; the loaders
// read a package folder and choose between the per-user cache and the seed
// shipped beside the program. Nothing here keeps state or writes; every
// function may run on any thread.
namespace SocialMetadataPackage {

// The cache and seed folders and the 7-Zip library path; an empty cache folder
// means no cache.
using Locations = PackageLocations;

struct Package
{
    QJsonObject rules;     // as SocialPostMetadata::parseRules returned it
    QByteArray rulesBytes; // the bytes of rules.json
    QString version;
    QString sha256;        // of the archive, from the index
    QString directory;     // set by the directory loader only
    QByteArray indexBytes;
    QByteArray archiveBytes;
};

// The package (null when refused) and the refusal, or a notice beside a package.
using Result = PackageResult<Package>;

// The parsed index "latest.json".
using Index = PackageKind::Index;

VEVOVOVIRLIB_EXPORT Index parseIndex(const QByteArray &bytes, QString *message = nullptr);
VEVOVOVIRLIB_EXPORT Result validate(const QByteArray &index, const QByteArray &archive,
                                    const QString &sevenZipLibraryPath);
// 2 when an adapter reads TikTok profiles, else 1.
VEVOVOVIRLIB_EXPORT int requiredRulesApiVersion(const QJsonObject &rules);
VEVOVOVIRLIB_EXPORT Result loadFromDirectory(const QString &directory,
                                             const QString &sevenZipLibraryPath);
VEVOVOVIRLIB_EXPORT Result loadPreferred(const Locations &locations);

// Makes a validated package the current one of the cache folder under its
// ".update.lock", never lowering the version the selection would choose nor
// replacing a package by another of the same version. True when the cache now
// holds it (also when it already did); else false with the refusal in
// `message` (may be null).
VEVOVOVIRLIB_EXPORT bool installToCache(const QSharedPointer<const Package> &package,
                                        const Locations &locations, QString *message = nullptr);

} // namespace SocialMetadataPackage
