#include <QTest>

// Placeholder until the unit's tests are written.
class TestTelemetry : public QObject
{
    Q_OBJECT
};

QTEST_GUILESS_MAIN(TestTelemetry)
#include "tst_telemetry.moc"
