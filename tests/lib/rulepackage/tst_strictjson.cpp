/*
 * Feeds raw bytes to parseStrictJsonObject and checks whether it accepts them as one JSON object.
 * The rows cover encoding, duplicate keys, text after the object, nesting depth and a size limit.
 * A refusal must also leave the returned object empty, and a separate test reads values back out
 * of an accepted one.
 */
#include "rulepackage/strictjson.h"

#include <QJsonArray>
#include <QTest>

namespace {

// An object whose innermost value lies at the given depth (the object's
// members are at depth 1).
QByteArray nestedTo(int depth)
{
    // The object itself supplies depth 1, so the loops add depth - 1 arrays: a depth of 3 gives
    // {"a":[[1]]}, and a depth of 1 gives {"a":1}.
    QByteArray bytes = "{\"a\":";
    for (int i = 1; i < depth; ++i)
        bytes += '[';
    bytes += '1';
    for (int i = 1; i < depth; ++i)
        bytes += ']';
    return bytes + '}';
}

} // namespace

class TestStrictJson : public QObject
{
    Q_OBJECT

private slots:
    void verdict_data();
    void verdict();
    void returnsTheObject();
};

void TestStrictJson::verdict_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qint64>("maximum");
    QTest::addColumn<bool>("ok");

    // A maximum of -1 stands for no size limit.
    const qint64 none = -1;
    QTest::newRow("object") << QByteArray("{\"a\":1,\"b\":[true,null,\"x\"]}") << none << true;
    QTest::newRow("whitespace around") << QByteArray(" \t\r\n{ \"a\" : { } , \"b\":[ ]}\n") << none
                                       << true;
    // Keys have to be unique within one object, not across the document, so k may occur once in
    // each sibling.
    QTest::newRow("same key in sibling objects") << QByteArray("{\"a\":{\"k\":1},\"b\":{\"k\":2}}")
                                                 << none << true;
    // The first key is a"b, which differs from a. A key cut off at the escaped quote would be
    // misread.
    QTest::newRow("escaped quote in key") << QByteArray("{\"a\\\"b\":1,\"a\":2}") << none << true;
    QTest::newRow("non-ASCII text") << QByteArray("{\"n\":\"caf\xc3\xa9\"}") << none << true;
    QTest::newRow("duplicate key") << QByteArray("{\"a\":1,\"a\":2}") << none << false;
    QTest::newRow("duplicate key deeper") << QByteArray("{\"o\":[{\"k\":1,\"k\":1}]}") << none
                                          << false;
    QTest::newRow("duplicate by escape") << QByteArray("{\"a\":1,\"\\u0061\":2}") << none << false;
    QTest::newRow("byte-order mark") << QByteArray("\xef\xbb\xbf{\"a\":1}") << none << false;
    QTest::newRow("trailing text") << QByteArray("{\"a\":1} x") << none << false;
    QTest::newRow("second object") << QByteArray("{\"a\":1}{}") << none << false;
    QTest::newRow("invalid UTF-8 in a value") << QByteArray("{\"a\":\"\xff\"}") << none << false;
    QTest::newRow("overlong UTF-8") << QByteArray("{\"a\":\"\xc0\xaf\"}") << none << false;
    QTest::newRow("array document") << QByteArray("[1]") << none << false;
    QTest::newRow("not JSON") << QByteArray("{a:1}") << none << false;
    QTest::newRow("empty without maximum") << QByteArray() << none << false;
    QTest::newRow("depth 128") << nestedTo(128) << none << true;
    QTest::newRow("depth 129") << nestedTo(129) << none << false;
    // The document is exactly 7 bytes long, so a maximum of 7 accepts it and 6 refuses it.
    QTest::newRow("at the maximum") << QByteArray("{\"a\":1}") << qint64(7) << true;
    QTest::newRow("above the maximum") << QByteArray("{\"a\":1}") << qint64(6) << false;
    QTest::newRow("empty with maximum") << QByteArray() << qint64(10) << false;
}

void TestStrictJson::verdict()
{
    QFETCH(QByteArray, bytes);
    QFETCH(qint64, maximum);
    QFETCH(bool, ok);
    const StrictJsonResult result = parseStrictJsonObject(bytes, maximum);
    QCOMPARE(result.ok, ok);
    if (!ok)
        QVERIFY(result.object.isEmpty());
}

void TestStrictJson::returnsTheObject()
{
    // The maximum is left out here, so this call also relies on the default argument.
    const StrictJsonResult result =
        parseStrictJsonObject("{\"format\":\"x\",\"files\":[{\"path\":\"LICENSE\"}]}");
    QVERIFY(result.ok);
    QCOMPARE(result.object.value("format").toString(), QString("x"));
    QCOMPARE(result.object.value("files").toArray().at(0)["path"].toString(), QString("LICENSE"));
}

QTEST_GUILESS_MAIN(TestStrictJson)
#include "tst_strictjson.moc"
