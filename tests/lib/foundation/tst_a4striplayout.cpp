#include "foundation/a4striplayout.h"

#include "pdfpages.h"

#include <QImage>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QList<QColor> Colours{Qt::red, Qt::blue, Qt::green, Qt::magenta};

// One strip of each height given as a share of the page (1.0 = exactly one
// page), in the colours above, written at 72 dpi so that a page is a few
// hundred device pixels. Heights are rounded on the running total, so that
// shares adding up to whole pages fill them exactly.
bool writeStrips(const QString &path, const QList<qreal> &shares, int widthFactor)
{
    QPdfWriter writer(path);
    writer.setResolution(72);
    A4StripLayout layout(writer);
    const int pageWidth = writer.width();
    const int pageHeight = writer.height();
    qreal total = 0;
    int drawn = 0;
    for (int i = 0; i < shares.size(); ++i) {
        total += shares.at(i);
        const int bottom = qRound(total * pageHeight * widthFactor);
        QImage strip(pageWidth * widthFactor, bottom - drawn, QImage::Format_RGB32);
        drawn = bottom;
        strip.fill(Colours.at(i % Colours.size()));
        if (!layout.append(strip))
            return false;
    }
    return layout.finish();
}

} // namespace

class TestA4StripLayout : public QObject
{
    Q_OBJECT

private slots:
    void pages_data();
    void pages();
    void exactFitStartsNextStripOnNewPage();
    void nullImageIsRefused();
};

void TestA4StripLayout::pages_data()
{
    QTest::addColumn<QList<qreal>>("shares");
    QTest::addColumn<int>("widthFactor");
    QTest::addColumn<int>("pages");
    QTest::newRow("one short strip") << QList<qreal>{0.25} << 1 << 1;
    QTest::newRow("exactly one page") << QList<qreal>{1.0} << 1 << 1;
    QTest::newRow("exactly one page, scaled down") << QList<qreal>{1.0} << 2 << 1;
    // At a fifth of the size, a one-row strip and the rest of the page add up
    // to a hair over the page (842 points at 72 dpi): the rest still fits.
    QTest::newRow("rounding at the page's end")
        << QList<qreal>{1.0 / 4210, 1.0 - 1.0 / 4210} << 5 << 1;
    QTest::newRow("two strips filling one page") << QList<qreal>{0.75, 0.25} << 1 << 1;
    QTest::newRow("one row more") << QList<qreal>{0.75, 0.26} << 1 << 2;
    QTest::newRow("strip over three pages") << QList<qreal>{2.5} << 1 << 3;
    QTest::newRow("continued after a cut") << QList<qreal>{0.5, 0.75, 0.75} << 1 << 2;
}

void TestA4StripLayout::pages()
{
    QFETCH(QList<qreal>, shares);
    QFETCH(int, widthFactor);
    QFETCH(int, pages);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("strips.pdf");
    QVERIFY(writeStrips(path, shares, widthFactor));
    QCOMPARE(PdfPages(path).pageCount(), pages);
}

// The second strip ends exactly at the page's end: it stays whole there, and
// the third begins at the top of the next page rather than after a sliver.
void TestA4StripLayout::exactFitStartsNextStripOnNewPage()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("fit.pdf");
    QVERIFY(writeStrips(path, {0.6, 0.4, 0.3}, 1));
    const PdfPages pdf(path);
    QCOMPARE(pdf.pageCount(), 2);
    QVERIFY(PdfPages::near(pdf.colourAt(0, 0.3), Qt::red));
    QVERIFY(PdfPages::near(pdf.colourAt(0, 0.65), Qt::blue));
    QVERIFY(PdfPages::near(pdf.colourAt(0, 0.99), Qt::blue));
    QVERIFY(PdfPages::near(pdf.colourAt(1, 0.01), Qt::green));
    QVERIFY(PdfPages::near(pdf.colourAt(1, 0.28), Qt::green));
    QVERIFY(PdfPages::blank(pdf.colourAt(1, 0.35)));
}

void TestA4StripLayout::nullImageIsRefused()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("null.pdf");
    QPdfWriter writer(path);
    A4StripLayout layout(writer);
    QVERIFY(!layout.append(QImage()));
    QImage strip(100, 10, QImage::Format_RGB32);
    strip.fill(Qt::red);
    QVERIFY(layout.append(strip));
    QVERIFY(layout.finish());
    QVERIFY(!layout.append(strip));
    QCOMPARE(PdfPages(path).pageCount(), 1);
}

QTEST_MAIN(TestA4StripLayout)
#include "tst_a4striplayout.moc"
