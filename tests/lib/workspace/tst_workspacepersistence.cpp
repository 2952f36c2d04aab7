#include "workspace/trelkdatabase.h"

#include "logcapture.h"
#include "sqlite3program.h"

#include "foundation/password.h"
#include "foundation/proxy.h"
#include "workspace/resource.h"
#include "workspace/workspacebase.h"

#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// One stored column: the workspace's field it comes from and goes to, a value other
// than the field's default, and that value as sqlite3's quote() prints it.
struct MappedColumn
{
    const char *column;
    const char *field;
    QVariant value;
    const char *stored;
};

// Every column but the identifier, the proxy, the password and the checksum, which
// cases of their own check. Fields without a property: rating, logo bytes.
const QList<MappedColumn> &mappedColumns()
{
    static const QList<MappedColumn> columns{
        {"name", "name", QStringLiteral("case 7"), "'case 7'"},
        {"blocked_domains", "blockedDomains", QStringLiteral("ads.test trk.test"),
         "'ads.test trk.test'"},
        {"autoRegex", "autoRegex", true, "1"},
        {"singleProfile", "singleProfile", true, "1"},
        {"user_agent", "userAgent", QStringLiteral("agent/1"), "'agent/1'"},
        {"saveRR", "saveRR", true, "1"},
        {"autoDumpResources", "autoDumpResources", true, "1"},
        {"caseIdField", "caseId", QStringLiteral("C-12"), "'C-12'"},
        {"is_local_password_manager", "isLocalPasswordManager", false, "0"},
        {"password_manager", "passwordManager", QStringLiteral("vault"), "'vault'"},
        {"proxy_enabled", "proxyEnabled", 2, "2"},
        {"add_location_fingerprint", "addLocationFingerprint", true, "1"},
        {"override_fingerprint", "overrideFingerprint", true, "1"},
        {"override_fingerprint_seed", "overrideFingerprintSeed", 0.25, "0.25"},
        {"override_lat", "overrideLat", 45.5, "45.5"},
        {"override_lon", "overrideLon", -73.25, "-73.25"},
        {"override_location", "overrideLocation", true, "1"},
        {"can_capture", "canCapture", false, "0"},
        {"can_copy", "canCopy", false, "0"},
        {"can_paste", "canPaste", false, "0"},
        {"dns", "dns", QStringLiteral("9.9.9.9"), "'9.9.9.9'"},
        {"dns_type", "dnsType", 3, "3"},
        {"download_type", "downloadType", 2, "2"},
        {"av_download_enabled", "avDownloadEnabled", true, "1"},
        {"zip_download_enabled", "zipDownloadEnabled", true, "1"},
        {"zip_download_domains", "zipDownloadDomains", QStringLiteral("files.test"),
         "'files.test'"},
        {"rating", "rating", 4, "4"},
        {"logo_type", "logoType", 1, "1"},
        {"logo", "logo", QByteArray("\x89PNG\0ab", 7), "X'89504E47006162'"}};
    return columns;
}

void setFieldOf(WorkspaceBase &workspace, const char *field, const QVariant &value)
{
    if (qstrcmp(field, "rating") == 0)
        workspace.setRating(value.toInt());
    else if (qstrcmp(field, "logo") == 0)
        workspace.setImageByteArray(value.toByteArray());
    else
        QVERIFY2(workspace.setProperty(field, value), field);
}

QVariant fieldOf(const WorkspaceBase &workspace, const char *field)
{
    if (qstrcmp(field, "rating") == 0)
        return workspace.rating();
    if (qstrcmp(field, "logo") == 0)
        return workspace.imageByteArray();
    return workspace.property(field);
}

WorkspaceBase *workspaceAt(const QVariantList &list, qsizetype index)
{
    return qobject_cast<WorkspaceBase *>(list.value(index).value<QObject *>());
}

// A group's name and its members' names ("Ungrouped: A B").
QStringList groupsOf(const WorkspaceBase &workspace)
{
    QStringList groups;
    for (const QVariant &entry : workspace.resourceGroups()) {
        auto *group = entry.value<Resource *>();
        QStringList line{group->name() + QLatin1Char(':')};
        for (const Resource *member : workspace.collectResourcesOfGroup(group))
            line << member->name();
        groups << line.join(QLatin1Char(' '));
    }
    return groups;
}

} // namespace

// The workspaces of the configuration database with their grouped resources and
// ratings, stored and loaded by the real class over a real file, read back with the
// sqlite3 program.
class TestWorkspacePersistence : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void storedColumnLoadsBackEqual_data();
    void storedColumnLoadsBackEqual();
    void storedFlagsLoadAsTheyRead_data();
    void storedFlagsLoadAsTheyRead();
    void zipPasswordStaysScrambled();
    void storingInsertsOnceThenUpdates();
    void proxyPickedOutOfTheList();
    void everyWorkspaceInTableOrder();
    void sequencesRebuildTheGroups_data();
    void sequencesRebuildTheGroups();
    void reloadInPlaceReplacesTheResources();
    void reloadOfADeletedRow();
    void reloadKeepsTheCallersTransaction();
    void ratingsStoreOnlyTheRating();

private:
    QString path() const { return m_dir->filePath(QStringLiteral("db.sqlite")); }
    QStringList sql(const QString &statements) const
    {
        return runSqlite3(path(), statements, nullptr, false);
    }
    // The workspaces of the file, loaded with the owner's proxy list.
    QVariantList loadAll() { return m_database->loadWorkspaces(&m_owner, m_proxies, {}); }
    Proxy *proxy(const QString &id)
    {
        auto *made = new Proxy(QJsonObject(), &m_owner);
        made->setId(id);
        m_proxies << QVariant::fromValue(made);
        return made;
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TrelkDatabase> m_database;
    QObject m_owner;
    QVariantList m_proxies;
};

void TestWorkspacePersistence::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_database = std::make_unique<TrelkDatabase>(path());
}

void TestWorkspacePersistence::cleanup()
{
    m_database.reset();
    m_proxies.clear();
    qDeleteAll(m_owner.children());
}

void TestWorkspacePersistence::storedColumnLoadsBackEqual_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("stored");
    for (const MappedColumn &mapped : mappedColumns())
        QTest::newRow(mapped.column)
            << QString::fromLatin1(mapped.column) << QString::fromLatin1(mapped.field)
            << mapped.value << QString::fromLatin1(mapped.stored);
}

// A workspace with every column set, stored: each column holds its field's value, and
// a workspace loaded from the file has it back.
void TestWorkspacePersistence::storedColumnLoadsBackEqual()
{
    QFETCH(QString, column);
    QFETCH(QString, field);
    QFETCH(QVariant, value);
    QFETCH(QString, stored);
    WorkspaceBase workspace;
    workspace.setId(QStringLiteral("w-1"));
    for (const MappedColumn &mapped : mappedColumns())
        setFieldOf(workspace, mapped.field, mapped.value);
    QCOMPARE(fieldOf(workspace, field.toLatin1()), value);
    m_database->updateWorkspace(&workspace);
    QCOMPARE(sql(QStringLiteral("SELECT quote(%1) FROM workspace;").arg(column)),
             QStringList{stored});

    const QVariantList loaded = loadAll();
    QCOMPARE(loaded.size(), 1);
    QCOMPARE(workspaceAt(loaded, 0)->id(), QStringLiteral("w-1"));
    QCOMPARE(fieldOf(*workspaceAt(loaded, 0), field.toLatin1()), value);
}

void TestWorkspacePersistence::storedFlagsLoadAsTheyRead_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("loaded");
    QTest::newRow("location 0") << "override_location"
                                << "0"
                                << "overrideLocation" << false;
    QTest::newRow("location 1") << "override_location"
                                << "1"
                                << "overrideLocation" << true;
    QTest::newRow("location 0.5") << "override_location"
                                  << "0.5"
                                  << "overrideLocation" << true;
    QTest::newRow("antivirus 2") << "av_download_enabled"
                                 << "2"
                                 << "avDownloadEnabled" << true;
    QTest::newRow("zip 2") << "zip_download_enabled"
                           << "2"
                           << "zipDownloadEnabled" << true;
    QTest::newRow("zip 0") << "zip_download_enabled"
                           << "0"
                           << "zipDownloadEnabled" << false;
}

// Values another program may have written: the location switch read as a number, the
// download switches true for any integer but 0.
void TestWorkspacePersistence::storedFlagsLoadAsTheyRead()
{
    QFETCH(QString, column);
    QFETCH(QString, stored);
    QFETCH(QString, field);
    QFETCH(bool, loaded);
    sql(QStringLiteral("INSERT INTO workspace (uid, %1) VALUES ('w-1', %2);").arg(column, stored));
    const QVariantList workspaces = loadAll();
    QCOMPARE(workspaces.size(), 1);
    QCOMPARE(workspaceAt(workspaces, 0)->property(field.toLatin1()).toBool(), loaded);
}

// The file holds the scrambled form only; loading gives the password object that text
// back unchanged, and with it the plain password.
void TestWorkspacePersistence::zipPasswordStaysScrambled()
{
    const QString plain = QStringLiteral("zip-Secret-42");
    WorkspaceBase workspace;
    workspace.setId(QStringLiteral("w-1"));
    workspace.zipDownloadPassword()->setPlainPassword(plain);
    const QString scrambled = workspace.zipDownloadPassword()->encryptedPassword();
    QVERIFY(!scrambled.isEmpty());
    QVERIFY(scrambled != plain);
    m_database->updateWorkspace(&workspace);
    QCOMPARE(sql("SELECT zip_download_password FROM workspace;"), QStringList{scrambled});
    QVERIFY(!sql(".dump").join(QLatin1Char('\n')).contains(plain));

    const QVariantList loaded = loadAll();
    const Password *password = workspaceAt(loaded, 0)->zipDownloadPassword();
    QCOMPARE(password->encryptedPassword(), scrambled);
    QCOMPARE(password->plainPassword(), plain);
}

// The same row each time, its identifier and checksum; no proxy, or one destroyed
// since, is NULL.
void TestWorkspacePersistence::storingInsertsOnceThenUpdates()
{
    WorkspaceBase workspace;
    workspace.setId(QStringLiteral("w-1"));
    workspace.setName(QStringLiteral("first"));
    m_database->updateWorkspace(&workspace);
    const QString row = QStringLiteral("SELECT uid, name, quote(proxy_id), crc FROM workspace;");
    QCOMPARE(sql(row), QStringList{"w-1|first|NULL|" + workspace.crc()});

    sql("INSERT INTO proxy (uid) VALUES ('p-1');");
    auto *saved = proxy(QStringLiteral("p-1"));
    workspace.setProxy(saved);
    workspace.setName(QStringLiteral("second"));
    m_database->updateWorkspace(&workspace);
    QCOMPARE(sql(row), QStringList{"w-1|second|'p-1'|" + workspace.crc()});

    delete saved;
    m_database->updateWorkspace(&workspace);
    QCOMPARE(sql(row), QStringList{"w-1|second|NULL|" + workspace.crc()});
}

// A stored proxy found in the list is the workspace's; one missing from it leaves the
// workspace without, and the row keeps its reference until the workspace is stored.
void TestWorkspacePersistence::proxyPickedOutOfTheList()
{
    sql("INSERT INTO proxy (uid) VALUES ('p-1'), ('p-2');"
        "INSERT INTO workspace (uid, proxy_id) VALUES ('w-1', 'p-1'), ('w-2', 'p-2'),"
        " ('w-3', '');");
    const Proxy *listed = proxy(QStringLiteral("p-1"));
    const QVariantList loaded = loadAll();
    QCOMPARE(loaded.size(), 3);
    QCOMPARE(workspaceAt(loaded, 0)->proxy(), listed);
    QCOMPARE(workspaceAt(loaded, 1)->proxy(), nullptr);
    QCOMPARE(workspaceAt(loaded, 2)->proxy(), nullptr);
    QCOMPARE(sql("SELECT proxy_id FROM workspace WHERE uid = 'w-2';"), QStringList{"p-2"});
    m_database->updateWorkspace(workspaceAt(loaded, 1));
    QCOMPARE(sql("SELECT quote(proxy_id) FROM workspace WHERE uid = 'w-2';"), QStringList{"NULL"});
}

// None from an empty table; then each row once, in the table's order, with the given
// parent.
void TestWorkspacePersistence::everyWorkspaceInTableOrder()
{
    QVERIFY(loadAll().isEmpty());
    sql("INSERT INTO workspace (uid, name) VALUES ('w-b', 'B'), ('w-a', 'A'), ('w-c', 'C');");
    const QVariantList loaded = loadAll();
    QStringList names;
    for (qsizetype i = 0; i < loaded.size(); ++i) {
        QCOMPARE(workspaceAt(loaded, i)->parent(), &m_owner);
        names << workspaceAt(loaded, i)->name();
    }
    QCOMPARE(names, (QStringList{"B", "A", "C"}));
}

void TestWorkspacePersistence::sequencesRebuildTheGroups_data()
{
    QTest::addColumn<QString>("rows");
    QTest::addColumn<QStringList>("resources");
    QTest::addColumn<QStringList>("groups");
    // Each row: uid, name, sequence, is_group.
    QTest::newRow("tab, group, tab")
        << "('r-a', 'A', 0, 0), ('r-g', 'G', 1, 1), ('r-b', 'B', 2, 0)"
        << QStringList{"Ungrouped", "A", "G", "B"} << QStringList{"Ungrouped: A", "G: B"};
    QTest::newRow("no number first")
        << "('r-2', 'Two', 2, 0), ('r-0', 'Zero', 0, 0), ('r-n', 'None', NULL, 0),"
           " ('r-1', 'One', 1, 0)"
        << QStringList{"Ungrouped", "None", "Zero", "One", "Two"}
        << QStringList{"Ungrouped: None Zero One Two"};
    QTest::newRow("two groups, the first empty")
        << "('r-g', 'G', 0, 1), ('r-h', 'H', 1, 1), ('r-a', 'A', 2, 0)"
        << QStringList{"Ungrouped", "G", "H", "A"} << QStringList{"Ungrouped:", "G:", "H: A"};
    QTest::newRow("none") << "" << QStringList{"Ungrouped"} << QStringList{"Ungrouped:"};
}

// The stored order alone makes the groups; the lists are announced once each.
void TestWorkspacePersistence::sequencesRebuildTheGroups()
{
    QFETCH(QString, rows);
    QFETCH(QStringList, resources);
    QFETCH(QStringList, groups);
    sql("INSERT INTO workspace (uid) VALUES ('w-1'), ('w-2');"
        "INSERT INTO resource (uid, workspace_id, name, sequence) VALUES"
        " ('r-other', 'w-2', 'Other', 0);");
    if (!rows.isEmpty())
        sql("INSERT INTO resource (uid, name, sequence, is_group) VALUES " + rows
            + ";"
              "UPDATE resource SET workspace_id = 'w-1' WHERE workspace_id IS NULL;");
    WorkspaceBase workspace;
    workspace.setId(QStringLiteral("w-1"));
    QSignalSpy resourcesChanged(&workspace, &WorkspaceBase::resourcesChanged);
    QSignalSpy groupsChanged(&workspace, &WorkspaceBase::resourceGroupsChanged);
    m_database->loadWorkspace(&workspace, {}, {}, &m_owner);
    QStringList names;
    for (const QVariant &entry : workspace.resources()) {
        const auto *resource = entry.value<Resource *>();
        names << resource->name();
        QCOMPARE(resource->workspace(), &workspace);
        if (!resource->id().isEmpty())
            QCOMPARE(resource->parent(), &m_owner);
    }
    QCOMPARE(names, resources);
    QCOMPARE(groupsOf(workspace), groups);
    QCOMPARE(resourcesChanged.count(), 1);
    QCOMPARE(groupsChanged.count(), 1);
}

// Read again from the file: the row's values, its resources replacing those it held.
void TestWorkspacePersistence::reloadInPlaceReplacesTheResources()
{
    sql("INSERT INTO workspace (uid, name) VALUES ('w-1', 'before');"
        "INSERT INTO resource (uid, workspace_id, name, sequence) VALUES ('r-a', 'w-1', 'A', 0);");
    WorkspaceBase workspace;
    workspace.setId(QStringLiteral("w-1"));
    m_database->loadWorkspace(&workspace, {}, {}, &m_owner);
    sql("UPDATE workspace SET name = 'after';");
    m_database->loadWorkspace(&workspace, {}, {}, &m_owner);
    QCOMPARE(workspace.name(), QStringLiteral("after"));
    QCOMPARE(groupsOf(workspace), QStringList{"Ungrouped: A"});
}

// Without its row the workspace keeps its other properties and only its Ungrouped group.
void TestWorkspacePersistence::reloadOfADeletedRow()
{
    sql("INSERT INTO workspace (uid, name) VALUES ('w-1', 'kept');"
        "INSERT INTO resource (uid, workspace_id, name, sequence) VALUES ('r-a', 'w-1', 'A', 0);");
    WorkspaceBase workspace;
    workspace.setId(QStringLiteral("w-1"));
    m_database->loadWorkspace(&workspace, {}, {}, &m_owner);
    QCOMPARE(workspace.resources().size(), 2);
    m_database->deleteWorkspace(QStringLiteral("w-1"));
    LogCapture log;
    m_database->loadWorkspace(&workspace, {}, {}, &m_owner);
    QCOMPARE(log.messagesContaining("TrelkDatabase::loadWorkspace no result ").size(), 1);
    QCOMPARE(workspace.name(), QStringLiteral("kept"));
    QCOMPARE(groupsOf(workspace), QStringList{"Ungrouped:"});
}

// A reload within a transaction the caller opened leaves it open: the caller's writes
// are still its to roll back.
void TestWorkspacePersistence::reloadKeepsTheCallersTransaction()
{
    sql("INSERT INTO workspace (uid, name) VALUES ('w-1', 'stored');");
    WorkspaceBase workspace;
    workspace.setId(QStringLiteral("w-1"));
    QVERIFY(m_database->beginTransaction());
    WorkspaceBase added;
    added.setId(QStringLiteral("w-2"));
    m_database->updateWorkspace(&added);
    m_database->loadWorkspace(&workspace, {}, {}, &m_owner);
    QCOMPARE(workspace.name(), QStringLiteral("stored"));
    m_database->rollbackTransaction();
    QCOMPARE(sql("SELECT uid FROM workspace;"), QStringList{"w-1"});
}

// Only the rating column of the row with the identifier; no row is made for another.
void TestWorkspacePersistence::ratingsStoreOnlyTheRating()
{
    sql("INSERT INTO workspace (uid, name, rating) VALUES ('w-1', 'stored', 0);"
        "INSERT INTO screen (uid, name, rating) VALUES ('s-1', 'grid', 0);");
    WorkspaceBase workspace;
    workspace.setId(QStringLiteral("w-1"));
    workspace.setName(QStringLiteral("not stored"));
    workspace.setRating(3);
    m_database->updateWorkspaceRating(&workspace);
    QCOMPARE(sql("SELECT name, rating FROM workspace;"), QStringList{"stored|3"});

    BrowserInstanceBase screen;
    screen.setId(QStringLiteral("s-1"));
    screen.setRating(5);
    m_database->updateScreenRating(&screen);
    BrowserInstanceBase unknown;
    unknown.setId(QStringLiteral("s-2"));
    unknown.setRating(1);
    m_database->updateScreenRating(&unknown);
    QCOMPARE(sql("SELECT uid, name, rating FROM screen;"), QStringList{"s-1|grid|5"});
}

QTEST_GUILESS_MAIN(TestWorkspacePersistence)
#include "tst_workspacepersistence.moc"
