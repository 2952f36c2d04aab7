/*
 * Each call of page() hands a finished response to the local server before it returns the address,
 * so the page can be loaded at once.
 */
#include "cookietestsite.h"

const QString CookieTestSite::DefaultHost = QStringLiteral("a.localhost");

bool CookieTestSite::listen()
{
    return m_server.listen();
}

quint16 CookieTestSite::port() const
{
    return m_server.port();
}

QUrl CookieTestSite::page(const QList<QByteArray> &setCookieLines, const QByteArray &script,
                          const QByteArray &folder, const QString &host)
{
    // The counter is shared by all folders and never reset: a first page in "/shop/" is
    // "/shop/page1", a second in "/" is "/page2".
    const QByteArray target = folder + "page" + QByteArray::number(++m_pages);
    LocalHttpServer::Response response;
    response.headers = {{"Content-Type", "text/html; charset=utf-8"},
                        {"Cache-Control", "no-store"}};
    // One header for each cookie, since Set-Cookie values cannot be joined by commas into one
    // header.
    for (const QByteArray &line : setCookieLines)
        response.headers.append({"Set-Cookie", line});
    response.body = "<html><body>cookies " + target + "<script>" + script
                    + "</script></body></html>";
    m_server.setResponse(target, response);
    return QUrl(m_server.url(QString::fromLatin1(target), host));
}

QByteArray CookieTestSite::cookieScript(const QList<QByteArray> &assignments)
{
    QByteArray script;
    // The assignment goes between single quotes unescaped, so it must hold no single quote,
    // backslash or line break.
    for (const QByteArray &assignment : assignments)
        script += "document.cookie = '" + assignment + "';\n";
    return script;
}

LocalHttpServer &CookieTestSite::server()
{
    return m_server;
}
