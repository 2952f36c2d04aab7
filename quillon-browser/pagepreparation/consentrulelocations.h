#pragma once

#include <QString>

// Where the automatic cookie consent finds its rule package: the per-user
// cache, the seed shipped with the program and the 7-Zip library that opens it.
struct ConsentRuleLocations
{
    QString cacheFolder;
    QString seedFolder;
    QString sevenZipPath;
};
