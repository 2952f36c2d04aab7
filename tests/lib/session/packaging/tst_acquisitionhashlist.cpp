/*
 * Runs a Qt Test class that declares no test slots.
 */
#include <QTest>

class TestAcquisitionhashlist : public QObject
{
    Q_OBJECT
};

QTEST_GUILESS_MAIN(TestAcquisitionhashlist)
#include "tst_acquisitionhashlist.moc"
