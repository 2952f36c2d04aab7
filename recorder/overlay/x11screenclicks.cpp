/*
 * Watches mouse button presses on the whole X display from a thread with its own connection, and
 * emits those that fall in the captured area. run() selects raw presses on the root window,
 * announces the outcome through ready(), then lets a socket notifier call readEvents() from the
 * thread's event loop. Raw presses carry no pointer position, so report() asks the server for it
 * before filtering by window and area.
 */
#include "overlay/x11screenclicks.h"

#include "screencapture/x11desktop.h"
#include "screencapture/xcbreply.h"

#include <QDateTime>
#include <QDebug>
#include <QSocketNotifier>

#include <xcb/xcb.h>
#include <xcb/xinput.h>

#include <cmath>
#include <cstdlib>
#include <memory>

namespace {

// By X convention 4 to 7 are wheel steps, while 8 and 9 are the back and forward buttons.
bool isClickButton(quint32 button)
{
    return button == 1 || button == 2 || button == 3 || button == 8 || button == 9;
}

// The window below the root that holds `window`: itself for an unmanaged
// window, the window manager's frame around a managed one.
quint32 topLevelOf(xcb_connection_t *connection, quint32 root, quint32 window)
{
    // Each step up costs a round trip to the server, and the depth limit bounds them. The root
    // itself has parent 0 and so ends in 0, like a failed query.
    for (int depth = 0; depth < 64 && window != 0; ++depth) {
        XcbReply<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr));
        if (!tree)
            return 0;
        if (tree->parent == root)
            return window;
        window = tree->parent;
    }
    return 0;
}

} // namespace

X11ScreenClicks::X11ScreenClicks(const ScreenCaptureSettings &settings) : m_settings(settings) {}

X11ScreenClicks::~X11ScreenClicks()
{
    // A QThread must not be destroyed while it is still running.
    stop();
}

void X11ScreenClicks::stop()
{
    // The flag goes first, so run() can leave at its own checks and readEvents() reports no more
    // presses while the loop ends.
    m_stop.store(true);
    quit();
    wait();
}

QPointF X11ScreenClicks::normalise(const QPointF &point, const QRect &captureRect)
{
    // The rounded point must hit a real pixel too: in an area of x 100 to 299, 299.6 rounds to 300
    // and is refused. Inside, 150 gives (150 - 100) / 200 = 0.25.
    const QPoint whole(int(std::round(point.x())), int(std::round(point.y())));
    const QRectF area(captureRect);
    if (!captureRect.contains(whole) || !area.isValid() || !area.contains(point))
        return QPointF(-1, -1);
    return QPointF((point.x() - area.x()) / area.width(), (point.y() - area.y()) / area.height());
}

void X11ScreenClicks::run()
{
    if (m_stop.load())
        return;
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    // xcb_connect() returns an object even on failure, so the error has to be queried and the
    // connection still disconnected.
    const bool connected = !xcb_connection_has_error(connection);
    const quint32 root = connected ? xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root
                                   : 0;
    quint8 opcode = 0;
    if (!connected || !selectRawPresses(connection, root, &opcode)) {
        qWarning() << "Screen recording mouse observer failed"
                   << (connected ? "no XInput 2 raw button presses" : "no X11 display");
        xcb_disconnect(connection);
        emit ready(false);
        return;
    }
    qInfo() << "Screen recording mouse observer started" << m_settings.mode;
    emit ready(true);
    // Created here rather than in the constructor, so that it belongs to this thread and its event
    // loop.
    QSocketNotifier notifier(xcb_get_file_descriptor(connection), QSocketNotifier::Read);
    connect(&notifier, &QSocketNotifier::activated, [&] { readEvents(connection, root, opcode); });
    // Replies awaited during setup may have pulled events into xcb's queue already, and the socket
    // would not signal those again.
    readEvents(connection, root, opcode);
    if (!m_stop.load())
        exec();
    xcb_disconnect(connection);
    qInfo() << "Screen recording mouse observer stopped";
}

bool X11ScreenClicks::selectRawPresses(xcb_connection_t *connection, quint32 root,
                                       quint8 *opcode)
{
    const xcb_query_extension_reply_t *input = xcb_get_extension_data(connection, &xcb_input_id);
    if (!input || !input->present)
        return false;
    *opcode = input->major_opcode;
    XcbReply<xcb_input_xi_query_version_reply_t> version(xcb_input_xi_query_version_reply(
        connection, xcb_input_xi_query_version(connection, 2, 2), nullptr));
    if (!version || version->major_version < 2)
        return false;
    // The request expects the mask words directly behind the header; the 1 says that one follows.
    struct
    {
        xcb_input_event_mask_t head;
        quint32 mask;
    } mask{{XCB_INPUT_DEVICE_ALL_MASTER, 1}, XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS};
    // The check waits for the server and yields null when the selection was accepted.
    XcbReply<xcb_generic_error_t> refused(xcb_request_check(
        connection, xcb_input_xi_select_events_checked(connection, root, 1, &mask.head)));
    return !refused;
}

void X11ScreenClicks::readEvents(xcb_connection_t *connection, quint32 root, quint8 opcode)
{
    while (xcb_generic_event_t *event = xcb_poll_for_event(connection)) {
        const auto *generic = reinterpret_cast<xcb_ge_generic_event_t *>(event);
        // The top bit only marks events sent by other clients. The generic fields are meaningful
        // only once the type has matched.
        if ((event->response_type & 0x7f) == XCB_GE_GENERIC && generic->extension == opcode
            && generic->event_type == XCB_INPUT_RAW_BUTTON_PRESS && !m_stop.load()
            && isClickButton(reinterpret_cast<xcb_input_raw_button_press_event_t *>(event)->detail))
            report(connection, root);
        std::free(event);
    }
}

void X11ScreenClicks::report(xcb_connection_t *connection, quint32 root)
{
    // Taken before the round trips below, so that they do not shift the click's time.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    XcbReply<xcb_query_pointer_reply_t> pointer(
        xcb_query_pointer_reply(connection, xcb_query_pointer(connection, root), nullptr));
    if (!pointer)
        return;
    if (m_settings.mode == QLatin1String("window") && !isOnTarget(connection, root, pointer->child))
        return;
    const QPointF position(pointer->root_x, pointer->root_y);
    const QPointF normalised = normalise(position, m_settings.captureRectOn(X11Desktop()));
    if (normalised.x() >= 0 && normalised.y() >= 0)
        emit click(position, normalised, now);
}

bool X11ScreenClicks::isOnTarget(xcb_connection_t *connection, quint32 root,
                                 quint32 topLevel) const
{
    // The pointer's child is 0 over the bare root, and a failed lookup also gives 0; the first
    // test keeps those from matching.
    return topLevel != 0 && topLevel == topLevelOf(connection, root, quint32(m_settings.target));
}
