#include "screenshotsavequeue.h"

#include <QEventLoop>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

ScreenshotSaveQueue::ScreenshotSaveQueue(int maxPending) : m_maxPending(maxPending) {}

ScreenshotSaveQueue::~ScreenshotSaveQueue()
{
    for (Pending &pending : m_pending)
        pending.encoding->waitForFinished();
}

void ScreenshotSaveQueue::add(const QImage &image, Enums::EvidenceType type, Save save)
{
    waitUntil([this] { return int(m_pending.size()) < m_maxPending; });
    auto watcher = std::make_unique<QFutureWatcher<EncodedScreenshot>>();
    connect(watcher.get(), &QFutureWatcherBase::finished, this, &ScreenshotSaveQueue::saveEncoded);
    watcher->setFuture(QtConcurrent::run(QThreadPool::globalInstance(), [image, type] {
        return EncodedScreenshot::encode(image, type);
    }));
    m_pending.push_back({std::move(watcher), std::move(save)});
}

void ScreenshotSaveQueue::waitForSaves()
{
    waitUntil([this] { return m_pending.empty(); });
}

bool ScreenshotSaveQueue::isEmpty() const
{
    return m_pending.empty();
}

// A save may serve events (the last one finalises the evidence): the saves
// behind it wait for it to return.
void ScreenshotSaveQueue::saveEncoded()
{
    if (m_saving)
        return;
    m_saving = true;
    while (!m_pending.empty() && m_pending.front().encoding->isFinished()) {
        Pending next = std::move(m_pending.front());
        m_pending.pop_front();
        next.save(next.encoding->result());
    }
    m_saving = false;
    if (m_wait)
        m_wait->quit();
}

void ScreenshotSaveQueue::waitUntil(const std::function<bool()> &done)
{
    if (m_saving)
        return;
    while (!done()) {
        QEventLoop loop;
        QEventLoop *outer = std::exchange(m_wait, &loop);
        loop.exec();
        m_wait = outer;
    }
}
