#include <QTest>

// Placeholder until the unit's tests are written.
class TestAcquisition : public QObject
{
    Q_OBJECT
};

QTEST_GUILESS_MAIN(TestAcquisition)
#include "tst_acquisition.moc"
