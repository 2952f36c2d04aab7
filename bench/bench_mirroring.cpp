// Mirrors a 1080x2400 H.264 stream of 60 frames a second from the fake device
// through the mirroring layer (read from adb, recorded to fragmented MP4,
// decoded on the worker, each frame handed to an observer on this thread that
// copies its planes as the screen item does) and, in the same run, decodes
// the same packets with libavcodec alone. The device sends its whole stream at
// once, so both sides run as fast as they can; prints both frame rates and
// their ratio. Goal: the layer at least 0.9 of libavcodec alone.
// Usage: bench_mirroring [frames] [runs]

#include "mirroringkit/devicemanage.h"
#include "mirroringkit/deviceobserver.h"
#include "mirroringkit/idevice.h"

#include "adbserver.h"
#include "colourbandstream.h"
#include "mirroredfakedevice.h"
#include "recordedvideo.h"
#include "signalwait.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <functional>

#include <cstdio>
#include <cstring>

namespace {

constexpr int TimeoutMs = 300000;
const QSize VideoSize(1080, 2400);

// Copies the three planes of every frame, as the screen item does.
class PlaneCopier : public qsc::DeviceObserver
{
public:
    explicit PlaneCopier(std::function<void()> onEach) : m_onEach(std::move(onEach)) {}

    void onFrame(int width, int height, uint8_t *dataY, uint8_t *dataU, uint8_t *dataV,
                 int linesizeY, int linesizeU, int linesizeV) override
    {
        (void)width;
        const int chromaHeight = (height + 1) / 2;
        y = QByteArray(reinterpret_cast<const char *>(dataY), qsizetype(linesizeY) * height);
        u = QByteArray(reinterpret_cast<const char *>(dataU),
                       qsizetype(linesizeU) * chromaHeight);
        v = QByteArray(reinterpret_cast<const char *>(dataV),
                       qsizetype(linesizeV) * chromaHeight);
        ++frames;
        m_onEach();
    }

    int frames = 0;
    QByteArray y, u, v;

private:
    std::function<void()> m_onEach;
};

struct LayerRun
{
    bool ok = false;
    double seconds = 0;
    int shown = 0;
    qint64 recordedBytes = 0;
    qsizetype recordedFrames = 0;
};

// From the stream's start (deviceConnected) to the last frame handed to the
// observer. The device keeps its connection meanwhile (once it is gone, what
// is left is decoded and recorded but not shown). The last frame is known once
// none came for QuietMs after adb took the whole video.
LayerRun mirror(MirroredFakeDevice &fake, const QString &recordPath, int videos)
{
    constexpr qint64 QuietMs = 500;
    qsc::DeviceManage manage;
    QElapsedTimer clock;
    qint64 lastFrameNs = 0;
    PlaneCopier observer([&] { lastFrameNs = clock.nsecsElapsed(); });
    QObject context;
    QObject::connect(&manage, &qsc::IDeviceManage::deviceConnected, &context,
                     [&](bool success, const QString &serial) {
                         if (!success)
                             return;
                         clock.start();
                         manage.getDevice(serial)->registerDeviceObserver(&observer);
                     });
    LayerRun run;
    qsc::DeviceParams params = fake.params();
    params.recordFile = true;
    params.recordPath = recordPath;
    if (!manage.connectDevice(params) || !fake.waitForVideosSent(videos, TimeoutMs))
        return run;
    const auto quiet = [&] {
        return observer.frames > 0 && clock.nsecsElapsed() - lastFrameNs > QuietMs * 1000000;
    };
    SignalWait::polling(quiet, TimeoutMs, 50);
    QSignalSpy disconnected(&manage, &qsc::IDeviceManage::deviceDisconnected);
    fake.device().closeVideo();
    run.ok = observer.frames > 0 && disconnected.wait(TimeoutMs);
    run.seconds = double(lastFrameNs) / 1e9;
    run.shown = observer.frames;
    run.recordedBytes = QFileInfo(recordPath).size();
    run.recordedFrames = RecordedVideo(recordPath).samples().size();
    return run;
}

// The same packets through libavcodec's H.264 decoder, the parameter sets in
// front of the first frame as the layer hands them over; 0 frames on failure.
int decodeAlone(const ColourBandStream &stream, double *seconds)
{
    const AVCodec *codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    AVCodecContext *context = avcodec_alloc_context3(codec);
    AVPacket *packet = av_packet_alloc();
    AVFrame *frame = av_frame_alloc();
    int frames = 0;
    QElapsedTimer clock;
    clock.start();
    if (context && packet && frame && avcodec_open2(context, codec, nullptr) >= 0) {
        QByteArray config = stream.config();
        const auto receive = [&] {
            while (avcodec_receive_frame(context, frame) >= 0) {
                ++frames;
                av_frame_unref(frame);
            }
        };
        for (const ColourBandStream::Frame &source : stream.frames()) {
            const QByteArray data = std::exchange(config, {}) + source.data;
            if (av_new_packet(packet, int(data.size())) < 0)
                break;
            std::memcpy(packet->data, data.constData(), size_t(data.size()));
            packet->pts = source.ptsUs;
            if (source.keyFrame)
                packet->flags |= AV_PKT_FLAG_KEY;
            avcodec_send_packet(context, packet);
            av_packet_unref(packet);
            receive();
        }
        avcodec_send_packet(context, nullptr);
        receive();
    }
    *seconds = double(clock.nsecsElapsed()) / 1e9;
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&context);
    return frames;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    const int frameCount = arguments.value(1, QStringLiteral("600")).toInt();
    const int runs = arguments.value(2, QStringLiteral("3")).toInt();
    if (frameCount < 1 || runs < 1) {
        std::fprintf(stderr, "usage: bench_mirroring [frames] [runs]\n");
        return 2;
    }
    QTemporaryDir folder;
    AdbServer adb;
    if (!folder.isValid() || !adb.isValid()) {
        std::fprintf(stderr, "no adb server: %s\n", qPrintable(adb.error()));
        return 1;
    }
    std::printf("encoding %d frames of %dx%d...\n", frameCount, VideoSize.width(),
                VideoSize.height());
    std::fflush(stdout);
    FakeDeviceSettings settings = smallFakeDevice(VideoSize, frameCount);
    settings.framesPerSecond = 60;
    MirroredFakeDevice fake(adb, settings);
    if (!fake.isValid()) {
        std::fprintf(stderr, "no fake device: %s\n", qPrintable(fake.error()));
        return 1;
    }
    qint64 streamBytes = fake.device().videoStream().config().size();
    for (const ColourBandStream::Frame &frame : fake.device().videoStream().frames())
        streamBytes += frame.data.size();
    std::printf("stream: %.1f MB\n", streamBytes / 1e6);
    for (int run = 1; run <= runs; ++run) {
        const LayerRun layer =
            mirror(fake, folder.filePath(QStringLiteral("run-%1.mp4").arg(run)), run);
        double aloneSeconds = 0;
        const int aloneFrames = decodeAlone(fake.device().videoStream(), &aloneSeconds);
        if (!layer.ok || layer.recordedFrames != frameCount || aloneFrames != frameCount) {
            std::fprintf(stderr, "run %d failed (%lld frames recorded, %d decoded alone)\n", run,
                         qint64(layer.recordedFrames), aloneFrames);
            return 1;
        }
        const double layerRate = frameCount / layer.seconds;
        const double aloneRate = aloneFrames / aloneSeconds;
        std::printf("run %d: layer %d frames in %.3f s = %.0f fps (%d shown, %.1f MB "
                    "recorded); libavcodec alone %.3f s = %.0f fps; ratio %.2f\n",
                    run, frameCount, layer.seconds, layerRate, layer.shown,
                    layer.recordedBytes / 1e6, aloneSeconds, aloneRate, layerRate / aloneRate);
        std::fflush(stdout);
    }
    adb.stop();
    return 0;
}
