#include "logging/eventloggerlink.h"

#include "logging/loggersio.h"

#include <QMutexLocker>
#include <QPointer>

EventLoggerLink::EventLoggerLink(LoggerSIO *target) : m_target(std::make_shared<Target>())
{
    m_target->logger = target;
    if (!target)
        return;
    // Direct: runs on the destroying thread before the object goes away, and
    // waits for a hand-off in progress on another thread.
    std::shared_ptr<Target> shared = m_target;
    m_connection = QObject::connect(
        target, &QObject::destroyed, target,
        [shared] {
            QMutexLocker locker(&shared->mutex);
            shared->logger = nullptr;
        },
        Qt::DirectConnection);
}

EventLoggerLink::~EventLoggerLink()
{
    QObject::disconnect(m_connection);
}

void EventLoggerLink::post(const QJsonObject &record) const
{
    QMutexLocker locker(&m_target->mutex);
    if (!m_target->logger)
        return;
    const QPointer<LoggerSIO> logger(m_target->logger);
    QMetaObject::invokeMethod(
        m_target->logger,
        [logger, record] {
            if (logger)
                logger->log(record);
        },
        Qt::QueuedConnection);
}
