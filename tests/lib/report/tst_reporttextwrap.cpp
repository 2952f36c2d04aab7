#include "report/reporttextwrap.h"

#include <QFont>
#include <QFontMetrics>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QtTest>

// Line breaks of report cells, measured on a PDF writer in its device units
// in the report's body font.
class TestReportTextWrap : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    std::unique_ptr<QPdfWriter> m_writer;
    QFont m_font;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_writer = std::make_unique<QPdfWriter>(m_dir.filePath(QStringLiteral("w.pdf")));
        QFont::insertSubstitution(QStringLiteral("Calibri"), QStringLiteral("Carlito"));
        m_font = QFont(QStringLiteral("Calibri"));
        m_font.setPixelSize(168);
    }

    void wrap_data()
    {
        QTest::addColumn<QString>("text");
        // The cell's text width in em of the font: a value-row label, a narrow cell.
        QTest::addColumn<double>("ems");
        // How the lines join back to the text: by blanks, or by nothing where
        // a word wider than the line was broken.
        QTest::addColumn<QString>("joint");
        QTest::addColumn<int>("minimumLines");
        const QString label = QStringLiteral("Creation Time (selected time zone):");
        QTest::newRow("label in its cell") << label << 12.0 << QStringLiteral(" ") << 2;
        QTest::newRow("label in a narrow cell") << label << 5.0 << QStringLiteral(" ") << 4;
        QTest::newRow("fits") << QStringLiteral("Operator Name:") << 30.0 << QString() << 1;
        QTest::newRow("hash wider than the line") << QString(64, QLatin1Char('f')) << 10.0
                                                  << QString() << 2;
        QTest::newRow("column head") << QStringLiteral("Integrity Hash (SHA2_256)") << 7.0
                                     << QStringLiteral(" ") << 2;
    }
    void wrap()
    {
        QFETCH(QString, text);
        QFETCH(double, ems);
        QFETCH(QString, joint);
        QFETCH(int, minimumLines);
        const QFontMetrics metrics(m_font, m_writer.get());
        const int width = int(ems * m_font.pixelSize());
        const QStringList lines =
            ReportTextWrap::wrap(text, m_font, m_writer.get(), width).split(QLatin1Char('\n'));
        QVERIFY2(lines.size() >= minimumLines, qPrintable(lines.join(QLatin1Char('|'))));
        // Every break is a blank between words, unless a word alone is too wide.
        QCOMPARE(lines.join(joint), text);
        for (const QString &line : lines)
            QVERIFY2(metrics.horizontalAdvance(line) <= width, qPrintable(line));
    }

    // A long word after a short one starts its own line and is broken there.
    void longWordBreaksOnItsOwnLines()
    {
        const QString token = QString(300, QLatin1Char('q'));
        const QStringList lines = ReportTextWrap::wrap(QStringLiteral("URL: ") + token, m_font,
                                                       m_writer.get(), 20 * 168)
                                      .split(QLatin1Char('\n'));
        QVERIFY(lines.size() > 2);
        QCOMPARE(lines.first(), QStringLiteral("URL:"));
        QCOMPARE(lines.mid(1).join(QString()), token);
    }

    void forcedBreaksStay()
    {
        QCOMPARE(ReportTextWrap::wrap(QStringLiteral("Secure Only\r\nhttps://dns.test/q"),
                                      m_font, m_writer.get(), 100 * 168),
                 QStringLiteral("Secure Only\nhttps://dns.test/q"));
    }

    void wrapsOnlyWhenAsked_data()
    {
        QTest::addColumn<int>("flags");
        QTest::addColumn<bool>("wraps");
        QTest::newRow("words") << int(Qt::TextWordWrap) << true;
        QTest::newRow("anywhere") << int(Qt::TextWrapAnywhere) << true;
        QTest::newRow("single line") << int(Qt::AlignLeft | Qt::TextSingleLine) << false;
    }
    void wrapsOnlyWhenAsked()
    {
        QFETCH(int, flags);
        QFETCH(bool, wraps);
        QCOMPARE(ReportTextWrap::wraps(flags), wraps);
    }
};

QTEST_MAIN(TestReportTextWrap)
#include "tst_reporttextwrap.moc"
