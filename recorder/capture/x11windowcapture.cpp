/*
 * Reads a window's off-screen pixmap when DAMAGE reports a change and hands out the last image
 * otherwise. The constructor runs start, which negotiates the extensions, redirects the window and
 * creates the damage object; its result becomes m_active, without which read gives a null image.
 * An active read drains the event queue through takeDamage and, if needed, copies the pixels
 * through readPixmap. The reader owns the connection and must outlive this object, whose
 * destructor still sends requests on it.
 */
#include "capture/x11windowcapture.h"

#include "capture/x11rootcapture.h"
#include "diagnostics/capturediagnostics.h"
#include "screencapture/xcbreply.h"

#include <xcb/composite.h>
#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace {

bool hasExtension(xcb_connection_t *connection, xcb_extension_t *extension)
{
    // The data belongs to the connection's cache, so it is not freed here.
    const xcb_query_extension_reply_t *data = xcb_get_extension_data(connection, extension);
    return data && data->present;
}

// Both extensions must be told the version the client speaks before use.
bool negotiate(xcb_connection_t *connection)
{
    if (!hasExtension(connection, &xcb_composite_id) || !hasExtension(connection, &xcb_damage_id))
        return false;
    XcbReply<xcb_composite_query_version_reply_t> composite(xcb_composite_query_version_reply(
        connection, xcb_composite_query_version(connection, 0, 4), nullptr));
    XcbReply<xcb_damage_query_version_reply_t> damage(xcb_damage_query_version_reply(
        connection, xcb_damage_query_version(connection, 1, 1), nullptr));
    return composite && damage;
}

} // namespace

X11WindowCapture::X11WindowCapture(X11RootCapture &reader, quint32 window,
                                   CaptureDiagnostics &diagnostics)
    : m_reader(reader), m_diagnostics(diagnostics), m_window(window)
{
    m_diagnostics.countStartupAttempt(window);
    m_active = start();
    if (m_active)
        m_diagnostics.logStartupSucceeded(window, m_itemSize);
}

void X11WindowCapture::fail(const char *phase, const char *stage, quint32 code,
                            const QString &message)
{
    m_diagnostics.recordFailure({QString::fromLatin1(phase), QString::fromLatin1(stage), code,
                                 message, m_window, m_itemSize},
                                m_diagnostics.tickStart());
}

bool X11WindowCapture::start()
{
    xcb_connection_t *connection = m_reader.connection();
    if (!connection) {
        fail("startup", "connection", 0, QStringLiteral("no connection to the X server"));
        return false;
    }
    if (!negotiate(connection)) {
        fail("startup", "extensions", 0,
             QStringLiteral("the X server offers no Composite 0.4 and DAMAGE 1.1"));
        return false;
    }
    XcbReply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, m_window), nullptr));
    // A missing reply is no failure yet: if the window is gone, the redirect below is refused and
    // reports it.
    if (geometry)
        m_itemSize = QSize(geometry->width, geometry->height);
    XcbReply<xcb_generic_error_t> refused(xcb_request_check(
        connection, xcb_composite_redirect_window_checked(connection, m_window,
                                                          XCB_COMPOSITE_REDIRECT_AUTOMATIC)));
    if (refused) {
        fail("startup", "redirect", refused->error_code,
             QStringLiteral("the window could not be redirected"));
        return false;
    }
    // At this report level the server sends a notice when the damage goes from empty to non-empty,
    // and no further one until takeDamage has subtracted it.
    m_damage = xcb_generate_id(connection);
    XcbReply<xcb_generic_error_t> noDamage(xcb_request_check(
        connection, xcb_damage_create_checked(connection, m_damage, m_window,
                                              XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY)));
    if (noDamage) {
        // Undone here because m_active stays false and the destructor then does nothing.
        xcb_composite_unredirect_window(connection, m_window, XCB_COMPOSITE_REDIRECT_AUTOMATIC);
        fail("startup", "damage", noDamage->error_code,
             QStringLiteral("no damage object for the window"));
        return false;
    }
    // The server assigns event numbers at run time; takeDamage adds the notice's offset to this
    // base.
    m_damageEvent = xcb_get_extension_data(connection, &xcb_damage_id)->first_event;
    // A round trip: what the redirection itself damaged is queued before the first read.
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    return true;
}

X11WindowCapture::~X11WindowCapture()
{
    xcb_connection_t *connection = m_reader.connection();
    if (!m_active)
        return;
    xcb_damage_destroy(connection, m_damage);
    xcb_composite_unredirect_window(connection, m_window, XCB_COMPOSITE_REDIRECT_AUTOMATIC);
    // Requests wait in a buffer, and the connection lives on in the reader, so they are sent now.
    xcb_flush(connection);
}

bool X11WindowCapture::takeDamage()
{
    xcb_connection_t *connection = m_reader.connection();
    bool damaged = false;
    // The queue belongs to the whole connection and other events are dropped, so one reader can
    // serve only one active window capture at a time.
    while (xcb_generic_event_t *event = xcb_poll_for_event(connection)) {
        // The top bit marks events sent by another client; the mask leaves the bare event code.
        if ((event->response_type & 0x7f) == m_damageEvent + XCB_DAMAGE_NOTIFY)
            damaged = true;
        std::free(event);
    }
    // Emptying the damage arms the next notice; without it later changes would go unseen. It is
    // requested before the pixels are read, so a repaint during the read raises a new notice.
    if (damaged)
        xcb_damage_subtract(connection, m_damage, XCB_NONE, XCB_NONE);
    return damaged;
}

QImage X11WindowCapture::readPixmap()
{
    xcb_connection_t *connection = m_reader.connection();
    // Named anew for each read, because a resize gives the window a new pixmap while an old name
    // goes on showing the old one.
    const quint32 pixmap = xcb_generate_id(connection);
    XcbReply<xcb_generic_error_t> refused(xcb_request_check(
        connection, xcb_composite_name_window_pixmap_checked(connection, m_window, pixmap)));
    if (refused) {
        fail("frame", "pixmap", refused->error_code,
             QStringLiteral("the window's pixmap could not be named"));
        return {};
    }
    xcb_generic_error_t *error = nullptr;
    XcbReply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, pixmap), &error));
    QImage image;
    if (geometry) {
        m_itemSize = QSize(geometry->width, geometry->height);
        image = m_reader.readArea(pixmap, QRect(QPoint(0, 0), m_itemSize));
        if (image.isNull())
            fail("frame", "read", 0, QStringLiteral("the window's pixmap could not be read"));
    } else {
        // The error is null if the connection broke instead of the server refusing, hence the code
        // 0. When a reply came there is no error to free.
        fail("frame", "geometry", error ? error->error_code : 0,
             QStringLiteral("the window's pixmap has no geometry"));
        std::free(error);
    }
    // Gives up this name only; the window keeps its pixmap.
    xcb_free_pixmap(connection, pixmap);
    return image;
}

QImage X11WindowCapture::read(bool *fresh)
{
    *fresh = false;
    if (!m_active)
        return {};
    // Changes between the check and the read come with the next damage notice.
    m_damaged = takeDamage() || m_damaged || m_last.isNull();
    // takeDamage stands first in the condition above, so the queue is drained and the notice armed
    // again even if the flag was already set.
    if (!m_damaged)
        return m_last;
    const QImage image = readPixmap();
    if (image.isNull())
        return m_last;
    // Cleared only after a successful read. After a failed one the notice is already used up, so
    // the flag alone makes the next call try again.
    m_damaged = false;
    m_last = image;
    *fresh = true;
    return m_last;
}
