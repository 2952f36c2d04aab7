/*
 * Plays a screen recorder with event loop timers. Construction schedules the start report, so
 * connectReports has to be called before the loop next runs. A snapshot request parks its callback
 * until a timer writes the harness's bytes to a file, or until a stop answers it with an empty
 * path. One request can be pending at a time, and after a stop new ones fail.
 */
#include "recordingrecorderclient.h"

#include "browserharness.h"

#include <QDir>
#include <QTemporaryFile>
#include <QTimer>

#include <utility>

namespace {

// A new file in the temporary folder, as the recorder leaves its frames;
// empty when there is nothing to write or it could not be written.
QString writeSnapshot(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return QString();
    QTemporaryFile file(QDir::temp().filePath(QStringLiteral("harness-snapshot-XXXXXX.png")));
    // The file must outlive this local object, since the receiver opens it by path later; its name
    // is kept in snapshotFiles.
    file.setAutoRemove(false);
    if (!file.open() || file.write(bytes) != bytes.size())
        return QString();
    BrowserHarness::instance().snapshotFiles.append(file.fileName());
    return file.fileName();
}

} // namespace

RecordingRecorderClient::RecordingRecorderClient(const QString &target, int x, int y,
                                                 QObject *parent)
    : QObject(parent)
{
    BrowserHarness &harness = BrowserHarness::instance();
    harness.screenRecorders.append(this);
    harness.record(QStringLiteral("GstRecorder"),
                   {target, QString::number(x), QString::number(y)});
    // As the recorder program's first answer: from the event loop.
    const BrowserHarness::RecorderStart start = harness.recorderStart;
    // The start kind is captured by value, so changing recorderStart after construction affects
    // only recorders created later. With a kind other than the two tested, no signal is sent.
    // Passing this as context cancels the timer if the client is destroyed.
    QTimer::singleShot(0, this, [this, start] {
        if (start == BrowserHarness::RecorderStart::FirstFrame)
            emit frameCome();
        else if (start == BrowserHarness::RecorderStart::Failure)
            emit recordingFailed();
    });
}

void RecordingRecorderClient::connectReports(QObject *context, std::function<void()> firstFrame,
                                             std::function<void()> failed)
{
    // With context as the receiver, Qt ends both connections when that object is destroyed, so the
    // callbacks are not run after it.
    connect(this, &RecordingRecorderClient::frameCome, context, std::move(firstFrame));
    connect(this, &RecordingRecorderClient::recordingFailed, context, std::move(failed));
}

void RecordingRecorderClient::stop()
{
    ++BrowserHarness::instance().recorderStops;
    markStopped();
}

int RecordingRecorderClient::stopAndWait()
{
    BrowserHarness &harness = BrowserHarness::instance();
    ++harness.recorderStopAndWaits;
    // A pending snapshot's callback runs inside this call, before the duration is returned.
    markStopped();
    return harness.recordedDuration;
}

void RecordingRecorderClient::pause()
{
    BrowserHarness::instance().record(QStringLiteral("GstRecorder::pause"));
}

void RecordingRecorderClient::resume()
{
    BrowserHarness::instance().record(QStringLiteral("GstRecorder::resume"));
}

void RecordingRecorderClient::requestSnapshot(std::function<void(const QString &)> done)
{
    BrowserHarness &harness = BrowserHarness::instance();
    harness.record(QStringLiteral("GstRecorder::requestSnapshot"));
    // A refusal is also delivered from the event loop, so done does not run inside this call. If A
    // and then B are requested before the loop runs, B gets an empty path and A keeps its place.
    if (m_stopped || m_pendingSnapshot) {
        QTimer::singleShot(0, this, [done = std::move(done)] { done(QString()); });
        return;
    }
    m_pendingSnapshot = std::move(done);
    // Copied now, so a later change to snapshotBytes applies to the next request and not to this
    // one.
    const QByteArray bytes = harness.snapshotBytes;
    QTimer::singleShot(0, this, [this, bytes] {
        // A stop may have failed it meanwhile.
        if (m_pendingSnapshot)
            answer(writeSnapshot(bytes));
    });
}

void RecordingRecorderClient::markStopped()
{
    // Set before the pending callback runs, so a new snapshot requested from within that callback
    // is refused.
    m_stopped = true;
    answer(QString());
}

void RecordingRecorderClient::answer(const QString &path)
{
    // The member is emptied before the call, so a callback runs once and may itself request
    // another snapshot. With nothing pending, this does nothing.
    if (const std::function<void(const QString &)> done = std::exchange(m_pendingSnapshot, {}))
        done(path);
}
