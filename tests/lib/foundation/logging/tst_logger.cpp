/*
 * Runs an empty Qt Test class without needing a GUI.
 */
#include <QTest>

class TestLogger : public QObject
{
    Q_OBJECT
};

QTEST_GUILESS_MAIN(TestLogger)
#include "tst_logger.moc"
