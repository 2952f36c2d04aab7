#include <QtTest>

class TestQuillonSecureDownload : public QObject
{
    Q_OBJECT
};

QTEST_MAIN(TestQuillonSecureDownload)
#include "tst_quillonsecuredownload.moc"
