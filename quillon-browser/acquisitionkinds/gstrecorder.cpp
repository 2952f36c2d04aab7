/*
 * Runs an external recorder process and steers it over a local socket. Construction opens the
 * channel, then starts the program with the channel's name and secret in its environment;
 * processNewConnection takes over the client once the server hands it in. Commands and clicks go
 * out as lines, while frame marks, snapshot replies, the duration and errors come back through
 * proceessData. The flags stopRequested, finished and failed decide which later events still
 * count, so an exit after a stop or a duration is not reported as a failure. stopAndWait ends the
 * recording and blocks in a nested event loop until the recorder answers, exits or runs out of
 * time.
 */
#include "acquisitionkinds/gstrecorder.h"

#include "acquisitionkinds/recorderipcserver.h"
#include "process/startup/configuration.h"

#include "foundation/childprocessenvironment.h"
#include "foundation/filesystemutil.h"
#include "foundation/toolprocess.h"
#include "screencapture/screencapturesettings.h"
#include "session/localchannelname.h"
#include "session/recorderchannelvariables.h"
#include "session/storage.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QMouseEvent>
#include <QProcess>
#include <QRandomGenerator>
#include <QScreen>
#include <QTimer>
#include <QUuid>
#include <QWindow>

#include <openssl/crypto.h>

#include <cmath>
#include <limits>
#include <utility>

namespace {

constexpr int WebCanvasWidth = 1980;
constexpr int AuthTimeoutMs = 5000;
constexpr int SnapshotTimeoutMs = 10000;
// Bounds the wait for the recorder's answer to stop; the two grace periods below begin after it,
// when the process itself has to go.
constexpr int StopTimeoutMs = 12000;
constexpr int ExitGraceMs = 1500;
constexpr int TerminateGraceMs = 1000;
// The end of a recorder that has exited reaches its channel at once; the bound
// is for a channel some child of it still holds open.
constexpr int DrainMs = 1000;
const QString ProgramName = QStringLiteral("sablonet-recorder");

// The picture size and scale factor handed to the recorder on its command line.
struct Canvas
{
    int width = 0;
    int height = 0;
    double scale = 1;
};

// Eight 32-bit words give 32 random bytes, returned as 64 hex digits so that the secret can travel
// in an environment variable. OPENSSL_cleanse is used on the words because a plain memset before
// return may be optimised away.
QByteArray freshSecret()
{
    quint32 words[8];
    QRandomGenerator::system()->fillRange(words);
    QByteArray secret = QByteArray(reinterpret_cast<const char *>(words), sizeof words).toHex();
    OPENSSL_cleanse(words, sizeof words);
    return secret;
}

// An odd size grows to the next even one; never below 2.
int evenSize(int size)
{
    return std::max(2, size + size % 2);
}

// Fixes the width and scales the height to keep the screen's proportions. A 1920 by 1080 screen
// gives 1980 / 1920 = 1.03125 and a height of 1113.75, cut to 1113. The screen width must not be
// zero.
Canvas webCanvas(const QRect &screen)
{
    const double factor = double(WebCanvasWidth) / screen.width();
    const int height = int(screen.height() * factor);
    return {WebCanvasWidth, height, factor};
}

// Clamps before the cast, since converting a double outside int's range is undefined. Halves round
// away from zero: 10.5 gives 11 and -10.5 gives -11.
int roundedCoordinate(double value)
{
    const double rounded = std::round(value);
    return int(std::clamp(rounded, double(std::numeric_limits<int>::min()),
                          double(std::numeric_limits<int>::max())));
}

} // namespace

GstRecorder::GstRecorder(Storage *storage, Configuration *configuration, const QString &target,
                         int x, int y, QScreen *screen, QWindow *window, QObject *parent)
    : QObject(parent)
    , recordedWindow(window)
{
    // The screen is chosen in order: the one given, the window's, the primary one. It can still be
    // null when there is no screen at all, and start then falls back to a fixed rectangle.
    if (!screen && window)
        screen = window->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    start(storage, configuration, target, x, y, screen);
}

GstRecorder::~GstRecorder()
{
    // The application object may already be gone when the recorder is destroyed at exit. Removing
    // a filter that was never installed does nothing.
    if (QCoreApplication *application = QCoreApplication::instance())
        application->removeEventFilter(this);
}

void GstRecorder::start(Storage *storage, Configuration *configuration, const QString &target,
                        int x, int y, QScreen *screen)
{
    const QRect screenRect = screen ? screen->geometry() : QRect(0, 0, WebCanvasWidth, 1080);
    Canvas canvas = webCanvas(screenRect);
    qDebug() << "scalee" << canvas.scale << WebCanvasWidth << canvas.height << screenRect
             << (screen ? screen->devicePixelRatio() : 1.0);
    const ScreenCaptureSettings settings =
        ScreenCaptureSettings::fromEnvironment(QProcessEnvironment::systemEnvironment());
    QString captureTarget = target;
    // Without a capture mode in the environment the caller's target and the scaled canvas stand,
    // and clicks are observed through the application-wide filter. With one, the settings replace
    // target and size, the scale is 1, and no filter is installed.
    if (settings.mode.isEmpty()) {
        QCoreApplication::instance()->installEventFilter(this);
    } else {
        const QRect capture = settings.captureRect();
        canvas = {evenSize(capture.width()), evenSize(capture.height()), 1};
        recordedWindow = nullptr;
        captureTarget = QString::number(settings.target);
    }
    qDebug() << "FFmpegRecorder";

    // Handed nothing of the browser's but its standard streams.
    recorderProcess = new ToolProcess(this);
    // Nothing here reads the recorder's output; its reports arrive over the control channel
    // instead.
    recorderProcess->setStandardOutputFile(QProcess::nullDevice(), QIODevice::Truncate);
    recorderProcess->setStandardErrorFile(QProcess::nullDevice(), QIODevice::Truncate);
    connect(recorderProcess, &QProcess::errorOccurred, this,
            [this](QProcess::ProcessError error) { onProcessError(int(error)); });
    connect(recorderProcess, &QProcess::finished, this,
            [this](int code, QProcess::ExitStatus status) {
                onProcessFinished(code, int(status));
            });

    // Beside the browser, never from PATH.
    const QString program = QCoreApplication::applicationDirPath() + QLatin1Char('/')
                            + ProgramName;
    // The recorder receives these by position. A missing storage or configuration therefore passes
    // an empty string rather than dropping the argument, which would shift those after it.
    const QStringList arguments{FileSystemUtil::AppDataDir + QStringLiteral("/log"),
                                configuration ? configuration->windowCaptureCommand : QString(),
                                storage ? storage->MultiVideoPath() : QString(),
                                captureTarget,
                                QString::number(x),
                                QString::number(y),
                                QString::number(canvas.width),
                                QString::number(canvas.height),
                                QString::number(canvas.scale, 'g', 6),
                                configuration ? configuration->audioDevice : QString()};
    qDebug() << program << arguments;

    // A fresh UUID for each recorder keeps two running at once from claiming the same channel
    // name.
    const QString serverName = QStringLiteral("sablonet-recorder-")
                               + QUuid::createUuid().toString(QUuid::WithoutBraces);
    QByteArray secret = freshSecret();
    ipcServer = new RecorderIpcServer(
        secret, [this](QLocalSocket *client) { processNewConnection(client); }, this,
        AuthTimeoutMs);
    QString error;
    const QString socketPath = LocalChannelName::resolve(serverName, &error);
    // Listening has to succeed before the process starts, so that the recorder finds the channel
    // however early it connects.
    if (!socketPath.isEmpty() && ipcServer->listen(socketPath)) {
        // The recorder needs neither the session's secrets nor the key log.
        QProcessEnvironment environment = ChildProcessEnvironment::sanitized();
        // The recorder gets the short name, not the resolved socket path. The secret goes through
        // the environment because the arguments are written to the debug log above.
        environment.insert(QString::fromLatin1(RecorderChannelVariables::server), serverName);
        environment.insert(QString::fromLatin1(RecorderChannelVariables::secret),
                           QString::fromLatin1(secret));
        recorderProcess->setProcessEnvironment(environment);
        recorderProcess->start(program, arguments, QIODevice::ReadWrite);
    } else {
        if (error.isEmpty())
            error = ipcServer->errorString();
        // start runs inside the constructor, when nobody can be connected to recordingFailed yet.
        // The zero timer delays the report until control is back in the event loop.
        QTimer::singleShot(0, this, [this, error] {
            fail(QStringLiteral("control channel could not start: %1").arg(error));
        });
    }
    OPENSSL_cleanse(secret.data(), size_t(secret.size()));
}

bool GstRecorder::eventFilter(QObject *watched, QEvent *event)
{
    // Qt delivers the second press of a double click as MouseButtonDblClick, so watching presses
    // alone would lose it.
    if (event->type() == QEvent::MouseButtonPress
        || event->type() == QEvent::MouseButtonDblClick) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // A press reaches the window and then its item: the copy is dropped as
        // a duplicate by time and place.
        if (mouse->button() != Qt::NoButton)
            forwardClick(mouse->globalPosition());
    }
    // The event is passed on unconsumed; recording must not change how the application reacts to a
    // click.
    return QObject::eventFilter(watched, event);
}

void GstRecorder::forwardClick(const QPointF &p)
{
    // With a recorded window, clicks outside it are ignored; without one, each press the
    // application sees goes on to the duplicate test.
    if (recordedWindow
        && !recordedWindow->geometry().contains(QPoint(roundedCoordinate(p.x()),
                                                       roundedCoordinate(p.y()))))
        return;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // A press at 1000 ms on (100, 100) followed by one at 1010 ms on (100.5, 100) counts once; the
    // same press at 1050 ms is sent again. A dropped copy does not renew the stored time, so the
    // 50 ms run from the last click sent.
    if (lastClickMs > 0 && now - lastClickMs < 50 && std::abs(p.x() - lastClickPosition.x()) < 2
        && std::abs(p.y() - lastClickPosition.y()) < 2)
        return;
    lastClickMs = now;
    lastClickPosition = p;
    // The pair -1, -1 stands for no position within a window.
    QPointF normalized(-1, -1);
    if (recordedWindow) {
        const QRectF geometry(recordedWindow->geometry());
        // The earlier test used rounded coordinates, this one the exact ones. With the left edge
        // at 200, a click at 199.6 rounds to 200 and is accepted, but lies outside here and keeps
        // -1, -1. With a width of 800, a click at 600 gives (600 - 200) / 800 = 0.5.
        if (geometry.isValid() && geometry.contains(p))
            normalized = QPointF((p.x() - geometry.left()) / geometry.width(),
                                 (p.y() - geometry.top()) / geometry.height());
    }
    sendClick(p, normalized, now);
}

void GstRecorder::sendClick(const QPointF &p, const QPointF &normalized, qint64 timestampMs)
{
    // Clicks made before the recorder has connected are dropped, not queued.
    if (!controlSocket)
        return;
    // Global position, position within the window as a fraction, then time, for example
    // click|600.000|450.000|0.500000|0.500000|1000.
    const QString line = QStringLiteral("click|%1|%2|%3|%4|%5\n")
                             .arg(p.x(), 0, 'f', 3)
                             .arg(p.y(), 0, 'f', 3)
                             .arg(normalized.x(), 0, 'f', 6)
                             .arg(normalized.y(), 0, 'f', 6)
                             .arg(timestampMs);
    controlSocket->write(line.toUtf8());
    controlSocket->flush();
    qDebug() << "recorder click sent"
             << "global" << p << "normalized" << normalized << "timestamp" << timestampMs;
}

void GstRecorder::requestSnapshot(std::function<void(const QString &)> done)
{
    // One snapshot runs at a time. A refused request calls done with an empty path before this
    // method returns, so the caller must be ready for an immediate answer.
    if (!controlSocket || stopRequested || failed || snapshotCallback) {
        done(QString());
        return;
    }
    const QByteArray id = QUuid::createUuid().toString(QUuid::Id128).toLatin1();
    // Id and callback are stored before the command is written, so that a reply always finds the
    // request it belongs to.
    pendingSnapshotId = id;
    snapshotCallback = std::move(done);
    controlSocket->write(QByteArrayLiteral("snapshot|") + id + '\n');
    controlSocket->flush();
    // The timer is never cancelled. It compares its own id instead, so one left over from a
    // finished request cannot end a newer one.
    QTimer::singleShot(SnapshotTimeoutMs, this, [this, id] {
        if (pendingSnapshotId == id)
            completeSnapshot(false);
    });
}

// The single exit for a pending snapshot, reached on a reply, timeout, stop, failure or duration.
// With nothing pending it does nothing, so those paths may call it freely.
void GstRecorder::completeSnapshot(bool ok)
{
    if (!snapshotCallback)
        return;
    const QString path = snapshotPath(pendingSnapshotId);
    // The path is worked out before the id is cleared, and both members are emptied before the
    // callback runs. The callback may thus request the next snapshot at once without being refused
    // or having its state overwritten.
    const std::function<void(const QString &)> done = std::exchange(snapshotCallback, nullptr);
    pendingSnapshotId.clear();
    if (ok) {
        done(path);
        return;
    }
    // A failed or late snapshot may have left a partial picture behind. On success the file stays
    // and is the callback's to deal with.
    if (!path.isEmpty())
        QFile::remove(path);
    done(QString());
}

QString GstRecorder::snapshotPath(const QByteArray &id)
{
    // Ids also arrive from the channel, and handleSnapshotReply deletes the file at the resulting
    // path, so an id that fails the check gives no path. The snapshot command carries the id
    // alone, which makes this file name part of the agreement with the recorder.
    if (!isValidSnapshotId(id))
        return QString();
    return QDir::temp().filePath(
        QStringLiteral("sablonet-screen-snapshot-%1.png").arg(QString::fromLatin1(id)));
}

void GstRecorder::processNewConnection(QLocalSocket *client)
{
    controlSocket = client;
    // Connected by name at run time: renaming proceessData without changing this string still
    // compiles but leaves the channel unread.
    connect(client, SIGNAL(readyRead()), this, SLOT(proceessData()));
    connect(client, &QLocalSocket::disconnected, this, [this] {
        // Reads what is left before the socket is forgotten. If that includes the duration,
        // finished is set and the fail below has no effect.
        proceessData();
        controlSocket = nullptr;
        fail(QStringLiteral("authenticated control channel disconnected"));
    });
    // A stop requested before the recorder connected had no socket to go to, so it is sent now.
    if (stopRequested)
        sendControlCommand(QStringLiteral("stop"));
    // Bytes that came in before the connection above was made would not raise readyRead for it.
    if (client->bytesAvailable() > 0)
        proceessData();
}

void GstRecorder::drainControlChannel()
{
    // Reading may report the channel's end, which forgets it.
    while (controlSocket && controlSocket->state() == QLocalSocket::ConnectedState
           && controlSocket->waitForReadyRead(DrainMs)) {
    }
    // Picks up bytes already buffered when the loop ended. DrainMs bounds each single wait, not
    // the whole drain, because every arrival starts a new one.
    proceessData();
}

void GstRecorder::proceessData()
{
    if (!controlSocket)
        return;
    receiveBuffer.append(controlSocket->readAll());
    while (!receiveBuffer.isEmpty()) {
        // A frame mark is a bare 1 with no line end; everything else is a line. The bytes
        // 11{"duration":5000} plus a newline give two frameCome signals and then one message, so
        // no line may begin with 1.
        if (receiveBuffer.startsWith('1')) {
            receiveBuffer.remove(0, 1);
            emit frameCome();
            continue;
        }
        const qsizetype end = receiveBuffer.indexOf('\n');
        // An incomplete line stays in receiveBuffer until its remainder arrives.
        if (end < 0)
            return;
        const QByteArray line = receiveBuffer.left(end).trimmed();
        // Removed before it is handled, so that a nested call to this method does not see the same
        // line twice.
        receiveBuffer.remove(0, end + 1);
        handleLine(line);
    }
}

void GstRecorder::handleLine(const QByteArray &line)
{
    if (line.isEmpty())
        return;
    if (line.startsWith("snapshot|")) {
        handleSnapshotReply(line.split('|'));
        return;
    }
    // Text that is not a JSON object parses to an empty one and is ignored. A duration takes
    // precedence when a message has both keys.
    const QJsonObject message = QJsonDocument::fromJson(line).object();
    if (message.contains(QLatin1String("duration")))
        handleDuration(message.value(QLatin1String("duration")));
    else if (message.value(QLatin1String("error")).isString())
        fail(message.value(QLatin1String("error")).toString());
}

void GstRecorder::handleSnapshotReply(const QList<QByteArray> &fields)
{
    if (fields.size() != 3)
        return;
    if (!pendingSnapshotId.isEmpty() && fields.at(1) == pendingSnapshotId) {
        // A reply has the form snapshot|id|ok; a third field other than ok counts as failure and
        // the picture is removed.
        completeSnapshot(fields.at(2) == "ok");
        return;
    }
    // A late reply: the request it answers has ended, its picture is nobody's.
    const QString stale = snapshotPath(fields.at(1));
    if (!stale.isEmpty())
        QFile::remove(stale);
}

void GstRecorder::handleDuration(const QJsonValue &duration)
{
    const double value = duration.toDouble();
    // Accepts whole numbers within int's range: 5000 is kept, while 12.5 or the string "5000"
    // gives 0. The recording counts as finished either way.
    const bool integral = duration.isDouble() && std::floor(value) == value
                          && value >= std::numeric_limits<int>::min()
                          && value <= std::numeric_limits<int>::max();
    durationMs = integral ? int(value) : 0;
    // Set before the exit command, because the process exit and disconnect that follow reach fail,
    // which this flag silences.
    finished = true;
    completeSnapshot(false);
    sendControlCommand(QStringLiteral("exit"));
    emit recordingFinished();
}

void GstRecorder::sendControlCommand(const QString &action)
{
    if (!controlSocket)
        return;
    const QJsonObject command{{QStringLiteral("action"), action}};
    // Compact JSON contains no line break, so the newline marks the end of the command, as in
    // {"action":"stop"}.
    controlSocket->write(QJsonDocument(command).toJson(QJsonDocument::Compact) + '\n');
    controlSocket->flush();
}

void GstRecorder::pause()
{
    sendControlCommand(QStringLiteral("pause"));
}

void GstRecorder::resume()
{
    // The word sent is unpause, not the method's name.
    sendControlCommand(QStringLiteral("unpause"));
}

void GstRecorder::connectReports(QObject *context, std::function<void()> firstFrame,
                                 std::function<void()> failed)
{
    // These connections end with context. They are not single-shot, so firstFrame runs on every
    // frameCome. Here failed means the parameter, not the member.
    connect(this, &GstRecorder::frameCome, context, std::move(firstFrame));
    connect(this, &GstRecorder::recordingFailed, context, std::move(failed));
}

void GstRecorder::stop()
{
    if (stopRequested)
        return;
    // Set first, so that a snapshot callback run on the next line cannot start another request,
    // and so that the recorder's exit is no longer reported by fail.
    stopRequested = true;
    completeSnapshot(false);
    sendControlCommand(QStringLiteral("stop"));
}

void GstRecorder::fail(const QString &reason)
{
    // At most one recordingFailed is emitted, and none after a stop or a received duration. A
    // process error, exit and disconnect often come together; the first one supplies the reason.
    if (failed || finished || stopRequested)
        return;
    failed = true;
    completeSnapshot(false);
    qWarning().noquote() << "Recorder failed before first frame:" << reason;
    emit recordingFailed();
}

void GstRecorder::onProcessError(int error)
{
    // The process pointer is null after stopAndWait.
    const QString text = recorderProcess ? recorderProcess->errorString() : QString();
    fail(QStringLiteral("process error %1: %2").arg(error).arg(text));
}

void GstRecorder::onProcessFinished(int exitCode, int exitStatus)
{
    // What the recorder said before it went says why better than its exit code;
    // the exit may be reported before its last words are read.
    drainControlChannel();
    if (stopRequested && !finished)
        qWarning() << "Recorder exited before finalization acknowledgement"
                   << "exit code" << exitCode << "exit status" << exitStatus;
    fail(QStringLiteral("process exited with code %1 status %2").arg(exitCode).arg(exitStatus));
}

int GstRecorder::stopAndWait()
{
    const bool running = recorderProcess && recorderProcess->state() != QProcess::NotRunning;
    // Also the way out of a repeated call, since recorderProcess is null by then. The duration is
    // whatever was last received.
    if (!running)
        return durationMs;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    bool timedOut = false;
    bool acknowledged = false;
    // start connected its own handler for this signal earlier, so that one runs first and drains
    // the channel. A duration found there still sets acknowledged before the loop quits.
    connect(recorderProcess, &QProcess::finished, &loop, &QEventLoop::quit);
    connect(this, &GstRecorder::recordingFinished, &loop, [&] {
        acknowledged = true;
        loop.quit();
    });
    connect(&timer, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        loop.quit();
    });
    // Called after the connections are made, so that a duration arriving while it runs is not
    // missed.
    stop();
    // The duration may have come already. Its signal will not be repeated, and waiting for it
    // could cost the full timeout.
    if (finished) {
        acknowledged = true;
    } else {
        timer.start(StopTimeoutMs);
        loop.exec();
        timer.stop();
    }
    endProcess(acknowledged, timedOut);
    // Closed after the process has ended, which leaves the channel open for its last report.
    ipcServer->close();
    recorderProcess->deleteLater();
    recorderProcess = nullptr;
    qDebug() << "reco stopped"
             << "duration" << durationMs << "timed out" << timedOut << "acknowledged"
             << acknowledged;
    return durationMs;
}

void GstRecorder::endProcess(bool acknowledged, bool timedOut)
{
    // If neither flag is set, the recorder exited on its own and nothing is left to end. After an
    // acknowledgement the waits add up to at most 1500 + 1000 + 1000 ms; after a timeout, to twice
    // 1500 ms on top of the 12 seconds already spent.
    if (acknowledged) {
        if (recorderProcess->waitForFinished(ExitGraceMs))
            return;
        qWarning() << "Recorder finalized but did not exit promptly; terminating child process.";
        terminateProcess(
            TerminateGraceMs,
            "Recorder did not terminate cleanly after finalization; killing process.");
    } else if (timedOut) {
        qWarning() << "Recorder did not stop within" << StopTimeoutMs
                   << "ms; terminating so the session can close.";
        terminateProcess(ExitGraceMs, "Recorder did not terminate cleanly; killing process.");
    }
}

void GstRecorder::terminateProcess(int graceMs, const char *killWarning)
{
    // terminate is a request the program may ignore, kill is not. The same grace period applies to
    // both waits, and the last one lets QProcess collect the exit before the object is deleted.
    recorderProcess->terminate();
    if (recorderProcess->waitForFinished(graceMs))
        return;
    qWarning() << killWarning;
    recorderProcess->kill();
    recorderProcess->waitForFinished(graceMs);
}
