/*
 * Checks that staged files reach their destinations as one unit: either the whole set is published
 * or the destinations keep what they held. Each test works in a fresh temporary folder and
 * compares files, record and log with what it expects. The record filled by publishCandidates is
 * what the rollback and the discarding of backups later work from, so the same record is passed
 * on. Log messages are announced before the call that logs them.
 */
#include "packaging/archivepublication.h"

#include "packagingtestsupport.h"
#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

class TestArchivePublication : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void publication_data();
    void publication();
    void rollbackRestoresPreviousFiles();
    void rollbackReportsUnrestorableFile();
    void publicationNeedsRecord();

private:
    QString scratch(const QString &name) const { return m_dir->filePath(name); }

    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestArchivePublication::init()
{
    // Qt Test calls init before each test function and data row, so this assignment deletes the
    // previous folder and no row sees another's leftovers.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestArchivePublication::publication_data()
{
    // Per pair: candidate content ("" empty, "-" missing) and previous destination
    // content ("-" none, "/" a folder).
    QTest::addColumn<QStringList>("candidates");
    QTest::addColumn<QStringList>("previous");
    QTest::addColumn<bool>("published");
    QTest::addColumn<QString>("failure");

    QTest::newRow("two new files") << QStringList{"r1", "s1"} << QStringList{"-", "-"} << true
                                   << "";
    QTest::newRow("two replaced files")
        << QStringList{"r2", "s2"} << QStringList{"r1", "s1"} << true << "";
    // The first pair is in order, so finding r1 afterwards shows that trouble with the second pair
    // leaves the first destination with its old content.
    QTest::newRow("second candidate empty")
        << QStringList{"r2", ""} << QStringList{"r1", "s1"} << false
        << "candidate is missing or empty";
    QTest::newRow("first candidate missing")
        << QStringList{"-", "s2"} << QStringList{"-", "s1"} << false
        << "candidate is missing or empty";
    QTest::newRow("second destination a folder")
        << QStringList{"r2", "s2"} << QStringList{"r1", "/"} << false
        << "publication refused a non-file destination";
}

void TestArchivePublication::publication()
{
    QFETCH(QStringList, candidates);
    QFETCH(QStringList, previous);
    QFETCH(bool, published);
    QFETCH(QString, failure);
    PublicationPairs pairs;
    for (int i = 0; i < candidates.size(); ++i) {
        const QString destination = scratch(QStringLiteral("out/file%1").arg(i));
        pairs.append({destination + ".staged", destination});
        placeContent(destination, previous.at(i));
        if (candidates.at(i) != QLatin1String("-"))
            QVERIFY(putFile(pairs.constLast().first, candidates.at(i).toUtf8()));
    }
    if (!published)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Outputs " + failure));
    // The record starts with a foreign entry: the size checked below, 2 or 0, comes out only if
    // the call drops what it was handed.
    PublicationRecord record{{"stale", "stale", "stale", true, true}};
    QCOMPARE(publishCandidates(pairs, "Outputs", &record, true), published);
    for (int i = 0; i < pairs.size(); ++i) {
        const auto &[candidate, destination] = pairs.at(i);
        QCOMPARE(contentOf(destination), published ? candidates.at(i) : previous.at(i));
        // A published candidate is moved, not copied, so its staged path must be gone; after a
        // refusal it must still exist unless the row made none.
        QCOMPARE(QFileInfo::exists(candidate), !published && candidates.at(i) != "-");
    }
    QCOMPARE(record.size(), published ? pairs.size() : 0);
    for (const PublicationEntry &entry : std::as_const(record)) {
        QVERIFY(entry.published);
        // A backup file exists just where a destination had content: for two new files movedAside
        // is false and the backup path names nothing.
        QCOMPARE(entry.movedAside, QFileInfo::exists(entry.backup));
        QVERIFY(entry.backup.startsWith(entry.destination + ".replaced-"));
        // One UUID per publication call.
        QCOMPARE(entry.backup.section(".replaced-", 1),
                 record.at(0).backup.section(".replaced-", 1));
    }
    discardPublicationBackups(record, "Outputs");
    // A published set leaves one file per pair once the backups are gone. A refused set leaves old
    // content and candidates: 2 + 2 = 4 entries with the second candidate empty, 1 + 1 = 2 with
    // the first missing.
    const qsizetype remaining =
        published ? pairs.size()
                  : previous.size() - previous.count("-") + candidates.size()
                        - candidates.count("-");
    QCOMPARE(QDir(scratch("out")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(),
             remaining);
}

void TestArchivePublication::rollbackRestoresPreviousFiles()
{
    // One destination has an old file and the other none, so the rollback must both put a file
    // back and delete a newly published one.
    const QString first = scratch("report.pdf");
    const QString second = scratch("summary.json");
    QVERIFY(putFile(first, "old report"));
    QVERIFY(putFile(first + ".new", "new report"));
    QVERIFY(putFile(second + ".new", "new summary"));
    PublicationRecord record;
    QVERIFY(publishCandidates({{first + ".new", first}, {second + ".new", second}}, "Outputs",
                              &record, false));
    QVERIFY(rollbackPublication(record, "Outputs"));
    QCOMPARE(readFile(first), QByteArray("old report"));
    QVERIFY(!QFileInfo::exists(second));
    // The wildcards also match .new candidates and .replaced- backups, so the single name shows
    // that none is left behind.
    QCOMPARE(QDir(m_dir->path()).entryList({"report.pdf*", "summary.json*"}),
             QStringList{"report.pdf"});
}

void TestArchivePublication::rollbackReportsUnrestorableFile()
{
    const QString target = scratch("summary.json");
    QVERIFY(putFile(target, "old"));
    QVERIFY(putFile(target + ".new", "new"));
    PublicationRecord record;
    QVERIFY(publishCandidates({{target + ".new", target}}, "Outputs", &record, false));
    QVERIFY(QFile::remove(record.at(0).backup));
    QTest::ignoreMessage(QtCriticalMsg,
                         QRegularExpression("^Outputs rollback could not restore the previous "
                                            "file; it remains at .*summary.json.replaced-"));
    QVERIFY(!rollbackPublication(record, "Outputs"));
    // The new file is withdrawn even though the old one cannot come back.
    QVERIFY(!QFileInfo::exists(target));
}

void TestArchivePublication::publicationNeedsRecord()
{
    const QString target = scratch("a.txt");
    QVERIFY(putFile(target + ".new", "new"));
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("^Outputs "));
    // Without a record a later rollback would have nothing to work from, so the call must refuse
    // and leave both paths as they were.
    QVERIFY(!publishCandidates({{target + ".new", target}}, "Outputs", nullptr, false));
    QVERIFY(!QFileInfo::exists(target));
    QVERIFY(QFileInfo::exists(target + ".new"));
}

QTEST_GUILESS_MAIN(TestArchivePublication)
#include "tst_archivepublication.moc"
