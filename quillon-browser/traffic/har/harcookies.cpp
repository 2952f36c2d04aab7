#include "harcookies.h"

#include "harheaderblock.h"

#include <QDateTime>
#include <QRegularExpression>

namespace {

// RFC 2822 makes readers accept the obsolete zone names, which cookies use
// almost always; Qt's parser knows only numeric offsets.
QDateTime parseRfc2822(const QString &text)
{
    static const QRegularExpression universalZone(QStringLiteral("\\s+(GMT|UTC?)$"),
                                                  QRegularExpression::CaseInsensitiveOption);
    const QDateTime parsed = QDateTime::fromString(text, Qt::RFC2822Date);
    if (parsed.isValid() || !universalZone.match(text).hasMatch())
        return parsed;
    return QDateTime::fromString(QString(text).replace(universalZone, QStringLiteral(" +0000")),
                                 Qt::RFC2822Date);
}

} // namespace

QJsonObject HarCookies::pair(const QString &text)
{
    const qsizetype equals = text.indexOf(QChar('='));
    if (equals < 1 || text.left(equals).trimmed().isEmpty())
        return {};
    return {{QStringLiteral("name"), text.left(equals).trimmed()},
            {QStringLiteral("value"), text.mid(equals + 1).trimmed()}};
}

QJsonArray HarCookies::requestCookies(const HarHeaderBlock &block)
{
    QJsonArray cookies;
    for (const QString &header : block.values(QStringLiteral("Cookie"))) {
        for (const QString &part : header.split(QChar(';'))) {
            const QJsonObject cookie = pair(part);
            if (!cookie.isEmpty())
                cookies.append(cookie);
        }
    }
    return cookies;
}

QJsonArray HarCookies::responseCookies(const HarHeaderBlock &block)
{
    QJsonArray cookies;
    for (const QString &header : block.values(QStringLiteral("Set-Cookie"))) {
        const QStringList parts = header.split(QChar(';'));
        QJsonObject cookie = pair(parts.first());
        if (cookie.isEmpty())
            continue;
        for (qsizetype i = 1; i < parts.size(); ++i)
            addAttribute(cookie, parts.at(i).trimmed());
        cookies.append(cookie);
    }
    return cookies;
}

void HarCookies::addAttribute(QJsonObject &cookie, const QString &attribute)
{
    const qsizetype equals = attribute.indexOf(QChar('='));
    const QString name = (equals < 0 ? attribute : attribute.left(equals)).trimmed();
    const QString value = equals < 0 ? QString() : attribute.mid(equals + 1).trimmed();
    const auto is = [&name](const char *expected) {
        return name.compare(QLatin1String(expected), Qt::CaseInsensitive) == 0;
    };
    if (is("Path")) {
        cookie.insert(QStringLiteral("path"), value);
    } else if (is("Domain")) {
        cookie.insert(QStringLiteral("domain"), value);
    } else if (is("Expires")) {
        const QDateTime expires = parseRfc2822(value);
        if (expires.isValid())
            cookie.insert(QStringLiteral("expires"),
                          expires.toUTC().toString(Qt::ISODateWithMs));
    } else if (is("HttpOnly")) {
        cookie.insert(QStringLiteral("httpOnly"), true);
    } else if (is("Secure")) {
        cookie.insert(QStringLiteral("secure"), true);
    } else if (is("SameSite")) {
        cookie.insert(QStringLiteral("_sameSite"), value);
    } else if (is("Max-Age")) {
        cookie.insert(QStringLiteral("_maxAge"), value);
    }
}
