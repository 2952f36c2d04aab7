#include <QTest>

// Placeholder until the unit's tests are written.
class TestSessioninfo : public QObject
{
    Q_OBJECT
};

QTEST_GUILESS_MAIN(TestSessioninfo)
#include "tst_sessioninfo.moc"
