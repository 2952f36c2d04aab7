/*
 * Builds a case folder in a temporary directory, loads it through Case::getAcquisitions and checks
 * which acquisitions come back, including for folders that are damaged or badly named. CaseTree
 * sets up the session, storage and case, and record() or one of the write helpers then fills the
 * acquisition folders. Several tests take a snapshot of the files before and after the load and
 * compare the two to show that loading changes nothing on disk. Warnings that a load should give
 * are announced with ignoreMessage before the load runs.
 */
#include "database/acquisitiondatabase.h"
#include "database/case.h"
#include "database/event.h"
#include "database/evidencefile.h"
#include "session/acquisition.h"
#include "session/sessioninfo.h"
#include "session/storage.h"
#include "testfiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// The ids carry a date and a time down to milliseconds. The placeholder test relies on this and
// reads the start time back out of brokenId.
const QString caseId = QStringLiteral("C-20240101-120000123UTC");
const QString firstId = QStringLiteral("A-20240101-120500456UTC");
const QString secondId = QStringLiteral("A-20240101-130000001UTC");
const QString brokenId = QStringLiteral("A-20221029-152129692UTC");
// Only the start of the message is matched, so the text after it may differ between the kinds of
// unreadable file.
const QRegularExpression unreadableWarning(
    QStringLiteral("^Unable to read acquisition database; exposing the acquisition as "
                   "recoverable and corrupted"));

using Snapshot = QMap<QString, QByteArray>;

// A user folder with one case that has its case database.
struct CaseTree
{
    CaseTree()
        : session(QSharedPointer<SessionInfo>::create(QStringLiteral("D1.2.3"),
                                                      QStringLiteral("2024-01-01")))
    {
        session->setUserEmail(QStringLiteral("abc"));
        session->setUserName(QStringLiteral("Ada"));
        session->setUserSurname(QStringLiteral("Lovelace"));
        // The session and the Case must carry the same id. It is set before the folder and the
        // case database are created, as both steps work from this session or storage.
        session->setCaseId(caseId);
        storage = QSharedPointer<Storage>::create(session.data(), dir.path(), false);
        storage->CreateCaseFolder();
        item = std::make_unique<Case>();
        item->setInternalId(caseId);
        item->CreateDatabase(storage);
        item->addToDb(session.data());
    }

    // The acquisitions are handed out as raw pointers, so they are deleted here. The destructor
    // body runs before the members are destroyed, so item is still valid.
    ~CaseTree() { qDeleteAll(item->acquisitions()); }

    QString folder(const QString &acquisitionId) const
    {
        return storage->CaseDirecotry() + QLatin1Char('/') + acquisitionId;
    }

    QString dbFile(const QString &acquisitionId) const
    {
        // The file is named after its folder, as in
        // A-20240101-120500456UTC/A-20240101-120500456UTC followed by the suffix.
        return folder(acquisitionId) + QLatin1Char('/') + acquisitionId + Storage::dbSuffix;
    }

    // Every file under the case's acquisition folders with its bytes.
    Snapshot snapshot() const
    {
        Snapshot files;
        QDirIterator it(storage->CaseDirecotry(), QDir::Files | QDir::Hidden,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            // The case database is left out, so a change to it doesn't count when two snapshots
            // are compared.
            if (path == storage->CaseDbFile())
                continue;
            QFile file(path);
            // A file that can't be opened still gets an entry, with empty bytes, so its appearance
            // or removal shows up in a comparison.
            files.insert(path, file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
        }
        return files;
    }

    Acquisition *loaded(const QString &uid) const
    {
        // Returns the first match, so a duplicate goes unnoticed here. The tests check the size of
        // the list as well for that reason.
        for (QObject *object : item->acquisitions()) {
            auto *acquisition = qobject_cast<Acquisition *>(object);
            if (acquisition && acquisition->uid() == uid)
                return acquisition;
        }
        return nullptr;
    }

    // Members are destroyed in reverse order, so the directory is removed last, after the case,
    // storage and session pointers are released.
    QTemporaryDir dir;
    QSharedPointer<SessionInfo> session;
    QSharedPointer<Storage> storage;
    std::unique_ptr<Case> item;
};

// Tests fill this with a braced list, so the order of the fields is part of its use: {firstId,
// name, {12, 30}, 2} means two durations and two screenshots.
struct Recording
{
    QString id;
    QString name;
    QList<quint32> videoDurations;
    int screenshots = 0;
};

// Writes an acquisition database the way the browser and the case manager do:
// video durations, the collected metadata, then one event per screenshot.
void record(CaseTree &tree, const Recording &recording)
{
    // The session is shared by the whole tree and keeps this id afterwards, until the next
    // recording or the test replaces it.
    tree.session->setAcquisitionId(recording.id);
    QVERIFY(QDir().mkpath(tree.folder(recording.id) + QStringLiteral("/Evidences")));
    auto database = AcquisitionDatabase::create(tree.dbFile(recording.id), recording.id, 0, false);
    QVERIFY2(database->isReady(), qPrintable(database->lastError()));
    for (const quint32 &duration : recording.videoDurations)
        database->AddVideoDuration(tree.session, duration);

    Acquisition acquisition;
    acquisition.setUid(recording.id);
    acquisition.setName(recording.name);
    acquisition.setComment(recording.name + QStringLiteral(" comment"));
    acquisition.setDoNetworkTraffic(false);
    acquisition.setDoVideoRecording(false);
    acquisition.setEndedAt(acquisition.startedAt().addSecs(60));
    // The result must equal the number of durations: {12, 30} gives 2 and an empty list gives 0.
    // The empty list is how a test gets a database without an AcquisitionMeta row.
    QCOMPARE(database->CollectMeta(tree.session, tree.storage, &acquisition, QString(),
                                   QString(), QStringLiteral("Disabled")),
             int(recording.videoDurations.size()));

    for (int i = 0; i < recording.screenshots; ++i) {
        const QString path = QStringLiteral("%1/Evidences/shot-%2.png")
                                 .arg(tree.folder(recording.id))
                                 .arg(i);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("image ") + QByteArray::number(i));
        // Closing flushes the bytes to disk before EvidenceFile is given the path.
        file.close();
        EvidenceFile evidenceFile(path, tree.folder(recording.id) + QLatin1Char('/'),
                                  Enums::EvidenceType::Screenshot, QString());
        Event event(Enums::EventType::User, QStringLiteral("Screenshot"), &evidenceFile,
                    Enums::EvidenceType::Screenshot);
        QVERIFY2(database->AddEvent(&event, tree.session, QStringLiteral("127.0.0.1")),
                 qPrintable(database->lastError()));
    }
    database->Close();
}

// QVERIFY inside a helper only leaves the helper.
#define RECORD(tree, ...)                                                                  \
    do {                                                                                   \
        record(tree, __VA_ARGS__);                                                         \
        if (QTest::currentTestFailed())                                                    \
            return;                                                                        \
    } while (false)

// A valid SQLite file that has none of the acquisition tables.
void writeForeignSqlite(const QString &path)
{
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    {
        // The inner block ends the lifetime of the query and the connection handle before
        // removeDatabase is called. Qt warns that a connection is still in use if any handle to it
        // is left.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "foreign");
        db.setDatabaseName(path);
        QVERIFY(db.open());
        QSqlQuery query(db);
        QVERIFY(query.exec(QStringLiteral("CREATE TABLE Other (x INTEGER)")));
        QVERIFY(query.exec(QStringLiteral("INSERT INTO Other VALUES (1)")));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("foreign"));
}

// A real acquisition database whose schema page is overwritten.
void writeDamaged(CaseTree &tree, const QString &path)
{
    record(tree, {brokenId, QStringLiteral("broken"), {5}, 1});
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    // The SQLite header takes the first 100 bytes and stays intact. Bytes 100 to 3099 are
    // overwritten, so the file still looks like SQLite but its schema can't be read. ReadWrite
    // doesn't truncate, so the rest of the file is kept.
    QVERIFY(file.seek(100));
    file.write(QByteArray(3000, '\x5a'));
}

} // namespace

// Qt Test runs each private slot as a test and calls the slot with the same name plus _data first
// to get its rows. Each test builds its own CaseTree, so no files or session state pass between
// them.
class TestLoading : public QObject
{
    Q_OBJECT

private slots:
    void caseFolderLoadsBack_data();
    void caseFolderLoadsBack();
    void severalMetaRowsGiveOneAcquisition();
    void withoutEvidence();
    void unreadableDatabaseGivesPlaceholder_data();
    void unreadableDatabaseGivesPlaceholder();
    void invalidFolderNameIsSkipped();
    void caseIdLeavingTheUserFolderIsRefused();
};

void TestLoading::caseFolderLoadsBack_data()
{
    QTest::addColumn<bool>("managerView");
    QTest::newRow("full evidence load") << false;
    QTest::newRow("case manager view") << true;
}

void TestLoading::caseFolderLoadsBack()
{
    QFETCH(bool, managerView);
    CaseTree tree;
    RECORD(tree, {firstId, QStringLiteral("First page"), {12, 30}, 2});
    RECORD(tree, {secondId, QStringLiteral("Second page"), {7}, 1});
    // These ids belong to no recording. If loading left the id of a loaded acquisition in the
    // shared session, the comparisons after the load would fail.
    const QString otherCase = QStringLiteral("C-20990101-000000000UTC");
    const QString otherAcquisition = QStringLiteral("A-20990101-000000000UTC");
    tree.session->setCaseId(otherCase);
    tree.session->setAcquisitionId(otherAcquisition);
    const Snapshot before = tree.snapshot();

    tree.item->getAcquisitions(tree.storage, managerView);

    QCOMPARE(tree.session->caseId(), otherCase);
    QCOMPARE(tree.session->acquisitionId(), otherAcquisition);
    QCOMPARE(tree.item->acquisitions().size(), 2);
    // The numbers are the screenshots recorded above. The two video durations of the first
    // acquisition must not add to its evidence.
    const QList<QPair<QString, int>> expected = {{firstId, 2}, {secondId, 1}};
    for (const auto &[uid, screenshots] : expected) {
        Acquisition *acquisition = tree.loaded(uid);
        QVERIFY2(acquisition, qPrintable(uid));
        QVERIFY(!acquisition->corrupted());
        QVERIFY(acquisition->database);
        QVERIFY(acquisition->name().endsWith(QStringLiteral(" page")));
        QCOMPARE(acquisition->comment(), acquisition->name() + QStringLiteral(" comment"));
        QCOMPARE(acquisition->investigator(), QStringLiteral("Ada Lovelace"));
        QVERIFY(!acquisition->doNetworkTraffic());
        QCOMPARE(acquisition->evidences().size(), screenshots);
        // A QObject belongs to one thread, and the loaded acquisitions must belong to the same one
        // as their case.
        QCOMPARE(acquisition->thread(), tree.item->thread());
    }
    QCOMPARE(tree.loaded(firstId)->name(), QStringLiteral("First page"));
    QCOMPARE(tree.snapshot(), before);
}

// AcquisitionMeta gets one row per recorded video duration; the case still
// lists the acquisition once.
void TestLoading::severalMetaRowsGiveOneAcquisition()
{
    CaseTree tree;
    RECORD(tree, {firstId, QStringLiteral("Video page"), {10, 20, 30}, 1});

    tree.item->getAcquisitions(tree.storage, false);

    // Three durations give three metadata rows but one list entry. The single screenshot must also
    // come back once, not once per row.
    QCOMPARE(tree.item->acquisitions().size(), 1);
    QCOMPARE(tree.loaded(firstId)->name(), QStringLiteral("Video page"));
    QCOMPARE(tree.loaded(firstId)->evidences().size(), 1);
}

void TestLoading::withoutEvidence()
{
    CaseTree tree;
    RECORD(tree, {firstId, QStringLiteral("First page"), {1}, 2});
    RECORD(tree, {secondId, QStringLiteral("Second page"), {1}, 1});

    // The last argument turns evidence loading off. The recordings hold two screenshots and one,
    // so the empty lists checked below come from that argument and not from missing data.
    tree.item->getAcquisitions(tree.storage, true, false);

    QCOMPARE(tree.item->acquisitions().size(), 2);
    for (const QString &uid : {firstId, secondId}) {
        QVERIFY(tree.loaded(uid));
        QVERIFY(tree.loaded(uid)->evidences().isEmpty());
        QVERIFY(tree.loaded(uid)->allEvidences().isEmpty());
    }
}

void TestLoading::unreadableDatabaseGivesPlaceholder_data()
{
    QTest::addColumn<QString>("kind");
    // False means the load must give the unreadable warning. A database without a metadata row
    // opens normally, so it gives a placeholder but no warning.
    QTest::addColumn<bool>("opens");

    QTest::newRow("not SQLite") << "text" << false;
    QTest::newRow("damaged") << "damaged" << false;
    QTest::newRow("no acquisition tables") << "foreign" << false;
    QTest::newRow("missing file") << "missing" << false;
    QTest::newRow("no AcquisitionMeta row") << "empty" << true;
}

// The placeholder is made from the file name alone; the file is left exactly
// as it was, so that it can still be examined or repaired.
void TestLoading::unreadableDatabaseGivesPlaceholder()
{
    QFETCH(QString, kind);
    QFETCH(bool, opens);
    CaseTree tree;
    // A good acquisition sits beside the broken one to show that a failure in one folder doesn't
    // stop the others from loading.
    RECORD(tree, {firstId, QStringLiteral("Good page"), {3}, 1});
    const QString path = tree.dbFile(brokenId);
    if (kind == QLatin1String("text"))
        QVERIFY(putFile(path, QByteArray("this is no database\r\n").repeated(300)));
    else if (kind == QLatin1String("damaged"))
        writeDamaged(tree, path);
    else if (kind == QLatin1String("foreign"))
        writeForeignSqlite(path);
    else if (kind == QLatin1String("missing"))
        QVERIFY(QDir().mkpath(tree.folder(brokenId)));
    else
        RECORD(tree, {brokenId, QStringLiteral("unused"), {}, 0});
    // A failed check in a helper only leaves that helper, so the test stops here before loading a
    // half-built folder.
    if (QTest::currentTestFailed())
        return;
    const Snapshot before = tree.snapshot();
    // Qt Test fails a test when an announced message never arrives, so the warning is announced
    // only for the rows that give it.
    if (!opens)
        QTest::ignoreMessage(QtWarningMsg, unreadableWarning);

    tree.item->getAcquisitions(tree.storage, true);

    QCOMPARE(tree.item->acquisitions().size(), 2);
    QVERIFY(tree.loaded(firstId) && !tree.loaded(firstId)->corrupted());
    Acquisition *placeholder = tree.loaded(brokenId);
    QVERIFY(placeholder);
    QVERIFY(placeholder->corrupted());
    QCOMPARE(placeholder->name(), QStringLiteral("Corrupted"));
    // The time comes from the id: 20221029 and 152129692 give 29 October 2022, 15:21:29.692 UTC.
    QCOMPARE(placeholder->startedAt(),
             QDateTime(QDate(2022, 10, 29), QTime(15, 21, 29, 692), Qt::UTC));
    QVERIFY(placeholder->evidences().isEmpty());
    QVERIFY(placeholder->database);
    QCOMPARE(tree.snapshot(), before);
    // SQLite by default creates a file that doesn't exist when it is opened, so this checks that
    // loading didn't leave a new database in the folder.
    QCOMPARE(QFile::exists(path), kind != QLatin1String("missing"));
}

void TestLoading::invalidFolderNameIsSkipped()
{
    CaseTree tree;
    RECORD(tree, {firstId, QStringLiteral("Good page"), {3}, 0});
    // Both names start like an acquisition folder but lack a full timestamp. One has dots in its
    // place and the other stops after the year.
    const QString bad = tree.storage->CaseDirecotry() + QStringLiteral("/A-..");
    const QString odd = tree.storage->CaseDirecotry() + QStringLiteral("/A-2024");
    QVERIFY(QDir().mkpath(bad) && QDir().mkpath(odd));
    const Snapshot before = tree.snapshot();
    QTest::ignoreMessage(QtWarningMsg,
                         qPrintable("Skipping acquisition directory with an invalid name " + bad));
    QTest::ignoreMessage(QtWarningMsg,
                         qPrintable("Skipping acquisition directory with an invalid name " + odd));

    tree.item->getAcquisitions(tree.storage, true);

    QCOMPARE(tree.item->acquisitions().size(), 1);
    QVERIFY(tree.loaded(firstId));
    QCOMPARE(tree.snapshot(), before);
}

// A case id read from a case database must not steer the storage's paths
// out of the user folder.
void TestLoading::caseIdLeavingTheUserFolderIsRefused()
{
    CaseTree tree;
    RECORD(tree, {firstId, QStringLiteral("Good page"), {3}, 0});
    // Joined to the user folder, this id would lead to a directory beside it instead of one inside
    // it.
    tree.item->setInternalId(QStringLiteral("../") + caseId);
    const QString previousAcquisition = tree.session->acquisitionId();
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression("^Case::getAcquisitions refused a case id"));

    tree.item->getAcquisitions(tree.storage, true);

    // The recording made above is still on disk, so the empty list shows that the whole load was
    // refused.
    QVERIFY(tree.item->acquisitions().isEmpty());
    QCOMPARE(tree.session->caseId(), caseId);
    QCOMPARE(tree.session->acquisitionId(), previousAcquisition);
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc file is included
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestLoading)
#include "tst_loading.moc"
