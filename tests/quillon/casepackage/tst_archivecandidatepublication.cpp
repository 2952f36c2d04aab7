/*
 * Runs publishArchiveCandidate and restoreLoneArchiveBackup on real files and checks what is left
 * on disk. A candidate takes the destination's name, an archive already there is set aside in a
 * backup folder when it has to be, and a refusal leaves both files as they were. The init function
 * prepares fresh folders and a candidate; each test then adds its own destination or backups and
 * compares bytes and leftover names. The backup folder lies either beside the destination or on
 * another file system, because the two take different paths.
 */
#include "casepackage/archivecandidatepublication.h"

#include "testfiles.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A folder that does not exist gives an empty list as well, so an empty result means that no
// backup is left, not that the folder was made.
QStringList backupsIn(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral("*.replaced-*")}, QDir::Files | QDir::Hidden);
}

} // namespace

class tst_ArchiveCandidatePublication : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void publishesOntoMissingDestination();
    void replacesEarlierArchive_data();
    void replacesEarlierArchive();
    void refusesBadCandidateOrDestination_data();
    void refusesBadCandidateOrDestination();
    void keepsPackageUnderItsNameWhenInterrupted();

private:
    QString m_candidate;
    QString m_destination;
    QString m_backups;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QTemporaryDir> m_otherVolume;
};

void tst_ArchiveCandidatePublication::init()
{
    // QtTest calls init before each test function and again for each data row. Assigning new
    // folders deletes the previous ones with their contents, so no row sees another row's files.
    m_dir = std::make_unique<QTemporaryDir>();
    // /dev/shm is a tmpfs: a link from the data folder into it cannot be made.
    m_otherVolume = std::make_unique<QTemporaryDir>(QStringLiteral("/dev/shm/publication-XXXXXX"));
    // Without a usable /dev/shm the second folder is invalid; init then fails and QtTest does not
    // run the test function.
    QVERIFY(m_dir->isValid() && m_otherVolume->isValid());
    m_candidate = m_dir->filePath(QStringLiteral("C-1.zip.creating-1"));
    m_destination = m_dir->filePath(QStringLiteral("C-1.zip"));
    // Only the path is set. The folder itself is left for the publication to create, which
    // replacesEarlierArchive checks with isDir.
    m_backups = m_dir->filePath(QStringLiteral("Temp"));
    QVERIFY(writeFile(m_candidate, "new package"));
}

void tst_ArchiveCandidatePublication::publishesOntoMissingDestination()
{
    QVERIFY(publishArchiveCandidate(m_candidate, m_destination, m_backups));
    QCOMPARE(readFile(m_destination), QByteArray("new package"));
    QVERIFY(!QFileInfo::exists(m_candidate));
}

void tst_ArchiveCandidatePublication::replacesEarlierArchive_data()
{
    QTest::addColumn<bool>("otherVolume");
    QTest::newRow("backup folder on the same volume") << false;
    QTest::newRow("backup folder on another volume") << true;
}

void tst_ArchiveCandidatePublication::replacesEarlierArchive()
{
    QFETCH(bool, otherVolume);
    const QString backups = otherVolume ? m_otherVolume->filePath(QStringLiteral("Temp")) : m_backups;
    QVERIFY(writeFile(m_destination, "old package"));
    QVERIFY(publishArchiveCandidate(m_candidate, m_destination, backups));
    QCOMPARE(readFile(m_destination), QByteArray("new package"));
    QVERIFY(!QFileInfo::exists(m_candidate));
    QVERIFY(QFileInfo(backups).isDir());
    // Once the new package is in place the earlier one must not linger as a backup, on either
    // volume.
    QCOMPARE(backupsIn(backups), QStringList());
}

void tst_ArchiveCandidatePublication::refusesBadCandidateOrDestination_data()
{
    QTest::addColumn<QByteArray>("candidate");
    QTest::addColumn<bool>("destinationFolder");
    QTest::newRow("empty candidate") << QByteArray() << false;
    QTest::newRow("destination is a folder") << QByteArray("new package") << true;
}

void tst_ArchiveCandidatePublication::refusesBadCandidateOrDestination()
{
    QFETCH(QByteArray, candidate);
    QFETCH(bool, destinationFolder);
    // Overwrites the candidate from init; the first row makes it a file of zero bytes, which
    // exists but must not be published.
    QVERIFY(writeFile(m_candidate, candidate));
    // Writing a file below the destination's name turns that name into a folder with content, so a
    // refusal can be told from a folder that was replaced or emptied.
    if (destinationFolder)
        QVERIFY(putFile(m_destination + QStringLiteral("/inside.txt"), "kept"));
    else
        QVERIFY(writeFile(m_destination, "old package"));
    QVERIFY(!publishArchiveCandidate(m_candidate, m_destination, m_backups));
    // A refused candidate keeps its name and bytes; it is neither deleted nor moved.
    QCOMPARE(readFile(m_candidate), candidate);
    if (destinationFolder)
        QCOMPARE(readFile(m_destination + QStringLiteral("/inside.txt")), QByteArray("kept"));
    else
        QCOMPARE(readFile(m_destination), QByteArray("old package"));
    QCOMPARE(backupsIn(m_backups), QStringList());
}

// A process killed after moving the earlier archive aside (possible only
// across volumes) leaves it in the backup folder; it comes back before the
// next publication, even a refused one.
void tst_ArchiveCandidatePublication::keepsPackageUnderItsNameWhenInterrupted()
{
    const QString backups = m_otherVolume->filePath(QStringLiteral("Temp"));
    QVERIFY(putFile(backups + QStringLiteral("/C-1.zip.replaced-older"), "older package"));
    // Belongs to C-2.zip, so a restore for C-1.zip has to pick by the destination's file name and
    // leave this one alone.
    QVERIFY(putFile(backups + QStringLiteral("/C-2.zip.replaced-other"), "other case"));
    QVERIFY(restoreLoneArchiveBackup(m_destination, backups));
    QCOMPARE(readFile(m_destination), QByteArray("older package"));
    QCOMPARE(backupsIn(backups), QStringList({QStringLiteral("C-2.zip.replaced-other")}));

    // Back to the state after a kill: no archive under its name, one in the backup folder.
    QVERIFY(QFile::remove(m_destination));
    QVERIFY(putFile(backups + QStringLiteral("/C-1.zip.replaced-older"), "older package"));
    QVERIFY(writeFile(m_candidate, QByteArray()));
    // The empty candidate makes the call return false, yet the older package is back under its
    // name afterwards: the restore comes before the candidate is judged.
    QVERIFY(!publishArchiveCandidate(m_candidate, m_destination, backups));
    QCOMPARE(readFile(m_destination), QByteArray("older package"));
    QVERIFY(writeFile(m_candidate, "new package"));
    // Now the restored package is itself the earlier archive to replace. Its backup goes away
    // again, while the one for C-2.zip is still there.
    QVERIFY(publishArchiveCandidate(m_candidate, m_destination, backups));
    QCOMPARE(readFile(m_destination), QByteArray("new package"));
    QCOMPARE(backupsIn(backups), QStringList({QStringLiteral("C-2.zip.replaced-other")}));
}

QTEST_GUILESS_MAIN(tst_ArchiveCandidatePublication)
#include "tst_archivecandidatepublication.moc"
