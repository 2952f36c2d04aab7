#include <QtTest>

class TestQuillonPageSaves : public QObject
{
    Q_OBJECT
};

QTEST_MAIN(TestQuillonPageSaves)
#include "tst_quillonpagesaves.moc"
