#include <QTest>

// Placeholder until the unit's tests are written.
class TestUtil : public QObject
{
    Q_OBJECT
};

QTEST_GUILESS_MAIN(TestUtil)
#include "tst_util.moc"
