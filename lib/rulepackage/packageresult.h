#pragma once

#include <QSharedPointer>
#include <QString>

// What both rule package kinds take and hand out around their package records.

// Where a kind's packages are looked for; an empty cache folder means no cache.
struct PackageLocations
{
    QString cacheDirectory;
    QString seedDirectory;
    QString sevenZipLibraryPath;
};

// A validated or loaded package shared between holders and threads (null when
// refused), with the refusal or a notice beside a package.
template <typename Package>
struct PackageResult
{
    QSharedPointer<const Package> package;
    QString message;

    static PackageResult refused(const QString &message) { return {nullptr, message}; }
};
