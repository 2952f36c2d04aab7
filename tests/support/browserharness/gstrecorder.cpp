#include "acquisitionkinds/gstrecorder.h"

#include "browserharness.h"

#include <QDir>
#include <QHash>
#include <QPointer>
#include <QTemporaryFile>
#include <QTimer>

#include <utility>

namespace {

// What one recorder stand-in is doing; the program's header has no room for it.
struct RecorderState
{
    bool stopped = false;
    std::function<void(const QString &)> pendingSnapshot;
};

QHash<const GstRecorder *, RecorderState> &states()
{
    static QHash<const GstRecorder *, RecorderState> recorders;
    return recorders;
}

// A new file in the temporary folder, as the recorder leaves its frames;
// empty when there is nothing to write or it could not be written.
QString writeSnapshot(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return QString();
    QTemporaryFile file(QDir::temp().filePath(QStringLiteral("harness-snapshot-XXXXXX.png")));
    file.setAutoRemove(false);
    if (!file.open() || file.write(bytes) != bytes.size())
        return QString();
    BrowserHarness::instance().snapshotFiles.append(file.fileName());
    return file.fileName();
}

void answer(const GstRecorder *recorder, const QString &path)
{
    const std::function<void(const QString &)> done =
        std::exchange(states()[recorder].pendingSnapshot, nullptr);
    if (done)
        done(path);
}

} // namespace

// Arguments: the window id and the origin of the captured screen.
GstRecorder::GstRecorder(Storage *, Configuration *, const QString &windowId, int x, int y,
                         QScreen *, QWindow *, QObject *parent)
    : QObject(parent)
{
    BrowserHarness &harness = BrowserHarness::instance();
    harness.screenRecorders.append(this);
    harness.record(QStringLiteral("GstRecorder"),
                   {windowId, QString::number(x), QString::number(y)});
    states().insert(this, RecorderState());
    // As the real recorder's child process: its answer comes from the event loop.
    const BrowserHarness::RecorderStart start = harness.recorderStart;
    QTimer::singleShot(0, this, [this, start] {
        if (start == BrowserHarness::RecorderStart::FirstFrame)
            emit frameCome();
        else if (start == BrowserHarness::RecorderStart::Failure)
            emit recordingFailed();
    });
}

GstRecorder::~GstRecorder()
{
    states().remove(this);
}

void GstRecorder::stop()
{
    ++BrowserHarness::instance().recorderStops;
    states()[this].stopped = true;
    answer(this, QString());
}

int GstRecorder::stopAndWait()
{
    BrowserHarness &harness = BrowserHarness::instance();
    ++harness.recorderStopAndWaits;
    states()[this].stopped = true;
    answer(this, QString());
    return harness.recordedDuration;
}

// The stand-in has no channel and forwards no click.
bool GstRecorder::eventFilter(QObject *watched, QEvent *event)
{
    return QObject::eventFilter(watched, event);
}

void GstRecorder::processNewConnection(QLocalSocket *) {}

void GstRecorder::proceessData() {}

void GstRecorder::pause()
{
    BrowserHarness::instance().record(QStringLiteral("GstRecorder::pause"));
}

void GstRecorder::resume()
{
    BrowserHarness::instance().record(QStringLiteral("GstRecorder::resume"));
}

void GstRecorder::requestSnapshot(std::function<void(const QString &)> done)
{
    BrowserHarness &harness = BrowserHarness::instance();
    harness.record(QStringLiteral("GstRecorder::requestSnapshot"));
    RecorderState &state = states()[this];
    if (state.stopped || state.pendingSnapshot) {
        QTimer::singleShot(0, this, [done = std::move(done)] { done(QString()); });
        return;
    }
    state.pendingSnapshot = std::move(done);
    const QByteArray bytes = harness.snapshotBytes;
    QTimer::singleShot(harness.snapshotDelayMs, this, [this, bytes] {
        // A stop may have failed it meanwhile.
        if (states()[this].pendingSnapshot)
            answer(this, writeSnapshot(bytes));
    });
}
