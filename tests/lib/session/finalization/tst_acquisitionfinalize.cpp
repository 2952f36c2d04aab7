/*
 * Runs a Qt Test class that declares no test slots.
 */
#include <QTest>

class TestAcquisitionfinalize : public QObject
{
    Q_OBJECT
};

QTEST_GUILESS_MAIN(TestAcquisitionfinalize)
#include "tst_acquisitionfinalize.moc"
