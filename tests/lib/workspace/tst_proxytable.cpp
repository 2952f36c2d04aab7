#include "workspace/trelkdatabase.h"

#include "logcapture.h"
#include "sqlite3program.h"

#include "foundation/password.h"
#include "foundation/proxy.h"
#include "foundation/systemvars.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <sys/stat.h>

namespace {

constexpr QFileDevice::Permissions GroupOrOthers = QFileDevice::ReadGroup | QFileDevice::WriteGroup
                                                   | QFileDevice::ExeGroup | QFileDevice::ReadOther
                                                   | QFileDevice::WriteOther
                                                   | QFileDevice::ExeOther;

QString scrambled(const QString &plain)
{
    Password password{QString()};
    password.setPlainPassword(plain);
    return password.encryptedPassword();
}

Proxy *proxyAt(const QVariantList &proxies, int index)
{
    return proxies.value(index).value<Proxy *>();
}

QString sqlText(const QString &text)
{
    return "'" + QString(text).replace("'", "''") + "'";
}

} // namespace

// The saved proxies of the per-user configuration database, read and written
// back with the sqlite3 program.
class TestProxyTable : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void updateInsertsThenUpdatesOneRow();
    void updateKeepsTheWorkspacesThatNameTheProxy();
    void loadGivesStoredRowsInOrder_data();
    void loadGivesStoredRowsInOrder();
    void loadOfATableWithoutItsColumnsIsEmpty();
    void deleteRemovesOnlyThatRow();
    void fileIsOwnerOnly_data();
    void fileIsOwnerOnly();

private:
    QString path() const { return m_dir->filePath("user/db.sqlite"); }
    QStringList proxyRows() const;

    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestProxyTable::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestProxyTable::cleanup()
{
    SystemVars::GetInstance()->cloudSession = false;
    m_dir.reset();
}

QStringList TestProxyTable::proxyRows() const
{
    return runSqlite3(path(), "SELECT uid, name, port, ip, user, type, public_ip, country "
                              "FROM proxy ORDER BY rowid");
}

void TestProxyTable::updateInsertsThenUpdatesOneRow()
{
    TrelkDatabase database(path());
    Proxy proxy("10.0.0.1", "1080");
    proxy.setName("Office");
    proxy.setUserName("ann");
    proxy.password()->setPlainPassword("s3cret pass");
    proxy.setType("HTTP");
    proxy.setPublicIP("203.0.113.5");
    proxy.setCountry("IT");
    database.updateProxy(&proxy);
    QCOMPARE(proxyRows(),
             QStringList{proxy.id() + "|Office|1080|10.0.0.1|ann|HTTP|203.0.113.5|IT"});

    proxy.setName("Home");
    proxy.setPort("3128");
    proxy.setType("SOCKS");
    proxy.password()->setPlainPassword("other");
    database.updateProxy(&proxy);
    QCOMPARE(proxyRows(),
             QStringList{proxy.id() + "|Home|3128|10.0.0.1|ann|SOCKS|203.0.113.5|IT"});

    // Stored scrambled, never as the plain text.
    const QString stored = sqlite3Value(path(), "SELECT password FROM proxy");
    QCOMPARE(stored, proxy.password()->encryptedPassword());
    QVERIFY(!stored.contains("other"));
    QCOMPARE(Password(stored).plainPassword(), QString("other"));
}

void TestProxyTable::updateKeepsTheWorkspacesThatNameTheProxy()
{
    Proxy proxy("10.0.0.1", "1080");
    {
        TrelkDatabase database(path());
        database.updateProxy(&proxy);
    }
    bool ok = false;
    runSqlite3(path(),
               "PRAGMA foreign_keys = ON; INSERT INTO workspace (uid, proxy_id, name) "
               "VALUES ('w1', "
                   + sqlText(proxy.id()) + ", 'Workspace')",
               &ok, false);
    QVERIFY(ok);

    TrelkDatabase database(path());
    proxy.setPort("9050");
    database.updateProxy(&proxy);
    QCOMPARE(sqlite3Value(path(), "SELECT proxy_id FROM workspace WHERE uid = 'w1'"), proxy.id());
    QCOMPARE(sqlite3Value(path(), "SELECT port FROM proxy"), QString("9050"));
}

void TestProxyTable::loadGivesStoredRowsInOrder_data()
{
    QTest::addColumn<bool>("cloudSession");
    QTest::newRow("desktop session") << false;
    // A hosted session's settings carry plain passwords; this file never does.
    QTest::newRow("hosted session") << true;
}

void TestProxyTable::loadGivesStoredRowsInOrder()
{
    QFETCH(bool, cloudSession);
    {
        TrelkDatabase database(path());
    }
    bool ok = false;
    runSqlite3(path(),
               "INSERT INTO proxy VALUES ('p-2', 'Second', '3128', '10.0.0.2', 'bob', "
                   + sqlText(scrambled("pw two"))
                   + ", 'HTTP', '198.51.100.2', 'DE');"
                     "INSERT INTO proxy VALUES ('p-1', 'First', '1080', '10.0.0.1', '', '', "
                     "'SOCKS', 'Not reachable', 'Unknown')",
               &ok, false);
    QVERIFY(ok);
    SystemVars::GetInstance()->cloudSession = cloudSession;

    QObject owner;
    TrelkDatabase database(path());
    const QVariantList proxies = database.loadProxies(&owner);
    QCOMPARE(proxies.size(), 2);
    const Proxy *second = proxyAt(proxies, 0);
    QVERIFY(second);
    QCOMPARE(second->parent(), &owner);
    QCOMPARE(second->id(), QString("p-2"));
    QCOMPARE(second->name(), QString("Second"));
    QCOMPARE(second->port(), QString("3128"));
    QCOMPARE(second->ip(), QString("10.0.0.2"));
    QCOMPARE(second->userName(), QString("bob"));
    QCOMPARE(second->password()->plainPassword(), QString("pw two"));
    QCOMPARE(second->type(), QString("HTTP"));
    QCOMPARE(second->publicIP(), QString("198.51.100.2"));
    QCOMPARE(second->country(), QString("DE"));
    const Proxy *first = proxyAt(proxies, 1);
    QVERIFY(first);
    QCOMPARE(first->id(), QString("p-1"));
    QCOMPARE(first->type(), QString("SOCKS"));
    QCOMPARE(first->password()->plainPassword(), QString());
    QCOMPARE(first->publicIP(), QString("Not reachable"));
}

// A file of an older layout: the table is there, the columns are not.
void TestProxyTable::loadOfATableWithoutItsColumnsIsEmpty()
{
    QVERIFY(QDir().mkpath(QFileInfo(path()).absolutePath()));
    bool ok = false;
    runSqlite3(path(), "CREATE TABLE proxy (uid text PRIMARY KEY); INSERT INTO proxy VALUES ('p')",
               &ok, false);
    QVERIFY(ok);
    TrelkDatabase database(path());
    LogCapture log;
    QObject owner;
    QCOMPARE(database.loadProxies(&owner), QVariantList());
    QCOMPARE(log.messagesContaining("TrelkDatabase::loadProxies failed").size(), 1);
    QVERIFY(owner.children().isEmpty());
}

void TestProxyTable::deleteRemovesOnlyThatRow()
{
    TrelkDatabase database(path());
    Proxy kept("10.0.0.1", "1080");
    Proxy removed("10.0.0.2", "1080");
    database.updateProxy(&kept);
    database.updateProxy(&removed);
    database.deleteProxy(removed.id());
    database.deleteProxy("no-such-proxy");
    QCOMPARE(runSqlite3(path(), "SELECT uid FROM proxy"), QStringList{kept.id()});
}

void TestProxyTable::fileIsOwnerOnly_data()
{
    QTest::addColumn<bool>("existing");
    QTest::newRow("new file in a new folder") << false;
    QTest::newRow("existing readable file") << true;
}

void TestProxyTable::fileIsOwnerOnly()
{
    QFETCH(bool, existing);
    if (existing) {
        QVERIFY(QDir().mkpath(QFileInfo(path()).absolutePath()));
        bool ok = false;
        runSqlite3(path(), "CREATE TABLE kept (a)", &ok, false);
        QVERIFY(ok);
        QVERIFY(QFile::setPermissions(path(), QFile::permissions(path()) | QFileDevice::ReadOther
                                                  | QFileDevice::ReadGroup));
    }
    // Under a strict mask any new file is owner-only; the usual one shows the fault.
    const mode_t previousMask = umask(022);
    {
        TrelkDatabase database(path());
        Proxy proxy("10.0.0.1", "1080");
        database.updateProxy(&proxy);
    }
    umask(previousMask);
    QCOMPARE(QFile::permissions(path()) & GroupOrOthers, QFileDevice::Permissions());
    QCOMPARE(runSqlite3(path(), "SELECT count(*) FROM proxy"), QStringList{"1"});
    if (existing)
        QCOMPARE(runSqlite3(path(), "SELECT name FROM sqlite_master WHERE name = 'kept'"),
                 QStringList{"kept"});
}

QTEST_GUILESS_MAIN(TestProxyTable)

#include "tst_proxytable.moc"
