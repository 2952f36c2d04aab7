/*
 * Runs an empty Qt Test class with no GUI application.
 */
#include <QTest>

class TestLoggersio : public QObject
{
    Q_OBJECT
};

QTEST_GUILESS_MAIN(TestLoggersio)
#include "tst_loggersio.moc"
