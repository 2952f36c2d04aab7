/*
 * Feeds CsvReader::read small texts, first well-formed ones whose records must match exactly, then
 * malformed ones that must set an error.
 */
#include "csvreader.h"

#include <QtTest>

// The tests' own RFC 4180 reader: a lax reader would let a broken writer pass.
class tst_CsvReader : public QObject
{
    Q_OBJECT

private slots:
    void read_data();
    void read();
    void rejects_data();
    void rejects();
};

void tst_CsvReader::read_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QList<QStringList>>("records");

    QTest::newRow("empty") << QByteArray() << QList<QStringList>{};
    QTest::newRow("lf lines") << QByteArray("a,b\n1,2\n")
                              << QList<QStringList>{{"a", "b"}, {"1", "2"}};
    // The last record counts even without a line end after it.
    QTest::newRow("crlf without final end") << QByteArray("a,b\r\n1,2")
                                            << QList<QStringList>{{"a", "b"}, {"1", "2"}};
    // Separators make the fields: one comma gives two empty fields, and two commas around x give
    // three.
    QTest::newRow("empty fields") << QByteArray(",\n,x,\n")
                                  << QList<QStringList>{{"", ""}, {"", "x", ""}};
    // Inside quotes a doubled quote stands for one, while commas and line ends are kept as data.
    QTest::newRow("quoted specials") << QByteArray("\"a,b\",\"say \"\"hi\"\"\",\"l1\r\nl2\"\n")
                                     << QList<QStringList>{{"a,b", "say \"hi\"", "l1\r\nl2"}};
    // A blank line is a record with one empty field, not skipped.
    QTest::newRow("blank line") << QByteArray("a\n\nb\n")
                                << QList<QStringList>{{"a"}, {""}, {"b"}};
    QTest::newRow("utf-8") << QByteArray("\xc3\xa9,\xf0\x9f\x98\x80\n")
                           << QList<QStringList>{{QStringLiteral("\u00e9"),
                                                  QStringLiteral("\U0001F600")}};
}

void tst_CsvReader::read()
{
    QFETCH(QByteArray, text);
    QFETCH(QList<QStringList>, records);
    const CsvReader::Result result = CsvReader::read(text);
    // Checked before the records so that a failure shows the reader's own message.
    QCOMPARE(result.error, QString());
    QCOMPARE(result.records, records);
}

void tst_CsvReader::rejects_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("quote in unquoted field") << QByteArray("a\"b,c\n");
    QTest::newRow("text after closing quote") << QByteArray("\"a\"b,c\n");
    // The line end belongs to the open quoted field, so the text runs out before a closing quote.
    QTest::newRow("unterminated") << QByteArray("\"a,b\n");
    QTest::newRow("lone carriage return") << QByteArray("a\rb\n");
}

void tst_CsvReader::rejects()
{
    QFETCH(QByteArray, text);
    // Only the presence of an error is required, not its wording.
    QVERIFY(!CsvReader::read(text).error.isEmpty());
}

QTEST_GUILESS_MAIN(tst_CsvReader)
#include "tst_csvreader.moc"
