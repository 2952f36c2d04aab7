/*
 * Runs a table of paths through isAllowedConsentPath and compares the verdict with the expected
 * one. A path that begins with the rules folder also has its file name put to isSafeRuleFileName,
 * so the two functions have to agree on rule files.
 */
#include "rulepackage/packagepaths.h"

#include <QTest>

class TestPackagePaths : public QObject
{
    Q_OBJECT

private slots:
    void consentPath_data();
    void consentPath();
};

void TestPackagePaths::consentPath_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("allowed");

    QTest::newRow("manifest") << "manifest.json" << true;
    QTest::newRow("licence") << "LICENSE" << true;
    QTest::newRow("overrides") << "overrides.json" << true;
    QTest::newRow("rule file") << "rules/a.json" << true;
    QTest::newRow("rule file with dots and dashes") << "rules/Site-2_b.v1.json" << true;
    // The limit counts the file name without its folder: 123 letters and the five characters of
    // .json make 128, and one letter more is refused.
    QTest::newRow("rule name of 128") << "rules/" + QString(123, 'a') + ".json" << true;
    QTest::newRow("rule name of 129") << "rules/" + QString(124, 'a') + ".json" << false;
    QTest::newRow("licence in lower case") << "license" << false;
    QTest::newRow("manifest in a folder") << "rules/manifest" << false;
    QTest::newRow("upper-case folder") << "RULES/a.json" << false;
    QTest::newRow("sub-folder") << "rules/sub/a.json" << false;
    QTest::newRow("no stem") << "rules/.json" << false;
    QTest::newRow("upper-case ending") << "rules/a.JSON" << false;
    QTest::newRow("device name") << "rules/con.json" << false;
    // The stem up to the first dot is what counts, and letter case is ignored, so the further dot
    // does not hide the device name.
    QTest::newRow("device name before a further dot") << "rules/Lpt1.backup.json" << false;
    QTest::newRow("device-like longer stem") << "rules/console.json" << true;
    QTest::newRow("COM0 is no device") << "rules/com0.json" << true;
    QTest::newRow("climbing") << "rules/a..json" << false;
    QTest::newRow("starts with a dash") << "rules/-a.json" << false;
    QTest::newRow("backslash") << "rules\\a.json" << false;
    QTest::newRow("space") << "rules/a b.json" << false;
    QTest::newRow("trailing line break") << "rules/a.json\n" << false;
    QTest::newRow("non-ASCII letter") << QString::fromUtf8("rules/\xc3\xa9.json") << false;
    QTest::newRow("folder alone") << "rules/" << false;
    QTest::newRow("absolute") << "/rules/a.json" << false;
}

void TestPackagePaths::consentPath()
{
    QFETCH(QString, path);
    QFETCH(bool, allowed);
    QCOMPARE(isAllowedConsentPath(path), allowed);
    // The prefix is six characters long, so mid(6) leaves a.json from rules/a.json, and an empty
    // name from the folder alone, which must be refused too.
    if (path.startsWith("rules/"))
        QCOMPARE(isSafeRuleFileName(path.mid(6)), allowed);
}

QTEST_GUILESS_MAIN(TestPackagePaths)
#include "tst_packagepaths.moc"
