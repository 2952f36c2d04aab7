#include <QTest>

// Placeholder until the unit's tests are written.
class TestProxy : public QObject
{
    Q_OBJECT
};

QTEST_GUILESS_MAIN(TestProxy)
#include "tst_proxy.moc"
