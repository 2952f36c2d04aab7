/*
 * Checks how cases, their acquisitions and the evidence below them are loaded from a data folder
 * in three steps. LoadCases lists the cases on a worker thread from a frozen storage and marks
 * their acquisitions as pending. loadPendingAcquisitions and loadPendingEvidence then fill one
 * level each on request, and loadPendingCaseEvidence does both for a whole case. Each test builds
 * its own folder, and the session is given ids that match nothing in it, so a load that leaves
 * other ids behind is noticed by verifyIdsKept(). Expected warnings have to be announced before
 * the call that causes them.
 */
#include "cases/tables/casetablemodel.h"
#include "cases/tables/tableviewmodel.h"

#include "casedatafolder.h"
#include "otherthread.h"

#include "database/acquisitiondatabase.h"
#include "database/case.h"
#include "database/casedatabase.h"
#include "database/evidence.h"
#include "session/acquisition.h"
#include "session/sessioninfo.h"
#include "session/storage.h"

#include <QFile>
#include <QHash>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QTest>
#include <QThread>
#include <QtConcurrent>

#include <memory>
#include <utility>

namespace {

// Ids double as folder names. Case ids start with "C-" and acquisition ids with "A-", and their
// dates fix the order in which the case table is expected to show them.
const QString First = QStringLiteral("C-20240101-100000000UTC");
const QString Second = QStringLiteral("C-20240115-100000000UTC");
const QString Third = QStringLiteral("C-20240201-100000000UTC");
const QString Nested = QStringLiteral("C-20240301-100000000UTC");
const QString WithoutDatabase = QStringLiteral("C-20240401-100000000UTC");
const QString WebPage = QStringLiteral("A-20240101-100500000UTC");
const QString Mobile = QStringLiteral("A-20240101-110000000UTC");
const QString Broken = QStringLiteral("A-20240101-120000000UTC");
const QString SecondPage = QStringLiteral("A-20240115-100500000UTC");
// Stand for what the window had selected before a load; no case or acquisition in the folder bears
// these ids.
const QString CaseBefore = QStringLiteral("C-20991231-000000000UTC");
const QString AcquisitionBefore = QStringLiteral("A-20991231-000000000UTC");
// Matches only the start of the warning, so the test does not depend on the text that follows.
const QRegularExpression Unreadable(QStringLiteral("^Unable to read acquisition database"));

// Three cases with their databases, one of them with a web, a mobile and an
// unreadable acquisition; a case folder below another folder and one
// without its database.
std::unique_ptr<CaseDataFolder> dataFolder()
{
    auto folder = std::make_unique<CaseDataFolder>();
    // The chain stops at the first step that fails. The order matters: a case has to be added
    // before it can be moved or be given acquisitions.
    bool made = folder->addCase({First, "EXT-1", "Open", "first case", {}})
                && folder->addCase({Second, "EXT-2", "Aperto", "second case", {}})
                && folder->addCase({Third, "EXT-3", "Closed", "third case", {}})
                && folder->addCase({Nested, "EXT-N", "Open", "nested case", {}})
                && folder->moveBelow(Nested, "archive/2024")
                && folder->addCaseFolder(WithoutDatabase)
                && folder->addAcquisition(First, {WebPage, "Web page", 0, 2, 60000})
                && folder->addAcquisition(First, {Mobile, "Phone", 1, 1, 30000})
                && folder->addUnreadableAcquisition(First, Broken)
                && folder->addAcquisition(Second, {SecondPage, "Other page", 0, 0, 1000});
    // A null result makes init() fail, so no test runs on a half-built folder.
    if (!made)
        return nullptr;
    // Set last, after the folder has been built, so these are the ids in the session when a test
    // starts.
    folder->session->setCaseId(CaseBefore);
    folder->session->setAcquisitionId(AcquisitionBefore);
    return folder;
}

// The case id names both the folder and the file in it: for case X the path is the user folder,
// then X, then X followed by the database suffix.
QString expectedDatabase(const CaseDataFolder &folder, const QString &caseId)
{
    return QStringLiteral("%1/%2/%2%3").arg(folder.userFolder(), caseId, Storage::dbSuffix);
}

// Returns null when no case has the id. The pointer still belongs to the list it was found in.
Case *byId(const QList<QObject *> &cases, const QString &id)
{
    for (QObject *object : cases)
        if (auto *item = qobject_cast<Case *>(object); item && item->internalId() == id)
            return item;
    return nullptr;
}

// Finds only what has been loaded already; while the acquisitions of a case are pending its list
// is empty and the result is null.
Acquisition *acquisitionOf(Case *item, const QString &uid)
{
    for (QObject *object : item->acquisitions())
        if (auto *acquisition = qobject_cast<Acquisition *>(object);
            acquisition && acquisition->uid() == uid)
            return acquisition;
    return nullptr;
}

} // namespace

class TestCaseLoading : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void nothingToLoad_data();
    void nothingToLoad();
    void casesListedWithFolderCounts();
    void liveStorageRefused();
    void nestedTwinListedOnce();
    void selectionMovedDuringLoad();
    void acquisitionsLoadedOnce();
    void pendingAcquisitionsRefused_data();
    void pendingAcquisitionsRefused();
    void evidenceLoadedOnce();
    void evidenceFailureStaysPending();
    void caseEvidence();

private:
    void expectMissingDatabases();
    QStringList unopenedReasons(const QStringList &nested) const;
    // Both pointers are optional outputs. The loaded cases are also kept in m_cases, which holds
    // one load only, so a test calls this once.
    QList<QObject *> load(QList<int> *progress = nullptr, QStringList *unopened = nullptr);
    void verifyIdsKept() const;

    std::unique_ptr<CaseDataFolder> m_folder;
    // Owns the cases of the current test, which come without a parent and would otherwise be
    // deleted by nobody.
    QList<QObject *> m_cases;
};

void TestCaseLoading::init()
{
    m_folder = dataFolder();
    QVERIFY(m_folder);
}

void TestCaseLoading::cleanup()
{
    // Cases go before the folder, so that they are destroyed while the databases they refer to
    // still exist. Their acquisitions, being children, go with them.
    qDeleteAll(m_cases);
    m_cases.clear();
    m_folder.reset();
}

void TestCaseLoading::expectMissingDatabases()
{
    // Qt Test also fails a test when an announced message never comes, so this is called only
    // where a load over the full folder follows.
    QTest::ignoreMessage(QtWarningMsg,
                         qPrintable("Case folder without its database "
                                    + expectedDatabase(*m_folder, WithoutDatabase)));
}

// Why each folder found that cannot be opened is not listed.
QStringList TestCaseLoading::unopenedReasons(const QStringList &nested) const
{
    QStringList reasons{WithoutDatabase + ": no case database " + WithoutDatabase
                        + Storage::dbSuffix + " in it"};
    for (const QString &path : nested)
        reasons << path + ": below another folder; a case opens only directly in "
                       + m_folder->userFolder() + ". Move the folder there to open it.";
    // Sorted by character code, so capitals come first: the folder starting with "C-" stands
    // before "archive/" and "copies/". LoadCases has to report in the same order.
    reasons.sort();
    return reasons;
}

// On a pool thread, as the controller runs it; the parent lives on this thread.
QList<QObject *> TestCaseLoading::load(QList<int> *progress, QStringList *unopened)
{
    // Tells the loader which thread the cases should end up on. It is gone when this function
    // returns, so the cases must not become its children.
    QObject parent;
    QList<int> calls;
    QStringList idsAtCall;
    const QSharedPointer<SessionInfo> session = m_folder->session;
    // Runs on the pool thread. It notes the case id that the live session shows at each call, next
    // to the percentage.
    const CaseTableModel::Progress report = [&calls, &idsAtCall, session](int percent) {
        calls << percent;
        idsAtCall << session->caseId();
    };
    // Taken on this thread before the worker starts, so the worker never has to copy a session
    // that is in use here.
    const QSharedPointer<Storage> frozen = m_folder->storage->frozen();
    // Capturing locals by reference works because this thread blocks until the worker is done; for
    // the same reason the lists can be read afterwards without a lock.
    QFuture<QList<QObject *>> future = QtConcurrent::run([&] {
        return CaseTableModel::LoadCases(&parent, frozen, report, unopened);
    });
    future.waitForFinished();
    // Every database was read before the first call: the id was back by then.
    for (const QString &id : idsAtCall)
        if (id != CaseBefore)
            qWarning() << "progress reported while reading" << id;
    if (progress)
        *progress = calls;
    m_cases = future.result();
    return m_cases;
}

void TestCaseLoading::verifyIdsKept() const
{
    // A failed comparison returns from this helper and not from the test, which carries on but is
    // recorded as failed.
    QCOMPARE(m_folder->session->caseId(), CaseBefore);
    QCOMPARE(m_folder->session->acquisitionId(), AcquisitionBefore);
}

void TestCaseLoading::nothingToLoad_data()
{
    QTest::addColumn<bool>("withStorage");
    QTest::newRow("user folder without case folders") << true;
    QTest::newRow("no storage") << false;
}

void TestCaseLoading::nothingToLoad()
{
    // With nothing to read the result is empty and progress is not reported at all, not even as
    // 100.
    QFETCH(bool, withStorage);
    CaseDataFolder empty;
    QList<int> calls;
    const QList<QObject *> cases = CaseTableModel::LoadCases(
        nullptr, withStorage ? empty.storage->frozen() : QSharedPointer<Storage>(),
        [&calls](int percent) { calls << percent; });
    QVERIFY(cases.isEmpty());
    QVERIFY(calls.isEmpty());
}

void TestCaseLoading::casesListedWithFolderCounts()
{
    expectMissingDatabases();
    // Turns the warning that load() gives about a wrong id into a failure of this test.
    QTest::failOnWarning(QRegularExpression("progress reported while reading"));
    // Folders of the prefix not named by a case id are no case folders: a
    // folder in the way of a package, notes below the archive.
    const QString inTheWay = m_folder->userFolder() + '/' + Third + ".zip";
    QVERIFY(QDir().mkpath(inTheWay));
    QVERIFY(QDir().mkpath(m_folder->userFolder() + "/archive/C-notes"));
    // The folder ending in ".zip" is looked into and warned about, yet it must not show up among
    // the unopened cases checked below.
    QTest::ignoreMessage(QtWarningMsg,
                         qPrintable("Case folder without its database " + inTheWay + '/' + Third
                                    + ".zip" + Storage::dbSuffix));
    QList<int> progress;
    QStringList unopened;
    const QList<QObject *> cases = load(&progress, &unopened);
    // Only the three cases that can be opened count, in whole percent: 100 / 3 = 33, 200 / 3 = 66,
    // 300 / 3 = 100.
    QCOMPARE(progress, QList<int>({33, 66, 100}));
    QCOMPARE(cases.size(), 3);
    // The case below another folder and the folder without a database are
    // named with why, never silently absent.
    QCOMPARE(unopened, unopenedReasons({"archive/2024/" + Nested}));
    // The count comes from the folders, so the unreadable acquisition of the first case is
    // included: a web, a mobile and a broken one make 3.
    const QList<QPair<QString, qint64>> counts = {{First, 3}, {Second, 1}, {Third, 0}};
    for (const auto &[id, count] : counts) {
        Case *item = byId(cases, id);
        QVERIFY2(item, qPrintable(id));
        QCOMPARE(item->property("managerAcquisitionsPending"), QVariant(true));
        QCOMPARE(item->property("managerAcquisitionCount"), QVariant(count));
        // Only the number is known at this point; the acquisition objects appear after
        // loadPendingAcquisitions.
        QVERIFY(item->acquisitions().isEmpty());
        // Made on a pool thread, the cases have to be moved here before they are returned, and
        // having no parent leaves them for m_cases to delete.
        QCOMPARE(item->thread(), QThread::currentThread());
        QVERIFY(!item->parent());
    }
    QCOMPARE(byId(cases, Second)->externalId(), QString("EXT-2"));
    QCOMPARE(byId(cases, Third)->state(), QString("Closed"));
    verifyIdsKept();

    // The case table counts the folders while the acquisitions are pending.
    TableViewModel model(QSharedPointer<CaseTableModel>::create());
    // Column 0 shows the id, column 2 the state and column 4 the count. Rows run from the newest
    // case to the oldest, and the state stored as "Aperto" is shown as "Open".
    model.setItems(cases);
    QStringList shown;
    for (int row = 0; row < model.rowCountReal(); ++row)
        shown << model.data(model.index(row, 0)).toString() + ' '
                     + model.data(model.index(row, 2)).toString() + ' '
                     + model.data(model.index(row, 4)).toString();
    QCOMPARE(shown, QStringList({Third + " Closed 0", Second + " Open 1", First + " Open 3"}));
    // The cases belong to m_cases and are deleted in cleanup(), so the table lets go of its
    // pointers here.
    model.tableModel()->rows.clear();
}

// A worker handed the window's own storage would read whichever ids the
// window holds meanwhile: nothing is read.
void TestCaseLoading::liveStorageRefused()
{
    QTest::ignoreMessage(QtCriticalMsg,
                         "CaseTableModel::LoadCases refused a storage over a live session");
    QList<int> calls;
    // The storage is passed as it is, without frozen(). The refusal gives an empty list, no
    // progress and one critical message.
    QVERIFY(CaseTableModel::LoadCases(nullptr, m_folder->storage, [&calls](int percent) {
                calls << percent;
            }).isEmpty());
    QVERIFY(calls.isEmpty());
    verifyIdsKept();
}

// A copy of a case folder below another folder would name the same
// database: the case is listed once, the copy named as not opened.
void TestCaseLoading::nestedTwinListedOnce()
{
    // An empty folder with the name of a case is enough; the location decides, and no second
    // database is needed.
    QVERIFY(QDir().mkpath(m_folder->userFolder() + "/copies/" + Second));
    expectMissingDatabases();
    QList<int> progress;
    QStringList unopened;
    const QList<QObject *> cases = load(&progress, &unopened);
    QCOMPARE(cases.size(), 3);
    // The copy does not count towards progress: three cases are still three steps.
    QCOMPARE(progress, QList<int>({33, 66, 100}));
    QCOMPARE(unopened, unopenedReasons({"archive/2024/" + Nested, "copies/" + Second}));
}

// The window moves its selection on, to another case and another
// investigator, while a worker reads the case folders: the worker reads each
// folder of the user it started with and never writes the window's session.
void TestCaseLoading::selectionMovedDuringLoad()
{
    expectMissingDatabases();
    const QSharedPointer<SessionInfo> session = m_folder->session;
    QThread *const window = QThread::currentThread();
    QObject windowSide;
    // Changes the session on the window's thread while the calling thread waits. It must never be
    // called on the window's thread itself, where a blocking queued call would wait for itself.
    const auto moveOn = [&windowSide, session] {
        QMetaObject::invokeMethod(
            &windowSide,
            [session] {
                session->setUserEmail(QStringLiteral("other@example.org"));
                session->setCaseId(Third);
                session->setAcquisitionId(SecondPage);
            },
            Qt::BlockingQueuedConnection);
    };
    QStringList writtenByWorker;
    // The direct connections run this on whichever thread changed the session. Changes by the
    // window are ignored, which also keeps moveOn() from calling itself again through the signals
    // it causes.
    const auto written = [&] {
        if (QThread::currentThread() == window)
            return;
        // Any entry here means that the worker wrote to the live session; the window then moves on
        // at once, so that a value relied on by the worker would be overwritten.
        writtenByWorker << session->caseId();
        moveOn();
    };
    connect(session.data(), &SessionInfo::caseIdChanged, &windowSide, written,
            Qt::DirectConnection);
    connect(session.data(), &SessionInfo::acquisitionIdChanged, &windowSide, written,
            Qt::DirectConnection);
    bool movedOnce = false;
    const CaseTableModel::Progress progress = [&movedOnce, &moveOn](int) {
        // exchange() returns the old value, so the first report finds false and moves the window,
        // and later reports find true and do nothing.
        if (!std::exchange(movedOnce, true))
            moveOn();
    };
    QHash<QString, QString> databases;
    // Worked out before the load, and so before the window changes its user: these are the paths
    // of the user the worker started with.
    for (const QString &id : {First, Second, Third})
        databases.insert(id, expectedDatabase(*m_folder, id));
    // Frozen here, as the controller does before its worker starts.
    const QSharedPointer<Storage> frozen = m_folder->storage->frozen();
    // The window's thread has to keep handling events while the worker runs, because moveOn()
    // waits for it.
    QVERIFY(runOnOtherThread([&] {
        m_cases = CaseTableModel::LoadCases(&windowSide, frozen, progress);
    }));

    QVERIFY2(writtenByWorker.isEmpty(), qPrintable(writtenByWorker.join(' ')));
    QStringList ids;
    for (QObject *object : m_cases) {
        auto *item = qobject_cast<Case *>(object);
        QVERIFY(item && item->caseDatabase());
        // A worker that had followed the window to the other user or case would have ended up with
        // a different path here.
        QCOMPARE(item->caseDatabase()->filePath(), databases.value(item->internalId()));
        ids << item->internalId();
    }
    ids.sort();
    QCOMPARE(ids, QStringList({First, Second, Third}));
    // The window's own selection is as it left it.
    QCOMPARE(session->caseId(), Third);
    QCOMPARE(session->acquisitionId(), SecondPage);
}

void TestCaseLoading::acquisitionsLoadedOnce()
{
    expectMissingDatabases();
    Case *item = byId(load(), First);
    QVERIFY(item);
    QTest::ignoreMessage(QtWarningMsg, Unreadable);
    QVERIFY(loadPendingAcquisitions(item, m_folder->storage, m_folder->session));
    verifyIdsKept();
    // The flag is what makes the load happen once; it is cleared even though one of the three
    // could not be read.
    QCOMPARE(item->property("managerAcquisitionsPending"), QVariant(false));
    QCOMPARE(item->acquisitions().size(), 3);
    for (QObject *acquisition : item->acquisitions())
        QCOMPARE(acquisition->parent(), item);
    QCOMPARE(acquisitionOf(item, WebPage)->property("managerEvidencePending"), QVariant(true));
    QCOMPARE(acquisitionOf(item, Mobile)->property("managerEvidencePending"), QVariant(true));
    Acquisition *broken = acquisitionOf(item, Broken);
    QVERIFY(broken->corrupted());
    // A corrupted acquisition stays in the list so that it can be seen, but has no evidence to
    // wait for. The readable ones are pending in their turn.
    QCOMPARE(broken->property("managerEvidencePending"), QVariant(false));
    QVERIFY(acquisitionOf(item, WebPage)->evidences().isEmpty());
    // The readable ones as recorded.
    QVERIFY(!acquisitionOf(item, WebPage)->corrupted());
    QCOMPARE(acquisitionOf(item, WebPage)->name(), QString("Web page"));
    QCOMPARE(acquisitionOf(item, Mobile)->type(), 1);

    // No second read: no second warning, no more acquisitions.
    QTest::failOnWarning(Unreadable);
    QVERIFY(loadPendingAcquisitions(item, m_folder->storage, m_folder->session));
    QCOMPARE(item->acquisitions().size(), 3);
    verifyIdsKept();

    CaseTableModel cases;
    // A false number is planted on purpose: once the acquisitions are loaded, the table has to
    // count the list and ignore the number noted from the folders.
    item->setProperty("managerAcquisitionCount", qint64(99));
    QCOMPARE(cases.cellText(4, item), QString("3"));
}

void TestCaseLoading::pendingAcquisitionsRefused_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("result");
    QTest::newRow("no case") << "no case" << false;
    QTest::newRow("no storage") << "no storage" << false;
    QTest::newRow("no session") << "no session" << false;
    QTest::newRow("case database file gone") << "file gone" << false;
    QTest::newRow("no case database") << "no database" << false;
    // A case that was never marked as pending has nothing to load, which is success and not a
    // fault.
    QTest::newRow("created while running") << "not pending" << true;
}

void TestCaseLoading::pendingAcquisitionsRefused()
{
    QFETCH(QString, fault);
    QFETCH(bool, result);
    expectMissingDatabases();
    Case *item = byId(load(), Second);
    QVERIFY(item);
    // Built here and not by LoadCases, so it lacks the pending mark.
    Case created;
    QSharedPointer<Storage> storage = m_folder->storage;
    QSharedPointer<SessionInfo> session = m_folder->session;
    Case *subject = item;
    if (fault == "no case")
        subject = nullptr;
    else if (fault == "no storage")
        storage.reset();
    else if (fault == "no session")
        session.reset();
    else if (fault == "file gone")
        QVERIFY(QFile::remove(item->caseDatabase()->filePath()));
    else if (fault == "no database")
        item->setCaseDatabase({});
    else
        subject = &created;
    QCOMPARE(loadPendingAcquisitions(subject, storage, session), result);
    verifyIdsKept();
    QVERIFY(item->acquisitions().isEmpty());
    // After a refusal the case remains pending with an empty list, so a later call can still load
    // it. In the rows with another subject it was simply not touched.
    QCOMPARE(item->property("managerAcquisitionsPending"), QVariant(true));
}

void TestCaseLoading::evidenceLoadedOnce()
{
    expectMissingDatabases();
    Case *item = byId(load(), First);
    QTest::ignoreMessage(QtWarningMsg, Unreadable);
    QVERIFY(loadPendingAcquisitions(item, m_folder->storage, m_folder->session));
    Acquisition *web = acquisitionOf(item, WebPage);
    QVERIFY(loadPendingEvidence(web, m_folder->storage, m_folder->session));
    verifyIdsKept();
    QCOMPARE(web->property("managerEvidencePending"), QVariant(false));
    // The folder was built with two items for the web page, and the second call further down must
    // not add them again.
    QCOMPARE(web->evidences().size(), 2);
    auto *evidence = qobject_cast<Evidence *>(web->evidences().first());
    QVERIFY(evidence);
    QCOMPARE(evidence->investigator, web->investigator());
    QVERIFY(evidence->url().startsWith("https://site"));
    QVERIFY(loadPendingEvidence(web, m_folder->storage, m_folder->session));
    QCOMPARE(web->evidences().size(), 2);

    // Nothing to read behind a database that did not open.
    Acquisition *broken = acquisitionOf(item, Broken);
    // Its evidence was never pending, so the call succeeds and adds nothing.
    QVERIFY(loadPendingEvidence(broken, m_folder->storage, m_folder->session));
    QVERIFY(broken->evidences().isEmpty());
    verifyIdsKept();
    QVERIFY(!loadPendingEvidence(nullptr, m_folder->storage, m_folder->session));
    // The evidence of this acquisition is loaded already, yet a missing storage or session is
    // still refused: the arguments are checked before the question whether anything is pending.
    QVERIFY(!loadPendingEvidence(web, nullptr, m_folder->session));
    QVERIFY(!loadPendingEvidence(web, m_folder->storage, nullptr));
}

void TestCaseLoading::evidenceFailureStaysPending()
{
    expectMissingDatabases();
    Case *item = byId(load(), First);
    QTest::ignoreMessage(QtWarningMsg, Unreadable);
    QVERIFY(loadPendingAcquisitions(item, m_folder->storage, m_folder->session));
    Acquisition *mobile = acquisitionOf(item, Mobile);
    // Closing the database after the acquisition was read makes only the evidence step fail.
    mobile->database->Close();
    QTest::ignoreMessage(QtWarningMsg,
                         qPrintable("Unable to load acquisition evidence metadata " + Mobile));
    QVERIFY(!loadPendingEvidence(mobile, m_folder->storage, m_folder->session));
    verifyIdsKept();
    // Still pending and still empty, so nothing half-read is taken for the complete evidence.
    QCOMPARE(mobile->property("managerEvidencePending"), QVariant(true));
    QVERIFY(mobile->evidences().isEmpty());
}

void TestCaseLoading::caseEvidence()
{
    expectMissingDatabases();
    Case *item = byId(load(), First);
    QTest::ignoreMessage(QtWarningMsg, Unreadable);
    // Called on a case whose acquisitions are pending too, so it has to load those first; hence
    // the warning about the unreadable one, which does not turn the result into a failure.
    QVERIFY(loadPendingCaseEvidence(item, m_folder->storage, m_folder->session));
    verifyIdsKept();
    QCOMPARE(acquisitionOf(item, WebPage)->evidences().size(), 2);
    QCOMPARE(acquisitionOf(item, Mobile)->evidences().size(), 1);

    Case *second = byId(m_cases, Second);
    // Loaded separately beforehand, so that the database can be closed before its evidence is
    // read.
    QVERIFY(loadPendingAcquisitions(second, m_folder->storage, m_folder->session));
    acquisitionOf(second, SecondPage)->database->Close();
    QTest::ignoreMessage(QtWarningMsg,
                         qPrintable("Unable to load acquisition evidence metadata " + SecondPage));
    // One acquisition that fails is enough for false. It was recorded with no evidence, so the
    // result tells a failed read from an empty one.
    QVERIFY(!loadPendingCaseEvidence(second, m_folder->storage, m_folder->session));
    verifyIdsKept();
    QVERIFY(!loadPendingCaseEvidence(nullptr, m_folder->storage, m_folder->session));
}

// Declared before the test object, the application outlives it. The return value of qExec becomes
// the exit code and is 0 when everything passed.
int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    TestCaseLoading test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_caseloading.moc"
