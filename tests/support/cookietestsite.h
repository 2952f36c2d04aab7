#pragma once

#include "localhttpserver.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

// A site on 127.0.0.1 whose pages set cookies, by the Set-Cookie lines of their responses
// and by scripts that write document.cookie. Every page is made on demand under a path of
// its own, in a folder of the caller's choice (the default path of a cookie without Path),
// on a host name that reaches 127.0.0.1 (the engine keeps cookies of "localhost" names
// apart). Runs on the thread that owns it, like LocalHttpServer.
class CookieTestSite
{
public:
    static const QString DefaultHost; // "a.localhost"

    bool listen();
    quint16 port() const;

    // A new page under the folder ("/" or "/shop/", say) whose response carries the lines,
    // sent as the bytes given, and whose body runs the script before the load ends.
    QUrl page(const QList<QByteArray> &setCookieLines, const QByteArray &script = {},
              const QByteArray &folder = "/", const QString &host = DefaultHost);
    // A script that writes document.cookie once per assignment given ('n=1; path=/').
    static QByteArray cookieScript(const QList<QByteArray> &assignments);

    LocalHttpServer &server();

private:
    LocalHttpServer m_server;
    int m_pages = 0;
};
