#include "firebirdfile/firebirdfilecreation.h"
#include "workspace/tabledownloads.h"
#include "workspace/workspacedatabase.h"

#include "embeddedfirebird.h"
#include "killdriver.h"
#include "logcapture.h"
#include "metaobjectlisting.h"
#include "sharedfirebirdruntime.h"

#include <QDir>
#include <QFile>
#include <QMetaProperty>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

const QString workspaceName = QStringLiteral("workspace");
const QString fileName = QStringLiteral("workspace.FDB");

} // namespace

// Making a workspace's file: from the seed, never over an existing file, and a
// first run killed at any moment of it leaves a folder whose next open gives a
// working workspace.
class TestWorkspaceCreation : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir appData;

    ChildCommand creator(const QString &folder) const
    {
        ChildCommand command;
        command.program = QStringLiteral(WORKSPACECREATOR_PATH);
        command.arguments = {QDir(folder).filePath(workspaceName), appData.path()};
        command.timeoutMs = 60000;
        return command;
    }
    // The staging copy the first run makes and works on.
    static QString stagingOf(const QString &folder)
    {
        return FirebirdFileCreation::stagingPathFor(QDir(folder).filePath(fileName));
    }
    // Milliseconds from the staging copy's appearance to the end of a whole run.
    qint64 creationWindow();
    static void verifyWorkspaceWorks(const QString &folder);

private slots:
    void initTestCase();
    void newWorkspaceHasEveryTable();
    void existingFileIsOpenedAsItIs();
    void workspaceThatCannotBeMadeRefusesEverything();
    void twoWorkspacesHaveTheirOwnConnections();
    void tablesArePublishedInOrder();
    void killedFirstRunLeavesAWorkspaceThatOpens();
};

void TestWorkspaceCreation::initTestCase()
{
    QVERIFY(appData.isValid());
    QString error;
    QVERIFY2(prepareSharedFirebirdRuntime(appData.path(), &error), qPrintable(error));
}

// Every table there, nothing left of the staging, and a key stored and found again.
void TestWorkspaceCreation::verifyWorkspaceWorks(const QString &folder)
{
    WorkspaceDatabase workspace(QDir(folder).filePath(workspaceName), nullptr, nullptr);
    QVERIFY(workspace.isValid());
    QCOMPARE(WorkspaceDatabase::completeSchema(*workspace.db()), QStringList());
    QVERIFY(workspace.requestResponse());
    QVERIFY(workspace.downloads());
    const int id = workspace.getResourceId(QStringLiteral("{r}"));
    QVERIFY(id > 0);
    QCOMPARE(workspace.getResourceId(QStringLiteral("{r}")), id);
    QVERIFY(!QFileInfo::exists(stagingOf(folder)));
}

void TestWorkspaceCreation::newWorkspaceHasEveryTable()
{
    QTemporaryDir folder;
    verifyWorkspaceWorks(folder.path());
    WorkspaceDatabase workspace(folder.filePath(workspaceName), nullptr, nullptr);
    QVERIFY(workspace.notes() && workspace.evidences() && workspace.profile() && workspace.diary()
            && workspace.todo() && workspace.history() && workspace.documents()
            && workspace.regexMatches() && workspace.specPages());
}

// A file already there is the workspace, its rows kept; what it lacks is added.
void TestWorkspaceCreation::existingFileIsOpenedAsItIs()
{
    QTemporaryDir folder;
    QVERIFY(EmbeddedFirebird::createDatabase(
        folder.filePath(fileName), QStringLiteral("CREATE TABLE \"Kept\" (\"Mark\" INTEGER);\n"
                                                  "INSERT INTO \"Kept\" VALUES (7);")));
    WorkspaceDatabase workspace(folder.filePath(workspaceName), nullptr, nullptr);
    QVERIFY(workspace.isValid());
    QSqlQuery query(*workspace.db());
    QVERIFY(query.exec(QStringLiteral("SELECT \"Mark\" FROM \"Kept\"")) && query.next());
    QCOMPARE(query.value(0).toInt(), 7);
    query.finish();
    QCOMPARE(WorkspaceDatabase::completeSchema(*workspace.db()), QStringList());
}

// No seed copy in a folder that does not exist: said twice, no tables, no writes.
void TestWorkspaceCreation::workspaceThatCannotBeMadeRefusesEverything()
{
    QTemporaryDir folder;
    LogCapture log;
    WorkspaceDatabase workspace(folder.filePath(QStringLiteral("none/") + workspaceName), nullptr,
                                nullptr);
    QVERIFY(!workspace.isValid());
    QCOMPARE(log.messagesContaining(QStringLiteral("Unable to create workspace database")).size(),
             1);
    QCOMPARE(
        log.messagesContaining(QStringLiteral("WorkspaceDatabase initialization failed")).size(),
        1);
    QVERIFY(!workspace.downloads() && !workspace.notes() && !workspace.evidences()
            && !workspace.profile() && !workspace.diary() && !workspace.todo()
            && !workspace.history() && !workspace.documents() && !workspace.regexMatches()
            && !workspace.specPages() && !workspace.requestResponse());
    QTest::ignoreMessage(QtCriticalMsg, "transaction on quiting");
    QVERIFY(!workspace.transaction(QStringLiteral("Test::refused")));
    QTest::ignoreMessage(QtCriticalMsg, "transaction on quiting");
    QCOMPARE(workspace.getResourceId(QStringLiteral("{r}")), -1);
    QVERIFY(!QFileInfo::exists(folder.filePath(QStringLiteral("none"))));
}

void TestWorkspaceCreation::twoWorkspacesHaveTheirOwnConnections()
{
    QTemporaryDir folder;
    const QStringList before =
        QSqlDatabase::connectionNames().filter(QStringLiteral("WorkspaceDatabase_"));
    {
        WorkspaceDatabase first(folder.filePath(workspaceName), nullptr, nullptr);
        WorkspaceDatabase second(folder.filePath(workspaceName), nullptr, nullptr);
        QVERIFY(first.isValid() && second.isValid());
        const QStringList names =
            QSqlDatabase::connectionNames().filter(QStringLiteral("WorkspaceDatabase_"));
        QCOMPARE(names.size(), before.size() + 2);
        QVERIFY(first.db()->connectionName() != second.db()->connectionName());
    }
    QCOMPARE(QSqlDatabase::connectionNames().filter(QStringLiteral("WorkspaceDatabase_")), before);
}

// A user interface binds to these names; each pointer type is known by its class name.
void TestWorkspaceCreation::tablesArePublishedInOrder()
{
    const QMetaObject &meta = WorkspaceDatabase::staticMetaObject;
    QCOMPARE(ownPropertyNames(meta),
             (QStringList{"downloads", "notes", "evidences", "profile", "diary", "todo",
                          "history", "documents", "regexMatches", "specPages",
                          "requestResponse"}));
    QStringList types;
    for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i) {
        QVERIFY(meta.property(i).isConstant());
        types << QString::fromLatin1(meta.property(i).typeName());
    }
    QCOMPARE(types, (QStringList{"TableDownloads*", "TableNotes*", "TableTrelkEvidence*",
                                 "TableProfile*", "TableDiary*", "TableToDo*",
                                 "TableHistorySimple*", "TableDocumentsFTS*", "TableRegex*",
                                 "TableSpecPages*", "QObject*"}));
}

qint64 TestWorkspaceCreation::creationWindow()
{
    QTemporaryDir folder;
    qint64 window = -1;
    const KilledRun run =
        runAndKillAfterFile(creator(folder.path()), stagingOf(folder.path()), -1, &window);
    return run.finished && run.exitCode == 0 ? window : -1;
}

void TestWorkspaceCreation::killedFirstRunLeavesAWorkspaceThatOpens()
{
    const qint64 window = creationWindow();
    QVERIFY2(window > 0, "the creating child did not finish by itself");
    // Kills spread over the whole first run, the staged schema's commits included;
    // each costs a creation on the next open, hence not more.
    const int kills = 8;
    int killedWhileStaging = 0;
    for (int i = 0; i < kills; ++i) {
        QTemporaryDir folder;
        const qint64 delay = window * i / (kills - 1);
        const KilledRun run =
            runAndKillAfterFile(creator(folder.path()), stagingOf(folder.path()), delay);
        QVERIFY(run.started && !run.timedOut);
        const QStringList left = QDir(folder.path()).entryList(QDir::Files);
        if (QFileInfo::exists(stagingOf(folder.path())))
            ++killedWhileStaging;
        verifyWorkspaceWorks(folder.path());
        if (QTest::currentTestFailed()) {
            qWarning() << "after a kill at" << delay << "ms of" << window << "ms the folder held"
                       << left;
            return;
        }
    }
    // The kills reached the schema's creation, not only the start and the end.
    QVERIFY(killedWhileStaging > 0);
}

QTEST_GUILESS_MAIN(TestWorkspaceCreation)
#include "tst_workspacecreation.moc"
