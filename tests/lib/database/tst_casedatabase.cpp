#include <QTest>

// Placeholder until the unit's tests are written.
class TestCasedatabase : public QObject
{
    Q_OBJECT
};

QTEST_GUILESS_MAIN(TestCasedatabase)
#include "tst_casedatabase.moc"
