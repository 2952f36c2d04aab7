#pragma once

#include <QString>

// The browser's temporary domain data ("temp/domain" of an acquisition
// folder): removed before the folder is hashed and archived, but only while
// nothing in it can lead outside the acquisition folder. A link or a mount
// point anywhere on the way leaves it all in place.
class AcquisitionDomainCache
{
public:
    // The acquisition folder joined with "temp/domain".
    static QString directory(const QString &acquisitionFolder);
    // True when the data is gone or was never there; false, with the reason
    // in error (may be null), when it was left untouched or only partly
    // removed. One removal at a time in the whole program.
    static bool remove(const QString &acquisitionFolder, QString *error);
};
