/*
 * Feeds UTF-8 text to a PlainExportConsumer and compares the bytes that reach its output device,
 * or the error it gives, for charsets named in a MIME type. Both tests go through exportText,
 * which calls consume for each byte and then finish once. Some errors can be known only at the
 * end, so the result of finish counts as much as that of consume.
 */
#include "traffic/har/plainexportconsumer.h"

#include <QBuffer>
#include <QTest>

// A plain-text body written back in the charset that its type names.
class tst_PlainExportConsumer : public QObject
{
    Q_OBJECT

private slots:
    void writesTheCharsetBytes_data();
    void writesTheCharsetBytes();
    void refusesWhatCannotBeWritten_data();
    void refusesWhatCannotBeWritten();
};

namespace {
// Feeds the UTF-8 text one byte at a time, so every sequence is split.
bool exportText(const QString &mimeType, const QByteArray &utf8, QByteArray *written,
                QString *error)
{
    // Declared before the consumer, which holds a pointer to it, so that it is destroyed after it.
    QBuffer output;
    output.open(QIODevice::WriteOnly);
    PlainExportConsumer consumer(&output, mimeType);
    for (qsizetype at = 0; at < utf8.size(); ++at) {
        // Stops at the first refusal and leaves written untouched.
        if (!consumer.consume(QByteArrayView(utf8).sliced(at, 1), error))
            return false;
    }
    // Must come before the output is read: a sequence still open is detected here. For an empty
    // body this is the only call made.
    const bool finished = consumer.finish(error);
    *written = output.data();
    return finished;
}
} // namespace

void tst_PlainExportConsumer::writesTheCharsetBytes_data()
{
    QTest::addColumn<QString>("mimeType");
    QTest::addColumn<QByteArray>("utf8");
    QTest::addColumn<QByteArray>("written");
    const QByteArray utf8("caf\xc3\xa9 \xe2\x82\xac");
    QTest::newRow("no charset keeps UTF-8") << "text/plain" << utf8 << utf8;
    QTest::newRow("latin-1 quoted") << "text/html; charset=\"iso-8859-1\""
                                    << QByteArray("caf\xc3\xa9") << QByteArray("caf\xe9");
    QTest::newRow("windows-1252 euro") << "text/plain; charset=windows-1252"
                                       << QByteArray("\xe2\x82\xac") << QByteArray("\x80");
    // Single quotes and capital letters in the charset name are accepted as well.
    QTest::newRow("koi8-r") << "text/plain; charset='KOI8-R'" << QByteArray("\xd0\x96")
                            << QByteArray("\xf6");
    // U+1F600 becomes the surrogates D83D and DE00, low byte first and without a byte order mark.
    // The length is given because the bytes contain a zero, at which the string would otherwise
    // end.
    QTest::newRow("utf-16le, pair split") << "text/plain; charset=UTF-16LE"
                                          << QByteArray("\xf0\x9f\x98\x80")
                                          << QByteArray("\x3d\xd8\x00\xde", 4);
    QTest::newRow("empty body") << "text/plain; charset=iso-8859-1" << QByteArray()
                                << QByteArray();
}

void tst_PlainExportConsumer::writesTheCharsetBytes()
{
    QFETCH(QString, mimeType);
    QFETCH(QByteArray, utf8);
    QFETCH(QByteArray, written);
    QByteArray output;
    QString error;
    QVERIFY2(exportText(mimeType, utf8, &output, &error), qPrintable(error));
    // Compared as hex so that a mismatch shows readable byte values.
    QCOMPARE(output.toHex(), written.toHex());
}

void tst_PlainExportConsumer::refusesWhatCannotBeWritten_data()
{
    QTest::addColumn<QString>("mimeType");
    QTest::addColumn<QByteArray>("utf8");
    QTest::addColumn<QString>("message");
    QTest::newRow("euro in latin-1")
        << "text/plain; charset=ISO-8859-1" << QByteArray("price \xe2\x82\xac")
        << "The selected HAR response contains text that cannot be represented as ISO-8859-1 "
           "bytes.";
    QTest::newRow("unknown charset") << "text/plain; charset=x-no-such" << QByteArray("a")
                                     << "The selected HAR response uses an unsupported text "
                                        "charset: x-no-such.";
    // No byte is consumed here, so finish itself has to report the charset.
    QTest::newRow("unknown charset, empty body")
        << "text/plain; charset=x-no-such" << QByteArray()
        << "The selected HAR response uses an unsupported text charset: x-no-such.";
    QTest::newRow("invalid UTF-8") << "text/plain; charset=iso-8859-1" << QByteArray("a\xff")
                                   << "The selected HAR response text is not valid UTF-8.";
    // C3 opens a two-byte sequence and is fine until the input ends, so consume accepts it and
    // finish refuses it.
    QTest::newRow("open sequence at the end")
        << "text/plain; charset=iso-8859-1" << QByteArray("a\xc3")
        << "The selected HAR response text is not valid UTF-8.";
}

void tst_PlainExportConsumer::refusesWhatCannotBeWritten()
{
    QFETCH(QString, mimeType);
    QFETCH(QByteArray, utf8);
    QFETCH(QString, message);
    QByteArray output;
    QString error;
    QVERIFY(!exportText(mimeType, utf8, &output, &error));
    QCOMPARE(error, message);
}

QTEST_GUILESS_MAIN(tst_PlainExportConsumer)
#include "tst_plainexportconsumer.moc"
