/*
 * Writes each body to a new file beside its destination and gives it the destination's name only
 * after its bytes are synced. A failed add() leaves no entry; a successful one keeps its
 * descriptor open until finish(), which runs syncFiles(), renameFiles() and the folder syncs in
 * that order. The result kept in each entry carries a failure from one step to the next, and a
 * failure before or during the rename removes the temporary file. The destructor does the same for
 * whatever was added but never finished.
 */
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

// write() may take fewer bytes than asked, so the loop moves on by the count returned: if 4 of 10
// bytes are taken, the next call gets the other 6. An interrupted call is repeated; any other
// result of zero or less is a failure.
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

// Can run twice on one entry, since descriptor and name are both reset. An empty temporary name
// means there is no file to remove, as after a successful rename.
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
        // The suffix is a dot and eight hex digits padded with zeros: 255 gives ".000000ff".
        file.temporary = path + QStringLiteral(".%1").arg(QRandomGenerator::global()->generate(), 8,
                                                          16, QLatin1Char('0'));
        // O_EXCL refuses a name that is already in use. Only that failure draws another name, for
        // at most 16 attempts.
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
        // Keep the reason now, because errno may have changed by the time the stream returns.
        writeError = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    });
    // The write error replaces whatever the stream returned after its consumer answered false.
    if (!writeError.isEmpty())
        result = BodyStoreQueries::failure(Code::StorageFailure, writeError);
    if (result.code != Code::Ok) {
        discard(file);
        return result;
    }
    // Start the write-back now, so that the batch's syncs find most of it done.
    ::sync_file_range(file.fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    file.result = result;
    // The entry in the list takes over the descriptor. File has no destructor, so the local copy
    // closes nothing when it goes.
    m_files.append(file);
    return result;
}

// One sync of each folder's file system writes back every file of the batch at once; the
// per-file sync after it then costs little and reports that file's own write errors.
void BodyExportBatch::syncFiles(const QHash<QString, int> &folders)
{
    QSet<QString> unsynced;
    for (auto it = folders.cbegin(); it != folders.cend(); ++it)
        if (it.value() < 0 || ::syncfs(it.value()) != 0)
            unsynced.insert(it.key());
    for (File &file : m_files) {
        // The descriptor becomes -1 before close() reports, so that discard() does not close the
        // same number a second time after a failure.
        if (unsynced.contains(folderOf(file)))
            file.result = systemFailure(QStringLiteral("sync export folder"));
        else if (::fdatasync(file.fd) != 0)
            file.result = systemFailure(QStringLiteral("sync export file"));
        else if (::close(std::exchange(file.fd, -1)) != 0)
            file.result = systemFailure(QStringLiteral("close export file"));
        if (file.result.code != Code::Ok)
            discard(file);
    }
}

void BodyExportBatch::renameFiles()
{
    for (File &file : m_files) {
        if (file.result.code != Code::Ok)
            continue;
        // rename() replaces an existing destination in one step.
        if (::rename(QFile::encodeName(file.temporary).constData(),
                     QFile::encodeName(file.destination).constData())
            == 0)
            file.temporary.clear();
        else {
            file.result = systemFailure(QStringLiteral("rename export file"));
            discard(file);
        }
    }
}

QString BodyExportBatch::folderOf(const File &file)
{
    return QFileInfo(file.destination).absolutePath();
}

// Files synced under their new names, renamed, then each folder synced once: a name
// appears only for a complete file, and no result is Ok before its folder is on disk.
QList<Store::Result> BodyExportBatch::finish()
{
    // These descriptors stay open across the renames: syncfs() uses them before and fsync() after.
    // A folder that cannot be opened is kept as -1, which fails its files.
    QHash<QString, int> folders;
    for (const File &file : std::as_const(m_files))
        if (!folders.contains(folderOf(file)))
            folders.insert(folderOf(file), ::open(QFile::encodeName(folderOf(file)).constData(),
                                                  O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    syncFiles(folders);
    renameFiles();
    QSet<QString> unsynced;
    for (auto it = folders.cbegin(); it != folders.cend(); ++it) {
        if (it.value() < 0 || ::fsync(it.value()) != 0)
            unsynced.insert(it.key());
        if (it.value() >= 0)
            ::close(it.value());
    }
    QList<Store::Result> results;
    // An earlier error of the file is kept; the folder's error goes only to a file that was Ok so
    // far. Such a file already has its destination name and is not removed.
    for (const File &file : std::as_const(m_files))
        results.append(file.result.code == Code::Ok && unsynced.contains(folderOf(file))
                           ? BodyStoreQueries::failure(
                               Code::StorageFailure,
                               QStringLiteral("unable to sync the export folder"))
                           : file.result);
    m_files.clear();
    return results;
}
