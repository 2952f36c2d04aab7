#include "firebird/firebirdruntime.h"
#include "foundation/filesystemutil.h"
#include "foundation/objectbase.h"
#include "workspace/tablediary.h"
#include "workspace/tablehistorysimple.h"
#include "workspace/tabletodo.h"
#include "workspace/workspacedatabase.h"

#include "firebirdworkspace.h"

#include <QCoreApplication>
#include <QPointer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

namespace {

enum class Kind { Diary, History, ToDo };

WorkspaceListTable *makeTableWithParent(QObject *parent, Kind kind)
{
    switch (kind) {
    case Kind::Diary:
        return new TableDiary(parent);
    case Kind::History:
        return new TableHistorySimple(parent);
    case Kind::ToDo:
        return new TableToDo(parent);
    }
    return nullptr;
}

// The one place the tests get a workspace's table; the workspace owns it.
WorkspaceListTable *makeTable(WorkspaceDatabase *workspace, Kind kind)
{
    switch (kind) {
    case Kind::Diary:
        return workspace->diary();
    case Kind::History:
        return workspace->history();
    case Kind::ToDo:
        return workspace->todo();
    }
    return nullptr;
}

QString className(Kind kind)
{
    switch (kind) {
    case Kind::Diary:
        return QStringLiteral("TableDiary");
    case Kind::History:
        return QStringLiteral("TableHistorySimple");
    case Kind::ToDo:
        return QStringLiteral("TableToDo");
    }
    return QString();
}

QString tableName(Kind kind)
{
    switch (kind) {
    case Kind::Diary:
        return TableDiary::DBTable;
    case Kind::History:
        return TableHistorySimple::DBTable;
    case Kind::ToDo:
        return TableToDo::DBTable;
    }
    return QString();
}

QString firstColumn(Kind kind)
{
    return kind == Kind::ToDo ? TableToDo::DBField_IsDone : TableDiary::DBField_TimeStamp;
}

void addEntry(WorkspaceListTable *table, const QString &name, bool checked = false)
{
    if (auto *todo = qobject_cast<TableToDo *>(table))
        todo->add(checked, name);
    else if (auto *diary = qobject_cast<TableDiary *>(table))
        diary->add(name);
    else if (auto *history = qobject_cast<TableHistorySimple *>(table))
        history->add(name);
}

ObjectBase *entryAt(const WorkspaceListTable *table, int index)
{
    return table->entries().at(index).value<ObjectBase *>();
}

ObjectBase *entryNamed(const WorkspaceListTable *table, const QString &name)
{
    for (const QVariant &entry : table->entries()) {
        auto *object = entry.value<ObjectBase *>();
        if (object && object->name() == name)
            return object;
    }
    return nullptr;
}

QStringList names(const WorkspaceListTable *table)
{
    QStringList result;
    for (const QVariant &entry : table->entries())
        result << entry.value<ObjectBase *>()->name();
    return result;
}

QString firstValue(const ObjectBase *entry, Kind kind)
{
    if (kind == Kind::ToDo)
        return entry->checked() ? QStringLiteral("1") : QStringLiteral("0");
    return QString::number(entry->timeStampValue().toMSecsSinceEpoch());
}

// "ID|first column|Entry" of every entry, in the order the list shows them.
QStringList shownRows(const WorkspaceListTable *table, Kind kind)
{
    QStringList rows;
    for (const QVariant &entry : table->entries()) {
        const auto *object = entry.value<ObjectBase *>();
        rows << QStringList{object->id(), firstValue(object, kind), object->name()}.join('|');
    }
    return rows;
}

// The same of every row of the file, read by isql-fb in key order.
QStringList storedRows(const FirebirdWorkspace &fixture, Kind kind)
{
    return fixture.isqlRows(
        QStringLiteral("SELECT \"ID\" || '|' || COALESCE(CAST(\"%2\" AS VARCHAR(20)), 'null') "
                       "|| '|' || CAST(\"Entry\" AS VARCHAR(1000)) FROM \"%1\" ORDER BY \"ID\"")
            .arg(tableName(kind), firstColumn(kind)));
}

// The rows in key order as the list shows them: the history shows the newest first.
QStringList inKeyOrder(QStringList shown, Kind kind)
{
    if (kind == Kind::History)
        std::reverse(shown.begin(), shown.end());
    return shown;
}

bool exec(WorkspaceDatabase *workspace, const QString &sql)
{
    QSqlQuery query(*workspace->db());
    if (query.exec(sql))
        return true;
    qWarning().noquote() << sql << query.lastError().text();
    return false;
}

// Triggers that make the statements of a test fail where the table must not
// pretend they worked: inserting an entry that starts with "unwritable",
// changing or deleting one that starts with "locked", committing a transaction
// that wrote one that starts with "uncommittable".
bool installRefusals(WorkspaceDatabase *workspace)
{
    if (!exec(workspace, QStringLiteral("CREATE EXCEPTION test_refused 'refused by the test'")))
        return false;
    QStringList written;
    for (const Kind kind : {Kind::Diary, Kind::History, Kind::ToDo}) {
        const QString table = tableName(kind);
        if (!exec(workspace,
                  QStringLiteral("CREATE TRIGGER \"%1_refuse_insert\" FOR \"%1\" BEFORE INSERT "
                                 "AS BEGIN IF (NEW.\"Entry\" STARTING WITH 'unwritable') THEN "
                                 "EXCEPTION test_refused; END")
                      .arg(table))
            || !exec(workspace,
                     QStringLiteral("CREATE TRIGGER \"%1_refuse_change\" FOR \"%1\" BEFORE "
                                    "UPDATE OR DELETE AS BEGIN IF (OLD.\"Entry\" STARTING WITH "
                                    "'locked') THEN EXCEPTION test_refused; END")
                         .arg(table)))
            return false;
        written << QStringLiteral("EXISTS (SELECT 1 FROM \"%1\" WHERE \"Entry\" STARTING WITH "
                                  "'uncommittable')")
                       .arg(table);
    }
    return exec(workspace, QStringLiteral("CREATE TRIGGER test_refuse_commit ON TRANSACTION "
                                          "COMMIT AS BEGIN IF (%1) THEN EXCEPTION test_refused; "
                                          "END")
                               .arg(written.join(QStringLiteral(" OR "))));
}

// Records the text of every later DDL statement of the file in "DdlSeen".
bool installDdlLog(WorkspaceDatabase *workspace)
{
    return exec(workspace,
                QStringLiteral("CREATE TABLE \"DdlSeen\" (\"Statement\" BLOB SUB_TYPE 1)"))
           && exec(workspace,
                   QStringLiteral("CREATE TRIGGER test_ddl_seen AFTER ANY DDL STATEMENT AS BEGIN "
                                  "INSERT INTO \"DdlSeen\" VALUES (RDB$GET_CONTEXT('DDL_TRIGGER', "
                                  "'SQL_TEXT')); END"));
}

const QList<Kind> allKinds{Kind::Diary, Kind::History, Kind::ToDo};

} // namespace

Q_DECLARE_METATYPE(Kind)

class TestWorkspaceListTable : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void newWorkspaceHasEmptyTables_data() { kindRows(); }
    void newWorkspaceHasEmptyTables();
    void addedEntriesAreTheirRows_data() { kindRows(); }
    void addedEntriesAreTheirRows();
    void rowsComeBackAfterRestart_data() { kindRows(); }
    void rowsComeBackAfterRestart();
    void firstColumnLoads_data();
    void firstColumnLoads();
    void textsComeBackUnchanged_data();
    void textsComeBackUnchanged();
    void updatesAreStored_data();
    void updatesAreStored();
    void removeDeletesRowThenSignals_data() { kindRows(); }
    void removeDeletesRowThenSignals();
    void writingEntriesChangesNothing_data() { kindRows(); }
    void writingEntriesChangesNothing();
    void valueNamingNoEntryChangesNothing_data();
    void valueNamingNoEntryChangesNothing();
    void failedWriteLeavesListAsStored_data();
    void failedWriteLeavesListAsStored();
    void failedDeleteStillTakesTheEntryOff_data();
    void failedDeleteStillTakesTheEntryOff();
    void stoppedWorkspaceWritesNothing_data() { kindRows(); }
    void stoppedWorkspaceWritesNothing();
    void laterConstructionRunsNoDdl();
    void parentOfAnotherClassLeavesTableInert_data() { kindRows(); }
    void parentOfAnotherClassLeavesTableInert();

private:
    void kindRows();

    QTemporaryDir m_appData;
    std::unique_ptr<FirebirdWorkspace> m_fixture;
};

void TestWorkspaceListTable::initTestCase()
{
    QVERIFY(m_appData.isValid());
    FileSystemUtil::AppDataDir = m_appData.path();
    QString error;
    QVERIFY2(FirebirdRuntime::prepareDefault(&error), qPrintable(error));
}

void TestWorkspaceListTable::init()
{
    m_fixture = std::make_unique<FirebirdWorkspace>();
    QVERIFY(m_fixture->isValid());
    QVERIFY(m_fixture->open());
}

void TestWorkspaceListTable::cleanup()
{
    m_fixture.reset();
}

void TestWorkspaceListTable::kindRows()
{
    QTest::addColumn<Kind>("kind");
    QTest::newRow("diary") << Kind::Diary;
    QTest::newRow("history") << Kind::History;
    QTest::newRow("to-do") << Kind::ToDo;
}

void TestWorkspaceListTable::newWorkspaceHasEmptyTables()
{
    QFETCH(Kind, kind);
    const WorkspaceListTable *table = makeTable(m_fixture->database(), kind);
    QVERIFY(table->entries().isEmpty());
    // Field types of the catalogue: 8 INTEGER, 16 BIGINT, 261 BLOB (sub-type 1 text).
    const QString first = kind == Kind::ToDo ? QStringLiteral("IsDone|8|0")
                                             : QStringLiteral("TimeStamp|16|0");
    QCOMPARE(m_fixture->isqlRows(
                 QStringLiteral("SELECT TRIM(r.RDB$FIELD_NAME) || '|' || f.RDB$FIELD_TYPE || "
                                "'|' || COALESCE(f.RDB$FIELD_SUB_TYPE, 0) FROM "
                                "RDB$RELATION_FIELDS r JOIN RDB$FIELDS f ON f.RDB$FIELD_NAME = "
                                "r.RDB$FIELD_SOURCE WHERE r.RDB$RELATION_NAME = '%1' ORDER BY "
                                "r.RDB$FIELD_POSITION")
                     .arg(tableName(kind))),
             (QStringList{QStringLiteral("ID|8|0"), first, QStringLiteral("Entry|261|1")}));
    QCOMPARE(m_fixture->isqlRows(QStringLiteral("SELECT TRIM(RDB$GENERATOR_NAME) FROM "
                                                "RDB$GENERATORS WHERE RDB$GENERATOR_NAME = '%1'")
                                     .arg(tableName(kind).toUpper() + QStringLiteral("_SEQ"))),
             QStringList{tableName(kind).toUpper() + QStringLiteral("_SEQ")});
    QCOMPARE(storedRows(*m_fixture, kind), QStringList());
}

void TestWorkspaceListTable::addedEntriesAreTheirRows()
{
    QFETCH(Kind, kind);
    WorkspaceListTable *table = makeTable(m_fixture->database(), kind);
    QSignalSpy changed(table, &WorkspaceListTable::entriesChanged);
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    addEntry(table, QStringLiteral("first"), true);
    QCOMPARE(changed.count(), 1);
    addEntry(table, QStringLiteral("second"), false);
    QCOMPARE(changed.count(), 2);
    const qint64 after = QDateTime::currentMSecsSinceEpoch();

    const QStringList expectedNames = kind == Kind::History
                                          ? QStringList{QStringLiteral("second"), "first"}
                                          : QStringList{QStringLiteral("first"), "second"};
    QCOMPARE(names(table), expectedNames);
    const QStringList stored = storedRows(*m_fixture, kind);
    QCOMPARE(stored.size(), 2);
    QCOMPARE(inKeyOrder(shownRows(table, kind), kind), stored);
    for (const QVariant &value : table->entries()) {
        const auto *entry = value.value<ObjectBase *>();
        QVERIFY(entry->id().toInt() > 0);
        QCOMPARE(entry->parent(), table);
        if (kind == Kind::ToDo) {
            QCOMPARE(entry->checked(), entry->name() == QStringLiteral("first"));
        } else {
            QCOMPARE(entry->timeStampValue().timeSpec(), Qt::UTC);
            QVERIFY(entry->timeStampValue().toMSecsSinceEpoch() >= before);
            QVERIFY(entry->timeStampValue().toMSecsSinceEpoch() <= after);
        }
    }
}

// After a restart the list shows the rows as they were before it, whatever was
// added and removed in between, the history still newest first.
void TestWorkspaceListTable::rowsComeBackAfterRestart()
{
    QFETCH(Kind, kind);
    WorkspaceListTable *table = makeTable(m_fixture->database(), kind);
    for (const char *name : {"a", "b", "c"})
        addEntry(table, QString::fromLatin1(name), *name != 'b');
    table->remove(QVariant::fromValue(entryNamed(table, QStringLiteral("b"))));
    addEntry(table, QStringLiteral("d"));
    const QStringList before = shownRows(table, kind);

    QVERIFY(m_fixture->reopen());
    table = makeTable(m_fixture->database(), kind);
    QCOMPARE(shownRows(table, kind), before);
    const QStringList added{"a", "c", "d"};
    QCOMPARE(names(table), inKeyOrder(added, kind));
    QCOMPARE(inKeyOrder(before, kind), storedRows(*m_fixture, kind));
}

void TestWorkspaceListTable::firstColumnLoads_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QDateTime>("timeStamp");
    QTest::addColumn<bool>("checked");
    const QDateTime epoch(QDate(1970, 1, 1), QTime(0, 0), Qt::UTC);
    QTest::newRow("diary, no time") << Kind::Diary << QVariant() << epoch << false;
    QTest::newRow("history, no time") << Kind::History << QVariant() << epoch << false;
    QTest::newRow("diary, a day in")
        << Kind::Diary << QVariant(qint64(86400000)) << epoch.addDays(1) << false;
    QTest::newRow("history, after 2038")
        << Kind::History << QVariant(qint64(4102444800123))
        << QDateTime(QDate(2100, 1, 1), QTime(0, 0, 0, 123), Qt::UTC) << false;
    QTest::newRow("to-do, no flag") << Kind::ToDo << QVariant() << QDateTime() << false;
    QTest::newRow("to-do, 0") << Kind::ToDo << QVariant(0) << QDateTime() << false;
    QTest::newRow("to-do, 1") << Kind::ToDo << QVariant(1) << QDateTime() << true;
    QTest::newRow("to-do, 2") << Kind::ToDo << QVariant(2) << QDateTime() << false;
    QTest::newRow("to-do, -1") << Kind::ToDo << QVariant(-1) << QDateTime() << false;
}

// Rows written by another hand (an older program, a NULL) load as the list shows them.
void TestWorkspaceListTable::firstColumnLoads()
{
    QFETCH(Kind, kind);
    QFETCH(QVariant, stored);
    QFETCH(QDateTime, timeStamp);
    QFETCH(bool, checked);
    makeTable(m_fixture->database(), kind);
    QSqlQuery insert(*m_fixture->database()->db());
    QVERIFY(insert.prepare(QStringLiteral("INSERT INTO \"%1\" (\"ID\", \"%2\", \"Entry\") "
                                          "VALUES (7, ?, 'row')")
                               .arg(tableName(kind), firstColumn(kind))));
    insert.addBindValue(stored);
    QVERIFY2(insert.exec(), qPrintable(insert.lastError().text()));
    insert.finish();

    QVERIFY(m_fixture->reopen());
    const WorkspaceListTable *table = makeTable(m_fixture->database(), kind);
    QCOMPARE(table->entries().size(), 1);
    const ObjectBase *entry = entryAt(table, 0);
    QCOMPARE(entry->id(), QStringLiteral("7"));
    QCOMPARE(entry->name(), QStringLiteral("row"));
    if (kind == Kind::ToDo) {
        QCOMPARE(entry->checked(), checked);
    } else {
        QCOMPARE(entry->timeStampValue(), timeStamp);
        QCOMPARE(entry->timeStampValue().timeSpec(), Qt::UTC);
    }
}

void TestWorkspaceListTable::textsComeBackUnchanged_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QString();
    QTest::newRow("statement-like") << QStringLiteral("x'); DROP TABLE \"Diary\"; --");
    QTest::newRow("lines and tabs") << QStringLiteral("one\ntwo\r\n\tthree");
    QTest::newRow("beyond ASCII") << QStringLiteral("Größe · 證據 · 🔍");
    QTest::newRow("longer than a page") << QString(70000, QLatin1Char('w'));
}

void TestWorkspaceListTable::textsComeBackUnchanged()
{
    QFETCH(QString, text);
    for (const Kind kind : allKinds)
        addEntry(makeTable(m_fixture->database(), kind), text);
    QVERIFY(m_fixture->reopen());
    for (const Kind kind : allKinds) {
        const WorkspaceListTable *table = makeTable(m_fixture->database(), kind);
        QCOMPARE(table->entries().size(), 1);
        QCOMPARE(entryAt(table, 0)->name(), text);
    }
}

void TestWorkspaceListTable::updatesAreStored_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("operation");
    QTest::addColumn<bool>("checkedBefore");
    QTest::addColumn<QString>("storedAfter");
    QTest::newRow("diary name") << Kind::Diary << "updateName" << false << "renamed";
    QTest::newRow("to-do name") << Kind::ToDo << "updateName" << true << "1|renamed";
    QTest::newRow("to-do done") << Kind::ToDo << "updateChecked" << false << "1|entry";
    QTest::newRow("to-do open again") << Kind::ToDo << "updateChecked" << true << "0|entry";
}

// The change reaches the row, the entry announces it itself, the list stays as it is.
void TestWorkspaceListTable::updatesAreStored()
{
    QFETCH(Kind, kind);
    QFETCH(QString, operation);
    QFETCH(bool, checkedBefore);
    QFETCH(QString, storedAfter);
    WorkspaceListTable *table = makeTable(m_fixture->database(), kind);
    addEntry(table, QStringLiteral("other"));
    addEntry(table, QStringLiteral("entry"), checkedBefore);
    ObjectBase *entry = entryNamed(table, QStringLiteral("entry"));
    QSignalSpy listChanged(table, &WorkspaceListTable::entriesChanged);
    QSignalSpy nameChanged(entry, &ObjectBase::nameChanged);
    QSignalSpy checkedChanged(entry, &ObjectBase::checkedChanged);
    if (operation == QLatin1String("updateName")) {
        QVERIFY(QMetaObject::invokeMethod(table, "updateName",
                                          Q_ARG(QVariant, QVariant::fromValue(entry)),
                                          Q_ARG(QString, QStringLiteral("renamed"))));
        QCOMPARE(nameChanged.count(), 1);
    } else {
        qobject_cast<TableToDo *>(table)->updateChecked(QVariant::fromValue(entry),
                                                        !checkedBefore);
        QCOMPARE(checkedChanged.count(), 1);
        QCOMPARE(entry->checked(), !checkedBefore);
    }
    QCOMPARE(listChanged.count(), 0);
    const QString id = entry->id();
    const QString stored = storedRows(*m_fixture, kind).at(1);
    QCOMPARE(stored.section('|', 0, 0), id);
    QCOMPARE(kind == Kind::ToDo ? stored.section('|', 1) : stored.section('|', 2), storedAfter);
    QCOMPARE(entry->name(), storedAfter.section('|', -1));
    QVERIFY(storedRows(*m_fixture, kind).at(0).endsWith(QStringLiteral("|other")));

    const QStringList shown = shownRows(table, kind);
    QVERIFY(m_fixture->reopen());
    QCOMPARE(shownRows(makeTable(m_fixture->database(), kind), kind), shown);
}

void TestWorkspaceListTable::removeDeletesRowThenSignals()
{
    QFETCH(Kind, kind);
    WorkspaceListTable *table = makeTable(m_fixture->database(), kind);
    addEntry(table, QStringLiteral("gone"));
    addEntry(table, QStringLiteral("kept"));
    QPointer<ObjectBase> gone = entryNamed(table, QStringLiteral("gone"));
    const QString keptRow = inKeyOrder(shownRows(table, kind), kind).at(1);
    QSignalSpy changed(table, &WorkspaceListTable::entriesChanged);
    QSignalSpy destroyed(gone.data(), &QObject::destroyed);

    QVERIFY(QMetaObject::invokeMethod(table, "remove",
                                      Q_ARG(QVariant, QVariant::fromValue(gone.data()))));
    // QML may still be handling the entry: it goes after the current event and the
    // list announces the change later.
    QCOMPARE(changed.count(), 0);
    QVERIFY(gone);
    QCOMPARE(names(table), QStringList{QStringLiteral("kept")});
    QCOMPARE(storedRows(*m_fixture, kind), QStringList{keptRow});

    QVERIFY(changed.wait(10000));
    QCOMPARE(changed.count(), 1);
    QVERIFY(destroyed.count() == 1 || destroyed.wait(10000));
    QVERIFY(!gone);
}

void TestWorkspaceListTable::writingEntriesChangesNothing()
{
    QFETCH(Kind, kind);
    WorkspaceListTable *table = makeTable(m_fixture->database(), kind);
    addEntry(table, QStringLiteral("kept"));
    const QVariantList before = table->entries();
    const QStringList stored = storedRows(*m_fixture, kind);
    QSignalSpy changed(table, &WorkspaceListTable::entriesChanged);
    auto *stranger = new ObjectBase(table);
    for (const QVariantList &value : {QVariantList(), QVariantList{QVariant::fromValue(stranger)}})
        QVERIFY(table->setProperty("entries", value));
    QCOMPARE(table->entries(), before);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(storedRows(*m_fixture, kind), stored);
}

void TestWorkspaceListTable::valueNamingNoEntryChangesNothing_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("value");
    const QStringList values{"nothing", "text", "copy with a row's id", "entry of another table",
                             "deleted entry"};
    for (const Kind kind : allKinds) {
        QStringList operations{"remove"};
        if (kind != Kind::History)
            operations << "updateName";
        if (kind == Kind::ToDo)
            operations << "updateChecked";
        for (const QString &operation : operations) {
            for (const QString &value : values)
                QTest::addRow("%s %s, %s", qPrintable(className(kind)), qPrintable(operation),
                              qPrintable(value))
                    << kind << operation << value;
        }
    }
}

// Only the table's own entries name its rows: a copy or another table's entry
// with the same id must neither reach that row nor lose its own object.
void TestWorkspaceListTable::valueNamingNoEntryChangesNothing()
{
    QFETCH(Kind, kind);
    QFETCH(QString, operation);
    QFETCH(QString, value);
    WorkspaceListTable *table = makeTable(m_fixture->database(), kind);
    addEntry(table, QStringLiteral("entry"));
    ObjectBase *entry = entryAt(table, 0);
    auto *copy = new ObjectBase(this);
    copy->setId(entry->id());
    copy->setName(QStringLiteral("entry"));
    const Kind otherKind = kind == Kind::Diary ? Kind::ToDo : Kind::Diary;
    WorkspaceListTable *other = makeTable(m_fixture->database(), otherKind);
    addEntry(other, QStringLiteral("other"));
    ObjectBase *otherEntry = entryAt(other, 0);
    QCOMPARE(otherEntry->id(), entry->id());
    addEntry(table, QStringLiteral("to be deleted"));
    QPointer<ObjectBase> deleted = entryNamed(table, QStringLiteral("to be deleted"));
    table->remove(QVariant::fromValue(deleted.data()));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!deleted);

    QVariant argument;
    if (value == QLatin1String("text"))
        argument = entry->id();
    else if (value == QLatin1String("copy with a row's id"))
        argument = QVariant::fromValue(copy);
    else if (value == QLatin1String("entry of another table"))
        argument = QVariant::fromValue(otherEntry);
    else if (value == QLatin1String("deleted entry"))
        argument = QVariant::fromValue(static_cast<ObjectBase *>(nullptr));
    const QStringList shown = shownRows(table, kind);
    const QStringList stored = storedRows(*m_fixture, kind);
    const QStringList otherStored = storedRows(*m_fixture, otherKind);
    QSignalSpy changed(table, &WorkspaceListTable::entriesChanged);

    QTest::ignoreMessage(QtWarningMsg, qPrintable(className(kind) + "::" + operation
                                                  + ": the value is no entry of the table"));
    if (operation == QLatin1String("updateChecked"))
        QVERIFY(QMetaObject::invokeMethod(table, "updateChecked", Q_ARG(QVariant, argument),
                                          Q_ARG(bool, true)));
    else if (operation == QLatin1String("updateName"))
        QVERIFY(QMetaObject::invokeMethod(table, "updateName", Q_ARG(QVariant, argument),
                                          Q_ARG(QString, QStringLiteral("renamed"))));
    else
        QVERIFY(QMetaObject::invokeMethod(table, "remove", Q_ARG(QVariant, argument)));

    QPointer<ObjectBase> copyAlive = copy;
    QPointer<ObjectBase> otherAlive = otherEntry;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(copyAlive);
    QVERIFY(otherAlive);
    QCOMPARE(copy->name(), QStringLiteral("entry"));
    QCOMPARE(otherEntry->name(), QStringLiteral("other"));
    QCOMPARE(shownRows(table, kind), shown);
    QCOMPARE(storedRows(*m_fixture, kind), stored);
    QCOMPARE(storedRows(*m_fixture, otherKind), otherStored);
    QCOMPARE(changed.count(), 0);
    delete copy;
}

void TestWorkspaceListTable::failedWriteLeavesListAsStored_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    const QString refused = QStringLiteral("refused by the test");
    const QString commit = QStringLiteral("^WorkspaceDatabase transaction commit error ");
    for (const Kind kind : allKinds) {
        const QString name = className(kind);
        const QString addPrefix = kind == Kind::History
                                      ? QStringLiteral("^TableHistorySimple::Add .*")
                                      : QStringLiteral(".*");
        QTest::addRow("%s, insert refused", qPrintable(name))
            << kind << "add"
            << "unwritable entry" << addPrefix + refused;
        QTest::addRow("%s, commit of the insert refused", qPrintable(name))
            << kind << "add"
            << "uncommittable entry" << commit + "\"" + name + "::add\".*";
        if (kind == Kind::History)
            continue;
        QTest::addRow("%s, rename refused", qPrintable(name))
            << kind << "updateName"
            << "locked entry"
            << "^Util::SqlUpdateField .*" + refused;
        if (kind == Kind::ToDo)
            QTest::addRow("%s, done flag refused", qPrintable(name))
                << kind << "updateChecked"
                << "locked entry"
                << "^Util::SqlUpdateField .*" + refused;
    }
}

// A write the database refused leaves the list as the file holds it: what the
// investigator sees is what a restart shows.
void TestWorkspaceListTable::failedWriteLeavesListAsStored()
{
    QFETCH(Kind, kind);
    QFETCH(QString, operation);
    QFETCH(QString, text);
    QFETCH(QString, message);
    QList<WorkspaceListTable *> tables;
    for (const Kind each : allKinds)
        tables << makeTable(m_fixture->database(), each);
    WorkspaceListTable *table = tables.at(allKinds.indexOf(kind));
    addEntry(table, QStringLiteral("first"));
    if (operation != QLatin1String("add"))
        addEntry(table, text);
    QVERIFY(installRefusals(m_fixture->database()));
    const QStringList shown = shownRows(table, kind);
    QCOMPARE(inKeyOrder(shown, kind), storedRows(*m_fixture, kind));
    QPointer<ObjectBase> target = entryNamed(table, text);
    QSignalSpy changed(table, &WorkspaceListTable::entriesChanged);

    QTest::ignoreMessage(QtCriticalMsg,
                         QRegularExpression(message,
                                            QRegularExpression::DotMatchesEverythingOption));
    const QVariant entry = QVariant::fromValue(target.data());
    if (operation == QLatin1String("add"))
        addEntry(table, text);
    else if (operation == QLatin1String("remove"))
        table->remove(entry);
    else if (operation == QLatin1String("updateName"))
        QMetaObject::invokeMethod(table, "updateName", Q_ARG(QVariant, entry),
                                  Q_ARG(QString, QStringLiteral("unsaved")));
    else
        qobject_cast<TableToDo *>(table)->updateChecked(entry, true);

    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(shownRows(table, kind), shown);
    if (operation != QLatin1String("add"))
        QVERIFY(target);
    // The workspace takes the next write as before, and a restart shows the list
    // as it was shown.
    addEntry(table, QStringLiteral("next"));
    const QStringList after = shownRows(table, kind);
    QCOMPARE(after.size(), shown.size() + 1);
    QVERIFY(m_fixture->reopen());
    QCOMPARE(shownRows(makeTable(m_fixture->database(), kind), kind), after);
    // A refused commit leaves its transaction open on the old connection (the driver
    // lets go of it before the rollback), and isql-fb would wait on its row.
    if (!text.startsWith(QLatin1String("uncommittable")))
        QCOMPARE(storedRows(*m_fixture, kind), inKeyOrder(after, kind));
}

void TestWorkspaceListTable::failedDeleteStillTakesTheEntryOff_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("message");
    for (const Kind kind : allKinds)
        QTest::addRow("%s", qPrintable(className(kind)))
            << kind
            << (kind == Kind::History ? QStringLiteral("^TableHistorySimple::remove .*")
                                      : QStringLiteral(".*"))
                   + QStringLiteral("refused by the test");
}

// As callers expect of remove: once the workspace granted the write, the entry goes
// from the list even when the database refused the DELETE; the row stays, and a
// restart shows it again.
void TestWorkspaceListTable::failedDeleteStillTakesTheEntryOff()
{
    QFETCH(Kind, kind);
    QFETCH(QString, message);
    WorkspaceListTable *table = makeTable(m_fixture->database(), kind);
    addEntry(table, QStringLiteral("locked entry"));
    QVERIFY(installRefusals(m_fixture->database()));
    const QStringList stored = storedRows(*m_fixture, kind);
    QPointer<ObjectBase> target = entryNamed(table, QStringLiteral("locked entry"));
    QSignalSpy changed(table, &WorkspaceListTable::entriesChanged);
    QTest::ignoreMessage(QtCriticalMsg,
                         QRegularExpression(message,
                                            QRegularExpression::DotMatchesEverythingOption));
    table->remove(QVariant::fromValue(target.data()));
    QVERIFY(changed.wait());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!target);
    QVERIFY(table->entries().isEmpty());
    QCOMPARE(storedRows(*m_fixture, kind), stored);
    QVERIFY(m_fixture->reopen());
    QCOMPARE(makeTable(m_fixture->database(), kind)->entries().size(), 1);
}

void TestWorkspaceListTable::stoppedWorkspaceWritesNothing()
{
    QFETCH(Kind, kind);
    WorkspaceListTable *table = makeTable(m_fixture->database(), kind);
    addEntry(table, QStringLiteral("kept"));
    QPointer<ObjectBase> kept = entryAt(table, 0);
    const QStringList shown = shownRows(table, kind);
    QSignalSpy changed(table, &WorkspaceListTable::entriesChanged);
    m_fixture->database()->stop();

    QTest::ignoreMessage(QtCriticalMsg, "transaction on quiting");
    addEntry(table, QStringLiteral("late"));
    QTest::ignoreMessage(QtCriticalMsg, "transaction on quiting");
    table->remove(QVariant::fromValue(kept.data()));
    if (kind != Kind::History) {
        QTest::ignoreMessage(QtCriticalMsg, "transaction on quiting");
        QMetaObject::invokeMethod(table, "updateName",
                                  Q_ARG(QVariant, QVariant::fromValue(kept.data())),
                                  Q_ARG(QString, QStringLiteral("late")));
    }
    if (kind == Kind::ToDo) {
        QTest::ignoreMessage(QtCriticalMsg, "transaction on quiting");
        qobject_cast<TableToDo *>(table)->updateChecked(QVariant::fromValue(kept.data()), true);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(kept);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(shownRows(table, kind), shown);
    QCOMPARE(storedRows(*m_fixture, kind), shown);
}

// Only the first session on a file makes the tables; later ones, and the schema
// functions run again on the same connection, leave the catalogue and the rows alone.
void TestWorkspaceListTable::laterConstructionRunsNoDdl()
{
    QList<int> lastIds;
    for (const Kind kind : allKinds) {
        WorkspaceListTable *table = makeTable(m_fixture->database(), kind);
        addEntry(table, QStringLiteral("before"));
        lastIds << entryAt(table, 0)->id().toInt();
    }
    QVERIFY(installDdlLog(m_fixture->database()));
    QVERIFY(exec(m_fixture->database(), QStringLiteral("CREATE SEQUENCE test_probe_seq")));
    const QString seen = QStringLiteral("SELECT CAST(\"Statement\" AS VARCHAR(200)) FROM "
                                        "\"DdlSeen\"");
    QCOMPARE(m_fixture->isqlRows(seen),
             QStringList{QStringLiteral("CREATE SEQUENCE test_probe_seq")});

    QVERIFY(m_fixture->reopen());
    const QSqlDatabase &connection = *m_fixture->database()->db();
    TableDiary::createSchema(connection);
    TableHistorySimple::createSchema(connection);
    TableToDo::createSchema(connection);
    for (int i = 0; i < allKinds.size(); ++i) {
        WorkspaceListTable *table = makeTable(m_fixture->database(), allKinds.at(i));
        QCOMPARE(names(table), QStringList{QStringLiteral("before")});
        addEntry(table, QStringLiteral("after"));
        QVERIFY(entryNamed(table, QStringLiteral("after"))->id().toInt() > lastIds.at(i));
    }
    QCOMPARE(m_fixture->isqlRows(seen),
             QStringList{QStringLiteral("CREATE SEQUENCE test_probe_seq")});
}

void TestWorkspaceListTable::parentOfAnotherClassLeavesTableInert()
{
    QFETCH(Kind, kind);
    QObject parent;
    QTest::ignoreMessage(QtCriticalMsg,
                         qPrintable(className(kind) + " requires a WorkspaceDatabase parent"));
    WorkspaceListTable *table = makeTableWithParent(&parent, kind);
    QSignalSpy changed(table, &WorkspaceListTable::entriesChanged);
    addEntry(table, QStringLiteral("nowhere"));
    auto *stranger = new ObjectBase(table);
    QTest::ignoreMessage(QtWarningMsg,
                         qPrintable(className(kind)
                                    + "::remove: the value is no entry of the table"));
    table->remove(QVariant::fromValue(stranger));
    QVERIFY(table->entries().isEmpty());
    QCOMPARE(changed.count(), 0);
}

QTEST_GUILESS_MAIN(TestWorkspaceListTable)
#include "tst_workspacelisttable.moc"
