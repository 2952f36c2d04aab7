#include "gstrecorder.h"

#include <QDebug>
#include <QTimer>

GstRecorder::GstRecorder(Storage *, Configuration *, const QString &, int, int, QScreen *,
                         QWindow *, QObject *parent)
    : QObject(parent)
{
    qWarning().noquote() << "Screen recording is not available in this build";
}

GstRecorder::~GstRecorder() = default;

void GstRecorder::stop() {}

unsigned GstRecorder::stopAndWait()
{
    return 0;
}

void GstRecorder::pause() {}

void GstRecorder::resume() {}

// From the event loop, as an answer of the recorder would come.
void GstRecorder::requestSnapshot(std::function<void(const QString &)> done)
{
    QTimer::singleShot(0, this, [done = std::move(done)] {
        if (done)
            done(QString());
    });
}
