/*
 * Walks one position through the decoded text: read() takes a field, then either a comma or a
 * record end, and each helper moves the shared position past what it accepted. A helper that fails
 * sets the error and returns false, which ends the read with the records completed before it still
 * in the result. Positions in errors count UTF-16 units from 0.
 */
#include "csvreader.h"

#include <QFile>

namespace {

bool isDelimiter(QChar c)
{
    return c == u',' || c == u'\r' || c == u'\n';
}

} // namespace

CsvReader::Result CsvReader::read(const QByteArray &utf8)
{
    Result result;
    const QString text = QString::fromUtf8(utf8);
    qsizetype pos = 0;
    QStringList record;
    while (pos < text.size()) {
        QString field;
        if (!readField(text, pos, field, result.error))
            return result;
        record << field;
        if (pos < text.size() && text.at(pos) == u',') {
            // For "a," the loop would end here with one field, so the empty second one is added by
            // hand.
            ++pos;
            // A comma at the very end still opens one last, empty field.
            if (pos == text.size())
                record << QString();
            continue;
        }
        if (!endRecord(text, pos, result.error))
            return result;
        // A blank line arrives here too, as a record of one empty field.
        result.records << record;
        record.clear();
    }
    // Only a text ending in a comma leaves a record open; otherwise endRecord() accepts the end of
    // the text.
    if (!record.isEmpty())
        result.records << record;
    return result;
}

CsvReader::Result CsvReader::readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {{}, QStringLiteral("cannot open ") + path};
    return read(file.readAll());
}

bool CsvReader::readField(const QString &text, qsizetype &pos, QString &field, QString &error)
{
    if (text.at(pos) == u'"')
        return readQuoted(text, pos, field, error);
    const qsizetype start = pos;
    while (pos < text.size() && !isDelimiter(text.at(pos)))
        ++pos;
    field = text.mid(start, pos - start);
    if (field.contains(u'"')) {
        error = QStringLiteral("quote in an unquoted field at %1").arg(start);
        return false;
    }
    return true;
}

bool CsvReader::readQuoted(const QString &text, qsizetype &pos, QString &field, QString &error)
{
    const qsizetype start = pos++;
    for (;;) {
        const qsizetype quote = text.indexOf(u'"', pos);
        if (quote < 0) {
            error = QStringLiteral("unterminated quoted field at %1").arg(start);
            return false;
        }
        field += text.mid(pos, quote - pos);
        pos = quote + 1;
        // A doubled quote stands for one: in "a""b" the first pass adds a and a quote, the second
        // adds b and ends at the last quote.
        if (pos < text.size() && text.at(pos) == u'"') {
            field += u'"';
            ++pos;
            continue;
        }
        if (pos < text.size() && !isDelimiter(text.at(pos))) {
            error = QStringLiteral("text after a closing quote at %1").arg(pos);
            return false;
        }
        return true;
    }
}

bool CsvReader::endRecord(const QString &text, qsizetype &pos, QString &error)
{
    if (pos == text.size())
        return true;
    if (text.at(pos) == u'\n') {
        ++pos;
        return true;
    }
    // A carriage return that ends the text gives a one-character piece here, so it is an error as
    // well.
    if (text.mid(pos, 2) == QLatin1String("\r\n")) {
        pos += 2;
        return true;
    }
    error = QStringLiteral("lone carriage return at %1").arg(pos);
    return false;
}
