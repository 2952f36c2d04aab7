// Scroller: the take sequence, grabbing the view until its picture is stable.

#include "capture/scroller.h"

#include "capture/bandimages.h"
#include "capture/capturelog.h"
#include "capture/image.h"
#include "capture/itemgrab.h"
#include "enginebridge/webviewadapter.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QQuickItemGrabResult>
#include <QQuickWindow>
#include <QThread>
#include <QTimer>

#include <memory>

namespace {

// The outer bounds must outlast the inner ones, so that a sequence normally ends by its own rules.
// In stable mode the last grab may start just before 3000 ms plus the 16 ms delay, and its
// watchdog adds 1500 ms: about 4516 ms, under 5000. A single grab ends by 1500 ms, under 2000.
constexpr int StableOuterBoundMs = 5000;
constexpr int OuterBoundMs = 2000;
constexpr int StableSequenceMs = 3000;
constexpr int StableGrabDelayMs = 16;
constexpr int GrabWatchdogMs = 1500;

} // namespace

QImage Scroller::take(const int &index, const bool &waitStable, const QString &url,
                      const bool &last, const int &remainder)
{
    if (m_cancelled || !m_view)
        return QImage();
    qCInfo(lcBrowserCapture) << "Scroller take #" << index << "@"
                             << WebViewAdapter::forView(m_view)->scrollPosition().y();
    if (QThread::currentThread() != QCoreApplication::instance()->thread()) {
        qCWarning(lcBrowserCapture) << "Scroller::take() called outside GUI thread";
        return QImage();
    }
    // The nested event loop of the take can delete this object, so self is tested before any
    // member is touched again.
    const QPointer<Scroller> self(this);
    const QStringList notShown = BandImages::settle(
        m_view, [this, self] { return self && !m_cancelled && m_view; });
    if (!self || m_cancelled || !m_view)
        return QImage();
    BandImages::merge(m_imagesNotShown, notShown);
    QImage image = runTakeSequence(waitStable);
    if (!self)
        return QImage();
    if (!image.isNull() && !m_cancelled && m_view) {
        // The cut comes before the stamping, so that it cannot remove what addImageMeta puts on
        // the picture. The index counts from 0 and is passed on from 1.
        image = keepRemainder(image, remainder);
        const QImage stamped = Image::addImageMeta(image, last, index + 1, m_sessionInfo, url);
        if (!stamped.isNull()) {
            enqueue(stamped);
            emit imageAdded();
            return stamped;
        }
    }
    qCWarning(lcBrowserCapture) << "Scroller::take() failed or timed out";
    return QImage();
}

QStringList Scroller::imagesNotShown() const
{
    return m_imagesNotShown;
}

// Turns the asynchronous grabs into one blocking call; a null image means failure or timeout. The
// new number makes late answers to an earlier sequence void.
QImage Scroller::runTakeSequence(bool waitStable)
{
    const quint64 n = ++m_sequence;
    QEventLoop loop;
    QImage result;
    bool received = false;
    connect(this, &Scroller::takeSequenceFinished, &loop,
            [&](quint64 finished, const QImage &image) {
                if (finished != n)
                    return;
                result = image;
                received = true;
                loop.quit();
            });
    QTimer outer;
    outer.setSingleShot(true);
    outer.setInterval(waitStable ? StableOuterBoundMs : OuterBoundMs);
    connect(&outer, &QTimer::timeout, &loop, [&loop] {
        qCWarning(lcBrowserCapture) << "Scroller::take() outer timeout";
        loop.quit();
    });
    takeSequence(n, waitStable);
    outer.start();
    // A grab that cannot start finishes inside takeSequence(), before the loop runs. The quit() is
    // then lost, and exec() would wait for the outer timer.
    if (!received)
        loop.exec();
    return result;
}

// Keeps the bottom rows, those the previous image does not have yet: with height 3000 and
// remainder 500, rows 2500 to 2999. -1 asks for the whole image; 0 or a value above the height
// also gives the whole image, with a warning.
QImage Scroller::keepRemainder(const QImage &image, int remainder) const
{
    if (remainder == -1)
        return image;
    if (remainder > 0 && remainder <= image.height())
        return image.copy(QRect(0, image.height() - remainder, image.width(), remainder));
    qCWarning(lcBrowserCapture) << "Scroller::take(): invalid remainder =" << remainder
                                << "for image height =" << image.height();
    return image;
}

void Scroller::takeSequence(quint64 n, bool waitStable)
{
    if (n != m_sequence || m_cancelled)
        return;
    m_stableMode = waitStable;
    // Cleared so that the first grab is never compared with a picture of the previous take.
    m_lastImage = QImage();
    m_sequenceTimer.restart();
    requestGrab(n);
}

void Scroller::requestGrab(quint64 n)
{
    if (n != m_sequence)
        return;
    if (m_cancelled || !m_view || !m_view->window() || m_view->width() <= 0
        || m_view->height() <= 0) {
        qCWarning(lcBrowserCapture) << "takeSequence: invalid item/window/size";
        finishSequence(n, QImage());
        return;
    }
    // Only the latest grab is the take's; an older one is let go (its hold
    // keeps it until the scene graph is done with it).
    m_grab = ItemGrab::start(m_view, m_view->size().toSize());
    if (!m_grab) {
        qCWarning(lcBrowserCapture) << "takeSequence: grabToImage() could not be initiated";
        // In stable mode an earlier grab of this sequence still serves as the result; on the first
        // grab this is null and the take fails.
        finishSequence(n, m_lastImage);
        return;
    }
    const quint64 id = ++m_grabId;
    const auto answered = std::make_shared<bool>(false);
    // A raw pointer is enough, as the sender lives while it emits. A shared pointer held by the
    // lambda would keep the result alive through its own connection.
    QQuickItemGrabResult *grab = m_grab.data();
    connect(grab, &QQuickItemGrabResult::ready, this, [this, n, id, answered, grab] {
        if (n != m_sequence || id != m_grabId)
            return;
        *answered = true;
        onGrabbed(n, grab->image());
    });
    QTimer::singleShot(GrabWatchdogMs, this, [this, n, id, answered] {
        if (n != m_sequence || id != m_grabId || *answered)
            return;
        qCWarning(lcBrowserCapture) << "takeSequence: watchdog timeout";
        finishSequence(n, m_lastImage);
    });
}

void Scroller::onGrabbed(quint64 n, const QImage &image)
{
    if (!m_stableMode) {
        finishSequence(n, image);
        return;
    }
    // Two equal grabs in a row count as stable: A, B, B ends at the third. The null test keeps two
    // empty grabs from passing as a stable picture.
    if (!m_lastImage.isNull() && m_lastImage == image) {
        finishSequence(n, image);
        return;
    }
    m_lastImage = image;
    if (m_sequenceTimer.elapsed() >= StableSequenceMs) {
        // The image may show the page in mid-change.
        qCInfo(lcBrowserCapture) << "Scroller take: picture not stable within"
                                 << StableSequenceMs << "ms; the last grab is kept";
        finishSequence(n, m_lastImage);
        return;
    }
    QTimer::singleShot(StableGrabDelayMs, this, [this, n] { requestGrab(n); });
}

void Scroller::finishSequence(quint64 n, const QImage &image)
{
    if (n == m_sequence)
        emit takeSequenceFinished(n, image);
}
