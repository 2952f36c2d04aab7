/*
 * Drives the proxy settings panel with simulated clicks and keys and checks what it shows, what it
 * changes in memory and what it writes to config.json. The cases share one harness, one driver and
 * one host item made by initTestCase; a case opens its own panel in that host, and cleanup closes
 * it and waits for running lookups to end. A typical path goes from openPanel through routeTo to a
 * click on proxyTest or proxyUse, after which the case reads the controller's status, the requests
 * counted by the test's proxies and the saved record. Status -2 is a running test, 0 a failure, 1
 * a pass and -1 no result.
 */
#include "acquisitionformdriver.h"

#include "casemanagerharness.h"
#include "localhttpserver.h"
#include "logcapture.h"
#include "proxyroutes.h"
#include "xvfbtestmain.h"

#include "controller/quilloncontroller.h"
#include "platform/settings/configuration.h"

#include "foundation/password.h"
#include "foundation/proxy.h"

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QQmlContext>
#include <QQmlExpression>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <memory>

namespace {

// Gives an empty object when the record is absent. Cases that expect a false "enabled" therefore
// read it with toBool(true): an absent flag then fails the comparison instead of passing for
// false.
QJsonObject savedProxyRecord()
{
    return AcquisitionFormDriver::savedConfiguration().value("proxy").toObject();
}

// The row name made fit for a file name. The comma with its space is replaced first: "no result,
// HTTP" becomes "no-result-HTTP", while replacing spaces first would leave the comma behind.
// Outside a data-driven case there is no row, and the result is empty.
QString tag()
{
    return QString(QTest::currentDataTag()).replace(", ", "-").replace(' ', '-');
}

} // namespace

// The configured-proxy panel in a host of the test's own on the real main
// window, over the real controller and its config.json, testing routes
// through HTTP and SOCKS 5 proxies of the test's own (and a dead port) to a
// lookup service on 127.0.0.1. One controller for all cases: it holds the
// splash for eight seconds.
class TestProxyPanel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void layout();
    void status_data();
    void status();
    void disabledSavesAtOnce_data();
    void disabledSavesAtOnce();
    void passedTestSavesWithoutAnother_data();
    void passedTestSavesWithoutAnother();
    void enabledTestsFirst_data();
    void enabledTestsFirst();
    void failedTestSavesNothing();
    void typeWrittenAtOnce();
    void closedOnlyByItsButtons();

private:
    // This and the accessors below reach through m_harness or m_driver, so they may be used once
    // initTestCase has made both.
    QQuickWindow *window() const { return m_harness->mainWindow(); }
    QuillonController *controller() const { return m_harness->controller(); }
    Proxy *configured() const;
    // Asked of the driver on each call rather than kept in a member, because the named controls
    // belong to a panel that is destroyed on closing and made anew for the next opening.
    QQuickItem *item(const QString &name) const { return m_driver->item(name); }
    bool openPanel();
    bool panelOpen() const;
    bool fill(const QString &field, const QString &text) const
    {
        return m_driver->fill(item(field), text);
    }
    bool pickType(int index);
    bool setEnabled(bool enabled);
    // The fields set to that route, Enabled ticked; callers check
    // QTest::currentTestFailed().
    void routeTo(TestProxy &proxy, quint16 port = 0);
    bool buttonsEnabled() const;
    bool grab(const QString &name) const { return m_driver->grab(name); }

    // Declared before the driver, which is built on the harness's window: members are destroyed in
    // reverse order, so the driver goes first.
    std::unique_ptr<CaseManagerHarness> m_harness;
    std::unique_ptr<AcquisitionFormDriver> m_driver;
    QPointer<QQuickItem> m_host;
    // A guarded pointer: the panel destroys itself from QML once closed, and this turns null by
    // itself, which cleanup waits for.
    QPointer<QObject> m_panel;
    ProxyRoutes m_routes;
    // The statuses the controller went through since last cleared.
    QList<int> m_statuses;
};

void TestProxyPanel::initTestCase()
{
    // The steps build on each other, and a QVERIFY that fails here keeps Qt Test from running the
    // cases, so they use the harness, driver and host without null checks.
    QVERIFY(m_routes.start());
    m_harness = std::make_unique<CaseManagerHarness>();
    QVERIFY(m_harness->prepare());
    QVERIFY(m_harness->start());
    QVERIFY(window());
    QTRY_VERIFY(window()->isExposed());
    m_driver = std::make_unique<AcquisitionFormDriver>(window());
    // Evaluated in the window's own context, where the name quillonWindow resolves. The high z
    // puts the rectangle above the main window's content, and its plain colour gives layout() a
    // known shade to compare the dimmed pixel with.
    QQmlExpression host(qmlContext(window()), window(),
                        "Qt.createQmlObject('import QtQuick; Rectangle {"
                        "  anchors.fill: parent; z: 1000; color: \"#10233C\" }',"
                        "  quillonWindow.contentItem)");
    m_host = host.evaluate().value<QQuickItem *>();
    QVERIFY2(!host.hasError(), qPrintable(host.error().toString()));
    QVERIFY(m_host);
    // Records each change rather than the latest value, so a test that starts and ends between two
    // looks still leaves its -2 in the list. Cases clear the list just before the click they
    // judge.
    connect(controller(), &QuillonController::connectionStatusChanged, this,
            [this] { m_statuses << controller()->connectionStatus(); });
}

void TestProxyPanel::init()
{
    // Done before each case because some cases replace the lookup's answers for /ip with their
    // own.
    m_routes.useLookup();
    m_routes.lookup.clearSentResponses();
}

void TestProxyPanel::cleanup()
{
    // A case that fails while its lookup is held would leave the status at -2; releasing first
    // lets the waits below end.
    m_routes.lookup.releaseHeld();
    // CANCEL is disabled while a test runs, so the click has to wait until the status has left -2.
    QTRY_COMPARE(controller()->connectionStatus() == -2, false);
    if (panelOpen())
        QVERIFY(m_driver->click(item("proxyCancel")));
    // Closing starts the panel's own destruction, which finishes later in the event loop. Until
    // then item() could find controls of the old panel in the next case.
    QTRY_VERIFY(!m_panel);
    // The lookup started by a save ends before the next case begins: its result would
    // otherwise change the status the next case starts from.
    QTRY_COMPARE(controller()->connectionStatus() == -2, false);
    QTRY_VERIFY_WITH_TIMEOUT(configured()->publicIP() != QStringLiteral("ACQUIRING..."), 30000);
}

// The live object in memory, as opposed to savedProxyRecord(), which reads the file. Comparing the
// two shows whether an edit was merely made or also saved.
Proxy *TestProxyPanel::configured() const
{
    return m_harness->configuration()->proxy();
}

// As a host opens it: created, opened, destroyed once closed.
bool TestProxyPanel::openPanel()
{
    // The closed handler is connected before open(), so the panel is destroyed whichever way it
    // closes. The function returns the panel, which m_panel then follows.
    QQmlExpression open(
        qmlContext(m_host), m_host,
        "(function () {"
        "  const panel = Qt.createComponent('qrc:/Proxy.qml').createObject(parent);"
        "  panel.closed.connect(function () { panel.destroy() });"
        "  panel.open();"
        "  return panel"
        "})()");
    m_panel = open.evaluate().value<QObject *>();
    // A script error leaves m_panel null and the caller sees no more than false, so the reason
    // goes to the log.
    if (open.hasError())
        qWarning() << open.error().toString();
    // Opening may run a transition, so the call waits until the panel reports itself opened before
    // a case clicks in it.
    return m_panel && QTest::qWaitFor([this] { return panelOpen(); });
}

bool TestProxyPanel::panelOpen() const
{
    // "opened" is false while an enter or exit transition runs. A false result thus says that
    // closing has begun, not that the object is gone; for that, cases wait for m_panel to turn
    // null.
    return m_panel && m_panel->property("opened").toBool();
}

// Through the open list, by arrow keys and Return.
bool TestProxyPanel::pickType(int index)
{
    QQuickItem *combo = item("proxyType");
    QObject *list = combo ? combo->property("popup").value<QObject *>() : nullptr;
    // The list's transitions take their time on a slow (sanitized, loaded) machine.
    if (!list || !m_driver->click(combo)
        || !QTest::qWaitFor([list] { return list->property("opened").toBool(); }, 20000))
        return false;
    // keyToRow gets the closed-over combo and the wanted row; if the row is not reached, Return is
    // not pressed, so no wrong type is chosen.
    if (!m_driver->keyToRow(combo, index))
        return false;
    QTest::keyClick(window(), Qt::Key_Return);
    // Waits for both effects: the index must have changed, and the list must be gone, since a list
    // still visible could take the clicks meant for the panel.
    return QTest::qWaitFor(
        [&] {
            return !list->property("visible").toBool()
                   && combo->property("currentIndex").toInt() == index;
        },
        20000);
}

// A click toggles the box, so it is sent just when the state differs from the one wanted. The
// state is read back afterwards, so a click without effect, or an absent box, gives false.
bool TestProxyPanel::setEnabled(bool enabled)
{
    QQuickItem *check = item("proxyEnabled");
    if (check && check->property("checked").toBool() != enabled)
        m_driver->click(check);
    return check && check->property("checked").toBool() == enabled;
}

void TestProxyPanel::routeTo(TestProxy &proxy, quint16 port)
{
    // A QVERIFY that fails in this helper returns from the helper alone, and the case would go on
    // with half-filled fields. That is why callers look at currentTestFailed() right after the
    // call.
    QVERIFY(fill("proxyIp", "127.0.0.1"));
    // Port 0 stands for the proxy's own port; another value, such as an unused one, makes a route
    // that leads nowhere.
    QVERIFY(fill("proxyPort", QString::number(port ? port : proxy.port())));
    QVERIFY(fill("proxyUserName", ProxyRoutes::User));
    QVERIFY(fill("proxyPassword", ProxyRoutes::Secret));
    // The type follows from which object was passed, compared by address: m_routes.socks gives row
    // 1, anything else row 0 for HTTP. Pass the members themselves, not copies.
    QVERIFY(pickType(&proxy == &m_routes.socks ? 1 : 0));
    QVERIFY(setEnabled(true));
}

// Needs an open panel, because the three controls are dereferenced as found. True means that all
// three are enabled, so the negation alone does not say which one is disabled.
bool TestProxyPanel::buttonsEnabled() const
{
    return item("proxyTest")->isEnabled() && item("proxyCancel")->isEnabled()
           && item("proxyUse")->isEnabled();
}

void TestProxyPanel::layout()
{
    // Set before the panel opens, so that the check further down finds the status text hidden.
    controller()->setConnectionStatus(-1);
    QVERIFY(openPanel());
    // On the overlay, which covers the window.
    QCOMPARE(m_panel->property("width").toReal(), 500.0);
    QCOMPARE(m_panel->property("height").toReal(), 450.0);
    // The centre is rounded to whole pixels: in a window 1281 wide, (1281 - 500) / 2 is 390.5 and
    // x must be 391.
    QCOMPARE(m_panel->property("x").toReal(), qreal(qRound((window()->width() - 500) / 2.0)));
    QCOMPARE(m_panel->property("y").toReal(), qreal(qRound((window()->height() - 450) / 2.0)));
    QVERIFY(m_panel->property("modal").toBool());
    QVERIFY(m_panel->property("dim").toBool());
    QCOMPARE(item("proxyTitle")->property("text").toString(), QString("External Proxy Settings:"));
    QCOMPARE(item("proxyTitle")->property("color").value<QColor>(), QColor("#1c365e"));
    // Echo mode 2 is TextInput.Password, which masks what is typed.
    QCOMPARE(item("proxyPassword")->property("echoMode").toInt(), 2);
    QCOMPARE(item("proxyPort")->property("placeholderText").toString(),
             QString("type in Proxy Port"));
    QCOMPARE(item("proxyTest")->width(), 150.0);
    QCOMPARE(item("proxyUse")->size(), QSizeF(200, 25));
    QCOMPARE(item("proxyCancel")->size(), QSizeF(200, 25));
    QVERIFY(!item("proxyStatus")->isVisible());
    // The window behind is dimmed.
    const QColor behind = window()->grabWindow().pixelColor(10, 10);
    // Pixel (10, 10) lies outside the centred panel and shows the host's plain colour under the
    // overlay. Being darker than that colour proves that the dimming is drawn, beyond the property
    // being set.
    QVERIFY2(behind.lightness() < QColor("#10233C").lightness(), qPrintable(behind.name()));
    QVERIFY(grab("proxy-panel-open"));
}

void TestProxyPanel::status_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("colour");
    QTest::newRow("running") << -2 << "Checking..."
                             << "black";
    QTest::newRow("failed") << 0 << "Connection Failed"
                            << "red";
    QTest::newRow("passed") << 1 << "Connection Passed"
                            << "green";
    // The empty text stands for a status label that is hidden, not for one shown without words;
    // the colour is then not compared.
    QTest::newRow("no result") << -1 << ""
                               << "";
}

void TestProxyPanel::status()
{
    QFETCH(int, value);
    QFETCH(QString, shown);
    QFETCH(QString, colour);
    QVERIFY(openPanel());
    // Set after opening, so the case checks that an open panel follows a change of status, not
    // just that it starts with the right one.
    controller()->setConnectionStatus(value);
    QQuickItem *status = item("proxyStatus");
    QCOMPARE(status->isVisible(), !shown.isEmpty());
    if (!shown.isEmpty()) {
        QCOMPARE(status->property("text").toString(), shown);
        QCOMPARE(status->property("color").value<QColor>(), QColor(colour));
    }
    // Of the four values, -2 alone disables the buttons; a failure or a pass leaves them usable.
    QCOMPARE(buttonsEnabled(), value != -2);
    QVERIFY(grab("proxy-panel-status-" + tag()));
    // No real test is running that would end a status of -2, and cleanup waits for it to change.
    controller()->setConnectionStatus(-1);
}

void TestProxyPanel::disabledSavesAtOnce_data()
{
    QTest::addColumn<int>("last");
    QTest::newRow("no result") << -1;
    QTest::newRow("after a failure") << 0;
    QTest::newRow("after a pass") << 1;
}

// Whatever the last result: no test, the record written with the password
// scrambled, the panel closed.
void TestProxyPanel::disabledSavesAtOnce()
{
    QFETCH(int, last);
    LogCapture log;
    QVERIFY(openPanel());
    routeTo(m_routes.http);
    QVERIFY(!QTest::currentTestFailed());
    // routeTo leaves Enabled ticked, so it is unticked afterwards; the other fields keep the route
    // and are expected in the record.
    QVERIFY(setEnabled(false));
    controller()->setConnectionStatus(last);
    // The proxies live through all cases and keep counting, so the count is compared with its
    // value before the click rather than with zero.
    const int routed = m_routes.http.routed().size();
    m_statuses.clear();
    QVERIFY(m_driver->click(item("proxyUse")));
    // Checked without waiting: the panel has to close within the click itself, which leaves no
    // time for a test.
    QVERIFY(!panelOpen());
    QVERIFY(!m_statuses.contains(-2));
    QCOMPARE(m_routes.http.routed().size(), routed);
    const QJsonObject record = savedProxyRecord();
    QCOMPARE(record.value("enabled").toBool(true), false);
    QCOMPARE(record.value("ip").toString(), QString("127.0.0.1"));
    // The port is stored as a string; a number in the record would read as an empty string here
    // and fail.
    QCOMPARE(record.value("port").toString(), QString::number(m_routes.http.port()));
    QCOMPARE(record.value("username").toString(), ProxyRoutes::User);
    // Two halves of one rule: the typed password must not appear in the file's text, yet Password
    // must recover it from the stored value.
    QVERIFY(!AcquisitionFormDriver::savedConfigurationText().contains(ProxyRoutes::Secret.toUtf8()));
    QCOMPARE(Password(record.value("password").toString()).plainPassword(), ProxyRoutes::Secret);
    // The capture began before the panel opened, so it covers typing and saving alike.
    QCOMPARE(log.messagesContaining(ProxyRoutes::Secret), QStringList());
}

void TestProxyPanel::passedTestSavesWithoutAnother_data()
{
    QTest::addColumn<bool>("socks");
    QTest::newRow("HTTP") << false;
    QTest::newRow("SOCKS") << true;
}

void TestProxyPanel::passedTestSavesWithoutAnother()
{
    QFETCH(bool, socks);
    TestProxy &proxy = socks ? m_routes.socks : m_routes.http;
    LogCapture log;
    QVERIFY(openPanel());
    routeTo(proxy);
    QVERIFY(!QTest::currentTestFailed());
    // Taken after the fields were filled, so the later comparison shows that a passed test by
    // itself writes nothing to the file.
    const QByteArray before = AcquisitionFormDriver::savedConfigurationText();
    const int routed = proxy.routed().size();
    QVERIFY(m_driver->click(item("proxyTest")));
    QTRY_COMPARE(controller()->connectionStatus(), 1);
    // Exactly one request more: the test went through the chosen proxy and was not repeated.
    QCOMPARE(proxy.routed().size(), routed + 1);
    QCOMPARE(item("proxyStatus")->property("text").toString(), QString("Connection Passed"));
    QVERIFY(grab("proxy-panel-passed-" + tag()));
    QVERIFY(panelOpen());
    QCOMPARE(AcquisitionFormDriver::savedConfigurationText(), before);

    // The lookup now answers differently, so an address found after saving can be told from the
    // one the test saw.
    m_routes.lookup.setResponse("/ip", 200, ProxyRoutes::SecondExit);
    m_statuses.clear();
    QVERIFY(m_driver->click(item("proxyUse")));
    QVERIFY(!panelOpen());
    QVERIFY(!m_statuses.contains(-2));
    const QJsonObject record = savedProxyRecord();
    QCOMPARE(record.value("enabled").toBool(), true);
    QCOMPARE(record.value("type").toString(), QString(socks ? "SOCKS" : "HTTP"));
    QCOMPARE(record.value("port").toString(), QString::number(proxy.port()));
    QCOMPARE(Password(record.value("password").toString()).plainPassword(), ProxyRoutes::Secret);
    QVERIFY(!AcquisitionFormDriver::savedConfigurationText().contains(ProxyRoutes::Secret.toUtf8()));
    // The public IP that getIP found through the saved route.
    QTRY_COMPARE(configured()->publicIP(), QString("203.0.113.9"));
    QCOMPARE(configured()->country(), QString("SE"));
    // One request came from the test and one from the lookup after the save; a second, hidden test
    // would have made it three.
    QCOMPARE(proxy.routed().size(), routed + 2);
    QCOMPARE(log.messagesContaining(ProxyRoutes::Secret), QStringList());
}

void TestProxyPanel::enabledTestsFirst_data()
{
    QTest::addColumn<bool>("socks");
    QTest::addColumn<bool>("failFirst");
    QTest::newRow("no result, HTTP") << false << false;
    QTest::newRow("after a failure, SOCKS") << true << true;
}

// The lookup is held, so the buttons are seen disabled while the test runs;
// only its pass saves.
void TestProxyPanel::enabledTestsFirst()
{
    QFETCH(bool, socks);
    QFETCH(bool, failFirst);
    TestProxy &proxy = socks ? m_routes.socks : m_routes.http;
    LogCapture log;
    QVERIFY(openPanel());
    // With failFirst the fields point at a port where nobody listens, so the first test must fail;
    // 0 selects the proxy's own port.
    routeTo(proxy, failFirst ? LocalHttpServer::unusedPort() : 0);
    QVERIFY(!QTest::currentTestFailed());
    if (failFirst) {
        QVERIFY(m_driver->click(item("proxyTest")));
        QTRY_COMPARE(controller()->connectionStatus(), 0);
        // Correcting the port after the failure shows that an earlier 0 does not stop USE from
        // testing again.
        QVERIFY(fill("proxyPort", QString::number(proxy.port())));
    } else {
        controller()->setConnectionStatus(-1);
    }
    const QByteArray before = AcquisitionFormDriver::savedConfigurationText();
    LocalHttpServer::Response held;
    held.body = ProxyRoutes::FirstExit;
    held.held = true;
    // The answers are used in order: the held one serves the test, the second the lookup that
    // follows the save.
    m_routes.lookup.setResponses("/ip", {held, LocalHttpServer::Response{200, {}, ProxyRoutes::SecondExit}});
    QVERIFY(m_driver->click(item("proxyUse")));
    // Compared without waiting, since the test has to be running by the time the click returns.
    QCOMPARE(controller()->connectionStatus(), -2);
    // The request has passed through the proxy and is waiting at the lookup, so the checks below
    // look at a test that cannot end yet.
    QTRY_COMPARE(m_routes.lookup.heldCount(), 1);
    QVERIFY(!buttonsEnabled());
    QCOMPARE(item("proxyStatus")->property("text").toString(), QString("Checking..."));
    QVERIFY(grab("proxy-panel-testing-" + tag()));
    QVERIFY(panelOpen());
    QCOMPARE(AcquisitionFormDriver::savedConfigurationText(), before);

    m_routes.lookup.releaseHeld();
    // Here the panel closes later, when the released answer arrives, so this waits where the saves
    // without a test do not.
    QTRY_VERIFY(!panelOpen());
    const QJsonObject record = savedProxyRecord();
    QCOMPARE(record.value("enabled").toBool(), true);
    QCOMPARE(record.value("port").toString(), QString::number(proxy.port()));
    QCOMPARE(Password(record.value("password").toString()).plainPassword(), ProxyRoutes::Secret);
    QTRY_COMPARE(configured()->publicIP(), QString("203.0.113.9"));
    QCOMPARE(log.messagesContaining(ProxyRoutes::Secret), QStringList());
}

// "Connection Failed", nothing saved, the panel stays; unticked, the
// disabled proxy is saved without a test.
void TestProxyPanel::failedTestSavesNothing()
{
    LogCapture log;
    QVERIFY(openPanel());
    routeTo(m_routes.http);
    QVERIFY(!QTest::currentTestFailed());
    // Replaces the right password that routeTo typed; address, port and type stay valid, so the
    // password is what makes the test fail.
    QVERIFY(fill("proxyPassword", "wrong-word"));
    // Cleared so that the 0 awaited below can come from this click and not from an earlier case.
    controller()->setConnectionStatus(-1);
    const QByteArray before = AcquisitionFormDriver::savedConfigurationText();
    const int refused = m_routes.http.refused();
    QVERIFY(m_driver->click(item("proxyUse")));
    // The count is asked to grow, not to grow by one, which leaves room for the request being
    // tried more than once.
    QTRY_COMPARE(controller()->connectionStatus(), 0);
    // The proxy saw the password typed, and refused it.
    QVERIFY(m_routes.http.refused() > refused);
    QVERIFY(panelOpen());
    QCOMPARE(item("proxyStatus")->property("text").toString(), QString("Connection Failed"));
    QCOMPARE(item("proxyStatus")->property("color").value<QColor>(), QColor("red"));
    QVERIFY(buttonsEnabled());
    QCOMPARE(AcquisitionFormDriver::savedConfigurationText(), before);
    QVERIFY(grab("proxy-panel-failed"));

    QVERIFY(setEnabled(false));
    m_statuses.clear();
    QVERIFY(m_driver->click(item("proxyUse")));
    QVERIFY(!panelOpen());
    QVERIFY(!m_statuses.contains(-2));
    QCOMPARE(savedProxyRecord().value("enabled").toBool(true), false);
    // The refused password is saved as typed, because nothing tests a disabled proxy.
    QCOMPARE(Password(savedProxyRecord().value("password").toString()).plainPassword(),
             QString("wrong-word"));
    QCOMPARE(log.messagesContaining("wrong-word"), QStringList());
}

// The choice goes into the configured proxy at once; CANCEL writes nothing
// but keeps every edit in memory, and a new panel shows them.
void TestProxyPanel::typeWrittenAtOnce()
{
    QVERIFY(openPanel());
    // Row 0 is picked first so that picking row 1 is a real change, whatever type an earlier case
    // left.
    QVERIFY(pickType(0));
    QCOMPARE(configured()->type(), QString("HTTP"));
    const QByteArray before = AcquisitionFormDriver::savedConfigurationText();
    QVERIFY(pickType(1));
    QCOMPARE(configured()->type(), QString("SOCKS"));
    QVERIFY(fill("proxyIp", "192.0.2.44"));
    QCOMPARE(configured()->ip(), QString("192.0.2.44"));
    const bool wasEnabled = configured()->enabled();
    // Enabled differs from the other fields: after CANCEL the configured proxy still has its
    // earlier value, and the reopened panel shows that value rather than the toggled one.
    QVERIFY(setEnabled(!wasEnabled));
    QVERIFY(grab("proxy-panel-socks"));
    QVERIFY(m_driver->click(item("proxyCancel")));
    // Waits for the old panel to be gone, so that item() below finds the new panel's controls.
    QTRY_VERIFY(!m_panel);
    QCOMPARE(AcquisitionFormDriver::savedConfigurationText(), before);
    QCOMPARE(configured()->enabled(), wasEnabled);

    QVERIFY(openPanel());
    QCOMPARE(item("proxyType")->property("currentIndex").toInt(), 1);
    QCOMPARE(item("proxyType")->property("currentText").toString(), QString("SOCKS"));
    QCOMPARE(item("proxyIp")->property("text").toString(), QString("192.0.2.44"));
    QCOMPARE(item("proxyEnabled")->property("checked").toBool(), wasEnabled);
    QVERIFY(grab("proxy-panel-reopened-socks"));
}

void TestProxyPanel::closedOnlyByItsButtons()
{
    QVERIFY(openPanel());
    QTest::keyClick(window(), Qt::Key_Escape);
    // A click on the dimming outside the panel.
    QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    // Gives a close that the key or click might have queued the chance to happen before the panel
    // is checked.
    QCoreApplication::processEvents();
    QVERIFY(panelOpen());
    QVERIFY(grab("proxy-panel-after-escape"));
}

int main(int argc, char *argv[])
{
    return runOnOwnXvfb<TestProxyPanel, QApplication>(argc, argv, QSize(1280, 1024));
}

#include "tst_proxypanel.moc"
