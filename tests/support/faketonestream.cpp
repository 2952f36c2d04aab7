/*
 * Writes the tone at the pace of the clock rather than of the timer. Every 10 ms sendDue counts
 * the whole periods due since the start and writes those not yet sent. One write is outstanding at
 * a time: until the stream reports it drained, the ticks pass without sending.
 */
#include "faketonestream.h"

#include "fakeadbstream.h"

#include <QtEndian>

#include <cmath>

namespace {

constexpr int PeriodFrames = FakeToneStream::SampleRate / FakeToneStream::Frequency;
constexpr int TickMs = 10;
// At most this much sound goes in one write, and a reader further behind loses the rest.
constexpr qint64 MostPeriodsAtOnce = FakeToneStream::Frequency / 10;

} // namespace

QByteArray FakeToneStream::period()
{
    QByteArray bytes;
    for (int frame = 0; frame < PeriodFrames; ++frame) {
        const double phase = 2.0 * M_PI * frame / PeriodFrames;
        const auto sample = qint16(std::lround(Amplitude * std::sin(phase)));
        char little[2];
        qToLittleEndian(sample, little);
        for (int channel = 0; channel < Channels; ++channel)
            bytes.append(little, 2);
    }
    return bytes;
}

FakeToneStream::FakeToneStream(FakeAdbStream *stream) : QObject(stream), m_stream(stream)
{
    connect(stream, &FakeAdbStream::drained, this, [this] { m_inFlight = false; });
    connect(&m_timer, &QTimer::timeout, this, &FakeToneStream::sendDue);
    m_timer.start(TickMs);
    m_clock.start();
}

void FakeToneStream::sendDue()
{
    if (m_inFlight)
        return;
    const qint64 duePeriods = m_clock.elapsed() * Frequency / 1000;
    // With 20 periods sent and 500 ms elapsed, 500 are due: the count jumps to 400, 100 periods
    // are written and 380 are lost.
    m_sentPeriods = qMax(m_sentPeriods, duePeriods - MostPeriodsAtOnce);
    const qint64 periods = duePeriods - m_sentPeriods;
    if (periods <= 0)
        return;
    m_stream->write(period().repeated(periods));
    m_sentPeriods += periods;
    m_inFlight = true;
}
