#include <QTest>

// Placeholder until the unit's tests are written.
class TestFileinfo : public QObject
{
    Q_OBJECT
};

QTEST_GUILESS_MAIN(TestFileinfo)
#include "tst_fileinfo.moc"
