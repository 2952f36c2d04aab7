#include <QTest>

// Placeholder until the unit's tests are written.
class TestAcquisitiondatabase : public QObject
{
    Q_OBJECT
};

QTEST_GUILESS_MAIN(TestAcquisitiondatabase)
#include "tst_acquisitiondatabase.moc"
