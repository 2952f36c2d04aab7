#include "mirroring/audiooutput.h"

#include "adb/adbprocess.h"

#include "heldport.h"
#include "logcapture.h"
#include "pulseaudioserver.h"
#include "standinsndcpy.h"
#include "tcptable.h"
#include "tonemeasure.h"
#include "tonestreamserver.h"

#include <QAudioSink>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMutex>
#include <QProcess>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>

namespace {

const QString Serial = QStringLiteral("127.0.0.1:5555");
// An upper bound, not a delay: the waits end as soon as their condition holds.
constexpr int waitMs = 30000;
// The least time an unanswered connection must be waited for before it is reported as failed.
constexpr int connectMs = 500;
// The last second of the monitor: what plays now.
constexpr qsizetype recentBytes = ToneGenerator::sampleRate * ToneGenerator::bytesPerFrame;

// When each message came, measured from the object's birth; messages come from any thread.
class StampedLog
{
public:
    // The pointer and the clock are ready before the handler goes in, because handle() uses both
    // from its first message on.
    StampedLog()
    {
        s_log = this;
        m_clock.start();
        m_previous = qInstallMessageHandler(handle);
    }
    // The handler is taken out before the pointer is cleared; the other way round, a message in
    // between would reach handle() with a null s_log.
    ~StampedLog()
    {
        qInstallMessageHandler(m_previous);
        s_log = nullptr;
    }

    // Runs on the clock that stamps the messages, so its result can be compared with
    // firstContaining().
    qint64 now() const { return m_clock.elapsed(); }
    // When the first message holding the text came; -1 when none did.
    qint64 firstContaining(const QString &text) const
    {
        // Another thread may append to the list while it is searched.
        const QMutexLocker lock(&m_mutex);
        for (const auto &[at, message] : m_messages)
            if (message.contains(text))
                return at;
        return -1;
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &text)
    {
        {
            // The stamp is taken under the lock, which keeps the list in order of time. The lock
            // is released before the previous handler writes the message out.
            const QMutexLocker lock(&s_log->m_mutex);
            s_log->m_messages.append({s_log->m_clock.elapsed(), text});
        }
        s_log->m_previous(type, context, text);
    }

    // A Qt message handler is a plain function without a data pointer, so the object is found
    // through this static. It allows one StampedLog at a time.
    static inline StampedLog *s_log = nullptr;
    QElapsedTimer m_clock;
    QtMessageHandler m_previous = nullptr;
    mutable QMutex m_mutex;
    QList<std::pair<qint64, QString>> m_messages;
};

// A port whose listener takes no more connections: its one-place queue is
// held full, so the kernel leaves a new connection's first packet unanswered.
class FullListener
{
public:
    FullListener()
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The port in the address is still 0, so bind() lets the kernel pick a free one.
        // getsockname() then writes it back into the address, which the filler uses to connect.
        socklen_t length = sizeof address;
        if (::bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
            || ::listen(m_listener, 0) != 0
            || ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length) != 0)
            return;
        // The kernel completes this connection although nobody accepts it, and it takes the one
        // place in the queue. It has to stay open as long as the port is used. If any step fails,
        // m_port stays 0, which the test checks.
        m_filler = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (::connect(m_filler, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0)
            m_port = ntohs(address.sin_port);
    }
    ~FullListener()
    {
        ::close(m_filler);
        ::close(m_listener);
    }
    // A copy would close the same two descriptors a second time.
    FullListener(const FullListener &) = delete;
    FullListener &operator=(const FullListener &) = delete;

    quint16 port() const { return m_port; }

private:
    int m_listener = -1;
    int m_filler = -1;
    quint16 m_port = 0;
};

} // namespace

class tst_AudioOutput : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void toneReachesTheNullSink();
    void secondStartStopsTheFirstBeforeItsScript();
    void missingScriptStartsNothing();
    void scriptBesideTheProgramComesFirst();
    void failingScriptIsReported();
    void scriptUsesTheMirroringsAdb_data();
    void scriptUsesTheMirroringsAdb();
    void connectFailureLeavesTheMirroringOn_data();
    void connectFailureLeavesTheMirroringOn();
    void stopIsHarmlessWhenIdleAndTwice();

private:
    // What the null sink plays now, as `pactl` lists it: one line a stream.
    static QByteArray playingStreams();
    ToneMeasure recentMonitor() const;
    bool clientConnected(int clients) const;

    PulseAudioServer m_pulse;
    StandInSndcpy m_sndcpy;
    // Held by pointer so that init() can replace the server before each test and each data row.
    std::unique_ptr<ToneStreamServer> m_tone;
    QTemporaryDir m_settings;
};

// A failure gives a text instead of an empty array, so a comparison with silence cannot pass
// merely because pactl did not run.
QByteArray tst_AudioOutput::playingStreams()
{
    QProcess pactl;
    pactl.start(QStringLiteral("pactl"), {QStringLiteral("list"), QStringLiteral("short"),
                                          QStringLiteral("sink-inputs")});
    if (!pactl.waitForFinished(waitMs) || pactl.exitCode() != 0)
        return "pactl failed";
    return pactl.readAllStandardOutput();
}

ToneMeasure tst_AudioOutput::recentMonitor() const
{
    // Taking only the tail keeps sound from earlier in the recording out of the measure. A
    // recording shorter than one second is taken whole.
    return ToneMeasure::of(m_pulse.monitorRecording().right(recentBytes),
                           ToneGenerator::sampleRate);
}

bool tst_AudioOutput::clientConnected(int clients) const
{
    // Closed connections count too: the test of the second start waits for 2 here after its first
    // connection has gone.
    return m_tone->clientPorts().size() == clients;
}

void tst_AudioOutput::initTestCase()
{
    QString error;
    // The rate given here is the one recentMonitor() later measures with.
    QVERIFY2(m_pulse.start("audio-test", &error, ToneGenerator::sampleRate), qPrintable(error));
    // Before anything here asks for the audio devices.
    m_pulse.useInThisProcess();
    QVERIFY2(m_pulse.startMonitorRecording(&error), qPrintable(error));
    QVERIFY(m_sndcpy.isValid());
    m_sndcpy.putOnPath();
    // The real script is beside the programs, not beside this test.
    QVERIFY(!QFileInfo::exists(QCoreApplication::applicationDirPath() + "/sndcpy"));
    QVERIFY(m_settings.isValid());
    // From here on QSettings() reads and writes in the temporary folder, so the adb setting stored
    // by a test does not touch the user's own.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settings.path());
    // A session secret the script must not get.
    qputenv("SSLKEYLOGFILE", QDir::temp().filePath("keys").toUtf8());
}

void tst_AudioOutput::init()
{
    // A new server starts with an empty client list, so each test can count its connections from
    // 1.
    m_tone = std::make_unique<ToneStreamServer>();
    QVERIFY(m_tone->listen());
}

void tst_AudioOutput::toneReachesTheNullSink()
{
    LogCapture log;
    AudioOutput output;
    const int runs = m_sndcpy.runs();
    QVERIFY(output.start(Serial, m_tone->port()));

    // Nothing is waited for here: when start() returns, the script has run and its cost is logged.
    QCOMPARE(m_sndcpy.runs(), runs + 1);
    QCOMPARE(m_sndcpy.arguments(runs + 1), QStringList({Serial, QString::number(m_tone->port())}));
    QCOMPARE(m_sndcpy.workingDirectory(runs + 1), QDir::currentPath());
    // initTestCase() set the variable in this process, so "unset" shows that it was taken out of
    // the script's environment.
    QCOMPARE(m_sndcpy.keyLogVariable(runs + 1), QStringLiteral("unset"));
    QVERIFY(!log.messagesContaining(QStringLiteral("AudioOutput::stand-in sndcpy run")).isEmpty());
    QVERIFY(!log.messagesContaining(QStringLiteral("AudioOutput::stand-in sndcpy says on stderr"))
                 .isEmpty());
    const QStringList cost = log.messagesContaining(QStringLiteral("AudioOutput::run sndcpy cost:"));
    QCOMPARE(cost.size(), 1);
    QVERIFY(cost.first().endsWith(QStringLiteral(" milliseconds")));
    QCOMPARE(output.findChildren<QAudioSink *>().size(), 1);

    QTRY_VERIFY_WITH_TIMEOUT(
        !log.messagesContaining(QStringLiteral("AudioOutput::audio socket connect success"))
             .isEmpty(),
        waitMs);
    QTRY_VERIFY_WITH_TIMEOUT(recentMonitor().found, waitMs);
    // Measured anew, so the figures belong to a slightly later second than the one that ended the
    // wait.
    const ToneMeasure tone = recentMonitor();
    qInfo() << "monitor tone" << tone.frequency << "Hz, peak" << tone.peak;
    // Both limits are exclusive: 1002.9 Hz passes and 1003 Hz fails, a peak of 7201 passes and
    // 7200 fails.
    QVERIFY2(qAbs(tone.frequency - 1000) < 3, qPrintable(QString::number(tone.frequency)));
    QVERIFY2(qAbs(tone.peak - 8000) < 800, qPrintable(QString::number(tone.peak)));
    QVERIFY(log.messagesContaining(QStringLiteral("AudioOutput::audio format not supported"))
                .isEmpty());
}

void tst_AudioOutput::secondStartStopsTheFirstBeforeItsScript()
{
    AudioOutput output;
    QVERIFY(output.start(Serial, m_tone->port()));
    QTRY_VERIFY_WITH_TIMEOUT(clientConnected(1), waitMs);
    const quint16 firstClient = m_tone->clientPorts().first();
    // Sound must be playing before the second start, or the empty stream list checked later would
    // prove nothing.
    QTRY_VERIFY_WITH_TIMEOUT(!playingStreams().isEmpty(), waitMs);
    const auto before = TcpTable::read().find(firstClient, m_tone->port());
    QVERIFY(before && before->state == TcpTable::Established);

    const int runs = m_sndcpy.runs();
    QVERIFY(output.start(Serial, m_tone->port()));
    QCOMPARE(m_sndcpy.runs(), runs + 1);
    // What the second script saw while it ran: the first socket closed, no stream playing.
    const auto seen = TcpTable::parse(m_sndcpy.tcpTable(runs + 1)).find(firstClient, m_tone->port());
    // The entry may have gone or may linger in a closing state such as TIME_WAIT; either way the
    // connection is no longer open.
    QVERIFY(!seen || seen->state != TcpTable::Established);
    QCOMPARE(m_sndcpy.streamsPlaying(runs + 1), QByteArray());

    QTRY_VERIFY_WITH_TIMEOUT(clientConnected(2), waitMs);
    QTRY_VERIFY_WITH_TIMEOUT(recentMonitor().found, waitMs);
    // The first start's sink has been deleted, not left beside the new one.
    QCOMPARE(output.findChildren<QAudioSink *>().size(), 1);
}

void tst_AudioOutput::missingScriptStartsNothing()
{
    const QByteArray path = qgetenv("PATH");
    QTemporaryDir empty;
    QVERIFY(empty.isValid());
    qputenv("PATH", QFile::encodeName(empty.path()));
    LogCapture log;
    AudioOutput output;
    const int runs = m_sndcpy.runs();
    const bool started = output.start(Serial, m_tone->port());
    // Put back before the first check on the result: a failing QVERIFY leaves the function and
    // would hand the empty PATH to the later tests.
    qputenv("PATH", path);

    QVERIFY(!started);
    QCOMPARE(log.messagesContaining(QStringLiteral("AudioOutput::start sndcpy process failed"))
                 .size(),
             1);
    // The cost is logged even when the process could not be started.
    QCOMPARE(log.messagesContaining(QStringLiteral("AudioOutput::run sndcpy cost:")).size(), 1);
    QCOMPARE(m_sndcpy.runs(), runs);
    QVERIFY(output.findChildren<QAudioSink *>().isEmpty());

    // The next start's connection is the only one the server sees: the failed
    // start made no socket that connected meanwhile.
    QVERIFY(output.start(Serial, m_tone->port()));
    QTRY_VERIFY_WITH_TIMEOUT(clientConnected(1), waitMs);
    QCOMPARE(log.messagesContaining(QStringLiteral("AudioOutput::audio socket connect success"))
                 .size(),
             1);
}

void tst_AudioOutput::scriptBesideTheProgramComesFirst()
{
    const QString beside = QCoreApplication::applicationDirPath() + "/sndcpy";
    QFile script(beside);
    QVERIFY(script.open(QIODevice::WriteOnly));
    QVERIFY(script.write("#!/bin/sh\necho beside the program\n") > 0);
    script.close();
    const auto remove = qScopeGuard([&beside] { QFile::remove(beside); });
    QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QCOMPARE(AudioOutput::scriptPath(), beside);

    LogCapture log;
    AudioOutput output;
    const int runs = m_sndcpy.runs();
    QVERIFY(output.start(Serial, m_tone->port()));
    QCOMPARE(m_sndcpy.runs(), runs);
    QCOMPARE(log.messagesContaining(QStringLiteral("AudioOutput::beside the program")).size(), 1);
}

void tst_AudioOutput::failingScriptIsReported()
{
    qputenv("STANDIN_SNDCPY_EXIT", "3");
    const auto reset = qScopeGuard([] { qunsetenv("STANDIN_SNDCPY_EXIT"); });
    LogCapture log;
    // Unlike a script that cannot be started, one that ends with an error still lets start()
    // return true.
    AudioOutput output;
    // What the device lacks shows in the log; the mirroring goes on.
    QVERIFY(output.start(Serial, m_tone->port()));
    QCOMPARE(log.messagesContaining(
                     QStringLiteral("AudioOutput::sndcpy ended with QProcess::NormalExit exit code 3"))
                 .size(),
             1);
}

void tst_AudioOutput::scriptUsesTheMirroringsAdb_data()
{
    QTest::addColumn<QString>("configured");
    QTest::addColumn<QString>("handed");
    QTest::newRow("not set") << QString() << QStringLiteral("adb");
    // The space in the path checks that the value arrives whole.
    QTest::newRow("a path") << QStringLiteral("/opt/platform tools/adb")
                            << QStringLiteral("/opt/platform tools/adb");
}

// The script reaches the device through the adb the mirroring is set to use.
void tst_AudioOutput::scriptUsesTheMirroringsAdb()
{
    QFETCH(QString, configured);
    QFETCH(QString, handed);
    const QString key = qsc::AdbProcess::SettingsGroup + "/" + qsc::AdbProcess::ProgramKey;
    // An empty value leaves the key absent instead of storing an empty string.
    if (!configured.isEmpty())
        QSettings().setValue(key, configured);
    const auto reset = qScopeGuard([] { QSettings().remove(qsc::AdbProcess::SettingsGroup); });
    // A value inherited from the environment must lose to the setting in both rows, even where the
    // setting is absent and plain "adb" is handed on.
    qputenv("ADB", "/elsewhere/adb");
    const auto unset = qScopeGuard([] { qunsetenv("ADB"); });

    AudioOutput output;
    const int runs = m_sndcpy.runs();
    QVERIFY(output.start(Serial, m_tone->port()));
    QCOMPARE(m_sndcpy.adbVariable(runs + 1), handed);
}

void tst_AudioOutput::connectFailureLeavesTheMirroringOn_data()
{
    QTest::addColumn<bool>("refused");
    QTest::addColumn<qint64>("leastWaitMs");
    QTest::newRow("nothing listening") << true << qint64(0);
    QTest::newRow("no answer") << false << qint64(connectMs);
}

void tst_AudioOutput::connectFailureLeavesTheMirroringOn()
{
    QFETCH(bool, refused);
    QFETCH(qint64, leastWaitMs);
    // Both ports are set up for both rows, and the row picks one.
    const HeldPort refusing;
    const FullListener full;
    const quint16 port = refused ? refusing.port() : full.port();
    QVERIFY(port != 0);
    const StampedLog log;

    AudioOutput output;
    const qint64 asked = log.now();
    QVERIFY(output.start(Serial, port));
    QTRY_VERIFY_WITH_TIMEOUT(
        log.firstContaining(QStringLiteral("AudioOutput::audio socket connect failed")) >= 0,
        waitMs);
    const qint64 failed =
        log.firstContaining(QStringLiteral("AudioOutput::audio socket connect failed"));
    const qint64 scriptEnded = log.firstContaining(QStringLiteral("AudioOutput::run sndcpy cost:"));
    // A missing message gives -1, which is below any time asked, so this also checks that the line
    // was logged.
    QVERIFY(scriptEnded >= asked);
    qInfo() << "connect failed" << failed - scriptEnded << "ms after the script";
    // Counted from the script's end, since its running time is no part of the wait. With the
    // script ending at 40 and the failure at 545, the wait is 505 and passes the 500 of the "no
    // answer" row.
    QVERIFY2(failed - scriptEnded >= leastWaitMs, qPrintable(QString::number(failed - scriptEnded)));
    QCOMPARE(log.firstContaining(QStringLiteral("AudioOutput::audio socket connect success")), -1);
    // Works in both directions: the refused row must name this error, and the unanswered row must
    // not, so neither can pass through the other's kind of failure.
    QCOMPARE(refused,
             log.firstContaining(QStringLiteral("ConnectionRefusedError")) >= 0);
    // The sound is lost, nothing else: the sink stays for a later start.
    QCOMPARE(output.findChildren<QAudioSink *>().size(), 1);
    output.stop();
}

void tst_AudioOutput::stopIsHarmlessWhenIdleAndTwice()
{
    AudioOutput output;
    output.stop();
    QVERIFY(output.start(Serial, m_tone->port()));
    QTRY_VERIFY_WITH_TIMEOUT(clientConnected(1), waitMs);
    // Both the connection and the stream must exist, so that stop() has something to take down.
    QTRY_VERIFY_WITH_TIMEOUT(!playingStreams().isEmpty(), waitMs);
    const quint16 client = m_tone->clientPorts().first();

    output.stop();
    const auto after = TcpTable::read().find(client, m_tone->port());
    QVERIFY(!after || after->state != TcpTable::Established);
    QVERIFY(output.findChildren<QAudioSink *>().isEmpty());
    // The socket and the sink are checked at once after stop(), but the sound server's list is
    // given time to drop the stream.
    QTRY_COMPARE_WITH_TIMEOUT(playingStreams(), QByteArray(), waitMs);
    output.stop();
    QVERIFY(output.findChildren<QAudioSink *>().isEmpty());
}

QTEST_GUILESS_MAIN(tst_AudioOutput)
#include "tst_audiooutput.moc"
