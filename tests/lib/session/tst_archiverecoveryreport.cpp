#include <QTest>

// Placeholder until the unit's tests are written.
class TestArchiveRecoveryReport : public QObject
{
    Q_OBJECT
};

QTEST_GUILESS_MAIN(TestArchiveRecoveryReport)
#include "tst_archiverecoveryreport.moc"
