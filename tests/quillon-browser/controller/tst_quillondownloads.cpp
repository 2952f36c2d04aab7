#include <QtTest>

class TestQuillonDownloads : public QObject
{
    Q_OBJECT
};

QTEST_MAIN(TestQuillonDownloads)
#include "tst_quillondownloads.moc"
