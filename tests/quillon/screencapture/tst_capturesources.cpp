/*
 * Checks which windows and monitors CaptureSources lists on an X server by comparing its answers
 * with windows whose properties are known. One table, windowCases(), drives both sides: the
 * program, started again as a child, makes an X window for each row and reports the ids on its
 * standard output, and the data-driven test looks each id up in the list. initTestCase() fills
 * m_windows from that output and waits until the window manager lists every window, so the other
 * cases depend on it. The child stays alive until cleanupTestCase() ends it, since its windows
 * vanish with its connection.
 */
#include "screencapture/capturesources.h"
#include "screencapture/screencaptureselection.h"

#include "desktoptestmain.h"
#include "xvfbserver.h"

#include <QCollator>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QProcess>
#include <QRasterWindow>
#include <QScopeGuard>
#include <QScreen>
#include <QTest>

#include <xcb/xcb.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sys/prctl.h>

// The capture sources on a desktop of the test's own: an Xvfb server whose
// 2560x1080 root shows two monitors ("LEFT", made of no output, and "RIGHT"
// showing the server's RandR output), managed by openbox with two desktops;
// windows of another process (this program started again) made with the
// properties each case needs, and one of this process.
class TestCaptureSources : public QObject
{
    Q_OBJECT

public:
    explicit TestCaptureSources(XvfbServer *server) : m_server(server) {}

private slots:
    void initTestCase();
    void cleanupTestCase();

    void windowOffered_data();
    void windowOffered();
    void windowsSortedByTitle();
    void screens();
    void waylandSessionOffersNothing();

private:
    // Gives the entry whose id is the window's number in decimal, or an empty map when the window
    // is not listed; callers use isEmpty() to tell whether it was offered.
    QVariantMap entryOf(const QVariantList &sources, quint64 window) const;

    // Not owned; it has to outlive this object.
    XvfbServer *m_server;
    // A window of the test process itself, which the list has to leave out when it is given this
    // process's id.
    std::unique_ptr<QRasterWindow> m_ownWindow;
    QProcess m_windowMaker;
    // Window ids by WindowCase key, as the child printed them.
    QHash<QByteArray, quint64> m_windows;
};

namespace {

// First argument that turns the program into the window maker; the test's process id follows it.
constexpr const char *makeWindowsSwitch = "--make-windows";
// IconicState of ICCCM, as WM_HINTS carries it for the initial state.
constexpr quint32 iconicState = 3;

// One window of the other process, what it is made with before it is mapped,
// and whether the list offers it.
struct WindowCase
{
    // Null and empty titles differ: {} makes a null QByteArray and the property is left out, while
    // "" makes an empty one and the property is set with length zero. The "untitled" and "empty
    // title" rows rest on this.
    WindowCase(const char *key, const QByteArray &title, bool offered)
        : key(key), title(title), offered(offered)
    {
    }
    // These setters return a changed copy, so a row can chain them on a temporary, as in sized({1,
    // 1}).minimised().
    WindowCase typed(const char *windowType) const { return with(&WindowCase::type, windowType); }
    WindowCase inState(const char *windowState) const
    {
        return with(&WindowCase::state, windowState);
    }
    WindowCase onDesktop(qint64 number) const { return with(&WindowCase::desktop, number); }
    WindowCase sized(const QSize &windowSize) const { return with(&WindowCase::size, windowSize); }
    WindowCase minimised() const { return with(&WindowCase::iconic, true); }
    WindowCase claimingTheTestsPid() const { return with(&WindowCase::forgedPid, true); }
    WindowCase latin1Named(const QByteArray &name) const { return with(&WindowCase::latin1, name); }

    const char *key;
    QByteArray title;               // _NET_WM_NAME; null for none
    bool offered;
    QByteArray latin1;              // WM_NAME; null for none
    const char *type = nullptr;     // _NET_WM_WINDOW_TYPE; null for none
    const char *state = nullptr;    // _NET_WM_STATE; null for none
    // Wider than the 32-bit property so that -1 can mean none: 0xFFFFFFFF, the EWMH value for all
    // desktops, stays a positive 4294967295 here and passes the >= 0 check in makeWindow().
    qint64 desktop = -1;            // _NET_WM_DESKTOP; -1 for none
    QSize size{200, 150};
    bool iconic = false;            // WM_HINTS initial state
    bool forgedPid = false;         // _NET_WM_PID naming the test's own process

private:
    template<typename T, typename V>
    WindowCase with(T WindowCase::*field, const V &value) const
    {
        WindowCase changed = *this;
        changed.*field = value;
        return changed;
    }
};

// Both processes build this list from the same code, so a key names the same row on each side.
// Keys have to be unique, as they become hash keys and row names, and free of line breaks, as the
// child prints one per line.
const QList<WindowCase> &windowCases()
{
    // The size rows put the limit between 1 x 100 and 2 x 2, yet a minimised 1 x 1 window is still
    // offered. The title rows put the limit between 8192 and 8193 characters, not bytes: 8192 euro
    // signs take 24576 bytes in UTF-8 and still pass.
    static const QList<WindowCase> cases = {
        WindowCase("normal", "Zeta notes", true),
        WindowCase("typed normal", "typed normal", true).typed("_NET_WM_WINDOW_TYPE_NORMAL"),
        WindowCase("dialog", "alpha dialog", true).typed("_NET_WM_WINDOW_TYPE_DIALOG"),
        WindowCase("utility", "utility", false).typed("_NET_WM_WINDOW_TYPE_UTILITY"),
        WindowCase("toolbar", "toolbar", false).typed("_NET_WM_WINDOW_TYPE_TOOLBAR"),
        WindowCase("skip taskbar", "skip taskbar", false).inState("_NET_WM_STATE_SKIP_TASKBAR"),
        WindowCase("other desktop", "other desktop", false).onDesktop(1),
        // Openbox unmaps the windows of other desktops; a minimised one stays iconic there.
        WindowCase("minimised on other desktop", "minimised elsewhere", false)
            .onDesktop(1)
            .minimised(),
        WindowCase("all desktops", "all desktops", true).onDesktop(0xFFFFFFFF),
        WindowCase("untitled", {}, false),
        WindowCase("empty title", "", false),
        WindowCase("latin-1 name only", {}, true).latin1Named("caf\xe9"),
        WindowCase("1 x 1", "one pixel", false).sized({1, 1}),
        WindowCase("1 x 100", "one column", false).sized({1, 100}),
        WindowCase("2 x 2", "four pixels", true).sized({2, 2}),
        WindowCase("minimised 1 x 1", "minimised pixel", true).sized({1, 1}).minimised(),
        WindowCase("minimised", "minimised", true).minimised(),
        WindowCase("title of 8192", QByteArray(8192, 'x'), true),
        WindowCase("title of 8192 non-ASCII", QString(8192, QChar(0x20AC)).toUtf8(), true),
        WindowCase("title of 8193", QByteArray(8193, 'x'), false),
        WindowCase("title of 8193 non-ASCII", QString(8193, QChar(0x20AC)).toUtf8(), false),
        WindowCase("forged _NET_WM_PID", "forged pid", true).claimingTheTestsPid(),
    };
    return cases;
}

xcb_atom_t internAtom(xcb_connection_t *connection, const char *name)
{
    // The 0 lets the server create the atom when no client has used the name yet.
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection, 0, quint16(qstrlen(name)), name);
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    // xcb allocates replies with malloc(), so free() releases them; it also accepts the null reply
    // of a failed request.
    std::free(reply);
    return atom;
}

// length counts elements of format bits, not bytes: one 32-bit atom is 1, an 8-bit string is its
// size. The data is read during the call, so callers may pass addresses of locals.
void setProperty(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t property,
                 xcb_atom_t type, quint8 format, const void *data, quint32 length)
{
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, property, type, format,
                        length, data);
}

void setAtom(xcb_connection_t *connection, xcb_window_t window, const char *property,
             const char *value)
{
    const xcb_atom_t atom = internAtom(connection, value);
    setProperty(connection, window, internAtom(connection, property), XCB_ATOM_ATOM, 32, &atom,
                1);
}

// Sets the row's properties first and maps the window last, because a window manager reads type,
// state, desktop and hints when it takes up the map request. A field that holds its "none" value
// leaves its property unset.
xcb_window_t makeWindow(xcb_connection_t *connection, xcb_screen_t *screen,
                        const WindowCase &windowCase, quint32 testPid)
{
    const xcb_window_t window = xcb_generate_id(connection);
    const quint32 background = screen->white_pixel;
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 100, 100,
                      quint16(windowCase.size.width()), quint16(windowCase.size.height()), 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL,
                      &background);
    if (!windowCase.title.isNull()) {
        setProperty(connection, window, internAtom(connection, "_NET_WM_NAME"),
                    internAtom(connection, "UTF8_STRING"), 8, windowCase.title.constData(),
                    quint32(windowCase.title.size()));
    }
    if (!windowCase.latin1.isNull()) {
        // STRING means Latin-1 text: "caf\xe9" goes out as four bytes, the last being an accented
        // e.
        setProperty(connection, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                    windowCase.latin1.constData(), quint32(windowCase.latin1.size()));
    }
    if (windowCase.type)
        setAtom(connection, window, "_NET_WM_WINDOW_TYPE", windowCase.type);
    if (windowCase.state)
        setAtom(connection, window, "_NET_WM_STATE", windowCase.state);
    if (windowCase.desktop >= 0) {
        const quint32 desktop = quint32(windowCase.desktop);
        setProperty(connection, window, internAtom(connection, "_NET_WM_DESKTOP"),
                    XCB_ATOM_CARDINAL, 32, &desktop, 1);
    }
    if (windowCase.iconic) {
        // WM_HINTS is nine 32-bit fields, flags first and initial state third. Only the state's
        // flag is set, so the zeros elsewhere carry no meaning.
        const quint32 hints[9] = {2 /* StateHint */, 0, iconicState, 0, 0, 0, 0, 0, 0};
        setProperty(connection, window, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32, hints, 9);
    }
    if (windowCase.forgedPid) {
        // A client may write any number here. This row names the test's process, whose own windows
        // are left out, and still has to be offered.
        setProperty(connection, window, internAtom(connection, "_NET_WM_PID"), XCB_ATOM_CARDINAL,
                    32, &testPid, 1);
    }
    xcb_map_window(connection, window);
    return window;
}

// The other process: makes every case's window, prints "key id" lines and a
// blank one, then lives until it is ended.
int makeWindows(quint32 testPid)
{
    // With no name given, xcb takes the display from DISPLAY, inherited from the test.
    // xcb_connect() does not return null on failure, so the error is asked for separately.
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection))
        return 1;
    xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    for (const WindowCase &windowCase : windowCases()) {
        const xcb_window_t window = makeWindow(connection, screen, windowCase, testPid);
        std::printf("%s=%u\n", windowCase.key, window);
    }
    // Requests still in xcb's buffer have to be sent before the blank line tells the test that the
    // windows are made.
    xcb_flush(connection);
    std::printf("\n");
    // Standard output is a pipe here and fully buffered. This process does not exit by itself, so
    // without the flush the test would see no lines and time out.
    std::fflush(stdout);
    // Events are read only to notice the server going away.
    while (xcb_generic_event_t *event = xcb_wait_for_event(connection))
        std::free(event);
    xcb_disconnect(connection);
    return 0;
}

quint32 ownPid()
{
    return quint32(QCoreApplication::applicationPid());
}

} // namespace

void TestCaptureSources::initTestCase()
{
    // winId() is an X window id on the xcb platform, which the comparisons with the server's
    // client list need.
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QCOMPARE(QGuiApplication::screens().size(), 2);

    // A second desktop, as a pager asks openbox for one.
    const quint32 root = m_server->rootWindow();
    QVERIFY(X11Desktop().sendClientMessage(root, "_NET_NUMBER_OF_DESKTOPS", {2, 0, 0, 0, 0}));
    // Desktops count from 0, and some of the child's windows ask for desktop 1, so it has to exist
    // before they are mapped. Openbox acts on the request later, hence the polling.
    QTRY_COMPARE(m_server->property(root, "_NET_NUMBER_OF_DESKTOPS"), QList<quint32>{2});

    m_ownWindow = std::make_unique<QRasterWindow>();
    m_ownWindow->setTitle(QStringLiteral("case manager"));
    m_ownWindow->setGeometry(QRect(700, 100, 320, 240));
    m_ownWindow->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_ownWindow.get()));

    // Runs in the child before the program is loaded. The kernel then kills the child if the test
    // dies without reaching cleanupTestCase(), so no window maker is left behind.
    m_windowMaker.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
    m_windowMaker.start(QCoreApplication::applicationFilePath(),
                        {QString::fromLatin1(makeWindowsSwitch), QString::number(ownPid())});
    QVERIFY(m_windowMaker.waitForStarted(10000));
    for (;;) {
        // Data from the pipe may end inside a line, so only whole lines are read. If the child
        // exits early, waitForReadyRead() fails and the set-up stops here.
        while (!m_windowMaker.canReadLine())
            QVERIFY2(m_windowMaker.waitForReadyRead(30000), "the windows were not made");
        const QByteArray line = m_windowMaker.readLine().trimmed();
        if (line.isEmpty())
            break;
        // Splits a line such as "1 x 1=4194317" into the key "1 x 1" and the id 4194317.
        const qsizetype equals = line.lastIndexOf('=');
        m_windows.insert(line.left(equals), line.mid(equals + 1).toULongLong());
    }
    // Also fails when two rows share a key, since the hash would merge them.
    QCOMPARE(m_windows.size(), windowCases().size());

    // Openbox lists a window once it manages it, with its desktop and state settled.
    const X11Desktop desktop;
    // Each retry runs the whole lambda and asks for the client list again. Without this wait, a
    // row that expects its window to be missing could pass merely because openbox had not reached
    // it yet.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            const QList<quint64> clients = desktop.clientWindows();
            return std::all_of(m_windows.cbegin(), m_windows.cend(),
                               [&clients](quint64 id) { return clients.contains(id); })
                && clients.contains(m_ownWindow->winId());
        }(),
        20000);
}

void TestCaptureSources::cleanupTestCase()
{
    // The child sits waiting for events and does not end by itself while the server runs, so it is
    // killed.
    m_windowMaker.kill();
    m_windowMaker.waitForFinished(5000);
}

QVariantMap TestCaptureSources::entryOf(const QVariantList &sources, quint64 window) const
{
    for (const QVariant &source : sources) {
        if (source.toMap().value(QStringLiteral("id")).toString() == QString::number(window))
            return source.toMap();
    }
    return {};
}

void TestCaptureSources::windowOffered_data()
{
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("offered");

    for (const WindowCase &windowCase : windowCases()) {
        // The expected name is WM_NAME read as Latin-1 where _NET_WM_NAME is missing. A row with
        // neither gives an empty title, which is not compared because that row is not offered.
        const QString title = windowCase.title.isNull() ? QString::fromLatin1(windowCase.latin1)
                                                        : QString::fromUtf8(windowCase.title);
        QTest::newRow(windowCase.key) << QByteArray(windowCase.key) << title
                                      << windowCase.offered;
    }
}

void TestCaptureSources::windowOffered()
{
    QFETCH(QByteArray, key);
    QFETCH(QString, title);
    QFETCH(bool, offered);

    const quint64 window = m_windows.value(key);
    // The first argument chooses the kind of source: true lists windows, false lists monitors as
    // in screens().
    const QVariantMap entry = entryOf(CaptureSources().list(true, ownPid()), window);
    QCOMPARE(!entry.isEmpty(), offered);
    if (!offered)
        return;
    // The window maker is this same executable, so the test's own file name is the expected
    // process name.
    const QString processName = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    QCOMPARE(entry.value(QStringLiteral("name")).toString(), title);
    QCOMPARE(entry.value(QStringLiteral("processName")).toString(), processName);
    QCOMPARE(entry.value(QStringLiteral("displayName")).toString(),
             processName + QStringLiteral(" - ") + title);
    // The owner is the X client the server knows, whatever _NET_WM_PID claims.
    QCOMPARE(entry.value(QStringLiteral("processId")).toUInt(),
             quint32(m_windowMaker.processId()));
    QCOMPARE(entry.value(QStringLiteral("screenIndex")).toInt(), 0);
    QVERIFY(!entry.contains(QStringLiteral("monitorName")));
}

void TestCaptureSources::windowsSortedByTitle()
{
    // A reader's order, whatever the locale of whoever runs the test.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const auto restore = qScopeGuard([] { QLocale::setDefault(QLocale::system()); });
    const QVariantList sources = CaptureSources().list(true, ownPid());
    QStringList names;
    for (const QVariant &source : sources)
        names.append(source.toMap().value(QStringLiteral("name")).toString());
    // Made first, and first in code-point order, "Zeta" comes after "alpha" for a reader.
    QVERIFY(names.indexOf(QStringLiteral("alpha dialog"))
            < names.indexOf(QStringLiteral("Zeta notes")));
    QStringList sorted = names;
    // QCollator serves as the comparison itself. Comparing with a sorted copy checks the whole
    // order, not just the pair above.
    std::sort(sorted.begin(), sorted.end(), QCollator());
    QCOMPARE(names, sorted);
    // The case manager's own window is never offered.
    QVERIFY(entryOf(sources, m_ownWindow->winId()).isEmpty());
}

void TestCaptureSources::screens()
{
    const QVariantList sources = CaptureSources().list(false, ownPid());
    // "LEFT" shows no output and cannot be a target; "RIGHT" keeps its index.
    QCOMPARE(sources.size(), 1);
    // The index counts monitors, not entries: RIGHT is the second monitor, so it has index 1
    // although it is the sole entry. No process belongs to a monitor, hence process id 0.
    const QVariantMap right = sources.constFirst().toMap();
    QCOMPARE(right.value(QStringLiteral("id")).toString(),
             QString::number(m_server->outputId()));
    QCOMPARE(right.value(QStringLiteral("name")).toString(),
             QStringLiteral("RIGHT (1920 x 1080)"));
    QCOMPARE(right.value(QStringLiteral("monitorName")).toString(), QStringLiteral("RIGHT"));
    QCOMPARE(right.value(QStringLiteral("screenIndex")).toInt(), 1);
    QCOMPARE(right.value(QStringLiteral("processId")).toInt(), 0);
}

void TestCaptureSources::waylandSessionOffersNothing()
{
    ScreenCaptureSelection selection;
    selection.mode = QStringLiteral("window");
    selection.target = m_windows.value("normal");
    selection.processId = quint32(m_windowMaker.processId());
    // The same selection is checked again once the session type is set, so the changed answer
    // comes from XDG_SESSION_TYPE and not from a missing window.
    QVERIFY(selection.isTargetAvailable());

    qputenv("XDG_SESSION_TYPE", "wayland");
    const auto restore = qScopeGuard([] { qunsetenv("XDG_SESSION_TYPE"); });
    QVERIFY(CaptureSources().list(true, ownPid()).isEmpty());
    QVERIFY(CaptureSources().list(false, ownPid()).isEmpty());
    QVERIFY(!selection.isTargetAvailable());
    // Shaped like an entry of the window list and naming a window that does exist, so the refusal
    // is due to the session type.
    const QVariantMap source = {{QStringLiteral("id"), QString::number(selection.target)},
                                {QStringLiteral("processId"), selection.processId},
                                {QStringLiteral("name"), QStringLiteral("Zeta notes")}};
    QVERIFY(!ScreenCaptureSelection::fromCaptureSource(2, source, QRectF()));
}

int main(int argc, char **argv)
{
    // Has to come before the test set-up: the child is this same program and would otherwise start
    // the tests again.
    if (argc > 2 && qstrcmp(argv[1], makeWindowsSwitch) == 0)
        return makeWindows(quint32(QByteArray(argv[2]).toUInt()));

    // The monitors fill the root side by side: 640 + 1920 = 2560.
    return runOnOwnMonitors<TestCaptureSources>(
        argc, argv, QSize(2560, 1080),
        {{"LEFT", QRect(0, 0, 640, 1080), true, false},
         {"RIGHT", QRect(640, 0, 1920, 1080), false, true}});
}

#include "tst_capturesources.moc"
