/*
 * Steers a web engine download into a private folder on RAM-backed storage, reads the finished
 * file into a byte array and deletes the folder. attach() prepares the folder, connects to the
 * request's signals and pins the target path; from then on the state changes drive the work, and
 * take() hands the data out once. A non-empty m_error marks failure throughout: it stops loading,
 * makes take() return false and gets a running download cancelled if the folder was set up.
 */
#include "memorydownload.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {
// A fixed name, so that load() can find the file whatever name was suggested for the download.
constexpr char BodyFileName[] = "body";
// Under a device file, so that no one (root included) can create it: the engine
// then ends the download before it writes anything.
constexpr char RefusedDirectory[] = "/dev/null/memory-download-refused";
} // namespace

// The request is the parent: it deletes this object with itself, and find() relies on the same
// link.
MemoryDownload::MemoryDownload(QWebEngineDownloadRequest *request, quint64 maxBytes)
    : QObject(request)
    , m_request(request)
    , m_maxBytes(maxBytes)
{
}

MemoryDownload::~MemoryDownload()
{
    // The order matters: removeRecreatedFolder() does nothing while m_folder is still set.
    removeFolder();
    removeRecreatedFolder();
}

MemoryDownload *MemoryDownload::attach(QWebEngineDownloadRequest *request, quint64 maxBytes,
                                       const RamStorage &storage)
{
    auto *download = new MemoryDownload(request, maxBytes);
    // Comes before the connections and pin(), which need m_directory to be decided.
    download->prepare(storage);
    // Whoever sets another place later (the consumer names its own file) is
    // overruled while the request waits for acceptance.
    connect(request, &QWebEngineDownloadRequest::downloadDirectoryChanged, download,
            &MemoryDownload::pin);
    connect(request, &QWebEngineDownloadRequest::downloadFileNameChanged, download,
            &MemoryDownload::pin);
    connect(request, &QWebEngineDownloadRequest::totalBytesChanged, download,
            &MemoryDownload::checkSize);
    connect(request, &QWebEngineDownloadRequest::receivedBytesChanged, download,
            &MemoryDownload::checkSize);
    connect(request, &QWebEngineDownloadRequest::stateChanged, download,
            &MemoryDownload::stateChanged);
    // Both run once by hand, because the request already has a path and perhaps a size, for which
    // no change signal will come.
    download->pin();
    download->checkSize();
    return download;
}

MemoryDownload *MemoryDownload::find(const QWebEngineDownloadRequest *request)
{
    return request ? request->findChild<MemoryDownload *>(QString(), Qt::FindDirectChildrenOnly)
                   : nullptr;
}

void MemoryDownload::prepare(const RamStorage &storage)
{
    QString error;
    const QString root = storage.locate(&error);
    if (root.isEmpty()) {
        refuse(QStringLiteral("Memory downloads are not supported: %1").arg(error));
        return;
    }
    // QTemporaryDir makes the folder readable by its owner only.
    m_folder = std::make_unique<QTemporaryDir>(root + QStringLiteral("/memory-download-XXXXXX"));
    if (!m_folder->isValid()) {
        // The reason is copied before reset() destroys the object that holds it.
        const QString why = m_folder->errorString();
        m_folder.reset();
        refuse(QStringLiteral("Memory downloads are not supported: cannot create a folder in "
                              "%1: %2").arg(root, why));
        return;
    }
    // The path is kept apart from m_folder because it is still needed after the folder object is
    // gone.
    m_directory = m_folder->path();
    m_inMemory = true;
}

// m_inMemory is not set on this path, so checkSize() does nothing, and pin() applies the refused
// directory.
void MemoryDownload::refuse(const QString &error)
{
    qWarning().noquote() << "Memory download refused:" << error;
    m_error = error;
    m_directory = QString::fromLatin1(RefusedDirectory);
}

void MemoryDownload::pin()
{
    if (m_request->state() != QWebEngineDownloadRequest::DownloadRequested)
        return;
    // The setters emit the signals that call pin() again; setting only a differing value ends that
    // recursion.
    if (m_request->downloadDirectory() != m_directory)
        m_request->setDownloadDirectory(m_directory);
    if (m_request->downloadFileName() != QLatin1String(BodyFileName))
        m_request->setDownloadFileName(QString::fromLatin1(BodyFileName));
}

void MemoryDownload::checkSize()
{
    if (!m_inMemory || m_request->isFinished())
        return;
    // The total is -1 while unknown, and the received count then decides: with a limit of 1000, a
    // total of -1 and 1200 received, the size is 1200 and the download fails. A size equal to the
    // limit passes. The test for a positive size keeps a negative one from becoming huge in the
    // unsigned cast.
    const qint64 size = qMax(m_request->totalBytes(), m_request->receivedBytes());
    if (m_error.isEmpty() && size > 0 && quint64(size) > m_maxBytes) {
        m_error = QStringLiteral("The download exceeds the memory download limit of %1 bytes")
                      .arg(m_maxBytes);
        qWarning().noquote() << "Memory download cancelled:" << m_error;
    }
    // A request is cancelled once it runs: cancelling one that waits for
    // acceptance would leave its consumer without a final state.
    if (!m_error.isEmpty() && m_request->state() == QWebEngineDownloadRequest::DownloadInProgress)
        m_request->cancel();
}

void MemoryDownload::stateChanged(QWebEngineDownloadRequest::DownloadState state)
{
    switch (state) {
    case QWebEngineDownloadRequest::DownloadCompleted:
        load();
        break;
    case QWebEngineDownloadRequest::DownloadCancelled:
    case QWebEngineDownloadRequest::DownloadInterrupted:
        // An earlier error, such as the exceeded limit that caused the cancellation, is kept as
        // the real reason.
        if (m_error.isEmpty()) {
            m_error = QStringLiteral("The memory download ended without its body: %1")
                          .arg(m_request->interruptReasonString());
        }
        removeFolder();
        break;
    case QWebEngineDownloadRequest::DownloadInProgress:
        // Carries out a cancellation that had to wait: a total over the limit may already be known
        // before acceptance.
        checkSize();
        break;
    case QWebEngineDownloadRequest::DownloadRequested:
        break;
    }
}

void MemoryDownload::load()
{
    if (m_loaded || !m_error.isEmpty() || !m_folder)
        return;
    // Set before reading, so that a failed attempt is not repeated. Both stateChanged() and take()
    // call this, in either order.
    m_loaded = true;
    QFile file(QDir(m_directory).filePath(QString::fromLatin1(BodyFileName)));
    if (!file.open(QIODevice::ReadOnly)) {
        m_error = QStringLiteral("The memory download cannot be read: %1").arg(file.errorString());
    } else if (quint64(file.size()) > m_maxBytes) {
        m_error = QStringLiteral("The download exceeds the memory download limit of %1 bytes")
                      .arg(m_maxBytes);
    } else {
        m_data = file.readAll();
        // The bytes read must match both the file's size and the engine's count; a partial body is
        // discarded rather than handed out.
        if (m_data.size() != file.size() || m_data.size() != m_request->receivedBytes()) {
            m_error = QStringLiteral("The memory download is incomplete: %1 of %2 bytes read")
                          .arg(m_data.size()).arg(m_request->receivedBytes());
            m_data.clear();
        }
    }
    // The file is no longer needed, whether reading worked or not.
    removeFolder();
}

bool MemoryDownload::isInMemory() const
{
    return m_inMemory;
}

QString MemoryDownload::error() const
{
    return m_error;
}

bool MemoryDownload::take(QByteArray &data)
{
    // A consumer's own handler for the completed state may run before stateChanged() here, so the
    // body is loaded on demand.
    if (m_request->state() == QWebEngineDownloadRequest::DownloadCompleted)
        load();
    if (!m_loaded || m_taken || !m_error.isEmpty())
        return false;
    // The buffer is moved out, not copied, so a second call returns false. On false the caller's
    // data is left untouched.
    data = std::move(m_data);
    m_data = QByteArray();
    m_taken = true;
    removeRecreatedFolder();
    return true;
}

void MemoryDownload::removeFolder()
{
    if (!m_folder)
        return;
    if (!m_folder->remove())
        qWarning().noquote() << "Memory download folder not removed:" << m_folder->path();
    m_folder.reset();
}

// The engine may make the folder again after it reported the end of the download.
void MemoryDownload::removeRecreatedFolder() const
{
    // Applies only to a folder this object made and has already removed, never to the refused
    // path.
    if (!m_inMemory || m_folder || !QFileInfo::exists(m_directory))
        return;
    if (!QDir(m_directory).removeRecursively())
        qWarning().noquote() << "Memory download folder not removed:" << m_directory;
}
