#include "controller/persistcasestate.h"
#include "controller/quilloncontroller.h"
#include "cases/tables/tablemodel.h"
#include "cases/tables/tableviewmodel.h"

#include "casedatafolder.h"
#include "casemanagerharness.h"
#include "fullfilesystem.h"
#include "localhttpserver.h"
#include "logcapture.h"
#include "quickitemsearch.h"
#include "sqlite3program.h"
#include "windowgrab.h"
#include "xvfbtestmain.h"

#include "database/case.h"
#include "foundation/systemvars.h"
#include "foundation/telemetry.h"
#include "session/acquisition.h"
#include "session/sessioninfo.h"
#include "session/storage.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QSemaphore>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <memory>
#include <optional>

#include <sys/mount.h>

namespace {

const QString Existing = QStringLiteral("C-20240101-100000000UTC");
const QString Other = QStringLiteral("C-20240202-100000000UTC");
const QString SessionCase = QStringLiteral("C-20991231-000000000UTC");
constexpr int ExternalIdColumn = 1;
constexpr int DescriptionColumn = 5;
const QString CaseStatePrefix = QStringLiteral("case-state-");

// A Cases table of the test's own, written with the sqlite3 program: the
// unique id of the real schema would forbid a doubled row.
const QString PlainCases = QStringLiteral(
    "CREATE TABLE Cases (ID INTEGER PRIMARY KEY, Case_ID text, Status text, "
    "ClosureDate INTEGER);");

QStringList caseStateConnections()
{
    QStringList names;
    for (const QString &name : QSqlDatabase::connectionNames())
        if (name.startsWith(CaseStatePrefix))
            names << name;
    return names;
}

QString statusAndClosure(const QString &database, const QString &caseId)
{
    return sqlite3Value(database,
                        QStringLiteral("SELECT Status || '|' || ifnull(ClosureDate, '') FROM "
                                       "Cases WHERE Case_ID = '%1';")
                            .arg(caseId));
}

// Entered before any thread starts: the folders are made unwritable by
// mounts of the test's own, which stop root as well.
FullFileSystem *mountNamespace = nullptr;

// The folder made unwritable as the row names it, undone at the end:
// "read-only" binds it on itself read-only, "full" and "one page left" bind
// the small tmpfs over it, filled but for no or one page.
class UnwritableFolder
{
public:
    UnwritableFolder(const QString &folder, const QString &how) : m_folder(QFile::encodeName(folder))
    {
        const QByteArray tmpfs = QFile::encodeName(QFileInfo(mountNamespace->filePath("x")).path());
        const bool readOnly = how == QLatin1String("read-only");
        m_mounted = mount(readOnly ? m_folder.constData() : tmpfs.constData(), m_folder.constData(),
                          nullptr, MS_BIND, nullptr)
                    == 0;
        if (readOnly)
            m_ready = m_mounted
                      && mount(nullptr, m_folder.constData(), nullptr,
                               MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr)
                             == 0;
        else
            m_ready = m_mounted && mountNamespace->fill(how == QLatin1String("full") ? 0 : 4096);
    }
    ~UnwritableFolder()
    {
        if (m_mounted)
            umount2(m_folder.constData(), MNT_DETACH);
        mountNamespace->empty();
    }
    bool isReady() const { return m_ready; }

private:
    QByteArray m_folder;
    bool m_mounted = false;
    bool m_ready = false;
};

QString unwritableText(const QString &folder, const QString &cause)
{
    return QStringLiteral("The folder %1 cannot be written: %2. Please check the folder, or "
                          "choose another data folder in the settings.")
        .arg(folder, cause);
}

} // namespace

// Case creation and editing through the real controller over a data folder
// holding one case (one controller: it holds the splash for eight seconds),
// and the routine that stores a case's state, on databases of the test's own.
class TestControllerCases : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void addCaseCreatesAndSelects_data();
    void addCaseCreatesAndSelects();
    void addCaseRefusesIds_data();
    void addCaseRefusesIds();
    void updateCaseWritesEdit_data();
    void updateCaseWritesEdit();
    void unwritableDataFolder_data();
    void unwritableDataFolder();
    void unwritableCaseFolderStartsNoAcquisition();

    void persistCaseState_data();
    void persistCaseState();
    void persistCaseStateFromTwoThreads();

private:
    // A case as the new-case form makes it: a QML object of the Case type.
    Case *caseFromQml();
    QString caseDatabase(const QString &caseId) const;
    QStringList caseIds() const;
    // The text of the message box the window shows now; empty when none.
    QString shownMessage() const;
    void closeMessages();

    // The telemetry service, on 127.0.0.1.
    LocalHttpServer m_telemetryService;
    Telemetry m_telemetry{true, "main", "browser", "launcher", "6.4.6110.4", "hardware", ""};
    std::unique_ptr<CaseManagerHarness> m_harness;
    QuillonController *m_controller = nullptr;
    QTemporaryDir m_databases;
};

void TestControllerCases::initTestCase()
{
    QVERIFY(m_telemetryService.listen());
    m_telemetryService.setResponse("/telemetry", 200, "{}");
    SystemVars::GetInstance()->telemetry = m_telemetryService.url("/telemetry");
    CaseManagerHarness::Options options;
    options.telemetry = &m_telemetry;
    m_harness = std::make_unique<CaseManagerHarness>(options);
    QVERIFY(m_harness->prepare());
    QVERIFY(m_harness->folder()->addCase({Existing, "EXT-1", "Open", "the earlier case", {}}));
    QVERIFY(m_harness->folder()->addCase({Other, "EXT-2", "Open", "another case", {}}));
    QVERIFY(m_harness->start());
    m_controller = m_harness->controller();
    m_harness->session()->setCaseId(SessionCase);
    QCOMPARE(caseIds(), (QStringList{Other, Existing}));
    QVERIFY(m_databases.isValid());
}

void TestControllerCases::cleanupTestCase()
{
    m_harness.reset();
}

Case *TestControllerCases::caseFromQml()
{
    QQmlComponent component(m_harness->engine());
    component.setData("import Quillon.Case 1.0\nCase { owner: \"ada@example.org\" }", QUrl());
    return qobject_cast<Case *>(component.create());
}

QString TestControllerCases::caseDatabase(const QString &caseId) const
{
    return QDir(m_harness->folder()->caseFolder(caseId)).filePath(caseId + Storage::dbSuffix);
}

// The internal ids of the case table's real rows, top first.
QStringList TestControllerCases::caseIds() const
{
    QStringList ids;
    for (QObject *row : std::as_const(m_controller->caseModel()->tableModel()->rows))
        ids << qobject_cast<Case *>(row)->internalId();
    return ids;
}

QString TestControllerCases::shownMessage() const
{
    QObject *message = openPopup(m_harness->mainWindow(), QStringLiteral("messagePopup"));
    return message ? message->property("errorDescription").toString() : QString();
}

void TestControllerCases::closeMessages()
{
    for (QObject *message :
         m_harness->mainWindow()->findChildren<QObject *>(QStringLiteral("messagePopup")))
        QMetaObject::invokeMethod(message, "close");
    QTRY_VERIFY(shownMessage().isEmpty());
}

// The row selected before the call: the table is told -1 first whenever a
// row was selected, so that it selects row 0 anew even when it showed it.
void TestControllerCases::addCaseCreatesAndSelects_data()
{
    QTest::addColumn<int>("selectedBefore");
    QTest::addColumn<QList<int>>("rowsAnnounced");
    QTest::newRow("nothing selected") << -1 << QList<int>{0};
    QTest::newRow("row 0 selected") << 0 << QList<int>{-1, 0};
    QTest::newRow("another row selected") << 1 << QList<int>{-1, 0};
}

void TestControllerCases::addCaseCreatesAndSelects()
{
    QFETCH(int, selectedBefore);
    QFETCH(QList<int>, rowsAnnounced);
    // The window selects the row, and with it the session's case.
    m_controller->setSelectedCaseRow(selectedBefore);
    const QString sessionBefore = m_harness->session()->caseId();
    const QStringList before = caseIds();
    Case *item = caseFromQml();
    QVERIFY(item);
    item->setDescription(QStringLiteral("made by the form"));
    const QString id = item->internalId();
    m_telemetryService.clearRequests();
    QSignalSpy reported(&m_telemetryService, &LocalHttpServer::requestReceived);
    QList<int> announced;
    QString sessionAtNewRow;
    QObject recorder;
    connect(m_controller, &QuillonController::selectedCaseRowChanged, &recorder,
            [this, &announced] { announced << m_controller->selectedCaseRow(); });
    connect(m_controller->caseModel(), &QAbstractItemModel::rowsInserted, &recorder,
            [this, &sessionAtNewRow] { sessionAtNewRow = m_harness->session()->caseId(); });

    QMetaObject::invokeMethod(m_controller, "addCase",
                              Q_ARG(QVariant, QVariant::fromValue<QObject *>(item)));

    QCOMPARE(announced, rowsAnnounced);
    QCOMPARE(caseIds(), QStringList{id} + before);
    // Put back before the row shows; then the window's selection makes it the new one.
    QCOMPARE(sessionAtNewRow, sessionBefore);
    QTRY_COMPARE(m_controller->selectedCase(), item);
    QCOMPARE(m_harness->session()->caseId(), id);
    if (selectedBefore == 0)
        QVERIFY(saveWindowGrab(m_harness->mainWindow(), TEST_ARTIFACTS, "new-case-selected"));
    QCOMPARE(item->parent(), m_controller);
    QVERIFY(QFileInfo(m_harness->folder()->caseFolder(id)).isDir());
    QCOMPARE(sqlite3Value(caseDatabase(id),
                          "SELECT Case_ID || '|' || Status || '|' || Owner || '|' || Description "
                          "|| '|' || (LastUpdate > 0) FROM Cases;"),
             id + "|Open|ada@example.org|made by the form|1");
    QCOMPARE(sqlite3Value(caseDatabase(id), "SELECT count(*) FROM Cases;"), "1");
    // The notice names the new case, not the one the session had.
    QVERIFY(reported.wait());
    const LocalHttpServer::Request notice = m_telemetryService.requests().constFirst();
    QCOMPARE(notice.header("X-Action_type"), "NewCase");
    QCOMPARE(QJsonDocument::fromJson(notice.body).object().value("X-Action_Details").toString(),
             "caseID " + id);
}

// The id becomes a folder name: nothing is made for one that is no case
// identifier or names a case that already exists.
void TestControllerCases::addCaseRefusesIds_data()
{
    QTest::addColumn<QString>("id");
    // The id handed over as a plain text in place of a case.
    QTest::addColumn<bool>("asText");
    QTest::addColumn<QString>("warning");
    const QString notIdentifier = "addCase refused a case id that is not a case identifier";
    QTest::newRow("acquisition prefix") << "A-20240303-100000000UTC" << false << notIdentifier;
    QTest::newRow("without UTC") << "C-20240303-100000000" << false << notIdentifier;
    QTest::newRow("letters for digits") << "C-2024O303-100000000UTC" << false << notIdentifier;
    QTest::newRow("leaves the user folder") << "C-../../20240303UTC" << false << notIdentifier;
    QTest::newRow("empty") << "" << false << notIdentifier;
    QTest::newRow("existing case")
        << Existing << false << "addCase refused a case that already exists";
    QTest::newRow("text, no case")
        << "C-20240303-100000000UTC" << true << "addCase refused: no case given";
}

void TestControllerCases::addCaseRefusesIds()
{
    QFETCH(QString, id);
    QFETCH(bool, asText);
    QFETCH(QString, warning);
    const QDir user(m_harness->folder()->userFolder());
    const QStringList folders = user.entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    const QStringList rows = caseIds();
    const QString existingRow = statusAndClosure(caseDatabase(Existing), Existing);
    m_controller->setSelectedCaseRow(2);
    const QString sessionBefore = m_harness->session()->caseId();
    QSignalSpy rowChanged(m_controller, &QuillonController::selectedCaseRowChanged);
    Case *item = caseFromQml();
    QVERIFY(item);
    item->setInternalId(id);
    LogCapture log;

    m_controller->addCase(asText ? QVariant(id) : QVariant::fromValue<QObject *>(item));

    QCOMPARE(log.messagesContaining(warning).size(), 1);
    QCOMPARE(user.entryList(QDir::AllEntries | QDir::NoDotAndDotDot), folders);
    QCOMPARE(caseIds(), rows);
    QCOMPARE(rowChanged.size(), 0);
    QCOMPARE(statusAndClosure(caseDatabase(Existing), Existing), existingRow);
    QCOMPARE(m_harness->session()->caseId(), sessionBefore);
    QVERIFY(item->parent() != m_controller);
    delete item;
}

// The case the table selected, edited by the case form, written back; its
// row shows the new text. A case database gone since the load is not made
// anew.
void TestControllerCases::updateCaseWritesEdit_data()
{
    QTest::addColumn<QString>("caseId");
    QTest::addColumn<bool>("databaseRemoved");
    QTest::newRow("loaded case") << Existing << false;
    QTest::newRow("database gone") << Other << true;
}

void TestControllerCases::updateCaseWritesEdit()
{
    QFETCH(QString, caseId);
    QFETCH(bool, databaseRemoved);
    const int row = int(caseIds().indexOf(caseId));
    QVERIFY(row >= 0);
    // Forced through the window, as the commands select.
    m_controller->setSelectedCaseRow(-1);
    m_controller->setSelectedCaseRow(row);
    QTRY_VERIFY(m_controller->selectedCase());
    QCOMPARE(m_controller->selectedCase()->internalId(), caseId);
    m_controller->selectedCase()->setExternalId(QStringLiteral("EXT-9"));
    m_controller->selectedCase()->setDescription(QStringLiteral("edited"));
    const QString database = caseDatabase(caseId);
    if (databaseRemoved)
        QVERIFY(QFile::remove(database));
    QSignalSpy changed(m_controller->caseModel(), &QAbstractItemModel::dataChanged);
    LogCapture log;

    m_controller->updateCase();

    if (databaseRemoved) {
        QVERIFY(!QFileInfo::exists(database));
        QCOMPARE(log.messagesContaining("Case database does not exist").size(), 1);
    } else {
        QCOMPARE(sqlite3Value(database, "SELECT ExternalId || '|' || Description FROM Cases;"),
                 "EXT-9|edited");
    }
    QVERIFY(!changed.isEmpty());
    QCOMPARE(changed.first().at(0).toModelIndex().row(), row);
    const TableViewModel *model = m_controller->caseModel();
    QCOMPARE(model->data(model->index(row, ExternalIdColumn)).toString(), "EXT-9");
    QCOMPARE(model->data(model->index(row, DescriptionColumn)).toString(), "edited");
}

// Each row: the table as the sqlite3 program writes it (empty: no file),
// the call, and the row and error text after it.
// A data folder that takes no file: the check before the case form says so,
// and a case made anyway leaves neither row nor folder. With one page left
// the folder passes the check, the case database does not fit.
void TestControllerCases::unwritableDataFolder_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("checked");
    QTest::addColumn<QString>("cause");
    QTest::newRow("read-only") << "read-only" << false << "Read-only file system";
    QTest::newRow("full") << "full" << false << "No space left on device";
    QTest::newRow("one page left") << "one page left" << true
                                   << "the case database could not be created";
}

void TestControllerCases::unwritableDataFolder()
{
    QFETCH(QString, how);
    QFETCH(bool, checked);
    QFETCH(QString, cause);
    if (!mountNamespace->available())
        QSKIP(qPrintable(mountNamespace->reason()));
    const QString user = m_harness->folder()->userFolder();
    const QStringList rows = caseIds();
    const QString sessionBefore = m_harness->session()->caseId();
    Case *item = caseFromQml();
    QVERIFY(item);
    const QString id = item->internalId();
    const QString named = checked ? QDir(user).filePath(id) : user;
    UnwritableFolder unwritable(user, how);
    QVERIFY(unwritable.isReady());

    QCOMPARE(m_controller->check(), checked);
    if (!checked) {
        QTRY_COMPARE(shownMessage(), unwritableText(user, cause));
        closeMessages();
    }
    m_controller->addCase(QVariant::fromValue<QObject *>(item));

    QTRY_COMPARE(shownMessage(), unwritableText(named, cause));
    QVERIFY(saveWindowGrab(m_harness->mainWindow(), TEST_ARTIFACTS,
                           "unwritable-" + QString(how).replace(' ', '-')));
    closeMessages();
    QCOMPARE(caseIds(), rows);
    QVERIFY(!QFileInfo::exists(QDir(user).filePath(id)));
    QCOMPARE(m_harness->session()->caseId(), sessionBefore);
    QVERIFY(item->parent() != m_controller);
    delete item;
}

// A case folder gone read-only: the launch stops at the message naming it,
// no browser starts, the case lists no acquisition for it.
void TestControllerCases::unwritableCaseFolderStartsNoAcquisition()
{
    if (!mountNamespace->available())
        QSKIP(qPrintable(mountNamespace->reason()));
    m_controller->caseChanged(int(caseIds().indexOf(Existing)));
    QTRY_COMPARE(m_controller->selectedCase()->internalId(), Existing);
    const QString folder = m_harness->folder()->caseFolder(Existing);
    const QStringList entries = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    const int listed = m_controller->acquisitionCount();
    auto *acquisition = new Acquisition(m_controller);
    acquisition->setName(QStringLiteral("Read-only case"));
    UnwritableFolder unwritable(folder, QStringLiteral("read-only"));
    QVERIFY(unwritable.isReady());
    LogCapture log;

    m_controller->startBrowser(QVariant::fromValue<QObject *>(acquisition), false);

    QTRY_COMPARE(shownMessage(), unwritableText(folder, "Read-only file system"));
    closeMessages();
    QVERIFY(log.messagesContaining("starting Browser").isEmpty());
    QVERIFY(!m_controller->selectedCase()->acquisitions().contains(acquisition));
    QCOMPARE(m_controller->acquisitionCount(), listed);
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), entries);
    delete acquisition;
}

void TestControllerCases::persistCaseState_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("status");
    QTest::addColumn<qint64>("closureDate");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("rowAfter");
    const QString one = PlainCases
                        + QStringLiteral("INSERT INTO Cases (Case_ID, Status, ClosureDate) "
                                         "VALUES ('%1', 'Open', 1700000000000);")
                              .arg(Existing);
    const QString unchanged = QStringLiteral("Open|1700000000000");
    const QString noRow = QStringLiteral("Expected exactly one case row");
    QTest::newRow("closed with date")
        << one << "Closed" << qint64(1767139200123) << true << "left alone"
        << "Closed|1767139200123";
    QTest::newRow("without closure date")
        << one << "Reopened" << qint64(-1) << true << "left alone" << "Reopened|1700000000000";
    QTest::newRow("missing database")
        << "" << "Closed" << qint64(1767139200123) << false << "Case database does not exist"
        << "";
    QTest::newRow("no such row")
        << PlainCases + QStringLiteral("INSERT INTO Cases (Case_ID, Status) VALUES ('%1', "
                                       "'Open');")
                            .arg(Other)
        << "Closed" << qint64(1767139200123) << false << noRow << "";
    QTest::newRow("two rows")
        << one
               + QStringLiteral("INSERT INTO Cases (Case_ID, Status, ClosureDate) VALUES "
                                "('%1', 'Open', 1700000000000);")
                     .arg(Existing)
        << "Closed" << qint64(-1) << false << noRow << unchanged + "\n" + unchanged;
    QTest::newRow("no case table")
        << "CREATE TABLE Other (ID INTEGER);" << "Closed" << qint64(-1) << false
        << "no such table: Cases Unable to execute statement" << "";
}

void TestControllerCases::persistCaseState()
{
    QFETCH(QString, setup);
    QFETCH(QString, status);
    QFETCH(qint64, closureDate);
    QFETCH(bool, result);
    QFETCH(QString, error);
    QFETCH(QString, rowAfter);
    const QString database =
        m_databases.filePath(QString::fromLatin1(QTest::currentDataTag()) + ".sqlite");
    if (!setup.isEmpty()) {
        bool written = false;
        runSqlite3(database, setup, &written, false);
        QVERIFY(written);
    }
    QString reported = QStringLiteral("left alone");

    const bool stored =
        ::persistCaseState(database, Existing, status,
                           closureDate < 0 ? std::nullopt : std::optional<qint64>(closureDate),
                           &reported);

    QCOMPARE(stored, result);
    QCOMPARE(reported, error);
    QCOMPARE(QFileInfo::exists(database), !setup.isEmpty());
    if (!setup.isEmpty() && setup.contains("Cases"))
        QCOMPARE(runSqlite3(database, QStringLiteral("SELECT Status || '|' || "
                                                     "ifnull(ClosureDate, '') FROM Cases "
                                                     "WHERE Case_ID = '%1';")
                                          .arg(Existing))
                     .join('\n'),
                 rowAfter);
    QCOMPARE(caseStateConnections(), QStringList());
}

// Case import stores states on pool threads: two calls at the same moment on
// one database each change their own row.
void TestControllerCases::persistCaseStateFromTwoThreads()
{
    const QString database = m_databases.filePath("two-threads.sqlite");
    bool written = false;
    runSqlite3(database,
               PlainCases
                   + QStringLiteral("INSERT INTO Cases (Case_ID, Status) VALUES ('%1', 'Open'), "
                                    "('%2', 'Open');")
                         .arg(Existing, Other),
               &written, false);
    QVERIFY(written);
    QSemaphore ready;
    QSemaphore go;
    bool stored[2] = {false, false};
    QString errors[2];
    const QString ids[2] = {Existing, Other};
    std::unique_ptr<QThread> threads[2];
    for (int i = 0; i < 2; ++i) {
        threads[i].reset(QThread::create([&, i] {
            ready.release();
            go.acquire();
            stored[i] = ::persistCaseState(database, ids[i], QStringLiteral("Closed %1").arg(i),
                                           qint64(1767139200000) + i, &errors[i]);
        }));
        threads[i]->start();
    }
    ready.acquire(2);
    go.release(2);
    for (const std::unique_ptr<QThread> &thread : threads)
        QVERIFY(thread->wait(30000));

    QVERIFY2(stored[0] && stored[1], qPrintable(errors[0] + " / " + errors[1]));
    QCOMPARE(statusAndClosure(database, Existing), "Closed 0|1767139200000");
    QCOMPARE(statusAndClosure(database, Other), "Closed 1|1767139200001");
    QCOMPARE(caseStateConnections(), QStringList());
}

int main(int argc, char *argv[])
{
    FullFileSystem mounts;
    mountNamespace = &mounts;
    return runOnOwnXvfb<TestControllerCases, QApplication>(argc, argv, QSize(1280, 1024));
}

#include "tst_controllercases.moc"
