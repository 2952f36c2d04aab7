/*
 * Tests two path functions against a temporary tree. initTestCase() builds real folders, a file
 * and two links once, and the folder test relies on them. The table-driven methods compare a
 * cleaned path with its expected form, and a folder request with its expected result and message.
 * A row may add folders to the shared tree, so a row for a missing folder needs a name that no
 * other row creates.
 */
#include "foundation/safedirectory.h"

#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

// Paths cleaned to one absolute form, and folders that are real directories,
// never links, whatever stands at their name.
class TestSafeDirectory : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void normalizedAbsolutePath_data();
    void normalizedAbsolutePath();
    void ensureSafeDirectory_data();
    void ensureSafeDirectory();

private:
    QString path(const QString &name) const { return m_dir.filePath(name); }
    QTemporaryDir m_dir;
};

// acq/Evidences/ a folder; outside/ with b.bin and a link to acq; a dangling
// link in acq/Evidences.
void TestSafeDirectory::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(QDir().mkpath(path("acq/Evidences")));
    QVERIFY(putFile(path("outside/b.bin"), "b"));
    QVERIFY(QFile::link(path("acq"), path("outside/to-acq")));
    QVERIFY(QFile::link(path("outside/gone.bin"), path("acq/Evidences/dangling.bin")));
}

void TestSafeDirectory::normalizedAbsolutePath_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("normalized");
    QTest::newRow("empty") << "" << "";
    QTest::newRow("blank") << " \t" << "";
    QTest::newRow("clean") << "/a/b" << "/a/b";
    // The single dot goes, b and the two dots cancel out, the doubled slash becomes one and the
    // trailing slash is dropped.
    QTest::newRow("dots") << "/a/./b/../c//d/" << "/a/c/d";
    QTest::newRow("relative") << "x/../y" << QDir::currentPath() + "/y";
}

void TestSafeDirectory::normalizedAbsolutePath()
{
    QFETCH(QString, path);
    QFETCH(QString, normalized);
    // The leading :: is needed, because inside this method its own name would hide the free
    // function.
    QCOMPARE(::normalizedAbsolutePath(path), normalized);
}

void TestSafeDirectory::ensureSafeDirectory_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("create");
    QTest::addColumn<QString>("error"); // "%1" is the path; empty: safe
    QTest::newRow("existing") << "acq/Evidences" << false << "";
    QTest::newRow("created with its parents") << "made/a/b" << true << "";
    QTest::newRow("missing, not created")
        << "missing" << false << "Unsafe or invalid directory: %1";
    QTest::newRow("link to a folder") << "outside/to-acq" << true
                                      << "Unsafe or invalid directory: %1";
    QTest::newRow("a file") << "outside/b.bin" << true << "Unsafe or invalid directory: %1";
    QTest::newRow("dangling link") << "acq/Evidences/dangling.bin" << true
                                   << "Unsafe or invalid directory: %1";
    // b.bin is a regular file and cannot be a parent, so the failure comes from the creation step
    // and has its own message.
    QTest::newRow("below a file") << "outside/b.bin/sub" << true
                                  << "Could not create directory: %1";
}

void TestSafeDirectory::ensureSafeDirectory()
{
    QFETCH(QString, name);
    QFETCH(bool, create);
    QFETCH(QString, error);
    // A filler that must be gone afterwards: success has to empty the reason, not just leave it
    // alone.
    QString reason = QStringLiteral("not set");
    QCOMPARE(::ensureSafeDirectory(path(name), create, &reason), error.isEmpty());
    QCOMPARE(reason, error.isEmpty() ? QString() : error.arg(path(name)));
    // Not through the dangling link either.
    QVERIFY(!QFileInfo::exists(path("outside/gone.bin")));
}

QTEST_GUILESS_MAIN(TestSafeDirectory)
#include "tst_safedirectory.moc"
