#include <QTest>

// Placeholder until the unit's tests are written.
class TestSimplecrypt : public QObject
{
    Q_OBJECT
};

QTEST_GUILESS_MAIN(TestSimplecrypt)
#include "tst_simplecrypt.moc"
