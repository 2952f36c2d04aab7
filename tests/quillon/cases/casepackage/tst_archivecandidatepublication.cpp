/*
 * Checks how a finished candidate archive takes the name of the destination archive, with an
 * earlier archive parked in a backup folder meanwhile. The cases cover a missing destination, a
 * replacement, refused input and a process killed partway, with the backup folder on the same
 * volume or on another one. init() gives each run fresh folders and a fresh candidate. For the
 * kill test the executable starts itself under strace, and main() then acts as the publishing
 * process instead of running tests.
 */
#include "cases/casepackage/archivecandidatepublication.h"

#include "testfiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Hidden files count too. A folder that does not exist gives an empty list, the same as a folder
// without backups.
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
    void killedBetweenSteps_data();
    void killedBetweenSteps();

private:
    QString m_candidate;
    QString m_destination;
    QString m_backups;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QTemporaryDir> m_otherVolume;
};

// Qt Test calls this before each data row as well as before each test, so no row sees what another
// left behind.
void tst_ArchiveCandidatePublication::init()
{
    // Assigning a new object destroys the previous one, which removes its folder and contents.
    m_dir = std::make_unique<QTemporaryDir>();
    // /dev/shm is a tmpfs: a link from the data folder into it cannot be made.
    m_otherVolume = std::make_unique<QTemporaryDir>(QStringLiteral("/dev/shm/publication-XXXXXX"));
    QVERIFY(m_dir->isValid() && m_otherVolume->isValid());
    // The candidate lies in the same folder as its destination, so renaming it into place stays
    // within one volume.
    m_candidate = m_dir->filePath(QStringLiteral("C-1.zip.creating-1"));
    m_destination = m_dir->filePath(QStringLiteral("C-1.zip"));
    // Just a path: the folder is not created here, and publishing has to cope with that.
    m_backups = m_dir->filePath(QStringLiteral("Temp"));
    QVERIFY(writeFile(m_candidate, "new package"));
}

void tst_ArchiveCandidatePublication::publishesOntoMissingDestination()
{
    QVERIFY(publishArchiveCandidate(m_candidate, m_destination, m_backups));
    QCOMPARE(readFile(m_destination), QByteArray("new package"));
    // The candidate is moved and not copied, so its old name must be gone.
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
    // Makes the next check meaningful, because backupsIn would also return an empty list if the
    // folder had never been made.
    QVERIFY(QFileInfo(backups).isDir());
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
    // Overwrites the candidate from init(); in the first row this leaves a file of zero bytes.
    QVERIFY(writeFile(m_candidate, candidate));
    // Writing a file below the destination's name turns that name into a folder, and the same file
    // later shows that the refusal left the folder alone.
    if (destinationFolder)
        QVERIFY(putFile(m_destination + QStringLiteral("/inside.txt"), "kept"));
    else
        QVERIFY(writeFile(m_destination, "old package"));
    QVERIFY(!publishArchiveCandidate(m_candidate, m_destination, m_backups));
    // A refusal leaves the candidate where it was, with its content unchanged.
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
    // Belongs to a different archive in the same backup folder; it must stay there through the
    // whole test.
    QVERIFY(putFile(backups + QStringLiteral("/C-2.zip.replaced-other"), "other case"));
    // init() writes no destination, so the one backup named after C-1.zip has to come back under
    // that name.
    QVERIFY(restoreLoneArchiveBackup(m_destination, backups));
    QCOMPARE(readFile(m_destination), QByteArray("older package"));
    QCOMPARE(backupsIn(backups), QStringList({QStringLiteral("C-2.zip.replaced-other")}));

    // Sets up the interrupted state again, this time to be repaired by the publication itself. The
    // empty candidate is refused, yet the older package must be back under its name afterwards.
    QVERIFY(QFile::remove(m_destination));
    QVERIFY(putFile(backups + QStringLiteral("/C-1.zip.replaced-older"), "older package"));
    QVERIFY(writeFile(m_candidate, QByteArray()));
    QVERIFY(!publishArchiveCandidate(m_candidate, m_destination, backups));
    QCOMPARE(readFile(m_destination), QByteArray("older package"));
    QVERIFY(writeFile(m_candidate, "new package"));
    // Now an ordinary replacement on top of the restored archive; its own backup must go as well,
    // leaving just the one for C-2.zip.
    QVERIFY(publishArchiveCandidate(m_candidate, m_destination, backups));
    QCOMPARE(readFile(m_destination), QByteArray("new package"));
    QCOMPARE(backupsIn(backups), QStringList({QStringLiteral("C-2.zip.replaced-other")}));
}

void tst_ArchiveCandidatePublication::killedBetweenSteps_data()
{
    QTest::addColumn<bool>("otherVolume");
    QTest::addColumn<int>("killedAtRename"); // which rename call of the process dies
    QTest::addColumn<bool>("packageUnderItsName");
    // The first rename call is already the candidate's own, so the earlier archive is still under
    // its name when the process dies.
    QTest::newRow("same volume, before the candidate's rename") << false << 1 << true;
    // By the second rename call the earlier archive has left its name, and the backup folder holds
    // the one copy of it.
    QTest::newRow("other volume, after the earlier one moved aside") << true << 2 << false;
}

// A real SIGKILL at a rename call of a publishing process (strace injects it
// and skips the call); what it leaves, then what the next publication makes.
void tst_ArchiveCandidatePublication::killedBetweenSteps()
{
    QFETCH(bool, otherVolume);
    QFETCH(int, killedAtRename);
    QFETCH(bool, packageUnderItsName);
    const QString backups = otherVolume ? m_otherVolume->filePath(QStringLiteral("Temp")) : m_backups;
    QVERIFY(writeFile(m_destination, "old package"));
    // The C library or Qt may use any of these calls for a rename, so all three are watched.
    const QString renames = QStringLiteral("rename,renameat,renameat2");
    QProcess child;
    // For the second row the injection reads
    // inject=rename,renameat,renameat2:error=EPERM:signal=SIGKILL:when=2. The traced program is
    // this executable with --publish, and -f keeps its threads traced too.
    child.start(QStringLiteral("strace"),
                {"-f", "-qq", "-o", "/dev/null", "-e", "trace=" + renames, "-e",
                 QStringLiteral("inject=%1:error=EPERM:signal=SIGKILL:when=%2")
                     .arg(renames)
                     .arg(killedAtRename),
                 QCoreApplication::applicationFilePath(), "--publish", m_candidate, m_destination,
                 backups});
    QVERIFY(child.waitForFinished(60000));
    QCOMPARE(child.exitStatus(), QProcess::CrashExit); // strace ends as its tracee did
    // The fatal rename was skipped, so the candidate is still there for the next attempt.
    QVERIFY(QFileInfo::exists(m_candidate));
    QCOMPARE(QFileInfo::exists(m_destination), packageUnderItsName);
    if (packageUnderItsName)
        QCOMPARE(readFile(m_destination), QByteArray("old package"));
    else
        QCOMPARE(backupsIn(backups).size(), 1);

    // Runs in this process without strace and has to succeed from either state, with no cleaning
    // up in between.
    QVERIFY(publishArchiveCandidate(m_candidate, m_destination, backups));
    QCOMPARE(readFile(m_destination), QByteArray("new package"));
    if (!packageUnderItsName)
        QCOMPARE(backupsIn(backups), QStringList());
}

// Five arguments are the program name, --publish and the candidate, destination and backup paths,
// in that order. They have to be handled before qExec, which would take the flag for an unknown
// test option. The exit code is 0 for a published archive and 1 for a refusal.
int main(int argc, char *argv[])
{
    // The publishing process of killedBetweenSteps.
    if (argc == 5 && qstrcmp(argv[1], "--publish") == 0)
        return publishArchiveCandidate(QString::fromLocal8Bit(argv[2]),
                                       QString::fromLocal8Bit(argv[3]),
                                       QString::fromLocal8Bit(argv[4]))
                   ? 0
                   : 1;
    QCoreApplication app(argc, argv);
    tst_ArchiveCandidatePublication test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_archivecandidatepublication.moc"
