/*
 * Checks the path rules that restoring case files relies on: which archive paths count as lying in
 * the case files folder, which real paths are free of links, and that a move does not overwrite.
 * The first rule works on text alone, the others on files and links made in temporary folders.
 */
#include "cases/caseimport/casefilespaths.h"

#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// The case-files folder test on archive paths and the safety tests on real
// folders with links and files in the way.
class TestCaseFilesPaths : public QObject
{
    Q_OBJECT

private slots:
    void startsInCaseFilesFolder_data();
    void startsInCaseFilesFolder();
    void safePaths_data();
    void safePaths();
    void movesOnlyOntoFreeNames();

private:
    QTemporaryDir m_dir;
};

void TestCaseFilesPaths::startsInCaseFilesFolder_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("inFiles");
    // The first segment that counts decides, after drive prefix, empty segments and dots are
    // skipped. Letter case and trailing dots or blanks are ignored, so "files. . " is files.
    // "A-1/files/a.zip" is false because files comes second.
    const QList<std::pair<const char *, bool>> rows{
        {"files/a.zip", true},   {"Files/a.zip", true},      {"FILES", true},
        {"./files/a.zip", true}, {"../files/a.zip", true},   {"//files//a.zip", true},
        {"C:files/a.zip", true}, {"C:/files/a.zip", true},   {"files. . /a.zip", true},
        {"filesx/a.zip", false}, {"A-1/files/a.zip", false}, {"", false},
        {"./..", false},         {"file/a.zip", false},      {"x:", false}};
    for (const auto &[path, inFiles] : rows)
        QTest::newRow(path) << QString::fromUtf8(path) << inFiles;
}

void TestCaseFilesPaths::startsInCaseFilesFolder()
{
    QFETCH(QString, path);
    QFETCH(bool, inFiles);
    // The slot has the same name as the function under test and would hide it; the leading ::
    // picks the free function.
    QCOMPARE(::startsInCaseFilesFolder(path), inFiles);
}

void TestCaseFilesPaths::safePaths_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("safeDirectory");
    QTest::addColumn<bool>("safeFile");
    // The tree lives in a member, because this slot ends before the rows run and a local folder
    // would be deleted by then.
    QVERIFY(putFile(m_dir.filePath("case/files/a.zip"), "a"));
    QVERIFY(QFile::link(m_dir.filePath("case"), m_dir.filePath("linked")));
    QVERIFY(QFile::link(m_dir.filePath("case/files/a.zip"), m_dir.filePath("case/b.zip")));
    QTest::newRow("folder") << m_dir.filePath("case/files") << true << false;
    // Folders that do not exist yet pass, so a caller can check a target before creating it. A
    // file has to exist to pass.
    QTest::newRow("folders yet to come") << m_dir.filePath("case/new/newer") << true << false;
    QTest::newRow("file") << m_dir.filePath("case/files/a.zip") << false << true;
    QTest::newRow("below a file") << m_dir.filePath("case/files/a.zip/x") << false << false;
    QTest::newRow("link to a folder") << m_dir.filePath("linked") << false << false;
    QTest::newRow("below a link") << m_dir.filePath("linked/files") << false << false;
    QTest::newRow("file below a link") << m_dir.filePath("linked/files/a.zip") << false << false;
    QTest::newRow("link to a file") << m_dir.filePath("case/b.zip") << false << false;
}

void TestCaseFilesPaths::safePaths()
{
    QFETCH(QString, path);
    QFETCH(bool, safeDirectory);
    QFETCH(bool, safeFile);
    QCOMPARE(isSafeDirectory(path), safeDirectory);
    QCOMPARE(isSafeRegularFile(path), safeFile);
}

void TestCaseFilesPaths::movesOnlyOntoFreeNames()
{
    QTemporaryDir dir;
    QVERIFY(putFile(dir.filePath("from"), "new"));
    QVERIFY(putFile(dir.filePath("taken"), "kept"));
    // An existence check follows the link, finds no target and would call this name free, though
    // an entry already occupies it.
    QVERIFY(QFile::link(dir.filePath("nowhere"), dir.filePath("dangling")));
    QVERIFY(!moveWithoutReplacing(dir.filePath("from"), dir.filePath("taken")));
    QVERIFY(!moveWithoutReplacing(dir.filePath("from"), dir.filePath("dangling")));
    QCOMPARE(readFile(dir.filePath("taken")), QByteArray("kept"));
    // This also shows that the two refused moves left the source in place.
    QVERIFY(moveWithoutReplacing(dir.filePath("from"), dir.filePath("free")));
    QCOMPARE(readFile(dir.filePath("free")), QByteArray("new"));
    QVERIFY(!QFile::exists(dir.filePath("from")));
}

QTEST_GUILESS_MAIN(TestCaseFilesPaths)
#include "tst_casefilespaths.moc"
