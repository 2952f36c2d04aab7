/*
 * Runs a Qt Test class that declares no test slots.
 */
#include <QTest>

class TestAcquisitionarchive : public QObject
{
    Q_OBJECT
};

QTEST_GUILESS_MAIN(TestAcquisitionarchive)
#include "tst_acquisitionarchive.moc"
