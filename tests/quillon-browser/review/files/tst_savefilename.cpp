/*
 * Table test of sanitizeSaveFileName: QTest fills the table from the _data slot, then runs
 * sanitizes once per row and compares the whole returned string. Replacement, trimming, the
 * fallback and the length limit are therefore checked together, and a row can exercise several of
 * them.
 */
#include "review/files/savefilename.h"

#include <QTest>

// Proposed save names from outside text: never a path, never empty.
class TestSaveFileName : public QObject
{
    Q_OBJECT

private slots:
    void sanitizes_data();
    void sanitizes();
};

void TestSaveFileName::sanitizes_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("fallback");
    QTest::addColumn<QString>("result");
    QTest::newRow("plain") << "report.pdf" << "download" << "report.pdf";
    QTest::newRow("empty") << "" << "download" << "download";
    QTest::newRow("forbidden characters")
        << "a<b>c:d\"e/f\\g|h?i*j.txt" << "download" << "a_b_c_d_e_f_g_h_i_j.txt";
    // Each control character becomes one underscore, as the forbidden ones do. The hex escape ends
    // at the dot, which is no hex digit.
    QTest::newRow("control characters") << QString("a\nb\tc\x01.txt") << "download"
                                        << "a_b_c_.txt";
    QTest::newRow("dot-dot") << ".." << "response-body.bin" << "response-body.bin";
    QTest::newRow("dots and blanks only") << ". . ." << "download" << "download";
    QTest::newRow("trailing dots and blanks") << "name. . " << "download" << "name";
    QTest::newRow("leading dots kept") << ".profile" << "download" << ".profile";
    QTest::newRow("a path becomes one name") << "../../etc/passwd" << "download"
                                             << ".._.._etc_passwd";
    QTest::newRow("Windows device name kept") << "CON" << "download" << "CON";
    QTest::newRow("fallback used for an empty name, sanitised too")
        << "" << "a/b" << "a_b";
    const QString x300(300, QLatin1Char('x'));
    QTest::newRow("long name cut to 255") << x300 << "download" << QString(255, QLatin1Char('x'));
    // The suffix counts towards the limit: 251 + 4 = 255.
    QTest::newRow("long name keeps the fallback's suffix")
        << x300 << "response-body.bin" << QString(251, QLatin1Char('x')) + ".bin";
    const QString pair = QString::fromUtf8("\xF0\x9F\x98\x80");
    // The pair fills UTF-16 units 254 and 255. A plain cut at 255 would keep its first half, so
    // 254 units remain.
    QTest::newRow("cut never splits a surrogate pair")
        << QString(254, QLatin1Char('x')) + pair + x300 << "download"
        << QString(254, QLatin1Char('x'));
    // The cut at 255 leaves 250 letters and five dots, so trimming must also happen after the cut.
    QTest::newRow("cut ending in dots and blanks")
        << QString(250, QLatin1Char('x')) + QString(10, QLatin1Char('.')) + x300 << "download"
        << QString(250, QLatin1Char('x'));
}

void TestSaveFileName::sanitizes()
{
    QFETCH(QString, name);
    QFETCH(QString, fallback);
    QFETCH(QString, result);
    QCOMPARE(sanitizeSaveFileName(name, fallback), result);
}

QTEST_GUILESS_MAIN(TestSaveFileName)
#include "tst_savefilename.moc"
