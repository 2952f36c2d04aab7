#include <QTest>

class TestQtdownload : public QObject
{
    Q_OBJECT
};

QTEST_GUILESS_MAIN(TestQtdownload)
#include "tst_qtdownload.moc"
