/*
 * Reads a recorded file back through libavformat and splits its parameter sets and samples into
 * NAL units. The constructor does all the work: it opens the file, takes format, size and
 * parameter sets from its only stream, then reads packet by packet to the end. It stops at the
 * first failure with a message in m_error, and whatever was read before stays available.
 * annexBNalUnits() is independent of any file and yields units in the same bare form for
 * comparison.
 */
#include "recordedvideo.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <QFile>
#include <QtEndian>

namespace {

struct InputDeleter
{
    // libavformat takes the address of the pointer in order to null it; here that only clears the
    // local parameter.
    void operator()(AVFormatContext *context) const { avformat_close_input(&context); }
};
struct PacketDeleter
{
    void operator()(AVPacket *packet) const { av_packet_free(&packet); }
};

} // namespace

RecordedVideo::RecordedVideo(const QString &path)
{
    AVFormatContext *opened = nullptr;
    if (avformat_open_input(&opened, QFile::encodeName(path).constData(), nullptr, nullptr) < 0) {
        m_error = QStringLiteral("libavformat cannot open ") + path;
        return;
    }
    // Ownership starts only after a successful open, as avformat_open_input() leaves nothing to
    // close when it fails.
    const std::unique_ptr<AVFormatContext, InputDeleter> input(opened);
    if (avformat_find_stream_info(input.get(), nullptr) < 0 || input->nb_streams != 1) {
        m_error = QStringLiteral("not one readable stream");
        return;
    }
    // This is the demuxer's name, which can list several formats separated by commas, as the one
    // for MP4 does.
    m_format = QString::fromLatin1(input->iformat->name);
    const AVCodecParameters *parameters = input->streams[0]->codecpar;
    m_size = QSize(parameters->width, parameters->height);
    // For H.264 in MP4 the extradata holds the avcC record. readParameterSets() has set m_error
    // when it returns false.
    if (!readParameterSets(QByteArray(reinterpret_cast<const char *>(parameters->extradata),
                                      parameters->extradata_size)))
        return;
    const std::unique_ptr<AVPacket, PacketDeleter> packet(av_packet_alloc());
    int result = 0;
    while ((result = av_read_frame(input.get(), packet.get())) >= 0) {
        const bool read = readSample(
            QByteArray(reinterpret_cast<const char *>(packet->data), packet->size));
        m_keyFrames.append(packet->flags & AV_PKT_FLAG_KEY);
        // The packet is reused for the next read, so its data must be released each time.
        // QByteArray has copied the bytes by then, so the stored units stay valid.
        av_packet_unref(packet.get());
        if (!read)
            return;
    }
    // av_read_frame() returns a negative value at the end and on errors alike; only AVERROR_EOF
    // means that every sample was read.
    if (result != AVERROR_EOF)
        m_error = QStringLiteral("the file breaks off");
}

QList<QByteArray> RecordedVideo::annexBNalUnits(const QByteArray &stream)
{
    QList<QByteArray> units;
    // -1 means that no start code has been seen yet, so bytes ahead of the first one belong to no
    // unit.
    qsizetype start = -1;
    qsizetype at = 0;
    while (at + 3 <= stream.size()) {
        // In 00 00 00 01 67 42 00 00 01 68 the codes match at 1 and 6, giving the units 67 42 and
        // 68. Matching three bytes covers the four-byte form too, whose extra zero is trimmed
        // below.
        if (stream.at(at) == 0 && stream.at(at + 1) == 0 && stream.at(at + 2) == 1) {
            if (start >= 0) {
                qsizetype end = at;
                // A four-byte start code's leading zero is not the unit's.
                while (end > start && stream.at(end - 1) == 0)
                    --end;
                units.append(stream.mid(start, end - start));
            }
            at += 3;
            start = at;
        } else {
            ++at;
        }
    }
    if (start >= 0)
        units.append(stream.mid(start));
    return units;
}

QString RecordedVideo::error() const { return m_error; }
QString RecordedVideo::format() const { return m_format; }
QSize RecordedVideo::size() const { return m_size; }
QList<QByteArray> RecordedVideo::parameterSets() const { return m_parameterSets; }
QList<QList<QByteArray>> RecordedVideo::samples() const { return m_samples; }
QList<bool> RecordedVideo::keyFrames() const { return m_keyFrames; }

// ISO 14496-15 avcC: 5 bytes, then the SPS count (low 5 bits) with its
// 16-bit-length units, then the PPS count with its units.
bool RecordedVideo::readParameterSets(const QByteArray &avcC)
{
    // Both passes append to one list, SPS first. With a count byte of 0xE1 the mask leaves 1; a
    // 10-byte SPS then moves the position from 6 to 18, where the PPS count stands.
    qsizetype at = 5;
    for (int list = 0; list < 2; ++list) {
        if (at >= avcC.size()) {
            m_error = QStringLiteral("short avcC");
            return false;
        }
        const int count = list == 0 ? (avcC.at(at) & 0x1f) : quint8(avcC.at(at));
        ++at;
        for (int i = 0; i < count; ++i) {
            if (at + 2 > avcC.size()) {
                m_error = QStringLiteral("short avcC");
                return false;
            }
            const quint16 length = qFromBigEndian<quint16>(avcC.constData() + at);
            m_parameterSets.append(avcC.mid(at + 2, length));
            at += 2 + length;
        }
    }
    return true;
}

// Expects four-byte big-endian lengths. The sample 00 00 00 02 41 9A 00 00 00 01 06 gives 41 9A
// and 06, with the position going from 0 to 6 to 11.
bool RecordedVideo::readSample(const QByteArray &sample)
{
    QList<QByteArray> units;
    qsizetype at = 0;
    while (at + 4 <= sample.size()) {
        const quint32 length = qFromBigEndian<quint32>(sample.constData() + at);
        if (at + 4 + qsizetype(length) > sample.size()) {
            m_error = QStringLiteral("a sample's NAL length runs past its end");
            return false;
        }
        units.append(sample.mid(at + 4, length));
        at += 4 + length;
    }
    m_samples.append(units);
    return true;
}
