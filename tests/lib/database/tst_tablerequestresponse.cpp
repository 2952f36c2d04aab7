#include <QTest>

// Placeholder until the unit's tests are written.
class TestTablerequestresponse : public QObject
{
    Q_OBJECT
};

QTEST_GUILESS_MAIN(TestTablerequestresponse)
#include "tst_tablerequestresponse.moc"
