/*
 * Checks isPathInsideRoot and isSameFile against a real tree of folders, files and links under one
 * temporary directory. initTestCase builds that tree once, before any other test, and the tests
 * only query it, so the rows do not depend on their order. Each row gives names relative to the
 * temporary directory, which path() makes complete before the call. The working folder is the one
 * piece of process state that a test changes, and that test puts it back.
 */
#include "foundation/pathidentity.h"

#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Containment in the acquisition folder by file identity: links, "..", and
// letter case decide nothing by their text.
class TestPathIdentity : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void containment_data();
    void containment();
    void relativePathsAreFromTheWorkingFolder();
    void sameFile_data();
    void sameFile();

private:
    QString path(const QString &name) const { return m_dir.filePath(name); }
    // Lives as long as the test object and removes the whole tree when it is destroyed.
    QTemporaryDir m_dir;
};

// root/ (the acquisition) with Evidences/a.bin; outside/ with a link to root,
// a link to root/Evidences and a link to a.bin; ROOT/ a different folder whose
// name differs from root only by case.
void TestPathIdentity::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(putFile(path("root/Evidences/a.bin"), "a"));
    QVERIFY(putFile(path("outside/b.bin"), "b"));
    // Needs a file system that tells letter case apart; on another one this would be root itself,
    // and the row expecting ROOT/x.bin outside could not hold.
    QVERIFY(QDir().mkpath(path("ROOT")));
    QVERIFY(QFile::link(path("root"), path("outside/to-root")));
    QVERIFY(QFile::link(path("root/Evidences"), path("outside/to-evidences")));
    QVERIFY(QFile::link(path("root/Evidences/a.bin"), path("outside/to-a.bin")));
    QVERIFY(QFile::link(path("outside"), path("root/to-outside")));
}

void TestPathIdentity::containment_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("inside");
    QTest::newRow("the root itself") << "root" << true;
    QTest::newRow("a file below") << "root/Evidences/a.bin" << true;
    // The file has no identity of its own yet, so the answer has to come from a parent that
    // exists, here Evidences. The next row has two missing levels and must climb to root.
    QTest::newRow("a file not yet existing below") << "root/Evidences/new.bin" << true;
    QTest::newRow("below a missing folder below") << "root/new/deeper/x.bin" << true;
    QTest::newRow("a file outside") << "outside/b.bin" << false;
    QTest::newRow("a new file outside") << "outside/new.bin" << false;
    QTest::newRow("through a folder linked to the root") << "outside/to-root/x.bin" << true;
    QTest::newRow("through a folder linked below") << "outside/to-evidences/x.bin" << true;
    QTest::newRow("a link to a file below") << "outside/to-a.bin" << true;
    QTest::newRow("out through a link from the root") << "root/to-outside/x.bin" << false;
    // Cleaned as text this would be outside/x.bin. On disk the link leads to root/Evidences, whose
    // parent is root, so the path means root/x.bin.
    QTest::newRow("dot-dot after a link resolves on disk") << "outside/to-evidences/../x.bin"
                                                           << true;
    // The text starts with the root's name, yet the two steps up leave it and end at
    // outside/x.bin.
    QTest::newRow("dot-dot out of the root") << "root/Evidences/../../outside/x.bin" << false;
    QTest::newRow("a folder named like the root in other case") << "ROOT/x.bin" << false;
}

void TestPathIdentity::containment()
{
    QFETCH(QString, name);
    QFETCH(bool, inside);
    QCOMPARE(isPathInsideRoot(path(name), path("root")), inside);
}

void TestPathIdentity::relativePathsAreFromTheWorkingFolder()
{
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(path("outside")));
    const bool throughLink = isPathInsideRoot(QStringLiteral("to-root/new.bin"), path("root"));
    const bool plain = isPathInsideRoot(QStringLiteral("new.bin"), path("root"));
    // Restored before the results are checked, because a failing QVERIFY returns at once and would
    // leave the later tests in the wrong folder.
    QVERIFY(QDir::setCurrent(previous));
    QVERIFY(throughLink);
    QVERIFY(!plain);
    // An empty path, an empty root and a root that does not exist all give false.
    QVERIFY(!isPathInsideRoot(QString(), path("root")));
    QVERIFY(!isPathInsideRoot(path("root/x"), QString()));
    QVERIFY(!isPathInsideRoot(path("root/x"), path("missing-root")));
}

void TestPathIdentity::sameFile_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<bool>("same");
    QTest::newRow("itself") << "root/Evidences/a.bin" << "root/Evidences/a.bin" << true;
    QTest::newRow("through a link") << "root/Evidences/a.bin" << "outside/to-a.bin" << true;
    QTest::newRow("through a linked folder") << "root/Evidences/a.bin"
                                             << "outside/to-evidences/a.bin" << true;
    QTest::newRow("another file") << "root/Evidences/a.bin" << "outside/b.bin" << false;
    QTest::newRow("a file not yet existing") << "root/Evidences/a.bin" << "outside/new.bin"
                                             << false;
}

void TestPathIdentity::sameFile()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(bool, same);
    QCOMPARE(isSameFile(path(first), path(second)), same);
}

// Gives the tests a QCoreApplication without a GUI. The .moc file is included below because the
// Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestPathIdentity)
#include "tst_pathidentity.moc"
