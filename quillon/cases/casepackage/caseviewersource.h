#pragma once

#include <QString>

// The case viewer a closure may put into its package: its version from the
// content service, its ZIP cached per version in the application data folder.
class CaseViewerSource
{
public:
    // Both requests end after this long: a closure waits for them under its
    // modal spinner.
    static constexpr int RequestTimeoutMs = 30000;

    CaseViewerSource(const QString &contentBase, const QString &appDataDir);

    // The local copy of the current viewer ZIP, fetched into the cache when it
    // is not there yet; empty when no usable version is offered, which leaves
    // the viewer out. The copy may be missing when its download failed.
    QString localCopy() const;

    // A version names a cache folder: letters, digits, ".", "-" and "_" only,
    // never "." or "..".
    static bool isSafeVersion(const QString &version);

private:
    QString fetchVersion() const;
    void download(const QString &localCopy) const;

    QString m_contentBase;
    QString m_appDataDir;
};
