#include <QTest>

// Placeholder until the unit's tests are written.
class TestHash : public QObject
{
    Q_OBJECT
};

QTEST_GUILESS_MAIN(TestHash)
#include "tst_hash.moc"
