/*
 * Exercises the removal of one evidence's entries from a folder: a tree is built in a temporary
 * folder, a removal function runs on it, and a sorted listing of what is left is compared with the
 * expected one. makeTree and listTree share one notation, a trailing slash for a folder, so input
 * and expectation read alike. Data-driven slots get their rows from the slot of the same name
 * ending in _data. Where a link is in the way, the plain removal must report false, while the
 * audited one unlinks it and reports true.
 */
#include "controller/end/evidenceartifactremoval.h"

#include "logcapture.h"
#include "testfiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The two ids differ in a single digit, 8 against 9 before "UTC", so a match on anything shorter
// than the full id would take the other evidence's entries too.
const QString Id = QStringLiteral("E-20240102-030405678UTC");
const QString OtherId = QStringLiteral("E-20240102-030405679UTC");

// Creates the entries below root; a name ending in "/" is a folder.
void makeTree(const QString &root, const QStringList &entries)
{
    // Files may be named without their parent folder being listed, as in "sub/inner.txt", so
    // putFile has to create missing parents. Each file holds its own relative name as content.
    for (const QString &entry : entries) {
        if (entry.endsWith(QLatin1Char('/')))
            QVERIFY(QDir(root).mkpath(entry));
        else
            QVERIFY(putFile(root + QLatin1Char('/') + entry, entry.toUtf8()));
    }
}

// Every entry below root, links listed but not followed, folders ending in "/".
QStringList listTree(const QString &root)
{
    QStringList entries;
    // QDir::System is what makes Qt list dangling links; without it a link left behind would be
    // missing from the result. Subdirectories without FollowSymlinks keeps the walk inside root.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        const QString relative = QDir(root).relativeFilePath(info.filePath());
        // isDir() looks through a link to its target, so a link to a folder would get a slash
        // without the isSymLink() test.
        entries << relative + (info.isDir() && !info.isSymLink() ? QStringLiteral("/") : QString());
    }
    // Directory order is not defined, so the list is sorted by character code. Expected lists must
    // be written in that order: "-" before "." before "/" before "_" before letters.
    entries.sort();
    return entries;
}

} // namespace

class TestEvidenceArtifactRemoval : public QObject
{
    Q_OBJECT

private slots:
    void removesTheEntriesOfTheEvidence_data();
    void removesTheEntriesOfTheEvidence();
    void removesOnlyThePageSources();
    void refusesAnIdOfAnotherForm_data();
    void refusesAnIdOfAnotherForm();
    void directoryStates_data();
    void directoryStates();
    void neverFollowsALink_data();
    void neverFollowsALink();
    void fileAlreadyGoneCountsAsRemoved();
};

void TestEvidenceArtifactRemoval::removesTheEntriesOfTheEvidence_data()
{
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QStringList>("remaining");

    const QString keep = QStringLiteral("keep.txt");
    QTest::newRow("the id itself") << QStringList{Id, keep} << QStringList{keep};
    QTest::newRow("evidence folder with its files")
        << QStringList{Id + "/" + Id + "-Screenshot.png", Id + "/" + Id + "-summary.json", keep}
        << QStringList{keep};
    QTest::newRow("id and hyphen") << QStringList{Id + "-summary.json", keep} << QStringList{keep};
    QTest::newRow("id and dot") << QStringList{Id + ".mp4", Id + ".mp4.part", keep}
                                << QStringList{keep};
    // After the id, a name must end or go on with "-" or "." to belong to the evidence. Here
    // "-a.mp4" goes, while "_1.mp4" and "x.mp4" stay.
    QTest::newRow("id and a letter stays")
        << QStringList{Id + "x.mp4", Id + "_1.mp4", Id + "-a.mp4"}
        << QStringList{Id + "_1.mp4", Id + "x.mp4"};
    QTest::newRow("another evidence stays")
        << QStringList{OtherId + ".mp4", Id + ".mp4"} << QStringList{OtherId + ".mp4"};
    QTest::newRow("id inside a name stays")
        << QStringList{"copy-" + Id + ".mp4", "." + Id + ".mp4"}
        << QStringList{"." + Id + ".mp4", "copy-" + Id + ".mp4"};
    QTest::newRow("folder with its tree")
        << QStringList{Id + "-frames/a/b.txt", Id + "-frames/.hidden", Id + "-frames/empty/", keep}
        << QStringList{keep};
    // Matching applies to the direct entries of the folder: a matching name one level down, below
    // a folder that does not match, is left alone.
    QTest::newRow("entries below another folder stay")
        << QStringList{"other/" + Id + ".mp4"}
        << QStringList{"other/", "other/" + Id + ".mp4"};
}

void TestEvidenceArtifactRemoval::removesTheEntriesOfTheEvidence()
{
    QFETCH(QStringList, entries);
    QFETCH(QStringList, remaining);
    QTemporaryDir dir;
    makeTree(dir.path(), entries);

    // The result is true even when no entry matches, as in the rows where everything stays.
    QVERIFY(removeEvidenceArtifacts(dir.path(), Id));
    QCOMPARE(listTree(dir.path()), remaining);

    // The audited removal takes the same entries, each between its two records.
    QTemporaryDir audited;
    makeTree(audited.path(), entries);
    LogCapture log;
    QVERIFY(removeEvidenceArtifactsAudited(audited.path(), Id, QStringLiteral("test")));
    QCOMPARE(listTree(audited.path()), remaining);
    const QStringList finished = log.messagesContaining(QStringLiteral("storage_remove_finished"));
    QCOMPARE(finished.size(),
             log.messagesContaining(QStringLiteral("storage_remove_requested")).size());
    // The filter is a plain substring search, so it relies on the record being written as compact
    // JSON, with no space after the colon.
    QCOMPARE(finished.filter(QStringLiteral("\"result\":\"removed\"")).size(), finished.size());
}

// A stopped capture's evidence folder keeps everything but its page sources.
void TestEvidenceArtifactRemoval::removesOnlyThePageSources()
{
    QTemporaryDir dir;
    // Common prefix of the names to be removed. "-FullPageSource.txt" has the same words but does
    // not start with it, so it must survive.
    const QString pageSource = Id + QStringLiteral("-PageSource");
    makeTree(dir.path(),
             {pageSource + ".txt", pageSource + "-summary.json", pageSource + "-MHTML.mhtml",
              pageSource + "-MHTML.mhtml-summary.json", pageSource + "-Right-MHTML.mhtml",
              Id + "-Screenshot-A4.png", Id + "-FullPageSource.txt",
              OtherId + "-PageSource.txt", "sub/" + pageSource + ".txt"});

    QVERIFY(removePageSourceArtifacts(dir.path(), Id));
    QCOMPARE(listTree(dir.path()),
             QStringList({Id + "-FullPageSource.txt", Id + "-Screenshot-A4.png",
                          OtherId + "-PageSource.txt", "sub/", "sub/" + pageSource + ".txt"}));
    QVERIFY(!removePageSourceArtifacts(dir.path(), QStringLiteral("E-1")));
}

void TestEvidenceArtifactRemoval::refusesAnIdOfAnotherForm_data()
{
    QTest::addColumn<QString>("evidenceId");

    QTest::newRow("empty") << QString();
    QTest::newRow("without UTC") << QStringLiteral("E-20240102-030405678");
    QTest::newRow("lower case") << QStringLiteral("e-20240102-030405678utc");
    QTest::newRow("short date") << QStringLiteral("E-2024012-030405678UTC");
    QTest::newRow("acquisition id") << QStringLiteral("A-20240102-030405678UTC");
    // A regular expression ending in "$" also matches before a final line feed, so this row
    // demands a match on the whole string.
    QTest::newRow("trailing line feed") << Id + "\n";
    QTest::newRow("path") << "../" + Id;
    QTest::newRow("wildcard") << QStringLiteral("E-*");
    // The first digit of the year is a full-width two, which Unicode counts as a decimal digit;
    // ASCII digits alone are accepted.
    QTest::newRow("other digits") << QStringLiteral("E-２0240102-030405678UTC");
}

void TestEvidenceArtifactRemoval::refusesAnIdOfAnotherForm()
{
    QFETCH(QString, evidenceId);
    QTemporaryDir dir;
    // These entries would be hit if a bad id were used loosely: an empty prefix or the pattern
    // "E-*" matches all three.
    makeTree(dir.path(), {Id, Id + ".mp4", Id + "-frames/a.png"});
    const QStringList before = listTree(dir.path());

    QVERIFY(!removeEvidenceArtifacts(dir.path(), evidenceId));
    QCOMPARE(listTree(dir.path()), before);
}

void TestEvidenceArtifactRemoval::directoryStates_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<bool>("expected");

    // A folder that does not exist holds nothing to remove, which counts as success. The test
    // creates nothing for this state.
    QTest::newRow("missing") << "missing" << true;
    QTest::newRow("a file") << "file" << false;
    QTest::newRow("a link to a folder") << "link" << false;
    QTest::newRow("a dangling link") << "dangling" << false;
}

void TestEvidenceArtifactRemoval::directoryStates()
{
    QFETCH(QString, state);
    QFETCH(bool, expected);
    QTemporaryDir root;
    const QString target = root.filePath(QStringLiteral("target"));
    // The target holds a matching file, so following the link in the "link" state would show up as
    // a loss here.
    makeTree(target, {Id + ".mp4"});
    const QString directory = root.filePath(QStringLiteral("evidence"));
    if (state == QLatin1String("file"))
        QVERIFY(putFile(directory, "not a folder"));
    else if (state == QLatin1String("link"))
        QVERIFY(QFile::link(target, directory));
    else if (state == QLatin1String("dangling"))
        QVERIFY(QFile::link(root.filePath(QStringLiteral("gone")), directory));

    QCOMPARE(removeEvidenceArtifacts(directory, Id), expected);
    QCOMPARE(listTree(target), QStringList{Id + ".mp4"});
    // The link given as the directory must itself survive, including the dangling one, for which
    // isSymLink() is still true.
    QCOMPARE(QFileInfo(directory).isSymLink(), state == "link" || state == "dangling");
}

void TestEvidenceArtifactRemoval::neverFollowsALink_data()
{
    QTest::addColumn<QString>("link");        // below the evidence folder
    QTest::addColumn<QString>("linkTarget");  // below the outside folder
    QTest::addColumn<QStringList>("remaining");

    // The expected lists apply to the plain removal. None contains the "-summary.json" file the
    // test adds, so a refused link must not keep the other entries from being removed.
    QTest::newRow("entry links to a file")
        << Id + ".mp4" << QStringLiteral("keep.txt") << QStringList{Id + ".mp4"};
    // An empty target stands for the outside folder itself.
    QTest::newRow("entry links to a folder")
        << Id + "-frames" << QString() << QStringList{Id + "-frames"};
    // The folder around the refused link has to stay as well, since it is not empty.
    QTest::newRow("link inside a removed folder")
        << Id + "-frames/inner" << QString()
        << QStringList{Id + "-frames/", Id + "-frames/inner"};
    QTest::newRow("dangling entry")
        << Id + ".part" << QStringLiteral("gone") << QStringList{Id + ".part"};
}

// The audited removal, on the same tree, unlinks a link of the evidence
// itself; neither removal touches what a link points to.
void TestEvidenceArtifactRemoval::neverFollowsALink()
{
    QFETCH(QString, link);
    QFETCH(QString, linkTarget);
    QFETCH(QStringList, remaining);
    // Both removals change the tree, so each pass builds a new one.
    for (const bool audited : {false, true}) {
        QTemporaryDir root;
        const QString outside = root.filePath(QStringLiteral("outside"));
        makeTree(outside,
                 {QStringLiteral("keep.txt"), Id + ".mp4", QStringLiteral("sub/inner.txt")});
        const QStringList outsideBefore = listTree(outside);
        const QString evidence = root.filePath(QStringLiteral("evidence"));
        makeTree(evidence, {Id + "-summary.json"});
        const QString linkPath = evidence + QLatin1Char('/') + link;
        // Needed for "-frames/inner", whose parent does not exist yet; for the other rows the
        // folder is already there and mkpath simply succeeds.
        QVERIFY(QDir().mkpath(QFileInfo(linkPath).absolutePath()));
        QVERIFY(QFile::link(linkTarget.isEmpty() ? outside : outside + '/' + linkTarget,
                            linkPath));

        // The flag doubles as the expected result: false from the plain removal, which leaves the
        // link, and true from the audited one, which empties the folder.
        QCOMPARE(audited ? removeEvidenceArtifactsAudited(evidence, Id, QStringLiteral("test"))
                         : removeEvidenceArtifacts(evidence, Id),
                 audited);
        QCOMPARE(listTree(evidence), audited ? QStringList() : remaining);
        QCOMPARE(listTree(outside), outsideBefore);
    }
}

// The engine deletes a cancelled download's partial file itself, perhaps
// between the listing of its folder and the removal of the file.
void TestEvidenceArtifactRemoval::fileAlreadyGoneCountsAsRemoved()
{
    QTemporaryDir root;
    makeTree(root.path(), {Id + "/kept.bin"});
    // This file was never created, which gives the same state as a file deleted after its folder
    // was listed. Its absence must not make the removal fail.
    QVERIFY(removeTreeRefusingLinks(QFileInfo(root.filePath(Id + "/partial.bin.download"))));
    QVERIFY(removeTreeRefusingLinks(QFileInfo(root.filePath(Id))));
    QCOMPARE(listTree(root.path()), QStringList());
}

// Runs the tests with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestEvidenceArtifactRemoval)

#include "tst_evidenceartifactremoval.moc"
