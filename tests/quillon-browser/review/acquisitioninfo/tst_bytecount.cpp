#include "review/acquisitioninfo/bytecount.h"

#include <QLocale>
#include <QTest>

#include <limits>

namespace {
constexpr qint64 Largest = std::numeric_limits<qint64>::max();
}

class TestByteCount : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { QLocale::setDefault(QLocale::system()); }

    void text_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("expected");

        struct Case
        {
            qint64 bytes;
            const char *english;
            const char *german;
            const char *ungrouped;
        };
        const Case cases[] = {
            {-1, "0 B", "0 B", "0 B"},
            {0, "0 B", "0 B", "0 B"},
            {1023, "1023 B", "1023 B", "1023 B"},
            {1024, "1.0 KiB", "1,0 KiB", "1.0 KiB"},
            {1536, "1.5 KiB", "1,5 KiB", "1.5 KiB"},
            // Below 10 before rounding: one decimal.
            {10239, "10.0 KiB", "10,0 KiB", "10.0 KiB"},
            {10240, "10 KiB", "10 KiB", "10 KiB"},
            // The unit is chosen before rounding.
            {1048575, "1,024 KiB", "1.024 KiB", "1024 KiB"},
            {1048576, "1.0 MiB", "1,0 MiB", "1.0 MiB"},
            {qint64(5) << 30, "5.0 GiB", "5,0 GiB", "5.0 GiB"},
            {qint64(3) << 40, "3.0 TiB", "3,0 TiB", "3.0 TiB"},
            // PiB is the largest unit.
            {qint64(1) << 60, "1,024 PiB", "1.024 PiB", "1024 PiB"},
            {Largest, "8,192 PiB", "8.192 PiB", "8192 PiB"},
        };
        for (const Case &c : cases) {
            const QByteArray bytes = QByteArray::number(c.bytes);
            QTest::newRow(("en " + bytes).constData()) << "en_US" << c.bytes << c.english;
            QTest::newRow(("de " + bytes).constData()) << "de_DE" << c.bytes << c.german;
            QTest::newRow(("C " + bytes).constData()) << "C" << c.bytes << c.ungrouped;
        }
    }

    void text()
    {
        QFETCH(QString, locale);
        QFETCH(qint64, bytes);
        QFETCH(QString, expected);
        QLocale::setDefault(QLocale(locale));
        QCOMPARE(ByteCount::text(bytes), expected);
    }

    void saturatingAdd_data()
    {
        QTest::addColumn<qint64>("sum");
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("plain") << qint64(10) << qint64(5) << qint64(15);
        QTest::newRow("empty file") << qint64(10) << qint64(0) << qint64(10);
        QTest::newRow("negative size") << qint64(10) << qint64(-4) << qint64(10);
        QTest::newRow("reaches the largest") << Largest - 5 << qint64(5) << Largest;
        QTest::newRow("one past the largest") << Largest - 5 << qint64(6) << Largest;
        QTest::newRow("held at the largest") << Largest << Largest << Largest;
    }

    void saturatingAdd()
    {
        QFETCH(qint64, sum);
        QFETCH(qint64, bytes);
        QFETCH(qint64, expected);
        QCOMPARE(ByteCount::saturatingAdd(sum, bytes), expected);
    }
};

QTEST_GUILESS_MAIN(TestByteCount)
#include "tst_bytecount.moc"
