/*
 * Asks the X server about a window and its surroundings and writes the answers as info lines. The
 * helpers share one Display and turn a failed query into an empty or zero value, so a missing
 * answer does not cost the rest of the line. logWindow goes from system to window to monitor,
 * because the geometry found for the window selects the monitor. logAdapters lists the monitors
 * and then the root visual. Requests are answered one at a time, so a call waits for many round
 * trips to the server.
 */
#include "diagnostics/captureenvironment.h"

#include "diagnostics/capturediagnostics.h"
#include "screencapture/xcbreply.h"

#include <QByteArray>
#include <QDateTime>
#include <QDebug>
#include <QList>
#include <QRect>
#include <QStringList>
#include <QSysInfo>

#include <xcb/randr.h>
#include <xcb/res.h>
#include <xcb/xcb.h>

#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

constexpr int diagnosticsVersion = 1;
constexpr int maxAdapters = 8;
// Each step up the tree costs a round trip, and the limit ends the walk even if the tree changes
// meanwhile.
constexpr int maxParents = 32;

// A connection of its own: the capture's may be in the middle of a read.
class Display
{
public:
    // xcb_connect returns an object even when it fails, so the error test decides, and the
    // destructor can disconnect in both cases. m_screen stays null after an error. Otherwise it is
    // the first screen of the setup, whose data belongs to the connection and ends with it.
    Display() : m_connection(xcb_connect(nullptr, nullptr))
    {
        if (xcb_connection_has_error(m_connection))
            return;
        m_screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
    }
    ~Display() { xcb_disconnect(m_connection); }
    // A copy would disconnect the same connection a second time.
    Q_DISABLE_COPY_MOVE(Display)

    bool isOpen() const { return m_screen != nullptr; }
    xcb_connection_t *connection() const { return m_connection; }
    const xcb_screen_t *screen() const { return m_screen; }

    // The 1 asks for an existing atom only, so a lookup does not create names on the server. An
    // unknown name and a failed request both give XCB_ATOM_NONE.
    xcb_atom_t atom(const char *name) const
    {
        XcbReply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 1, quint16(qstrlen(name)), name),
            nullptr));
        return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }

    // The name in the reply has no terminating zero, hence the explicit length. Without a reply
    // the atom's number stands in, so the log still identifies it.
    QString atomName(xcb_atom_t atom) const
    {
        XcbReply<xcb_get_atom_name_reply_t> reply(
            xcb_get_atom_name_reply(m_connection, xcb_get_atom_name(m_connection, atom), nullptr));
        return reply ? QString::fromLatin1(xcb_get_atom_name_name(reply.get()),
                                           xcb_get_atom_name_name_length(reply.get()))
                     : QString::number(atom);
    }

    // Reads without deleting. The length of 1024 counts 32-bit units, so a value is cut after 4096
    // bytes. A property of another type than asked for yields no bytes, just like a missing one.
    QByteArray property(xcb_window_t window, const char *name, xcb_atom_t type) const
    {
        XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
            m_connection, xcb_get_property(m_connection, 0, window, atom(name), type, 0, 1024),
            nullptr));
        if (!reply)
            return {};
        return QByteArray(static_cast<const char *>(xcb_get_property_value(reply.get())),
                          xcb_get_property_value_length(reply.get()));
    }

    // For properties of 32-bit items, which arrive in the byte order of this client. The division
    // drops an incomplete last item, and the copy avoids reading the bytes through a pointer of
    // stricter alignment.
    QList<quint32> cardinals(xcb_window_t window, const char *name, xcb_atom_t type) const
    {
        const QByteArray bytes = property(window, name, type);
        QList<quint32> values(bytes.size() / 4);
        if (values.isEmpty())
            return values;
        std::memcpy(values.data(), bytes.constData(), size_t(values.size()) * 4);
        return values;
    }

private:
    xcb_connection_t *m_connection;
    const xcb_screen_t *m_screen = nullptr;
};

// Needs an open display, which logSystem tests before the call. The vendor string has no
// terminating zero either.
QString serverVendor(const Display &display)
{
    const xcb_setup_t *setup = xcb_get_setup(display.connection());
    return QString::fromLatin1(xcb_setup_vendor(setup), xcb_setup_vendor_length(setup));
}

// Also runs on a display that did not open: the line then says so and shows an empty vendor and
// release 0. The thread id is the kernel's id of the calling thread, which differs from the
// process id outside the main thread.
void logSystem(const Display &display)
{
    const QString utc = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
    qInfo() << "Capture environment diagnosticsVersion" << diagnosticsVersion << "UTC" << utc
            << "Linux" << QSysInfo::kernelVersion() << "Qt" << qVersion() << "architecture"
            << QSysInfo::currentCpuArchitecture() << "recorderPid/thread/session" << getpid()
            << qint64(syscall(SYS_gettid)) << getsid(0) << "display"
            << QString::fromLocal8Bit(qgetenv("DISPLAY")) << "connectionOk" << display.isOpen()
            << "X server"
            << (display.isOpen() ? serverVendor(display) : QString())
            << (display.isOpen() ? xcb_get_setup(display.connection())->release_number : 0u);
}

// Asks the X-Resource extension which process is behind the client that owns the window. A window
// id is enough to name its client. The answer comes from the server, whereas _NET_WM_PID is
// written by the client itself. 0 means that no process id came back.
quint32 serverProcessId(const Display &display, xcb_window_t window)
{
    xcb_res_client_id_spec_t spec{window, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
    XcbReply<xcb_res_query_client_ids_reply_t> reply(xcb_res_query_client_ids_reply(
        display.connection(), xcb_res_query_client_ids(display.connection(), 1, &spec), nullptr));
    if (!reply)
        return 0;
    for (auto ids = xcb_res_query_client_ids_ids_iterator(reply.get()); ids.rem;
         xcb_res_client_id_value_next(&ids)) {
        // The length is tested first, since an entry can come without a value.
        if ((ids.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID)
            && xcb_res_client_id_value_value_length(ids.data) >= 1)
            return *xcb_res_client_id_value_value(ids.data);
    }
    return 0;
}

QStringList windowStates(const Display &display, xcb_window_t window)
{
    QStringList names;
    for (quint32 state : display.cardinals(window, "_NET_WM_STATE", XCB_ATOM_ATOM))
        names << display.atomName(state);
    return names;
}

// The parents up to the root, nearest first.
QList<quint32> parentsOf(const Display &display, xcb_window_t window)
{
    QList<quint32> parents;
    // Stops at the root, at a window without a parent (the root itself) or at a failed query, for
    // instance when the window is gone. A window inside a frame inside the root gives two entries:
    // the frame, then the root.
    for (int depth = 0; depth < maxParents; ++depth) {
        XcbReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(
            display.connection(), xcb_query_tree(display.connection(), window), nullptr));
        if (!tree || tree->parent == XCB_WINDOW_NONE)
            break;
        parents << tree->parent;
        if (tree->parent == tree->root)
            break;
        window = tree->parent;
    }
    return parents;
}

// The geometry reply places a window relative to its parent, so inside a window manager's frame x
// and y say little about the screen. Translating the window's own point 0,0 to the root gives the
// screen position, and the relative one is used only if that fails. An empty rectangle means no
// geometry, and logMonitorLine then writes nothing.
QRect rootGeometry(const Display &display, xcb_window_t window)
{
    XcbReply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(
        display.connection(), xcb_get_geometry(display.connection(), window), nullptr));
    if (!geometry)
        return {};
    XcbReply<xcb_translate_coordinates_reply_t> origin(xcb_translate_coordinates_reply(
        display.connection(),
        xcb_translate_coordinates(display.connection(), window, display.screen()->root, 0, 0),
        nullptr));
    return QRect(origin ? origin->dst_x : geometry->x, origin ? origin->dst_y : geometry->y,
                 geometry->width, geometry->height);
}

const char *mapStateName(quint8 state)
{
    switch (state) {
    case XCB_MAP_STATE_VIEWABLE:
        return "viewable";
    case XCB_MAP_STATE_UNVIEWABLE:
        // Mapped itself, but with an ancestor that is not.
        return "unviewable";
    default:
        return "unmapped";
    }
}

QRect logWindowLine(const Display &display, quint32 window)
{
    XcbReply<xcb_get_window_attributes_reply_t> attributes;
    // The attributes query doubles as the test for existence: with no display, a window of 0 or an
    // unknown id there is no reply, and the short line below is written.
    if (display.isOpen() && window != 0)
        attributes.reset(xcb_get_window_attributes_reply(
            display.connection(), xcb_get_window_attributes(display.connection(), window),
            nullptr));
    if (!attributes) {
        qInfo() << "Capture window" << window << "valid/viewable/minimized" << false << false
                << false;
        return {};
    }
    // The type of the WM_STATE property is the atom of the same name, so it has to be looked up
    // first.
    const QList<quint32> wmState = display.cardinals(window, "WM_STATE",
                                                     display.atom("WM_STATE"));
    const QStringList states = windowStates(display, window);
    // 3 is IconicState in the ICCCM. Either sign is enough, as a window manager may set just one
    // of them.
    const bool minimised = (!wmState.isEmpty() && wmState.first() == 3)
                           || states.contains(QLatin1String("_NET_WM_STATE_HIDDEN"));
    // WM_CLASS holds two strings, each ended by a zero byte, so the split leaves an empty third
    // part that mid drops: foo, zero, Foo, zero is logged as foo/Foo.
    const QList<QByteArray> classParts = display.property(window, "WM_CLASS", XCB_ATOM_STRING)
                                             .split('\0');
    const QList<quint32> netPid = display.cardinals(window, "_NET_WM_PID", XCB_ATOM_CARDINAL);
    const QRect geometry = rootGeometry(display, window);
    qInfo() << "Capture window" << window << "valid/viewable/minimized" << true
            << (attributes->map_state == XCB_MAP_STATE_VIEWABLE) << minimised << "mapState"
            << mapStateName(attributes->map_state) << "overrideRedirect"
            << bool(attributes->override_redirect) << "class"
            << QString::fromLocal8Bit(classParts.mid(0, 2).join('/')) << "states" << states
            << "pid/netWmPid" << serverProcessId(display, window)
            << (netPid.isEmpty() ? 0u : netPid.first()) << "geometry" << geometry
            << "frameExtents"
            << display.cardinals(window, "_NET_FRAME_EXTENTS", XCB_ATOM_CARDINAL) << "parents"
            << parentsOf(display, window);
    return geometry;
}

// The centre of the window decides, so one monitor is named even for a window across two: at x
// 1800 and 400 wide the centre is 1999, on a monitor that begins at 1920. If monitors overlap the
// first match wins, and a centre outside them all writes no line.
void logMonitorLine(const Display &display, const QRect &windowGeometry)
{
    if (!display.isOpen() || windowGeometry.isNull())
        return;
    XcbReply<xcb_randr_get_monitors_reply_t> monitors(xcb_randr_get_monitors_reply(
        display.connection(), xcb_randr_get_monitors(display.connection(), display.screen()->root, 1),
        nullptr));
    if (!monitors)
        return;
    for (auto it = xcb_randr_get_monitors_monitors_iterator(monitors.get()); it.rem;
         xcb_randr_monitor_info_next(&it)) {
        const QRect bounds(it.data->x, it.data->y, it.data->width, it.data->height);
        if (bounds.contains(windowGeometry.center())) {
            qInfo() << "Capture monitor" << display.atomName(it.data->name) << "bounds" << bounds
                    << "primary" << bool(it.data->primary);
            return;
        }
    }
}

} // namespace

namespace CaptureEnvironment {

void logWindow(quint32 window)
{
    const Display display;
    logSystem(display);
    // The window line is written while the argument is evaluated, hence before the monitor line.
    logMonitorLine(display, logWindowLine(display, window));
}

void logAdapters()
{
    const Display display;
    if (!display.isOpen()) {
        // This code is xcb's own connection error. The one logged below, after a failed query, is
        // an X error code.
        qInfo() << "Capture adapter enumeration unavailable" << CaptureDiagnostics::hexCode(quint32(
            xcb_connection_has_error(display.connection())));
        return;
    }
    // Passed in so that the error code can be logged. The error is allocated by xcb and belongs to
    // the caller, hence the free. It stays null if the connection broke, and the code is then
    // logged as 0.
    xcb_generic_error_t *error = nullptr;
    XcbReply<xcb_randr_get_monitors_reply_t> monitors(xcb_randr_get_monitors_reply(
        display.connection(), xcb_randr_get_monitors(display.connection(), display.screen()->root, 1),
        &error));
    if (!monitors) {
        qInfo() << "Capture adapter enumeration unavailable"
                << CaptureDiagnostics::hexCode(error ? error->error_code : 0u);
        std::free(error);
    } else {
        int index = 0;
        for (auto it = xcb_randr_get_monitors_monitors_iterator(monitors.get());
             it.rem && index < maxAdapters; xcb_randr_monitor_info_next(&it), ++index) {
            qInfo() << "Capture adapter" << index << display.atomName(it.data->name) << "geometry"
                    << QRect(it.data->x, it.data->y, it.data->width, it.data->height)
                    << "primary" << bool(it.data->primary) << "outputs"
                    << xcb_randr_monitor_info_outputs_length(it.data);
        }
    }
    // Reached after a failed monitor query as well, since the setup data needs no further request.
    // Visuals are grouped by depth, so the outer loop supplies the depth that belongs to the root
    // visual. The masks show where red, green and blue lie in a pixel.
    const xcb_screen_t *screen = display.screen();
    for (auto depths = xcb_screen_allowed_depths_iterator(screen); depths.rem;
         xcb_depth_next(&depths)) {
        for (auto visuals = xcb_depth_visuals_iterator(depths.data); visuals.rem;
             xcb_visualtype_next(&visuals)) {
            if (visuals.data->visual_id != screen->root_visual)
                continue;
            qInfo() << "Capture root visual" << CaptureDiagnostics::hexCode(visuals.data->visual_id) << "class"
                    << visuals.data->_class << "depth" << depths.data->depth << "bitsPerRgb"
                    << visuals.data->bits_per_rgb_value << "masks"
                    << CaptureDiagnostics::hexCode(visuals.data->red_mask) << CaptureDiagnostics::hexCode(visuals.data->green_mask)
                    << CaptureDiagnostics::hexCode(visuals.data->blue_mask);
            return;
        }
    }
}

} // namespace CaptureEnvironment
