#include "video/diagnosticsredaction.h"

#include <QRegularExpression>
#include <QStringList>
#include <QUrl>
#include <QUrlQuery>

namespace {

constexpr qsizetype MaxDiagnosticsLength = 8192;

// Built once on first use; QRegularExpression is safe to share between threads.
struct Expressions
{
    const QRegularExpression ansiEscape{QStringLiteral("\x1b\\[[0-?]*[ -/]*[@-~]")};
    const QRegularExpression sensitiveKey{QStringLiteral(
        "(?i)(?:^|[\\s\"'{};,])(?:cookie|set-cookie|authorization|proxy-authorization|password|"
        "passwd|access_token|refresh_token|token|secret|c_user|xs|sessionid|session_key|"
        "api[-_]?key)[\"']?\\s*[:=]|--(?:password|username|add-header)\\b")};
    const QRegularExpression cookieFileLine{
        QStringLiteral("^\\S+\\t(?:TRUE|FALSE)\\t[^\\t]*\\t(?:TRUE|FALSE)\\t\\d+\\t")};
    const QRegularExpression webAddress{QStringLiteral("(?i)https?://[^\\s<>\"']+")};
    const QRegularExpression videoId{
        QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9_-]{1,128}"))};
};

const Expressions &expressions()
{
    static const Expressions compiled;
    return compiled;
}

QString redactLine(QString line)
{
    const Expressions &rx = expressions();
    if (line.contains(rx.sensitiveKey) || line.contains(rx.cookieFileLine))
        return QStringLiteral("[authentication details redacted]");
    line.replace(rx.webAddress, QStringLiteral("[URL redacted]"));
    for (QChar &character : line) {
        if (character.unicode() < 32)
            character = QLatin1Char(' ');
    }
    return line;
}

} // namespace

QString redactUrlForLog(const QString &url)
{
    QUrl address(url, QUrl::TolerantMode);
    if (!address.isValid() || address.host(QUrl::FullyDecoded).isEmpty())
        return QStringLiteral("[invalid or local URL]");
    const QUrlQuery query(address);
    QUrlQuery kept;
    for (const QString &key : {QStringLiteral("v"), QStringLiteral("video_id")}) {
        if (!query.hasQueryItem(key))
            continue;
        const QString value = query.queryItemValue(key, QUrl::PrettyDecoded);
        if (expressions().videoId.match(value).hasMatch())
            kept.addQueryItem(key, value);
    }
    address.setUserInfo({});
    address.setFragment({});
    if (kept.isEmpty())
        address.setQuery(QString());
    else
        address.setQuery(kept);
    return address.toString(QUrl::FullyEncoded);
}

QString redactDiagnostics(QString text)
{
    text.remove(expressions().ansiEscape);
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString &line : lines)
        line = redactLine(line);
    QString redacted = lines.join(QLatin1Char('\n')).trimmed();
    if (redacted.size() > MaxDiagnosticsLength)
        redacted = QStringLiteral("[diagnostics truncated]\n") + redacted.right(MaxDiagnosticsLength);
    return redacted;
}
