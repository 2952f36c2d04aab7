#include "jsonlogicoutcome.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <clocale>
#include <string>

// Numbers in rules are read in the "C" form also when the process runs under
// a locale with a decimal comma, as QCoreApplication sets it from the
// environment. The locale is made by localedef into a folder of the test's own.
class TestJsonLogicLocale : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void numbersUnderCommaLocale_data();
    void numbersUnderCommaLocale() { compareJsonLogicRow(); }

private:
    QTemporaryDir locales;
};

void TestJsonLogicLocale::initTestCase()
{
    QVERIFY(locales.isValid());
    QProcess localedef;
    localedef.start(QStringLiteral("localedef"),
                    {QStringLiteral("-i"), QStringLiteral("de_DE"), QStringLiteral("-f"),
                     QStringLiteral("UTF-8"), locales.filePath(QStringLiteral("de_DE.UTF-8"))});
    QVERIFY2(localedef.waitForFinished(120000), "localedef did not end");
    QVERIFY2(localedef.exitCode() == 0, localedef.readAllStandardError().constData());
    qputenv("LOCPATH", QFile::encodeName(locales.path()));
    QVERIFY(std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr);
    // The hazard itself: the standard conversion reads only "1" of "1.5".
    QCOMPARE(std::string(std::localeconv()->decimal_point), std::string(","));
    QCOMPARE(std::stod("1.5"), 1.0);
}

void TestJsonLogicLocale::cleanupTestCase()
{
    std::setlocale(LC_ALL, "C");
}

void TestJsonLogicLocale::numbersUnderCommaLocale_data()
{
    addJsonLogicColumns();
    const char *const none = "{}";
    addJsonLogicRow("== of a decimal string", R"({"==":[1.5,"1.5"]})", none, "true");
    addJsonLogicRow("== of a decimal comma", R"({"==":[1.5,"1,5"]})", none, "false");
    addJsonLogicRow("== of the comma's prefix", R"({"==":[1,"1,5"]})", none, "true");
    addJsonLogicRow("== of an exponent", R"({"==":[1250,"1.25e3"]})", none, "true");
    addJsonLogicRow("cast of a decimal string", R"({"+":[" 2.75"]})", none, "2.75");
    addJsonLogicRow("cast of a decimal comma", R"({"+":["2,75"]})", none, "2.0");
    addJsonLogicRow("index of a path", R"({"var":"xs.1,5"})", R"({"xs":[0,1]})", "1");
    addJsonLogicRow("== of text", R"({"==":[1,",5"]})", none,
                    "std::invalid_argument: invalid stod argument");
}

QTEST_GUILESS_MAIN(TestJsonLogicLocale)
#include "tst_jsonlogiclocale.moc"
