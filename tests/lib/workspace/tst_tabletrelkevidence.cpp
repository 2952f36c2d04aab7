#include "firebird/firebirdruntime.h"
#include "foundation/filesystemutil.h"
#include "foundation/objectbase.h"
#include "foundation/sqlquerywrapper.h"
#include "workspace/tabletrelkevidence.h"
#include "workspace/workspacedatabase.h"

#include "embeddedfirebird.h"
#include "firebirdworkspace.h"
#include "logcapture.h"

#include <QSignalSpy>
#include <QSqlError>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString resourceA = QStringLiteral("{00000000-0000-0000-0000-00000000000a}");
const QString resourceB = QStringLiteral("{00000000-0000-0000-0000-00000000000b}");

// The entries as "id|path|target".
QStringList shown(const TableTrelkEvidence &table)
{
    QStringList entries;
    for (const QVariant &entry : table.entries()) {
        const auto *object = qobject_cast<ObjectBase *>(entry.value<QObject *>());
        entries << (object ? QStringList{object->id(), object->name(), object->value()}.join('|')
                           : QStringLiteral("<not an object>"));
    }
    return entries;
}

QStringList paths(const TableTrelkEvidence &table)
{
    QStringList result;
    for (const QString &entry : shown(table))
        result << entry.section(QLatin1Char('|'), 1, 1);
    return result;
}

} // namespace

class TestTableTrelkEvidence : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void newResourceIsAddedBeforeItsEvidence();
    void pathUpToTheColumnWidthIsStored_data();
    void pathUpToTheColumnWidthIsStored();
    void loadsFindExactlyTheirRows_data();
    void loadsFindExactlyTheirRows();
    void loadOfANewResourceAddsItAndShowsNothing();
    void eraseLeavesTheEntriesShown();
    void deletedResourceTakesItsEvidence();
    void stoppedWorkspaceWritesNothing();
    void targetColumnIsAddedToAnOlderTable();
    void parentThatIsNoWorkspaceDoesNothing();

private:
    // The table of the fixture's open workspace, owned by it.
    static TableTrelkEvidence *evidenceOf(const FirebirdWorkspace &fixture);
    // Every evidence row as "ID|Path|Resource UID|Target".
    static QStringList rows(const FirebirdWorkspace &fixture);

    QTemporaryDir m_appData;
};

TableTrelkEvidence *TestTableTrelkEvidence::evidenceOf(const FirebirdWorkspace &fixture)
{
    return fixture.database()->evidences();
}

QStringList TestTableTrelkEvidence::rows(const FirebirdWorkspace &fixture)
{
    return fixture.isqlRows(QStringLiteral(
        "SELECT e.\"ID\" || '|' || COALESCE(e.\"Path\", '<null>') || '|' || "
        "COALESCE(r.\"UID\", '<null>') || '|' || "
        "COALESCE(CAST(e.\"Target\" AS VARCHAR(200)), '<null>') FROM \"Evidence\" e "
        "LEFT JOIN \"Resource\" r ON r.\"ID\" = e.\"Resource_ID\" ORDER BY e.\"ID\""));
}

void TestTableTrelkEvidence::initTestCase()
{
    QVERIFY(m_appData.isValid());
    FileSystemUtil::AppDataDir = m_appData.path();
    QString error;
    QVERIFY2(FirebirdRuntime::prepareDefault(&error), qPrintable(error));
}

void TestTableTrelkEvidence::newResourceIsAddedBeforeItsEvidence()
{
    FirebirdWorkspace fixture;
    QVERIFY(fixture.open());
    TableTrelkEvidence *table = evidenceOf(fixture);
    QSignalSpy changed(table, &TableTrelkEvidence::entriesChanged);
    QVERIFY(table->addChecked(QStringLiteral("E-20270102-030000000UTC"), resourceA,
                              QStringLiteral("target one")));
    QCOMPARE(changed.size(), 1);
    const QStringList stored = rows(fixture);
    QCOMPARE(stored.size(), 1);
    const QString id = stored.first().section(QLatin1Char('|'), 0, 0);
    QCOMPARE(stored.first(), id + "|E-20270102-030000000UTC|" + resourceA + "|target one");
    QCOMPARE(shown(*table), QStringList(id + "|E-20270102-030000000UTC|target one"));
    const QStringList resources =
        fixture.isqlRows(QStringLiteral("SELECT \"ID\" || '|' || \"UID\" FROM \"Resource\""));
    QCOMPARE(resources.size(), 1);

    QVERIFY(fixture.reopen());
    // The key of the resource comes back from the rows loaded at the start.
    QCOMPARE(QString::number(fixture.database()->getResourceId(resourceA)),
             resources.first().section(QLatin1Char('|'), 0, 0));
    table = evidenceOf(fixture);
    QVERIFY(table->entries().isEmpty());
    table->loadAll();
    QCOMPARE(shown(*table), QStringList(id + "|E-20270102-030000000UTC|target one"));
    QCOMPARE(rows(fixture), stored);
}

void TestTableTrelkEvidence::pathUpToTheColumnWidthIsStored_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("stored");
    QTest::newRow("empty") << QString() << true;
    QTest::newRow("38 characters") << QString(38, QLatin1Char('p')) << true;
    QTest::newRow("38 non-Latin characters") << QString(38, QChar(0x0416)) << true;
    QTest::newRow("39 characters") << QString(39, QLatin1Char('p')) << false;
}

// A longer path is refused and logged; the lock is free for the next row.
void TestTableTrelkEvidence::pathUpToTheColumnWidthIsStored()
{
    QFETCH(QString, path);
    QFETCH(bool, stored);
    FirebirdWorkspace fixture;
    QVERIFY(fixture.open());
    TableTrelkEvidence *table = evidenceOf(fixture);
    QSignalSpy changed(table, &TableTrelkEvidence::entriesChanged);
    LogCapture capture;
    QCOMPARE(table->addChecked(path, resourceA, QStringLiteral("t")), stored);
    QCOMPARE(capture.messagesContaining(QStringLiteral("TableTrelkEvidence::add")).size(),
             stored ? 0 : 1);
    QCOMPARE(changed.size(), stored ? 1 : 0);
    QCOMPARE(paths(*table), stored ? QStringList(path) : QStringList());
    QVERIFY(table->addChecked(QStringLiteral("next"), resourceA, QStringLiteral("t")));
    table->loadAll();
    QCOMPARE(paths(*table),
             stored ? QStringList({path, QStringLiteral("next")}) : QStringList("next"));
}

void TestTableTrelkEvidence::loadsFindExactlyTheirRows_data()
{
    QTest::addColumn<QString>("load");
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("all") << "all" << QString() << QStringList{"a1", "b1", "a2", "a3", "b2"};
    QTest::newRow("resource A") << "resource" << resourceA << QStringList{"a1", "a2", "a3"};
    QTest::newRow("resource B") << "resource" << resourceB << QStringList{"b1", "b2"};
    QTest::newRow("whole target") << "target"
                                  << "case 7" << QStringList{"a1", "b1"};
    QTest::newRow("longer target") << "target"
                                   << "case 7 extra" << QStringList{"a2"};
    QTest::newRow("other case") << "target"
                                << "CASE 7" << QStringList{"a3"};
    QTest::newRow("part of a target") << "target"
                                      << "case" << QStringList{};
    QTest::newRow("empty target") << "target"
                                  << "" << QStringList{"b2"};
    QTest::newRow("wildcard text") << "target"
                                   << "case%" << QStringList{};
}

void TestTableTrelkEvidence::loadsFindExactlyTheirRows()
{
    QFETCH(QString, load);
    QFETCH(QString, argument);
    QFETCH(QStringList, expected);
    FirebirdWorkspace fixture;
    QVERIFY(fixture.open());
    TableTrelkEvidence *table = evidenceOf(fixture);
    const QList<std::array<QString, 3>> added = {{"a1", resourceA, "case 7"},
                                                 {"b1", resourceB, "case 7"},
                                                 {"a2", resourceA, "case 7 extra"},
                                                 {"a3", resourceA, "CASE 7"},
                                                 {"b2", resourceB, ""}};
    for (const auto &[path, resource, target] : added)
        QVERIFY(table->addChecked(path, resource, target));
    QVERIFY(fixture.reopen());
    table = evidenceOf(fixture);
    QSignalSpy changed(table, &TableTrelkEvidence::entriesChanged);
    if (load == QLatin1String("all"))
        table->loadAll();
    else if (load == QLatin1String("resource"))
        table->load(argument);
    else
        table->loadByTargetId(argument);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(paths(*table), expected);
    // Each load replaces what the one before showed.
    table->load(resourceB);
    QCOMPARE(paths(*table), QStringList({"b1", "b2"}));
}

void TestTableTrelkEvidence::loadOfANewResourceAddsItAndShowsNothing()
{
    FirebirdWorkspace fixture;
    QVERIFY(fixture.open());
    TableTrelkEvidence *table = evidenceOf(fixture);
    QVERIFY(table->addChecked(QStringLiteral("a1"), resourceA, QString()));
    QSignalSpy changed(table, &TableTrelkEvidence::entriesChanged);
    table->load(resourceB);
    QCOMPARE(changed.size(), 1);
    QVERIFY(table->entries().isEmpty());
    QCOMPARE(fixture.isqlRows(QStringLiteral("SELECT \"UID\" FROM \"Resource\" ORDER BY \"ID\"")),
             QStringList({resourceA, resourceB}));
}

void TestTableTrelkEvidence::eraseLeavesTheEntriesShown()
{
    FirebirdWorkspace fixture;
    QVERIFY(fixture.open());
    TableTrelkEvidence *table = evidenceOf(fixture);
    QVERIFY(table->addChecked(QStringLiteral("a1"), resourceA, QString()));
    QVERIFY(table->addChecked(QStringLiteral("b1"), resourceB, QString()));
    QSignalSpy changed(table, &TableTrelkEvidence::entriesChanged);
    table->erase();
    QCOMPARE(changed.size(), 0);
    QCOMPARE(paths(*table), QStringList({"a1", "b1"}));
    QCOMPARE(rows(fixture), QStringList());
    QCOMPARE(fixture.isqlRows(QStringLiteral("SELECT COUNT(*) FROM \"Resource\"")),
             QStringList("2"));
    table->loadAll();
    QVERIFY(table->entries().isEmpty());
}

void TestTableTrelkEvidence::deletedResourceTakesItsEvidence()
{
    FirebirdWorkspace fixture;
    QVERIFY(fixture.open());
    TableTrelkEvidence *table = evidenceOf(fixture);
    QVERIFY(table->addChecked(QStringLiteral("a1"), resourceA, QString()));
    QVERIFY(table->addChecked(QStringLiteral("b1"), resourceB, QStringLiteral("kept")));
    {
        SqlQueryWrapper wrapper = fixture.database()->sqlQueryWrapper();
        QVERIFY(
            wrapper.query.prepare(QStringLiteral("DELETE FROM \"Resource\" WHERE \"UID\" = ?")));
        wrapper.query.addBindValue(resourceA);
        QVERIFY2(wrapper.query.exec(), qPrintable(wrapper.query.lastError().text()));
    }
    const QStringList stored = rows(fixture);
    QCOMPARE(stored.size(), 1);
    QVERIFY2(stored.first().endsWith("|b1|" + resourceB + "|kept"), qPrintable(stored.first()));
}

void TestTableTrelkEvidence::stoppedWorkspaceWritesNothing()
{
    FirebirdWorkspace fixture;
    QVERIFY(fixture.open());
    TableTrelkEvidence *table = evidenceOf(fixture);
    QVERIFY(table->addChecked(QStringLiteral("a1"), resourceA, QString()));
    const QStringList before = rows(fixture);
    fixture.database()->stop();
    QSignalSpy changed(table, &TableTrelkEvidence::entriesChanged);
    // The resource key is known, so only the table's own transaction is refused.
    QTest::ignoreMessage(QtCriticalMsg, "transaction on quiting");
    QVERIFY(!table->addChecked(QStringLiteral("a2"), resourceA, QString()));
    QTest::ignoreMessage(QtCriticalMsg, "transaction on quiting");
    table->erase();
    QCOMPARE(changed.size(), 0);
    QCOMPARE(paths(*table), QStringList("a1"));
    QCOMPARE(rows(fixture), before);
}

// A file made before the target column existed gets it, and keeps its rows.
void TestTableTrelkEvidence::targetColumnIsAddedToAnOlderTable()
{
    FirebirdWorkspace fixture;
    QVERIFY(EmbeddedFirebird::createDatabase(
        fixture.filePath(),
        QStringLiteral(
            "CREATE SEQUENCE Resource_seq;\n"
            "CREATE TABLE \"Resource\" (\"ID\" INTEGER PRIMARY KEY, \"UID\" VARCHAR(38));\n"
            "CREATE SEQUENCE Evidence_seq;\n"
            "CREATE TABLE \"Evidence\" (\"ID\" INTEGER PRIMARY KEY, \"Path\" VARCHAR(38), "
            "\"Resource_ID\" INTEGER,FOREIGN KEY(\"Resource_ID\") REFERENCES \"Resource\"(\"ID\") "
            "ON DELETE CASCADE);\n"
            "INSERT INTO \"Resource\" VALUES (NEXT VALUE FOR Resource_seq, '%1');\n"
            "INSERT INTO \"Evidence\" (ID, \"Path\", \"Resource_ID\") "
            "VALUES (NEXT VALUE FOR Evidence_seq, 'old', 1);")
            .arg(resourceA)));
    QVERIFY(fixture.open());
    TableTrelkEvidence *table = evidenceOf(fixture);
    QVERIFY(table->addChecked(QStringLiteral("new"), resourceA, QStringLiteral("with target")));
    const QStringList stored = rows(fixture);
    QCOMPARE(stored.size(), 2);
    QVERIFY2(stored.at(0).endsWith("|old|" + resourceA + "|<null>"), qPrintable(stored.at(0)));
    QVERIFY2(stored.at(1).endsWith("|new|" + resourceA + "|with target"),
             qPrintable(stored.at(1)));
    LogCapture capture;
    TableTrelkEvidence::createSchema(*fixture.database()->db());
    QCOMPARE(capture.messages(), QStringList());
}

void TestTableTrelkEvidence::parentThatIsNoWorkspaceDoesNothing()
{
    QObject parent;
    QTest::ignoreMessage(QtCriticalMsg,
                         "TableTrelkEvidence requires an open WorkspaceDatabase parent");
    TableTrelkEvidence table(&parent);
    QVERIFY(!table.addChecked(QStringLiteral("a1"), resourceA, QString()));
    table.loadAll();
    table.erase();
    QVERIFY(table.entries().isEmpty());
}

QTEST_GUILESS_MAIN(TestTableTrelkEvidence)
#include "tst_tabletrelkevidence.moc"
