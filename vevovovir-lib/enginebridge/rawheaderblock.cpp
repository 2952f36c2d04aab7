#include "rawheaderblock.h"

#include <QStringList>

namespace {

// The order in which the engine writes the headers it sets itself; other
// headers (page-set ones) follow those up to "Sec-Fetch-Dest".
const QStringList &sendingOrder()
{
    static const QStringList order = {
        QStringLiteral(":method"), QStringLiteral(":authority"), QStringLiteral(":scheme"),
        QStringLiteral(":path"), QStringLiteral("host"), QStringLiteral("connection"),
        QStringLiteral("content-length"), QStringLiteral("pragma"),
        QStringLiteral("cache-control"), QStringLiteral("sec-ch-ua"),
        QStringLiteral("sec-ch-ua-mobile"), QStringLiteral("sec-ch-ua-platform"),
        QStringLiteral("upgrade-insecure-requests"), QStringLiteral("origin"),
        QStringLiteral("content-type"), QStringLiteral("user-agent"),
        QStringLiteral("accept"), QStringLiteral("sec-fetch-site"),
        QStringLiteral("sec-fetch-mode"), QStringLiteral("sec-fetch-user"),
        QStringLiteral("sec-fetch-dest"),
    };
    return order;
}

const QStringList &trailingOrder()
{
    static const QStringList order = {
        QStringLiteral("referer"), QStringLiteral("accept-encoding"),
        QStringLiteral("accept-language"), QStringLiteral("cookie"), QStringLiteral("range"),
        QStringLiteral("if-none-match"), QStringLiteral("if-modified-since"),
    };
    return order;
}

QStringList orderedNames(const QJsonObject &headers)
{
    QStringList leading;
    QStringList middle;
    QStringList trailing;
    for (auto it = headers.begin(); it != headers.end(); ++it) {
        const QString lower = it.key().toLower();
        if (sendingOrder().contains(lower))
            leading.append(it.key());
        else if (trailingOrder().contains(lower))
            trailing.append(it.key());
        else
            middle.append(it.key());
    }
    const auto byOrder = [](const QStringList &order) {
        return [&order](const QString &a, const QString &b) {
            return order.indexOf(a.toLower()) < order.indexOf(b.toLower());
        };
    };
    std::stable_sort(leading.begin(), leading.end(), byOrder(sendingOrder()));
    std::stable_sort(trailing.begin(), trailing.end(), byOrder(trailingOrder()));
    return leading + middle + trailing;
}

QString requestTarget(const QUrl &url)
{
    QString target = url.path(QUrl::FullyEncoded);
    if (target.isEmpty())
        target = QStringLiteral("/");
    if (url.hasQuery())
        target += QLatin1Char('?') + url.query(QUrl::FullyEncoded);
    return target;
}

} // namespace

void RawHeaderBlock::appendHeader(QByteArray &block, const QString &name, const QString &value)
{
    // Repeated headers arrive joined by line feeds: one line each on the wire.
    for (const QString &part : value.split(QLatin1Char('\n')))
        block += name.toLatin1() + ": " + part.toLatin1() + "\r\n";
}

RawHeaderBlock::Result RawHeaderBlock::request(const QByteArray &method, const QUrl &url,
                                               const QJsonObject &headers)
{
    Result result;
    if (!headers.contains(QStringLiteral(":method")))
        result.block = method + ' ' + requestTarget(url).toLatin1() + " HTTP/1.1\r\n";
    for (const QString &name : orderedNames(headers))
        appendHeader(result.block, name, headers.value(name).toString());
    result.block += "\r\n";
    addEngineFidelity(result.fidelity, EngineFidelity::RequestHeaderOrderRebuilt);
    return result;
}

RawHeaderBlock::Result RawHeaderBlock::response(const QString &headersText, int status,
                                                const QString &statusText,
                                                const QString &protocol,
                                                const QJsonObject &headers)
{
    Result result;
    if (!headersText.isEmpty()) {
        result.block = headersText.toLatin1();
        return result;
    }
    const QString lower = protocol.toLower();
    if (lower.startsWith(QLatin1String("http/1")) || lower.isEmpty()) {
        const QString version = lower.isEmpty() ? QStringLiteral("HTTP/1.1") : protocol.toUpper();
        result.block = QStringLiteral("%1 %2 %3\r\n").arg(version).arg(status).arg(statusText)
                           .toLatin1();
    } else {
        result.block = ":status: " + QByteArray::number(status) + "\r\n";
    }
    for (auto it = headers.begin(); it != headers.end(); ++it)
        appendHeader(result.block, it.key(), it.value().toString());
    result.block += "\r\n";
    addEngineFidelity(result.fidelity, EngineFidelity::ResponseHeadersRebuilt);
    return result;
}

QString RawHeaderBlock::remoteAddress(const QString &ip, int port)
{
    if (ip.isEmpty())
        return {};
    const QString host = ip.contains(QLatin1Char(':')) && !ip.startsWith(QLatin1Char('['))
                             ? QLatin1Char('[') + ip + QLatin1Char(']')
                             : ip;
    return port > 0 ? host + QLatin1Char(':') + QString::number(port) : host;
}

QString RawHeaderBlock::headerValue(const QJsonObject &headers, const QString &name)
{
    for (auto it = headers.begin(); it != headers.end(); ++it) {
        if (it.key().compare(name, Qt::CaseInsensitive) == 0)
            return it.value().toString();
    }
    return {};
}
