#include <QTest>

// Placeholder until the unit's tests are written.
class TestActionaudit : public QObject
{
    Q_OBJECT
};

QTEST_GUILESS_MAIN(TestActionaudit)
#include "tst_actionaudit.moc"
