#include "session/snapshotservice.h"

#include "channel/channelauthentication.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cstdio>
#include <unistd.h>

namespace {

constexpr int idLength = 32;

} // namespace

QString SnapshotService::filePath(const QByteArray &id)
{
    if (!isLowerHex(id, idLength))
        return {};
    return QDir(QDir::tempPath())
        .filePath(QStringLiteral("sablonet-screen-snapshot-%1.png").arg(QString::fromLatin1(id)));
}

// The folder is shared and the picture is evidence: written owner-only into a
// file of its own, then renamed over the name, which replaces a link planted
// there instead of writing through it (as QSaveFile would).
bool SnapshotService::writeImage(const QImage &image, const QString &path)
{
    const QFileInfo target(path);
    QTemporaryFile file(target.dir().filePath(QStringLiteral(".%1-XXXXXX").arg(target.fileName())));
    if (!file.open() || !image.save(&file, "PNG") || !file.flush() || fsync(file.handle()) != 0)
        return false;
    if (std::rename(QFile::encodeName(file.fileName()).constData(),
                    QFile::encodeName(path).constData())
        != 0)
        return false;
    file.setAutoRemove(false);
    return true;
}

void SnapshotService::request(const QByteArray &id, qint64 requestTicks)
{
    QMutexLocker locker(&m_mutex);
    m_pendingId = id;
    m_requestTicks = requestTicks;
}

SnapshotService::Answer SnapshotService::serve(const CapturedFrame &frame)
{
    QMutexLocker locker(&m_mutex);
    if (m_pendingId.isEmpty())
        return {};
    const bool answers = frame.held || (!frame.image.isNull() && frame.frameTime >= m_requestTicks);
    if (!answers)
        return {};
    Answer answer;
    answer.id = m_pendingId;
    m_pendingId.clear();
    locker.unlock();
    const QString path = filePath(answer.id);
    answer.written = !frame.held && !path.isEmpty() && writeImage(frame.image, path);
    return answer;
}
