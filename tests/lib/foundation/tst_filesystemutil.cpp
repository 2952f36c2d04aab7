#include <QTest>

// Placeholder until the unit's tests are written.
class TestFilesystemutil : public QObject
{
    Q_OBJECT
};

QTEST_GUILESS_MAIN(TestFilesystemutil)
#include "tst_filesystemutil.moc"
