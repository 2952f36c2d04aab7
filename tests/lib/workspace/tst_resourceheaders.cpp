#include <QTest>

class TestResourceheaders : public QObject
{
    Q_OBJECT
};

QTEST_GUILESS_MAIN(TestResourceheaders)
#include "tst_resourceheaders.moc"
