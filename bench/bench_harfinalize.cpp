// The application HAR's finalisation over 1 GiB of stored bodies beside the
// stock tools doing the same work on the same bytes:
//   bench_harfinalize [folder]   the acquisition database, its captured-traffic
//                                store, the plain files and the HAR are made in
//                                a temporary folder inside the folder given
//                                (default: the current one) and removed after.
// The bodies are 20 MiB, 200 KiB and 2 KiB long, stored through the real body
// store in 64 KiB chunks as the capture sinks store them. Measured in one run:
// HarRecorder::finalize reading them back through AcquisitionBodyChunkReader,
// and `base64 -w0` piped into `sha256sum` over the same bytes as plain files;
// the MB/s of both, their ratio (target at least 0.4) and the peak resident
// growth of the finalisation (no body held whole: it must stay flat). Exit
// code 0 when the HAR was published with the right digest and both targets
// are met.

#include "benchtools.h"

#include "database/acquisitiondatabase.h"
#include "firebird/firebirdruntime.h"
#include "foundation/filesystemutil.h"
#include "traffic/har/harrecorder.h"
#include "traffic/interception/acquisitionbodychunkreader.h"

#include "generatedbody.h"
#include "harevents.h"
#include "peakresident.h"
#include "testfiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <functional>
#include <vector>

namespace {

using Store = RequestResponseBodyStore;

constexpr qint64 KiB = 1024;
constexpr qint64 MiB = 1024 * KiB;
constexpr qint64 Chunk = 64 * KiB;
constexpr double RatioTarget = 0.4;
constexpr qint64 FlatGrowthMiB = 64;

struct BodyClass
{
    qint64 size;
    int count;
};

// 900 MiB + 600 x 200 KiB + 3488 x 2 KiB = 1 GiB exactly.
const std::vector<BodyClass> Classes{{20 * MiB, 45}, {200 * KiB, 600}, {2 * KiB, 3488}};

// Stores one generated body as the sinks would and writes the same bytes to
// the plain file of its class.
HarRecorder::BodyReference storeBody(AcquisitionDatabase &database, const QString &captureId,
                                     const GeneratedBody &body, QFile &plain)
{
    const Store::BodyKey key{captureId, Store::Direction::Response, 0, 0};
    if (database.beginRequestResponseBody(key, body.size(), QStringLiteral("full")).code
        != Store::ErrorCode::Ok)
        return {};
    for (qint64 offset = 0, sequence = 0; offset < body.size(); offset += Chunk, ++sequence) {
        const QByteArray bytes = body.read(offset, Chunk);
        if (database.appendRequestResponseBodyChunk(key, sequence, offset, bytes).code
                != Store::ErrorCode::Ok
            || plain.write(bytes) != bytes.size())
            return {};
    }
    database.finishRequestResponseBody(key, Store::State::Complete, body.size(),
                                       body.sha256().toHex(), QString());
    const Store::BodyInfo info = database.requestResponseBodyInfo(key).info;
    HarRecorder::BodyReference reference;
    reference.captureId = captureId;
    reference.direction = HarRecorder::ResponseBody;
    reference.capturedSize = info.capturedSize;
    reference.totalSize = info.expectedSize;
    reference.captureState = info.state == Store::State::Complete ? HarRecorder::Complete
                                                                  : HarRecorder::Incomplete;
    reference.sha256 = QString::fromLatin1(info.sha256);
    return reference;
}

// Every body stored and described to the recorder; the plain files' paths.
bool fill(AcquisitionDatabase &database, HarRecorder &recorder, const QDir &dir,
          QStringList *plainFiles)
{
    quint64 requestId = 0;
    for (const BodyClass &bodyClass : Classes) {
        const QString path = dir.filePath(QStringLiteral("plain-%1.bin").arg(bodyClass.size));
        QFile plain(path);
        if (!plain.open(QIODevice::WriteOnly))
            return false;
        for (int i = 0; i < bodyClass.count; ++i) {
            const QString id = QString::number(++requestId + 1000);
            const HarRecorder::BodyReference reference =
                storeBody(database, id, GeneratedBody(bodyClass.size, requestId), plain);
            if (reference.captureId.isEmpty())
                return false;
            recorder.recordRequest(HarEvents::request(id, 0, requestId,
                                                      "https://bench.example/body/" + id));
            recorder.recordResponse(HarEvents::response(
                id, 0, requestId,
                QStringLiteral("HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n")));
            if (!HarEvents::recordResponseBody(recorder, requestId, reference))
                return false;
        }
        plainFiles->append(path);
    }
    return database.flushRequestResponseBodies().code == Store::ErrorCode::Ok;
}


bool base64IntoSha256sum(const QStringList &files)
{
    QProcess shell;
    shell.start(QStringLiteral("sh"),
                QStringList{QStringLiteral("-c"),
                            QStringLiteral("for f in \"$@\"; do base64 -w0 \"$f\"; done | "
                                           "sha256sum"),
                            QStringLiteral("sh")}
                    + files);
    return shell.waitForFinished(-1) && shell.exitCode() == 0
           && shell.readAllStandardOutput().size() >= 64;
}

double megabytesPerSecond(qint64 bytes, double seconds)
{
    return bytes / 1e6 / seconds;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString parent = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    QTemporaryDir dir(parent + QStringLiteral("/bench_harfinalize-XXXXXX"));
    FileSystemUtil::AppDataDir = dir.filePath(QStringLiteral("appdata"));
    QString error;
    if (!dir.isValid() || !FirebirdRuntime::prepareDefault(&error)) {
        out() << "no folder or no Firebird: " << error << '\n';
        return 2;
    }
    QSharedPointer<AcquisitionDatabase> database = AcquisitionDatabase::create(
        dir.filePath(QStringLiteral("A-bench.sqlite")), QStringLiteral("A-bench"), 2, false);
    const QString harPath = dir.filePath(QStringLiteral("Application-HAR/A-bench.har"));
    HarRecorder recorder(harPath, QStringLiteral("Sablonet"), QStringLiteral("bench"));
    recorder.setBodyChunkReader(std::make_shared<AcquisitionBodyChunkReader>(database));
    QStringList plainFiles;
    QElapsedTimer made;
    made.start();
    if (!database->isReady() || !fill(*database, recorder, QDir(dir.path()), &plainFiles)) {
        out() << "could not store the bodies: " << database->lastError() << '\n';
        return 2;
    }
    const qint64 total = 1024 * MiB;
    out() << "stored " << total / MiB << " MiB in the body store in " << made.elapsed() / 1000.0
          << " s\n";
    out().flush();
    QStringList stored = plainFiles;
    for (const QString &name : QDir(dir.path()).entryList({QStringLiteral("*.FDB")}))
        stored << dir.filePath(name);
    warmPageCache(stored);

    bool ok = true;
    const PeakMeasure tool = measureWithPeak([&] { return base64IntoSha256sum(plainFiles); }, &ok);
    HarRecorder::Result result;
    const PeakMeasure own = measureWithPeak([&] {
        result = recorder.finalize();
        return result.ok;
    }, &ok);
    const bool sameDigest = result.ok && sha256sum(harPath) == result.sha256;
    const double ownRate = megabytesPerSecond(total, own.seconds);
    const double toolRate = megabytesPerSecond(total, tool.seconds);
    const double ratio = ownRate / toolRate;
    out() << "base64 | sha256sum: " << QString::number(tool.seconds, 'f', 2) << " s, "
          << QString::number(toolRate, 'f', 1) << " MB/s\n"
          << "HAR finalisation: " << QString::number(own.seconds, 'f', 2) << " s, "
          << QString::number(ownRate, 'f', 1) << " MB/s of bodies, HAR "
          << result.bytesWritten / MiB << " MiB, " << result.statistics.entriesWritten
          << " entries, peak growth " << own.growthMiB << " MiB\n"
          << "ratio " << QString::number(ratio, 'f', 2) << " (target " << RatioTarget << ")\n";
    if (!result.ok)
        out() << "finalisation failed: " << result.error << '\n';
    const bool met = ratio >= RatioTarget && own.growthMiB <= FlatGrowthMiB;
    out() << (ok && sameDigest && met ? "targets met" : "targets NOT met") << '\n';
    database->Close();
    return ok && sameDigest && met ? 0 : 1;
}
