/*
 * Splits a raw header block into lines, offers the first non-blank one to takeStartLine and sends
 * the others to addHeaderLine, along with that first line when it is no start line. The lookups
 * and toJson then read the resulting list. Order matters while parsing: a folded line joins the
 * header before it, and a status taken from the start line outranks a later ":status".
 */
#include "harheaderblock.h"

#include <QJsonObject>
#include <QRegularExpression>

HarHeaderBlock HarHeaderBlock::parse(const QString &raw, Kind kind)
{
    QString text = raw;
    // Blocks separated by NUL go through the same line split as those using CR, LF or CRLF.
    text.replace(QChar(0), QChar('\n'));
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QChar('\r'), QChar('\n'));
    HarHeaderBlock block;
    bool startLineTried = false;
    for (const QString &line : text.split(QChar('\n'))) {
        if (line.trimmed().isEmpty())
            continue;
        if (!startLineTried) {
            startLineTried = true;
            if (block.takeStartLine(line.trimmed(), kind))
                continue;
        }
        block.addHeaderLine(line);
    }
    return block;
}

bool HarHeaderBlock::takeStartLine(const QString &line, Kind kind)
{
    static const QRegularExpression statusLine(
        QStringLiteral("^(HTTP/[^\\s]+)\\s+(\\d{3})(?:\\s+(.*))?$"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression requestLine(
        QStringLiteral("^[^\\s]+\\s+[^\\s]+\\s+(HTTP/[^\\s]+)$"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match =
        (kind == Response ? statusLine : requestLine).match(line);
    if (!match.hasMatch())
        return false;
    m_httpVersion = match.captured(1);
    if (kind == Response) {
        m_status = match.captured(2).toInt();
        m_statusText = match.captured(3).trimmed();
    }
    return true;
}

void HarHeaderBlock::addHeaderLine(const QString &line)
{
    // Reading the first character relies on parse() having skipped blank lines. Leading whitespace
    // continues the previous header, joined by one space; before there is any header, such a line
    // is parsed like the others.
    if (!m_headers.isEmpty() && line.at(0).isSpace()) {
        m_headers.last().second += QChar(' ') + line.trimmed();
        return;
    }
    // A pseudo-header such as ":status" keeps its leading colon.
    const qsizetype colon = line.indexOf(QChar(':'), line.startsWith(QChar(':')) ? 1 : 0);
    // A line without a colon gives -1 and is dropped. For ":status: 200" the search starts at 1
    // and finds index 7, so the name is ":status" and the value "200".
    if (colon < 1)
        return;
    const QString name = line.left(colon).trimmed();
    if (name.isEmpty())
        return;
    const QString value = line.mid(colon + 1).trimmed();
    if (m_status == 0 && name.compare(QLatin1String(":status"), Qt::CaseInsensitive) == 0)
        m_status = value.toInt();
    m_headers.append({name, value});
}

QString HarHeaderBlock::value(const QString &name) const
{
    for (const auto &header : m_headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0)
            return header.second;
    }
    return {};
}

QStringList HarHeaderBlock::values(const QString &name) const
{
    QStringList found;
    for (const auto &header : m_headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0)
            found.append(header.second);
    }
    return found;
}

QJsonArray HarHeaderBlock::toJson() const
{
    QJsonArray array;
    for (const auto &header : m_headers)
        array.append(QJsonObject{{QStringLiteral("name"), header.first},
                                 {QStringLiteral("value"), header.second}});
    return array;
}
