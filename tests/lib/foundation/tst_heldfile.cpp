/*
 * Checks that a file opened through openBound is tied to the file itself and not to its name. An
 * identity text tells whether two handles lead to the same unchanged file, and removeHeld deletes
 * a name if it still leads to the open file. The tests that open and remove work in folders of
 * their own, so a listing shows whatever was left behind.
 */
#include "foundation/heldfile.h"

#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestHeldFile : public QObject
{
    Q_OBJECT

private slots:
    void identityFollowsTheFile();
    void opensOnlyRegularFilesUnlinked_data();
    void opensOnlyRegularFilesUnlinked();
    void removesTheHeldFile();
    void keepsAFileSwappedInUnderTheName();

private:
    QTemporaryDir m_dir;
};

// Same file, same text; a rewrite or another file gives another one.
void TestHeldFile::identityFollowsTheFile()
{
    const QString path = writeTestFile(m_dir, QStringLiteral("a.txt"), "first");
    // Same bytes as a.txt, so an identity built from the content alone would fail the test.
    const QString other = writeTestFile(m_dir, QStringLiteral("b.txt"), "first");
    QFile first(path);
    QFile again(path);
    QFile second(other);
    QVERIFY(first.open(QIODevice::ReadOnly) && again.open(QIODevice::ReadOnly)
            && second.open(QIODevice::ReadOnly));
    const QString identity = HeldFile::identity(first);
    // Four colons mean five fields.
    QCOMPARE(identity.count(QLatin1Char(':')), 4);
    QCOMPARE(HeldFile::identity(again), identity);
    QVERIFY(HeldFile::identity(second) != identity);
    // The file grows from 5 to 17 bytes, so the two states differ in size and not just in their
    // time stamps.
    QVERIFY(writeFile(path, "rewritten, longer"));
    // This handle was opened before the rewrite, so the identity has to be read afresh on each
    // call and not kept from the open.
    QVERIFY(HeldFile::identity(first) != identity);
    // A QFile that was never opened has no identity, even though its path exists.
    QVERIFY(HeldFile::identity(QFile(path)).isEmpty());
}

void TestHeldFile::opensOnlyRegularFilesUnlinked_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<bool>("opens");
    QTest::newRow("regular file") << QStringLiteral("plain.txt") << true;
    QTest::newRow("link to it") << QStringLiteral("link.txt") << false;
    QTest::newRow("folder") << QStringLiteral("folder") << false;
    QTest::newRow("missing") << QStringLiteral("none.txt") << false;
}

void TestHeldFile::opensOnlyRegularFilesUnlinked()
{
    QFETCH(QString, entry);
    QFETCH(bool, opens);
    QTemporaryDir dir;
    const QString plain = writeTestFile(dir, QStringLiteral("plain.txt"), "bytes");
    // The link's target is a regular file that would open, so a refusal is due to the link itself.
    QVERIFY(QFile::link(plain, dir.filePath(QStringLiteral("link.txt"))));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder")));
    QFile file;
    QCOMPARE(HeldFile::openBound(file, dir.filePath(entry)), opens);
    // A refused entry must also leave the QFile closed.
    QCOMPARE(file.isOpen(), opens);
    if (opens)
        QCOMPARE(file.readAll(), QByteArray("bytes"));
}

void TestHeldFile::removesTheHeldFile()
{
    QTemporaryDir dir;
    const QString path = writeTestFile(dir, QStringLiteral("original.pdf"), "pdf");
    QFile file;
    QVERIFY(HeldFile::openBound(file, path));
    QVERIFY(HeldFile::removeHeld(file, path));
    // Success closes the caller's handle as well.
    QVERIFY(!file.isOpen());
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList());
}

// Another file moved under the name after opening is neither deleted nor
// left under a parked name.
void TestHeldFile::keepsAFileSwappedInUnderTheName()
{
    QTemporaryDir dir;
    const QString path = writeTestFile(dir, QStringLiteral("original.pdf"), "held");
    QFile file;
    QVERIFY(HeldFile::openBound(file, path));
    // The open handle follows the file to its new name, which frees the old name for the text
    // written next.
    QVERIFY(QFile::rename(path, dir.filePath(QStringLiteral("moved.pdf"))));
    writeTestFile(dir, QStringLiteral("original.pdf"), "swapped in");
    QVERIFY(!HeldFile::removeHeld(file, path));
    QCOMPARE(readFile(path), QByteArray("swapped in"));
    QCOMPARE(readFile(dir.filePath(QStringLiteral("moved.pdf"))), QByteArray("held"));
    // The two are original.pdf and moved.pdf; hidden entries count, so a leftover under another
    // name would make three.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(),
             2);
}

QTEST_GUILESS_MAIN(TestHeldFile)

#include "tst_heldfile.moc"
