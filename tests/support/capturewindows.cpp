/*
 * Makes X11 windows in a second process and passes their ids back through its standard output.
 * start() runs the test's own executable with windowsSwitch and the test's process id; there
 * serve() creates a window per case, prints "key=id" lines and ends them with an empty line.
 * start() reads up to that line into m_windows, which the lookups use. The second process then
 * blocks on its X connection, which keeps the windows alive until the destructor kills it.
 */
#include "capturewindows.h"

#include "childtie.h"

#include <QCoreApplication>
#include <QTest>

#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr quint32 iconicState = 3;

xcb_atom_t internAtom(xcb_connection_t *connection, const char *name)
{
    // The 0 asks the server to create the atom when it does not exist yet. Each call waits for a
    // reply, which the caller has to free; without one the result is XCB_ATOM_NONE.
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection, 0, quint16(qstrlen(name)), name);
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

// length counts items of format bits, not bytes: a title of 5 bytes is format 8 with length 5, one
// atom is format 32 with length 1.
void setProperty(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t property,
                 xcb_atom_t type, quint8 format, const void *data, quint32 length)
{
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, property, type, format, length,
                        data);
}

void setAtom(xcb_connection_t *connection, xcb_window_t window, const char *property,
             const char *value)
{
    const xcb_atom_t atom = internAtom(connection, value);
    setProperty(connection, window, internAtom(connection, property), XCB_ATOM_ATOM, 32, &atom, 1);
}

// All properties are set before the window is mapped, so a window manager finds them when it first
// handles the window.
xcb_window_t makeWindow(xcb_connection_t *connection, xcb_screen_t *screen,
                        const WindowCase &windowCase, quint32 testPid)
{
    const xcb_window_t window = xcb_generate_id(connection);
    // The values must stand in the order of the mask's bits, back pixel before override-redirect.
    const quint32 values[2] = {screen->white_pixel, windowCase.unmanagedIconic ? 1u : 0u};
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 100, 100,
                      quint16(windowCase.size.width()), quint16(windowCase.size.height()), 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
    // Tests for null, not for empty: an empty title that is not null still sets the property, with
    // length 0.
    if (!windowCase.title.isNull()) {
        setProperty(connection, window, internAtom(connection, "_NET_WM_NAME"),
                    internAtom(connection, "UTF8_STRING"), 8, windowCase.title.constData(),
                    quint32(windowCase.title.size()));
    }
    if (!windowCase.latin1.isNull()) {
        setProperty(connection, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                    windowCase.latin1.constData(), quint32(windowCase.latin1.size()));
    }
    if (windowCase.type)
        setAtom(connection, window, "_NET_WM_WINDOW_TYPE", windowCase.type);
    if (windowCase.state)
        setAtom(connection, window, "_NET_WM_STATE", windowCase.state);
    // The field is 64 bits wide, so -1 can mean none while every 32-bit desktop number, 0xFFFFFFFF
    // included, stays usable.
    if (windowCase.desktop >= 0) {
        const quint32 desktop = quint32(windowCase.desktop);
        setProperty(connection, window, internAtom(connection, "_NET_WM_DESKTOP"),
                    XCB_ATOM_CARDINAL, 32, &desktop, 1);
    }
    if (windowCase.iconic) {
        // The flags word marks only the initial state, the third item, as valid. The window is
        // still mapped below, and the window manager is to start it minimised.
        const quint32 hints[9] = {2 /* StateHint */, 0, iconicState, 0, 0, 0, 0, 0, 0};
        setProperty(connection, window, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32, hints, 9);
    }
    if (windowCase.forgedPid) {
        setProperty(connection, window, internAtom(connection, "_NET_WM_PID"), XCB_ATOM_CARDINAL,
                    32, &testPid, 1);
    }
    if (windowCase.unmanagedIconic) {
        // Iconic by its own word, and no window manager's to bring back.
        const xcb_atom_t wmState = internAtom(connection, "WM_STATE");
        const quint32 state[2] = {iconicState, XCB_WINDOW_NONE};
        setProperty(connection, window, wmState, wmState, 32, state, 2);
        // Returning here skips the map request, so the window exists but is never shown.
        return window;
    }
    xcb_map_window(connection, window);
    return window;
}

} // namespace

int CaptureWindows::serve(const QList<WindowCase> &cases, quint32 testPid)
{
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection))
        return 1;
    xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    for (const WindowCase &windowCase : cases) {
        const xcb_window_t window = makeWindow(connection, screen, windowCase, testPid);
        // The ids are chosen on the client's side, so they can be printed before the server has
        // received the requests.
        std::printf("%s=%u\n", windowCase.key, window);
    }
    // Requests go out before the empty line tells the parent to go on. Standard output into a pipe
    // is buffered in full, so without the fflush() the parent would wait in vain.
    xcb_flush(connection);
    std::printf("\n");
    std::fflush(stdout);
    // Events are read only to notice the server going away.
    while (xcb_generic_event_t *event = xcb_wait_for_event(connection))
        std::free(event);
    xcb_disconnect(connection);
    return 0;
}

CaptureWindows::~CaptureWindows()
{
    // Ending the process closes its X connection, and the server then destroys its windows.
    m_process.kill();
    m_process.waitForFinished(5000);
}

// Further clients that belong to no case are ignored. With no windows read yet the result is true.
bool CaptureWindows::allAmong(const QList<quint64> &clients, const QByteArray &leftOut) const
{
    for (auto it = m_windows.cbegin(); it != m_windows.cend(); ++it)
        if (it.key() != leftOut && !clients.contains(it.value()))
            return false;
    return true;
}

bool CaptureWindows::start(int caseCount)
{
    tieToThisProcess(m_process);
    m_process.start(QCoreApplication::applicationFilePath(),
                    {QString::fromLatin1(windowsSwitch),
                     QString::number(QCoreApplication::applicationPid())});
    if (!m_process.waitForStarted(10000)) {
        QTest::qFail("the window maker did not start", __FILE__, __LINE__);
        return false;
    }
    for (;;) {
        // A read may deliver part of a line, so this waits until a whole one is there. The 30
        // seconds apply to each wait for output, not to the whole exchange.
        while (!m_process.canReadLine()) {
            if (!m_process.waitForReadyRead(30000)) {
                QTest::qFail("the windows were not made", __FILE__, __LINE__);
                return false;
            }
        }
        const QByteArray line = m_process.readLine().trimmed();
        if (line.isEmpty())
            break;
        // The id holds no "=", so splitting at the last one leaves a key free to contain it:
        // "a=b=42" gives key "a=b" and id 42.
        const qsizetype equals = line.lastIndexOf('=');
        m_windows.insert(line.left(equals), line.mid(equals + 1).toULongLong());
    }
    // Two cases with the same key share one entry, so a duplicate key fails here as well.
    if (m_windows.size() != caseCount) {
        QTest::qFail("not every window was made", __FILE__, __LINE__);
        return false;
    }
    return true;
}
