#pragma once

#include <QList>
#include <QMap>
#include <QString>

// What an integrity verification is asked to check.
namespace IntegrityCheck {

// The expected identity of one package.
struct PackageRecord
{
    QString id;       // case or acquisition identifier
    qint64 size = -1; // archive size in bytes, -1 when unknown
    // "SHA2-256", "SHA3-256" or "MD5" -> lower-case hexadecimal digest.
    QMap<QString, QString> hashes;
};

struct Request
{
    QString caseId;
    QString caseDirectory; // absolute
    QString tempDirectory; // the data folder's temporary folder
    QString password;      // of the case package
    // The packages are then read out of the case's final package.
    bool caseClosed = false;
    // The whole closed case: its package is checked against casePackage too.
    bool checkCasePackage = false;
    bool wholeCase = false; // every acquisition, not one
    PackageRecord casePackage;
    QList<PackageRecord> acquisitions; // no identifier twice
};

// A path that stays inside the folder it is read from, on any system:
// backslashes read as "/", not absolute, no ":", no empty, "." or ".."
// component, none ending with a blank or a dot, no device name, no control
// character.
bool isSafeRelativePath(const QString &path);

} // namespace IntegrityCheck
