#include <QtTest>

class TestQuillonScreenshots : public QObject
{
    Q_OBJECT
};

QTEST_MAIN(TestQuillonScreenshots)
#include "tst_quillonscreenshots.moc"
