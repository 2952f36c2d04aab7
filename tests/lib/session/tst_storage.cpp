#include <QTest>

// Placeholder until the unit's tests are written.
class TestStorage : public QObject
{
    Q_OBJECT
};

QTEST_GUILESS_MAIN(TestStorage)
#include "tst_storage.moc"
