/*
 * Plays an investigator's steps on the web archive and checks where they lead. Tests hand short
 * operation words such as "compare A" to run(), which turns them into signals or calls on the
 * content's root; mode(), focusedOn(), replayShows() and custodyCount() then read back the layout,
 * the focus, the loaded page and the custody log. One browser session and one archive server serve
 * the whole run, so init() reloads the live page and empties the server's request list, and
 * cleanup() closes the archive again. Records pile up over the run, which is why tests compare
 * counts taken before and after a step.
 */
#include "webcontentsession.h"

#include "enginexvfbtestmain.h"
#include "sqlite3program.h"

#include "controller/quillon.h"
#include "custody/eventlist/eventmodel.h"
#include "database/event.h"
#include "process/startup/configuration.h"
#include "qmlmodels/sortfilterproxymodel.h"
#include "video/video.h"

#include <QCoreApplication>
#include <QScopeGuard>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <memory>

namespace {

// run() adds a space and the snapshot's letter, so the panel's signals carry "Test Archive A" or
// "Test Archive B".
const QString Provider = QStringLiteral("Test Archive");
// Travels as a signal argument and into the custody text; the pages that get loaded come from
// replayUrl().
const QString Original = QStringLiteral("http://archived.example/page");
const QString Stamp = QStringLiteral("2024-03-05T07:08:09Z");
// The two page colours differ by 134 in red (58 against 192), far beyond the tolerance of near(),
// so no pixel can count as both.
const QColor Live("#3A7D44");
const QColor Replay("#C0392B");

QByteArray colourPage(const QByteArray &title, const QColor &colour)
{
    // The height of 3000px makes the page taller than the 1080 pixels main() asks for, so the
    // colour reaches the middle row that the screenshot test scans.
    return "<html><head><title>" + title + "</title></head><body style='margin:0;height:3000px;"
           "background:" + colour.name().toLatin1() + "'></body></html>";
}

bool near(const QColor &seen, const QColor &wanted)
{
    // Leaves room for small colour shifts in rendering and image coding. The bound is strict: a
    // channel off by 23 still matches, one off by 24 does not.
    return qAbs(seen.red() - wanted.red()) < 24 && qAbs(seen.green() - wanted.green()) < 24
           && qAbs(seen.blue() - wanted.blue()) < 24;
}

} // namespace

// The web archive in the program's content, its panel's signals emitted as the panel emits
// them, replaying snapshots of an archive server of the test's own beside a live page, with
// the real controller, engine and evidence recorder.
class TestWebArchiveHost : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    // Qt Test calls the _data function first and then runs the test once per row, with init() and
    // cleanup() around each row, so rows do not build on one another.
    void transitions_data();
    void transitions();
    void menuEntryOpensThePanel();
    void onlyTheLastCompareOfATurnNavigates();
    void closingInTheSameTurnNavigatesNothing();
    void recordsEachStep_data();
    void recordsEachStep();
    void replayCarriesTheMainUserAgent();
    void replayRowsOpenTheMainSidesDialogs();
    void screenshotHoldsLiveAndReplaySideBySide();

private:
    QObject *panel() const { return m_content->part("webArchivePanel"); }
    QObject *replayView() const { return m_content->part("archiveReplayView"); }
    // Read from the replay view's property at each use, so no pointer to the web view is kept
    // between steps.
    QObject *replayWebView() const;
    QString replayUrl(const QString &snapshot) const;
    void run(const QString &operation);
    QString mode() const;
    bool focusedOn(const QString &what) const;
    bool replayShows(const QString &snapshot) const;
    int custodyCount(const QString &description) const;

    // Built in initTestCase() and reset in cleanupTestCase(): the session's life follows the run,
    // not the constructor and destructor of the test object.
    std::unique_ptr<WebContentSession> m_content;
    // Its request list is the proof that a comparison did or did not navigate.
    LocalHttpServer m_archive;
    QUrl m_live;
};

void TestWebArchiveHost::initTestCase()
{
    // The session comes first because the live page is served through it further down.
    // TEST_ARTIFACTS has to be a string literal, since the screenshot test joins a file name to it
    // at compile time.
    m_content = std::make_unique<WebContentSession>(QStringLiteral(TEST_ARTIFACTS));
    QVERIFY(m_content->isValid());
    QVERIFY(m_archive.listen());
    // Every replay reaches the server: what it sees is what the view asked.
    const QList<QPair<QByteArray, QByteArray>> html{{"Content-Type", "text/html"},
                                                    {"Cache-Control", "no-store"}};
    // The two paths must match those in replayUrl(), and the titles must match the "Snapshot "
    // plus letter that replayShows() waits for.
    m_archive.setResponse("/web/1/a", 200, colourPage("Snapshot A", Replay), html);
    m_archive.setResponse("/web/2/b", 200, colourPage("Snapshot B", Replay), html);
    // Served by the session's capture side and not by m_archive, so loading the live page leaves
    // no entry in the archive's request list.
    m_live = m_content->capture().servePage(QStringLiteral("/live"), colourPage("LIVE", Live));
}

void TestWebArchiveHost::cleanupTestCase()
{
    m_content.reset();
}

void TestWebArchiveHost::init()
{
    QVERIFY(m_content->capture().waitUntilIdle());
    QVERIFY(m_content->loadInMainView(m_live));
    // Comes last, so that the list starts empty for the test body;
    // closingInTheSameTurnNavigatesNothing() expects exactly zero requests.
    m_archive.clearRequests();
}

// Back to the main browser alone.
void TestWebArchiveHost::cleanup()
{
    // Qt Test runs cleanup() after a failed test too, so the close calls are made whatever mode
    // the test stopped in.
    m_content->call("closeWebArchive");
    m_content->call("closeAcquisitionInformation");
    // toggleDual switches either way; without the check it would open the dual view after the
    // tests that never showed it.
    if (m_content->capture().quillon()->isDualShown())
        m_content->call("toggleDual");
}

QObject *TestWebArchiveHost::replayWebView() const
{
    return replayView()->property("webEngineView").value<QObject *>();
}

QString TestWebArchiveHost::replayUrl(const QString &snapshot) const
{
    // Whatever is not "A" gets B's address, an empty string included, so callers deal with the
    // blank case before they ask.
    return m_archive.url(snapshot == QLatin1String("A") ? QStringLiteral("/web/1/a")
                                                          : QStringLiteral("/web/2/b"));
}

// One step of the investigator's, as the menu, the panel or the comparison view signals it.
void TestWebArchiveHost::run(const QString &operation)
{
    // Takes what follows the first space: "compare A" gives "A", while "menu" gives an empty
    // string that its branch does not use.
    const QString snapshot = operation.section(QLatin1Char(' '), 1);
    const QString provider = Provider + QLatin1Char(' ') + snapshot;
    // Invoking a signal by name emits it, and within one thread the handlers directly connected to
    // it have run when the call returns. That lets two steps fall in the same turn of the event
    // loop. An unknown word ends in QFAIL, so a mistyped row cannot pass as a step that did
    // nothing.
    if (operation == QLatin1String("menu"))
        m_content->call("toggleWebArchive");
    else if (operation.startsWith(QLatin1String("compare")))
        QMetaObject::invokeMethod(panel(), "snapshotCompareRequested", Q_ARG(QString, provider),
                                  Q_ARG(QString, Original), Q_ARG(QString, Stamp),
                                  Q_ARG(QString, replayUrl(snapshot)));
    else if (operation.startsWith(QLatin1String("open")))
        QMetaObject::invokeMethod(panel(), "snapshotActivated", Q_ARG(QString, provider),
                                  Q_ARG(QString, Original), Q_ARG(QString, Stamp),
                                  Q_ARG(QString, replayUrl(snapshot)));
    else if (operation == QLatin1String("expand"))
        QMetaObject::invokeMethod(replayView(), "expandArchiveRequested");
    else if (operation == QLatin1String("replay closes"))
        QMetaObject::invokeMethod(replayView(), "closeRequested");
    else if (operation == QLatin1String("panel close"))
        QMetaObject::invokeMethod(panel(), "closeRequested");
    else if (operation == QLatin1String("information"))
        m_content->call("toggleAcquisitionInformation");
    else if (operation == QLatin1String("dual"))
        m_content->call("toggleDual");
    else
        QFAIL(qPrintable(operation));
}

// The mode the flags, the slot and its two items show together.
QString TestWebArchiveHost::mode() const
{
    // Four combinations of the six values are legal. Flags and items are read together so that a
    // flag that changed without its item, or the reverse, shows up as a mode of its own.
    const QObject *root = m_content->root();
    const bool shown = root->property("webArchiveShown").toBool();
    const bool comparison = root->property("webArchiveComparisonShown").toBool();
    const bool collapsed = root->property("webArchiveCollapsed").toBool();
    // An item's visible property is also false when an ancestor is hidden, so this reads what can
    // be seen and not just what the item itself was set to.
    const bool slot = m_content->part("webArchiveSlot")->property("visible").toBool();
    const bool panelShown = panel()->property("visible").toBool();
    const bool replayShown = replayView()->property("visible").toBool();
    if (!shown && !comparison && !collapsed && !slot && !panelShown && !replayShown)
        return QStringLiteral("closed");
    if (shown && !comparison && !collapsed && slot && panelShown && !replayShown)
        return QStringLiteral("panel");
    // The comparison flag is set here and in "expanded" alike; the collapsed flag and the item on
    // view tell the two apart.
    if (shown && comparison && collapsed && slot && !panelShown && replayShown)
        return QStringLiteral("comparison");
    if (shown && comparison && !collapsed && slot && panelShown && !replayShown)
        return QStringLiteral("expanded");
    // Lists the values in the order they were read, so a failed QCOMPARE names the odd one: 1 1 0
    // 1 1 1 would be an expanded panel with the replay still visible.
    return QStringLiteral("inconsistent %1 %2 %3 %4 %5 %6")
        .arg(shown).arg(comparison).arg(collapsed).arg(slot).arg(panelShown).arg(replayShown);
}

bool TestWebArchiveHost::focusedOn(const QString &what) const
{
    // Any word other than "panel" and "replay" means the main view; the tables write it as "view".
    auto *expected = qobject_cast<QQuickItem *>(what == QLatin1String("panel") ? panel()
                                                : what == QLatin1String("replay")
                                                    ? replayWebView()
                                                    : m_content->mainView());
    // The focus item may be the engine's own: only compared, never called.
    QQuickItem *item = m_content->window()->activeFocusItem();
    // The focus often sits on a child inside the view, hence the ancestor test; the equality is
    // needed because an item is not its own ancestor. The check of expected keeps a failed cast
    // from matching a window without a focus item, where both would be null.
    return expected && (item == expected || expected->isAncestorOf(item));
}

// The replay's view on the snapshot, loaded; "" for a blank view (never used, or emptied).
bool TestWebArchiveHost::replayShows(const QString &snapshot) const
{
    const QStringList wanted = snapshot.isEmpty()
                                   ? QStringList{QString(), QStringLiteral("about:blank")}
                                   : QStringList{replayUrl(snapshot)};
    // The title tells the snapshot's page from the view's earlier one.
    const QString title = snapshot.isEmpty() ? QString() : QStringLiteral("Snapshot ") + snapshot;
    // Address, end of loading and title must hold at the same moment, since the address alone can
    // change while the page is still coming in. A blank view that was never used passes on the
    // first look, so a caller that wants to prove nothing was loaded has to let the navigation's
    // turn go by first.
    return CaptureSession::waitFor([&] {
        QObject *view = replayWebView();
        return wanted.contains(view->property("url").toUrl().toString())
               && !view->property("loading").toBool()
               && (title.isEmpty() || view->property("title").toString() == title);
    }, 30000);
}

int TestWebArchiveHost::custodyCount(const QString &description) const
{
    // Counts entries equal to the whole text, not those that contain it.
    return int(m_content->capture().custodyDescriptions().count(description));
}

void TestWebArchiveHost::transitions_data()
{
    QTest::addColumn<QStringList>("operations");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("replay");   // the snapshot in the comparison view; "" blank
    QTest::addColumn<QString>("mainPage"); // the snapshot in the main tab; "" the live page
    QTest::addColumn<QString>("focus");

    QTest::newRow("menu") << QStringList{"menu"} << "panel" << "" << "" << "panel";
    // The same entry opens and closes, and closing hands the focus back to the page.
    QTest::newRow("menu twice") << QStringList{"menu", "menu"} << "closed" << "" << ""
                                << "view";
    QTest::newRow("compare") << QStringList{"menu", "compare A"} << "comparison" << "A" << ""
                             << "replay";
    // Opening puts the snapshot in the main tab and leaves the panel up with the replay view
    // unused, whereas comparing leaves the main tab on the live page.
    QTest::newRow("open") << QStringList{"menu", "open B"} << "panel" << "" << "B" << "panel";
    // Expanding brings the panel back over the comparison but does not unload it: the hidden
    // replay view still holds A.
    QTest::newRow("expand") << QStringList{"menu", "compare A", "expand"} << "expanded" << "A"
                            << "" << "panel";
    QTest::newRow("archived page closes its window")
        << QStringList{"menu", "compare A", "replay closes"} << "panel" << "" << "" << "panel";
    QTest::newRow("expanded, compare")
        << QStringList{"menu", "compare A", "expand", "compare B"} << "comparison" << "B" << ""
        << "replay";
    // Opening a snapshot ends a waiting comparison, so the replay view must be blank again
    // although A was loaded in it.
    QTest::newRow("expanded, open")
        << QStringList{"menu", "compare A", "expand", "open B"} << "panel" << "" << "B"
        << "panel";
    // During a comparison the menu entry closes the archive altogether; it does not step back to
    // the panel.
    QTest::newRow("comparison, menu") << QStringList{"menu", "compare A", "menu"} << "closed"
                                      << "" << "" << "view";
    QTest::newRow("expanded, panel close")
        << QStringList{"menu", "compare A", "expand", "panel close"} << "closed" << "" << ""
        << "view";
    // The information panel takes the archive's place, and the focus goes to that panel and not to
    // the main view.
    QTest::newRow("comparison, another companion")
        << QStringList{"menu", "compare A", "information"} << "closed" << "" << ""
        << "acquisitionInformationPanel";
    QTest::newRow("comparison, dual") << QStringList{"menu", "compare A", "dual"} << "closed"
                                      << "" << "" << "view";
}

void TestWebArchiveHost::transitions()
{
    QFETCH(QStringList, operations);
    QFETCH(QString, mode);
    QFETCH(QString, replay);
    QFETCH(QString, mainPage);
    QFETCH(QString, focus);
    for (const QString &operation : operations) {
        run(operation);
        // A comparison navigates on the next turn: the step after it meets it done.
        if (operation.startsWith(QLatin1String("compare")))
            QVERIFY(replayShows(operation.section(QLatin1Char(' '), 1)));
    }
    // The fetched column hides the member function of the same name, hence the explicit this.
    QCOMPARE(this->mode(), mode);
    QVERIFY(replayShows(replay));
    // A blank replay must have lost its provider name too, or the header would speak of a snapshot
    // that is no longer there.
    const QString header = replay.isEmpty() ? QString() : Provider + QLatin1Char(' ') + replay;
    QCOMPARE(replayView()->property("providerName").toString(), header);
    const QUrl main = mainPage.isEmpty() ? m_live : QUrl(replayUrl(mainPage));
    // Waited for, because an opened snapshot loads in the main tab after run() has returned.
    QTRY_COMPARE_WITH_TIMEOUT(m_content->mainView()->property("url").toUrl(), main, 30000);
    // Has its own branch because focusedOn() would take this name for the main view.
    if (focus == QLatin1String("acquisitionInformationPanel")) {
        auto *information = m_content->part<QQuickItem>("acquisitionInformationPanel");
        QTRY_VERIFY(information->isAncestorOf(m_content->window()->activeFocusItem())
                    || m_content->window()->activeFocusItem() == information);
    } else {
        QTRY_VERIFY(focusedOn(focus));
    }
    if (QTest::currentDataTag() == QLatin1String("compare")) {
        // The address and title say that the page has loaded; the colour says that it was painted,
        // which the saved picture needs.
        QVERIFY(CaptureSession::showsColour(qobject_cast<QQuickItem *>(replayWebView()),
                                            Replay));
        m_content->grabScreen(QStringLiteral("archive-comparison"));
    }
    if (QTest::currentDataTag() == QLatin1String("expand"))
        m_content->grabScreen(QStringLiteral("archive-expanded"));
}

void TestWebArchiveHost::menuEntryOpensThePanel()
{
    const QString opened = QStringLiteral("User opened Web Archive");
    const int before = custodyCount(opened);
    // Goes through the menu's own signal, unlike the "menu" word of run(), which calls the root's
    // function directly.
    QMetaObject::invokeMethod(m_content->part("appOptions"), "webArchive");
    // Read without waiting: the mode has to change within the call itself.
    QCOMPARE(mode(), QStringLiteral("panel"));
    QCOMPARE(custodyCount(opened), before + 1);
    QTRY_VERIFY(focusedOn(QStringLiteral("panel")));
    // While the program is busy, the menu entry and the close call must both leave the panel as it
    // is, and the panel takes no input.
    m_content->capture().quillon()->setIsBusy(true);
    QMetaObject::invokeMethod(m_content->part("appOptions"), "webArchive");
    m_content->call("closeWebArchive");
    QCOMPARE(mode(), QStringLiteral("panel"));
    QVERIFY(!panel()->property("enabled").toBool());
    // Has to be taken back here, as the close call in cleanup() would otherwise be refused as
    // well.
    m_content->capture().quillon()->setIsBusy(false);
    QVERIFY(panel()->property("enabled").toBool());
    QMetaObject::invokeMethod(m_content->part("appOptions"), "webArchive");
    QCOMPARE(mode(), QStringLiteral("closed"));
}

void TestWebArchiveHost::onlyTheLastCompareOfATurnNavigates()
{
    run(QStringLiteral("menu"));
    // The log's length now marks where this test's entries begin; mid() with that length later
    // cuts off the older ones.
    const QStringList custody = m_content->capture().custodyDescriptions();
    run(QStringLiteral("compare A"));
    // Emitted before the event loop runs again, so it has to replace the first comparison and not
    // queue behind it.
    run(QStringLiteral("compare B"));
    QVERIFY(replayShows(QStringLiteral("B")));
    QCOMPARE(replayView()->property("providerName").toString(), Provider + QStringLiteral(" B"));
    QStringList targets;
    // The view ends on B even if A was fetched briefly before it, so the server's list is what
    // shows that A was skipped.
    for (const LocalHttpServer::Request &request : m_archive.requests())
        targets << QString::fromLatin1(request.target);
    QVERIFY2(!targets.contains(QStringLiteral("/web/1/a")), qPrintable(targets.join('|')));
    QVERIFY(targets.contains(QStringLiteral("/web/2/b")));
    const QStringList added = m_content->capture().custodyDescriptions().mid(custody.size());
    const QString prefix =
        QStringLiteral("User compared the current page with an archived snapshot | Provider: ");
    // filter() matches parts of a text, so the start of the description up to the provider's name
    // is enough to tell A from B.
    QCOMPARE(added.filter(prefix + Provider + QStringLiteral(" A")).size(), 0);
    QCOMPARE(added.filter(prefix + Provider + QStringLiteral(" B")).size(), 1);
}

void TestWebArchiveHost::closingInTheSameTurnNavigatesNothing()
{
    run(QStringLiteral("menu"));
    // The panel must hold the focus first; otherwise the later wait for the main view could
    // succeed before the close had moved anything.
    QTRY_VERIFY(focusedOn(QStringLiteral("panel")));
    const QStringList custody = m_content->capture().custodyDescriptions();
    run(QStringLiteral("compare A"));
    m_content->call("closeWebArchive");
    // The focus moves on the turn the comparison would have run in.
    QTRY_VERIFY(focusedOn(QStringLiteral("view")));
    QCOMPARE(mode(), QStringLiteral("closed"));
    // Belongs after the wait for the focus: a blank view satisfies it at once, even with a
    // navigation still pending.
    QVERIFY(replayShows(QString()));
    QCOMPARE(replayView()->property("providerName").toString(), QString());
    QCOMPARE(m_archive.requests().size(), 0);
    // The live page's own records may still come in: none is the comparison's.
    const QStringList added = m_content->capture().custodyDescriptions().mid(custody.size());
    QCOMPARE(added.filter(QStringLiteral("archived snapshot")), QStringList());
    QCOMPARE(added.filter(QStringLiteral("User navigated to page")), QStringList());
}

void TestWebArchiveHost::recordsEachStep_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("description");
    QTest::addColumn<bool>("navigates");

    // The %1 stays in the row as a marker, and recordsEachStep() puts the replay address there.
    const QString details = QStringLiteral("Provider: Test Archive A | Original URL: ") + Original
                            + QStringLiteral(" | Capture UTC: ") + Stamp
                            + QStringLiteral(" | Replay URL: %1");
    QTest::newRow("compare")
        << "compare A"
        << "User compared the current page with an archived snapshot | " + details << true;
    QTest::newRow("open") << "open A" << "User opened an archived snapshot | " + details << true;
    // The %2 in the address is meant literally: it must reach the custody text unchanged and not
    // be taken for a place marker when the description is put together.
    QTest::newRow("search")
        << "search"
        << "User searched Test Archive | Provider: Test Archive | Original URL: "
           "http://archived.example/?q=%2 | From UTC: 2024-01-01 | To UTC: 2024-03-31"
        << false;
}

// The chain of custody in the acquisition's database, and the title of the user navigation
// as the controller recorded it.
void TestWebArchiveHost::recordsEachStep()
{
    QFETCH(QString, operation);
    QFETCH(QString, description);
    QFETCH(bool, navigates);
    const QString replay = replayUrl(QStringLiteral("A"));
    // A plain replace() touches %1 alone; arg() would fill the lowest marker it finds, which in
    // the search row is the literal %2.
    description.replace(QStringLiteral("%1"), replay);
    run(QStringLiteral("menu"));
    const QString database = m_content->capture().fixture().databasePath();
    const auto rows = [&] {
        // Yields lines of the form type|description|address, read from the database file and not
        // from the program's own model.
        return runSqlite3(database, QStringLiteral("SELECT Event_Type || '|' || "
                                                   "Event_Description || '|' || URL FROM "
                                                   "ChainOfCustody ORDER BY ID"));
    };
    const QStringList before = rows();
    if (operation == QLatin1String("search"))
        QMetaObject::invokeMethod(panel(), "searchRequested", Q_ARG(QString, Provider),
                                  Q_ARG(QString, QStringLiteral("http://archived.example/?q=%2")),
                                  Q_ARG(QString, QStringLiteral("2024-01-01")),
                                  Q_ARG(QString, QStringLiteral("2024-03-31")));
    else
        run(operation);
    // The bars on both sides tie the match to the full description: one bar ends the type, the
    // other starts the address. Polled, since the record may reach the file after the signal has
    // returned.
    QTRY_VERIFY_WITH_TIMEOUT(
        rows().mid(before.size()).filter(QStringLiteral("|") + description + QLatin1Char('|'))
            .size() == 1, 30000);
    const QString navigation = QStringLiteral("User|User navigated to page|") + replay;
    // Compares whole lines, so type, text and address must all agree. A search must add no such
    // line, and the other steps exactly one.
    QCOMPARE(rows().mid(before.size()).count(navigation), navigates ? 1 : 0);
    if (!navigates)
        return;
    // The queried columns hold no page title, so it is looked up in the event model. Which match
    // is found first does not matter: these tests reach A through run(), with the same provider
    // and stamp.
    EventModel *events = m_content->capture().quillon()->eventModel();
    QString title;
    for (int row = 0; row < events->rowCount(); ++row) {
        const Event *event = events->eventAt(row);
        if (event->description == QLatin1String("User navigated to page") && event->url == replay) {
            title = event->pageTitle;
            break;
        }
    }
    QCOMPARE(title, Provider + QStringLiteral(" A | ") + Stamp);
}

void TestWebArchiveHost::replayCarriesTheMainUserAgent()
{
    Configuration *config = m_content->capture().fixture().configuration().data();
    const QString agent = QStringLiteral("CaseAgent/7.1 (archive)");
    const QString earlier = config->defaultAgent();
    // Both values are changed and both put back, as the configuration is shared with the tests
    // that follow.
    config->setDefaultAgent(agent);
    config->setLastDefaultAgent(agent);
    // A failing QVERIFY returns early from the function; the guard restores the agent on that path
    // too.
    const auto restore = qScopeGuard([&] {
        config->setDefaultAgent(earlier);
        config->setLastDefaultAgent(earlier);
    });
    run(QStringLiteral("menu"));
    run(QStringLiteral("compare A"));
    QVERIFY(replayShows(QStringLiteral("A")));
    QVERIFY(!m_archive.requests().isEmpty());
    // The very first request must carry the agent: a view that took it up after its first load
    // would fail here.
    QCOMPARE(m_archive.requests().constFirst().header("User-Agent"), agent.toUtf8());
}

// The comparison's address row goes to another address as a navigation of the main side; its
// user-agent row edits the main profile's agent.
void TestWebArchiveHost::replayRowsOpenTheMainSidesDialogs()
{
    run(QStringLiteral("menu"));
    run(QStringLiteral("compare A"));
    QVERIFY(replayShows(QStringLiteral("A")));
    // The open dialog with that property (the tabs' rows carry fields of the same names).
    const auto openDialog = [this](const char *property) {
        QObject *found = nullptr;
        // Searches the whole tree again at each look, because the dialog may be created after the
        // signal. The result stays null when the time runs out, so callers check it before use.
        CaptureSession::waitFor([&] {
            const QList<QObject *> objects = m_content->root()->findChildren<QObject *>();
            for (QObject *object : objects) {
                // isValid() asks whether the object has the property at all; an empty text in it
                // still counts.
                if (object->property(property).isValid() && object->property("opened").toBool())
                    found = object;
            }
            return found != nullptr;
        }, 10000);
        return found;
    };
    const QString database = m_content->capture().fixture().databasePath();
    const auto navigations = [&](const QString &url) {
        return runSqlite3(database, QStringLiteral("SELECT count(*) FROM ChainOfCustody WHERE "
                                                   "Event_Description = 'User navigated to "
                                                   "page' AND URL = '%1'").arg(url))
            .value(0).toInt();
    };
    // Earlier tests may have gone to B in the same database, so the check is for one more and not
    // for one.
    const int navigatedToB = navigations(replayUrl(QStringLiteral("B")));
    // The argument is wrapped in a QVariant because the signal is looked up with a parameter of
    // that type.
    QMetaObject::invokeMethod(replayView(), "urlChangeRequested",
                              Q_ARG(QVariant, QVariant::fromValue(replayWebView())));
    QObject *go = openDialog("currentUrl");
    QVERIFY(go);
    // The dialog must start from the replay's address, not from that of the live page in the main
    // tab.
    QCOMPARE(go->property("currentUrl").toString(), replayUrl(QStringLiteral("A")));
    go->findChild<QObject *>(QStringLiteral("textUrl"))
        ->setProperty("text", replayUrl(QStringLiteral("B")));
    QMetaObject::invokeMethod(go->findChild<QObject *>(QStringLiteral("okButton")), "clicked");
    QVERIFY(replayShows(QStringLiteral("B")));
    QTRY_COMPARE(navigations(replayUrl(QStringLiteral("B"))), navigatedToB + 1);

    const int pressed = custodyCount(QStringLiteral("User pressed Change UA"));
    QMetaObject::invokeMethod(replayView(), "userAgentChangeRequested");
    QObject *agent = openDialog("placeHolder");
    QVERIFY(agent);
    QCOMPARE(custodyCount(QStringLiteral("User pressed Change UA")), pressed + 1);
    QCOMPARE(agent->property("currentValue").toString(),
             m_content->capture().fixture().configuration()->lastDefaultAgent());
    // Cancelled, so the main profile keeps its agent for later tests.
    QMetaObject::invokeMethod(agent->findChild<QObject *>(QStringLiteral("cancelButton")),
                              "clicked");
    // Waited for, so that no open dialog is left behind for the next test.
    QTRY_VERIFY(!agent->property("opened").toBool());
}

// The evidence of a screenshot: during a collapsed comparison the live page on the left and
// the replay on its right; once the panel is expanded, the live page alone.
void TestWebArchiveHost::screenshotHoldsLiveAndReplaySideBySide()
{
    run(QStringLiteral("menu"));
    run(QStringLiteral("compare A"));
    QVERIFY(replayShows(QStringLiteral("A")));
    // A loaded page may not be painted yet, and a screenshot taken that early would lack the
    // replay's colour.
    QVERIFY(CaptureSession::showsColour(qobject_cast<QQuickItem *>(replayWebView()), Replay));
    const QString database = m_content->capture().fixture().databasePath();
    const auto shoot = [&] {
        // Taken before the click so that the wait below sees this screenshot's entry and not an
        // older one.
        const int pressed = custodyCount(QStringLiteral("User pressed Screenshot"));
        QMetaObject::invokeMethod(m_content->part("captureOptions"), "screenshot");
        const bool taken = CaptureSession::waitFor([&] {
            return custodyCount(QStringLiteral("User pressed Screenshot")) == pressed + 1;
        }, 30000);
        // The custody entry tells that the button was pressed; the evidence is looked up after the
        // capture is idle. A null image reports failure to the caller, since QVERIFY cannot be
        // used in a lambda that returns a value.
        if (!taken || !m_content->capture().waitUntilIdle())
            return QImage();
        // The highest ID is the newest screenshot, which holds because the shots are taken one
        // after another.
        const QString id = runSqlite3(database, QStringLiteral(
            "SELECT Evidence_ID FROM Evidence WHERE Type = 'Screenshot' ORDER BY ID DESC "
            "LIMIT 1")).value(0);
        return m_content->capture().evidenceImage(id);
    };
    // The x of the first and the last pixel of the colour across the image's middle.
    const auto span = [](const QImage &image, const QColor &colour) {
        // Stays at -1 when the colour does not occur, a value no pixel position can have.
        int first = -1;
        int last = -1;
        for (int x = 0; x < image.width(); ++x) {
            if (near(image.pixelColor(x, image.height() / 2), colour)) {
                // The first hit is kept while the last moves along: a colour from x 10 to 19 gives
                // 10 and 19. Gaps in between do not show.
                first = first < 0 ? x : first;
                last = x;
            }
        }
        return QPair<int, int>(first, last);
    };
    const QImage both = shoot();
    QVERIFY(!both.isNull());
    both.save(QStringLiteral(TEST_ARTIFACTS "/archive-screenshot-evidence.png"));
    const auto live = span(both, Live);
    const auto replay = span(both, Replay);
    // Checked before the order, because a missing live page would give -1 and pass the comparison
    // below.
    QVERIFY2(live.first >= 0 && replay.first >= 0,
             qPrintable(QStringLiteral("%1 %2").arg(live.first).arg(replay.first)));
    // The last live pixel lies left of the first replay pixel, so the two areas neither overlap
    // nor swap sides.
    QVERIFY2(live.second < replay.first,
             qPrintable(QStringLiteral("%1 %2").arg(live.second).arg(replay.first)));

    run(QStringLiteral("expand"));
    const QImage alone = shoot();
    QVERIFY(!alone.isNull());
    QVERIFY(span(alone, Live).first >= 0);
    // The replay is still loaded behind the expanded panel, so this shows that the evidence
    // follows what is on view and not what is loaded.
    QCOMPARE(span(alone, Replay).first, -1);
}

int main(int argc, char **argv)
{
    // Handed over as a function, which leaves the moment of registration to the runner.
    const auto types = [] {
        Video::registerQmlType();
        SortFilterProxyModel::registerQmlTypes();
    };
    return runEngineTestOnOwnXvfb<TestWebArchiveHost>(argc, argv, types, QSize(1920, 1080));
}

#include "tst_webarchivehost.moc"
