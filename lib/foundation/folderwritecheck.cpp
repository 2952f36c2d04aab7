#include "foundation/folderwritecheck.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

QString FolderWriteCheck::problem(const QString &folder)
{
    if (folder.isEmpty())
        return QString::fromLocal8Bit(std::strerror(ENOENT));
    const std::filesystem::path path(QFile::encodeName(folder).toStdString());
    std::error_code error;
    std::filesystem::create_directories(path, error);
    if (!error && !QFileInfo(folder).isDir())
        error = std::make_error_code(std::errc::not_a_directory);
    if (error)
        return QString::fromLocal8Bit(error.message().c_str());
    // A full disk may still create the file: the byte written shows it.
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".write-check-XXXXXX")));
    if (!probe.open())
        return probe.errorString();
    if (probe.write("0", 1) != 1 || !probe.flush())
        return probe.errorString();
    return QString();
}

QString FolderWriteCheck::message(const QString &folder, const QString &problem)
{
    return QCoreApplication::translate("FolderWriteCheck",
                                       "The folder %1 cannot be written: %2. Please check "
                                       "the folder, or choose another data folder in the "
                                       "settings.")
        .arg(QDir::toNativeSeparators(folder), problem);
}
