#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// Reads CSV text as RFC 4180 defines it, so that tests check written files
// with a reader other than the writer: records end at CRLF (or a bare LF); a
// field in double quotes may hold commas, line breaks and doubled quotes.
// Strict: a quote inside an unquoted field, text after a closing quote, a
// lone CR and an unterminated quoted field are errors.
class CsvReader
{
public:
    struct Result
    {
        QList<QStringList> records;
        QString error; // empty when the whole text was read
    };

    // UTF-8 text; a final line end does not start another record.
    static Result read(const QByteArray &utf8);
    static Result readFile(const QString &path);

private:
    static bool readField(const QString &text, qsizetype &pos, QString &field, QString &error);
    static bool readQuoted(const QString &text, qsizetype &pos, QString &field, QString &error);
    static bool endRecord(const QString &text, qsizetype &pos, QString &error);
};
