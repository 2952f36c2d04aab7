#pragma once

#include "enginebridge/enginefidelity.h"
#include "vevovovirlib_global.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QUrl>

// Raw header blocks built from what DevTools reports. The engine gives request
// headers as an unordered object (repeated headers joined by line feeds), so the
// request block is rebuilt in the engine's usual sending order; the response
// block is the engine's own text when it has one.
class VEVOVOVIRLIB_EXPORT RawHeaderBlock
{
public:
    struct Result
    {
        QByteArray block;
        EngineFidelityMarks fidelity;
    };

    // Request line (HTTP/1.x only) and header lines, CR LF ended, blank line last.
    static Result request(const QByteArray &method, const QUrl &url, const QJsonObject &headers);
    // headersText when not empty; otherwise a status line (":status" for HTTP/2 and
    // later) and the headers.
    static Result response(const QString &headersText, int status, const QString &statusText,
                           const QString &protocol, const QJsonObject &headers);
    // "address:port", IPv6 in brackets; empty when the address is.
    static QString remoteAddress(const QString &ip, int port);
    // Value of the header (name without regard to case); empty when absent.
    static QString headerValue(const QJsonObject &headers, const QString &name);

private:
    static void appendHeader(QByteArray &block, const QString &name, const QString &value);
};
