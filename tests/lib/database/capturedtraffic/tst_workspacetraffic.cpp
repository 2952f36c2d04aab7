#include <QTest>

class TestWorkspacetraffic : public QObject
{
    Q_OBJECT
};

QTEST_GUILESS_MAIN(TestWorkspacetraffic)
#include "tst_workspacetraffic.moc"
