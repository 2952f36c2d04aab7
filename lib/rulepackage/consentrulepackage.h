#pragma once

#include "norvalib_global.h"

#include "rulepackage/packagekind.h"
#include "rulepackage/packageresult.h"

#include <QByteArray>
#include <QJsonObject>
#include <QSharedPointer>
#include <QJsonValue>
#include <QString>

// The cookie-consent rule package: detector rules in the outside consent project's
// rule format, the program's own overrides for them and that project's licence,
// announced by an index "latest.json" and carried in one ZIP archive. Validation
// turns index and archive bytes into an immutable package or a one-line refusal;
// the loaders read a package folder and choose between the per-user cache and
// the seed shipped beside the program. Nothing here keeps state or writes; every
// function may run on any thread.
namespace ConsentRulePackage {

// The source-repository address a manifest's provenance must name exactly.
NORVALIB_EXPORT extern const char *const upstreamRepository;

// The cache and seed folders and the 7-Zip library path; an empty cache folder
// means no cache.
using Locations = PackageLocations;

struct Package
{
    QJsonObject rules;     // the rules of all detector files, later files winning
    QJsonObject overrides; // the whole overrides.json
    QString version;
    QString sha256;        // of the archive, from the index
    QString upstreamCommit;
    QString directory;     // set by the directory loader only
    QByteArray indexBytes;
    QByteArray archiveBytes;
};

// The package (null when refused) and the refusal, or a notice beside a package.
using Result = PackageResult<Package>;

// The parsed index "latest.json".
using Index = PackageKind::Index;

NORVALIB_EXPORT Index parseIndex(const QByteArray &bytes, QString *message = nullptr);
NORVALIB_EXPORT Result validate(const QByteArray &index, const QByteArray &archive,
                                const QString &sevenZipLibraryPath);
NORVALIB_EXPORT Result loadFromDirectory(const QString &directory,
                                         const QString &sevenZipLibraryPath);
NORVALIB_EXPORT Result loadPreferred(const Locations &locations);

// Makes a validated package the current one of the cache folder under its
// ".update.lock", never lowering the version the selection would choose nor
// replacing a package by another of the same version. True when the cache now
// holds it (also when it already did); else false with the refusal in
// `message` (may be null).
NORVALIB_EXPORT bool installToCache(const QSharedPointer<const Package> &package,
                                    const Locations &locations, QString *message = nullptr);

// The content checks of the package's files.
NORVALIB_EXPORT bool isValidDetectorFile(const QJsonObject &file);
NORVALIB_EXPORT bool isValidOverrides(const QJsonObject &overrides);
NORVALIB_EXPORT bool isValidSelectorObject(const QJsonValue &value, int depth);
NORVALIB_EXPORT bool isSafeCssSelector(const QJsonValue &value);
NORVALIB_EXPORT bool isValidTextFallback(const QJsonValue &value);
NORVALIB_EXPORT bool isValidLicense(const QByteArray &bytes);

} // namespace ConsentRulePackage
