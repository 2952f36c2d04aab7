/*
 * Checks which strings count as a package version and how two versions are ordered. Both tests are
 * table-driven: the data method fills the rows, and the method of the same name without the suffix
 * runs once for each row.
 */
#include "rulepackage/packageversion.h"

#include <QTest>

class TestPackageVersion : public QObject
{
    Q_OBJECT

private slots:
    void validity_data();
    void validity();
    void comparison_data();
    void comparison();
};

void TestPackageVersion::validity_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<bool>("valid");

    QTest::newRow("zeros") << "0.0.0.0" << true;
    QTest::newRow("largest parts") << "65535.0.0.1" << true;
    QTest::newRow("ordinary") << "2.1.0.7" << true;
    QTest::newRow("leading zero") << "1.02.0.0" << false;
    QTest::newRow("three parts") << "1.2.3" << false;
    QTest::newRow("five parts") << "1.2.3.4.5" << false;
    QTest::newRow("part above 65535") << "1.2.3.65536" << false;
    // Counting digits is not enough: 70000 has five digits, as 65535 does, and still has to be
    // refused by its value.
    QTest::newRow("five digits above 65535") << "1.2.3.70000" << false;
    QTest::newRow("six digits") << "1.2.3.100000" << false;
    QTest::newRow("sign") << "+1.2.3.4" << false;
    QTest::newRow("space") << "1.2.3.4 " << false;
    QTest::newRow("trailing line break") << "1.2.3.4\n" << false;
    QTest::newRow("empty part") << "1..3.4" << false;
    QTest::newRow("other digits") << QString::fromUtf8("1.2.3.\xd9\xa4") << false;
    QTest::newRow("empty") << "" << false;
}

void TestPackageVersion::validity()
{
    QFETCH(QString, version);
    QFETCH(bool, valid);
    QCOMPARE(isValidPackageVersion(version), valid);
}

void TestPackageVersion::comparison_data()
{
    QTest::addColumn<QString>("left");
    QTest::addColumn<QString>("right");
    QTest::addColumn<int>("sign");

    QTest::newRow("equal") << "1.2.3.4" << "1.2.3.4" << 0;
    // Compared as text, 1.10 would come before 1.9, because the character 1 sorts before 9. As
    // numbers, 10 is greater than 9.
    QTest::newRow("numbers, not text") << "1.10.0.0" << "1.9.0.0" << 1;
    QTest::newRow("last part") << "1.2.3.4" << "1.2.3.5" << -1;
    QTest::newRow("first part decides") << "2.0.0.0" << "1.65535.65535.65535" << 1;
    QTest::newRow("largest") << "65535.65535.65535.65535" << "65535.65535.65535.65534" << 1;
}

void TestPackageVersion::comparison()
{
    QFETCH(QString, left);
    QFETCH(QString, right);
    QFETCH(int, sign);
    // Reduces a result to -1, 0 or 1, so the test depends on the sign of compareVersions and not
    // on its magnitude.
    const auto signOf = [](int value) { return (value > 0) - (value < 0); };
    QCOMPARE(signOf(compareVersions(left, right)), sign);
    // Swapping the arguments must flip the sign, and equal versions must give 0 both ways.
    QCOMPARE(signOf(compareVersions(right, left)), -sign);
}

QTEST_GUILESS_MAIN(TestPackageVersion)
#include "tst_packageversion.moc"
