#include <QTest>

// Placeholder until the unit's tests are written.
class TestEvidencereadconnection : public QObject
{
    Q_OBJECT
};

QTEST_GUILESS_MAIN(TestEvidencereadconnection)
#include "tst_evidencereadconnection.moc"
