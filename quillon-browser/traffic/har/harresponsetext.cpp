#include "harresponsetext.h"

#include <QCoreApplication>
#include <QStringList>
#include <QUrl>

namespace {
constexpr qsizetype PreviewCharacterLimit = 131072;
constexpr qsizetype CharsetLimit = 256;
constexpr qsizetype UrlLimit = 8192;
constexpr qsizetype FileNameLimit = 180;
constexpr qsizetype ExtensionLimit = 20;

QString mediaType(const QString &mimeType)
{
    return mimeType.section(QLatin1Char(';'), 0, 0).trimmed().toLower();
}

bool isControl(char16_t c)
{
    return c < 0x20 || c == 0x7f;
}

bool isBidiFormatting(char16_t c)
{
    return c == 0x061c || c == 0x200e || c == 0x200f || (c >= 0x202a && c <= 0x202e)
           || (c >= 0x2066 && c <= 0x2069);
}

// Cut to limit - 1 characters and an ellipsis; control characters visible.
QString limitedVisibleText(const QString &text, qsizetype limit)
{
    QString result = text.size() > limit ? text.left(limit - 1) + QChar(0x2026) : text;
    for (QChar &c : result) {
        if (isControl(c.unicode()))
            c = QChar::ReplacementCharacter;
    }
    return result;
}

QString unquoted(const QString &value)
{
    if (value.size() >= 2
        && ((value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
            || (value.startsWith(QLatin1Char('\'')) && value.endsWith(QLatin1Char('\''))))) {
        return value.mid(1, value.size() - 2).trimmed();
    }
    return value;
}

bool isReservedDeviceName(const QString &name)
{
    const QString stem = name.section(QLatin1Char('.'), 0, 0).toUpper();
    if (stem == QLatin1String("CON") || stem == QLatin1String("PRN")
        || stem == QLatin1String("AUX") || stem == QLatin1String("NUL")) {
        return true;
    }
    return stem.size() == 4
           && (stem.startsWith(QLatin1String("COM")) || stem.startsWith(QLatin1String("LPT")))
           && stem.at(3) >= QLatin1Char('1') && stem.at(3) <= QLatin1Char('9');
}

// The URL's last segment with every character that a file system or a
// terminal could misread replaced by "_".
QString safeLastSegment(const QString &url)
{
    const QUrl parsed(limitedVisibleText(url, UrlLimit), QUrl::TolerantMode);
    QString name = parsed.fileName(QUrl::FullyDecoded).trimmed();
    static const QString forbidden = QStringLiteral("<>:\"/\\|?*");
    for (QChar &c : name) {
        if (isControl(c.unicode()) || isBidiFormatting(c.unicode()) || forbidden.contains(c))
            c = QLatin1Char('_');
    }
    while (name.endsWith(QLatin1Char('.')) || name.endsWith(QLatin1Char(' ')))
        name.chop(1);
    return name.isEmpty() ? QStringLiteral("response-body") : name;
}
} // namespace

bool isTextualMimeType(const QString &mimeType)
{
    const QString type = mediaType(mimeType);
    if (type.startsWith(QLatin1String("text/")) || type.endsWith(QLatin1String("+json"))
        || type.endsWith(QLatin1String("+xml"))) {
        return true;
    }
    static const QStringList textual = {
        QStringLiteral("application/json"),
        QStringLiteral("application/xml"),
        QStringLiteral("application/javascript"),
        QStringLiteral("application/x-javascript"),
        QStringLiteral("application/x-www-form-urlencoded"),
        QStringLiteral("application/graphql"),
        QStringLiteral("application/yaml"),
        QStringLiteral("application/x-yaml"),
        QStringLiteral("image/svg+xml"),
    };
    return textual.contains(type);
}

QString charsetFromMimeType(const QString &mimeType)
{
    const QStringList parts = mimeType.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QString part = parts.at(i).trimmed();
        const qsizetype equals = part.indexOf(QLatin1Char('='));
        if (equals < 1 || part.left(equals).trimmed().compare(QLatin1String("charset"),
                                                              Qt::CaseInsensitive) != 0) {
            continue;
        }
        return limitedVisibleText(unquoted(part.mid(equals + 1).trimmed()), CharsetLimit);
    }
    return QString();
}

QString extensionForMimeType(const QString &mimeType)
{
    const QString type = mediaType(mimeType);
    if (type == QLatin1String("text/html"))
        return QStringLiteral("html");
    if (type == QLatin1String("application/json") || type.endsWith(QLatin1String("+json")))
        return QStringLiteral("json");
    if (type == QLatin1String("image/svg+xml"))
        return QStringLiteral("svg");
    if (type == QLatin1String("application/xml") || type == QLatin1String("text/xml")
        || type.endsWith(QLatin1String("+xml"))) {
        return QStringLiteral("xml");
    }
    if (type == QLatin1String("application/javascript")
        || type == QLatin1String("application/x-javascript")
        || type == QLatin1String("text/javascript")) {
        return QStringLiteral("js");
    }
    static const QList<std::pair<QLatin1String, QLatin1String>> exact = {
        {QLatin1String("text/css"), QLatin1String("css")},
        {QLatin1String("image/png"), QLatin1String("png")},
        {QLatin1String("image/jpeg"), QLatin1String("jpg")},
        {QLatin1String("image/gif"), QLatin1String("gif")},
        {QLatin1String("image/webp"), QLatin1String("webp")},
        {QLatin1String("application/pdf"), QLatin1String("pdf")},
    };
    for (const auto &[known, extension] : exact) {
        if (type == known)
            return extension;
    }
    return type.startsWith(QLatin1String("text/")) ? QStringLiteral("txt")
                                                    : QStringLiteral("bin");
}

QString suggestedResponseFileName(const QString &url, const QString &mimeType,
                                  bool capturedPrefix)
{
    QString name = safeLastSegment(url);
    if (isReservedDeviceName(name))
        name.prepend(QLatin1Char('_'));
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    QString base = name;
    QString extension;
    if (dot >= 1 && name.size() - dot <= ExtensionLimit) {
        base = name.left(dot);
        extension = name.mid(dot);
    } else {
        extension = QLatin1Char('.') + extensionForMimeType(mimeType);
    }
    const QString suffix = capturedPrefix ? QStringLiteral(".captured-prefix") : QString();
    const qsizetype room = std::max<qsizetype>(1, FileNameLimit - extension.size() - suffix.size());
    return base.left(room) + extension + suffix;
}

QString sanitizePreviewText(const QString &text, bool *truncated)
{
    QString result = text;
    if (result.size() > PreviewCharacterLimit) {
        result.truncate(PreviewCharacterLimit);
        if (truncated)
            *truncated = true;
    }
    for (QChar &c : result) {
        const char16_t u = c.unicode();
        const bool kept = u == u'\t' || u == u'\n' || u == u'\r';
        if ((isControl(u) && !kept) || isBidiFormatting(u))
            c = QChar::ReplacementCharacter;
    }
    return result;
}

QString binaryBase64Preview(const QString &base64, const QString &mimeType, bool *truncated)
{
    const QString type = mimeType.trimmed();
    const QString header =
        type.isEmpty()
            ? QCoreApplication::translate("HarReview", "[Binary response body; base64 preview]\n")
            : QCoreApplication::translate("HarReview",
                                          "[Binary response body (%1); base64 preview]\n")
                  .arg(mimeType);
    bool cut = false;
    QString result = sanitizePreviewText(header, &cut);
    const qsizetype room = std::max<qsizetype>(0, PreviewCharacterLimit - result.size());
    if (base64.size() > room)
        cut = true;
    result += sanitizePreviewText(base64.left(room), &cut);
    result = sanitizePreviewText(result, &cut);
    if (cut && truncated)
        *truncated = true;
    return result;
}
