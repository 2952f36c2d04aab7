/*
 * Copies pixels from the X server into opaque ARGB32 images over one connection. grab clips to the
 * root, takes the stamp, reads through readArea and lets frameOf add image, rectangle and pointer;
 * callers with an image of their own use frameOf directly. readArea chooses between shared memory
 * and plain reads. The segment is kept from read to read and replaced when a larger one is needed,
 * and one failure to set it up switches this object to plain reads for good.
 */
#include "capture/x11rootcapture.h"

#include "screencapture/xcbreply.h"
#include "session/timeline/recordingclock.h"

#include <QDateTime>

#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

constexpr int bytesPerPixel = 4; // ZPixmap of a 24- or 32-bit root
constexpr quint32 allPlanes = 0xffffffff;

// The server's pixels are BGRX in memory, as Format_RGB32; the encoder side
// wants opaque ARGB32.
QImage opaqueCopy(const uchar *data, const QSize &size)
{
    // The view only borrows the data; the change of format makes a new image that owns its pixels.
    // That is needed because the next read overwrites the segment, and a plain reply is freed when
    // its reader returns.
    const QImage view(data, size.width(), size.height(), size.width() * bytesPerPixel,
                      QImage::Format_RGB32);
    return view.convertToFormat(QImage::Format_ARGB32);
}

} // namespace

X11RootCapture::X11RootCapture()
{
    int screenNumber = 0;
    m_connection = xcb_connect(nullptr, &screenNumber);
    // xcb_connect reports failure through the connection's error state, not by a null pointer, and
    // even a failed connection must be disconnected. The null set here is what grab, readArea and
    // the destructor test.
    if (xcb_connection_has_error(m_connection)) {
        xcb_disconnect(m_connection);
        m_connection = nullptr;
        return;
    }
    // The default screen comes as an index, so the list is walked up to it: screen 1 takes one
    // step.
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(m_connection));
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    m_root = screens.data->root;
    m_rootRect = QRect(0, 0, screens.data->width_in_pixels, screens.data->height_in_pixels);
    const xcb_query_extension_reply_t *shm = xcb_get_extension_data(m_connection, &xcb_shm_id);
    m_shmAvailable = shm && shm->present;
}

X11RootCapture::~X11RootCapture()
{
    // Comes before the disconnect, since the server's detach is a request on this connection.
    detachSharedMemory();
    if (m_connection)
        xcb_disconnect(m_connection);
}

CapturedFrame X11RootCapture::grab(const QRect &rect)
{
    const CapturedFrame stamped = stampedNow();
    // On a 1920x1080 root, a 400x300 rectangle at 1800,0 becomes 120x300, and the frame carries
    // this clipped rectangle.
    const QRect area = rect.intersected(m_rootRect);
    if (!m_connection || area.isEmpty())
        return stamped;
    return frameOf(stamped, readArea(m_root, area), area);
}

CapturedFrame X11RootCapture::stampedNow()
{
    CapturedFrame frame;
    frame.capturedAtMs = QDateTime::currentMSecsSinceEpoch();
    frame.frameTime = RecordingClock::nowTicks();
    return frame;
}

CapturedFrame X11RootCapture::frameOf(CapturedFrame frame, const QImage &image, const QRect &rect)
{
    // Without an image the frame keeps its stamp, and neither rectangle nor pointer is filled in.
    if (image.isNull())
        return frame;
    frame.image = image;
    frame.rect = rect;
    readPointer(frame);
    return frame;
}

QImage X11RootCapture::readArea(quint32 drawable, const QRect &area)
{
    if (!m_connection || area.isEmpty())
        return {};
    return m_shmAvailable ? readShared(drawable, area) : readPlain(drawable, area);
}

bool X11RootCapture::attachSharedMemory(size_t bytes)
{
    // A big enough segment serves again: one made for 1920x1080 (8294400 bytes) also takes every
    // smaller area.
    if (m_shmSegment != 0 && bytes <= m_shmBytes)
        return true;
    detachSharedMemory();
    m_shmId = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (m_shmId < 0)
        return false;
    void *address = shmat(m_shmId, nullptr, 0);
    // Marked for removal at once: it goes away with the last detach, even on a crash.
    shmctl(m_shmId, IPC_RMID, nullptr);
    if (address == reinterpret_cast<void *>(-1)) {
        m_shmId = -1;
        return false;
    }
    m_shmData = static_cast<uchar *>(address);
    m_shmSegment = xcb_generate_id(m_connection);
    // Linux lets the server attach by id although the segment is marked for removal, as long as
    // the mapping above holds it. The checked request waits for the outcome, so a refusal is known
    // before any read relies on the segment.
    XcbReply<xcb_generic_error_t> error(xcb_request_check(
        m_connection, xcb_shm_attach_checked(m_connection, m_shmSegment, quint32(m_shmId), 0)));
    if (error) {
        // The server holds no attachment under this id, so it is cleared first; detachSharedMemory
        // then skips the server's detach and only drops the local mapping.
        m_shmSegment = 0;
        detachSharedMemory();
        return false;
    }
    m_shmBytes = bytes;
    return true;
}

void X11RootCapture::detachSharedMemory()
{
    if (m_shmSegment != 0)
        xcb_shm_detach(m_connection, m_shmSegment);
    if (m_shmData)
        shmdt(m_shmData);
    // Back to the starting values, so a second call does nothing and attachSharedMemory can begin
    // anew.
    m_shmSegment = 0;
    m_shmData = nullptr;
    m_shmId = -1;
    m_shmBytes = 0;
}

QImage X11RootCapture::readShared(quint32 drawable, const QRect &rect)
{
    const size_t bytes = size_t(rect.width()) * size_t(rect.height()) * bytesPerPixel;
    if (!attachSharedMemory(bytes)) {
        // The server may be remote or refuse the segment: plain reads still work.
        m_shmAvailable = false;
        return readPlain(drawable, rect);
    }
    xcb_generic_error_t *error = nullptr;
    XcbReply<xcb_shm_get_image_reply_t> reply(xcb_shm_get_image_reply(
        m_connection,
        xcb_shm_get_image(m_connection, drawable, qint16(rect.x()), qint16(rect.y()),
                          quint16(rect.width()), quint16(rect.height()), allPlanes,
                          XCB_IMAGE_FORMAT_Z_PIXMAP, m_shmSegment, 0),
        &error));
    // Success is judged by the reply. The error is the caller's to free, and free accepts null.
    std::free(error);
    if (!reply)
        return {};
    return opaqueCopy(m_shmData, rect.size());
}

QImage X11RootCapture::readPlain(quint32 drawable, const QRect &rect)
{
    xcb_generic_error_t *error = nullptr;
    XcbReply<xcb_get_image_reply_t> reply(xcb_get_image_reply(
        m_connection,
        xcb_get_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, qint16(rect.x()),
                      qint16(rect.y()), quint16(rect.width()), quint16(rect.height()),
                      allPlanes),
        &error));
    std::free(error);
    // Rows of 4-byte pixels need no padding, so 100x50 takes 20000 bytes. A drawable with 2 bytes
    // per pixel would send 10000, and opaqueCopy would read past the end of that reply.
    const size_t expected = size_t(rect.width()) * size_t(rect.height()) * bytesPerPixel;
    if (!reply || size_t(xcb_get_image_data_length(reply.get())) < expected)
        return {};
    return opaqueCopy(xcb_get_image_data(reply.get()), rect.size());
}

void X11RootCapture::readPointer(CapturedFrame &frame)
{
    xcb_generic_error_t *error = nullptr;
    XcbReply<xcb_query_pointer_reply_t> pointer(xcb_query_pointer_reply(
        m_connection, xcb_query_pointer(m_connection, m_root), &error));
    std::free(error);
    // Also false when the pointer is on another screen of the display; cursorPos then keeps its
    // value.
    frame.cursorVisible = pointer && pointer->same_screen;
    if (frame.cursorVisible)
        frame.cursorPos = QPointF(pointer->root_x, pointer->root_y);
}
