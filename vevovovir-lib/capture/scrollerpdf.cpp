// Scroller: the image queue and the PDF writer on the global thread pool.

#include "capture/scroller.h"

#include "capture/capturelog.h"
#include "foundation/a4striplayout.h"
#include "foundation/checkedpdffile.h"

#include <QDeadlineTimer>
#include <QPdfWriter>
#include <QtConcurrent/QtConcurrentRun>

void Scroller::startPdfWriter()
{
    if (m_pdfPath.isEmpty()) {
        qCWarning(lcBrowserCapture) << "Scroller has no folder for its PDF";
        return;
    }
    m_writerRunning = true;
    m_pdfFuture = QtConcurrent::run([this, path = m_pdfPath] { writePdf(path); });
}

// Worker thread. Images already appended stay in the file when a later one
// fails; only a document finished whole counts as success.
void Scroller::writePdf(const QString &path)
{
    {
        QMutexLocker locker(&m_queueMutex);
        m_writerStarted = true;
    }
    CheckedPdfFile file(path);
    if (!file.openForWriting()) {
        qCWarning(lcBrowserCapture) << "Cannot create scroller PDF:" << path
                                    << file.errorString();
        stopWriter();
        return;
    }
    bool ok = true;
    {
        QPdfWriter writer(&file);
        A4StripLayout layout(writer);
        QImage image;
        while (ok && dequeue(image)) {
            ok = layout.append(image);
            image = QImage();
        }
        if (!ok)
            qCWarning(lcBrowserCapture) << "Cannot append scroller image to PDF:" << path;
        ok = layout.finish() && ok;
    }
    ok = ok && file.complete() && file.flush();
    if (!ok && file.error() != QFileDevice::NoError)
        qCWarning(lcBrowserCapture) << "Cannot finish scroller PDF:" << path
                                    << file.errorString();
    file.close();
    m_pdfSucceeded = ok;
    stopWriter();
}

// Worker thread: the next image in capture order; false once the queue is
// closed and drained.
bool Scroller::dequeue(QImage &image)
{
    QMutexLocker locker(&m_queueMutex);
    while (m_queue.isEmpty() && !m_finished)
        m_queueCondition.wait(&m_queueMutex);
    if (m_queue.isEmpty())
        return false;
    image = m_queue.takeFirst();
    m_spaceCondition.wakeAll();
    return true;
}

// The writer stopped: nothing it would not write is kept, and take() no
// longer waits for room.
void Scroller::stopWriter()
{
    QMutexLocker locker(&m_queueMutex);
    m_writerRunning = false;
    m_queue.clear();
    m_spaceCondition.wakeAll();
}

// GUI thread. Waits (bounded) while the writer is MaxQueued images behind, so
// that a long page never has all its screens in memory at once. A writer that
// has not started yet (a busy thread pool) is not waited for: it may only start
// once this thread waits for it in waitForFinished().
void Scroller::enqueue(const QImage &image)
{
    QMutexLocker locker(&m_queueMutex);
    if (!m_writerRunning)
        return;
    const QDeadlineTimer deadline(QueueWaitMs);
    while (m_writerStarted && m_writerRunning && m_queue.size() >= MaxQueued) {
        if (!m_spaceCondition.wait(&m_queueMutex, deadline)) {
            qCWarning(lcBrowserCapture) << "Scroller PDF writer still" << m_queue.size()
                                        << "images behind after" << QueueWaitMs << "ms";
            break;
        }
    }
    if (!m_writerRunning)
        return;
    m_queue.append(image);
    m_peakQueued = qMax(m_peakQueued, int(m_queue.size()));
    m_queueCondition.wakeOne();
}

void Scroller::waitForFinished()
{
    {
        QMutexLocker locker(&m_queueMutex);
        m_finished = true;
        m_queueCondition.wakeAll();
    }
    emit imageAdded();
    m_pdfFuture.waitForFinished();
}

int Scroller::peakQueued() const
{
    QMutexLocker locker(&m_queueMutex);
    return m_peakQueued;
}
