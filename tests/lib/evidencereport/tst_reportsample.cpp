/*
 * Writes the customization sample PDF for categories 0 and 1, reads its text back and checks
 * title, page count and footer, then checks that bad categories and an empty path are refused. The
 * default title comes from the SystemVars singleton, which initTestCase() fills before any sample
 * is made.
 */
#include "evidencereport/reportsample.h"
#include "foundation/filesystemutil.h"
#include "report/report.h"
#include "report/reportcustomization.h"
#include "foundation/systemvars.h"

#include <QPdfDocument>
#include <QPdfSelection>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Removes all whitespace, because text extracted from a PDF can be broken at odd places. Expected
// strings must therefore have no spaces, as in "Page1of1". Only the first page is read, and if
// loading fails, pages is left as the caller set it.
QString flatText(const QString &path, int *pages)
{
    QPdfDocument pdf;
    if (pdf.load(path) != QPdfDocument::Error::None)
        return QString();
    *pages = pdf.pageCount();
    QString text = pdf.getAllText(0).text();
    text.remove(QRegularExpression(QStringLiteral("\\s")));
    return text;
}

} // namespace

class TestReportSample : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void samplesShowBranding_data();
    void samplesShowBranding();
    void refusesBadInput_data();
    void refusesBadInput();

private:
    QTemporaryDir m_dir;
};

void TestReportSample::initTestCase()
{
    QVERIFY(m_dir.isValid());
    SystemVars::GetInstance()->appTitle = QStringLiteral("DefaultTitle");
    SystemVars::GetInstance()->wwwPage = QStringLiteral("https://www.default.invalid/");
}

void TestReportSample::samplesShowBranding_data()
{
    QTest::addColumn<int>("category");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("footer");
    QTest::newRow("evidence custom") << 1 << true << "CustomBrand" << "EvidenceID(AcquisitionID)";
    QTest::newRow("evidence default") << 1 << false << "DefaultTitle"
                                      << "EvidenceID(AcquisitionID)";
    QTest::newRow("acquisition custom") << 0 << true << "CustomBrand" << "AcquisitionID";
    QTest::newRow("acquisition default") << 0 << false << "DefaultTitle" << "AcquisitionID";
}

void TestReportSample::samplesShowBranding()
{
    QFETCH(int, category);
    QFETCH(bool, enabled);
    QFETCH(QString, title);
    QFETCH(QString, footer);
    ReportCustomization customization;
    customization.enabled = enabled;
    customization.title = QStringLiteral("CustomBrand");
    // A logo that cannot be decoded must not stop the sample from being made.
    customization.logo = QStringLiteral("not an image");
    const QString path = m_dir.filePath(QStringLiteral("sample-%1.pdf").arg(category));
    Report report(nullptr, nullptr);
    QVERIFY(ReportSample::createCustomizationSample(report, path, category, customization));
    int pages = 0;
    const QString text = flatText(path, &pages);
    QCOMPARE(pages, 1);
    QVERIFY2(text.contains(title), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("Page1of1")), qPrintable(text));
    QVERIFY2(text.contains(footer), qPrintable(text));
    // The custom title is filled in even when customization is disabled, so its absence shows that
    // the flag decides, not an empty title.
    if (!enabled)
        QVERIFY(!text.contains(QStringLiteral("CustomBrand")));
}

void TestReportSample::refusesBadInput_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("category");
    // 2 and -1 lie directly outside the accepted categories 0 and 1.
    QTest::newRow("category 2") << "bad.pdf" << 2;
    QTest::newRow("negative category") << "bad.pdf" << -1;
    QTest::newRow("empty path") << "" << 0;
}

void TestReportSample::refusesBadInput()
{
    QFETCH(QString, name);
    QFETCH(int, category);
    const QString path = name.isEmpty() ? QString() : m_dir.filePath(name);
    Report report(nullptr, nullptr);
    QVERIFY(!ReportSample::createCustomizationSample(report, path, category,
                                                     ReportCustomization()));
    // A refused call must leave no file behind. With an empty path there is nothing to look for.
    if (!path.isEmpty())
        QVERIFY(!QFile::exists(path));
}

// Qt needs a GUI application object for fonts and text layout, which QTEST_GUILESS_MAIN would not
// create.
QTEST_MAIN(TestReportSample)
#include "tst_reportsample.moc"
