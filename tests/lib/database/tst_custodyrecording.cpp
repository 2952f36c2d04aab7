#include <QTest>

// Placeholder until the unit's tests are written.
class TestCustodyrecording : public QObject
{
    Q_OBJECT
};

QTEST_GUILESS_MAIN(TestCustodyrecording)
#include "tst_custodyrecording.moc"
