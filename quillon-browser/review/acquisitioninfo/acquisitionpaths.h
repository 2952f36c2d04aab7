#pragma once

#include <QDir>
#include <QString>
#include <QtGlobal>

// The path rules the acquisition folder's scan and measurement share.
class AcquisitionPaths
{
public:
    // Absolute, "/"-separated and cleaned.
    static QString normalized(const QString &path);
    // The canonical path, "/"-separated and cleaned; empty when it does not exist.
    static QString resolved(const QString &path);
    // Whole path segments, case-sensitively: the file system here tells case apart.
    static bool liesWithin(const QString &path, const QString &folder);
    // The bytes free to the user on the folder's volume; 0 when it cannot tell.
    static qint64 availableBytes(const QString &root);
    // Every file at any depth, hidden ones too; links neither listed nor followed.
    static constexpr QDir::Filters listing = QDir::Files | QDir::Hidden | QDir::System
                                             | QDir::NoSymLinks | QDir::NoDotAndDotDot;
};
