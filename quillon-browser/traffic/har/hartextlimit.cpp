/*
 * Bounds text by UTF-16 units and makes line breaks and control characters visible. A header line
 * is built from two separately limited parts, then cut again to the room left in the text it
 * joins. The cut flags are only ever set to true, so one flag can serve several calls if the
 * caller starts it at false.
 */
#include "hartextlimit.h"

#include "foundation/utf8head.h"

namespace {

constexpr qsizetype kHeaderNameCharacters = 4096;
constexpr qsizetype kHeaderValueCharacters = 16384;
const QChar kEllipsis(0x2026);
const QChar kReplacement(0xFFFD);

// Where a cut of at most limit UTF-16 units ends without splitting a pair.
qsizetype cutPosition(const QString &text, qsizetype limit)
{
    // With an emoji in units 3 and 4, a cut at 4 would keep half of it, so the cut moves to 3.
    if (limit > 0 && limit < text.size() && text.at(limit - 1).isHighSurrogate())
        return limit - 1;
    return limit;
}

QString escapedLineBreaks(QString text)
{
    text.replace(QLatin1Char('\r'), QLatin1String("\\r"));
    text.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    return text;
}

QString shortened(const QString &text, qsizetype limit, bool *cut)
{
    if (text.size() <= limit)
        return text;
    *cut = true;
    QString result = text.first(cutPosition(text, qMax<qsizetype>(limit - 1, 0)));
    result.append(kEllipsis);
    return result;
}

// Line breaks are escaped before the control characters go, so they stay readable.
QString headerPart(const QString &text, qsizetype limit, bool *cut)
{
    // Shortening first bounds the escaping work; escaping can double the length, so the limit is
    // applied again.
    return HarTextLimit::limited(escapedLineBreaks(shortened(text, limit, cut)), limit, cut);
}

} // namespace

namespace HarTextLimit {

QString decodeUtf8(const QByteArray &bytes, bool cut)
{
    if (!cut)
        return QString::fromUtf8(bytes);
    return QString::fromUtf8(bytes.first(bytes.size() - utf8IncompleteTailBytes(bytes)));
}

QString limited(const QString &text, qsizetype limit, bool *cut)
{
    QString result = shortened(text, limit, cut);
    for (QChar &c : result) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = kReplacement;
    }
    return result;
}

QString headerLine(const QString &name, const QString &value, bool *cut)
{
    const QString namePart = headerPart(name, kHeaderNameCharacters, cut);
    const QString valuePart = headerPart(value, kHeaderValueCharacters, cut);
    if (namePart.isEmpty() && valuePart.isEmpty())
        return {};
    return namePart + QLatin1String(": ") + valuePart;
}

void appendHeaderLine(QString *text, const QString &line, bool *cut)
{
    if (line.isEmpty())
        return;
    const qsizetype separator = text->isEmpty() ? 0 : 1;
    const qsizetype room = kHeadersTextCharacters - text->size() - separator;
    // With no room left, limited would still add its ellipsis and pass the bound. With 262140
    // characters held, room is 3, and a longer line becomes two characters and the ellipsis.
    if (room <= 0) {
        *cut = true;
        return;
    }
    if (separator)
        text->append(QLatin1Char('\n'));
    text->append(line.size() > room ? limited(line, room, cut) : line);
}

} // namespace HarTextLimit
