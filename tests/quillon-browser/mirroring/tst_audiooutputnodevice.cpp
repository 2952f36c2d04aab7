#include "mirroring/audiooutput.h"

#include "logcapture.h"
#include "peakresident.h"
#include "standinsndcpy.h"
#include "tcptable.h"
#include "tonestreamserver.h"

#include <QAudioSink>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString Serial = QStringLiteral("127.0.0.1:5555");
constexpr int waitMs = 30000;
// Ten seconds at ten times the sound's rate: 19.2 MB, which kept would show.
constexpr double pace = 10;
constexpr qint64 streamedFrames = qint64(10 * pace) * ToneGenerator::sampleRate;
constexpr qint64 streamedBytes = streamedFrames * ToneGenerator::bytesPerFrame;
constexpr qint64 allowedGrowthKiB = 8 * 1024;

// Bytes this process has read through read calls, sockets included.
qint64 bytesReadByProcess()
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : io.readAll().split('\n'))
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    return -1;
}

} // namespace

// Without an audio output device (no PulseAudio server where PULSE_SERVER
// points) the stream is still received, and read away as it comes. A process
// of its own: Qt Multimedia keeps the devices it found first.
class tst_AudioOutputNoDevice : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void streamIsReadAndDiscarded();

private:
    bool drained(quint16 client, quint16 server) const;

    QTemporaryDir m_nowhere;
    StandInSndcpy m_sndcpy;
};

void tst_AudioOutputNoDevice::initTestCase()
{
    QVERIFY(m_nowhere.isValid());
    qputenv("PULSE_SERVER", "unix:" + QFile::encodeName(m_nowhere.filePath("absent")));
    QVERIFY(m_sndcpy.isValid());
    m_sndcpy.putOnPath();
}

bool tst_AudioOutputNoDevice::drained(quint16 client, quint16 server) const
{
    const TcpTable table = TcpTable::read();
    const auto receiving = table.find(client, server);
    const auto sending = table.find(server, client);
    return receiving && sending && receiving->receiveQueue == 0 && sending->sendQueue == 0;
}

void tst_AudioOutputNoDevice::streamIsReadAndDiscarded()
{
    ToneStreamServer tone(pace, streamedFrames);
    QVERIFY(tone.listen());
    LogCapture log;
    AudioOutput output;
    QVERIFY(output.start(Serial, tone.port()));
    QCOMPARE(log.messagesContaining(
                     QStringLiteral("AudioOutput::audio format not supported, cannot play audio."))
                 .size(),
             1);
    QVERIFY(output.findChildren<QAudioSink *>().isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(tone.clientPorts().size() == 1, waitMs);
    QTRY_VERIFY_WITH_TIMEOUT(
        !log.messagesContaining(QStringLiteral("AudioOutput::audio socket connect success"))
             .isEmpty(),
        waitMs);

    resetPeakResident();
    const qint64 peakBefore = peakResidentKiB();
    const qint64 readBefore = bytesReadByProcess();
    QVERIFY(peakBefore > 0 && readBefore >= 0);
    QTRY_VERIFY_WITH_TIMEOUT(tone.limitSent(), 10 * waitMs);
    const quint16 client = tone.clientPorts().first();
    QTRY_VERIFY_WITH_TIMEOUT(drained(client, tone.port()), waitMs);

    // Everything sent left the kernel into this process, and did not stay in it.
    const qint64 read = bytesReadByProcess() - readBefore;
    const qint64 growth = peakResidentKiB() - peakBefore;
    qInfo() << "streamed" << streamedBytes << "bytes, read" << read << "bytes, peak grew by"
            << growth << "KiB";
    QVERIFY(read >= streamedBytes);
#ifndef __SANITIZE_ADDRESS__
    // Under AddressSanitizer freed blocks stay in its quarantine, so the peak
    // tells nothing there; the bytes read still do.
    QVERIFY2(growth < allowedGrowthKiB, qPrintable(QString::number(growth)));
#endif

    output.stop();
    const auto after = TcpTable::read().find(client, tone.port());
    QVERIFY(!after || after->state != TcpTable::Established);
}

QTEST_GUILESS_MAIN(tst_AudioOutputNoDevice)
#include "tst_audiooutputnodevice.moc"
