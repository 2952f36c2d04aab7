#include "platform/checks/dohtemplatecheck.h"

#include <QRegularExpression>
#include <QUrl>

namespace {

// A DNS query's base64url form: what the engine puts for "dns".
const QString sampleQuery = QStringLiteral("AAABAAABAAAAAAAAB2V4YW1wbGUDY29tAAABAAE");

} // namespace

bool DohTemplateCheck::acceptsAll(const QString &servers)
{
    const QStringList lines = servers.split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        if (!accepts(line))
            return false;
    }
    return true;
}

bool DohTemplateCheck::accepts(const QString &serverTemplate)
{
    const QString expanded = expand(serverTemplate);
    if (expanded.isEmpty())
        return false;
    const QUrl url(expanded, QUrl::StrictMode);
    return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty();
}

QString DohTemplateCheck::expand(const QString &serverTemplate)
{
    QString expanded;
    qsizetype at = 0;
    while (at < serverTemplate.size()) {
        const QChar c = serverTemplate.at(at);
        if (c == QLatin1Char('{')) {
            const qsizetype end = serverTemplate.indexOf(QLatin1Char('}'), at);
            if (end < 0)
                return {};
            const QString part = expandExpression(serverTemplate.mid(at + 1, end - at - 1));
            if (part.isEmpty())
                return {};
            expanded += part;
            at = end + 1;
            continue;
        }
        if (!isLiteral(c))
            return {};
        expanded += c;
        ++at;
    }
    return expanded;
}

QString DohTemplateCheck::expandExpression(const QString &expression)
{
    // Operator, then "dns" with an optional prefix length or explode mark.
    static const QRegularExpression form(
        QStringLiteral("^([+#./;?&]?)dns(?::[1-9][0-9]{0,3}|\\*)?$"));
    const QRegularExpressionMatch match = form.match(expression);
    if (!match.hasMatch())
        return {};
    const QString op = match.captured(1);
    if (op.isEmpty() || op == QLatin1String("+"))
        return sampleQuery;
    if (op == QLatin1String(";") || op == QLatin1String("?") || op == QLatin1String("&"))
        return op + QStringLiteral("dns=") + sampleQuery;
    return op + sampleQuery;
}

bool DohTemplateCheck::isLiteral(QChar c)
{
    // Outside expressions a template holds no controls, spaces or these.
    static const QString excluded = QStringLiteral("\"'<>\\^`{|}");
    return c.unicode() > 0x20 && c.unicode() != 0x7f && !excluded.contains(c);
}
