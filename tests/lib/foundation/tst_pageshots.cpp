#include <QTest>

class TestPageshots : public QObject
{
    Q_OBJECT
};

QTEST_GUILESS_MAIN(TestPageshots)
#include "tst_pageshots.moc"
