/*
 * Examines a recording by running the FFmpeg tools as child processes and converting what they
 * print or write. probe() fills the object's fields from ffprobe's JSON, while the two static
 * decoders run ffmpeg and return images or samples without touching any object. All three go
 * through runTool(), which blocks the caller until the tool has ended and decides what counts as
 * failure.
 */
#include "videoprobe.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <cmath>
#include <cstring>

namespace {

constexpr int toolTimeoutMs = 120000;

qint64 secondsToMs(const QJsonValue &value)
{
    // ffprobe prints times as decimal strings in seconds: "1.2345" becomes 1235 ms. A missing
    // value reads as an empty string and becomes 0.
    return qRound64(value.toString().toDouble() * 1000.0);
}

bool runTool(const QString &program, const QStringList &arguments, QByteArray *output,
             QString *error)
{
    QProcess process;
    process.start(program, arguments);
    // A tool that cannot start, outlasts the timeout, crashes or exits with a code other than 0
    // ends here; one still running is killed when the QProcess goes out of scope.
    if (!process.waitForFinished(toolTimeoutMs) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        if (error)
            *error = QString::fromUtf8(process.readAllStandardError());
        return false;
    }
    // The callers pass "-v error", which keeps stderr empty unless something went wrong. FFmpeg
    // can report damaged data and still exit with 0, so any text there fails the run.
    const QByteArray complaints = process.readAllStandardError().trimmed();
    if (!complaints.isEmpty()) {
        if (error)
            *error = QString::fromUtf8(complaints);
        return false;
    }
    if (output)
        *output = process.readAllStandardOutput();
    return true;
}

} // namespace

bool VideoProbe::probe(const QString &path, QString *error)
{
    QByteArray output;
    const QStringList arguments{
        QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-count_frames"),
        QStringLiteral("-show_entries"),
        QStringLiteral("format=duration:stream=codec_type,codec_name,pix_fmt,width,height,"
                       "nb_read_frames,sample_rate,channels,sample_fmt:frame=media_type,"
                       "pts_time"),
        QStringLiteral("-of"), QStringLiteral("json"), path};
    // A failed run returns before any field changes, so the results of an earlier probe() remain.
    if (!runTool(QStringLiteral("ffprobe"), arguments, &output, error))
        return false;
    const QJsonObject root = QJsonDocument::fromJson(output).object();
    durationMs = secondsToMs(root.value(QLatin1String("format")).toObject()
                                 .value(QLatin1String("duration")));
    streams.clear();
    for (const QJsonValue &value : root.value(QLatin1String("streams")).toArray()) {
        const QJsonObject object = value.toObject();
        // The order follows the members of Stream. ffprobe writes the frame count and sample rate
        // as strings but the sizes and channels as numbers, hence the different conversions;
        // entries a stream lacks, such as an audio stream's width, become 0 or empty.
        streams.append({object.value(QLatin1String("codec_type")).toString(),
                        object.value(QLatin1String("codec_name")).toString(),
                        object.value(QLatin1String("pix_fmt")).toString(),
                        object.value(QLatin1String("width")).toInt(),
                        object.value(QLatin1String("height")).toInt(),
                        object.value(QLatin1String("nb_read_frames")).toString().toLongLong(),
                        object.value(QLatin1String("sample_rate")).toString().toInt(),
                        object.value(QLatin1String("channels")).toInt(),
                        object.value(QLatin1String("sample_fmt")).toString()});
    }
    framePtsMs.clear();
    for (const QJsonValue &value : root.value(QLatin1String("frames")).toArray()) {
        const QJsonObject object = value.toObject();
        // The frame list covers the audio stream as well, whose times would otherwise mix with the
        // video's.
        if (object.value(QLatin1String("media_type")).toString() == QLatin1String("video"))
            framePtsMs.append(secondsToMs(object.value(QLatin1String("pts_time"))));
    }
    return true;
}

QList<QImage> VideoProbe::decodeFrames(const QString &path)
{
    QTemporaryDir folder;
    const QStringList arguments{QStringLiteral("-v"), QStringLiteral("error"),
                                QStringLiteral("-i"), path,
                                QStringLiteral("-fps_mode"), QStringLiteral("passthrough"),
                                // The stream's own time base: frames closer
                                // than a guessed frame rate's step stay apart.
                                QStringLiteral("-enc_time_base"), QStringLiteral("-1"),
                                folder.filePath(QStringLiteral("%06d.png"))};
    // Passthrough writes each decoded frame once, neither repeated nor dropped to reach a constant
    // rate, so the number of images can be compared with the frames probe() counted.
    if (!folder.isValid() || !runTool(QStringLiteral("ffmpeg"), arguments, nullptr, nullptr))
        return {};
    QList<QImage> frames;
    // The zero-padded numbers make name order the frame order: 000002 comes before 000010. The
    // images are loaded here because the folder is deleted on return.
    for (const QString &name : QDir(folder.path()).entryList({"*.png"}, QDir::Files, QDir::Name))
        frames.append(QImage(folder.filePath(name)));
    return frames;
}

QList<qint16> VideoProbe::decodeAudio(const QString &path, int rate)
{
    QByteArray output;
    const QStringList arguments{QStringLiteral("-v"), QStringLiteral("error"),
                                QStringLiteral("-i"), path, QStringLiteral("-vn"),
                                QStringLiteral("-ac"), QStringLiteral("1"),
                                QStringLiteral("-ar"), QString::number(rate),
                                QStringLiteral("-f"), QStringLiteral("s16le"),
                                QStringLiteral("-")};
    if (!runTool(QStringLiteral("ffmpeg"), arguments, &output, nullptr))
        return {};
    // Two bytes make one mono sample: one second at 44100 Hz is 88200 bytes and 44100 samples. The
    // bytes are copied as they are, which fits a little-endian host.
    QList<qint16> samples(output.size() / 2);
    std::memcpy(samples.data(), output.constData(), size_t(samples.size()) * 2);
    return samples;
}
