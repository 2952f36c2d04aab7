/*
 * Runs an Xvfb process and drives it over one xcb connection. start() claims a display number,
 * startOn() launches the server on it and waits on a pipe until it reports ready; the connection
 * opened then carries the requests of the other methods, so they need a successful start first.
 * Changes are mostly sent through checked(), which waits for the server's verdict, while queries
 * take a null reply to mean a missing window or value. Teardown disconnects, stops the process and
 * gives the number back last.
 */
#include "xvfbserver.h"

#include <QElapsedTimer>

#include <xcb/randr.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/uio.h>
#include <unistd.h>

namespace {

constexpr int startTimeoutMs = 20000;
// Numbers found taken after their claim, by servers that leave no lock or socket file.
constexpr int startAttempts = 8;

template<typename T>
T *reply(T *value, xcb_generic_error_t *error)
{
    std::free(error);
    return value;
}

// Waits until the server has processed the request, so a true result also means that its effect is
// in place.
bool checked(xcb_connection_t *connection, xcb_void_cookie_t cookie)
{
    xcb_generic_error_t *error = xcb_request_check(connection, cookie);
    std::free(error);
    return error == nullptr;
}

// libxcb 1.15's xcb_randr_set_monitor counts its request length wrongly and
// aborts, so the request is laid out here: the header, the window, then the
// monitor's 24 bytes and its outputs.
xcb_void_cookie_t setMonitor(xcb_connection_t *connection, xcb_window_t root,
                             const xcb_randr_monitor_info_t &info, const QList<quint32> &outputs)
{
    // Two parts (header and body), the RandR extension, its request number, and 1 for a request
    // without a reply.
    static const xcb_protocol_request_t request = {2, &xcb_randr_id, XCB_RANDR_SET_MONITOR, 1};
    struct
    {
        quint8 major = 0;
        quint8 minor = 0;
        // Left at zero, which makes libxcb work out the length from the parts: with one output 8 +
        // 24 + 4 = 36 bytes, sent as 9 units of four bytes.
        quint16 length = 0;
        xcb_window_t window = 0;
    } header;
    header.window = root;
    QByteArray body(reinterpret_cast<const char *>(&info), sizeof info);
    body.append(reinterpret_cast<const char *>(outputs.constData()),
                outputs.size() * qsizetype(sizeof(quint32)));
    // xcb_send_request() uses the two entries before the pointer it is given for itself, so the
    // request's own parts begin at index 2.
    iovec parts[4];
    parts[2].iov_base = &header;
    parts[2].iov_len = sizeof header;
    parts[3].iov_base = body.data();
    parts[3].iov_len = size_t(body.size());
    return {xcb_send_request(connection, XCB_REQUEST_CHECKED, parts + 2, &request)};
}

} // namespace

XvfbServer::~XvfbServer()
{
    stop();
}

// Tries one number after another: if the server does not come up on 5, the next claim searches
// from 6. An attempt can wait startTimeoutMs, so the waiting alone may reach 8 × 20 s. When all
// attempts fail, the error text is that of a failed attempt, not a summary.
bool XvfbServer::start(const QSize &screenSize, QString *error, int screenCount)
{
    int from = 0;
    for (int attempt = 0; attempt < startAttempts; ++attempt) {
        if (!m_claim.claim(from, error))
            return false;
        if (startOn(m_claim.number(), screenSize, error, screenCount))
            return true;
        // A server of this namespace without a lock or socket file has it.
        from = m_claim.number() + 1;
        m_claim.release();
    }
    return false;
}

bool XvfbServer::startOn(int number, const QSize &screenSize, QString *error, int screenCount)
{
    int pipeFds[2];
    // Close-on-exec keeps both ends out of other programs this process runs. Xvfb needs the write
    // end under the very number named after "-displayfd", so it is also handed to
    // m_process.start().
    if (pipe2(pipeFds, O_CLOEXEC) != 0) {
        *error = QStringLiteral("pipe: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    const QByteArray fd = QByteArray::number(pipeFds[1]);
    const QByteArray screen = QByteArray::number(screenSize.width()) + 'x'
        + QByteArray::number(screenSize.height()) + "x24";
    // "-displayfd" only tells when the server accepts clients: the number is the claim's.
    QList<QByteArray> arguments{"Xvfb", ':' + QByteArray::number(number), "-displayfd", fd};
    // Two screens of 1024 by 768 give "-screen 0 1024x768x24 -screen 1 1024x768x24".
    for (int screenNumber = 0; screenNumber < screenCount; ++screenNumber)
        arguments << "-screen" << QByteArray::number(screenNumber) << screen;
    // Without "-noreset" the server would reset, dropping its windows and properties, whenever its
    // last client disconnects.
    arguments << "-nolisten" << "tcp" << "-noreset";
    const bool forked = m_process.start(arguments, pipeFds[1]);
    // This process must give up its copy of the write end: while it is open, the read in
    // readDisplayNumber() gets no end of file when Xvfb dies, and the failure would show only
    // after the full time-out.
    close(pipeFds[1]);
    const bool started = forked && readDisplayNumber(pipeFds[0], error);
    close(pipeFds[0]);
    if (started)
        m_connection = xcb_connect(m_displayName.constData(), nullptr);
    // xcb_connect() does not return null on failure but a connection in an error state, which
    // still has to be disconnected; stopServer() does that.
    if (started && xcb_connection_has_error(m_connection)) {
        *error = QStringLiteral("Xvfb on %1 refuses clients").arg(m_displayName);
        stopServer();
        return false;
    }
    if (!started)
        stopServer();
    return started;
}

// Xvfb writes its display number once it accepts clients.
bool XvfbServer::readDisplayNumber(int fd, QString *error)
{
    QByteArray text;
    QElapsedTimer timer;
    timer.start();
    // The number may arrive in pieces, so only the newline ends it.
    while (!text.contains('\n')) {
        pollfd watched{fd, POLLIN, 0};
        // The time left shrinks with each round, so the limit holds for the whole wait and not for
        // each piece.
        const int left = int(startTimeoutMs - timer.elapsed());
        if (left <= 0 || poll(&watched, 1, left) <= 0) {
            *error = QStringLiteral("Xvfb did not start within %1 ms").arg(startTimeoutMs);
            return false;
        }
        char buffer[32];
        const ssize_t count = read(fd, buffer, sizeof buffer);
        // Zero is end of file: the last write end closed before a full line came, as when Xvfb
        // exits early.
        if (count <= 0) {
            *error = QStringLiteral("Xvfb ended before it accepted clients (is it installed?)");
            return false;
        }
        text.append(buffer, count);
    }
    // "99\n" becomes ":99".
    m_displayName = ':' + text.trimmed();
    return true;
}

void XvfbServer::stop()
{
    stopServer();
    // Only once the server is gone: another may have the number then.
    m_claim.release();
}

// Can be called repeatedly: the pointer is cleared after disconnecting, so the destructor does not
// disconnect a second time after a failed start.
void XvfbServer::stopServer()
{
    if (m_connection)
        xcb_disconnect(m_connection);
    m_connection = nullptr;
    m_process.stop();
}

// The root of the first screen, also when the server was started with several.
quint32 XvfbServer::rootWindow() const
{
    return xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
}

quint32 XvfbServer::outputId() const
{
    xcb_generic_error_t *error = nullptr;
    xcb_randr_get_screen_resources_current_reply_t *resources =
        reply(xcb_randr_get_screen_resources_current_reply(
                  m_connection, xcb_randr_get_screen_resources_current(m_connection, rootWindow()),
                  &error),
              error);
    quint32 output = 0;
    // The output ids lie inside the reply's memory, so the first is copied out before the reply is
    // freed. 0 stands for no output or no reply.
    if (resources && xcb_randr_get_screen_resources_current_outputs_length(resources) > 0)
        output = xcb_randr_get_screen_resources_current_outputs(resources)[0];
    std::free(resources);
    return output;
}

bool XvfbServer::setMonitors(const QList<Monitor> &monitors, QString *error)
{
    // Monitors came with RandR 1.5, so that version is announced first. The answer is dropped,
    // since a refusal shows in the checked request below.
    xcb_generic_error_t *versionError = nullptr;
    std::free(reply(xcb_randr_query_version_reply(m_connection,
                                                  xcb_randr_query_version(m_connection, 1, 5),
                                                  &versionError),
                    versionError));
    for (const Monitor &monitor : monitors) {
        xcb_randr_monitor_info_t info{};
        info.name = atom(monitor.name.constData());
        info.primary = monitor.primary;
        // The protocol holds positions in signed and sizes in unsigned 16-bit fields; larger
        // values would wrap in these casts.
        info.x = qint16(monitor.geometry.x());
        info.y = qint16(monitor.geometry.y());
        info.width = quint16(monitor.geometry.width());
        info.height = quint16(monitor.geometry.height());
        const QList<quint32> outputs = monitor.showsOutput ? QList<quint32>{outputId()}
                                                           : QList<quint32>{};
        // Must equal the number of ids appended to the body, because the server reads that many
        // after the fixed part.
        info.nOutput = quint16(outputs.size());
        // Stops at the first refusal; monitors set before it stay.
        if (!checked(m_connection, setMonitor(m_connection, rootWindow(), info, outputs))) {
            *error = QStringLiteral("Xvfb refused the monitor %1").arg(monitor.name);
            return false;
        }
    }
    return true;
}

// The 0 is "only if exists" turned off, so an unknown name gets a new atom. XCB_ATOM_NONE comes
// back only when the request fails.
quint32 XvfbServer::atom(const char *name) const
{
    xcb_generic_error_t *error = nullptr;
    xcb_intern_atom_reply_t *interned = reply(
        xcb_intern_atom_reply(m_connection,
                              xcb_intern_atom(m_connection, 0, quint16(std::strlen(name)), name),
                              &error),
        error);
    const quint32 value = interned ? interned->atom : quint32(XCB_ATOM_NONE);
    std::free(interned);
    return value;
}

// The length counts values, not bytes. An empty list leaves the property set but without values,
// which property() reports just like an unset one.
bool XvfbServer::setProperty(quint32 window, const char *property, const char *type,
                             const QList<quint32> &values)
{
    return checked(m_connection,
                   xcb_change_property_checked(m_connection, XCB_PROP_MODE_REPLACE, window,
                                               atom(property), atom(type), 32,
                                               quint32(values.size()), values.constData()));
}

bool XvfbServer::deleteProperty(quint32 window, const char *property)
{
    return checked(m_connection, xcb_delete_property_checked(m_connection, window, atom(property)));
}

bool XvfbServer::requestClose(quint32 window)
{
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = atom("WM_PROTOCOLS");
    message.data.data32[0] = atom("WM_DELETE_WINDOW");
    message.data.data32[1] = XCB_CURRENT_TIME;
    // With an empty event mask the server delivers the event to the client that created the
    // window. True says it was sent, not that the window closed.
    return checked(m_connection,
                   xcb_send_event_checked(m_connection, 0, window, XCB_EVENT_MASK_NO_EVENT,
                                          reinterpret_cast<const char *>(&message)));
}

// Not checked and not yet mapped. A refusal, as for a width of 0, shows in the next checked
// request on the id, which then names no window.
quint32 XvfbServer::createWindow(const QRect &geometry)
{
    const xcb_window_t window = xcb_generate_id(m_connection);
    xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, window, rootWindow(),
                      qint16(geometry.x()), qint16(geometry.y()), quint16(geometry.width()),
                      quint16(geometry.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    return window;
}

quint32 XvfbServer::destroyedWindowId()
{
    // The destroy request is checked, so the server has already dropped the window when its id is
    // returned.
    const xcb_window_t window = createWindow(QRect(0, 0, 10, 10));
    destroyWindow(window);
    return window;
}

quint32 XvfbServer::showWindow(const QRect &geometry)
{
    const xcb_window_t window = createWindow(geometry);
    return checked(m_connection, xcb_map_window_checked(m_connection, window)) ? window : 0;
}

void XvfbServer::destroyWindow(quint32 window)
{
    checked(m_connection, xcb_destroy_window_checked(m_connection, window));
}

// The geometry's own position is relative to the parent, which may be a window manager's frame, so
// the window's corner is translated to the root instead: at (4, 20) in a borderless frame at (100,
// 50) it gives (104, 70). Both replies are needed, as the window can vanish between them.
QRect XvfbServer::windowGeometry(quint32 window) const
{
    xcb_generic_error_t *error = nullptr;
    xcb_get_geometry_reply_t *geometry = reply(
        xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, window), &error),
        error);
    xcb_translate_coordinates_reply_t *origin = reply(
        xcb_translate_coordinates_reply(
            m_connection, xcb_translate_coordinates(m_connection, window, rootWindow(), 0, 0),
            &error),
        error);
    QRect rectangle;
    if (geometry && origin)
        rectangle = QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
    std::free(geometry);
    std::free(origin);
    return rectangle;
}

bool XvfbServer::isViewable(quint32 window) const
{
    xcb_generic_error_t *error = nullptr;
    xcb_get_window_attributes_reply_t *attributes = reply(
        xcb_get_window_attributes_reply(m_connection,
                                        xcb_get_window_attributes(m_connection, window), &error),
        error);
    // A mapped window inside an unmapped parent is not viewable, so this is false for it, as for a
    // window that is gone.
    const bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(attributes);
    return viewable;
}

QList<quint32> XvfbServer::property(quint32 window, const char *property) const
{
    xcb_generic_error_t *error = nullptr;
    // Reads from offset 0 without deleting, whatever the type. The 1024 counts four-byte units, so
    // longer properties are cut to their first 1024 values.
    xcb_get_property_reply_t *value = reply(
        xcb_get_property_reply(m_connection,
                               xcb_get_property(m_connection, 0, window, atom(property),
                                                XCB_GET_PROPERTY_TYPE_ANY, 0, 1024),
                               &error),
        error);
    QList<quint32> values;
    if (value && value->format == 32) {
        const auto *data = static_cast<const quint32 *>(xcb_get_property_value(value));
        // The length is in bytes: 8 bytes make 2 values.
        values = QList<quint32>(data, data + xcb_get_property_value_length(value) / 4);
    }
    std::free(value);
    return values;
}

// Asks for notices before the first look at the property, so a change between the look and the
// wait still wakes it. A window destroyed meanwhile reads as having no property, and the wait runs
// to its time-out.
bool XvfbServer::waitForProperty(quint32 window, const char *property, int timeoutMs)
{
    const quint32 mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    if (!checked(m_connection, xcb_change_window_attributes_checked(
                                   m_connection, window, XCB_CW_EVENT_MASK, &mask)))
        return false;
    QElapsedTimer timer;
    timer.start();
    while (this->property(window, property).isEmpty()) {
        // A notice read in with a reply waits in libxcb's queue, not on the socket.
        xcb_generic_event_t *event = xcb_poll_for_queued_event(m_connection);
        pollfd watched{xcb_get_file_descriptor(m_connection), POLLIN, 0};
        const int left = int(timeoutMs - timer.elapsed());
        // A queued event skips the wait, even when no time is left, and the property is looked at
        // once more.
        if (!event && (left <= 0 || poll(&watched, 1, left) <= 0))
            return false;
        // Events only wake the loop and are dropped unread. The poll may also yield null, which
        // free() accepts.
        std::free(event ? event : xcb_poll_for_event(m_connection));
    }
    return true;
}

void XvfbServer::exportForApplication(const QByteArray &scaleFactor) const
{
    qputenv("DISPLAY", m_displayName);
    qputenv("QT_QPA_PLATFORM", "xcb");
    qputenv("QT_SCALE_FACTOR", scaleFactor);
    // Per-screen factors from the caller's session would otherwise act on top of scaleFactor.
    qunsetenv("QT_SCREEN_SCALE_FACTORS");
    qunsetenv("WAYLAND_DISPLAY");
    qunsetenv("XDG_SESSION_TYPE");
}
