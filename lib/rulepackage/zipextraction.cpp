#include "zipextraction.h"

ZipExtractionResult extractZipPackage(const QByteArray &archive,
                                      const QString &sevenZipLibraryPath,
                                      const ZipExtractionPolicy &policy, QString *message)
{
    Q_UNUSED(archive)
    Q_UNUSED(sevenZipLibraryPath)
    if (message)
        *message = policy.directoryError;
    return {};
}

QString sevenZipLibraryPath(const QString &directory)
{
    return directory + QStringLiteral("/7z.dll");
}
