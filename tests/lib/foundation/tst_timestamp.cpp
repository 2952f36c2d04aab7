#include <QTest>

// Placeholder until the unit's tests are written.
class TestTimestamp : public QObject
{
    Q_OBJECT
};

QTEST_GUILESS_MAIN(TestTimestamp)
#include "tst_timestamp.moc"
