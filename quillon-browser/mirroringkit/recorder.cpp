/*
 * Writes one H.264 stream into an MP4 file through FFmpeg's muxer. start() claims a file name by
 * creating the file, and the muxer opens only when write() gets the first config packet, because
 * the header needs the parameter sets. From then on a non-null m_output tells write() and finish()
 * that the header is in place. The first error is kept in m_error and makes write() refuse further
 * packets. finish() writes the trailer, releases the muxer and syncs, or removes the file if no
 * header was written.
 */
#include "mirroringkit/recorder.h"

#include "mirroringkit/ffmpegpointers.h"

#include "foundation/filesystemutil.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>

#include <cstring>

namespace qsc {

namespace {

// One tick is a microsecond, so a pts of 1500000 is 1.5 seconds.
constexpr AVRational DeviceTimeBase{1, 1000000};
// More recordings than this beside one path means something else is wrong.
constexpr int MaxRecordingsPerPath = 10000;

QString errorText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return QString::fromUtf8(text);
}

// Puts the number before the last suffix only: "/v/a.b.mp4" with 2 gives "/v/a.b-2.mp4", and a
// name without a suffix gets just "-2".
QString numberedPath(const QString &path, int number)
{
    if (number == 1)
        return path;
    const QFileInfo info(path);
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    return info.path() + QLatin1Char('/') + info.completeBaseName()
           + QStringLiteral("-%1").arg(number) + suffix;
}

} // namespace

Recorder::~Recorder()
{
    if (!m_path.isEmpty())
        finish();
}

bool Recorder::start(const QString &path, const QSize &frameSize)
{
    m_frameSize = frameSize;
    for (int number = 1; number <= MaxRecordingsPerPath; ++number) {
        const QString candidate = numberedPath(path, number);
        QFile file(candidate);
        // Created here, so no other recording can take the same name.
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            if (number > 1)
                qInfo() << "Recorder:" << path << "exists already; recording to" << candidate;
            m_path = candidate;
            return true;
        }
        // Only a name that is taken leads to the next number. A missing directory or a denied
        // permission would fail the same way for each candidate, so it ends the search here.
        if (!file.exists())
            return fail(QStringLiteral("could not create %1: %2").arg(candidate, file.errorString()));
    }
    return fail(QStringLiteral("no free name beside %1").arg(path));
}

QString Recorder::path() const
{
    return m_path;
}

bool Recorder::write(const VideoPacket &packet)
{
    if (!m_error.isEmpty())
        return false;
    if (packet.config) {
        // A failed writeHeader() can leave m_output allocated. Closing it sets the pointer back to
        // null, so finish() removes the file and writes no trailer for a header that does not
        // exist.
        if (m_output)
            m_pendingConfig += packet.data;
        else if (!writeHeader(packet.data))
            closeOutput();
        return m_error.isEmpty();
    }
    if (!m_output) {
        if (!std::exchange(m_missingConfigReported, true))
            qWarning() << "Recorder: a frame came before the codec's parameter sets, not recorded";
        return false;
    }
    return writeFrame(packet);
}

bool Recorder::finish()
{
    if (m_path.isEmpty())
        return m_error.isEmpty();
    // Emptied first, so a second finish() or the destructor finds nothing left to do. path() is
    // empty from here on, which is why the messages below use the local copy.
    const QString path = std::exchange(m_path, {});
    if (!m_output) {
        QFile::remove(path);
        return m_error.isEmpty();
    }
    // The trailer goes out through the open file, so it must come before closeOutput(). The result
    // is checked after closing so that the muxer is released on failure too.
    const int trailer = av_write_trailer(m_output);
    closeOutput();
    if (trailer < 0)
        return fail(QStringLiteral("could not complete %1: %2").arg(path, errorText(trailer)));
    // The directory is synced as well, since it holds the entry for the new file name.
    if (!FileSystemUtil::syncToDisk(path) || !FileSystemUtil::syncToDisk(QFileInfo(path).path()))
        return fail(QStringLiteral("could not sync %1 to the disk").arg(path));
    return m_error.isEmpty();
}

QString Recorder::error() const
{
    return m_error;
}

bool Recorder::writeHeader(const QByteArray &config)
{
    const QByteArray path = QFile::encodeName(m_path);
    int result = avformat_alloc_output_context2(&m_output, nullptr, "mp4", path.constData());
    if (result < 0 || !m_output)
        return fail(QStringLiteral("no MP4 muxer: %1").arg(errorText(result)));
    m_stream = avformat_new_stream(m_output, nullptr);
    if (!m_stream)
        return fail(QStringLiteral("could not add the video stream"));
    AVCodecParameters *parameters = m_stream->codecpar;
    parameters->codec_type = AVMEDIA_TYPE_VIDEO;
    parameters->codec_id = AV_CODEC_ID_H264;
    parameters->format = AV_PIX_FMT_YUV420P;
    parameters->width = m_frameSize.width();
    parameters->height = m_frameSize.height();
    // FFmpeg expects zeroed padding behind the extradata, and avformat_free_context() frees it
    // with the stream, so it has to come from FFmpeg's own allocator.
    parameters->extradata =
        static_cast<uint8_t *>(av_mallocz(size_t(config.size()) + AV_INPUT_BUFFER_PADDING_SIZE));
    if (!parameters->extradata)
        return fail(QStringLiteral("out of memory"));
    std::memcpy(parameters->extradata, config.constData(), size_t(config.size()));
    parameters->extradata_size = int(config.size());
    m_stream->time_base = DeviceTimeBase;
    // Every packet reaches the file at once, not when a buffer fills.
    m_output->flags |= AVFMT_FLAG_FLUSH_PACKETS;
    result = avio_open(&m_output->pb, path.constData(), AVIO_FLAG_WRITE);
    if (result < 0)
        return fail(QStringLiteral("could not open %1: %2").arg(m_path, errorText(result)));
    AVDictionary *options = nullptr;
    av_dict_set(&options, "movflags", "frag_keyframe+empty_moov+default_base_moof", 0);
    result = avformat_write_header(m_output, &options);
    // avformat_write_header() leaves the options it did not use in the dictionary, so it is freed
    // before the result is looked at.
    av_dict_free(&options);
    if (result < 0)
        return fail(QStringLiteral("could not start %1: %2").arg(m_path, errorText(result)));
    return true;
}

bool Recorder::writeFrame(const VideoPacket &packet)
{
    // Taking the pending config also clears it, so it is written once: 30 bytes of config and a
    // 500-byte frame become one packet of 530 bytes.
    const QByteArray data = std::exchange(m_pendingConfig, {}) + packet.data;
    const PacketPointer output(av_packet_alloc());
    if (!output || av_new_packet(output.get(), int(data.size())) < 0)
        return fail(QStringLiteral("out of memory"));
    std::memcpy(output->data, data.constData(), size_t(data.size()));
    // Times count from the first recorded frame: device times 5000000 and 5033000 become 0 and
    // 33000. A negative origin means that no frame came yet.
    if (m_ptsOrigin < 0)
        m_ptsOrigin = packet.pts;
    output->pts = packet.pts - m_ptsOrigin;
    // Decoding and display order are taken to be the same, which holds for a stream without
    // reordered frames.
    output->dts = output->pts;
    output->stream_index = m_stream->index;
    if (packet.keyFrame)
        output->flags |= AV_PKT_FLAG_KEY;
    // The muxer may replace the stream's time base while it writes the header, so the times are
    // converted to the one in force now.
    av_packet_rescale_ts(output.get(), DeviceTimeBase, m_stream->time_base);
    const int written = av_write_frame(m_output, output.get());
    if (written < 0)
        return fail(QStringLiteral("could not write to %1: %2").arg(m_path, errorText(written)));
    return true;
}

// Keeps the first error, as later ones are often only its consequences. Returning false lets
// callers fail and return in one statement.
bool Recorder::fail(const QString &error)
{
    if (m_error.isEmpty()) {
        m_error = error;
        qWarning().noquote() << "Recorder:" << error;
    }
    return false;
}

void Recorder::closeOutput()
{
    if (!m_output)
        return;
    // avformat_free_context() does not close the file, so this comes first.
    if (m_output->pb)
        avio_closep(&m_output->pb);
    avformat_free_context(m_output);
    m_output = nullptr;
    m_stream = nullptr;
}

} // namespace qsc
