/*
 * Feeds JSON documents to SummaryJsonReader and checks which object it returns for a path of
 * member names. Table rows from the _data functions supply a document, a path and the expected
 * outcome; readAt() wraps the bytes in a buffer, runs one read and hands back the object. An empty
 * object stands for "not found" and for "read refused" alike, so the rows differ in the document
 * and not in an error value. Two further tests measure how far the device was read and how large
 * the wanted object may be.
 */
#include "report/summaryjsonreader.h"

#include <QBuffer>
#include <QTemporaryFile>
#include <QtTest>

namespace {

QJsonObject readAt(const QByteArray &document, const QStringList &path, qint64 *consumed = nullptr)
{
    QBuffer buffer;
    buffer.setData(document);
    buffer.open(QIODevice::ReadOnly);
    const QJsonObject object = SummaryJsonReader(&buffer).readObjectAt(path);
    if (consumed)
        *consumed = buffer.pos();
    return object;
}

// The frame around the filler takes 8 bytes, 6 in front and 2 behind, so a size of 20 gives 12
// times "x". The size must be at least 8.
QByteArray objectOfSize(const int size)
{
    const QByteArray head = "{\"k\":\"";
    const QByteArray tail = "\"}";
    return head + QByteArray(size - head.size() - tail.size(), 'x') + tail;
}

} // namespace

class TestSummaryJsonReader : public QObject
{
    Q_OBJECT

private slots:
    void findsObjects_data();
    void findsObjects();
    void stopsAfterTheWantedObject();
    void objectSizeLimit();
    void limits_data();
    void limits();
};

void TestSummaryJsonReader::findsObjects_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<QStringList>("path");
    QTest::addColumn<QString>("expected"); // value of member "v", empty for no object
    const QStringList file{"File information"};
    QTest::newRow("first member") << QByteArray(R"({"File information": {"v": "a"}, "x": 1})")
                                  << file << "a";
    QTest::newRow("after skipped values")
        << QByteArray(R"({"a": [1, {"b": null}, "s\"q\u0041"], "c": true,
                         "File information": {"v": "b"}})")
        << file << "b";
    QTest::newRow("escaped name") << QByteArray(R"({"File\u0020information": {"v": "c"}})")
                                  << file << "c";
    // The first member of the name decides: its value is a string, and the object under the
    // repeated name must not be returned in its place.
    QTest::newRow("string value") << QByteArray(R"({"File information": "no",
                                                   "File information": {"v": "d"}})")
                                  << file << "";
    QTest::newRow("array value") << QByteArray(R"({"File information": [{"v": "e"}]})") << file
                                 << "";
    // Here "v" is a number, which toString() would turn into an empty text. The row can still fail
    // because findsObjects() asks for an empty object and not merely for an empty "v".
    QTest::newRow("long number before")
        << QByteArray("{\"n\": " + QByteArray(129, '1') + ", \"File information\": {\"v\": 1}}")
        << file << "";
    // Both brackets and quotes are well formed, so the nesting alone has to stop the read: 300
    // brackets put the innermost array 299 levels below the member's value.
    QTest::newRow("deep nesting before")
        << QByteArray("{\"n\": " + QByteArray(300, '[') + QByteArray(300, ']')
                      + ", \"File information\": {\"v\": \"f\"}}")
        << file << "";
    QTest::newRow("nested path")
        << QByteArray(R"({"YT-DLP Information": {"x": 2, "Metadata": {"v": "g"}}})")
        << QStringList{"YT-DLP Information", "Metadata"} << "g";
    QTest::newRow("array document") << QByteArray(R"([{"File information": {"v": "h"}}])")
                                    << file << "";
    // The document is broken only behind the wanted object, where the reader must no longer look.
    // The next row has its error in front and loses the object.
    QTest::newRow("garbage after object")
        << QByteArray(R"({"File information": {"v": "i"}, garbage!!)") << file << "i";
    // A skipped value is still checked: the bad literal ends the read although the target behind
    // it is intact.
    QTest::newRow("malformed before") << QByteArray(R"({"a": tru, "File information": {"v": 1}})")
                                      << file << "";
    QTest::newRow("missing") << QByteArray(R"({"a": 1})") << file << "";
}

void TestSummaryJsonReader::findsObjects()
{
    QFETCH(QByteArray, document);
    QFETCH(QStringList, path);
    QFETCH(QString, expected);
    const QJsonObject object = readAt(document, path);
    if (expected.isEmpty())
        QVERIFY(object.isEmpty());
    else
        QCOMPARE(object.value("v").toString(), expected);
}

void TestSummaryJsonReader::stopsAfterTheWantedObject()
{
    QTemporaryFile file;
    QVERIFY(file.open());
    // The document is left open inside a string, and the loop then adds 50 MiB to that string. A
    // reader that went on to the end of the document would leave the file position far beyond one
    // chunk.
    file.write(R"({"File information": {"File Name": "v.mp4"}, "Tail": ")");
    const QByteArray filler(1024 * 1024, 'z');
    for (int i = 0; i < 50; ++i)
        file.write(filler);
    file.write("\"}");
    // Writing left the position at the end of the file; the reader starts from the current
    // position.
    QVERIFY(file.seek(0));
    const QJsonObject object = SummaryJsonReader(&file).readObjectAt({"File information"});
    QCOMPARE(object.value("File Name").toString(), QStringLiteral("v.mp4"));
    QVERIFY(file.pos() <= SummaryJsonReader::ChunkBytes);
}

void TestSummaryJsonReader::objectSizeLimit()
{
    const QByteArray fits = objectOfSize(SummaryJsonReader::MaxObjectBytes);
    // The limit covers the object's own bytes from brace to brace; the wrapper with the name "w"
    // is not counted, or this first read would fail already.
    QVERIFY(!readAt("{\"w\":" + fits + "}", {"w"}).isEmpty());
    const QByteArray tooBig = objectOfSize(SummaryJsonReader::MaxObjectBytes + 1);
    QVERIFY(readAt("{\"w\":" + tooBig + "}", {"w"}).isEmpty());
}

// Each limit at its value passes and one more fails the whole read.
void TestSummaryJsonReader::limits_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<QStringList>("path");
    QTest::addColumn<bool>("found");
    const QStringList file{"File information"};
    const QByteArray target = "\"File information\": {\"v\": \"x\"}";
    // Keys of the path are measured as written, both quotes included.
    for (const int size : {SummaryJsonReader::MaxNameBytes, SummaryJsonReader::MaxNameBytes + 1}) {
        // Two bytes go to the quotes: a size of 10 would give a name of 8 letters.
        const QString key(size - 2, QLatin1Char('k'));
        QTest::addRow("key of %d bytes on the path", size)
            << QByteArray("{\"" + key.toLatin1() + "\": {\"v\": \"x\"}}") << QStringList{key}
            << (size == SummaryJsonReader::MaxNameBytes);
        QTest::addRow("key of %d bytes before the target", size)
            << QByteArray("{\"" + key.toLatin1() + "\": 1, " + target + "}") << file
            << (size == SummaryJsonReader::MaxNameBytes);
    }
    // The number is skipped on the way to the target, so the row shows that the limit also holds
    // for values nobody asked for.
    for (const int size : {SummaryJsonReader::MaxScalarBytes, SummaryJsonReader::MaxScalarBytes + 1})
        QTest::addRow("number of %d bytes", size)
            << QByteArray("{\"n\": " + QByteArray(size, '7') + ", " + target + "}") << file
            << (size == SummaryJsonReader::MaxScalarBytes);
    // A member's value is at depth 0: levels counted below it.
    for (const int levels : {SummaryJsonReader::MaxDepth, SummaryJsonReader::MaxDepth + 1}) {
        // One bracket more than levels, as the outermost array is the value at depth 0: 2 levels
        // are written as [[[]]].
        const QByteArray nested = QByteArray(levels + 1, '[') + QByteArray(levels + 1, ']');
        QTest::addRow("%d levels below a skipped value", levels)
            << QByteArray("{\"n\": " + nested + ", " + target + "}") << file
            << (levels == SummaryJsonReader::MaxDepth);
        // The wanted object's own members are one level below it.
        const QByteArray inner = QByteArray(levels, '[') + QByteArray(levels, ']');
        QTest::addRow("%d levels below the wanted object", levels)
            << QByteArray("{\"File information\": {\"v\": \"x\", \"d\": " + inner + "}}") << file
            << (levels == SummaryJsonReader::MaxDepth);
    }
    QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF{" + target + "}") << file << false;
    QTest::newRow("number, then the target") << QByteArray("{\"n\": 12.5e3, " + target + "}")
                                             << file << true;
    // The member exists, but a path must end at an object, so a number gives nothing.
    QTest::newRow("path naming the number") << QByteArray("{\"n\": 12.5e3, " + target + "}")
                                            << QStringList{"n"} << false;
}

void TestSummaryJsonReader::limits()
{
    QFETCH(QByteArray, document);
    QFETCH(QStringList, path);
    QFETCH(bool, found);
    // A missing "v" reads as an empty text, which is unequal to "x"; a refused read therefore
    // counts as not found.
    QCOMPARE(readAt(document, path).value("v").toString() == QLatin1String("x"), found);
}

QTEST_GUILESS_MAIN(TestSummaryJsonReader)
#include "tst_summaryjsonreader.moc"
