#include <QTest>

// Placeholder until the unit's tests are written.
class TestEvidencetables : public QObject
{
    Q_OBJECT
};

QTEST_GUILESS_MAIN(TestEvidencetables)
#include "tst_evidencetables.moc"
