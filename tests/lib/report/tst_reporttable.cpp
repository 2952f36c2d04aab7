/*
 * Checks the layout of report tables: measuring rows, splitting those too tall for a page, scaling
 * a preview image and recognising video file names. Heights are measured against an in-memory
 * image with a font of fixed pixel size, and splitTableRowsForPage() changes the rows of the block
 * in place, so the tests inspect the same block afterwards. The preview test paints onto an image
 * and samples pixels.
 */
#include "report/reporttable.h"

#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QtTest>

class TestReportTable : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QImage m_device{2000, 2000, QImage::Format_RGB32};

    ReportTableBlock block() const
    {
        ReportTableBlock result;
        result.font = QFont(QStringLiteral("Carlito"));
        // A size in pixels, unlike one in points, does not depend on the resolution of the device.
        result.font.setPixelSize(40);
        return result;
    }

private slots:
    void rowHeightGrowsWithWrappedText()
    {
        ReportTableBlock table = block();
        const ReportTableRow shortRow{{QStringLiteral("a"), QStringLiteral("b")}, {0.5, 0.5}};
        const ReportTableRow longRow{{QStringLiteral("a"), QString(400, QLatin1Char('w'))},
                                     {0.5, 0.5}};
        const double one = ReportTable::tableRowHeight(table, shortRow, 1600, &m_device);
        const double many = ReportTable::tableRowHeight(table, longRow, 1600, &m_device);
        // A one-line row is the font's line height rounded up, plus 50 units of padding.
        QCOMPARE(one, std::ceil(double(QFontMetrics(table.font, &m_device).height())) + 50);
        // 400 letters in a cell of about 800 units need more than five lines. The padding is taken
        // off first, since it counts once per row and not once per line.
        QVERIFY(many > 5 * (one - 50));
        table.rows = {shortRow, longRow};
        QCOMPARE(ReportTable::tableBlockHeight(table, 1600, &m_device), one + many);
    }

    void tallMultiCellRowBecomesLabelledRows_data()
    {
        QTest::addColumn<int>("cells");
        QTest::newRow("four cells") << 4;
        QTest::newRow("five cells") << 5;
    }
    void tallMultiCellRowBecomesLabelledRows()
    {
        QFETCH(int, cells);
        ReportTableBlock table = block();
        ReportTableRow row;
        for (int i = 0; i < cells; ++i) {
            // The fourth cell alone makes the row taller than the 700 allowed, which causes the
            // whole row to be turned into one row per cell.
            row.cells.append(i == 3 ? QString(300, QLatin1Char('h')) : QString::number(i));
            row.widths.append(1.0 / cells);
        }
        table.rows = {row};
        ReportTable::splitTableRowsForPage(table, 1600, 700, &m_device);
        // There can be more rows than cells, because the long cell may itself be cut into several
        // pieces.
        QVERIFY(table.rows.size() >= cells);
        QCOMPARE(table.rows.at(0).cells, QStringList{QStringLiteral("Evidence number: 0")});
        QCOMPARE(table.rows.at(1).cells, QStringList{QStringLiteral("Evidence type: 1")});
        QVERIFY(table.rows.at(2).cells.first().startsWith(
            QStringLiteral("Evidence package filename: ")));
        // Labels exist for the first four cells; the fifth keeps just the blank that follows a
        // label.
        if (cells == 5)
            QCOMPARE(table.rows.last().cells.first(), QStringLiteral(" 4"));
        for (const ReportTableRow &piece : table.rows)
            QVERIFY(ReportTable::tableRowHeight(table, piece, 1600, &m_device) <= 700);
    }

    void tallCellIsCutAtLineEndsWithoutLoss()
    {
        ReportTableBlock table = block();
        QString text;
        for (int i = 0; i < 200; ++i)
            text += QStringLiteral("line %1 with words\r\n").arg(i);
        // This run has no line end or blank to cut at, so it has to be divided inside the word.
        text += QString(3000, QLatin1Char('z'));
        table.rows = {{{text}, {1.0}}};
        ReportTable::splitTableRowsForPage(table, 1600, 900, &m_device);
        QVERIFY(table.rows.size() > 5);
        QString joined;
        for (const ReportTableRow &piece : table.rows) {
            QCOMPARE(piece.widths, QList<double>{1.0});
            QVERIFY(ReportTable::tableRowHeight(table, piece, 1600, &m_device) <= 900);
            joined += piece.cells.first();
        }
        // The pieces must join without any separator, so a line end at a cut stays in one of them.
        // Line ends come back as a single newline.
        QCOMPARE(joined, QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    }

    void previewIsScaledIntoItsBox_data()
    {
        QTest::addColumn<double>("boxHeight");
        QTest::addColumn<bool>("drawn");
        QTest::newRow("box") << 3000.0 << true;
        // The padding of 50 uses up the whole box, so no image is drawn.
        QTest::newRow("box of 50") << 50.0 << false;
    }
    void previewIsScaledIntoItsBox()
    {
        QFETCH(double, boxHeight);
        QFETCH(bool, drawn);
        ReportTableBlock table = block();
        table.preview = QImage(4000, 1000, QImage::Format_RGB32);
        table.preview.fill(Qt::red);
        QImage canvas(9200, 3200, QImage::Format_RGB32);
        canvas.fill(Qt::white);
        QPainter painter(&canvas);
        ReportTable::drawTableBlock(table, painter, QRect(100, 100, 9000, 5000), boxHeight);
        painter.end();
        // 8950 by 2237.5, centred in the 3000 high box: from y = 100 + 381.25.
        QCOMPARE(canvas.pixelColor(4600, 100 + 1500) == QColor(Qt::red), drawn);
        // y = 400 lies above the image, which starts at about 481, so it stays white in both rows;
        // y = 500 just below is inside.
        QCOMPARE(canvas.pixelColor(4600, 100 + 300) == QColor(Qt::red), false);
        QCOMPARE(canvas.pixelColor(4600, 100 + 400) == QColor(Qt::red), drawn);
        QCOMPARE(canvas.pixelColor(140, 1600) == QColor(Qt::red), drawn);
    }

    void videoFileNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("video");
        QTest::newRow("upper MP4") << QStringLiteral("clip.MP4") << true;
        QTest::newRow("mixed webm") << QStringLiteral("clip.WebM") << true;
        // The suffix is taken after the last dot of the file name, so the dot in the folder name
        // has no effect.
        QTest::newRow("ts in folder") << QStringLiteral("a/b.c/stream.ts") << true;
        QTest::newRow("txt after mp4") << QStringLiteral("clip.mp4.txt") << false;
        QTest::newRow("no dot") << QStringLiteral("clip") << false;
        QTest::newRow("mp3") << QStringLiteral("song.mp3") << false;
    }
    void videoFileNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, video);
        QCOMPARE(ReportTable::isVideoFileName(name), video);
    }
};

// Fonts and font metrics need a GUI application, which the guiless variant does not create.
QTEST_MAIN(TestReportTable)
#include "tst_reporttable.moc"
