#include <QTest>

class TestPackagingendtoend : public QObject
{
    Q_OBJECT
};

QTEST_GUILESS_MAIN(TestPackagingendtoend)
#include "tst_packagingendtoend.moc"
