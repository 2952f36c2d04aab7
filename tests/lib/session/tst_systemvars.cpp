#include <QTest>

// Placeholder until the unit's tests are written.
class TestSystemvars : public QObject
{
    Q_OBJECT
};

QTEST_GUILESS_MAIN(TestSystemvars)
#include "tst_systemvars.moc"
