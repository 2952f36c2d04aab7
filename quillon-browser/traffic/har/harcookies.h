#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

class HarHeaderBlock;

// The HAR cookie objects of a request's "Cookie" and a response's "Set-Cookie"
// headers.
class HarCookies
{
public:
    static QJsonArray requestCookies(const HarHeaderBlock &block);
    static QJsonArray responseCookies(const HarHeaderBlock &block);
    // "name" and "value" of a "name=value" text; empty when it is no pair.
    static QJsonObject pair(const QString &text);

private:
    static void addAttribute(QJsonObject &cookie, const QString &attribute);
};
