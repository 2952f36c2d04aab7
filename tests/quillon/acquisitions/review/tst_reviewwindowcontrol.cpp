/*
 * Drives ReviewWindowControl with a real child process and real local sockets. A launch goes
 * through prepareLaunch(), which puts the server name into the environment, and that environment
 * must then be given to the process before it starts. requestClose() sends the close line to the
 * connected client or leaves the time-out to kill the process, and the end of the process ends the
 * review. The tests follow this through active(), closing(), the number of changed() signals, the
 * exit status of the client and the socket file on disk.
 */
#include "acquisitions/review/reviewwindowcontrol.h"

#include "session/localchannelname.h"

#include "logcapture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <utility>

#include <unistd.h>

namespace {

// An upper limit that a passing run does not use up. It has to cover what remains of the control's
// close time-out, since one test waits for the kill with it.
constexpr int ExitWaitMs = 20000;

} // namespace

// The close channel between the case manager and a review browser, with a
// client process of the test's own in the browser's place.
class TestReviewWindowControl : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void closeLineEndsConnectedReview_data();
    void closeLineEndsConnectedReview();
    void unconnectedReviewKilledAfterTimeout();
    void reviewEndingWhileClosingIsNotKilled();
    void launchWhileRunningLeavesChannel();
    void acquisitionAfterReviewHasNoServer();
    void secondConnectionRefused();
    void unavailableChannelFallsBack();
    void failedStartEndsReview();

private:
    // Prepares a review launch and starts the client with its environment.
    void startReview(const QStringList &arguments);
    QByteArray waitForOutput(const QByteArray &text);

    // The control is given a raw pointer to this process, so the process is created before it and
    // dropped after it.
    std::unique_ptr<QProcess> m_process;
    std::unique_ptr<ReviewWindowControl> m_control;
    // Starts as a copy of the test's own environment; prepareLaunch() adds or removes the server
    // name in it.
    QProcessEnvironment m_environment;
    // Everything the client has printed so far. Reading drains the process's buffer, so the text
    // is gathered here for checks made later.
    QByteArray m_output;
};

void TestReviewWindowControl::init()
{
    m_process = std::make_unique<QProcess>();
    m_control = std::make_unique<ReviewWindowControl>(m_process.get(),
                                                      ReviewWindowControl::DefaultCloseTimeoutMs);
    m_environment = QProcessEnvironment::systemEnvironment();
    m_output.clear();
    connect(m_process.get(), &QProcess::readyReadStandardOutput, this,
            [this] { m_output += m_process->readAllStandardOutput(); });
}

void TestReviewWindowControl::cleanup()
{
    // A test that failed halfway may leave its client running. It is killed and waited for while
    // the control still exists.
    if (m_process->state() != QProcess::NotRunning) {
        m_process->kill();
        m_process->waitForFinished();
    }
    m_control.reset();
    m_process.reset();
}

void TestReviewWindowControl::startReview(const QStringList &arguments)
{
    // Must come before the environment is handed over: the process gets a copy, and a name added
    // afterwards would not reach the client.
    m_control->prepareLaunch(m_environment, true);
    m_process->setProcessEnvironment(m_environment);
    m_process->start(REVIEW_CLOSE_CLIENT_PATH, arguments);
    QVERIFY(m_process->waitForStarted());
}

QByteArray TestReviewWindowControl::waitForOutput(const QByteArray &text)
{
    QSignalSpy output(m_process.get(), &QProcess::readyReadStandardOutput);
    // The collected text is checked first because the client may have printed it before the spy
    // existed. The slot connected in init() runs ahead of the spy's, so m_output is up to date
    // when wait() returns. The limit applies to each piece of output; after it the text so far is
    // returned, and the caller's check decides.
    while (!m_output.contains(text) && output.wait(ExitWaitMs)) {
    }
    return m_output;
}

void TestReviewWindowControl::closeLineEndsConnectedReview_data()
{
    QTest::addColumn<bool>("requestFirst");
    // A runtime folder too long for a socket's address (106 bytes) below it.
    QTest::addColumn<bool>("longRuntime");
    QTest::newRow("connected before the request") << false << false;
    QTest::newRow("request before the connection") << true << false;
    QTest::newRow("long runtime folder") << false << true;
}

// The line reaches the browser once, whenever it connects, and the review ends
// by itself well before the time-out.
void TestReviewWindowControl::closeLineEndsConnectedReview()
{
    QFETCH(bool, requestFirst);
    QFETCH(bool, longRuntime);
    QTemporaryDir runtimeParent;
    const QByteArray previousRuntime = qgetenv("XDG_RUNTIME_DIR");
    const QByteArray previousTemp = qgetenv("TMPDIR");
    const auto restoreRuntime = qScopeGuard([&] {
        qputenv("XDG_RUNTIME_DIR", previousRuntime);
        qputenv("TMPDIR", previousTemp);
    });
    // The short folder, in a temporary folder of the case's own short enough for it.
    QTemporaryDir temp(QStringLiteral("/tmp/rwc-XXXXXX"));
    QVERIFY(temp.isValid());
    const QString shortFolder = temp.filePath(LocalChannelName::FolderName + QLatin1Char('-')
                                              + QString::number(::geteuid()));
    if (longRuntime) {
        // The 80 letters and a server name of 52 characters ("sablonet-review-" plus 36) already
        // come to 132, past the 106 bytes a socket address can hold, whatever the parent folder
        // is.
        const QString runtime = runtimeParent.filePath(QString(80, QLatin1Char('r')));
        QVERIFY(QDir().mkdir(runtime));
        // The XDG specification demands a runtime folder only its owner can access, so the length
        // stays the one unusual thing about this folder.
        QVERIFY(QFile::setPermissions(runtime,
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        // Set on both sides: in this process, where the control resolves the name, and in the
        // client's environment, which init() copied earlier. If only one were changed, the two
        // would resolve the same name to different paths.
        for (const auto &[variable, value] :
             {std::pair("XDG_RUNTIME_DIR", runtime), std::pair("TMPDIR", temp.path())}) {
            qputenv(variable, QFile::encodeName(value));
            m_environment.insert(QString::fromLatin1(variable), value);
        }
    }
    // Created before the launch, so it counts all three steps: 1 once the review is active, 2 once
    // closing is requested, 3 once the process has ended.
    QSignalSpy changed(m_control.get(), &ReviewWindowControl::changed);
    startReview(requestFirst ? QStringList{"--connect-on-stdin"} : QStringList{});
    QVERIFY(m_control->active());
    QCOMPARE(changed.count(), 1);
    const QString name = m_environment.value(ReviewWindowControl::ServerVariable);
    // The browser is handed the name and resolves it as the control did.
    QVERIFY2(QRegularExpression("^sablonet-review-[0-9a-f-]{36}$").match(name).hasMatch(),
             qPrintable(name));
    const QFileInfo channel(LocalChannelName::resolve(name));
    // Compares two truths: the short folder is used exactly when the runtime folder is too long,
    // and not otherwise.
    QCOMPARE(channel.path() == shortFolder, longRuntime);
    QVERIFY(QFile::encodeName(channel.filePath()).size() <= LocalChannelName::MaxPathBytes);
    const QFileInfo folder(channel.path());
    QCOMPARE(folder.ownerId(), ::geteuid());
    // Qt reports the current user's rights in separate User flags that repeat the owner's here.
    // They are masked out, and what remains must be the owner's full access with nothing for group
    // or others.
    QCOMPARE(folder.permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
             QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    if (requestFirst) {
        // The client is still waiting for a line on stdin, so there is no connection yet and the
        // control has to hold the close line until one is made.
        m_control->requestClose();
        m_process->write("connect\n");
    } else {
        QVERIFY(waitForOutput("connected").contains("connected"));
        m_control->requestClose();
    }
    QVERIFY(m_control->closing());
    QCOMPARE(changed.count(), 2);
    QSignalSpy finished(m_process.get(), &QProcess::finished);
    QVERIFY(finished.wait(ExitWaitMs));
    m_output += m_process->readAllStandardOutput();
    // The client's exit() call does not leave its reading loop, so a second close line already in
    // its buffer would be printed too and counted here.
    QCOMPARE(m_output.count("close\n"), 1);
    QCOMPARE(m_process->exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_process->exitCode(), 0);
    QVERIFY(!m_control->active());
    QVERIFY(!m_control->closing());
    QCOMPARE(changed.count(), 3);
    // The socket file goes with the review, so ended reviews do not pile up in the channel folder.
    QVERIFY(!QFile::exists(channel.filePath()));
}

// A browser that never connects is killed the time-out after the first
// request; pressing the button again neither signals nor restarts the wait.
void TestReviewWindowControl::unconnectedReviewKilledAfterTimeout()
{
    LogCapture log;
    startReview({"--no-connect"});
    // Created after the launch, so the signal for becoming active is not counted and the first one
    // seen belongs to the request.
    QSignalSpy changed(m_control.get(), &ReviewWindowControl::changed);
    QSignalSpy finished(m_process.get(), &QProcess::finished);
    QElapsedTimer sinceRequest;
    sinceRequest.start();
    m_control->requestClose();
    QCOMPARE(changed.count(), 1);

    constexpr int SecondPressMs = 3000;
    // The second press has to fall inside the running wait, so this pause must stay shorter than
    // the control's time-out.
    QVERIFY(!finished.wait(SecondPressMs));
    m_control->requestClose();
    QCOMPARE(changed.count(), 1);

    QVERIFY(finished.wait(ExitWaitMs));
    const qint64 elapsed = sinceRequest.elapsed();
    // On Unix a process ended by a signal is reported as CrashExit, which tells the kill apart
    // from the client leaving by itself with code 3.
    QCOMPARE(m_process->exitStatus(), QProcess::CrashExit);
    // Coarse timers may fire 5 % early; a restarted wait would end only after
    // the second press plus the whole time-out.
    QVERIFY2(elapsed >= ReviewWindowControl::DefaultCloseTimeoutMs * 95 / 100,
             qPrintable(QString::number(elapsed)));
    // The upper bound is the time-out plus 2250 ms. A wait restarted by the second press would end
    // around the time-out plus 3000 ms and miss it.
    QVERIFY2(elapsed < ReviewWindowControl::DefaultCloseTimeoutMs + SecondPressMs * 3 / 4,
             qPrintable(QString::number(elapsed)));
    QCOMPARE(log.messagesContaining("did not close in time; stopping review PID").size(), 1);
    QVERIFY(!m_control->active());
    QVERIFY(!m_control->closing());
}

void TestReviewWindowControl::reviewEndingWhileClosingIsNotKilled()
{
    LogCapture log;
    startReview({"--no-connect"});
    m_control->requestClose();
    // Any line will do: with "--no-connect" the client exits with code 3 on whatever it reads.
    m_process->write("exit\n");
    QSignalSpy finished(m_process.get(), &QProcess::finished);
    QVERIFY(finished.wait(ExitWaitMs));
    QCOMPARE(m_process->exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_process->exitCode(), 3);
    QVERIFY(!m_control->closing());
    // The timer is found as a child object of the control. It must be stopped once the review has
    // ended, or it could later fire while the same QProcess runs another browser.
    const auto timer = m_control->findChild<QTimer *>();
    QVERIFY(timer);
    QVERIFY(!timer->isActive());
    QVERIFY(log.messagesContaining("did not close in time").isEmpty());
}

void TestReviewWindowControl::launchWhileRunningLeavesChannel()
{
    startReview({"--no-connect"});
    const QString name = m_environment.value(ReviewWindowControl::ServerVariable);
    QSignalSpy changed(m_control.get(), &ReviewWindowControl::changed);
    // While the process runs, both kinds of launch must leave the passed environment alone: the
    // old value is neither replaced, as for a new review, nor removed, as for an acquisition.
    for (const bool review : {true, false}) {
        QProcessEnvironment next;
        next.insert(ReviewWindowControl::ServerVariable, "earlier");
        m_control->prepareLaunch(next, review);
        QCOMPARE(next.value(ReviewWindowControl::ServerVariable), QString("earlier"));
    }
    QVERIFY(m_control->active());
    QCOMPARE(changed.count(), 0);
    // Connecting to the first launch's name proves that its server is still listening after both
    // calls.
    QLocalSocket socket;
    socket.connectToServer(LocalChannelName::resolve(name));
    QVERIFY(socket.waitForConnected());
}

// The acquisition's browser is a child that must not see the review's name.
void TestReviewWindowControl::acquisitionAfterReviewHasNoServer()
{
    startReview({"--no-connect"});
    m_process->write("exit\n");
    QSignalSpy finished(m_process.get(), &QProcess::finished);
    QVERIFY(finished.wait(ExitWaitMs));
    QSignalSpy changed(m_control.get(), &ReviewWindowControl::changed);

    // The environment still carries the name from the review before, so this call has to remove it
    // and not merely refrain from adding one.
    m_control->prepareLaunch(m_environment, false);
    QVERIFY(!m_environment.contains(ReviewWindowControl::ServerVariable));
    // Without this the first run's output, which already contains a line end, would satisfy the
    // wait below at once.
    m_output.clear();
    m_process->setProcessEnvironment(m_environment);
    m_process->start(REVIEW_CLOSE_CLIENT_PATH, {"--no-connect"});
    QVERIFY(waitForOutput("\n").startsWith("server=\n"));
    QVERIFY(!m_control->active());
    QCOMPARE(changed.count(), 0);
    // With no active review a request changes nothing, so the acquisition's browser is not put on
    // the time-out.
    m_control->requestClose();
    QVERIFY(!m_control->closing());
}

// One browser is kept; another connection is dropped, and the kept one alone
// receives the line.
void TestReviewWindowControl::secondConnectionRefused()
{
    // The client stays away from the server, which leaves the one place for a browser to the
    // sockets made here.
    startReview({"--no-connect"});
    const QString path =
        LocalChannelName::resolve(m_environment.value(ReviewWindowControl::ServerVariable));
    QLocalSocket kept;
    kept.connectToServer(path);
    QVERIFY(kept.waitForConnected());
    QLocalSocket other;
    // Set up before connecting, so that an early disconnection cannot be missed. The wait also
    // runs the event loop in which the control takes both connections, in the order they were
    // made.
    QSignalSpy otherGone(&other, &QLocalSocket::disconnected);
    other.connectToServer(path);
    QVERIFY(otherGone.wait(ExitWaitMs));

    m_control->requestClose();
    QSignalSpy received(&kept, &QLocalSocket::readyRead);
    QVERIFY(received.wait(ExitWaitMs));
    // readyRead may come with only part of the line, so the full length is awaited before the
    // content is compared.
    QTRY_COMPARE(kept.bytesAvailable(), qint64(ReviewWindowControl::CloseLine.size()));
    QCOMPARE(kept.readAll(), ReviewWindowControl::CloseLine);
}

// A channel folder that cannot be made leaves the review to the time-out.
void TestReviewWindowControl::unavailableChannelFallsBack()
{
    QTemporaryDir runtime;
    // An empty file takes the name the channel folder would have, so the folder cannot be created.
    QVERIFY(QFile(runtime.filePath(LocalChannelName::FolderName)).open(QIODevice::WriteOnly));
    const QByteArray previous = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    LogCapture log;
    QProcessEnvironment environment;
    environment.insert(ReviewWindowControl::ServerVariable, "earlier");
    m_control->prepareLaunch(environment, true);
    qputenv("XDG_RUNTIME_DIR", previous);

    // A name left from an earlier launch must go even when no new server can be offered, or the
    // browser would try to reach a channel that is not its own.
    QVERIFY(!environment.contains(ReviewWindowControl::ServerVariable));
    // The review is tracked all the same, so a close request still has the time-out to fall back
    // on.
    QVERIFY(m_control->active());
    QCOMPARE(log.messagesContaining(
                     "Review close channel unavailable; using process timeout fallback")
                 .size(),
             1);
}

void TestReviewWindowControl::failedStartEndsReview()
{
    QTemporaryDir empty;
    m_control->prepareLaunch(m_environment, true);
    const QString path =
        LocalChannelName::resolve(m_environment.value(ReviewWindowControl::ServerVariable));
    // The server listens from prepareLaunch() on, before there is any process, so a failed start
    // has something to clear away.
    QVERIFY(QFileInfo::exists(path));
    QSignalSpy changed(m_control.get(), &ReviewWindowControl::changed);
    m_process->start(empty.filePath("no-such-browser"));
    QVERIFY(!m_process->waitForStarted());
    // A process that fails to start emits errorOccurred() but not finished(), so the review has to
    // end by way of the former.
    QTRY_VERIFY(!m_control->active());
    QCOMPARE(changed.count(), 1);
    QVERIFY(!QFileInfo::exists(path));
}

// As the channel and the process need only an event loop, a QCoreApplication is enough and no
// display is required.
QTEST_GUILESS_MAIN(TestReviewWindowControl)
#include "tst_reviewwindowcontrol.moc"
