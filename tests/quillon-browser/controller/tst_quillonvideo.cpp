#include <QtTest>

class TestQuillonVideo : public QObject
{
    Q_OBJECT
};

QTEST_MAIN(TestQuillonVideo)
#include "tst_quillonvideo.moc"
