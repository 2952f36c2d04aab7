#include "rules/xaptrulecontextfields.h"

#include "database/requestresponse.h"
#include "foundation/utf8head.h"
#include "rules/xaptrulebodypreview.h"

#include <QRegularExpression>
#include <QVariant>

#include <limits>
#include <optional>

namespace {

constexpr qsizetype kTitleSearchBytes = 1048576;

std::optional<qint64> base10(const QString &text)
{
    bool ok = false;
    const qint64 value = text.toLongLong(&ok, 10);
    if (!ok)
        return std::nullopt;
    return value;
}

bool isStatusLine(const QString &line)
{
    return line.startsWith(QLatin1String("HTTP/"), Qt::CaseInsensitive);
}

// The first opening title tag, then the first closing one after it: what a lazy
// match from the first opener finds, without rescanning the text from every
// later opener when the closing tag is missing.
QString titleElementText(const QString &text)
{
    const QRegularExpression opener(QStringLiteral("<title[^>]*>"),
                                    QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch open = opener.match(text);
    if (!open.hasMatch())
        return {};
    const qsizetype start = open.capturedEnd();
    const qsizetype end = text.indexOf(QLatin1String("</title>"), start, Qt::CaseInsensitive);
    if (end < 0)
        return {};
    return text.mid(start, end - start);
}

struct ReasonPhrase
{
    int code;
    const char *text;
};

constexpr ReasonPhrase kReasonPhrases[] = {
    {100, "Continue"},
    {101, "Switching Protocols"},
    {200, "OK"},
    {201, "Created"},
    {202, "Accepted"},
    {204, "No Content"},
    {301, "Moved Permanently"},
    {302, "Found"},
    {304, "Not Modified"},
    {307, "Temporary Redirect"},
    {308, "Permanent Redirect"},
    {400, "Bad Request"},
    {401, "Unauthorized"},
    {403, "Forbidden"},
    {404, "Not Found"},
    {405, "Method Not Allowed"},
    {409, "Conflict"},
    {429, "Too Many Requests"},
    {500, "Internal Server Error"},
    {502, "Bad Gateway"},
    {503, "Service Unavailable"},
    {504, "Gateway Timeout"},
};

} // namespace

QStringList XAPTRuleContextFields::headerValues(const QString &rawHeaders, const QString &name)
{
    QString text = rawHeaders;
    text.replace(QChar(u'\0'), QChar(u'\n'));
    const QString wanted = name.trimmed().toLower();
    QStringList values;
    for (const QString &piece : text.split(QChar(u'\n'))) {
        const QString line = piece.trimmed();
        if (line.isEmpty() || isStatusLine(line))
            continue;
        const qsizetype colon = line.indexOf(QChar(u':'));
        if (colon <= 0)
            continue;
        if (line.left(colon).trimmed().toLower() == wanted)
            values.append(line.mid(colon + 1).trimmed());
    }
    return values;
}

QString XAPTRuleContextFields::firstHeaderValue(const QString &rawHeaders, const QString &name)
{
    const QStringList values = headerValues(rawHeaders, name);
    return values.isEmpty() ? QString() : values.first();
}

QString XAPTRuleContextFields::urlText(const QUrl &url)
{
    return url.toString();
}

QString XAPTRuleContextFields::urlHost(const QUrl &url)
{
    return url.host(QUrl::FullyDecoded);
}

QString XAPTRuleContextFields::remoteIpText(const RequestResponse &record)
{
    const QUrl remote = record.remoteAddress();
    const QString host = remote.host(QUrl::FullyDecoded);
    return host.isEmpty() ? remote.toString() : host;
}

qint64 XAPTRuleContextFields::bodyPreviewLimit()
{
    return ruleBodyPreviewBytes();
}

QString XAPTRuleContextFields::bodyPreviewText(const QByteArray &body)
{
    return utf8Head(body, bodyPreviewLimit());
}

QJsonValue XAPTRuleContextFields::statusCodeValue(const QString &statusCode)
{
    const std::optional<qint64> code = base10(statusCode);
    return code ? QJsonValue(*code) : QJsonValue(QJsonValue::Null);
}

void XAPTRuleContextFields::insertTabTag(const RequestResponse &record, QJsonObject &context)
{
    const QString tag = record.property("xapt_rule_tab_id").toString().trimmed();
    if (!tag.isEmpty())
        context.insert(QLatin1String("_xapt_tab_id"), tag);
}

bool XAPTRuleContextFields::isScript(const RequestResponse *record)
{
    // The browser's resource type of a script.
    return record && record->requestResourceTypeId() == 3;
}

bool XAPTRuleContextFields::responseHasBody(const RequestResponse *record)
{
    if (!record)
        return false;
    const qint64 size = record->responseBodySize();
    if (size >= 0)
        return size > 0;
    const std::optional<qint64> status = base10(record->statusCode());
    if (status && (*status < 200 || *status == 204 || *status == 304))
        return false;
    if (record->requestMethod().compare(QLatin1String("HEAD"), Qt::CaseInsensitive) == 0)
        return false;
    const QString headers = record->responseRawHeaders();
    const std::optional<qint64> length =
        base10(firstHeaderValue(headers, QStringLiteral("content-length")));
    if (length)
        return *length > 0;
    return !firstHeaderValue(headers, QStringLiteral("transfer-encoding")).isEmpty();
}

QString XAPTRuleContextFields::responseStatusText(const QString &rawHeaders,
                                                  const QString &statusCode)
{
    const QString firstLine = rawHeaders.section(QChar(u'\n'), 0, 0).trimmed();
    if (isStatusLine(firstLine)) {
        const QStringList parts = firstLine.split(QChar(u' '), Qt::SkipEmptyParts);
        if (parts.size() >= 3)
            return parts.mid(2).join(QChar(u' '));
    }
    const std::optional<qint64> code = base10(statusCode);
    if (!code || *code < std::numeric_limits<int>::min()
        || *code > std::numeric_limits<int>::max())
        return {};
    return httpReasonPhrase(int(*code));
}

QString XAPTRuleContextFields::httpReasonPhrase(int code)
{
    for (const ReasonPhrase &phrase : kReasonPhrases) {
        if (phrase.code == code)
            return QString::fromLatin1(phrase.text);
    }
    return {};
}

QString XAPTRuleContextFields::htmlTitle(const QByteArray &body)
{
    if (body.isEmpty())
        return {};
    const QRegularExpression innerTag(QStringLiteral("<[^>]+>"));
    QString title = titleElementText(QString::fromUtf8(body.left(kTitleSearchBytes)));
    return title.remove(innerTag).simplified();
}
