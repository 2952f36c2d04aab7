#include "testfiles.h"

#include "foundation/folderwritecheck.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

// Folders that the system refuses to write whoever asks, root included; the
// read-only and full ones are in the case manager's tests, on mounts.
class TestFolderWriteCheck : public QObject
{
    Q_OBJECT

private slots:
    void problem_data();
    void problem();
    void messageNamesFolderAndCause();
};

void TestFolderWriteCheck::problem_data()
{
    QTest::addColumn<QString>("folder"); // inside the test's folder, which holds "file"
    QTest::addColumn<QString>("expected");
    QTest::newRow("existing") << "" << "";
    QTest::newRow("missing, made") << "made/below" << "";
    QTest::newRow("a file in its place") << "file" << "Not a directory";
    QTest::newRow("under a file") << "file/below" << "Not a directory";
}

// Nothing is left of the check but the folders it made.
void TestFolderWriteCheck::problem()
{
    QFETCH(QString, folder);
    QFETCH(QString, expected);
    QTemporaryDir root;
    QVERIFY(root.isValid());
    QVERIFY(putFile(root.filePath("file"), "a file"));
    const QString path = folder.isEmpty() ? root.path() : root.filePath(folder);

    QCOMPARE(FolderWriteCheck::problem(path), expected);

    if (expected.isEmpty())
        QCOMPARE(QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 folder.isEmpty() ? QStringList{"file"} : QStringList());
    QCOMPARE(readFile(root.filePath("file")), QByteArray("a file"));
}

void TestFolderWriteCheck::messageNamesFolderAndCause()
{
    QCOMPARE(FolderWriteCheck::message("/media/cases", "Read-only file system"),
             QString("The folder /media/cases cannot be written: Read-only file system. Please "
                     "check the folder, or choose another data folder in the settings."));
}

QTEST_GUILESS_MAIN(TestFolderWriteCheck)

#include "tst_folderwritecheck.moc"
