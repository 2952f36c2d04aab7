#include <QTest>

// Placeholder until the unit's tests are written.
class TestRequestresponse : public QObject
{
    Q_OBJECT
};

QTEST_GUILESS_MAIN(TestRequestresponse)
#include "tst_requestresponse.moc"
