#pragma once

#include "norvalib_global.h"

#include <QJsonObject>
#include <QObject>
#include <QString>

#include <memory>

class EventLoggerLink;
class LoggerSIO;
class RequestResponse;

namespace spdlog {
class logger;
}

// Writes one web-traffic record per captured exchange as a line of compact JSON
// to the rotating "access.log" of the per-domain user folder, and hands it to an
// attached event logger. Digests, serialisation and the file write run on the
// global thread pool; a record queued there is completed even when this logger
// is destroyed meanwhile.
class NORVALIB_EXPORT Logger : public QObject
{
public:
    explicit Logger(QObject *parent = nullptr);
    ~Logger() override;

    // Affects only loggers constructed afterwards.
    static void setFileLoggingEnabled(bool enabled);

    // Attaches (null: detaches) the event logger; not owned, forgotten by itself
    // when it is destroyed.
    void setLoggerSIO(LoggerSIO *logger);
    // Queues the record of one exchange, at most once per exchange; returns at once.
    // May be called from any thread: the exchange is read on its own thread.
    void log(RequestResponse *rr);

private:
    static std::shared_ptr<spdlog::logger> openFileLogger();
    static void configureFileLogger(const std::shared_ptr<spdlog::logger> &logger);
    static QString firstIPv4Address(const QString &hostName);

    QJsonObject buildRecord(const RequestResponse *rr) const;
    void queueRecord(const QJsonObject &record, const QByteArray &body) const;

    // Replaced as a whole by setLoggerSIO: queued tasks keep the link of their time.
    std::shared_ptr<const EventLoggerLink> m_eventLogger;
    QString hostUserName;
    QString hostName;
    QString sourceAddress;
    std::shared_ptr<spdlog::logger> fileLogger;

    static bool _fileLoggingEnabled;
};
