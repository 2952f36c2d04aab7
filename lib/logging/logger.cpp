/*
 * Writes one JSON record for each logged exchange to a rotating file and, when one is set, to an
 * event logger. log() first moves to the thread the exchange lives on, marks it as logged and
 * builds the record there. queueRecord then gives the record and the body to a pool thread, which
 * adds the digests, posts to the event logger and writes the file line. Host facts are gathered
 * once in the constructor, and the event logger link is swapped and read atomically because the
 * two can happen on different threads.
 */
#include "logging/logger.h"

#include "database/requestresponse.h"
#include "foundation/filesystemutil.h"
#include "foundation/hash.h"
#include "logging/eventloggerlink.h"
#include "foundation/systemvars.h"

#include <QDateTime>
#include <QDebug>
#include <QHostAddress>
#include <QHostInfo>
#include <QJsonDocument>
#include <QMetaObject>
#include <QPointer>
#include <QSysInfo>
#include <QThread>
#include <QThreadPool>

#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/spdlog.h>

#include <exception>

// Read in the constructor, so a change affects only Logger objects created afterwards.
bool Logger::_fileLoggingEnabled = true;

namespace {

const char *const FileLoggerName = "norva_access_logger";
// In bytes, 10 * 1024 * 1024. Together with the single backup, the log takes up about 20 MiB at
// most, apart from a line larger than the limit.
const std::size_t MaxFileSize = 10485760;
const std::size_t BackupFiles = 1;

// The path is worked out when the file logger is first created; a domain name that changes later
// does not move a log already open.
QString accessLogPath()
{
    const QString domain = SystemVars::GetInstance()->domainName;
    const QString folder = domain.isEmpty()
                               ? FileSystemUtil::UserDataDir
                               : FileSystemUtil::UserDataDir + QLatin1Char('/') + domain;
    return folder + QStringLiteral("/access.log");
}

const QString &hostSerial()
{
    // Looked up on the first call and kept for the life of the process; the text is empty when the
    // system gives no id.
    static const QString serial = QString::fromUtf8(QSysInfo::machineUniqueId());
    return serial;
}

// The last dot-separated label; empty for an empty host or one ending with a dot.
QString topLevelLabel(const QString &host)
{
    return host.section(QLatin1Char('.'), -1);
}

void addConnectionFacts(const RequestResponse *rr, QJsonObject &record)
{
    const QUrl &url = rr->requestUrl();
    const QUrl remote = rr->remoteAddress();
    record.insert(QStringLiteral("conn_protocol"), url.scheme());
    record.insert(QStringLiteral("conn_dst_ip"), remote.host(QUrl::FullyDecoded));
    // QUrl gives -1 when the address names no port, and that value goes into the record as it is.
    record.insert(QStringLiteral("conn_dst_port"), remote.port());
    record.insert(QStringLiteral("conn_dst_ip_reputation"), QString());
    record.insert(QStringLiteral("conn_src_port"), 0);
    record.insert(QStringLiteral("conn_bytes_in"), 0);
    record.insert(QStringLiteral("conn_bytes_out"), 0);
    record.insert(QStringLiteral("http_method"), rr->requestMethod());
    record.insert(QStringLiteral("http_status_code"), rr->statusCode());
    record.insert(QStringLiteral("http_version"), rr->httpVersion);
}

void addResourceFacts(const RequestResponse *rr, QJsonObject &record)
{
    const QUrl url = rr->requestUrl();
    const QString host = url.host(QUrl::FullyDecoded);
    const RequestResponse *parent = rr->parent();
    // An exchange without a parent gets empty strings here and in "res_parent_uqid", so both keys
    // are present in either case.
    record.insert(QStringLiteral("parent_resource"),
                  parent ? parent->requestUrl().toString() : QString());
    record.insert(QStringLiteral("res_url_full"), url.toString());
    record.insert(QStringLiteral("res_url_hostname"),
                  host + QLatin1Char('/') + url.path(QUrl::FullyDecoded));
    record.insert(QStringLiteral("url_query"), url.query());
    record.insert(QStringLiteral("url_path"), QString());
    record.insert(QStringLiteral("res_url_category"), QString());
    record.insert(QStringLiteral("res_mime_type"), rr->responseMimeType());
    record.insert(QStringLiteral("res_size"), rr->responseBodySize());
    record.insert(QStringLiteral("res_uqid"), rr->uid);
    record.insert(QStringLiteral("res_parent_uqid"), parent ? parent->uid : QString());
    record.insert(QStringLiteral("res_referrer_url"),
                  rr->getResponseHeader(QStringLiteral("referer")));
    record.insert(QStringLiteral("res_cache_info"), QString());
    record.insert(QStringLiteral("res_TLD"), topLevelLabel(host));
    record.insert(QStringLiteral("res_domain"), host);
    // Empty when the path ends with a slash, since nothing follows the last one.
    record.insert(QStringLiteral("file_name"), url.fileName(QUrl::FullyDecoded));
}

void addSecurityFacts(const RequestResponse *rr, QJsonObject &record)
{
    record.insert(QStringLiteral("security_rule_impacted"),
                  rr->blocked() ? QStringLiteral("blocked by") + rr->blockedReason()
                                : QStringLiteral("passed"));
    record.insert(QStringLiteral("security_rule_action"), QString());
    record.insert(QStringLiteral("comments"), QString());
}

// Runs on a pool thread: digests, hand-off to the event logger, file line.
void completeRecord(QJsonObject record, const QByteArray &body,
                    const std::shared_ptr<spdlog::logger> &fileLogger,
                    const std::shared_ptr<const EventLoggerLink> &eventLogger)
{
    // The digests cover the whole body, so their cost grows with its size; here it falls on the
    // pool thread and not on the thread of the exchange.
    record.insert(QStringLiteral("file_md5"), Hash::Checksum(body, QCryptographicHash::Md5));
    record.insert(QStringLiteral("file_sha1"), Hash::Checksum(body, QCryptographicHash::Sha1));
    record.insert(QStringLiteral("file_sha256"),
                  Hash::Checksum(body, QCryptographicHash::Sha256));
    // Comes before the file check, so the event logger still gets the record when file logging is
    // off or failed to open.
    if (eventLogger)
        eventLogger->post(record);
    if (!fileLogger)
        return;
    // The compact form has no line breaks, which keeps each record on one line of the file.
    const QByteArray line = QJsonDocument(record).toJson(QJsonDocument::Compact);
    // Handed over as a finished message and not as a format string, so the braces of the JSON are
    // not taken for placeholders. The length is passed along, so no terminator is needed.
    fileLogger->log(spdlog::level::info, spdlog::string_view_t(line.constData(), line.size()));
}

} // namespace

// Looks up the host facts that buildRecord copies into each record. The address lookup blocks
// until it is answered, so constructing a Logger can take time.
Logger::Logger(QObject *parent) : QObject(parent)
{
    if (_fileLoggingEnabled)
        fileLogger = openFileLogger();
    hostName = QHostInfo::localHostName();
    // Needs hostName, so it has to follow the line that sets it.
    sourceAddress = firstIPv4Address(hostName);
    hostUserName = qEnvironmentVariable("USER");
    if (hostUserName.isEmpty())
        hostUserName = qEnvironmentVariable("USERNAME");
}

Logger::~Logger() = default;

void Logger::setFileLoggingEnabled(bool enabled)
{
    _fileLoggingEnabled = enabled;
}

// Replaces the link as a whole and never alters one in use: a pool task that has already loaded
// the old link shares its ownership and finishes with it. A null logger removes the link.
void Logger::setLoggerSIO(LoggerSIO *logger)
{
    std::shared_ptr<const EventLoggerLink> link;
    if (logger)
        link = std::make_shared<const EventLoggerLink>(logger);
    std::atomic_store(&m_eventLogger, link);
}

std::shared_ptr<spdlog::logger> Logger::openFileLogger()
{
    // spdlog keeps loggers in a registry for the whole process, so several Logger objects share
    // one file logger; creating a second under the same name would throw.
    std::shared_ptr<spdlog::logger> logger = spdlog::get(FileLoggerName);
    if (!logger) {
        try {
            // The last argument rotates on opening, so a newly created logger starts with a fresh
            // file and an existing one becomes the backup.
            logger = spdlog::rotating_logger_mt(FileLoggerName, accessLogPath().toStdString(),
                                                MaxFileSize, BackupFiles, true);
        } catch (const spdlog::spdlog_ex &error) {
            // Another thread may have registered it meanwhile.
            logger = spdlog::get(FileLoggerName);
            if (!logger)
                qWarning() << "Access logger initialization failed:" << error.what();
        }
    }
    // Null after a failed opening; the Logger then works without a file, and completeRecord skips
    // that step.
    if (logger)
        configureFileLogger(logger);
    return logger;
}

void Logger::configureFileLogger(const std::shared_ptr<spdlog::logger> &logger)
{
    // Records are written at info level, so each line is flushed as soon as it is logged.
    logger->flush_on(spdlog::level::info);
    // "%v" writes the message alone, without time or level, so each line is pure JSON; lines end
    // with CR LF on every platform.
    logger->set_formatter(std::make_unique<spdlog::pattern_formatter>(
        "%v", spdlog::pattern_time_type::local, std::string("\r\n")));
}

// Blocks during the lookup. A failed lookup has no addresses and so gives an empty string, as does
// a host with only IPv6 addresses or 127.0.0.1.
QString Logger::firstIPv4Address(const QString &hostName)
{
    const QList<QHostAddress> addresses = QHostInfo::fromName(hostName).addresses();
    for (const QHostAddress &address : addresses) {
        if (address.protocol() == QAbstractSocket::IPv4Protocol
            && address != QHostAddress(QHostAddress::LocalHost))
            return address.toString();
    }
    return QString();
}

void Logger::log(RequestResponse *rr)
{
    if (!rr)
        return;
    // The exchange is read on its own thread only, so a call from elsewhere queues itself there
    // and returns at once. If the exchange is destroyed first, Qt drops the queued call with it.
    if (rr->thread() != QThread::currentThread()) {
        const QPointer<Logger> self(this);
        const QPointer<RequestResponse> exchange(rr);
        QMetaObject::invokeMethod(
            rr,
            [self, exchange] {
                if (self && exchange)
                    self->log(exchange.data());
            },
            Qt::QueuedConnection);
        return;
    }
    // Checking and setting the flag needs no lock, because this part runs on the exchange's thread
    // alone. It is set before the work is queued, so a second call adds no second record, and a
    // task that fails later is not repeated.
    if (rr->logged)
        return;
    rr->logged = true;
    queueRecord(buildRecord(rr), rr->responseBody());
}

QJsonObject Logger::buildRecord(const RequestResponse *rr) const
{
    // Taken once, so the epoch value in milliseconds and the readable time, both UTC, describe the
    // same instant.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QJsonObject record{
        {QStringLiteral("event_uqid"), rr->uid},
        {QStringLiteral("event_time_epoch"), now.toMSecsSinceEpoch()},
        {QStringLiteral("event_time"), now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"))},
        {QStringLiteral("log_source_type"), QStringLiteral("desktop")},
        {QStringLiteral("log_type"), QStringLiteral("web-traffic")},
        {QStringLiteral("event_status"), QString()},
        {QStringLiteral("conn_src_ip"), sourceAddress},
        {QStringLiteral("file_reputation"), QString()},
        {QStringLiteral("host_username"), hostUserName},
        {QStringLiteral("host_name"), hostName},
        {QStringLiteral("host_serial"), hostSerial()},
        {QStringLiteral("parent_application"), QStringLiteral("trelkbrowser")}};
    addConnectionFacts(rr, record);
    addResourceFacts(rr, record);
    addSecurityFacts(rr, record);
    return record;
}

// The task captures copies and not this, so it can finish after the Logger is gone. Copying the
// record and the body is cheap, as Qt shares their data until one side changes it.
void Logger::queueRecord(const QJsonObject &record, const QByteArray &body) const
{
    std::shared_ptr<spdlog::logger> file = fileLogger;
    // Pairs with the atomic store in setLoggerSIO; the task keeps the link it was queued with,
    // even if another is set before it runs.
    std::shared_ptr<const EventLoggerLink> link = std::atomic_load(&m_eventLogger);
    QThreadPool::globalInstance()->start([record, body, file, link] {
        // An exception that left the task would end the process, so a failure costs only this
        // record and a log message.
        try {
            completeRecord(record, body, file, link);
        } catch (const std::exception &error) {
            qCritical() << "Logger record task failed:" << error.what();
        }
    });
}
