#include "bodyexportbatch.h"

#include "database/bodystore/bodystorequeries.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <utility>
#include <fcntl.h>
#include <unistd.h>

using Store = RequestResponseBodyStore;
using Code = RequestResponseBodyStore::ErrorCode;

namespace {

Store::Result systemFailure(const QString &what)
{
    return BodyStoreQueries::failure(Code::StorageFailure,
                                     what + QStringLiteral(": ")
                                         + QString::fromLocal8Bit(std::strerror(errno)));
}

bool writeAll(int fd, const char *data, qsizetype length)
{
    while (length > 0) {
        const ssize_t written = ::write(fd, data, size_t(length));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        length -= written;
    }
    return true;
}

} // namespace

BodyExportBatch::~BodyExportBatch()
{
    for (File &file : m_files)
        discard(file);
}

void BodyExportBatch::discard(File &file)
{
    if (file.fd >= 0)
        ::close(file.fd);
    file.fd = -1;
    if (!file.temporary.isEmpty())
        QFile::remove(file.temporary);
    file.temporary.clear();
}

Store::Result BodyExportBatch::add(const QString &path, const Stream &stream)
{
    if (path.isEmpty())
        return BodyStoreQueries::failure(Code::InvalidArgument,
                                         QStringLiteral("export destination is empty"));
    File file;
    file.destination = path;
    // A new name beside the destination, so that the rename stays in its folder.
    for (int attempt = 0; file.fd < 0 && attempt < 16; ++attempt) {
        file.temporary = path + QStringLiteral(".%1").arg(QRandomGenerator::global()->generate(), 8,
                                                          16, QLatin1Char('0'));
        file.fd = ::open(QFile::encodeName(file.temporary).constData(),
                         O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (file.fd < 0 && errno != EEXIST)
            break;
    }
    if (file.fd < 0) {
        file.temporary.clear();
        return systemFailure(QStringLiteral("open export file"));
    }
    QString writeError;
    Store::Result result = stream([&](qint64, qint64, QByteArrayView data) {
        if (writeAll(file.fd, data.data(), data.size()))
            return true;
        writeError = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    });
    if (!writeError.isEmpty())
        result = BodyStoreQueries::failure(Code::StorageFailure, writeError);
    if (result.code != Code::Ok) {
        discard(file);
        return result;
    }
    // Start the write-back now, so that the batch's syncs find most of it done.
    ::sync_file_range(file.fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    file.result = result;
    m_files.append(file);
    return result;
}

QList<Store::Result> BodyExportBatch::finish()
{
    QSet<QString> folders;
    for (File &file : m_files) {
        if (::fdatasync(file.fd) != 0)
            file.result = systemFailure(QStringLiteral("sync export file"));
        else if (::close(std::exchange(file.fd, -1)) != 0)
            file.result = systemFailure(QStringLiteral("close export file"));
        else if (::rename(QFile::encodeName(file.temporary).constData(),
                          QFile::encodeName(file.destination).constData())
                 != 0)
            file.result = systemFailure(QStringLiteral("rename export file"));
        else {
            file.temporary.clear();
            folders.insert(QFileInfo(file.destination).absolutePath());
        }
        if (file.result.code != Code::Ok)
            discard(file);
    }
    QSet<QString> unsynced;
    for (const QString &folder : std::as_const(folders)) {
        const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
        if (fd < 0 || ::fsync(fd) != 0)
            unsynced.insert(folder);
        if (fd >= 0)
            ::close(fd);
    }
    QList<Store::Result> results;
    for (const File &file : std::as_const(m_files))
        results.append(file.result.code == Code::Ok
                               && unsynced.contains(QFileInfo(file.destination).absolutePath())
                           ? BodyStoreQueries::failure(
                               Code::StorageFailure,
                               QStringLiteral("unable to sync the export folder"))
                           : file.result);
    m_files.clear();
    return results;
}
