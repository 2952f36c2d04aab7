/*
 * Checks the digest, hex text and JSON number helpers of the package fields against fixed inputs.
 * Qt Test pairs a slot with the one of the same name ending in _data and runs it once for each
 * row, so a new case needs a row and no new code.
 */
#include "rulepackage/packagefields.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <limits>

class TestPackageFields : public QObject
{
    Q_OBJECT

private slots:
    void sha256();
    void lowerHex_data();
    void lowerHex();
    void integerInRange_data();
    void integerInRange();
};

void TestPackageFields::sha256()
{
    // Expected digests are written out rather than computed, so a wrong hash function cannot agree
    // with itself.
    QCOMPARE(sha256Hex(QByteArray()),
             QString("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"));
    QCOMPARE(sha256Hex("abc"),
             QString("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
}

void TestPackageFields::lowerHex_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("accepted");

    // SHA-256 gives 32 bytes, two hex digits each, hence 64 characters.
    QTest::newRow("digest") << sha256Hex("x") << 64 << true;
    QTest::newRow("all digits and letters") << "0123456789abcdef" << 16 << true;
    QTest::newRow("upper case") << "0123456789ABCDEF" << 16 << false;
    QTest::newRow("letter after f") << "0123456789abcdeg" << 16 << false;
    QTest::newRow("too short") << "abc" << 4 << false;
    QTest::newRow("too long") << "abcde" << 4 << false;
    // The three escaped bytes are one UTF-16 unit, so the text has the wanted length of 4 and only
    // a test for ASCII digits can refuse it; QChar::isDigit() would accept it.
    QTest::newRow("full-width digit") << QString::fromUtf8("abc\xef\xbc\x91") << 4 << false;
}

void TestPackageFields::lowerHex()
{
    QFETCH(QString, text);
    QFETCH(int, length);
    QFETCH(bool, accepted);
    QCOMPARE(isLowerHex(text, length), accepted);
}

void TestPackageFields::integerInRange_data()
{
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<qint64>("maximum");
    QTest::addColumn<bool>("accepted");

    // Values as a parser gives them, so that 1.0 and 1e3 count as written.
    const QJsonArray parsed =
        QJsonDocument::fromJson("[1, 1.0, 1e3, 1.5, -1, 0, -0.0, \"1\", true, null, 16777216, "
                                "16777217]")
            .array();
    QTest::newRow("one") << parsed.at(0) << qint64(1) << true;
    QTest::newRow("one point zero") << parsed.at(1) << qint64(1) << true;
    QTest::newRow("exponent") << parsed.at(2) << qint64(1000) << true;
    QTest::newRow("fraction") << parsed.at(3) << qint64(2) << false;
    QTest::newRow("negative") << parsed.at(4) << qint64(2) << false;
    QTest::newRow("zero") << parsed.at(5) << qint64(0) << true;
    QTest::newRow("negative zero") << parsed.at(6) << qint64(0) << true;
    QTest::newRow("string of a digit") << parsed.at(7) << qint64(2) << false;
    QTest::newRow("boolean") << parsed.at(8) << qint64(2) << false;
    QTest::newRow("null") << parsed.at(9) << qint64(2) << false;
    QTest::newRow("at the maximum") << parsed.at(10) << qint64(16777216) << true;
    QTest::newRow("above the maximum") << parsed.at(11) << qint64(16777216) << false;
    // JSON text cannot express infinity, so the value is built directly. Even the largest maximum
    // must refuse it.
    QTest::newRow("infinity") << QJsonValue(std::numeric_limits<double>::infinity())
                              << std::numeric_limits<qint64>::max() << false;
}

void TestPackageFields::integerInRange()
{
    QFETCH(QJsonValue, value);
    QFETCH(qint64, maximum);
    QFETCH(bool, accepted);
    QCOMPARE(isJsonIntegerInRange(value, maximum), accepted);
}

QTEST_GUILESS_MAIN(TestPackageFields)
#include "tst_packagefields.moc"
