/*
 * Paints a plain X11 window over a connection of its own, without Qt's windowing. show() creates
 * the window and its graphics context once, after which fill() and setMapped() work on them. These
 * three end in sync(), so that a caller who gets true can rely on the server having handled the
 * requests.
 */
#include "x11patternwindow.h"

#include <xcb/xcb.h>

#include <cstdlib>

namespace {

quint32 pixelOf(const QColor &colour)
{
    // Packs the colour as 0xRRGGBB, so (255, 128, 0) becomes 0xFF8000; this suits a visual with 8
    // bits a channel in that order.
    return quint32(colour.red()) << 16 | quint32(colour.green()) << 8 | quint32(colour.blue());
}

} // namespace

X11PatternWindow::X11PatternWindow()
{
    m_connection = xcb_connect(nullptr, nullptr);
    // xcb_connect() returns an object even on failure, and that too must be released. The null
    // pointer left behind makes show() return false.
    if (xcb_connection_has_error(m_connection)) {
        xcb_disconnect(m_connection);
        m_connection = nullptr;
    }
}

X11PatternWindow::~X11PatternWindow()
{
    // Closing the connection also makes the server free the window and the graphics context.
    if (m_connection)
        xcb_disconnect(m_connection);
}

bool X11PatternWindow::show(const QRect &geometry, const QColor &colour)
{
    // A second call returns false and leaves the existing window as it is.
    if (!m_connection || m_window)
        return false;
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
    m_geometry = geometry;
    m_window = xcb_generate_id(m_connection);
    // The values must stand in the order of the mask's bits, background pixel before
    // override-redirect. The latter keeps a window manager from moving or framing the window.
    const quint32 values[] = {pixelOf(colour), 1};
    xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, screen->root,
                      qint16(geometry.x()), qint16(geometry.y()), quint16(geometry.width()),
                      quint16(geometry.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT,
                      values);
    m_gc = xcb_generate_id(m_connection);
    xcb_create_gc(m_connection, m_gc, m_window, 0, nullptr);
    xcb_map_window(m_connection, m_window);
    return fill(colour);
}

bool X11PatternWindow::fill(const QColor &colour)
{
    if (!m_window)
        return false;
    const quint32 foreground = pixelOf(colour);
    xcb_change_gc(m_connection, m_gc, XCB_GC_FOREGROUND, &foreground);
    const xcb_rectangle_t all{0, 0, quint16(m_geometry.width()), quint16(m_geometry.height())};
    xcb_poly_fill_rectangle(m_connection, m_window, m_gc, 1, &all);
    return sync();
}

bool X11PatternWindow::setMapped(bool mapped)
{
    if (!m_window)
        return false;
    if (mapped)
        xcb_map_window(m_connection, m_window);
    else
        xcb_unmap_window(m_connection, m_window);
    return sync();
}

bool X11PatternWindow::sync()
{
    xcb_generic_error_t *error = nullptr;
    // The server handles a connection's requests in order, so the reply to this query arrives only
    // after it has processed the drawing and mapping sent before. Waiting for it also flushes what
    // is still buffered.
    xcb_get_input_focus_reply_t *reply =
        xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), &error);
    const bool ok = reply && !error;
    std::free(reply);
    std::free(error);
    return ok;
}
