/*
 * Checks the PDF report by writing small documents and reading them back, either as a rendered
 * image for fills or through PdfText for the words on a page. Report tests follow one order:
 * beginRun() with a writer and a page total, then the drawing calls, then endRun(), and after that
 * the file is opened. The header tests skip Report and call ReportPageFurniture directly, and the
 * last test searches a list of evidence without any PDF. Files go into one temporary folder shared
 * by the class, where each data row overwrites the file of the row before.
 */
#include "database/evidence.h"
#include "report/report.h"
#include "report/reportpagefurniture.h"
#include "foundation/systemvars.h"

#include "pdftext.h"
#include "reportfixture.h"

#include <QBuffer>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QtTest>

class TestReport : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    QString path(const QString &name) const { return m_dir.filePath(name); }

    // Page 1 rendered at a fixed size, for checking what was filled.
    static QImage render(const QString &file)
    {
        QPdfDocument document;
        document.load(file);
        // 595 by 842 is an A4 page in points, so one pixel stands for 1/72 inch and sample points
        // can be worked out from page positions.
        return document.render(0, QSize(595, 842));
    }

    // Accepts a range instead of one exact colour, so small rendering differences do not matter.
    // White fails on red, and black fails because blue must be above 60.
    static bool navyAt(const QImage &image, const QPoint &point)
    {
        const QColor color = image.pixelColor(point);
        return color.red() < 40 && color.green() < 60 && color.blue() > 60 && color.blue() < 130;
    }

private slots:
    void labelValueRowFills_data()
    {
        QTest::addColumn<bool>("bold");
        QTest::addColumn<bool>("valueFilled");
        // The label cell is filled in both rows, so the column describes the value cell alone.
        QTest::newRow("bold fills both cells") << true << true;
        QTest::newRow("plain fills the label cell") << false << false;
    }
    void labelValueRowFills()
    {
        QFETCH(bool, bold);
        QFETCH(bool, valueFilled);
        const QString file = path(QStringLiteral("fill.pdf"));
        Report report(nullptr, nullptr);
        QVERIFY(report.beginRun(new QPdfWriter(file), 1));
        report.ChageSize(12);
        // Six equal rows stack into one tall filled area, which keeps the sample height of 135
        // inside it without depending on the exact height of a row.
        for (int i = 0; i < 6; ++i)
            report.WriteLine(QStringLiteral("Label"), true, true, QString(),
                             Report::_tableHeadWidth, Qt::TextWrapAnywhere, bold);
        // The file is read while the report object still exists, so endRun() itself has to leave a
        // complete PDF.
        QVERIFY(report.endRun());
        const QImage page = render(file);
        // Rows start at 1800 units of 1200 per inch: about y = 120 at 72 dpi.
        QVERIFY(navyAt(page, QPoint(150, 135)));
        // x = 150 falls in the label cell and x = 450 in the value cell of the same row.
        QCOMPARE(navyAt(page, QPoint(450, 135)), valueFilled);
    }

    void rowsWrapAndStackWithoutLoss()
    {
        const QString file = path(QStringLiteral("rows.pdf"));
        Report report(nullptr, nullptr);
        QVERIFY(report.beginRun(new QPdfWriter(file), 1));
        report.ChageSize(12);
        // 600 characters without a blank cannot fit on one line, so the value has to be broken
        // inside the word. Finding it once as a whole shows that no character was dropped or
        // repeated at a break.
        const QString longValue = QString(600, QLatin1Char('x'));
        report.WriteLine(QStringLiteral("Short:"), false, true, longValue,
                         Report::_tableHeadWidth4, Qt::TextWrapAnywhere, false);
        report.WriteLine(QStringLiteral("c1"), QStringLiteral("c2"), QStringLiteral("c3"), 2000,
                         2000, 2000, false, Qt::TextWrapAnywhere, false, -1);
        report.WriteLine(QStringLiteral("d1"), QStringLiteral("d2"), QStringLiteral("d3"),
                         QStringLiteral("d4"), 1000, 1000, 1000, 1000, false,
                         Qt::TextWrapAnywhere, true);
        QVERIFY(report.endRun());
        const PdfText pdf(file);
        QCOMPARE(pdf.count(longValue), 1);
        // The three-cell and four-cell rows must follow each other directly, with cells in
        // left-to-right order, for this joined string to appear.
        QVERIFY(pdf.compactPage(0).contains(QStringLiteral("c1c2c3d1d2d3d4")));
    }

    void footerShowsPageAndWholeFooterText_data()
    {
        QTest::addColumn<QString>("footer");
        QTest::newRow("short") << QStringLiteral("A-20261121-101530123UTC");
        QTest::newRow("wider than the line") << QString(300, QLatin1Char('F'));
        QTest::newRow("empty") << QString();
    }
    void footerShowsPageAndWholeFooterText()
    {
        QFETCH(QString, footer);
        const QString file = path(QStringLiteral("footer.pdf"));
        Report report(nullptr, nullptr);
        // The total is given up front and printed as the 2 in "Page 1 of 2"; it has to agree with
        // the number of pages drawn.
        QVERIFY(report.beginRun(new QPdfWriter(file), 2));
        report.PrintHeadWithFooter(QStringLiteral("Acquisition Report"), QStringLiteral("App"),
                                   false, QString(), QString(), QString(), footer);
        // Only the flag differs from the first call; with true the heading goes onto a new page.
        report.PrintHeadWithFooter(QStringLiteral("Acquisition Report"), QStringLiteral("App"),
                                   true, QString(), QString(), QString(), footer);
        QVERIFY(report.endRun());
        const PdfText pdf(file);
        QCOMPARE(pdf.pageCount(), 2);
        QVERIFY(pdf.page(0).contains(QStringLiteral("Page 1 of 2")));
        QVERIFY(pdf.page(1).contains(QStringLiteral("Page 2 of 2")));
        // An empty footer has nothing to search for. For the long one the count is strict, because
        // QString counts overlapping matches: 301 letters in a row would give 2 instead of 1.
        if (!footer.isEmpty())
            QCOMPARE(pdf.compactPage(1).count(footer), 1);
    }

    void headerBandNames_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<QString>("shownTitle");
        QTest::addColumn<QString>("shownSubtitle");
        QTest::newRow("custom") << true << QStringLiteral("Firm") << QStringLiteral("Unit")
                                << QStringLiteral("Firm") << QStringLiteral("Unit");
        // Each empty text falls back on its own source: the title to the application title, the
        // subtitle to the web page.
        QTest::newRow("empty custom texts") << true << QString() << QString()
                                            << QStringLiteral("AppTitle")
                                            << QStringLiteral("www.site.test");
        QTest::newRow("disabled") << false << QStringLiteral("Firm") << QStringLiteral("Unit")
                                  << QStringLiteral("AppTitle")
                                  << QStringLiteral("www.site.test");
    }
    void headerBandNames()
    {
        QFETCH(bool, enabled);
        QFETCH(QString, title);
        QFETCH(QString, subtitle);
        QFETCH(QString, shownTitle);
        QFETCH(QString, shownSubtitle);
        // Shared by the whole process, so it is set before each drawing. The header must show the
        // address without its scheme, as the last check confirms.
        SystemVars::GetInstance()->wwwPage = QStringLiteral("https://www.site.test/");
        const QString file = path(QStringLiteral("header.pdf"));
        QPdfWriter writer(file);
        QPainter painter(&writer);
        ReportPageFurniture::drawReportHeader(painter, QRect(500, 500, 8000, 1200),
                                              {enabled, QString(), title, subtitle}, QImage(),
                                              QStringLiteral("AppTitle"),
                                              QStringLiteral("Evidence Report"),
                                              QStringLiteral("v.2.0"));
        // Ending the painter finishes the PDF, so this has to come before the file is read.
        painter.end();
        const PdfText pdf(file);
        // The header is laid out glyph by glyph; read it without white space.
        QVERIFY2(pdf.compactPage(0).contains(shownTitle), qPrintable(pdf.compactPage(0)));
        QVERIFY(pdf.compactPage(0).contains(shownSubtitle));
        QVERIFY(pdf.compactPage(0).contains(QStringLiteral("EvidenceReportv.2.0")));
        QVERIFY(!pdf.compactPage(0).contains(QStringLiteral("https://")));
    }

    void headerLogoChoiceAndSize_data()
    {
        QTest::addColumn<QString>("logo");
        QTest::addColumn<QSize>("expected");
        // Turns a plain red image into Base64 text of a PNG, the form in which headerLogo()
        // receives a custom logo.
        const auto encode = [](const QSize &size) {
            QImage image(size, QImage::Format_RGB32);
            image.fill(Qt::red);
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "PNG");
            return QString::fromLatin1(bytes.toBase64());
        };
        // 600 by 300 is reduced by 4 to 150 by 75 with its proportions kept, while the smaller
        // logo in the next row is not enlarged.
        QTest::newRow("large custom") << encode(QSize(600, 300)) << QSize(150, 75);
        QTest::newRow("small custom") << encode(QSize(100, 40)) << QSize(100, 40);
        QTest::newRow("undecodable") << QStringLiteral("bm90IGFuIGltYWdl") << QSize(20, 10);
        QTest::newRow("empty") << QString() << QSize(20, 10);
    }
    void headerLogoChoiceAndSize()
    {
        QFETCH(QString, logo);
        QFETCH(QSize, expected);
        // Its size differs from both custom logos, so the size of the result tells which image was
        // chosen.
        QImage fallback(20, 10, QImage::Format_RGB32);
        fallback.fill(Qt::blue);
        const QImage chosen =
            ReportPageFurniture::headerLogo({true, logo, QString(), QString()}, fallback);
        QCOMPARE(chosen.size(), expected);
    }

    void companionEvidenceIgnoresCase()
    {
        QObject owner;
        Evidence reference(&owner);
        reference.setUid(QStringLiteral("E-20261121-101530001UTC"));
        QList<QObject *> list;
        const auto add = [&](const QString &uid, const QString &type) {
            auto *evidence = new Evidence(&owner);
            evidence->setUid(uid);
            evidence->setType(type);
            list.append(evidence);
        };
        // Index 0 has the right type but another identifier, and index 1 the right identifier but
        // another type. Index 2 matches in both when case is ignored, and wins over the exact
        // match at index 3 because it comes first.
        add(QStringLiteral("E-20261121-101530002UTC"), QStringLiteral("Screenshot"));
        add(QStringLiteral("e-20261121-101530001utc"), QStringLiteral("Video"));
        add(QStringLiteral("e-20261121-101530001utc"), QStringLiteral("REGIONSHOT"));
        add(QStringLiteral("E-20261121-101530001UTC"), QStringLiteral("Screenshot"));
        // The result is an iterator into the list passed in, so the list must not change before it
        // is compared.
        const auto found = Report::findCompanionEvidence(
            list, reference, QStringLiteral("Screenshot"), QStringLiteral("Regionshot"));
        QCOMPARE(found - list.cbegin(), 2);
        reference.setUid(QStringLiteral("E-none"));
        QVERIFY(Report::findCompanionEvidence(list, reference, QStringLiteral("Screenshot"),
                                              QStringLiteral("Regionshot"))
                == list.cend());
    }
};

QTEST_MAIN(TestReport)
#include "tst_report.moc"
