#pragma once

#include <QByteArray>
#include <QList>
#include <QtGlobal>

// Tones a test plays into PulseAudio and finds again in a recording.
namespace AudioTone {

// A sine of that frequency as raw 16-bit stereo at 44100 Hz, at half of full scale.
QByteArray samples(double frequency, double seconds);

// The amplitude of that frequency in `count` mono samples from `from`
// (Goertzel), relative to full scale: about 0.5 for a tone of samples(), 0
// in silence.
double level(const QList<qint16> &mono, int rate, qsizetype from, qsizetype count,
             double frequency);

} // namespace AudioTone
