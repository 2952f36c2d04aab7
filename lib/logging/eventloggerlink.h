#pragma once

#include <QJsonObject>
#include <QMetaObject>
#include <QMutex>

#include <memory>

class LoggerSIO;

// A guarded link to an event logger that worker threads may use while the event
// logger is destroyed on its own thread: the link forgets it under a lock as its
// destruction begins, so a hand-off never reaches a deleted object.
class EventLoggerLink
{
public:
    explicit EventLoggerLink(LoggerSIO *target);
    ~EventLoggerLink();

    // Queues LoggerSIO::log of the record on the event logger's thread; does
    // nothing once the event logger is gone.
    void post(const QJsonObject &record) const;

private:
    Q_DISABLE_COPY_MOVE(EventLoggerLink)

    struct Target
    {
        QMutex mutex;
        LoggerSIO *logger = nullptr;
    };

    std::shared_ptr<Target> m_target;
    QMetaObject::Connection m_connection;
};
