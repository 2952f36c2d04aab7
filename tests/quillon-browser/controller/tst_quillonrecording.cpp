#include <QtTest>

class TestQuillonRecording : public QObject
{
    Q_OBJECT
};

QTEST_MAIN(TestQuillonRecording)
#include "tst_quillonrecording.moc"
