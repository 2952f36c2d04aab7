/*
 * Checks the manifest that records which files a run produced and which of them went into the
 * final package. add() appends an entry for the path and updates two tallies, each made of a path
 * list, a count and a byte total. markFinalPackage() later rebuilds the packaged tally from a
 * member list and leaves the produced one alone. A file enters the packaged tally only if it was
 * also produced in this run. The tests read the JSON entries and the tallies together, because
 * both have to tell the same story.
 */
#include "evidence/output/producedartifactmanifest.h"
#include "testfiles.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

// The produced-artifact manifest over real files.
class TestProducedArtifactManifest : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void newManifestIsEmpty();
    void addCountsProducedAndPackaged();
    void addOfMissingFileCountsNothing_data();
    void addOfMissingFileCountsNothing();
    void markFinalPackageRecomputesPackageSide();

private:
    QString path(const QString &name) const { return m_dir->filePath(name); }

    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestProducedArtifactManifest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestProducedArtifactManifest::newManifestIsEmpty()
{
    const ProducedArtifactManifest manifest;
    QVERIFY(manifest.entries.isEmpty());
    QVERIFY(manifest.producedPaths.isEmpty() && manifest.packagedPaths.isEmpty());
    QCOMPARE(manifest.producedBytes + manifest.packagedBytes, 0);
    QCOMPARE(manifest.producedCount + manifest.packagedCount, 0);
}

void TestProducedArtifactManifest::addCountsProducedAndPackaged()
{
    const QString tsq = writeTestFile(*m_dir, "s.json.tsq", QByteArray(10, 'q'));
    const QString tsr = writeTestFile(*m_dir, "s.json.tsr", QByteArray(100, 'r'));
    const QString old = writeTestFile(*m_dir, "old.tsr", QByteArray(7, 'o'));
    ProducedArtifactManifest manifest;
    // The flags are produced, then packaged. The third file is packaged but not produced, so it
    // ends up in neither tally.
    manifest.add(tsq, true, false);
    manifest.add(tsr, true, true);
    manifest.add(old, false, true);

    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments;
    // a list of one element needs none.
    QCOMPARE(manifest.producedPaths, (QStringList{tsq, tsr}));
    QCOMPARE(manifest.producedCount, 2);
    // 10 + 100 bytes; the 7 bytes of old.tsr stay out.
    QCOMPARE(manifest.producedBytes, 110);
    QCOMPARE(manifest.packagedPaths, QStringList{tsr});
    QCOMPARE(manifest.packagedCount, 1);
    QCOMPARE(manifest.packagedBytes, 100);
    const QJsonObject expected{{"path", tsr}, {"name", "s.json.tsr"}, {"exists", true},
                               {"producedThisRun", true}, {"bytes", 100},
                               {"inFinalPackage", true}};
    // Entries keep the order of the add() calls, so index 1 is the response file. Comparing whole
    // objects also fails on an extra key.
    QCOMPARE(manifest.entries.at(1).toObject(), expected);
    const QJsonObject notProduced = manifest.entries.at(2).toObject();
    // "exists" reports the disk alone, while the packaged flag passed to add() is dropped for a
    // file that was not produced.
    QCOMPARE(notProduced.value("exists"), true);
    QCOMPARE(notProduced.value("producedThisRun"), false);
    QCOMPARE(notProduced.value("inFinalPackage"), false);
}

void TestProducedArtifactManifest::addOfMissingFileCountsNothing_data()
{
    QTest::addColumn<bool>("produced");
    QTest::addColumn<bool>("packaged");
    QTest::addColumn<bool>("folder");
    QTest::newRow("produced and packaged") << true << true << false;
    QTest::newRow("produced") << true << false << false;
    QTest::newRow("neither") << false << false << false;
    // A folder is on disk but is no file, so it is recorded like a missing one, whatever the flags
    // say.
    QTest::newRow("folder") << true << true << true;
}

void TestProducedArtifactManifest::addOfMissingFileCountsNothing()
{
    QFETCH(bool, produced);
    QFETCH(bool, packaged);
    QFETCH(bool, folder);
    const QString missing = folder ? m_dir->path() : path("gone.tsr");
    ProducedArtifactManifest manifest;
    manifest.add(missing, produced, packaged);
    // The entry is kept even though nothing is counted, so the manifest still shows that the path
    // was expected.
    QCOMPARE(manifest.entries.size(), 1);
    const QJsonObject entry = manifest.entries.at(0).toObject();
    QCOMPARE(entry.value("path"), missing);
    QCOMPARE(entry.value("exists"), false);
    QCOMPARE(entry.value("bytes"), 0);
    QCOMPARE(entry.value("producedThisRun"), false);
    QCOMPARE(entry.value("inFinalPackage"), false);
    QCOMPARE(manifest.producedCount + manifest.packagedCount, 0);
    QCOMPARE(manifest.producedBytes + manifest.packagedBytes, 0);
    QVERIFY(manifest.producedPaths.isEmpty() && manifest.packagedPaths.isEmpty());
}

void TestProducedArtifactManifest::markFinalPackageRecomputesPackageSide()
{
    const QString tsq = writeTestFile(*m_dir, "s.json.tsq", QByteArray(10, 'q'));
    const QString tsr = writeTestFile(*m_dir, "s.json.tsr", QByteArray(100, 'r'));
    const QString foreign = writeTestFile(*m_dir, "foreign.tsr", QByteArray(5, 'f'));
    ProducedArtifactManifest manifest;
    // This file starts as packaged, so the later marking has to take it out again and not merely
    // add others.
    manifest.add(tsq, true, true);
    manifest.add(tsr, true, false);
    manifest.add(foreign, false, false);
    // A copy by value: marking changes the manifest's array and leaves this one as it was.
    const QJsonArray producedBefore = manifest.entries;

    // Of the three names only the response file qualifies. The foreign file was not produced in
    // this run, and S.JSON.TSQ differs in case from the added path, so s.json.tsq loses its place.
    manifest.markFinalPackage({tsr, foreign, path("S.JSON.TSQ")});
    QCOMPARE(manifest.packagedPaths, QStringList{tsr});
    QCOMPARE(manifest.packagedCount, 1);
    QCOMPARE(manifest.packagedBytes, 100);
    QCOMPARE(manifest.entries.at(0).toObject().value("inFinalPackage"), false);
    QCOMPARE(manifest.entries.at(1).toObject().value("inFinalPackage"), true);
    QCOMPARE(manifest.entries.at(2).toObject().value("inFinalPackage"), false);
    QCOMPARE(manifest.producedPaths, (QStringList{tsq, tsr}));
    QCOMPARE(manifest.producedCount, 2);
    QCOMPARE(manifest.producedBytes, 110);
    for (qsizetype i = 0; i < producedBefore.size(); ++i) {
        QJsonObject entry = manifest.entries.at(i).toObject();
        // Putting the old flag back before comparing shows that marking changed no other field of
        // the entry.
        entry.insert("inFinalPackage", producedBefore.at(i).toObject().value("inFinalPackage"));
        QCOMPARE(entry, producedBefore.at(i).toObject());
    }

    // An empty member list clears the packaged side rather than leaving the last marking in place.
    manifest.markFinalPackage({});
    QCOMPARE(manifest.packagedCount, 0);
    QCOMPARE(manifest.packagedBytes, 0);
    QVERIFY(manifest.packagedPaths.isEmpty());
}

QTEST_GUILESS_MAIN(TestProducedArtifactManifest)
#include "tst_producedartifactmanifest.moc"
