#include <QTest>

// Placeholder until the unit's tests are written.
class TestObjectbase : public QObject
{
    Q_OBJECT
};

QTEST_GUILESS_MAIN(TestObjectbase)
#include "tst_objectbase.moc"
