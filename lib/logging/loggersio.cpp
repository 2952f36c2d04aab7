#include "logging/loggersio.h"

#include "logging/socketioclient.h"
#include "logging/socketiosocket.h"

#include <QDebug>
#include <QJsonDocument>
#include <QUuid>

#include <limits>

namespace {

const QString EventLogs = QStringLiteral("event-logs");

const char *const WebTrafficTexts[] = {
    "event_uqid", "event_time", "log_source_type", "log_type", "event_status",
    "conn_protocol", "conn_dst_ip", "conn_dst_ip_reputation", "conn_src_ip", "http_method",
    "http_status_code", "http_version", "parent_resource", "res_url_full", "res_url_hostname",
    "url_query", "url_path", "res_url_category", "res_mime_type", "res_uqid",
    "res_parent_uqid", "res_referrer_url", "res_cache_info", "res_TLD", "res_domain",
    "file_name", "file_md5", "file_sha1", "file_sha256", "file_reputation", "host_username",
    "host_name", "host_serial"};

const char *const WebTrafficInt32s[] = {"conn_dst_port", "conn_src_port", "conn_bytes_in",
                                        "conn_bytes_out", "res_size"};

QString textOf(const QJsonObject &json, const char *name)
{
    const QJsonValue value = json.value(QLatin1String(name));
    return value.isString() ? value.toString() : QString();
}

qint64 int64Of(const QJsonObject &json, const char *name)
{
    return json.value(QLatin1String(name)).toInteger(0);
}

qint64 int32Of(const QJsonObject &json, const char *name)
{
    const qint64 value = int64Of(json, name);
    const bool fits = value >= std::numeric_limits<qint32>::min()
                      && value <= std::numeric_limits<qint32>::max();
    return fits ? value : 0;
}

// Numbers in decimal, booleans as words; null, objects and arrays give "".
QString elementText(const QJsonValue &value)
{
    if (value.isString())
        return value.toString();
    if (value.isBool())
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    if (!value.isDouble())
        return QString();
    const QByteArray json = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(json.mid(1, json.size() - 2));
}

QJsonArray textsOf(const QJsonObject &json, const char *name)
{
    QJsonArray texts;
    const QJsonArray values = json.value(QLatin1String(name)).toArray();
    for (const QJsonValue &value : values)
        texts.append(elementText(value));
    return texts;
}

} // namespace

LoggerSIO::LoggerSIO(const QString &userId, const QString &address, QObject *parent)
    : QObject(parent), m_client(std::make_unique<SocketIoClient>())
{
    m_client->socket()->on(QStringLiteral("user-policy-rules"),
                           [this](const QString &name, const QJsonValue &message, bool needAck,
                                  QJsonArray &ackMessage) {
                               onUserPolicyRules(name.toUtf8(), message, needAck, ackMessage);
                           });
    const QJsonObject auth{{QStringLiteral("userId"), userId}};
    const QString authText =
        QString::fromUtf8(QJsonDocument(auth).toJson(QJsonDocument::Compact));
    m_client->connect(address, {{QStringLiteral("auth"), authText}});
}

LoggerSIO::~LoggerSIO() = default;

void LoggerSIO::log(const QJsonObject &json)
{
    QJsonObject record;
    for (const char *name : WebTrafficTexts)
        record.insert(QLatin1String(name), textOf(json, name));
    record.insert(QStringLiteral("event_time_epoch"), int64Of(json, "event_time_epoch"));
    for (const char *name : WebTrafficInt32s)
        record.insert(QLatin1String(name), int32Of(json, name));
    m_client->socket()->emitEvent(EventLogs, QJsonArray{record});
}

void LoggerSIO::logDns(const QJsonObject &json)
{
    const QJsonObject record{
        {QStringLiteral("event_uqid"), QUuid::createUuid().toString(QUuid::WithBraces)},
        {QStringLiteral("event_time_epoch"), int64Of(json, "event_time_epoch")},
        {QStringLiteral("event_time"), textOf(json, "event_time")},
        {QStringLiteral("event_status_string"), textOf(json, "event_status_string")},
        {QStringLiteral("dns_domain_TTL"), int64Of(json, "dns_domain_TTL")},
        {QStringLiteral("dns_query"), textOf(json, "dns_query")},
        {QStringLiteral("dns_query_type"), textOf(json, "dns_query_type")},
        {QStringLiteral("event_status"), int64Of(json, "event_status")},
        {QStringLiteral("dns_response"), textsOf(json, "dns_response")},
        {QStringLiteral("log_type"), QStringLiteral("dns-traffic")}};
    m_client->socket()->emitEvent(EventLogs, QJsonArray{record});
}

void LoggerSIO::onUserPolicyRules(const QByteArray &name, const QJsonValue &message,
                                  bool needAck, QJsonArray &ackMessage)
{
    Q_UNUSED(name)
    Q_UNUSED(message)
    Q_UNUSED(needAck)
    Q_UNUSED(ackMessage)
    qDebug() << "onUserPolicyRules ";
}
