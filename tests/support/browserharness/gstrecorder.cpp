#include "acquisitionkinds/gstrecorder.h"

#include "browserharness.h"

#include <QTimer>

// Arguments: the window id and the origin of the captured screen.
GstRecorder::GstRecorder(Storage *, Configuration *, const QString &windowId, int x, int y,
                         QScreen *, QWindow *, QObject *parent)
    : QObject(parent)
{
    BrowserHarness &harness = BrowserHarness::instance();
    harness.screenRecorders.append(this);
    harness.record(QStringLiteral("GstRecorder"),
                   {windowId, QString::number(x), QString::number(y)});
}

GstRecorder::~GstRecorder() = default;

void GstRecorder::stop()
{
    ++BrowserHarness::instance().recorderStops;
}

unsigned GstRecorder::stopAndWait()
{
    BrowserHarness &harness = BrowserHarness::instance();
    ++harness.recorderStopAndWaits;
    return harness.recordedDuration;
}

void GstRecorder::pause()
{
    BrowserHarness::instance().record(QStringLiteral("GstRecorder::pause"));
}

void GstRecorder::resume()
{
    BrowserHarness::instance().record(QStringLiteral("GstRecorder::resume"));
}

// No frame is taken: the answer is empty, from the event loop as a real one.
void GstRecorder::requestSnapshot(std::function<void(const QString &)> done)
{
    BrowserHarness::instance().record(QStringLiteral("GstRecorder::requestSnapshot"));
    QTimer::singleShot(0, this, [done = std::move(done)] {
        if (done)
            done(QString());
    });
}
