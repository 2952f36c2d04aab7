#include <QTest>

// Placeholder until the unit's tests are written.
class TestNetworkutil : public QObject
{
    Q_OBJECT
};

QTEST_GUILESS_MAIN(TestNetworkutil)
#include "tst_networkutil.moc"
