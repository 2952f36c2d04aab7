#include <QTest>

class TestLocation : public QObject
{
    Q_OBJECT
};

QTEST_GUILESS_MAIN(TestLocation)
#include "tst_location.moc"
