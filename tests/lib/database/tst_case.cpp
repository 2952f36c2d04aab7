#include <QTest>

// Placeholder until the unit's tests are written.
class TestCase : public QObject
{
    Q_OBJECT
};

QTEST_GUILESS_MAIN(TestCase)
#include "tst_case.moc"
