/*
 * Checks compressAndPublishArchive, which compresses files into a temporary archive beside the
 * target and gives it the final name only on success. inputs() writes the source files into the
 * subfolder "in", and outputs() lists what else the test folder holds, so each test can see
 * leftover temporary files as well as the package. The cases are a successful package, failed or
 * cancelled compression, a target name already taken, and two builds that overlap.
 */
#include "evidence/output/evidencearchivepublication.h"
#include "logcapture.h"
#include "sevenzip/sevenzipprocess.h"
#include "testfiles.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <memory>
#include <utility>

// Building, testing and publishing a package with the real 7-Zip program.
class TestEvidenceArchivePublication : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void publishesTestedArchive();
    void failedCompressionLeavesNoTemporary_data();
    void failedCompressionLeavesNoTemporary();
    void plantedFinalFileStaysUntouched();
    void concurrentBuildsPublishAtMostOnce();

private:
    QString path(const QString &name) const { return m_dir->filePath(name); }
    QStringList inputs();
    // Everything in the test folder apart from the inputs.
    QStringList outputs() const;

    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestEvidenceArchivePublication::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QVERIFY(QDir().mkpath(path("in")));
    // Shared by the whole program rather than held by one archiver, so it has to be set before a
    // test starts 7-Zip.
    SevenZipProcess::Program = "7zz";
}

QStringList TestEvidenceArchivePublication::inputs()
{
    return {writeTestFile(*m_dir, "in/mail.eml", "From: a@example.org\n\nbody\n"),
            writeTestFile(*m_dir, "in/mail.eml-summary.json", "{\"evidence\":1}\n")};
}

QStringList TestEvidenceArchivePublication::outputs() const
{
    // Hidden and system entries are included so that no leftover escapes the list, whatever its
    // name or kind.
    QStringList names = QDir(m_dir->path())
                            .entryList(QDir::AllEntries | QDir::System | QDir::Hidden
                                           | QDir::NoDotAndDotDot,
                                       QDir::Name);
    names.removeAll("in");
    return names;
}

void TestEvidenceArchivePublication::publishesTestedArchive()
{
    Bit7zWrapper archiver("test");
    QList<quint64> progress;
    // The callback receives the progress and returns true to go on; returning false cancels, as
    // the "cancelled" row below does.
    QVERIFY(compressAndPublishArchive(inputs(), path("package.zip"), &archiver,
                                      [&progress](quint64 percent) {
                                          progress.append(percent);
                                          return true;
                                      }));
    QCOMPARE(outputs(), QStringList{"package.zip"});
    QCOMPARE(sevenZip({"t", "--", path("package.zip")}), 0);
    QVERIFY(!progress.isEmpty());
    QByteArray listing;
    QCOMPARE(sevenZip({"l", "-ba", "-slt", "--", path("package.zip")}, &listing), 0);
    // The entries carry the bare file names, without the "in/" folder the files were read from.
    QVERIFY(listing.contains("Path = mail.eml\n"));
    QVERIFY(listing.contains("Path = mail.eml-summary.json\n"));
}

void TestEvidenceArchivePublication::failedCompressionLeavesNoTemporary_data()
{
    QTest::addColumn<QString>("failure");
    QTest::newRow("no files") << "none";
    QTest::newRow("missing file") << "missing";
    QTest::newRow("cancelled") << "cancel";
}

void TestEvidenceArchivePublication::failedCompressionLeavesNoTemporary()
{
    QFETCH(QString, failure);
    QStringList files = failure == "none" ? QStringList() : inputs();
    // The two existing files come first in the list, so this also shows that no package with only
    // part of the files is published.
    if (failure == "missing")
        files.append(path("in/gone.png"));
    Bit7zWrapper archiver("test");
    const bool cancel = failure == "cancel";
    QVERIFY(!compressAndPublishArchive(files, path("package.zip"), &archiver,
                                       [cancel](quint64) { return !cancel; }));
    QCOMPARE(outputs(), QStringList());
}

void TestEvidenceArchivePublication::plantedFinalFileStaysUntouched()
{
    // The target name is taken before the build starts. The call must fail, keep these bytes and
    // still clear away its own temporary archive.
    const QString planted = writeTestFile(*m_dir, "package.zip", "planted, not a zip");
    Bit7zWrapper archiver("test");
    LogCapture log;
    QVERIFY(!compressAndPublishArchive(inputs(), planted, &archiver, {}));
    QCOMPARE(readFile(planted), QByteArray("planted, not a zip"));
    QCOMPARE(outputs(), QStringList{"package.zip"});
    QCOMPARE(log.messagesContaining("will not be overwritten").size(), 1);
    QCOMPARE(log.messagesContaining("Could not publish newly compressed evidence package"),
             QStringList{"Could not publish newly compressed evidence package; existing output "
                         "was preserved "
                         + planted});
}

// The second build runs to its end while the first is still compressing:
// one shared temporary name would make one of them fail to compress.
void TestEvidenceArchivePublication::concurrentBuildsPublishAtMostOnce()
{
    const QString finalPath = path("package.zip");
    const QStringList firstFiles = inputs();
    // Different from the first build's files, so that the listing at the end tells which of the
    // two was published.
    const QStringList secondFiles{writeTestFile(*m_dir, "in/screen.png", "png bytes")};
    const QString pattern = "package.zip.creating-";
    QStringList seenBySecond;
    bool secondPublished = false;
    bool secondRan = false;
    Bit7zWrapper first("test");
    // The second build runs inside the first one's progress callback. That makes the overlap
    // certain without threads: the first cannot go on until the second has published.
    const bool firstPublished = compressAndPublishArchive(
        firstFiles, finalPath, &first, [&](quint64) {
            // exchange returns the old value and sets the new one: false at the first call, which
            // starts the second build, and true at later calls, which return at once.
            if (std::exchange(secondRan, true))
                return true;
            Bit7zWrapper second("test");
            secondPublished = compressAndPublishArchive(
                secondFiles, finalPath, &second, [&](quint64) {
                    // Taken while the second build is compressing and the first is held in its
                    // callback, so both temporary archives must be there. Later calls overwrite
                    // the list.
                    seenBySecond = QDir(m_dir->path()).entryList({pattern + "*"});
                    return true;
                });
            return true;
        });
    QVERIFY(secondRan);
    QVERIFY(secondPublished);
    // By the time the first build finishes, the final name is taken, so it fails just as with a
    // planted file.
    QVERIFY(!firstPublished);
    QCOMPARE(seenBySecond.size(), 2); // both temporary archives at once
    // What follows the common prefix must parse as a UUID; fromString gives a null one for other
    // text.
    for (const QString &name : seenBySecond)
        QVERIFY2(!QUuid::fromString(name.mid(pattern.size())).isNull(), qPrintable(name));
    // The first build lost, but its temporary archive must be gone too.
    QCOMPARE(outputs(), QStringList{"package.zip"});
    QByteArray listing;
    QCOMPARE(sevenZip({"l", "-ba", "-slt", "--", finalPath}, &listing), 0);
    QVERIFY(listing.contains("Path = screen.png\n"));
    QVERIFY(!listing.contains("Path = mail.eml\n"));
}

QTEST_GUILESS_MAIN(TestEvidenceArchivePublication)
#include "tst_evidencearchivepublication.moc"
