#include "evidence/domainartifacts/safefiles.h"

#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

// The file steps of the domain-artifact cache: containment by identity, and
// writes and copies that are complete or absent and never go through a
// symbolic link.
class TestSafeFiles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void isPathInside_data();
    void isPathInside();
    void writeFileAtomically();
    void writeFileAtomicallyIntoMissingFolder();
    void copyCachedArtifact();
    void copyRefusesWhatIsNoRegularFile_data();
    void copyRefusesWhatIsNoRegularFile();

private:
    QString path(const QString &name) const { return m_dir.filePath(name); }
    QTemporaryDir m_dir;
};

// acq/ (the acquisition) with Evidences/a.bin; acq2/ beside it; outside/ with
// b.bin and a link to acq; acq/ holds links out, to a.bin and a dangling one.
void TestSafeFiles::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(putFile(path("acq/Evidences/a.bin"), "a"));
    QVERIFY(putFile(path("outside/b.bin"), "b"));
    QVERIFY(QDir().mkpath(path("acq2")));
    QVERIFY(QFile::link(path("acq"), path("outside/to-acq")));
    QVERIFY(QFile::link(path("outside"), path("acq/to-outside")));
    QVERIFY(QFile::link(path("outside/b.bin"), path("acq/Evidences/to-b.bin")));
    QVERIFY(QFile::link(path("acq/Evidences/a.bin"), path("acq/Evidences/to-a.bin")));
    QVERIFY(QFile::link(path("outside/gone.bin"), path("acq/Evidences/dangling.bin")));
}

void TestSafeFiles::isPathInside_data()
{
    QTest::addColumn<QString>("child");
    QTest::addColumn<bool>("inside");
    QTest::newRow("existing file") << "acq/Evidences/a.bin" << true;
    QTest::newRow("new file") << "acq/Evidences/new.bin" << true;
    QTest::newRow("new file right below") << "acq/new.bin" << true;
    QTest::newRow("below missing folders") << "acq/x/y/new.bin" << true;
    QTest::newRow("the folder itself") << "acq" << false;
    QTest::newRow("the folder with a slash") << "acq/" << false;
    QTest::newRow("the folder through dot") << "acq/." << false;
    QTest::newRow("the folder through a link") << "outside/to-acq" << false;
    QTest::newRow("sibling sharing the name as prefix") << "acq2/new.bin" << false;
    QTest::newRow("dot-dot out") << "acq/Evidences/../../acq2/new.bin" << false;
    QTest::newRow("outside") << "outside/b.bin" << false;
    QTest::newRow("in through a link") << "outside/to-acq/Evidences/new.bin" << true;
    QTest::newRow("out through a link folder") << "acq/to-outside/new.bin" << false;
    QTest::newRow("link to a file outside") << "acq/Evidences/to-b.bin" << false;
    QTest::newRow("link to a file inside") << "acq/Evidences/to-a.bin" << true;
    QTest::newRow("dangling link") << "acq/Evidences/dangling.bin" << false;
    QTest::newRow("case differs") << "ACQ/Evidences/new.bin" << false;
    QTest::newRow("empty") << "" << false;
}

void TestSafeFiles::isPathInside()
{
    QFETCH(QString, child);
    QFETCH(bool, inside);
    const QString childPath = child.isEmpty() ? QString() : path(child);
    QCOMPARE(::isPathInside(childPath, path("acq")), inside);
    QVERIFY(!::isPathInside(path("acq/new.bin"), QString()));
}

void TestSafeFiles::writeFileAtomically()
{
    const QString target = path("written/file.txt");
    QVERIFY(QDir().mkpath(path("written")));
    QString error = QStringLiteral("not set");
    QVERIFY(::writeFileAtomically(target, "first", &error));
    QCOMPARE(error, QString());
    QVERIFY(::writeFileAtomically(target, "second", nullptr));
    QCOMPARE(readFile(target), QByteArray("second"));
    QVERIFY(::writeFileAtomically(target, QByteArray(), &error));
    QVERIFY(QFileInfo::exists(target));
    QCOMPARE(QFileInfo(target).size(), 0);
    QCOMPARE(
        QDir(path("written")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList {"file.txt"});
}

void TestSafeFiles::writeFileAtomicallyIntoMissingFolder()
{
    const QString target = path("nowhere/file.txt");
    QString error;
    QVERIFY(!::writeFileAtomically(target, "bytes", &error));
    QVERIFY2(error.startsWith(QStringLiteral("Could not open %1: ").arg(target)),
             qPrintable(error));
    QVERIFY(!QFileInfo::exists(path("nowhere")));
}

// Several 64 KiB blocks and a tail; the copy replaces what stood there.
void TestSafeFiles::copyCachedArtifact()
{
    QByteArray bytes(3 * 65536 + 17, Qt::Uninitialized);
    QRandomGenerator generator(7);
    for (char &byte : bytes)
        byte = static_cast<char>(generator.bounded(256));
    QVERIFY(putFile(path("cache/big.bin"), bytes));
    QVERIFY(putFile(path("copies/big.bin"), "old"));
    QString error = QStringLiteral("not set");
    QVERIFY(::copyCachedArtifact(path("cache/big.bin"), path("copies/big.bin"), &error));
    QCOMPARE(error, QString());
    QCOMPARE(readFile(path("copies/big.bin")), bytes);
    QVERIFY(putFile(path("cache/empty.bin"), QByteArray()));
    QVERIFY(::copyCachedArtifact(path("cache/empty.bin"), path("copies/empty.bin"), nullptr));
    QCOMPARE(QFileInfo(path("copies/empty.bin")).size(), 0);
}

void TestSafeFiles::copyRefusesWhatIsNoRegularFile_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("destination");
    QTest::addColumn<QString>("error"); // the start; %1 the source, %2 the destination
    QTest::newRow("link to a file") << "acq/Evidences/to-a.bin" << "refused/a.bin"
                                    << "Could not open cached file %1: ";
    QTest::newRow("missing") << "cache/none.bin" << "refused/none.bin"
                             << "Could not open cached file %1: ";
    QTest::newRow("folder") << "acq/Evidences" << "refused/folder.bin"
                            << "Could not open cached file %1: not a regular file";
    QTest::newRow("pipe") << "cache/pipe" << "refused/pipe.bin"
                          << "Could not open cached file %1: not a regular file";
    QTest::newRow("destination folder missing") << "acq/Evidences/a.bin" << "nowhere/a.bin"
                                                << "Could not open evidence file %2: ";
}

void TestSafeFiles::copyRefusesWhatIsNoRegularFile()
{
    QFETCH(QString, source);
    QFETCH(QString, destination);
    QFETCH(QString, error);
    QVERIFY(QDir().mkpath(path("cache")) && QDir().mkpath(path("refused")));
    if (!QFileInfo::exists(path("cache/pipe")))
        QCOMPARE(::mkfifo(QFile::encodeName(path("cache/pipe")).constData(), 0600), 0);
    QString reason;
    QVERIFY(!::copyCachedArtifact(path(source), path(destination), &reason));
    error.replace(QLatin1String("%1"), path(source))
        .replace(QLatin1String("%2"), path(destination));
    QVERIFY2(reason.startsWith(error), qPrintable(reason));
    QVERIFY(QDir(path("refused")).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    QCOMPARE(readFile(path("acq/Evidences/a.bin")), QByteArray("a"));
}

QTEST_GUILESS_MAIN(TestSafeFiles)
#include "tst_safefiles.moc"
