/*
 * Runs a Qt Test class that declares no test functions.
 */
#include <QTest>

class TestResponsedump : public QObject
{
    Q_OBJECT
};

QTEST_GUILESS_MAIN(TestResponsedump)
#include "tst_responsedump.moc"
