/*
 * Writes resources with updateResource and updateResourceSequence, loads them with loadResource,
 * and compares both sides with what the file holds. For each test init prepares a new file, an
 * open database and a workspace with its row, and the resource helper then makes objects tied to
 * that workspace. loadResource picks the row by the identifier already set on the object it fills,
 * so every test sets that first. Rows the class does not write in these tests (workspaces,
 * targets, proxies, headers) are inserted directly as SQL.
 */
#include "workspace/trelkdatabase.h"

#include "logcapture.h"
#include "sqlite3program.h"

#include "foundation/objectbase.h"
#include "foundation/proxy.h"
#include "workspace/resource.h"
#include "workspace/target.h"
#include "workspace/workspacebase.h"

#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// The resources of the configuration database with their headers and their order, stored
// and loaded by the real class over a real file, read back with the sqlite3 program.
class TestResourcePersistence : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void storedResourceLoadsBackEqual();
    void headersLoadInOrderAndOnce_data();
    void headersLoadInOrderAndOnce();
    void missingRowLeavesTheResource();
    void connectionWithoutProxyOrOutproxy();
    void sequenceSkipsTheUngroupedGroup();
    void sequenceRefusedInsideATransaction();

private:
    QString path() const { return m_dir->filePath(QStringLiteral("db.sqlite")); }
    // Runs as a separate process beside the open m_database, so it sees only what has been
    // committed. Each output row comes back as one string with its columns joined by a bar, as in
    // "w-1|1".
    QStringList sql(const QString &statements) const
    {
        return runSqlite3(path(), statements, nullptr, false);
    }
    // A resource of the workspace with that identifier.
    std::unique_ptr<Resource> resource(const QString &id) const
    {
        auto made = std::make_unique<Resource>();
        made->setId(id);
        // The resource only points at the workspace; m_workspace stays the owner and has to
        // outlive it. The workspace's identifier is what updateResource stores as workspace_id.
        made->setWorkspace(m_workspace.get());
        return made;
    }

    // Declared first and so destroyed last of the three: when the test object goes, the database
    // is closed before its folder is removed.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TrelkDatabase> m_database;
    std::unique_ptr<WorkspaceBase> m_workspace;
};

void TestResourcePersistence::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // The constructor creates the tables, so the insert at the end of init has to come after it.
    m_database = std::make_unique<TrelkDatabase>(path());
    m_workspace = std::make_unique<WorkspaceBase>();
    m_workspace->setId(QStringLiteral("w-1"));
    // The second workspace has no object here; its row is there for the test that moves a resource
    // to w-2.
    sql("INSERT INTO workspace (uid, name) VALUES ('w-1', 'case'), ('w-2', 'other');");
}

// Every mapped field, its target and proxy picked out of the lists by identifier.
void TestResourcePersistence::storedResourceLoadsBackEqual()
{
    // Parent of the target and the proxy, which it deletes at the end. It is declared before the
    // resources that point at them and therefore outlives them.
    QObject owner;
    auto *target = new Target(&owner);
    target->setId(QStringLiteral("t-1"));
    auto *proxy = new Proxy(QJsonObject(), &owner);
    proxy->setId(QStringLiteral("p-1"));
    sql("INSERT INTO target (uid) VALUES ('t-1'); INSERT INTO proxy (uid) VALUES ('p-1');");
    const auto stored = resource(QStringLiteral("r-1"));
    // The values differ from those of a new Resource, so a field that is not stored or not loaded
    // shows up as a mismatch instead of matching its default.
    stored->setName(QStringLiteral("profile"));
    stored->setValue(QStringLiteral("https://site.test/a"));
    stored->setTarget(target);
    stored->setBulkWebUrls(QStringLiteral("a b"));
    stored->setBulkWebUrlsList(QStringLiteral("a\nb"));
    stored->setInitialScript(QStringLiteral("run()"));
    stored->setExecuteInitialScript(true);
    stored->setUserAgent(QStringLiteral("agent"));
    stored->setIsGroup(true);
    stored->setType(2);
    stored->setProxyEnabled(1);
    stored->setProxy(proxy);
    stored->setI2pOutproxy(QStringLiteral("out.i2p"));
    stored->setAddLocatioHeaders(true);
    m_database->updateResource(stored.get());
    // The sequence is still NULL because updateResource does not number resources;
    // updateResourceSequence does. The checksum is compared inside the SQL, where 1 means equal.
    QCOMPARE(sql("SELECT workspace_id, add_location_heads, IFNULL(sequence, 'NULL'), crc = '"
                 + stored->crc() + "' FROM resource;"),
             QStringList{"w-1|1|NULL|1"});

    Resource loaded;
    loaded.setId(QStringLiteral("r-1"));
    const QVariantList targets{QVariant::fromValue(target)};
    const QVariantList proxies{QVariant::fromValue(proxy)};
    // Returns the identifier of the workspace the row belongs to. The target and proxy are
    // compared as pointers below: the load must hand back the very objects from the lists, not
    // copies.
    QCOMPARE(m_database->loadResource(&loaded, targets, proxies), QStringLiteral("w-1"));
    QCOMPARE(loaded.name(), stored->name());
    QCOMPARE(loaded.value(), stored->value());
    QCOMPARE(loaded.target(), target);
    QCOMPARE(loaded.bulkWebUrls(), stored->bulkWebUrls());
    QCOMPARE(loaded.bulkWebUrlsList(), stored->bulkWebUrlsList());
    QCOMPARE(loaded.initialScript(), stored->initialScript());
    QVERIFY(loaded.executeInitialScript());
    QCOMPARE(loaded.userAgent(), stored->userAgent());
    QVERIFY(loaded.isGroup());
    QCOMPARE(loaded.type(), 2);
    QCOMPARE(loaded.proxyEnabled(), 1);
    QCOMPARE(loaded.proxy(), proxy);
    QCOMPARE(loaded.i2pOutproxy(), stored->i2pOutproxy());
    QVERIFY(loaded.addLocatioHeaders());
    // Without the lists, no target and no proxy.
    QCOMPARE(m_database->loadResource(&loaded, {}), QStringLiteral("w-1"));
    // The same object is loaded twice, and after the first load it pointed at both. The second
    // load has to clear them, not just leave them alone.
    QCOMPARE(loaded.target(), nullptr);
    QCOMPARE(loaded.proxy(), nullptr);
}

void TestResourcePersistence::headersLoadInOrderAndOnce_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::newRow("two headers") << QStringList{"Accept", "X-Case"};
    QTest::newRow("none") << QStringList();
}

// In the table's order, each with the resource as parent, one announcement; a reload
// releases the earlier header objects rather than adding to them.
void TestResourcePersistence::headersLoadInOrderAndOnce()
{
    QFETCH(QStringList, names);
    const auto stored = resource(QStringLiteral("r-1"));
    m_database->updateResource(stored.get());
    // Both places marked %1 take the index, so the first pass inserts h-0 with the name Accept and
    // the value v0, the second h-1 with X-Case and v1.
    for (int i = 0; i < names.size(); ++i)
        sql(QStringLiteral("INSERT INTO header VALUES ('h-%1', 'r-1', '%2', 'v%1');")
                .arg(i)
                .arg(names.at(i)));
    Resource loaded;
    loaded.setId(QStringLiteral("r-1"));
    for (int pass = 0; pass < 2; ++pass) {
        // A new spy in each pass counts one load at a time. The announcement is expected with no
        // headers as well.
        QSignalSpy announced(&loaded, &Resource::headersChanged);
        m_database->loadResource(&loaded, {});
        QCOMPARE(announced.count(), 1);
        QStringList loadedNames;
        for (const QVariant &entry : loaded.headers()) {
            auto *header = qobject_cast<ObjectBase *>(entry.value<QObject *>());
            QCOMPARE(header->parent(), &loaded);
            loadedNames << header->name();
        }
        // In the second pass this would read four names instead of two if the reload added to the
        // list.
        QCOMPARE(loadedNames, names);
    }
}

void TestResourcePersistence::missingRowLeavesTheResource()
{
    Resource loaded;
    loaded.setId(QStringLiteral("nowhere"));
    loaded.setName(QStringLiteral("kept"));
    LogCapture log;
    // An empty result tells the caller that there was no row. The name set above must survive, so
    // nothing may be reset before the row is known to exist.
    QCOMPARE(m_database->loadResource(&loaded, {}), QString());
    QCOMPARE(loaded.name(), QStringLiteral("kept"));
    QVERIFY(!log.messagesContaining("TrelkDatabase::loadResource no result").isEmpty());
}

// A proxy destroyed before the store leaves NULL; no outproxy is an empty text.
void TestResourcePersistence::connectionWithoutProxyOrOutproxy()
{
    sql("INSERT INTO proxy (uid) VALUES ('p-1');");
    const auto stored = resource(QStringLiteral("r-1"));
    {
        Proxy gone(QJsonObject(), nullptr);
        gone.setId(QStringLiteral("p-1"));
        // The proxy dies with this block, before the resource is stored. The resource then reads
        // null, so NULL is written although the row p-1 exists.
        stored->setProxy(&gone);
    }
    m_database->updateResource(stored.get());
    // IFNULL is needed because joining text with NULL gives NULL for the whole row. quote() shows
    // an empty text as two quote marks and NULL as a word, so the two cannot be confused.
    QCOMPARE(sql("SELECT IFNULL(proxy_id, 'NULL') || '|' || quote(i2p_outproxy) FROM resource;"),
             QStringList{"NULL|''"});
}

// The Ungrouped group has no identifier and takes no number; the workspace goes along.
void TestResourcePersistence::sequenceSkipsTheUngroupedGroup()
{
    const auto first = resource(QStringLiteral("r-1"));
    const auto third = resource(QStringLiteral("r-3"));
    m_database->updateResource(first.get());
    m_database->updateResource(third.get());
    Resource ungrouped;
    ungrouped.setId(QString());
    WorkspaceBase other;
    other.setId(QStringLiteral("w-2"));
    // Changes the object only; the row still says w-1 until the sequence is written, which is how
    // the test sees the workspace being stored too.
    third->setWorkspace(&other);
    // Numbers follow the list from 0 and skip the entry without an identifier, leaving no gap: r-1
    // gets 0 and r-3 gets 1, not 2.
    m_database->updateResourceSequence({QVariant::fromValue(first.get()),
                                        QVariant::fromValue(&ungrouped),
                                        QVariant::fromValue(third.get())});
    QCOMPARE(sql("SELECT uid || '|' || workspace_id || '|' || sequence FROM resource ORDER BY "
                 "uid;"),
             QStringList({"r-1|w-1|0", "r-3|w-2|1"}));
}

void TestResourcePersistence::sequenceRefusedInsideATransaction()
{
    const auto first = resource(QStringLiteral("r-1"));
    m_database->updateResource(first.get());
    // updateResourceSequence needs a transaction of its own and does not join an open one, unlike
    // deleteHeader. Callers must not have one open.
    QVERIFY(m_database->beginTransaction());
    LogCapture log;
    m_database->updateResourceSequence({QVariant::fromValue(first.get())});
    m_database->commitTransaction();
    QVERIFY(!log.messagesContaining("Database sequence transaction failed; code=").isEmpty());
    // Still NULL after the outer commit, so the refused call left no partial numbering behind.
    QCOMPARE(sql("SELECT IFNULL(sequence, 'NULL') FROM resource;"), QStringList{"NULL"});
}

QTEST_GUILESS_MAIN(TestResourcePersistence)
#include "tst_resourcepersistence.moc"
