#include <QTest>

// Placeholder until the unit's tests are written.
class TestNorvaqsqldatabase : public QObject
{
    Q_OBJECT
};

QTEST_GUILESS_MAIN(TestNorvaqsqldatabase)
#include "tst_norvaqsqldatabase.moc"
