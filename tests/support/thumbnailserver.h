#pragma once

#include "localhttpserver.h"

#include "osint/postthumbnail.h"

#include <QList>
#include <QUrl>

#include <memory>

// Image server on 127.0.0.1 standing in for the sites' image hosts: its
// getter, given to the scraper as network getter, records each address the
// scraper passed its host check with and fetches the same path and query
// from this server through the real thumbnail fetch. Header only: the
// support library does not link the forensics library.
class ThumbnailServer
{
public:
    bool listen() { return m_server.listen(); }
    LocalHttpServer &server() { return m_server; }
    QList<QUrl> requested() const { return *m_requested; }

    PostThumbnail::Getter getter(int timeoutMs = PostThumbnail::DefaultTimeoutMs)
    {
        const quint16 port = m_server.port();
        const auto requested = m_requested;
        return [port, requested, timeoutMs](const QUrl &address) {
            requested->append(address);
            QUrl local = address;
            local.setScheme(QStringLiteral("http"));
            local.setHost(QStringLiteral("127.0.0.1"));
            local.setPort(port);
            return PostThumbnail::get(local, timeoutMs);
        };
    }

private:
    LocalHttpServer m_server;
    // Shared with the getters handed out, so that each records here.
    std::shared_ptr<QList<QUrl>> m_requested = std::make_shared<QList<QUrl>>();
};
