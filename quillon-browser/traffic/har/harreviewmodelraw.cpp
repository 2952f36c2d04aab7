#include "harreviewmodel.h"

#include "traffic/har/harrawresponse.h"

#include "foundation/pathidentity.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QThreadPool>
#include <QUnhandledException>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <new>
#include <utility>

namespace {
QString requestGoneMessage()
{
    return QCoreApplication::translate("HarReview",
                                       "The selected HAR request is no longer available.");
}

QString notDownloadableMessage()
{
    return QCoreApplication::translate(
        "HarReview", "The selected HAR response body is not available for download.");
}

HarReviewModel::RawResponseResult failedResult(const char *message)
{
    HarReviewModel::RawResponseResult result;
    result.error = QCoreApplication::translate("HarReview", message);
    return result;
}

HarReviewModel::RawResponseResult resultOfFailure(const std::exception_ptr &failure)
{
    try {
        if (failure)
            std::rethrow_exception(failure);
    } catch (const std::bad_alloc &) {
        return failedResult(QT_TRANSLATE_NOOP(
            "HarReview", "Not enough memory to review the selected HAR response body."));
    } catch (...) {
    }
    return failedResult(
        QT_TRANSLATE_NOOP("HarReview", "HAR response-body parsing failed unexpectedly."));
}

// The thread pool hands an exception of the worker back wrapped.
HarReviewModel::RawResponseResult
takeResult(QFutureWatcher<HarReviewModel::RawResponseResult> &watcher)
{
    try {
        return watcher.result();
    } catch (const QUnhandledException &unhandled) {
        return resultOfFailure(unhandled.exception());
    } catch (...) {
        return resultOfFailure(std::current_exception());
    }
}

// A target that does not exist yet, as it will be created: its resolved
// folder joined with its name.
QString futureTargetPath(const QString &absoluteTarget)
{
    const QFileInfo target(absoluteTarget);
    const QString folder = QFileInfo(target.absolutePath()).canonicalFilePath();
    if (folder.isEmpty())
        return absoluteTarget;
    return QDir::cleanPath(folder + QLatin1Char('/') + target.fileName());
}

// Decided by file identity, so that a relative path, a symbolic or a hard
// link, or another letter case on a case-insensitive volume is refused,
// while a different file on a case-sensitive volume is not.
bool wouldReplaceSource(const QString &harPath, const QString &absoluteTarget)
{
    if (QFileInfo::exists(absoluteTarget))
        return isSameFile(harPath, absoluteTarget);
    const QString source = QFileInfo(harPath).canonicalFilePath();
    return !source.isEmpty() && futureTargetPath(absoluteTarget) == QDir::cleanPath(source);
}
} // namespace

bool HarReviewModel::rawResponseLoaded() const
{
    return m_rawLoaded;
}

bool HarReviewModel::rawResponseLoading() const
{
    return m_rawLoading;
}

QString HarReviewModel::rawResponseError() const
{
    return m_rawResponseError;
}

QString HarReviewModel::rawResponseText() const
{
    return m_rawText;
}

bool HarReviewModel::rawResponseTruncated() const
{
    return m_rawTruncated;
}

bool HarReviewModel::rawResponseBinary() const
{
    return m_rawBinary;
}

bool HarReviewModel::rawResponseDownloadAvailable() const
{
    return m_rawDownloadAvailable;
}

QString HarReviewModel::rawResponseSuggestedFileName() const
{
    return m_rawSuggestedFileName;
}

bool HarReviewModel::rawResponseCaptureTruncated() const
{
    return m_rawCaptureTruncated;
}

QString HarReviewModel::rawResponseTruncationReason() const
{
    return m_rawTruncationReason;
}

qint64 HarReviewModel::rawResponseOmittedBytes() const
{
    return m_rawOmittedBytes;
}

void HarReviewModel::loadRawResponse(int row)
{
    if (m_rawLoadRunning && m_rawCancel)
        m_rawCancel->store(true);
    const quint64 serial = ++m_rawRequestSerial;
    setRawResponseLoading(false);
    setRawResponseError(QString());
    if (resetRawState())
        emit rawResponseChanged();
    if (!m_loaded || m_sourcePath.isEmpty()) {
        setRawResponseError(QCoreApplication::translate(
            "HarReview", "HAR response data is not available until the HAR file is loaded."));
        return;
    }
    const Row *selected = visibleRowAt(row);
    if (!selected || selected->index < 0) {
        setRawResponseError(requestGoneMessage());
        return;
    }
    setRawResponseLoading(true);
    if (m_rawLoadRunning) {
        // The newest selection waits; one that waited before it never runs.
        m_pendingRawLoad = PendingRawLoad{m_sourcePath,      m_fingerprint,       selected->index,
                                          selected->url,     selected->mimeType,  selected->body,
                                          m_loadGeneration,  serial};
        return;
    }
    startRawResponseLoad(m_sourcePath, selected->index, m_fingerprint, selected->url,
                         selected->mimeType, selected->body, m_loadGeneration, serial);
}

void HarReviewModel::clearRawResponse()
{
    if (m_rawLoadRunning && m_rawCancel)
        m_rawCancel->store(true);
    ++m_rawRequestSerial;
    m_pendingRawLoad.reset();
    setRawResponseLoading(false);
    setRawResponseError(QString());
    if (resetRawState())
        emit rawResponseChanged();
}

void HarReviewModel::startRawResponseLoad(const QString &path, int entryIndex,
                                          const QByteArray &fingerprint, const QString &url,
                                          const QString &mimeType,
                                          const RawBodyDescriptor &descriptor,
                                          quint64 generation, quint64 serial)
{
    m_rawLoadRunning = true;
    m_rawCancel = std::make_shared<std::atomic<bool>>(false);
    auto *watcher = new QFutureWatcher<RawResponseResult>(this);
    connect(watcher, &QFutureWatcherBase::finished, this,
            [this, watcher, generation, serial] {
                finishRawResponseLoad(watcher, generation, serial);
            });
    watcher->setFuture(QtConcurrent::run(QThreadPool::globalInstance(), buildRawResponsePreview,
                                         path, entryIndex, fingerprint, url, mimeType,
                                         descriptor, m_rawCancel));
}

void HarReviewModel::finishRawResponseLoad(QFutureWatcher<RawResponseResult> *watcher,
                                           quint64 generation, quint64 serial)
{
    const RawResponseResult result = takeResult(*watcher);
    watcher->deleteLater();
    applyRawResponseResult(result, generation, serial);
    m_rawLoadRunning = false;
    if (!m_pendingRawLoad)
        return;
    const PendingRawLoad pending = *std::exchange(m_pendingRawLoad, std::nullopt);
    if (pending.generation == m_loadGeneration && pending.serial == m_rawRequestSerial) {
        startRawResponseLoad(pending.path, pending.entryIndex, pending.fingerprint, pending.url,
                             pending.mimeType, pending.descriptor, pending.generation,
                             pending.serial);
    }
}

void HarReviewModel::applyRawResponseResult(const RawResponseResult &result, quint64 generation,
                                            quint64 serial)
{
    if (generation != m_loadGeneration || serial != m_rawRequestSerial)
        return;
    setRawResponseLoading(false);
    if (result.error.isEmpty()) {
        setRawResponseError(QString());
        m_rawText = result.text;
        m_rawTruncated = result.truncated;
        m_rawBinary = result.binary;
        m_rawLoaded = true;
    } else {
        const bool changed = resetRawState();
        if (!result.downloadAvailable) {
            if (changed)
                emit rawResponseChanged();
            setRawResponseError(result.error);
            return;
        }
    }
    // A body found exportable stays downloadable when its preview failed.
    m_rawDownloadAvailable = result.downloadAvailable;
    m_rawCaptureTruncated = result.captureTruncated;
    m_rawOmittedBytes = result.omittedBytes;
    m_rawTruncationReason = result.truncationReason;
    m_rawEntryIndex = result.entryIndex;
    m_rawSuggestedFileName = result.suggestedFileName;
    emit rawResponseChanged();
    setRawResponseError(result.error);
}

bool HarReviewModel::saveRawResponse(int visibleRow, const QString &path, QString *error)
{
    QString localError;
    QString *message = error ? error : &localError;
    message->clear();
    if (!m_loaded || m_sourcePath.isEmpty() || !m_rawDownloadAvailable) {
        *message = notDownloadableMessage();
        return false;
    }
    const Row *row = visibleRowAt(visibleRow);
    if (!row || row->index < 0 || row->index != m_rawEntryIndex) {
        *message = requestGoneMessage();
        return false;
    }
    if (path.trimmed().isEmpty() || path.contains(QChar(u'\0'))) {
        *message = QCoreApplication::translate("HarReview",
                                               "The response download path is empty or invalid.");
        return false;
    }
    const QString target = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    if (wouldReplaceSource(m_sourcePath, target)) {
        *message = QCoreApplication::translate(
            "HarReview", "The response body cannot replace its source HAR file.");
        return false;
    }
    return exportRawResponseBody(m_sourcePath, row->index, m_fingerprint, row->mimeType,
                                 row->body, target, message);
}

bool HarReviewModel::resetRawState()
{
    const bool anything = m_rawLoaded || m_rawTruncated || m_rawBinary || m_rawDownloadAvailable
                          || m_rawCaptureTruncated || !m_rawText.isEmpty()
                          || !m_rawSuggestedFileName.isEmpty()
                          || !m_rawTruncationReason.isEmpty() || m_rawOmittedBytes != 0
                          || m_rawEntryIndex != -1;
    if (!anything)
        return false;
    m_rawLoaded = m_rawTruncated = m_rawBinary = false;
    m_rawDownloadAvailable = m_rawCaptureTruncated = false;
    m_rawText.clear();
    m_rawSuggestedFileName.clear();
    m_rawTruncationReason.clear();
    m_rawOmittedBytes = 0;
    m_rawEntryIndex = -1;
    return true;
}

void HarReviewModel::setRawResponseError(const QString &error)
{
    if (error == m_rawResponseError)
        return;
    m_rawResponseError = error;
    emit rawResponseErrorChanged();
}

void HarReviewModel::setRawResponseLoading(bool loading)
{
    if (loading == m_rawLoading)
        return;
    m_rawLoading = loading;
    emit rawResponseLoadingChanged();
}
