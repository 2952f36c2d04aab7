#include <QTest>

// Placeholder until the unit's tests are written.
class TestMetatables : public QObject
{
    Q_OBJECT
};

QTEST_GUILESS_MAIN(TestMetatables)
#include "tst_metatables.moc"
