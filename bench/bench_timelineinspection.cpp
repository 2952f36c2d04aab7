// The inspection of timeline events on the GUI thread, beside openssl hashing the same file:
//   bench_timelineinspection [MiB] [rounds]   (defaults 1024 and 5; the medians count)
// An acquisition written by the database layer holds a video of about the size (raw frames
// of ffmpeg's test pattern in Matroska) and a screenshot whose stored image is a PNG of
// exactly 32 MiB, in a temporary folder on the build's disk. Timed in alternating rounds
// with the video in the page cache: the video operation of the video's event (opening,
// checks, the SHA-256 check of the whole file), beside `openssl dgst -sha256` of the same
// file; then the preview of the screenshot's event (its stored image read, hashed and
// encoded). Each call holds the GUI thread for its whole length. Target: the video operation
// within 1.3 times openssl. Exit code 0 when it is met.

#include "benchtools.h"

#include "review/models/timelinepreview.h"
#include "review/models/timelinevideo.h"

#include "pngbytes.h"
#include "reviewacquisition.h"
#include "timelineinspection.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

constexpr qint64 MiB = 1048576;
constexpr qint64 StoredImageBytes = 32 * MiB;
constexpr double Target = 1.3;
// Raw 4:2:0 frames of this size make the video.
constexpr int Width = 1920;
constexpr int Height = 1080;

qint64 median(std::vector<qint64> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

// The run's time in ms, or -1 when it failed.
qint64 timed(const std::function<bool()> &run)
{
    QElapsedTimer clock;
    clock.start();
    return run() ? clock.elapsed() : -1;
}

// Raw frames of ffmpeg's test pattern until the file holds about mib MiB.
bool writeVideo(const QString &path, qint64 mib)
{
    const qint64 frameBytes = qint64(Width) * Height * 3 / 2;
    const qint64 frames = (mib * MiB + frameBytes - 1) / frameBytes;
    return QDir().mkpath(QFileInfo(path).absolutePath())
           && runTool(QStringLiteral("ffmpeg"),
                      {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"),
                       QStringLiteral("lavfi"), QStringLiteral("-i"),
                       QStringLiteral("testsrc=size=%1x%2:rate=25").arg(Width).arg(Height),
                       QStringLiteral("-frames:v"), QString::number(frames),
                       QStringLiteral("-c:v"), QStringLiteral("rawvideo"),
                       QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), path});
}

bool writeAcquisition(ReviewAcquisition &acquisition, qint64 mib, QString *video)
{
    *video = acquisition.evidenceFolder(QStringLiteral("V1")) + QStringLiteral("/big.mkv");
    const QByteArray png =
        PngBytes::paddedTo(PngBytes::written(PngBytes::pattern({640, 480})), StoredImageBytes);
    if (!writeVideo(*video, mib) || png.isEmpty()
        || acquisition.addFile(QStringLiteral("S1"), QStringLiteral("big.png"), png).isEmpty())
        return false;
    acquisition.addRecord({QStringLiteral("V1"),
                           QStringLiteral("Video"),
                           {},
                           QStringLiteral("Evidences/V1/big.mkv"),
                           {},
                           0});
    acquisition.addRecord({QStringLiteral("S1"),
                           QStringLiteral("Screenshot"),
                           {},
                           QStringLiteral("Evidences/S1/big.png"),
                           {},
                           0});
    return acquisition.writeDatabase(acquisition.path(QStringLiteral("A1-DB.sqlite")), {});
}

bool offered(const QVariantMap &answer)
{
    if (answer.value(QStringLiteral("available")).toBool()
        && answer.value(QStringLiteral("integrity")) == QLatin1String("verified"))
        return true;
    out() << "not offered: " << answer.value(QStringLiteral("error")).toString() << "\n";
    return false;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const qint64 mib = argc > 1 ? QByteArray(argv[1]).toLongLong() : 1024;
    const int rounds = argc > 2 ? QByteArray(argv[2]).toInt() : 5;
    QTemporaryDir root(QCoreApplication::applicationDirPath()
                       + QStringLiteral("/inspection-XXXXXX"));
    // The video, the digests' read of it, the database with the stored image.
    if (!root.isValid() || mib < 1 || rounds < 1 || !hasRoom(root.path(), mib + 256))
        return 2;
    ReviewAcquisition acquisition(root.path(), QStringLiteral("C1"), QStringLiteral("A1"));
    QString video;
    if (!writeAcquisition(acquisition, mib, &video)) {
        out() << "failed to prepare the acquisition\n";
        return 1;
    }
    TimelineInspection inspection;
    QString error;
    if (!inspection.open(acquisition.path(QStringLiteral("A1-DB.sqlite")), {}, {}, &error)) {
        out() << "failed to open: " << error << "\n";
        return 1;
    }
    const QString videoId =
        evidenceStableId(acquisition.path(QStringLiteral("A1-DB.sqlite")), QStringLiteral("V1"));
    const QString imageId =
        evidenceStableId(acquisition.path(QStringLiteral("A1-DB.sqlite")), QStringLiteral("S1"));
    warmPageCache({video});
    std::vector<qint64> calls;
    std::vector<qint64> openssl;
    std::vector<qint64> previews;
    for (int round = 0; round < rounds; ++round) {
        calls.push_back(timed([&] {
            return offered(timelineArtifactVideo(videoId, inspection.event(videoId),
                                                 inspection.context()));
        }));
        openssl.push_back(timed([&] {
            return runTool(QStringLiteral("openssl"),
                           {QStringLiteral("dgst"), QStringLiteral("-sha256"), video});
        }));
        previews.push_back(timed([&] {
            return offered(timelineEvidencePreview(imageId, inspection.event(imageId),
                                                   inspection.context()));
        }));
    }
    if (std::min({*std::min_element(calls.begin(), calls.end()),
                  *std::min_element(openssl.begin(), openssl.end()),
                  *std::min_element(previews.begin(), previews.end())})
        < 0) {
        out() << "a round failed\n";
        return 1;
    }
    const qint64 size = QFileInfo(video).size();
    const double ratio = double(median(calls)) / double(std::max<qint64>(1, median(openssl)));
    out() << "artifactVideo of " << size << " bytes (median of " << rounds
          << "): " << median(calls) << " ms, "
          << QString::number(double(size) / 1e3 / median(calls), 'f', 0)
          << " MB/s, the GUI thread held as long; openssl dgst -sha256 " << median(openssl)
          << " ms; ratio " << QString::number(ratio, 'f', 2) << " (target " << Target << ")\n"
          << "preview of a " << StoredImageBytes << "-byte stored image: " << median(previews)
          << " ms\n";
    return ratio <= Target ? 0 : 3;
}
