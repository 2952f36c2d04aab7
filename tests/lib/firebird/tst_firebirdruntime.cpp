/*
 * Exercises the runtime folder that FirebirdRuntime builds, the connections it configures and the
 * seed database it supplies. One folder is prepared in initTestCase() under a temporary
 * application data directory, and later tests rely on it through the FIREBIRD variable. Tests that
 * prepare a folder of their own save that variable and put it back. Connection tests hold the
 * QSqlDatabase in an inner scope and remove its name afterwards. Tests that write QSettings clear
 * it again, so that the next ones start from the embedded defaults.
 */
#include "firebird/firebirdruntime.h"
#include "foundation/filesystemutil.h"

#include "embeddedfirebird.h"
#include "firebirdserver.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

class TestFirebirdRuntime : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void preparesLinkedRuntime();
    void repairsConfigWithoutServerMode();
    void repairsBrokenAndMissingLinks();
    void placesFullTextModule_data();
    void placesFullTextModule();
    void refusesRelativeFolder();
    void seedDatabaseIsBuiltAndOpens();
    void settingsDefaultsAndOverrides();
    void twoProcessesShareOneEmbeddedFile();
    void connectsToServerSelectedBySettings();
    void wrongServerPasswordFails();

private:
    static QString scalar(QSqlDatabase db, const QString &sql);

    // Lives as long as the test object, so the runtime folder inside it outlasts the individual
    // tests.
    QTemporaryDir m_appData;
    QString m_runtime;
};

void TestFirebirdRuntime::initTestCase()
{
    // Sends writable standard locations to Qt's test folders instead of the user's own.
    QStandardPaths::setTestModeEnabled(true);
    // The two names select the store a default-constructed QSettings opens, so they must be set
    // before clear(), which would otherwise empty a different store.
    QCoreApplication::setOrganizationName(QStringLiteral("NorvaTest"));
    QCoreApplication::setApplicationName(QStringLiteral("tst_firebirdruntime"));
    QSettings().clear();
    QVERIFY(m_appData.isValid());
    // Has to come before defaultRuntimeDir(), whose result is expected to lie under this folder.
    FileSystemUtil::AppDataDir = m_appData.path();
    m_runtime = FirebirdRuntime::defaultRuntimeDir();
    QCOMPARE(m_runtime, m_appData.path() + QStringLiteral("/Firebird"));
    QString error;
    // Before any connection: the client library reads FIREBIRD once.
    QVERIFY2(FirebirdRuntime::prepareDefault(&error), qPrintable(error));
}

// Returns the first column of the first row as text. A failed statement or a result without rows
// gives a string starting with "<error> ", so a comparison at the caller fails and prints the
// cause.
QString TestFirebirdRuntime::scalar(QSqlDatabase db, const QString &sql)
{
    QSqlQuery query(db);
    if (!query.exec(sql) || !query.next())
        return QStringLiteral("<error> ") + query.lastError().text();
    return query.value(0).toString();
}

void TestFirebirdRuntime::preparesLinkedRuntime()
{
    // Relies on initTestCase() having prepared the shared folder; the path is compared in its
    // cleaned form.
    QCOMPARE(FirebirdRuntime::preparedDir(), QDir::cleanPath(m_runtime));
    const QDir runtime(m_runtime);
    const QFileInfo msg(runtime.filePath(QStringLiteral("firebird.msg")));
    QVERIFY(msg.isSymLink());
    QCOMPARE(msg.symLinkTarget(), FirebirdRuntime::SystemDir + QStringLiteral("/firebird.msg"));
    QVERIFY(QFileInfo(runtime.filePath(QStringLiteral("plugins"))).isSymLink());
    const QFileInfo conf(runtime.filePath(QStringLiteral("firebird.conf")));
    QVERIFY(conf.isFile());
    // Needed beside isFile(), which follows links and would also accept a link to the system's
    // configuration. The file has to be the folder's own because it carries the server mode line.
    QVERIFY(!conf.isSymLink());
    QFile file(conf.filePath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().contains(FirebirdRuntime::ServerModeLine.toUtf8()));
    // Preparing again changes nothing and still succeeds.
    QString error;
    QVERIFY2(FirebirdRuntime::prepare(m_runtime, &error), qPrintable(error));
}

void TestFirebirdRuntime::repairsConfigWithoutServerMode()
{
    QTemporaryDir dir;
    const QString conf = dir.filePath(QStringLiteral("firebird.conf"));
    // A link to the system file, as a plain copy of the folder would leave it.
    QVERIFY(QFile::link(FirebirdRuntime::SystemDir + QStringLiteral("/firebird.conf"), conf));
    // The temporary folder vanishes at the end of the test, while later tests need FIREBIRD to
    // name the shared one, so the value is kept here and restored straight after prepare().
    const QString saved = qEnvironmentVariable("FIREBIRD");
    QVERIFY(FirebirdRuntime::prepare(dir.path()));
    qputenv("FIREBIRD", saved.toLocal8Bit());
    // The link must be replaced, not written through: writing through it would put the server mode
    // line into the system's file.
    QVERIFY(!QFileInfo(conf).isSymLink());
    QFile file(conf);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().contains(FirebirdRuntime::ServerModeLine.toUtf8()));
    // The system file behind the old link is untouched.
    QVERIFY(QFileInfo(FirebirdRuntime::SystemDir + QStringLiteral("/firebird.conf")).exists());
}

// A runtime folder left by an earlier run: one link points where the system's
// Firebird no longer is, one entry is gone, one was replaced on purpose.
void TestFirebirdRuntime::repairsBrokenAndMissingLinks()
{
    QTemporaryDir dir;
    const QString saved = qEnvironmentVariable("FIREBIRD");
    // The first call fills the folder; the steps below damage three of its entries before the
    // second call repairs them.
    QVERIFY(FirebirdRuntime::prepare(dir.path()));
    const QDir runtime(dir.path());
    const QString msg = runtime.filePath(QStringLiteral("firebird.msg"));
    const QString plugins = runtime.filePath(QStringLiteral("plugins"));
    const QString kept = runtime.filePath(QStringLiteral("fbtrace.conf"));
    // Removing a link deletes the link itself and leaves its target in the system folder alone.
    QVERIFY(QFile::remove(msg));
    // Nothing named "gone" exists in the folder, so this makes a dangling link: isSymLink() is
    // true for it, exists() is false.
    QVERIFY(QFile::link(dir.filePath(QStringLiteral("gone/firebird.msg")), msg));
    QVERIFY(QFile::remove(plugins));
    QVERIFY(QFile::remove(kept));
    // An ordinary file takes the place of the link. The second prepare() must tell it from a
    // broken entry and leave its content as it is.
    QFile own(kept);
    QVERIFY(own.open(QIODevice::WriteOnly));
    QVERIFY(own.write("# own\n") > 0);
    own.close();

    QString error;
    QVERIFY2(FirebirdRuntime::prepare(dir.path(), &error), qPrintable(error));
    qputenv("FIREBIRD", saved.toLocal8Bit());
    QCOMPARE(QFileInfo(msg).symLinkTarget(),
             FirebirdRuntime::SystemDir + QStringLiteral("/firebird.msg"));
    // exists() follows the link, so this shows that the new target is really there, which the
    // comparison of paths alone does not.
    QVERIFY(QFileInfo(msg).exists());
    QCOMPARE(QFileInfo(plugins).symLinkTarget(),
             FirebirdRuntime::SystemDir + QStringLiteral("/plugins"));
    QVERIFY(!QFileInfo(kept).isSymLink());
    // Reuses the QFile closed before prepare(), now reading what is on disk after the repair.
    QVERIFY(own.open(QIODevice::ReadOnly));
    QCOMPARE(own.readAll(), QByteArray("# own\n"));
}

// UDR modules come from the runtime's own folder, holding a copy of the built
// module (the engine refuses one reached through a link), whatever an earlier
// version or run left there.
void TestFirebirdRuntime::placesFullTextModule_data()
{
    // Names what lies in the folder before prepare() runs. A row that matches none of the branches
    // in the test starts with just an empty udr folder.
    QTest::addColumn<QString>("leftover");
    QTest::newRow("fresh folder") << QString();
    QTest::newRow("plugins.conf linked to the system's") << QStringLiteral("system plugins");
    QTest::newRow("module link to a gone file") << QStringLiteral("stale link");
    QTest::newRow("module of an earlier build") << QStringLiteral("old module");
}

void TestFirebirdRuntime::placesFullTextModule()
{
    QFETCH(QString, leftover);
    QTemporaryDir dir;
    const QDir runtime(dir.path());
    const QString plugins = runtime.filePath(QStringLiteral("plugins.conf"));
    const QString module =
        runtime.filePath(QStringLiteral("udr/") + FirebirdRuntime::FullTextModuleName);
    // Created first, because the stale link and the old module are placed inside it and neither
    // can be made in a folder that does not exist.
    QVERIFY(runtime.mkpath(QStringLiteral("udr")));
    if (leftover == QLatin1String("system plugins"))
        QVERIFY(QFile::link(FirebirdRuntime::SystemDir + QStringLiteral("/plugins.conf"),
                            plugins));
    if (leftover == QLatin1String("stale link"))
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("gone.so")), module));
    // The inner scope closes the file, so its three bytes are on disk before prepare() has to
    // replace them.
    if (leftover == QLatin1String("old module")) {
        QFile old(module);
        QVERIFY(old.open(QIODevice::WriteOnly) && old.write("old") == 3);
    }
    const QString saved = qEnvironmentVariable("FIREBIRD");
    QString error;
    QVERIFY2(FirebirdRuntime::prepare(dir.path(), &error), qPrintable(error));
    qputenv("FIREBIRD", saved.toLocal8Bit());

    QVERIFY(!QFileInfo(plugins).isSymLink());
    QFile conf(plugins);
    QVERIFY(conf.open(QIODevice::ReadOnly));
    const QByteArray text = conf.readAll();
    // The UDR path is relative to the root, which is this runtime folder, while the engine plugin
    // is still looked up in the plugin directory. Both are compared as literal text, with the
    // macros unexpanded.
    QVERIFY2(text.contains("path = $(root)/udr"), text.constData());
    QVERIFY(text.contains("Module = $(dir_plugins)/udr_engine"));
    QVERIFY(!QFileInfo(module).isSymLink());
    QFile placed(module);
    QFile built(FirebirdRuntime::fullTextModulePath());
    QVERIFY(placed.open(QIODevice::ReadOnly) && built.open(QIODevice::ReadOnly));
    // Two empty files would also compare equal, so the built module must have content for the next
    // check to mean anything.
    QVERIFY(built.size() > 0);
    QVERIFY(placed.readAll() == built.readAll());
    // The system's file behind a former link is untouched.
    QVERIFY(QFileInfo(FirebirdRuntime::SystemDir + QStringLiteral("/plugins.conf")).isSymLink());
}

void TestFirebirdRuntime::refusesRelativeFolder()
{
    QString error;
    // Must be registered before the call that logs. Qt Test also fails the test if the announced
    // message does not appear, so this checks the logging as well.
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("FirebirdRuntime.*absolute"));
    QVERIFY(!FirebirdRuntime::prepare(QStringLiteral("relative/Firebird"), &error));
    QVERIFY(error.contains(QStringLiteral("absolute")));
    // A refused folder must not displace the prepared one; the tests before this restored
    // FIREBIRD, so the shared folder is expected here.
    QCOMPARE(FirebirdRuntime::preparedDir(), QDir::cleanPath(m_runtime));
}

void TestFirebirdRuntime::seedDatabaseIsBuiltAndOpens()
{
    const QString seed = FirebirdRuntime::seedDatabasePath();
    QCOMPARE(QFileInfo(seed).fileName(), QStringLiteral("DATABASE.FDB"));
    QVERIFY2(QFileInfo(seed).isFile(), qPrintable(seed));
    QTemporaryDir dir;
    const QString copy = dir.filePath(QStringLiteral("copy.FDB"));
    // Opening a database can write to it, so the test works on a copy and the built seed stays as
    // it was.
    QVERIFY(QFile::copy(seed, copy));
    {
        // The handle must be gone before removeDatabase() is called below, since Qt warns about a
        // connection that is still in use; the surrounding braces end its life in time.
        QSqlDatabase db = FirebirdRuntime::addConnection(QStringLiteral("seed"), copy);
        QVERIFY2(db.open(), qPrintable(db.lastError().text()));
        // System name columns are padded with blanks, hence the TRIM before comparing.
        QCOMPARE(scalar(db, QStringLiteral("SELECT TRIM(RDB$CHARACTER_SET_NAME) "
                                           "FROM RDB$DATABASE")),
                 QStringLiteral("UTF8"));
        // The full-text declarations only: the other tables are made by their code.
        QCOMPARE(scalar(db, QStringLiteral("SELECT LIST(TRIM(RDB$RELATION_NAME), ' ') FROM "
                                           "(SELECT RDB$RELATION_NAME FROM RDB$RELATIONS "
                                           "WHERE RDB$SYSTEM_FLAG = 0 ORDER BY 1)")),
                 QStringLiteral("FTS$INDEX_SEGMENTS FTS$INDICES FTS$LOG"));
        // The ordered inner select fixes the sequence in which LIST joins the names. Packaged
        // procedures are listed in RDB$PROCEDURES as well, so members of FTS$MANAGEMENT such as
        // FTS$CREATE_INDEX appear beside the standalone FTS$SEARCH.
        QCOMPARE(scalar(db, QStringLiteral("SELECT LIST(TRIM(RDB$PROCEDURE_NAME), ' ') FROM "
                                           "(SELECT RDB$PROCEDURE_NAME FROM RDB$PROCEDURES "
                                           "WHERE RDB$SYSTEM_FLAG = 0 ORDER BY 1)")),
                 QStringLiteral("FTS$ADD_INDEX_FIELD FTS$CREATE_INDEX FTS$LOG_BY_ID "
                                "FTS$REBUILD_INDEX FTS$SEARCH FTS$UPDATE_INDEXES"));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("seed"));
}

void TestFirebirdRuntime::settingsDefaultsAndOverrides()
{
    QSettings().clear();
    FirebirdRuntime::Settings defaults = FirebirdRuntime::settings();
    // Without a stored host the settings mean an embedded connection, and the remaining fields
    // fall back to the defaults checked here.
    QVERIFY(!defaults.isServer());
    QCOMPARE(defaults.user, QStringLiteral("SYSDBA"));
    QCOMPARE(defaults.password, QStringLiteral("plumwood"));
    QCOMPARE(defaults.port, 3050);
    QSettings settings;
    // The blanks on both sides are deliberate: settings() has to return the host trimmed.
    settings.setValue(QStringLiteral("Firebird/host"), QStringLiteral(" 127.0.0.1 "));
    settings.setValue(QStringLiteral("Firebird/port"), 3999);
    settings.setValue(QStringLiteral("Firebird/user"), QStringLiteral("U"));
    settings.setValue(QStringLiteral("Firebird/password"), QStringLiteral("P"));
    // QSettings objects on the same store share their values within a process, so the new ones are
    // seen without a sync().
    const FirebirdRuntime::Settings read = FirebirdRuntime::settings();
    QVERIFY(read.isServer());
    QCOMPARE(read.host, QStringLiteral("127.0.0.1"));
    QCOMPARE(read.port, 3999);
    QCOMPARE(read.user, QStringLiteral("U"));
    QCOMPARE(read.password, QStringLiteral("P"));
    {
        // The connection is configured but not opened, so the database file need not exist.
        const QSqlDatabase db =
            FirebirdRuntime::addConnection(QStringLiteral("conf"), QStringLiteral("/x.fdb"));
        QCOMPARE(db.driverName(), QStringLiteral("QIBASE"));
        QCOMPARE(db.hostName(), QStringLiteral("127.0.0.1"));
        QCOMPARE(db.port(), 3999);
        QCOMPARE(db.databaseName(), QStringLiteral("/x.fdb"));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("conf"));
    // Takes the host away again, so that the next addConnection() falls back to an embedded
    // connection with an empty host name.
    QSettings().clear();
    {
        const QSqlDatabase db =
            FirebirdRuntime::addConnection(QStringLiteral("emb"), QStringLiteral("/y.fdb"));
        QVERIFY(db.hostName().isEmpty());
        QCOMPARE(db.userName(), QStringLiteral("SYSDBA"));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("emb"));
}

void TestFirebirdRuntime::twoProcessesShareOneEmbeddedFile()
{
    EmbeddedFirebird store(QStringLiteral("shared.FDB"));
    QVERIFY2(store.isValid(), qPrintable(store.errorString()));
    {
        QSqlDatabase db = FirebirdRuntime::addConnection(QStringLiteral("mine"), store.path());
        QVERIFY2(db.open(), qPrintable(db.lastError().text()));
        QSqlQuery query(db);
        // No transaction is open, so each statement commits by itself and the other process can
        // see the table and its first row.
        QVERIFY(query.exec(QStringLiteral("CREATE TABLE \"T\" (\"V\" INTEGER)")));
        QVERIFY(query.exec(QStringLiteral("INSERT INTO \"T\" VALUES (1)")));
        // While this process holds the file open, another one writes to it.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Gives the child the same runtime folder, so both processes open the file under the same
        // firebird.conf.
        environment.insert(QStringLiteral("FIREBIRD"), FirebirdRuntime::preparedDir());
        QString output;
        const QString script = QStringLiteral("CONNECT '%1' USER 'SYSDBA';\n"
                                              "INSERT INTO \"T\" VALUES (2);\nCOMMIT;\n")
                                   .arg(store.path());
        QVERIFY2(EmbeddedFirebird::runIsql(script, environment, &output), qPrintable(output));
        // 1 from this process plus 2 from the other gives 3, read over the connection that stayed
        // open throughout.
        QCOMPARE(scalar(db, QStringLiteral("SELECT SUM(\"V\") FROM \"T\"")), QStringLiteral("3"));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("mine"));
}

void TestFirebirdRuntime::connectsToServerSelectedBySettings()
{
    FirebirdServer server;
    QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
    const QString path = server.createDatabase(QStringLiteral("remote.FDB"));
    QVERIFY2(!path.isEmpty(), qPrintable(server.errorString()));
    // Here the server is chosen through stored settings, which addConnection() reads when it is
    // given none. wrongServerPasswordFails() passes its own instead.
    QSettings settings;
    settings.setValue(QStringLiteral("Firebird/host"), QStringLiteral("127.0.0.1"));
    settings.setValue(QStringLiteral("Firebird/port"), server.port());
    settings.setValue(QStringLiteral("Firebird/user"), server.user());
    settings.setValue(QStringLiteral("Firebird/password"), server.password());
    {
        QSqlDatabase db = FirebirdRuntime::addConnection(QStringLiteral("remote"), path);
        QVERIFY2(db.open(), qPrintable(db.lastError().text()));
        QCOMPARE(scalar(db, QStringLiteral("SELECT TRIM(CURRENT_USER) FROM RDB$DATABASE")),
                 server.user());
        // Firebird reports a protocol just for attachments over a network; an embedded one would
        // give NULL. This proves that the stored host was used.
        QCOMPARE(scalar(db, QStringLiteral("SELECT RDB$GET_CONTEXT('SYSTEM', 'NETWORK_PROTOCOL')"
                                           " FROM RDB$DATABASE")),
                 QStringLiteral("TCPv4"));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("remote"));
    // Without this the stored host would send later connections to a server that is gone.
    QSettings().clear();
}

void TestFirebirdRuntime::wrongServerPasswordFails()
{
    FirebirdServer server;
    QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
    const QString path = server.createDatabase(QStringLiteral("remote.FDB"));
    QVERIFY(!path.isEmpty());
    FirebirdRuntime::Settings settings;
    settings.host = QStringLiteral("127.0.0.1");
    settings.port = server.port();
    settings.user = server.user();
    // One added character makes the password differ from the server's whatever that is. Host, port
    // and user stay right, so the refusal can be put down to the password.
    settings.password = server.password() + QStringLiteral("x");
    {
        QSqlDatabase db = FirebirdRuntime::addConnection(QStringLiteral("bad"), path, settings);
        QVERIFY(!db.open());
        QVERIFY(db.lastError().isValid());
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bad"));
}

QTEST_GUILESS_MAIN(TestFirebirdRuntime)
#include "tst_firebirdruntime.moc"
