/*
 * Drives the controller's proxy commands and checks what they leave behind: rows in the SQLite
 * file, the settings file, the application-wide QNetworkProxy and the signals sent. Lookups go to
 * a local HTTP server with a fixed answer. The cases share one harness and a proxy list that grows
 * as they run, so they compare with the list found at their start. Between them, cleanup puts back
 * the settings file, the lookup services and the application proxy. The last case stops the shared
 * controller and starts another over a copy of the database, so no case that needs the first may
 * follow it.
 */
#include "controller/quilloncontroller.h"
#include "platform/settings/configuration.h"
#include "platform/settings/configurationfile.h"

#include "casemanagerharness.h"
#include "localhttpserver.h"
#include "logcapture.h"
#include "sqlite3program.h"
#include "testfiles.h"

#include "foundation/filesystemutil.h"
#include "foundation/networkutil.h"
#include "foundation/password.h"
#include "foundation/proxy.h"
#include "foundation/systemvars.h"
#include "workspace/trelkdatabase.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QNetworkProxy>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQmlExpression>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// Written to the settings in initTestCase and expected back unchanged from defaultI2pOutproxy. The
// shorter address in the last case is the counterpart that gets ignored.
const QString Outproxy =
    QStringLiteral("http://jooossxnpivhribko2hqfwo745yqnidyfcdotp3y2g7w43k6sxwz.b32.i2p");
// The tests expect "ip" as the proxy's public address, "ciso2" as its country, and the whole text
// unchanged as its location data.
const QByteArray LookupAnswer = R"({"ip":"198.51.100.7","ciso2":"NL"})";
// Masking a file's permissions with this must leave nothing when the file is the owner's alone. A
// file of mode 0644 would leave ReadGroup and ReadOther, and so fail the comparison.
constexpr QFileDevice::Permissions GroupOrOthers = QFileDevice::ReadGroup | QFileDevice::WriteGroup
                                                   | QFileDevice::ExeGroup | QFileDevice::ReadOther
                                                   | QFileDevice::WriteOther
                                                   | QFileDevice::ExeOther;

// Asked for afresh at each call, because the path differs between harnesses: the last case copies
// from the path it kept to the one returned once the second harness is prepared.
QString databasePath()
{
    return FileSystemUtil::getUserFileName(FileSystemUtil::DatabaseFileName);
}

// "uid|name|port|ip|user|type|public_ip|country" of each saved proxy, in the
// order saved.
QStringList savedRows()
{
    // Without ORDER BY, SQL promises no order, and the last case compares the full lists of two
    // databases.
    return runSqlite3(databasePath(), "SELECT uid, name, port, ip, user, type, public_ip, country "
                                      "FROM proxy ORDER BY rowid");
}

// Returns a list, not one row, so that a missing row (empty list) and a doubled one (two entries)
// both show in a comparison.
QStringList savedRowsOf(const QString &uid)
{
    // The anchor and the closing separator make the whole uid match: "ab" finds "ab|Office" but
    // not "abc|Office". The escape keeps characters of the uid from acting as pattern syntax.
    return savedRows().filter(QRegularExpression("^" + QRegularExpression::escape(uid) + "\\|"));
}

// The password column as it stands in the file, not decoded; a null string if no row has the uid.
QString storedPassword(const QString &uid)
{
    for (const QString &row : runSqlite3(databasePath(), "SELECT uid, password FROM proxy")) {
        // Cuts after the first separator, so a value that contains one stays whole: for uid "ab",
        // the row "ab|x|y" gives "x|y".
        if (row.startsWith(uid + "|"))
            return row.mid(uid.size() + 1);
    }
    return QString();
}

// Lets lists be compared by content when the objects differ, as between two controllers. Each
// entry must hold a live Proxy, since the pointer is used unchecked.
QStringList idsOf(const QVariantList &proxies)
{
    QStringList ids;
    for (const QVariant &entry : proxies)
        ids << entry.value<Proxy *>()->id();
    return ids;
}

// Reduces settings to the part that saving a proxy must leave alone, so that the file before and
// after can be compared as a whole.
QJsonObject withoutProxy(QJsonObject root)
{
    QJsonObject configuration = root.value("configuration").toObject();
    configuration.remove("proxy");
    // toObject() returned a copy; without this insert the removal would not reach the root.
    root.insert("configuration", configuration);
    return root;
}

} // namespace

// One controller for the cases that can share it (it holds the splash for
// eight seconds); the last case builds a second one over the saved file.
class TestControllerProxies : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void cleanupTestCase();

    void addUpdateAndDeletePersist();
    void twoAddsGiveTwoDeferredSignals();
    void deleteOfAProxyNotListed_data();
    void deleteOfAProxyNotListed();
    void writingTheProxies_data();
    void writingTheProxies();
    void clearProxyAfterAPassedTest();
    void endOfALookup_data();
    void endOfALookup();
    void connectionTests_data();
    void connectionTests();
    void saveProxy_data();
    void saveProxy();
    void defaultI2pOutproxyFromTheSettings();
    // Stops the shared controller: keep it last.
    void aNewControllerListsTheSavedProxies();

private:
    // Fetched from the harness at each use, as the controller goes when the harness stops; cleanup
    // therefore tests for null.
    QuillonController *controller() const { return m_harness->controller(); }
    // Runs a QML expression in the engine's root context, the way the windows reach the
    // controller.
    QVariant evaluate(const QString &expression);
    // At least two saved proxies, their signals over.
    void haveTwoProxies();

    std::unique_ptr<CaseManagerHarness> m_harness;
    LocalHttpServer m_lookupService;
    // The settings file's bytes as they were after start-up, put back by cleanup.
    QByteArray m_settings;
};

void TestControllerProxies::initTestCase()
{
    QVERIFY(m_lookupService.listen());
    m_lookupService.setResponse("/ip", 200, LookupAnswer);
    CaseManagerHarness::Options options;
    // The saveProxy case relies on the id "configured" turning up again in the file it reads back.
    options.configuration = QJsonObject{
        {"network.i2p", QJsonObject{{"outproxy", Outproxy}}},
        {"proxy", QJsonObject{{"id", "configured"}, {"ip", "127.0.0.9"}, {"port", "1080"}}}};
    m_harness = std::make_unique<CaseManagerHarness>(options);
    QVERIFY(m_harness->prepare());
    QVERIFY(m_harness->start());
    // Read after start(), so that anything start-up writes to the file is part of what cleanup
    // restores.
    m_settings = readFile(ConfigurationFile::userPath());
    QVERIFY(!m_settings.isEmpty());
}

// Qt Test runs this after each data row, not just after each function, so rows do not see each
// other's files or routes. Values set on the configuration's own objects, such as the IP in
// saveProxy, are not set back here.
void TestControllerProxies::cleanup()
{
    // The "not reachable" rows of endOfALookup set no service and count on finding this list
    // empty.
    SystemVars::GetInstance()->ipServices.clear();
    // The direct-connection rows of endOfALookup end with a proxy still installed; left there, it
    // would be the route of the next case.
    NetworkUtil::RemoveProxy();
    // After the last case the shared controller is gone, and the settings path may belong to
    // another harness.
    if (!m_harness->controller())
        return;
    const QString settings = ConfigurationFile::userPath();
    // One saveProxy row puts a folder where the file belongs, and a file cannot be written over
    // it. On a plain file this does nothing, and the write below replaces the content.
    QDir(settings).removeRecursively();
    QVERIFY(writeFile(settings, m_settings));
}

void TestControllerProxies::cleanupTestCase()
{
    m_harness.reset();
}

QVariant TestControllerProxies::evaluate(const QString &expression)
{
    QQmlExpression script(m_harness->engine()->rootContext(), nullptr, expression);
    // A script error gives an invalid value and a warning in the log, but does not fail the test
    // by itself; the caller's comparisons must do that.
    const QVariant result = script.evaluate();
    if (script.hasError())
        qWarning().noquote() << script.error().toString();
    return result;
}

void TestControllerProxies::haveTwoProxies()
{
    QSignalSpy changed(controller(), &QuillonController::proxiesChanged);
    // With one proxy listed this is 1; with three, 2 - 3 = -1 is raised to 0. The cast gives qMax
    // two arguments of one type.
    const int missing = qMax(0, 2 - int(controller()->proxies().size()));
    for (int added = 0; added < missing; ++added)
        controller()->addProxy("Proxy " + QString::number(added),
                               "10.0.1." + QString::number(added), "1080", QString(), QString(),
                               "SOCKS", QString(), QString());
    // The signals of the additions come later. Waiting for as many as were added keeps them out of
    // the spy that the calling test creates next.
    QTRY_COMPARE(changed.count(), missing);
}

void TestControllerProxies::addUpdateAndDeletePersist()
{
    const QVariantList before = controller()->proxies();
    QSignalSpy changed(controller(), &QuillonController::proxiesChanged);
    controller()->addProxy("Office", "10.0.0.1", "1080", "ann", "s3cret", "HTTP", "IT",
                           "203.0.113.5");
    QCOMPARE(controller()->proxies().size(), before.size() + 1);
    // A QPointer, because the object is deleted during this test and the end of it checks for
    // exactly that.
    QPointer<Proxy> proxy = controller()->proxies().constLast().value<Proxy *>();
    QVERIFY(proxy);
    QCOMPARE(proxy->parent(), controller());
    QVERIFY(!proxy->id().isEmpty());
    QCOMPARE(savedRowsOf(proxy->id()),
             QStringList{proxy->id() + "|Office|1080|10.0.0.1|ann|HTTP|203.0.113.5|IT"});
    // The stored text must not contain the password, yet must give it back when read through
    // Password.
    const QString stored = storedPassword(proxy->id());
    QVERIFY(!stored.contains("s3cret"));
    QCOMPARE(Password(stored).plainPassword(), QString("s3cret"));
    // Takes the addition's signal out of the count, so that the later checks see just those of the
    // update and the deletion.
    QVERIFY(changed.wait());
    changed.clear();

    // The editor writes into the listed object, as QML hands it over.
    proxy->setName("Home");
    proxy->setPort("3128");
    controller()->updateProxy(QVariant::fromValue<QObject *>(proxy.data()));
    QCOMPARE(savedRowsOf(proxy->id()),
             QStringList{proxy->id() + "|Home|3128|10.0.0.1|ann|HTTP|203.0.113.5|IT"});
    // The update must change the existing entry, not append a second one.
    QCOMPARE(controller()->proxies().size(), before.size() + 1);

    // Copied now, since the proxy may be gone by the time its row is looked up.
    const QString id = proxy->id();
    controller()->deleteProxy(QVariant::fromValue<QObject *>(proxy.data()));
    QCOMPARE(savedRowsOf(id), QStringList());
    QCOMPARE(controller()->proxies(), before);
    // Row and list change within the call, while the signal follows from the event loop.
    QCOMPARE(changed.count(), 0);
    QVERIFY(changed.wait());
    // The object may outlive the signal by a few turns of the event loop, hence the retrying
    // check.
    QTRY_VERIFY(proxy.isNull());
    // A deferred signal of the update would have come before the deletion's.
    QCOMPARE(changed.count(), 1);
}

void TestControllerProxies::twoAddsGiveTwoDeferredSignals()
{
    QSignalSpy changed(controller(), &QuillonController::proxiesChanged);
    QElapsedTimer since;
    // Started before the first addition, so the time measured covers the whole delay of the first
    // signal.
    since.start();
    controller()->addProxy("First", "10.0.0.2", "1080", QString(), QString(), "SOCKS", "DE",
                           "198.51.100.2");
    controller()->addProxy("Second", "10.0.0.3", "8080", QString(), QString(), "HTTP", "FR",
                           "198.51.100.3");
    QCOMPARE(changed.count(), 0);
    QVERIFY(changed.wait());
    // The first signal must come no sooner than 100 ms after the additions began.
    QVERIFY(since.elapsed() >= 100);
    // Two quick additions are not merged: each brings a signal of its own.
    QTRY_COMPARE(changed.count(), 2);
}

void TestControllerProxies::deleteOfAProxyNotListed_data()
{
    QTest::addColumn<QString>("owner");
    QTest::newRow("an object of its own") << "test";
    QTest::newRow("the test proxy") << "controller";
    QTest::newRow("the configured proxy") << "configuration";
}

// The row goes; the object is not the controller's to delete.
void TestControllerProxies::deleteOfAProxyNotListed()
{
    QFETCH(QString, owner);
    haveTwoProxies();
    auto own = std::make_unique<Proxy>("10.0.0.4", "1080");
    // For the other two owners the pointer refers to an object that belongs to the harness's side,
    // and "own" merely goes unused.
    QPointer<Proxy> proxy = owner == "test"         ? own.get()
                            : owner == "controller" ? controller()->proxy()
                                                    : m_harness->configuration()->proxy();
    {
        // Puts a row for the proxy into the file without the controller's list knowing of it. The
        // block closes this database object before the controller works on the same file.
        TrelkDatabase database(databasePath());
        database.updateProxy(proxy);
    }
    QCOMPARE(savedRowsOf(proxy->id()).size(), 1);
    const QVariantList before = controller()->proxies();
    QSignalSpy changed(controller(), &QuillonController::proxiesChanged);
    controller()->deleteProxy(QVariant::fromValue<QObject *>(proxy.data()));
    QCOMPARE(savedRowsOf(proxy->id()), QStringList());
    QCOMPARE(controller()->proxies(), before);
    QCOMPARE(changed.count(), 0);
    // The signal is sent, deferred as usual, even though the list stays the same.
    QVERIFY(changed.wait());
    // Carries out any pending deleteLater() now; otherwise a wrongly scheduled deletion could
    // still be waiting when the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // If the controller did delete the object, giving up ownership avoids a second deletion, and
    // the check below reports the failure instead of a crash.
    if (!proxy)
        own.release();
    QVERIFY(proxy);
}

void TestControllerProxies::writingTheProxies_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<int>("emissions");
    QTest::addColumn<int>("lengthChange");
    QTest::newRow("the same list") << "controller.proxies = controller.proxies" << 0 << 0;
    // slice() makes a new JavaScript array with the same elements, so this row shows that elements
    // are compared, not the identity of the array.
    QTest::newRow("a copy of it") << "controller.proxies = controller.proxies.slice()" << 0 << 0;
    QTest::newRow("the same elements reversed")
        << "controller.proxies = controller.proxies.slice().reverse()" << 1 << 0;
    QTest::newRow("one element fewer")
        << "controller.proxies = controller.proxies.slice(1)" << 1 << -1;
}

void TestControllerProxies::writingTheProxies()
{
    QFETCH(QString, expression);
    QFETCH(int, emissions);
    QFETCH(int, lengthChange);
    // Reversing needs at least two entries: a list of one reversed equals itself and would give no
    // signal.
    haveTwoProxies();
    const QVariantList before = controller()->proxies();
    QSignalSpy changed(controller(), &QuillonController::proxiesChanged);
    evaluate(expression);
    // Checked without waiting: assigning the property signals at once, unlike adding and deleting.
    QCOMPARE(changed.count(), emissions);
    QCOMPARE(controller()->proxies().size(), before.size() + lengthChange);
    if (emissions == 0)
        QCOMPARE(idsOf(controller()->proxies()), idsOf(before));
    // Restores length and order for the cases that follow; the last one compares the listed
    // proxies, in order, with those a new controller reads from the file.
    controller()->setProxies(before);
}

void TestControllerProxies::clearProxyAfterAPassedTest()
{
    SystemVars::GetInstance()->ipServices = {m_lookupService.url("/ip")};
    Proxy *proxy = controller()->proxy();
    QSignalSpy ended(proxy, &Proxy::exitNodeAcquired);
    proxy->retrieveExitNode(1);
    QVERIFY(ended.wait());
    QCOMPARE(controller()->connectionStatus(), 1);
    QCOMPARE(proxy->publicIP(), QString("198.51.100.7"));
    QCOMPARE(proxy->locationData(), QString::fromUtf8(LookupAnswer));

    QSignalSpy status(controller(), &QuillonController::connectionStatusChanged);
    controller()->clearProxy();
    // -1 stands for no test result; the passed test above had set 1.
    QCOMPARE(controller()->connectionStatus(), -1);
    QCOMPARE(status.count(), 1);
    QCOMPARE(proxy->publicIP(), QString("Not connected"));
    QCOMPARE(proxy->country(), QString("Not connected"));
    QCOMPARE(proxy->locationData(), QString());
}

void TestControllerProxies::endOfALookup_data()
{
    QTest::addColumn<QString>("route");
    QTest::addColumn<bool>("reachable");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("routeRemoved");
    QTest::newRow("test proxy, found") << "test" << true << 1 << true;
    QTest::newRow("test proxy, not reachable") << "test" << false << 0 << true;
    QTest::newRow("configured proxy, found") << "configured" << true << 1 << true;
    QTest::newRow("configured proxy, not reachable") << "configured" << false << 0 << true;
    // The direct connection's lookup is not the investigator's test.
    QTest::newRow("direct connection, found") << "direct" << true << -1 << false;
    QTest::newRow("direct connection, not reachable") << "direct" << false << -1 << false;
}

void TestControllerProxies::endOfALookup()
{
    QFETCH(QString, route);
    QFETCH(bool, reachable);
    QFETCH(int, status);
    QFETCH(bool, routeRemoved);
    Proxy *proxy = route == "test"         ? controller()->proxy()
                   : route == "configured" ? m_harness->configuration()->proxy()
                                           : controller()->noproxy();
    // Starting from -1 lets the direct-connection rows show that their lookup leaves the status
    // alone.
    controller()->setConnectionStatus(-1);
    // Loopback requests never take the application proxy: the lookup gets
    // through while one is installed.
    const Proxy applied("127.0.0.1", QString::number(LocalHttpServer::unusedPort()));
    NetworkUtil::SetProxy(&applied, true);
    // Otherwise the list stays empty as cleanup left it, and the lookup has nobody to ask.
    if (reachable)
        SystemVars::GetInstance()->ipServices = {m_lookupService.url("/ip")};
    QSignalSpy ended(proxy, &Proxy::exitNodeAcquired);
    proxy->retrieveExitNode(1);
    // The lookup may end inside the call itself. Waiting alone would then miss the signal already
    // recorded and run into the timeout.
    QVERIFY(!ended.isEmpty() || ended.wait());
    QCOMPARE(ended.constFirst().constFirst().toBool(), reachable);
    QCOMPARE(proxy->publicIP(), reachable ? QString("198.51.100.7") : QString("Not reachable"));
    QCOMPARE(controller()->connectionStatus(), status);
    // Removal is judged by the type: while the route is still installed, the application proxy has
    // the type of "applied".
    QCOMPARE(QNetworkProxy::applicationProxy().type() != applied.typeAsProxyTypeEnum(),
             routeRemoved);
}

void TestControllerProxies::connectionTests_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("reachable");
    // 7 is the value the test sets beforehand, so it means untouched here; -2 means a test is
    // running.
    QTest::addColumn<int>("statusWhileRunning");
    QTest::addColumn<bool>("applied");
    QTest::addColumn<int>("status");
    QTest::newRow("editor's values, passed")
        << "checkConnectionWithParams" << true << -2 << true << 1;
    QTest::newRow("editor's values, failed")
        << "checkConnectionWithParams" << false << -2 << true << 0;
    // Applied although the configured proxy is not enabled.
    QTest::newRow("configured proxy, passed") << "checkConnection" << true << -2 << true << 1;
    QTest::newRow("configured proxy, failed") << "checkConnection" << false << -2 << true << 0;
    // A refresh after saving is no test: the status shows none running, and
    // a proxy not enabled is not applied.
    QTest::newRow("refresh, passed") << "getIP" << true << 7 << false << 1;
    QTest::newRow("refresh, failed") << "getIP" << false << 7 << false << 0;
}

void TestControllerProxies::connectionTests()
{
    QFETCH(QString, command);
    QFETCH(bool, reachable);
    QFETCH(int, statusWhileRunning);
    QFETCH(bool, applied);
    QFETCH(int, status);
    Proxy *tested = command == "checkConnectionWithParams" ? controller()->proxy()
                                                           : m_harness->configuration()->proxy();
    // A value that no row expects as a result, so that an unchanged status can be told from a
    // newly set one.
    controller()->setConnectionStatus(7);
    // A service that answers "not found" fails the lookup after a round trip.
    SystemVars::GetInstance()->ipServices = {m_lookupService.url(reachable ? "/ip" : "/gone")};
    QSignalSpy ended(tested, &Proxy::exitNodeAcquired);
    if (command == "checkConnectionWithParams")
        controller()->checkConnectionWithParams("127.0.0.7", "3128", "investigator", "s3cret",
                                                "HTTP");
    else
        QMetaObject::invokeMethod(controller(), command.toLatin1());
    // No event loop has run since the command, so the lookup's answer cannot have arrived yet.
    QCOMPARE(controller()->connectionStatus(), statusWhileRunning);
    // The tested route is the whole program's while its lookup runs.
    const QNetworkProxy route = QNetworkProxy::applicationProxy();
    QCOMPARE(route.type(), applied ? tested->typeAsProxyTypeEnum() : QNetworkProxy::NoProxy);
    if (command == "checkConnectionWithParams") {
        // Compares the whole proxy, user and password included, to show that the editor's values
        // reach the route.
        QCOMPARE(route, QNetworkProxy(QNetworkProxy::HttpProxy, "127.0.0.7", 3128, "investigator",
                                      "s3cret"));
    } else if (applied) {
        QCOMPARE(route.hostName(), tested->ip());
        QCOMPARE(QString::number(route.port()), tested->port());
    }
    QVERIFY(ended.wait());
    QCOMPARE(controller()->connectionStatus(), status);
    QCOMPARE(tested->publicIP(), reachable ? QString("198.51.100.7") : QString("Not reachable"));
    QCOMPARE(tested->country(), reachable ? QString("NL") : QString("Unknown"));
    // Whatever the outcome, the tested route must not stay in force after the lookup.
    QCOMPARE(QNetworkProxy::applicationProxy().type(), QNetworkProxy::NoProxy);
}

void TestControllerProxies::saveProxy_data()
{
    // "browserOnly" and "browser" stand for members that must survive a save. "extra" must vanish,
    // because the proxy object is replaced and not merged.
    const QJsonObject kept{
        {"configuration",
         QJsonObject{{"general", QJsonObject{{"datafolder", "/cases"}, {"browserOnly", "kept"}}},
                     {"proxy", QJsonObject{{"ip", "127.0.0.9"}, {"extra", "dropped"}}},
                     {"network.tshark", QJsonObject{{"win32", "/usr/bin/dumpcap"}}}}},
        {"browser", QJsonObject{{"zoom", 1.25}}}};
    const QJsonObject noProxy{{"configuration", QJsonObject{{"general", QJsonObject()}}}};

    // Empty content means that no file is written, so these rows cannot describe an existing file
    // of zero length. An empty warning marks a save that must succeed.
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("folder");
    QTest::addColumn<QString>("warning");
    QTest::newRow("other members") << QJsonDocument(kept).toJson() << false << QString();
    QTest::newRow("configuration without proxy")
        << QJsonDocument(noProxy).toJson(QJsonDocument::Compact) << false << QString();
    QTest::newRow("missing") << QByteArray() << false << "is missing";
    QTest::newRow("a folder") << QByteArray() << true << "is unreadable";
    QTest::newRow("cut off") << QByteArray(R"({"configuration": {"general")") << false
                             << "is no JSON object";
    QTest::newRow("an array") << QByteArray("[{}]") << false << "is no JSON object";
    QTest::newRow("without configuration")
        << QByteArray(R"({"browser": {}})") << false << R"(has no "configuration" object)";
    QTest::newRow("configuration not an object") << QByteArray(R"({"configuration": "text"})")
                                                 << false << R"(has no "configuration" object)";
}

void TestControllerProxies::saveProxy()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, folder);
    QFETCH(QString, warning);
    const QString path = ConfigurationFile::userPath();
    QVERIFY(QFile::remove(path));
    if (folder)
        QVERIFY(QDir().mkpath(path));
    if (!content.isEmpty()) {
        QVERIFY(writeFile(path, content));
        // Opens the file to others first, so that the permission check at the end proves that
        // saving narrows them.
        QVERIFY(QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ReadOther));
    }
    // Changed in memory alone; finding these values in the file later shows that the save wrote
    // them.
    Proxy *configured = m_harness->configuration()->proxy();
    configured->setIp("127.0.0.7");
    configured->password()->setPlainPassword("pass word");

    LogCapture log;
    controller()->saveProxy();
    QCOMPARE(log.messagesContaining("Proxy not saved").size(), warning.isEmpty() ? 0 : 1);
    if (!warning.isEmpty()) {
        QCOMPARE(log.messagesContaining(warning).size(), 1);
        // A refused save must leave the path as it was: a folder stays a folder, a missing file
        // stays missing, and a damaged file keeps its bytes.
        QCOMPARE(QFileInfo(path).isDir(), folder);
        QCOMPARE(QFileInfo::exists(path), folder || !content.isEmpty());
        if (!content.isEmpty())
            QCOMPARE(readFile(path), content);
        return;
    }
    const QByteArray written = readFile(path);
    // The result is indented by four spaces, also for the row whose input was compact.
    QVERIFY(written.startsWith("{\n    \""));
    const QJsonObject root = QJsonDocument::fromJson(written).object();
    // Both sides are parsed, so layout does not count, but any other member lost or altered does.
    QCOMPARE(withoutProxy(root), withoutProxy(QJsonDocument::fromJson(content).object()));
    const QJsonObject proxy = root["configuration"]["proxy"].toObject();
    QCOMPARE(proxy["ip"].toString(), QString("127.0.0.7"));
    QCOMPARE(proxy["id"].toString(), QString("configured"));
    QVERIFY(!proxy.contains("extra"));
    QVERIFY(proxy["password"].toString() != "pass word");
    QCOMPARE(Password(proxy["password"].toString()).plainPassword(), QString("pass word"));
    QCOMPARE(QFile::permissions(path) & GroupOrOthers, QFileDevice::Permissions());
}

void TestControllerProxies::defaultI2pOutproxyFromTheSettings()
{
    QCOMPARE(controller()->defaultI2pOutproxy(), Outproxy);
    // Read once more as a QML property, which works only if the name is exposed to scripts.
    QCOMPARE(evaluate("controller.defaultI2pOutproxy").toString(), Outproxy);
}

void TestControllerProxies::aNewControllerListsTheSavedProxies()
{
    haveTwoProxies();
    Proxy *last = controller()->proxies().constLast().value<Proxy *>();
    last->password()->setPlainPassword("kept secret");
    // Saves the changed password to the row, from where the second controller has to read it.
    controller()->updateProxy(QVariant::fromValue(last));
    const QStringList ids = idsOf(controller()->proxies());
    const QStringList rows = savedRows();
    QCOMPARE(rows.size(), ids.size());
    // Kept before the second harness is prepared, as databasePath() then names that harness's
    // file.
    const QString saved = databasePath();
    QCOMPARE(QFile::permissions(saved) & GroupOrOthers, QFileDevice::Permissions());
    // The first controller stops before its file is copied, so that it cannot write to it
    // meanwhile.
    m_harness->stop();

    CaseManagerHarness::Options options;
    options.configuration =
        QJsonObject{{"network.i2p", QJsonObject{{"outproxy", "http://a.i2p"}}}};
    CaseManagerHarness second(options);
    QVERIFY(second.prepare());
    // QFile::copy neither creates folders nor overwrites a file. Both steps come before start(),
    // so that the new controller finds the rows when it loads its list.
    QVERIFY(QDir().mkpath(QFileInfo(databasePath()).absolutePath()));
    QVERIFY(QFile::copy(saved, databasePath()));
    // Capturing must begin before start(), or the message about the ignored setting would be
    // missed.
    LogCapture log;
    QVERIFY(second.start());
    QuillonController *reopened = second.controller();
    QCOMPARE(idsOf(reopened->proxies()), ids);
    // Opening the database must not add, drop or reorder rows.
    QCOMPARE(savedRows(), rows);
    Proxy *reread = reopened->proxies().constLast().value<Proxy *>();
    QCOMPARE(reread->parent(), reopened);
    QCOMPARE(reread->password()->plainPassword(), QString("kept secret"));
    QCOMPARE(reopened->defaultI2pOutproxy(), QString());
    QCOMPARE(log.messagesContaining("Ignoring the I2P outproxy setting").size(), 1);
}

int main(int argc, char **argv)
{
    // Declared before the test object, so that it exists first and is destroyed after the test and
    // its members.
    QApplication app(argc, argv);
    TestControllerProxies test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_controllerproxies.moc"
