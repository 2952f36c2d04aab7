/*
 * Drives the proxy list and its editor by mouse and keyboard, then compares three views of the
 * outcome: the items on screen, the controller's Proxy objects and the rows the sqlite3 program
 * reads from the database. The window, controller, page and test proxies are set up once and
 * shared, so a case may count on an empty list only because cleanup() closes dialogs, waits for a
 * running connection test and deletes every proxy. Most cases prepare rows through addSaved(),
 * open the form with openEditor(), fill it with fill() and routeTo(), and follow the controller's
 * connection status: -2 while a test runs, 1 passed, 0 failed, -1 no result. Work that ends later
 * is awaited with the QTRY macros, while a plain QCOMPARE straight after a click states that the
 * effect is already there.
 */
#include "acquisitionformdriver.h"

#include "casemanagerharness.h"
#include "localhttpserver.h"
#include "logcapture.h"
#include "proxyroutes.h"
#include "quickitemsearch.h"
#include "sqlite3program.h"
#include "xvfbtestmain.h"

#include "controller/quilloncontroller.h"

#include "foundation/filesystemutil.h"
#include "foundation/password.h"
#include "foundation/proxy.h"

#include <QApplication>
#include <QColor>
#include <QQmlContext>
#include <QQmlExpression>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QtQuickTest/quicktest.h>

#include <memory>

namespace {

QString databasePath()
{
    return FileSystemUtil::getUserFileName(FileSystemUtil::DatabaseFileName);
}

// "name|ip|port|user|type|public_ip|country" of each saved proxy, in the
// order saved.
QStringList savedRows()
{
    // The password is left out because its stored form is not the typed text; storedPassword()
    // reads it on its own. Sorting by rowid lets cases compare whole lists without depending on
    // the order SQLite happens to return.
    return runSqlite3(databasePath(), "SELECT name, ip, port, user, type, public_ip, country "
                                      "FROM proxy ORDER BY rowid");
}

// The name is put into the SQL text as it is, so pass one without a single quote.
QString storedPassword(const QString &name)
{
    const QStringList rows =
        runSqlite3(databasePath(), "SELECT password FROM proxy WHERE name = '" + name + "'");
    // With no matching row this gives an empty string, not an out-of-range access.
    return rows.value(0);
}

} // namespace

// The proxy list in a host of the test's own on the real main window, over
// the real controller and its per-user database, with the editor it opens
// testing routes through HTTP and SOCKS 5 proxies of the test's own to a
// lookup service on 127.0.0.1. One controller for all cases: it holds the
// splash for eight seconds.
class TestProxyManager : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs these slots in the order declared. A slot ending in _data fills the table for
    // the slot it is named after, and init() and cleanup() then run around each row of that table,
    // not just once per case.
    void initTestCase();
    void init();
    void cleanup();

    void emptyList();
    void overflowingList();
    void deleteAsks_data();
    void deleteAsks();
    void editActsOnItsOwnRow();
    void addStartsNotConnected();
    void requiredFields();
    void duplicateNameIsRefused_data();
    void duplicateNameIsRefused();
    void status_data();
    void status();
    void savedOnlyAfterAPassedOk_data();
    void savedOnlyAfterAPassedOk();
    void failedTestSavesNothing_data();
    void failedTestSavesNothing();
    void cancelAfterAPassedTest_data();
    void cancelAfterAPassedTest();
    void renameByLetterCaseIsTested();
    void storedTypePreselected_data();
    void storedTypePreselected();
    void nameTakesTwentyFiveCharacters();
    void pressDuringARunningTest_data();
    void pressDuringARunningTest();

private:
    QQuickWindow *window() const { return m_harness->mainWindow(); }
    QuillonController *controller() const { return m_harness->controller(); }
    // Searched anew at each call, since dialogs come and go during a case. The result is null
    // while the item does not exist, so cases that wait for a dialog test the pointer before its
    // visibility.
    QQuickItem *item(const QString &name) const { return m_driver->item(name); }
    QList<QQuickItem *> rows() const;
    QString text(const QString &name) const;
    void addSaved(const QString &name, const QString &type = QStringLiteral("HTTP"));
    void removeAllSaved();
    // The result has to be checked by the caller: a false means that the click failed or that the
    // editor did not show in time.
    bool openEditor(int row = -1);
    bool editorOpen() const;
    bool fill(const QString &field, const QString &text) const
    {
        return m_driver->fill(item(field), text);
    }
    // Index 0 is HTTP and 1 is SOCKS, the order of the entries in the form's type box.
    bool pickType(int index);
    void routeTo(TestProxy &proxy);
    bool grab(const QString &name) const { return m_driver->grab(name); }

    std::unique_ptr<CaseManagerHarness> m_harness;
    // Declared after the harness, and so destroyed before it, because it is built on the harness's
    // window.
    std::unique_ptr<AcquisitionFormDriver> m_driver;
    // Points at the ProxyManager page itself, not at the Rectangle around it. The page belongs to
    // the QML scene, so a QPointer is kept, which turns null should the scene destroy it.
    QPointer<QQuickItem> m_host;
    ProxyRoutes m_routes;
};

void TestProxyManager::initTestCase()
{
    QVERIFY(m_routes.start());
    m_harness = std::make_unique<CaseManagerHarness>();
    QVERIFY(m_harness->prepare());
    QVERIFY(m_harness->start());
    QVERIFY(window());
    // Clicks and screenshots need a window that is really on the screen, so nothing goes on before
    // it is exposed.
    QTRY_VERIFY(window()->isExposed());
    m_driver = std::make_unique<AcquisitionFormDriver>(window());
    // Evaluated in the main window's own QML context, which is where the name quillonWindow
    // resolves. The opaque Rectangle fills the window at z 1000, so the application's normal
    // content neither shows in the screenshots nor lies above the page.
    QQmlExpression host(qmlContext(window()), window(),
                        "(function () {"
                        "  const host = Qt.createQmlObject('import QtQuick; Rectangle {"
                        "    anchors.fill: parent; z: 1000; color: \"#10233C\" }',"
                        "    quillonWindow.contentItem);"
                        "  const page = Qt.createComponent('qrc:/ProxyManager.qml')"
                        "      .createObject(host, {x: 24, y: 24, width: 720, height: 600});"
                        "  return page"
                        "})()");
    m_host = host.evaluate().value<QQuickItem *>();
    // The script error is checked before the pointer, so that a broken script reports its own
    // message and not merely a null page.
    QVERIFY2(!host.hasError(), qPrintable(host.error().toString()));
    QVERIFY(m_host);
}

void TestProxyManager::init()
{
    // Cases such as savedOnlyAfterAPassedOk() replace what the lookup service answers, so the
    // answers are set up again before every case and table row.
    m_routes.useLookup();
}

// Runs after a failed case too, which may have stopped with any dialog open; each button is
// therefore clicked only if it exists and is visible. The order after that matters: a test still
// running could save a proxy when it passes, so its end is awaited before the list is emptied.
void TestProxyManager::cleanup()
{
    for (const char *button : {"editProxyCancel", "confirmation2Cancel", "confirmationOk"})
        if (QQuickItem *open = item(button); open && open->isVisible())
            m_driver->click(open);
    QTRY_VERIFY(!editorOpen());
    QTRY_COMPARE(controller()->connectionStatus() == -2, false);
    removeAllSaved();
}

QList<QQuickItem *> TestProxyManager::rows() const
{
    // Row items that are hidden or have no parent can still be found in the scene, and they are
    // not counted. The result therefore tells what the list shows, which may lag behind
    // controller()->proxies() for a moment; callers wait for it with QTRY_COMPARE.
    QList<QQuickItem *> shown;
    for (QQuickItem *row : findQuickItems(m_host, "proxyManagerRow"))
        if (row->isVisible() && row->parentItem())
            shown << row;
    return shown;
}

QString TestProxyManager::text(const QString &name) const
{
    QQuickItem *found = item(name);
    // A missing item gives a text such as "<no editProxyName>", so the comparison fails with the
    // item's name in the message and no null pointer is followed.
    return found ? found->property("text").toString() : QString("<no %1>").arg(name);
}

// Saves through the controller directly, without the editor and without a connection test. Later
// checks rely on these fixed values, for example port 3128 and "stored-word" in
// cancelAfterAPassedTest(). The country is passed before the public IP, the reverse of the column
// order in savedRows().
void TestProxyManager::addSaved(const QString &name, const QString &type)
{
    const int before = rows().size();
    controller()->addProxy(name, "192.0.2.10", "3128", "ann", "stored-word", type, "DE",
                           "192.0.2.99");
    QTRY_COMPARE(rows().size(), before + 1);
}

void TestProxyManager::removeAllSaved()
{
    // The loop walks a copy of the list, because each deletion changes the controller's own.
    const QVariantList saved = controller()->proxies();
    for (const QVariant &proxy : saved)
        controller()->deleteProxy(proxy);
    QTRY_COMPARE(rows().size(), 0);
}

bool TestProxyManager::editorOpen() const
{
    // The title is null when no editor exists and may be invisible when one does; both count as
    // closed.
    QQuickItem *title = item("editProxyTitle");
    return title && title->isVisible();
}

// Add for row -1, else the Edit button of that row.
bool TestProxyManager::openEditor(int row)
{
    // Every row has an Edit button of the same name, so the search starts at the row wanted and
    // not at the window.
    QQuickItem *button = row < 0 ? item("proxyManagerAdd")
                                 : findQuickItem(rows().value(row), "proxyManagerEdit");
    return m_driver->click(button) && QTest::qWaitFor([this] { return editorOpen(); });
}

// Clicks into the field, selects what it holds and types over it.
bool TestProxyManager::pickType(int index)
{
    if (!m_driver->click(item("editProxyType")))
        return false;
    // The popup of the type box is an object but not an item in the scene, so it is reached
    // through the box's property and its list through contentItem.
    QObject *list = item("editProxyType")->property("popup").value<QObject *>();
    QQuickItem *options = list ? list->property("contentItem").value<QQuickItem *>() : nullptr;
    // "opened" turns true only when the opening transition has finished, so the click further down
    // does not aim at entries still on the move.
    if (!options || !QTest::qWaitFor([&] {
            return list->property("opened").toBool() && options->property("count").toInt() == 2;
        }))
        return false;
    // The rows exist once the list is laid out.
    QQuickItem *row = nullptr;
    // itemAtIndex gives null until the list has created the entry. A polish still scheduled means
    // that its layout is pending and its position may yet change, so that is waited out as well.
    if (!QTest::qWaitFor([&] {
            QMetaObject::invokeMethod(options, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, row),
                                      Q_ARG(int, index));
            return row && row->isVisible() && QQuickTest::qIsPolishScheduled(row) == false;
        }))
        return false;
    // A click alone proves little; the choice counts once the box reports the index.
    return m_driver->click(row) && QTest::qWaitFor([&] {
               return item("editProxyType")->property("currentIndex") == index;
           });
}

// The form's route fields set to that proxy of the test's own; callers check
// QTest::currentTestFailed().
void TestProxyManager::routeTo(TestProxy &proxy)
{
    // The proxy's name is not touched here, so callers fill it themselves. Whatever a case wants
    // to differ from a working route, such as a dead port, has to be filled in after this call.
    QVERIFY(fill("editProxyIp", "127.0.0.1"));
    QVERIFY(fill("editProxyPort", QString::number(proxy.port())));
    QVERIFY(fill("editProxyUserName", ProxyRoutes::User));
    QVERIFY(fill("editProxyPassword", ProxyRoutes::Secret));
    // The type follows from which object was passed, compared by address. Pass m_routes.http or
    // m_routes.socks itself; a copy of the SOCKS proxy would be taken for HTTP.
    QVERIFY(pickType(&proxy == &m_routes.socks ? 1 : 0));
}

// The header and the empty frame: no placeholder, no bar.
void TestProxyManager::emptyList()
{
    QCOMPARE(rows().size(), 0);
    QQuickItem *list = item("proxyManagerList");
    // The list's own count is checked beside the visible rows, so entries that are merely not
    // drawn would be noticed too.
    QCOMPARE(list->property("count").toInt(), 0);
    QVERIFY(!item("proxyManagerScrollBar")->isVisible());
    QCOMPARE(findQuickItems(m_host, "proxyManagerName").size(), 0);
    QVERIFY(grab("proxy-list-empty"));
}

void TestProxyManager::overflowingList()
{
    QQuickItem *list = item("proxyManagerList");
    // 40 pixels a row with its spacing.
    const int fitting = int(list->height()) / 40;
    for (int added = 0; added < fitting + 3; ++added)
        addSaved(QString("Route %1").arg(added, 2, 10, QChar('0')));
    QTRY_VERIFY(item("proxyManagerScrollBar")->isVisible());
    QCOMPARE(item("proxyManagerScrollBar")->width(), 10.0);
    // Rows give way to the bar: its 10 pixels plus a gap of 4.
    for (QQuickItem *row : rows())
        QCOMPARE(row->width(), list->width() - 14);
    QVERIFY(grab("proxy-list-overflowing"));

    // Taken once before the deletions, so indexes 0 to 3 stay the four oldest proxies while the
    // controller's list shrinks.
    const QVariantList saved = controller()->proxies();
    for (int removed = 0; removed < 4; ++removed)
        controller()->deleteProxy(saved.at(removed));
    QTRY_COMPARE(rows().size(), fitting - 1);
    QTRY_VERIFY(!item("proxyManagerScrollBar")->isVisible());
    for (QQuickItem *row : rows())
        QCOMPARE(row->width(), list->width());
    QCOMPARE(text("proxyManagerName"), QString("Route 04"));
    QVERIFY(grab("proxy-list-fitting-again"));
}

void TestProxyManager::deleteAsks_data()
{
    // An empty answer stands for the Escape key, the others name the button to click.
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("deleted");
    QTest::newRow("CANCEL") << "confirmation2Cancel" << false;
    QTest::newRow("Escape") << "" << false;
    QTest::newRow("OK") << "confirmation2Ok" << true;
}

void TestProxyManager::deleteAsks()
{
    QFETCH(QString, answer);
    QFETCH(bool, deleted);
    addSaved("Office");
    addSaved("Home");
    // The second row is the one deleted, so the "Office" left over below shows that the button
    // acts on its own row and not on the first.
    QVERIFY(m_driver->click(findQuickItem(rows().at(1), "proxyManagerDelete")));
    QTRY_VERIFY(item("confirmation2Ok") && item("confirmation2Ok")->isVisible());
    QCOMPARE(text("confirmation2Title"), QString("ATTENTION"));
    QCOMPARE(text("confirmation2Text"), QString("Do You want to delete selected proxy?"));
    QVERIFY(item("confirmation2Cancel")->isVisible());
    QVERIFY(grab("proxy-list-delete-question"));
    if (answer.isEmpty())
        QTest::keyClick(window(), Qt::Key_Escape);
    else
        QVERIFY(m_driver->click(item(answer)));
    // The question is destroyed whichever way it closed.
    QTRY_VERIFY(!item("confirmation2Ok"));
    if (deleted) {
        QTRY_COMPARE(rows().size(), 1);
        QCOMPARE(text("proxyManagerName"), QString("Office"));
        QCOMPARE(savedRows().size(), 1);
        QVERIFY(savedRows().constFirst().startsWith("Office|"));
    } else {
        QCOMPARE(rows().size(), 2);
        QCOMPARE(savedRows().size(), 2);
    }
}

// The first row stays highlighted; the stored exit shows before any test.
void TestProxyManager::editActsOnItsOwnRow()
{
    addSaved("Office");
    // Every value differs from those of addSaved(), so a form filled from the first row would be
    // caught in any field.
    controller()->addProxy("Home", "192.0.2.20", "1080", "bob", "home-word", "SOCKS", "FR",
                           "192.0.2.77");
    QTRY_COMPARE(rows().size(), 2);
    // A failed result is left standing on purpose: the editor must open without it, as the hidden
    // status below shows.
    controller()->setConnectionStatus(0);
    QVERIFY(openEditor(1));
    QCOMPARE(text("editProxyTitle"), QString("MODIFY PROXY"));
    QCOMPARE(text("editProxyName"), QString("Home"));
    QCOMPARE(text("editProxyIp"), QString("192.0.2.20"));
    QCOMPARE(text("editProxyPort"), QString("1080"));
    QCOMPARE(text("editProxyUserName"), QString("bob"));
    QCOMPARE(text("editProxyPassword"), QString("home-word"));
    // Echo mode 2 is TextInput.Password: the field holds the real password but draws it masked.
    QCOMPARE(item("editProxyPassword")->property("echoMode").toInt(), 2);
    QCOMPARE(item("editProxyType")->property("currentText").toString(), QString("SOCKS"));
    QCOMPARE(text("editProxyPublicIp"), QString("192.0.2.77"));
    QCOMPARE(text("editProxyCountry"), QString("FR"));
    QVERIFY(!item("editProxyPublicIp")->isEnabled());
    QVERIFY(!item("editProxyStatus")->isVisible());
    QCOMPARE(item("proxyManagerList")->property("currentIndex").toInt(), 0);
    QCOMPARE(rows().at(0)->property("color").value<QColor>(), QColor("#193A62"));
    QCOMPARE(rows().at(1)->property("color").value<QColor>(), QColor("#0B1728"));
    // The editor's frame is taken to be two parents above its title. An item wrapped around the
    // title in the QML would make the size checks measure something else.
    QQuickItem *editor = item("editProxyTitle")->parentItem()->parentItem();
    QCOMPARE(editor->width(), 600.0);
    QCOMPARE(editor->height(), 540.0);
    QVERIFY(grab("proxy-editor-modify"));
}

void TestProxyManager::addStartsNotConnected()
{
    addSaved("Office");
    // Leaves the controller as a passed test would, with an exit address and status 1. A new form
    // must show none of it.
    controller()->proxy()->setPublicIP("192.0.2.1");
    controller()->setConnectionStatus(1);
    QVERIFY(openEditor());
    QCOMPARE(text("editProxyTitle"), QString("ADD NEW PROXY"));
    for (const char *field : {"editProxyName", "editProxyIp", "editProxyPort", "editProxyUserName",
                              "editProxyPassword"})
        QCOMPARE(text(field), QString());
    QCOMPARE(item("editProxyType")->property("currentText").toString(), QString("HTTP"));
    QCOMPARE(text("editProxyPublicIp"), QString("Not connected"));
    QCOMPARE(text("editProxyCountry"), QString("Not connected"));
    QVERIFY(!item("editProxyStatus")->isVisible());
    QVERIFY(grab("proxy-editor-add"));
}

// Checked bottom to top, the focus ends in the topmost empty field; a second
// OK leaves the prompts as they were.
void TestProxyManager::requiredFields()
{
    QVERIFY(openEditor());
    // Attached after the editor is open, so the count covers just the two presses of OK. It has to
    // stay 0, since an incomplete form must not start a test.
    QSignalSpy status(controller(), &QuillonController::connectionStatusChanged);
    QVERIFY(m_driver->click(item("editProxyOk")));
    QCOMPARE(item("editProxyPort")->property("placeholderText").toString(),
             QString("Please enter Proxy Port"));
    QCOMPARE(item("editProxyIp")->property("placeholderText").toString(),
             QString("Please enter Proxy IP"));
    QCOMPARE(item("editProxyName")->property("placeholderText").toString(),
             QString("Please enter Proxy Name"));
    QCOMPARE(item("editProxyName")->property("placeholderTextColor").value<QColor>(),
             QColor("#F9C712"));
    QVERIFY(item("editProxyName")->hasActiveFocus());
    // The user name is optional: left empty, it keeps its ordinary placeholder.
    QCOMPARE(item("editProxyUserName")->property("placeholderText").toString(),
             QString("Proxy Username"));
    QVERIFY(grab("proxy-editor-required"));

    // Spaces count as filled.
    QVERIFY(fill("editProxyName", " "));
    QVERIFY(fill("editProxyIp", "127.0.0.1"));
    QVERIFY(m_driver->click(item("editProxyOk")));
    QCOMPARE(item("editProxyPort")->property("placeholderText").toString(),
             QString("Please enter Proxy Port"));
    // Name and IP are now filled, so the port is the topmost empty field and takes the focus.
    QVERIFY(item("editProxyPort")->hasActiveFocus());
    QCOMPARE(status.count(), 0);
    QCOMPARE(controller()->connectionStatus(), -1);
    QVERIFY(editorOpen());
}

void TestProxyManager::duplicateNameIsRefused_data()
{
    // The row is handed to openEditor(): -1 adds a proxy, 1 edits "Home". Both names differ from
    // the saved "Office" in letter case alone, so the cases also show that the check ignores case.
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("name");
    QTest::newRow("added, other letter case") << -1 << "OFFICE";
    QTest::newRow("renamed to another's name") << 1 << "office";
}

void TestProxyManager::duplicateNameIsRefused()
{
    QFETCH(int, row);
    QFETCH(QString, name);
    addSaved("Office");
    addSaved("Home");
    QVERIFY(openEditor(row));
    QVERIFY(fill("editProxyName", name));
    QVERIFY(fill("editProxyIp", "127.0.0.1"));
    QVERIFY(fill("editProxyPort", "8080"));
    QVERIFY(m_driver->click(item("editProxyOk")));
    QTRY_VERIFY(item("confirmationOk") && item("confirmationOk")->isVisible());
    QCOMPARE(text("confirmationTitle"), QString("ATTENTION"));
    QCOMPARE(text("confirmationDescription"),
             QString("This name already exists. Please enter a non-existing name."));
    // Still no result, so the name was refused before any connection test began.
    QCOMPARE(controller()->connectionStatus(), -1);
    QVERIFY(grab("proxy-editor-duplicate"));
    QVERIFY(m_driver->click(item("confirmationOk")));
    QTRY_VERIFY(!item("confirmationOk"));
    QVERIFY(editorOpen());
    // After the message is closed the form is as it was left, ready for another name.
    QCOMPARE(text("editProxyName"), name);
    QCOMPARE(savedRows().size(), 2);
}

void TestProxyManager::status_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("colour");
    // An empty text means that the status line is hidden; its colour is then not compared.
    QTest::newRow("running") << -2 << "Checking..."
                             << "#D8E5F7";
    QTest::newRow("failed") << 0 << "Connection Failed"
                            << "#FF6B6B";
    QTest::newRow("passed") << 1 << "Connection Passed"
                            << "#6DDC86";
    QTest::newRow("no result") << -1 << ""
                               << "";
}

void TestProxyManager::status()
{
    QFETCH(int, value);
    QFETCH(QString, shown);
    QFETCH(QString, colour);
    QVERIFY(openEditor());
    // Set on the controller directly, with no test behind it, and only once the editor is open,
    // because opening clears an earlier result.
    controller()->setConnectionStatus(value);
    QQuickItem *status = item("editProxyStatus");
    QCOMPARE(status->isVisible(), !shown.isEmpty());
    if (!shown.isEmpty()) {
        QCOMPARE(status->property("text").toString(), shown);
        QCOMPARE(status->property("color").value<QColor>(), QColor(colour));
    }
    QVERIFY(grab("proxy-editor-status-" + QString(QTest::currentDataTag()).replace(' ', '-')));
    // The "running" row would otherwise leave -2 behind with no real test to end it, while
    // cleanup() waits for that status to go.
    controller()->setConnectionStatus(-1);
}

void TestProxyManager::savedOnlyAfterAPassedOk_data()
{
    QTest::addColumn<bool>("socks");
    QTest::newRow("HTTP") << false;
    QTest::newRow("SOCKS") << true;
}

// Test Connection passes and saves nothing; OK tests once more and saves
// the exit that this further test found.
void TestProxyManager::savedOnlyAfterAPassedOk()
{
    QFETCH(bool, socks);
    TestProxy &proxy = socks ? m_routes.socks : m_routes.http;
    // Created before anything is typed, so the search for the password at the end covers the whole
    // case.
    LogCapture log;
    QVERIFY(openEditor());
    QVERIFY(fill("editProxyName", "Exit route"));
    routeTo(proxy);
    QVERIFY(!QTest::currentTestFailed());
    // The proxies serve all cases and keep counting, so only what is routed from here on is
    // compared.
    const int routed = proxy.routed().size();
    QVERIFY(m_driver->click(item("editProxyTest")));
    QCOMPARE(text("editProxyStatus"), QString("Checking..."));
    QCOMPARE(text("editProxyPublicIp"), QString("ACQUIRING..."));
    QVERIFY(grab("proxy-editor-checking"));
    QTRY_COMPARE(controller()->connectionStatus(), 1);
    QCOMPARE(text("editProxyStatus"), QString("Connection Passed"));
    QCOMPARE(text("editProxyPublicIp"), QString("198.51.100.7"));
    QCOMPARE(text("editProxyCountry"), QString("NL"));
    // Exactly one new connection, and to the lookup service: the test really went through the
    // proxy and not straight to the address.
    QCOMPARE(proxy.routed().mid(routed),
             QList<QByteArray>{(ProxyRoutes::LookupHost + ":" + QString::number(m_routes.lookup.port())).toUtf8()});
    QVERIFY(grab(QString("proxy-editor-passed-") + QTest::currentDataTag()));
    QVERIFY(editorOpen());
    QCOMPARE(controller()->proxies().size(), 0);
    QCOMPARE(savedRows(), QStringList());

    m_routes.lookup.setResponse("/ip", 200, ProxyRoutes::SecondExit);
    QSignalSpy changed(controller(), &QuillonController::proxiesChanged);
    QVERIFY(m_driver->click(item("editProxyOk")));
    QTRY_VERIFY(!editorOpen());
    // One connection for Test Connection and one for OK, so OK did not reuse the earlier pass.
    QCOMPARE(proxy.routed().size(), routed + 2);
    const QString type = socks ? "SOCKS" : "HTTP";
    QCOMPARE(savedRows(), QStringList{"Exit route|127.0.0.1|" + QString::number(proxy.port()) + "|"
                                      + ProxyRoutes::User + "|" + type + "|203.0.113.9|SE"});
    const QString stored = storedPassword("Exit route");
    // The database must not hold the typed password in plain text, yet Password has to recover it
    // from what is stored.
    QVERIFY(!stored.contains(ProxyRoutes::Secret));
    QCOMPARE(Password(stored).plainPassword(), ProxyRoutes::Secret);
    // wait() sees only signals emitted after it is called, so proxiesChanged has to come later
    // than the closing of the editor and the database reads above. Anything that runs the event
    // loop before this line could use up the signal and make the wait time out.
    QVERIFY(changed.wait());
    QTRY_COMPARE(rows().size(), 1);
    QCOMPARE(text("proxyManagerName"), QString("Exit route"));
    QVERIFY(grab(QString("proxy-list-saved-") + QTest::currentDataTag()));
    QCOMPARE(log.messagesContaining(ProxyRoutes::Secret), QStringList());
    // Proves that the capture was at work; without it an empty log would also pass the check
    // above.
    QVERIFY(!log.messagesContaining("checkConnection").isEmpty());
}

void TestProxyManager::failedTestSavesNothing_data()
{
    QTest::addColumn<QString>("route");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("refused");
    // Nothing listens on the dead port, so no proxy can count a refusal; the wrong passwords do
    // reach a proxy.
    QTest::newRow("dead port") << "dead" << ProxyRoutes::Secret << false;
    QTest::newRow("HTTP, wrong password") << "http"
                                          << "wrong-word" << true;
    QTest::newRow("SOCKS, wrong password") << "socks"
                                           << "wrong-word" << true;
}

// "Connection Failed", the editor stays, nothing is saved; corrected, OK
// saves after all.
void TestProxyManager::failedTestSavesNothing()
{
    QFETCH(QString, route);
    QFETCH(QString, password);
    QFETCH(bool, refused);
    TestProxy &proxy = route == "socks" ? m_routes.socks : m_routes.http;
    LogCapture log;
    QVERIFY(openEditor());
    QVERIFY(fill("editProxyName", "Failing route"));
    routeTo(proxy);
    QVERIFY(!QTest::currentTestFailed());
    // Comes after routeTo(), which has just entered the port of a live proxy.
    if (route == "dead")
        QVERIFY(fill("editProxyPort", QString::number(LocalHttpServer::unusedPort())));
    QVERIFY(fill("editProxyPassword", password));
    // The counter runs on over all cases, so a rise is looked for and not a fixed number.
    const int refusedBefore = proxy.refused();
    QVERIFY(m_driver->click(item("editProxyOk")));
    QTRY_COMPARE(controller()->connectionStatus(), 0);
    // The proxy saw the password typed, and refused it.
    QCOMPARE(proxy.refused() > refusedBefore, refused);
    QCOMPARE(text("editProxyStatus"), QString("Connection Failed"));
    QCOMPARE(text("editProxyPublicIp"), QString("Not reachable"));
    QCOMPARE(text("editProxyCountry"), QString("Unknown"));
    QVERIFY(grab("proxy-editor-failed-"
                 + QString(QTest::currentDataTag()).replace(", ", "-").replace(' ', '-')));
    QVERIFY(editorOpen());
    QCOMPARE(savedRows(), QStringList());

    // Port and password are both put right whichever was wrong; name, address and type stay as
    // entered, which shows that the form survives a failed test.
    QVERIFY(fill("editProxyPort", QString::number(proxy.port())));
    QVERIFY(fill("editProxyPassword", ProxyRoutes::Secret));
    QVERIFY(m_driver->click(item("editProxyOk")));
    QTRY_VERIFY(!editorOpen());
    QCOMPARE(savedRows().size(), 1);
    QCOMPARE(log.messagesContaining(ProxyRoutes::Secret), QStringList());
    // A mistyped password is kept out of the log just like the right one.
    QCOMPARE(log.messagesContaining(password), QStringList());
}

void TestProxyManager::cancelAfterAPassedTest_data()
{
    QTest::addColumn<bool>("escape");
    QTest::newRow("CANCEL") << false;
    QTest::newRow("Escape") << true;
}

void TestProxyManager::cancelAfterAPassedTest()
{
    QFETCH(bool, escape);
    addSaved("Office");
    const QStringList before = savedRows();
    // The controller's own object for this row. Reading it after the editor has closed shows
    // whether edits or the test's result leaked into it, which the database rows alone would not
    // tell.
    Proxy *saved = controller()->proxies().constFirst().value<Proxy *>();
    QVERIFY(openEditor(0));
    QVERIFY(fill("editProxyName", "Changed"));
    routeTo(m_routes.http);
    QVERIFY(!QTest::currentTestFailed());
    QVERIFY(m_driver->click(item("editProxyTest")));
    QTRY_COMPARE(controller()->connectionStatus(), 1);
    if (escape)
        QTest::keyClick(window(), Qt::Key_Escape);
    else
        QVERIFY(m_driver->click(item("editProxyCancel")));
    QTRY_VERIFY(!editorOpen());
    QCOMPARE(savedRows(), before);
    QCOMPARE(saved->name(), QString("Office"));
    QCOMPARE(saved->port(), QString("3128"));
    QCOMPARE(saved->publicIP(), QString("192.0.2.99"));
    QCOMPARE(saved->password()->plainPassword(), QString("stored-word"));
    QCOMPARE(text("proxyManagerName"), QString("Office"));
}

// No duplicate check: the test runs, and the listed object is changed in
// place with the exit it found.
void TestProxyManager::renameByLetterCaseIsTested()
{
    addSaved("Office");
    // Kept from before the edit, so the new name and password read through it later prove that the
    // same object was updated and not replaced.
    Proxy *saved = controller()->proxies().constFirst().value<Proxy *>();
    QVERIFY(openEditor(0));
    QVERIFY(fill("editProxyName", "OFFICE"));
    routeTo(m_routes.socks);
    QVERIFY(!QTest::currentTestFailed());
    QVERIFY(m_driver->click(item("editProxyOk")));
    // A test is running at once, so "OFFICE" was not taken for a duplicate of the "Office" being
    // edited.
    QCOMPARE(controller()->connectionStatus(), -2);
    QTRY_VERIFY(!editorOpen());
    QVERIFY(!item("confirmationOk"));
    QCOMPARE(text("proxyManagerName"), QString("OFFICE"));
    QCOMPARE(saved->name(), QString("OFFICE"));
    QCOMPARE(saved->password()->plainPassword(), ProxyRoutes::Secret);
    QCOMPARE(savedRows(), QStringList{"OFFICE|127.0.0.1|" + QString::number(m_routes.socks.port()) + "|"
                                      + ProxyRoutes::User + "|SOCKS|198.51.100.7|NL"});
}

void TestProxyManager::storedTypePreselected_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<int>("index");
    // Index 1 is the telling row, because a new form starts on HTTP anyway.
    QTest::newRow("SOCKS") << "SOCKS" << 1;
    QTest::newRow("HTTP") << "HTTP" << 0;
}

void TestProxyManager::storedTypePreselected()
{
    QFETCH(QString, type);
    QFETCH(int, index);
    addSaved("Typed", type);
    QVERIFY(openEditor(0));
    QCOMPARE(item("editProxyType")->property("currentIndex").toInt(), index);
    QCOMPARE(item("editProxyType")->property("currentText").toString(), type);
}

void TestProxyManager::nameTakesTwentyFiveCharacters()
{
    QVERIFY(openEditor());
    QVERIFY(m_driver->click(item("editProxyName")));
    // 30 characters are typed, 26 letters and 4 digits; the first 25 end in "y", and the rest are
    // dropped.
    m_driver->type("abcdefghijklmnopqrstuvwxyz0123");
    QCOMPARE(text("editProxyName"), QString("abcdefghijklmnopqrstuvwxy"));
}

void TestProxyManager::pressDuringARunningTest_data()
{
    // The later press decides what a pass leads to: OK after Test Connection saves, Test
    // Connection after OK does not.
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<bool>("saved");
    QTest::newRow("OK arms") << "editProxyTest"
                             << "editProxyOk" << true;
    QTest::newRow("Test Connection disarms") << "editProxyOk"
                                             << "editProxyTest" << false;
}

// Both lookups are held, so the second press comes while the first runs, and the test is
// still running after it whatever the machine's speed. The second press's lookup replaces
// the first's: only its answer, the second exit, ends the test.
void TestProxyManager::pressDuringARunningTest()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(bool, saved);
    LocalHttpServer::Response held;
    held.body = ProxyRoutes::FirstExit;
    held.held = true;
    LocalHttpServer::Response heldSecond{200, {}, ProxyRoutes::SecondExit};
    heldSecond.held = true;
    // Handed out in the order the requests arrive, so the first press gets the first exit and the
    // second press the second.
    m_routes.lookup.setResponses("/ip", {held, heldSecond});
    // Requests of earlier cases would upset the counts of 1 and 2 awaited below.
    m_routes.lookup.clearRequests();
    QVERIFY(openEditor());
    QVERIFY(fill("editProxyName", "Armed"));
    routeTo(m_routes.http);
    QVERIFY(!QTest::currentTestFailed());
    QVERIFY(m_driver->click(item(first)));
    QCOMPARE(controller()->connectionStatus(), -2);
    // The first request must have reached the service before the second press; otherwise the two
    // held answers could go to the wrong presses.
    QTRY_COMPARE(m_routes.lookup.requests().size(), 1);
    QVERIFY(m_driver->click(item(second)));
    QCOMPARE(controller()->connectionStatus(), -2);
    QTRY_COMPARE(m_routes.lookup.requests().size(), 2);
    // Let go only when both requests are in, so neither test can end before both presses were
    // made.
    m_routes.lookup.releaseHeld();
    QTRY_COMPARE(controller()->connectionStatus(), 1);
    // Saving is awaited because it may follow the passed status. Where nothing is to be saved, the
    // count of 0 holds at once and the open editor is checked next.
    QTRY_COMPARE(savedRows().size(), saved ? 1 : 0);
    QCOMPARE(editorOpen(), !saved);
    if (saved)
        QVERIFY(savedRows().constFirst().endsWith("|203.0.113.9|SE"));
    else
        QCOMPARE(text("editProxyStatus"), QString("Connection Passed"));
}

int main(int argc, char *argv[])
{
    // The virtual screen leaves room for the page of 720 by 600 and the editor of 600 by 540.
    return runOnOwnXvfb<TestProxyManager, QApplication>(argc, argv, QSize(1280, 1024));
}

#include "tst_proxymanager.moc"
