#include "evidence/recorder/acquisitionevidence.h"
#include "evidence/recorder/acquisitionhashsnapshot.h"

#include "controller/quillon.h"
#include "custody/chain/chainofcustody.h"
#include "custody/chain/eventhandover.h"

#include "enginetestsupport.h"
#include "logcapture.h"
#include "otherthread.h"
#include "quillonfixture.h"
#include "sqlite3program.h"

#include "database/acquisitiondatabase.h"
#include "database/event.h"
#include "database/evidencefile.h"
#include "session/sessioninfo.h"
#include "session/storage.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include <memory>

namespace {

const QString EvidenceId = QStringLiteral("E-20261217-091500000UTC");
const QString Matching = QStringLiteral("Hashes Matching");
const QString Mismatch = QStringLiteral("!!!HashesMismatch!!!");
const QString TimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz");

// Column indices of a listed file's line.
enum Column {
    Name,
    Created,
    Modified,
    Size,
    Integrity,
    AcquiredAt,
    RecordedSha2,
    RecordedSha3,
    RecordedMd5,
    ListedAt,
    CurrentSha2,
    CurrentSha3,
    CurrentMd5,
    ColumnCount
};

const QStringList Header = {QStringLiteral("Path & Filename"),
                            QStringLiteral("Created Time UTC"),
                            QStringLiteral("Last Modified Time UTC"),
                            QStringLiteral("File Size Bytes"),
                            QStringLiteral("Integrity Check"),
                            QStringLiteral("Acquisition Hash Timestamp UTC"),
                            QStringLiteral("SHA2-256 At The Time Of Acquisition (from DB)"),
                            QStringLiteral("SHA3-256 At The Time Of Acquisition (from DB)"),
                            QStringLiteral("MD5 At The Time Of Acquisition (from DB)"),
                            QStringLiteral("Acquisition Hash Timestamp UTC"),
                            QStringLiteral("SHA2-256 At The Time Of Evidence Packaging"),
                            QStringLiteral("SHA3-256 At The Time Of Evidence Packaging"),
                            QStringLiteral("MD5 At The Time Of Evidence Packaging")};

// The first word a program prints for the file; empty when it failed.
QString programOutput(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return QString();
    return QString::fromUtf8(process.readAllStandardOutput()).section(QLatin1Char(' '), 0, 0)
        .trimmed();
}

// Digests as the stock tools compute them: SHA2-256, SHA3-256, MD5.
QStringList toolDigests(const QString &path)
{
    return {programOutput(QStringLiteral("sha256sum"), {path}),
            programOutput(QStringLiteral("openssl"),
                          {QStringLiteral("dgst"), QStringLiteral("-sha3-256"),
                           QStringLiteral("-r"), path}),
            programOutput(QStringLiteral("md5sum"), {path})};
}

// A stat(1) time with milliseconds ("%.3W" and the like) as the list writes it.
QString statTime(const QString &seconds)
{
    const qint64 ms = QString(seconds).remove(QLatin1Char('.')).toLongLong();
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(TimeFormat);
}

// Creation time, modification time and size as stat(1) reports them; where
// the file system keeps no birth time, the earlier of change and modification.
QStringList statColumns(const QString &path)
{
    const QStringList fields =
        programOutput(QStringLiteral("stat"), {QStringLiteral("--format=%W,%.3W,%.3Z,%.3Y,%s"),
                                               path})
            .split(QLatin1Char(','));
    if (fields.size() != 5)
        return {};
    const QString changed = fields.at(2);
    const QString modified = fields.at(3);
    const QString created = fields.at(0) != QLatin1String("0")
                                ? fields.at(1)
                                : (changed.toDouble() < modified.toDouble() ? changed : modified);
    return {statTime(created), statTime(modified), fields.at(4)};
}

// The database's row of the file: SHA2-256, SHA3-256, MD5 and the time of the
// chain-of-custody event stored with it, read with the sqlite3 program.
QStringList storedRow(const QString &database, const QString &relativePath)
{
    const QString sql =
        QStringLiteral("SELECT e.SHA2_256, e.SHA3_256, e.MD5, c.TimeStamp_UTC FROM Evidence e "
                       "JOIN ChainOfCustody c ON c.ID = e.Event_ID WHERE e.FilePath = '%1'")
            .arg(QString(relativePath).replace(QLatin1Char('\''), QStringLiteral("''")));
    QStringList row = sqlite3Value(database, sql).split(QLatin1Char('|'));
    if (row.size() == 4)
        row[3] = QDateTime::fromMSecsSinceEpoch(row.at(3).toLongLong(), Qt::UTC)
                     .toString(TimeFormat);
    return row;
}

bool updateStored(const QString &database, const QString &statement)
{
    bool ok = false;
    runSqlite3(database, statement, &ok, false);
    return ok;
}

// A mail acquisition whose recorder works on evidence EvidenceId; files are
// registered through the session's real chain of custody.
class HashListSession
{
public:
    HashListSession() : m_fixture(QuillonFixture::Kind::Mail) {}

    bool open()
    {
        if (!m_fixture.isValid())
            return false;
        m_quillon = m_fixture.open();
        m_fixture.session()->setEvidenceId(EvidenceId);
        m_evidence = std::make_unique<AcquisitionEvidence>(m_quillon);
        return m_quillon && m_quillon->chainOfCustody() && m_quillon->eventModel();
    }

    Quillon *quillon() const { return m_quillon; }
    AcquisitionEvidence &evidence() const { return *m_evidence; }
    QString database() const { return m_fixture.databasePath(); }
    QString listPath() const { return m_fixture.storage()->EvidenceTreeFile(); }
    QString path(const QString &name) const
    {
        return m_fixture.storage()->EvidenceDirectory() + QLatin1Char('/') + name;
    }
    QString relativePath(const QString &name) const
    {
        return path(name).remove(m_fixture.storage()->AcquisitionDirecotry());
    }

    // Writes the file below the evidence folder, making its folders.
    bool write(const QString &name, const QByteArray &content) const
    {
        const QString target = path(name);
        QFile file(target);
        return QDir().mkpath(QFileInfo(target).path()) && file.open(QIODevice::WriteOnly)
               && file.write(content) == content.size();
    }

    // Registers the file as the save operations do: its evidence file and event,
    // listed, then persisted with its evidence row.
    bool record(const QString &name) const
    {
        auto *file = new EvidenceFile(path(name), m_fixture.storage()->AcquisitionDirecotry(),
                                      Enums::EvidenceType::Screenshot, EvidenceId);
        auto *event = new Event(Enums::EventType::System, QStringLiteral("ScreenShot taken (PNG)"),
                                file, Enums::EvidenceType::Mail);
        event = moveEventToModelThread(m_quillon->eventModel(), event);
        return event && m_quillon->chainOfCustody()->Add(event, false);
    }

    bool writeAndRecord(const QString &name, const QByteArray &content) const
    {
        return write(name, content) && record(name);
    }

    // Runs the hash list as the finalisation does, from a worker thread while
    // the controller's thread serves the lookups, or on the controller's thread.
    bool createList(bool onWorker = true) const
    {
        const Storage &storage = *m_fixture.storage();
        if (!onWorker)
            return m_evidence->CreateHashList(storage);
        bool written = false;
        const bool finished = runOnOtherThread(
            [this, &storage, &written] { written = m_evidence->CreateHashList(storage); }, 120000);
        return finished && written;
    }

    // The list's lines; each must end with a line feed and none with a carriage return.
    QStringList listLines(bool *wellFormed) const
    {
        QFile file(listPath());
        const QByteArray content = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        *wellFormed = content.endsWith('\n') && !content.contains('\r');
        QStringList lines = QString::fromUtf8(content).split(QLatin1Char('\n'));
        lines.removeLast();
        return lines;
    }

private:
    QuillonFixture m_fixture;
    Quillon *m_quillon = nullptr;
    std::unique_ptr<AcquisitionEvidence> m_evidence;
};

// The lines of the list after its header, split into their fields; empty
// when the list is malformed or its header differs.
QList<QStringList> listedFiles(const HashListSession &session)
{
    bool wellFormed = false;
    const QStringList lines = session.listLines(&wellFormed);
    if (!wellFormed || lines.value(0).split(QLatin1Char('\t')) != Header)
        return {};
    QList<QStringList> rows;
    for (const QString &line : lines.mid(1))
        rows << line.split(QLatin1Char('\t'));
    return rows;
}

QStringList namesOf(const QList<QStringList> &rows)
{
    QStringList names;
    for (const QStringList &row : rows)
        names << row.value(Name);
    names.sort();
    return names;
}

} // namespace

// The evidence hash list, written from the real acquisition database of a
// session and checked against the stock tools and the sqlite3 program.
class TestEvidenceHashList : public QObject
{
    Q_OBJECT

private slots:
    void listsEveryRecordedFile_data();
    void listsEveryRecordedFile();
    void integrityCheck_data();
    void integrityCheck();
    void sameNameInTwoSubfolders();
    void regularFilesOnly();
    void headerOnlyWhenNothingIsRecorded();
    void listThatCannotBeOpened();
    void listThatCannotBeWritten();
    void databaseThatCannotAnswer();
    void snapshotReadsNoFile();
    void snapshotWithoutDatabase();
};

void TestEvidenceHashList::listsEveryRecordedFile_data()
{
    QTest::addColumn<bool>("onWorker");
    QTest::newRow("from the finalisation's worker") << true;
    QTest::newRow("on the controller's thread") << false;
}

// One line per recorded file, its folder dropped from the name; the recorded
// columns are the database's, the current ones the stock tools'; the list
// itself and a file the database does not know get no line.
void TestEvidenceHashList::listsEveryRecordedFile()
{
    QFETCH(bool, onWorker);
    HashListSession session;
    QVERIFY(session.open());
    const QStringList names = {EvidenceId + QStringLiteral("-Screenshot.png"),
                               QStringLiteral("video/clip.mp4")};
    QVERIFY(session.writeAndRecord(names.at(0), QByteArray(70000, 'p')));
    QVERIFY(session.writeAndRecord(names.at(1), "clip bytes"));
    QVERIFY(session.write(QStringLiteral("unrecorded.txt"), "not evidence"));
    // The listing time must differ from the acquisition time.
    const QDateTime recordedBy = QDateTime::currentDateTimeUtc();
    QTRY_VERIFY(QDateTime::currentDateTimeUtc() > recordedBy);

    QVERIFY(session.createList(onWorker));

    const QList<QStringList> rows = listedFiles(session);
    QCOMPARE(namesOf(rows), QStringList({EvidenceId + QStringLiteral("/") + names.at(0),
                                         EvidenceId + QStringLiteral("/clip.mp4")}));
    for (const QStringList &row : rows) {
        const QString name = row.at(Name).endsWith(QLatin1String("clip.mp4")) ? names.at(1)
                                                                              : names.at(0);
        QCOMPARE(row.size(), int(ColumnCount));
        QCOMPARE(row.mid(Created, 3), statColumns(session.path(name)));
        QCOMPARE(row.at(Integrity), Matching);
        const QStringList stored = storedRow(session.database(), session.relativePath(name));
        QCOMPARE(row.mid(RecordedSha2, 3), stored.mid(0, 3));
        QCOMPARE(row.at(AcquiredAt), stored.value(3) + QStringLiteral(" UTC"));
        QCOMPARE(row.mid(CurrentSha2, 3), toolDigests(session.path(name)));
        const QDateTime listedAt = QDateTime::fromString(row.at(ListedAt), TimeFormat);
        QVERIFY(listedAt.isValid());
        QVERIFY(row.at(ListedAt) > stored.value(3));
    }
}

void TestEvidenceHashList::integrityCheck_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("integrity");
    QTest::newRow("unchanged") << "" << Matching;
    QTest::newRow("file modified after acquisition") << "modify" << Mismatch;
    QTest::newRow("recorded SHA2-256 empty") << "UPDATE Evidence SET SHA2_256 = ''" << Mismatch;
    QTest::newRow("recorded SHA2-256 in upper case")
        << "UPDATE Evidence SET SHA2_256 = upper(SHA2_256)" << Mismatch;
    // Only SHA2-256 decides.
    QTest::newRow("recorded MD5 differs") << "UPDATE Evidence SET MD5 = 'x'" << Matching;
}

// The line compares the recorded SHA2-256 with the current one exactly, and
// shows both side by side whatever the result.
void TestEvidenceHashList::integrityCheck()
{
    QFETCH(QString, change);
    QFETCH(QString, integrity);
    HashListSession session;
    QVERIFY(session.open());
    const QString name = QStringLiteral("mail.eml");
    QVERIFY(session.writeAndRecord(name, "From: a@example.org\n\nBody\n"));
    if (change == QLatin1String("modify"))
        QVERIFY(session.write(name, "From: a@example.org\n\nAltered body\n"));
    else if (!change.isEmpty())
        QVERIFY(updateStored(session.database(), change));

    QVERIFY(session.createList());

    const QList<QStringList> rows = listedFiles(session);
    QCOMPARE(rows.size(), 1);
    const QStringList stored = storedRow(session.database(), session.relativePath(name));
    QCOMPARE(rows.at(0).at(Integrity), integrity);
    QCOMPARE(rows.at(0).mid(RecordedSha2, 3), stored.mid(0, 3));
    QCOMPARE(rows.at(0).mid(CurrentSha2, 3), toolDigests(session.path(name)));
    QCOMPARE(rows.at(0).at(Size), QString::number(QFileInfo(session.path(name)).size()));
}

// Each file is listed by its name alone, so two files of one name in two
// folders give two lines with the same first field and their own digests.
void TestEvidenceHashList::sameNameInTwoSubfolders()
{
    HashListSession session;
    QVERIFY(session.open());
    QVERIFY(session.writeAndRecord(QStringLiteral("left/page.png"), "left page"));
    QVERIFY(session.writeAndRecord(QStringLiteral("right/page.png"), "right page"));

    QVERIFY(session.createList());

    const QList<QStringList> rows = listedFiles(session);
    const QString listed = EvidenceId + QStringLiteral("/page.png");
    QCOMPARE(namesOf(rows), QStringList({listed, listed}));
    QStringList current;
    for (const QStringList &row : rows) {
        QCOMPARE(row.at(Integrity), Matching);
        current << row.at(CurrentSha2);
    }
    current.sort();
    QStringList expected = {toolDigests(session.path(QStringLiteral("left/page.png"))).at(0),
                            toolDigests(session.path(QStringLiteral("right/page.png"))).at(0)};
    expected.sort();
    QCOMPARE(current, expected);
}

// Hidden regular files count; a symbolic link is never followed, even to a
// recorded file or with a row of its own, and a folder is no line.
void TestEvidenceHashList::regularFilesOnly()
{
    HashListSession session;
    QVERIFY(session.open());
    QVERIFY(session.writeAndRecord(QStringLiteral(".hidden.json"), "{}"));
    QVERIFY(session.writeAndRecord(QStringLiteral("target.png"), "target"));
    QVERIFY(QFile::link(session.path(QStringLiteral("target.png")),
                        session.path(QStringLiteral("link.png"))));
    QVERIFY(session.record(QStringLiteral("link.png")));
    QVERIFY(QDir().mkpath(session.path(QStringLiteral("empty"))));

    QVERIFY(session.createList());

    QCOMPARE(namesOf(listedFiles(session)),
             QStringList({EvidenceId + QStringLiteral("/.hidden.json"),
                          EvidenceId + QStringLiteral("/target.png")}));
}

// Nothing recorded: the header alone, and success; a list left by an earlier
// run is replaced, not appended to.
void TestEvidenceHashList::headerOnlyWhenNothingIsRecorded()
{
    HashListSession session;
    QVERIFY(session.open());
    QVERIFY(session.write(QStringLiteral("unrecorded.png"), "not evidence"));
    QFile earlier(session.listPath());
    QVERIFY(earlier.open(QIODevice::WriteOnly));
    earlier.write(QByteArray(4096, 'x'));
    earlier.close();

    QVERIFY(session.createList());

    bool wellFormed = false;
    QCOMPARE(session.listLines(&wellFormed), QStringList(Header.join(QLatin1Char('\t'))));
    QVERIFY(wellFormed);
}

// A folder standing at the list's path: false, the reason logged, nothing else made.
void TestEvidenceHashList::listThatCannotBeOpened()
{
    HashListSession session;
    QVERIFY(session.open());
    QVERIFY(session.writeAndRecord(QStringLiteral("page.png"), "page"));
    QVERIFY(QDir().mkpath(session.listPath()));
    LogCapture log;

    QVERIFY(!session.createList());

    const QStringList failures = log.messagesContaining(
        QStringLiteral("AcquisitionEvidence failed to open the evidence tree for writing: %1 (")
            .arg(session.listPath()));
    QCOMPARE(failures.size(), 1);
    QVERIFY(QFileInfo(session.listPath()).isDir());
    QVERIFY(QDir(session.listPath()).isEmpty());
}

// A device that refuses every write stands in for a full disk: the failure is
// reported, never a success with a list cut short.
void TestEvidenceHashList::listThatCannotBeWritten()
{
    if (!QFileInfo(QStringLiteral("/dev/full")).exists())
        QSKIP("no /dev/full on this system");
    HashListSession session;
    QVERIFY(session.open());
    QVERIFY(session.writeAndRecord(QStringLiteral("page.png"), "page"));
    QVERIFY(QFile::link(QStringLiteral("/dev/full"), session.listPath()));
    LogCapture log;

    QVERIFY(!session.createList());

    QCOMPARE(log.messagesContaining(
                    QStringLiteral("AcquisitionEvidence failed to write the evidence tree: %1 (")
                        .arg(session.listPath()))
                 .size(),
             1);
}

// A closed database cannot tell which files it knows: the list stops with the
// lines written so far instead of passing as one that lists nothing.
void TestEvidenceHashList::databaseThatCannotAnswer()
{
    HashListSession session;
    QVERIFY(session.open());
    QVERIFY(session.writeAndRecord(QStringLiteral("page.png"), "page"));
    session.quillon()->acquisitionDatabase()->Close();
    LogCapture log;

    QVERIFY(!session.createList());

    QCOMPARE(
        log.messagesContaining(
               QStringLiteral("AcquisitionEvidence failed to read an acquisition hash snapshot"))
            .size(),
        1);
    bool wellFormed = false;
    QCOMPARE(session.listLines(&wellFormed), QStringList(Header.join(QLatin1Char('\t'))));
}

// The lookup runs on the controller's thread and must not read the evidence
// there: it answers for a file that is gone, without an attempt to open it.
void TestEvidenceHashList::snapshotReadsNoFile()
{
    HashListSession session;
    QVERIFY(session.open());
    const QString name = QStringLiteral("page.png");
    QVERIFY(session.writeAndRecord(name, "page"));
    const QStringList stored = storedRow(session.database(), session.relativePath(name));
    QVERIFY(QFile::remove(session.path(name)));
    LogCapture log;

    AcquisitionHashSnapshot known;
    QVERIFY(readAcquisitionHashSnapshot(session.quillon()->acquisitionDatabase().data(),
                                        session.relativePath(name), &known));
    AcquisitionHashSnapshot unknown;
    QVERIFY(readAcquisitionHashSnapshot(session.quillon()->acquisitionDatabase().data(),
                                        session.relativePath(QStringLiteral("other.png")),
                                        &unknown));

    QVERIFY(known.found);
    QCOMPARE(QStringList({known.sha2_256, known.sha3_256, known.md5}), stored.mid(0, 3));
    QCOMPARE(known.acquiredAt.toString(TimeFormat), stored.value(3));
    QVERIFY(!unknown.found);
    QVERIFY(unknown.sha2_256.isEmpty());
    QVERIFY(!unknown.acquiredAt.isValid());
    QVERIFY(log.messagesContaining(QStringLiteral("FileDigests")).isEmpty());
}

void TestEvidenceHashList::snapshotWithoutDatabase()
{
    AcquisitionHashSnapshot snapshot;
    QVERIFY(!readAcquisitionHashSnapshot(nullptr, QStringLiteral("/Evidences/x.png"), &snapshot));
    QVERIFY(!snapshot.found);
}

ENGINE_TEST_MAIN(TestEvidenceHashList)
#include "tst_evidencehashlist.moc"
