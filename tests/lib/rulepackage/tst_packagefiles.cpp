/*
 * Checks reading, path checking and writing of package files against a real temporary folder that
 * holds links, a named pipe and files around a size limit. Before each test function, and before
 * each data row, init() builds that folder afresh, so a test may change it freely. Rows carry
 * relative paths because the data functions run before init(); path() completes them inside the
 * test.
 */
#include "filesizelimit.h"
#include "rulepackage/packagefiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

// A failed check here returns only from this helper; the test is marked as failed but its caller
// goes on.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Gives empty bytes for a file that cannot be opened too, so compare only with content that is not
// empty.
QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// A folder laid out with the things that package files must not be reached
// through: "plain/" holds files, "linked" is a link to it, "file" is a file
// and "fifo" a named pipe.
class TestPackageFiles : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void readBounded_data();
    void readBounded();
    void noLinkedAncestor_data();
    void noLinkedAncestor();
    void relativePathAgainstCurrentFolder();
    void linkOrJunction();
    void writeReplacesAtomically();
    void writeRefusesLinkTarget();
    void failedWriteKeepsOldFile();

private:
    QString path(const QString &relative) const { return m_dir->filePath(relative); }

    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestPackageFiles::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QVERIFY(QDir(m_dir->path()).mkpath("plain/deeper"));
    QVERIFY(QFile::link(path("plain"), path("linked")));
    // readBounded() passes 65536 as its maximum: this file just fits and the next is one byte too
    // long.
    writeFile(path("plain/full"), QByteArray(65536, 'a'));
    writeFile(path("plain/over"), QByteArray(65537, 'b'));
    writeFile(path("plain/empty"), QByteArray());
    writeFile(path("file"), "x");
    QVERIFY(QFile::link(path("plain/full"), path("plain/link")));
    QVERIFY(mkfifo(QFile::encodeName(path("fifo")).constData(), 0600) == 0);
}

void TestPackageFiles::readBounded_data()
{
    QTest::addColumn<QString>("relative");
    QTest::addColumn<int>("size"); // -1: refused

    QTest::newRow("at the maximum") << "plain/full" << 65536;
    QTest::newRow("one byte over") << "plain/over" << -1;
    QTest::newRow("empty file") << "plain/empty" << 0;
    QTest::newRow("missing") << "plain/none" << -1;
    QTest::newRow("folder") << "plain/deeper" << -1;
    QTest::newRow("link to a file") << "plain/link" << -1;
    QTest::newRow("through a linked folder") << "linked/full" << -1;
    // Opening a pipe for reading normally waits for a writer, and none exists here, so a plain
    // open would hang the test.
    QTest::newRow("named pipe") << "fifo" << -1;
}

void TestPackageFiles::readBounded()
{
    QFETCH(QString, relative);
    QFETCH(int, size);
    const QByteArray bytes = readBoundedFile(path(relative), 65536);
    // A refusal is seen as empty bytes, just like an empty file: qMax(-1, 0) gives 0.
    QCOMPARE(bytes.size(), qMax(size, 0));
    if (size > 0)
        QCOMPARE(bytes, contentOf(path(relative)));
}

void TestPackageFiles::noLinkedAncestor_data()
{
    QTest::addColumn<QString>("relative");
    QTest::addColumn<bool>("plain");

    QTest::newRow("existing folder") << "plain/deeper" << true;
    QTest::newRow("new folder under a plain one") << "plain/new" << true;
    // None of new, a and b exists, so the answer has to come from plain, the nearest folder that
    // does.
    QTest::newRow("new chain under a plain one") << "plain/new/a/b" << true;
    QTest::newRow("linked folder itself") << "linked" << false;
    QTest::newRow("below a linked folder") << "linked/deeper" << false;
    QTest::newRow("new below a linked folder") << "linked/new/a" << false;
    QTest::newRow("existing file") << "file" << false;
    QTest::newRow("below an existing file") << "file/new" << false;
}

void TestPackageFiles::noLinkedAncestor()
{
    QFETCH(QString, relative);
    QFETCH(bool, plain);
    QCOMPARE(pathHasNoLinkedAncestor(path(relative)), plain);
}

void TestPackageFiles::relativePathAgainstCurrentFolder()
{
    // The current folder belongs to the whole process, so the results are kept and it is restored
    // before they are checked: a failing QVERIFY returns at once.
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_dir->path()));
    const bool plain = pathHasNoLinkedAncestor("plain/new/a");
    const bool linked = pathHasNoLinkedAncestor("linked/new");
    const bool belowFile = pathHasNoLinkedAncestor("file/new");
    QVERIFY(QDir::setCurrent(previous));
    QVERIFY(plain);
    QVERIFY(!linked);
    QVERIFY(!belowFile);
    QVERIFY(pathHasNoLinkedAncestor("/"));
}

void TestPackageFiles::linkOrJunction()
{
    QVERIFY(isLinkOrJunction(QFileInfo(path("linked"))));
    QVERIFY(isLinkOrJunction(QFileInfo(path("plain/link"))));
    // QFileInfo::exists() follows links and is false here, so a link must be recognised without
    // relying on its target.
    QVERIFY(QFile::link(path("nowhere"), path("dangling")));
    QVERIFY(isLinkOrJunction(QFileInfo(path("dangling"))));
    QVERIFY(!isLinkOrJunction(QFileInfo(path("plain"))));
    QVERIFY(!isLinkOrJunction(QFileInfo(path("file"))));
}

void TestPackageFiles::writeReplacesAtomically()
{
    QVERIFY(writeFileAtomically(path("plain/new.json"), "first"));
    QCOMPARE(contentOf(path("plain/new.json")), QByteArray("first"));
    QVERIFY(writeFileAtomically(path("plain/new.json"), "second"));
    QCOMPARE(contentOf(path("plain/new.json")), QByteArray("second"));
    QCOMPARE(QDir(path("plain")).entryList(QDir::Files).count("new.json"), 1);
    QVERIFY(!writeFileAtomically(path("plain/none/new.json"), "x"));
}

void TestPackageFiles::writeRefusesLinkTarget()
{
    QVERIFY(!writeFileAtomically(path("plain/link"), "replaced"));
    QVERIFY(QFileInfo(path("plain/link")).isSymLink());
    QCOMPARE(contentOf(path("plain/full")), QByteArray(65536, 'a'));
    // Writing through this link would create its missing target, which the last check rules out.
    QVERIFY(QFile::link(path("plain/not-yet"), path("plain/dangling")));
    QVERIFY(!writeFileAtomically(path("plain/dangling"), "x"));
    QVERIFY(!QFileInfo::exists(path("plain/not-yet")));
}

void TestPackageFiles::failedWriteKeepsOldFile()
{
    writeFile(path("plain/package.zip"), "old package");
    bool written = true;
    {
        // The 4096 bytes exceed the limit of 1024, so the write has to fail. The block ends the
        // limit's life before the checks below.
        FileSizeLimit limit(1024);
        QVERIFY(limit.active());
        written = writeFileAtomically(path("plain/package.zip"), QByteArray(4096, 'n'));
    }
    QVERIFY(!written);
    QCOMPARE(contentOf(path("plain/package.zip")), QByteArray("old package"));
    // Hidden files are listed too, so a temporary file left behind with package in its name would
    // raise the count to 2.
    QCOMPARE(QDir(path("plain")).entryList(QDir::Files | QDir::Hidden).filter("package").size(), 1);
}

QTEST_GUILESS_MAIN(TestPackageFiles)
#include "tst_packagefiles.moc"
