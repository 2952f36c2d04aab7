#include "screencapture/x11desktop.h"

#include "screencapture/screencapturelog.h"
#include "screencapture/xcbreply.h"

#include <QGuiApplication>
#include <QMutex>
#include <QSet>

#include <xcb/randr.h>
#include <xcb/res.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <memory>

namespace {

// Fetched with an error pointer, so that no error reaches the event queue of a
// connection Qt reads; an error only means that there is no reply.
template<typename T, typename Cookie>
XcbReply<T> fetch(xcb_connection_t *connection,
               T *(*replyOf)(xcb_connection_t *, Cookie, xcb_generic_error_t **), Cookie cookie)
{
    xcb_generic_error_t *error = nullptr;
    T *reply = replyOf(connection, cookie, &error);
    std::free(error);
    return XcbReply<T>(reply);
}

constexpr quint32 iconicState = 3; // ICCCM WM_STATE IconicState

// Each reason once per process: the screen panel asks every second.
void logUnavailable(const QString &reason)
{
    static QMutex mutex;
    static QSet<QString> logged;
    QMutexLocker locker(&mutex);
    if (!logged.contains(reason)) {
        logged.insert(reason);
        qCWarning(lcScreenCapture).noquote() << reason;
    }
}

bool isWaylandSession()
{
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"))
        || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        || qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland");
}

bool isXid(quint64 id)
{
    return id != 0 && id <= std::numeric_limits<quint32>::max();
}

int screenOfDisplay()
{
    int screen = 0;
    char *host = nullptr;
    int display = 0;
    if (xcb_parse_display(nullptr, &host, &display, &screen) == 0)
        screen = 0;
    std::free(host);
    return screen;
}

xcb_window_t rootOf(xcb_connection_t *connection, int screenNumber)
{
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; it.rem > 0; xcb_screen_next(&it), ++i) {
        if (i == screenNumber)
            return it.data->root;
    }
    return XCB_WINDOW_NONE;
}

} // namespace

X11Desktop::X11Desktop()
{
    if (isWaylandSession()) {
        logUnavailable(QStringLiteral("Screen capture needs an X11 desktop; "
                                      "Wayland sessions are not supported"));
        return;
    }
    connectToDisplay();
}

X11Desktop::~X11Desktop()
{
    if (m_ownConnection)
        xcb_disconnect(m_connection);
}

void X11Desktop::connectToDisplay()
{
    auto *application = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    auto *x11 = application ? application->nativeInterface<QNativeInterface::QX11Application>()
                            : nullptr;
    if (x11 && x11->connection()) {
        m_connection = x11->connection();
        m_root = rootOf(m_connection, screenOfDisplay());
        return;
    }
    const QString display = qEnvironmentVariable("DISPLAY");
    if (display.isEmpty()) {
        logUnavailable(QStringLiteral("Screen capture needs an X11 display; DISPLAY is not set"));
        return;
    }
    int screenNumber = 0;
    xcb_connection_t *connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        logUnavailable(
            QStringLiteral("Screen capture cannot open the X11 display \"%1\"").arg(display));
        return;
    }
    m_connection = connection;
    m_ownConnection = true;
    m_root = rootOf(m_connection, screenNumber);
}

bool X11Desktop::hasRandrMonitors() const
{
    const xcb_query_extension_reply_t *extension = xcb_get_extension_data(m_connection,
                                                                          &xcb_randr_id);
    if (extension && extension->present) {
        // The server answers monitor requests only to clients that announced
        // 1.5; this announces what Qt's xcb plugin announces on its connection.
        const auto version = fetch(m_connection, xcb_randr_query_version_reply,
                                   xcb_randr_query_version(m_connection, XCB_RANDR_MAJOR_VERSION,
                                                           XCB_RANDR_MINOR_VERSION));
        if (version && (version->major_version > 1 || version->minor_version >= 5))
            return true;
    }
    logUnavailable(QStringLiteral("Screen capture needs RandR 1.5 on the X11 display; "
                                  "no monitor can be found"));
    return false;
}

bool X11Desktop::isAvailable() const
{
    return m_connection != nullptr;
}

bool X11Desktop::isQtDisplay() const
{
    return m_connection && !m_ownConnection;
}

QList<X11Monitor> X11Desktop::monitors() const
{
    if (!m_connection || !hasRandrMonitors())
        return {};
    const auto reply = fetch(m_connection, xcb_randr_get_monitors_reply,
                             xcb_randr_get_monitors(m_connection, m_root, 1));
    if (!reply)
        return {};
    QList<X11Monitor> monitors;
    for (auto it = xcb_randr_get_monitors_monitors_iterator(reply.get()); it.rem > 0;
         xcb_randr_monitor_info_next(&it)) {
        const xcb_randr_output_t *outputs = xcb_randr_monitor_info_outputs(it.data);
        X11Monitor monitor;
        monitor.name = atomName(it.data->name);
        monitor.geometry = QRect(it.data->x, it.data->y, it.data->width, it.data->height);
        monitor.outputs = QList<quint64>(
            outputs, outputs + xcb_randr_monitor_info_outputs_length(it.data));
        monitors.append(monitor);
    }
    return monitors;
}

X11Monitor X11Desktop::monitorOfOutput(quint64 output) const
{
    if (!isXid(output))
        return {};
    const QList<X11Monitor> all = monitors();
    const auto found = std::find_if(all.cbegin(), all.cend(), [output](const X11Monitor &m) {
        return m.outputs.contains(output);
    });
    return found == all.cend() ? X11Monitor() : *found;
}

QList<quint64> X11Desktop::clientWindows() const
{
    if (!m_connection)
        return {};
    // A window manager keeps far fewer windows than this.
    const QList<quint32> windows = cardinalProperty(m_root, atom("_NET_CLIENT_LIST"),
                                                    XCB_ATOM_WINDOW, 65536);
    return QList<quint64>(windows.cbegin(), windows.cend());
}

qint64 X11Desktop::currentDesktop() const
{
    if (!m_connection)
        return -1;
    const QList<quint32> desktop = cardinalProperty(m_root, atom("_NET_CURRENT_DESKTOP"),
                                                    XCB_ATOM_CARDINAL, 1);
    return desktop.isEmpty() ? -1 : qint64(desktop.constFirst());
}

bool X11Desktop::isViewable(quint64 window) const
{
    if (!m_connection || !isXid(window))
        return false;
    const auto attributes = fetch(m_connection, xcb_get_window_attributes_reply,
                                  xcb_get_window_attributes(m_connection, xcb_window_t(window)));
    return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
}

QString X11Desktop::windowTitle(quint64 window, int maxBytes) const
{
    if (!m_connection || !isXid(window) || maxBytes <= 0)
        return {};
    const quint32 utf8 = atom("UTF8_STRING");
    const quint32 netName = atom("_NET_WM_NAME");
    const quint32 words = quint32(maxBytes + 3) / 4;
    if (utf8 != XCB_ATOM_NONE && netName != XCB_ATOM_NONE) {
        const QByteArray name = byteProperty(xcb_window_t(window), netName, utf8, words);
        if (!name.isNull())
            return QString::fromUtf8(name.left(maxBytes));
    }
    return QString::fromLatin1(
        byteProperty(xcb_window_t(window), XCB_ATOM_WM_NAME, XCB_ATOM_STRING, words)
            .left(maxBytes));
}

QStringList X11Desktop::windowTypes(quint64 window) const
{
    return atomListProperty(window, "_NET_WM_WINDOW_TYPE");
}

QStringList X11Desktop::windowStates(quint64 window) const
{
    return atomListProperty(window, "_NET_WM_STATE");
}

qint64 X11Desktop::windowDesktop(quint64 window) const
{
    if (!m_connection || !isXid(window))
        return -1;
    const QList<quint32> desktop = cardinalProperty(xcb_window_t(window), atom("_NET_WM_DESKTOP"),
                                                    XCB_ATOM_CARDINAL, 1);
    return desktop.isEmpty() ? -1 : qint64(desktop.constFirst());
}

bool X11Desktop::sendClientMessage(quint64 window, const char *type,
                                   const std::array<quint32, 5> &data)
{
    const quint32 messageType = m_connection ? atom(type) : quint32(XCB_ATOM_NONE);
    if (!isXid(window) || messageType == XCB_ATOM_NONE || !windowExists(window))
        return false;
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = xcb_window_t(window);
    event.type = messageType;
    std::copy(data.cbegin(), data.cend(), event.data.data32);
    const xcb_void_cookie_t cookie = xcb_send_event_checked(
        m_connection, 0, m_root,
        XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
        reinterpret_cast<const char *>(&event));
    xcb_generic_error_t *error = xcb_request_check(m_connection, cookie);
    std::free(error);
    return error == nullptr;
}

bool X11Desktop::windowExists(quint64 window) const
{
    if (!m_connection || !isXid(window))
        return false;
    return bool(fetch(m_connection, xcb_get_window_attributes_reply,
                      xcb_get_window_attributes(m_connection, xcb_window_t(window))));
}

quint32 X11Desktop::windowProcessId(quint64 window) const
{
    if (!m_connection || !isXid(window))
        return 0;
    if (const quint32 pid = clientProcessId(xcb_window_t(window)))
        return pid;
    const QList<quint32> pid = cardinalProperty(xcb_window_t(window), atom("_NET_WM_PID"),
                                                XCB_ATOM_CARDINAL, 1);
    return pid.isEmpty() ? 0 : pid.constFirst();
}

quint32 X11Desktop::clientProcessId(quint32 window) const
{
    const xcb_query_extension_reply_t *extension = xcb_get_extension_data(m_connection,
                                                                          &xcb_res_id);
    if (!extension || !extension->present)
        return 0;
    xcb_res_client_id_spec_t spec{window, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
    const auto reply = fetch(m_connection, xcb_res_query_client_ids_reply,
                             xcb_res_query_client_ids(m_connection, 1, &spec));
    if (!reply)
        return 0;
    for (auto ids = xcb_res_query_client_ids_ids_iterator(reply.get()); ids.rem;
         xcb_res_client_id_value_next(&ids)) {
        if ((ids.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID)
            && xcb_res_client_id_value_value_length(ids.data) == 1)
            return *xcb_res_client_id_value_value(ids.data);
    }
    return 0;
}

bool X11Desktop::isIconic(quint64 window) const
{
    if (!m_connection || !isXid(window))
        return false;
    const quint32 wmState = atom("WM_STATE");
    const QList<quint32> state = cardinalProperty(xcb_window_t(window), wmState, wmState, 1);
    if (!state.isEmpty() && state.constFirst() == iconicState)
        return true;
    const quint32 hidden = atom("_NET_WM_STATE_HIDDEN");
    return hidden != XCB_ATOM_NONE
        && cardinalProperty(xcb_window_t(window), atom("_NET_WM_STATE"), XCB_ATOM_ATOM, 64)
               .contains(hidden);
}

QRect X11Desktop::windowRect(quint64 window) const
{
    if (!m_connection || !isXid(window))
        return {};
    const auto id = xcb_window_t(window);
    const auto geometry = fetch(m_connection, xcb_get_geometry_reply,
                                xcb_get_geometry(m_connection, id));
    const auto origin = fetch(m_connection, xcb_translate_coordinates_reply,
                              xcb_translate_coordinates(m_connection, id, m_root, 0, 0));
    if (!geometry || !origin)
        return {};
    return QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
}

// An atom no client has made yet is on no window: nothing is interned here.
quint32 X11Desktop::atom(const char *name) const
{
    const auto reply = fetch(m_connection, xcb_intern_atom_reply,
                             xcb_intern_atom(m_connection, 1, quint16(qstrlen(name)), name));
    return reply ? reply->atom : quint32(XCB_ATOM_NONE);
}

QString X11Desktop::atomName(quint32 atom) const
{
    const auto reply = fetch(m_connection, xcb_get_atom_name_reply,
                             xcb_get_atom_name(m_connection, atom));
    if (!reply)
        return {};
    return QString::fromUtf8(xcb_get_atom_name_name(reply.get()),
                             xcb_get_atom_name_name_length(reply.get()));
}

QStringList X11Desktop::atomListProperty(quint64 window, const char *property) const
{
    if (!m_connection || !isXid(window))
        return {};
    QStringList names;
    for (const quint32 value :
         cardinalProperty(xcb_window_t(window), atom(property), XCB_ATOM_ATOM, 64))
        names.append(atomName(value));
    return names;
}

// Up to words 32-bit units of an 8-bit property of that type; null when unset
// or of another type.
QByteArray X11Desktop::byteProperty(quint32 window, quint32 property, quint32 type,
                                    quint32 words) const
{
    const auto reply = fetch(m_connection, xcb_get_property_reply,
                             xcb_get_property(m_connection, 0, window, property, type, 0, words));
    if (!reply || reply->type != type || reply->format != 8)
        return {};
    const auto *bytes = static_cast<const char *>(xcb_get_property_value(reply.get()));
    return QByteArray(bytes, xcb_get_property_value_length(reply.get()));
}

// Up to count 32-bit values of the property when it has that type; empty otherwise.
QList<quint32> X11Desktop::cardinalProperty(quint32 window, quint32 property, quint32 type,
                                            quint32 count) const
{
    if (property == XCB_ATOM_NONE || type == XCB_ATOM_NONE)
        return {};
    const auto reply = fetch(m_connection, xcb_get_property_reply,
                             xcb_get_property(m_connection, 0, window, property, type, 0, count));
    if (!reply || reply->type != type || reply->format != 32)
        return {};
    const auto *values = static_cast<const quint32 *>(xcb_get_property_value(reply.get()));
    const int length = xcb_get_property_value_length(reply.get()) / int(sizeof(quint32));
    return QList<quint32>(values, values + length);
}
