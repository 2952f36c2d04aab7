#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

class FakeAdbStream;

// The audio app's socket of the fake device ("localabstract:sndcpy"): raw PCM,
// s16le, 48000 Hz, 2 channels, a 1000 Hz sine of amplitude 8000 on both
// channels, paced as a device plays it. When the host reads slower, the
// stream skips ahead instead of piling up.
class FakeToneStream : public QObject
{
    Q_OBJECT

public:
    static constexpr int SampleRate = 48000;
    static constexpr int Channels = 2;
    static constexpr int Frequency = 1000;
    static constexpr int Amplitude = 8000;

    // One period of the tone: 48 frames.
    static QByteArray period();

    explicit FakeToneStream(FakeAdbStream *stream);

private:
    void sendDue();

    FakeAdbStream *m_stream;
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_sentPeriods = 0;
    bool m_inFlight = false;
};
