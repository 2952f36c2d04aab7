// Stores 1 GiB of response bodies (2 KB, 200 KB and 20 MB) through the body store and
// exports them all with digest checks, then writes and reads the same bytes as plain
// files. Prints throughputs, their ratios and the peak resident set size.
// Both sides promise the same durability. By default the database runs with asynchronous
// writes: a commit hands its pages to the system, like closing a plain file, and both
// survive a crash of the process but not of the machine. With --forced-writes (the
// setting of a freshly created database) a commit is on disk, so the plain files are
// synced where the store commits: every 8 MiB of a body (the batch limit) and at its end.
// Bodies of one chunk are handed over whole, in groups, as a capture queues them
// (storeBodies: one commit for a group); larger ones go through beginBody, appendChunk
// and finishBody, as are 5,000 more 2 KB bodies at the end, which shows what a body
// costs as the browser's capture stores it. Exports go through exportBodies, which writes
// each file beside its destination and then syncs the files, renames them and syncs the
// folder once per batch; the plain copies that are compared with them go through
// QSaveFile, which syncs and renames every file on its own.
// The database is made the way the seed is made and opened through the programs' own
// Firebird runtime (embedded, "ServerMode = SuperClassic").
// Usage: bench_bodystore [--forced-writes] [work folder]

#include "traffic/interception/acquisitionbodycapturesink.h"
#include "traffic/interception/capturestate.h"

#include "database/acquisitiondatabase.h"
#include "database/bodystore/requestresponsebodystore.h"
#include "enginebridge/bodyfetcher.h"
#include "firebird/firebirdruntime.h"

#include "bodycapturedriver.h"
#include "bodystoredatabase.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLoggingCategory>
#include <QProcess>
#include <QSaveFile>
#include <QTemporaryDir>

#include <openssl/evp.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <map>

using Store = RequestResponseBodyStore;

namespace {

const qint64 ChunkBytes = 65536;
const qint64 PoolBytes = 32 * 1024 * 1024;
// The store's default batch limit, at which it commits inside a body.
const qint64 BatchBytes = 8 * 1024 * 1024;

// Whole bodies handed to the store together.
const int GroupBodies = 128;
// Bodies exported with one call.
const int ExportGroup = 256;

struct Body
{
    qint64 size;
    qint64 poolOffset;
};

// Time spent per body size, to tell the small bodies' cost from the large ones'.
struct SizeClass
{
    qint64 bodies = 0;
    qint64 bytes = 0;
    qint64 ns = 0;
};
using ClassTimes = std::map<qint64, SizeClass>;

// 40 x 20 MiB, 1000 x 200 KiB and 2 KiB bodies up to exactly 1 GiB, interleaved.
QList<Body> bodyMix()
{
    QList<Body> bodies;
    int large = 40, medium = 1000;
    qint64 small = (1073741824LL - large * 20971520LL - medium * 204800LL) / 2048;
    for (int i = 0; large + medium + small > 0; ++i) {
        const qint64 size = (large > 0 && i % 400 == 0)   ? (--large, 20971520)
                            : (medium > 0 && i % 15 == 0) ? (--medium, 204800)
                            : small > 0                   ? (--small, 2048)
                            : large > 0                   ? (--large, 20971520)
                                                          : (--medium, 204800);
        bodies.append({size, (i * 7919LL) % (PoolBytes - 2048)});
    }
    return bodies;
}

// Random bytes that the bodies are cut from (wrapping), made once outside the timings.
QByteArray makePool()
{
    QByteArray pool(PoolBytes, Qt::Uninitialized);
    quint64 x = 0x9E3779B97F4A7C15ull;
    for (qint64 i = 0; i < PoolBytes; ++i) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        pool[i] = char(x >> 24);
    }
    return pool;
}

// The body's bytes at [offset, offset + length), never more than one chunk at a time.
QByteArray slice(const QByteArray &pool, const Body &body, qint64 offset, qint64 length)
{
    QByteArray out;
    out.reserve(length);
    qint64 at = (body.poolOffset + offset) % PoolBytes;
    while (out.size() < length) {
        const qint64 take = std::min(length - out.size(), PoolBytes - at);
        out.append(pool.constData() + at, take);
        at = 0;
    }
    return out;
}

// SHA-256 through OpenSSL for both paths, so that hashing costs the same in each.
class Sha256
{
public:
    Sha256() { EVP_DigestInit_ex(m_context, EVP_sha256(), nullptr); }
    ~Sha256() { EVP_MD_CTX_free(m_context); }
    void addData(const QByteArray &data) { EVP_DigestUpdate(m_context, data.data(), data.size()); }
    QByteArray hex()
    {
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        EVP_DigestFinal_ex(m_context, digest, &length);
        return QByteArray(reinterpret_cast<const char *>(digest), int(length)).toHex();
    }

private:
    EVP_MD_CTX *m_context = EVP_MD_CTX_new();
};

long peakRssKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

double mibPerSecond(qint64 bytes, qint64 ms)
{
    return ms > 0 ? bytes / 1048576.0 / (ms / 1000.0) : 0.0;
}

bool createDatabase(const QString &path, bool forcedWrites)
{
    QProcess isql;
    isql.start(QStringLiteral("isql-fb"), {QStringLiteral("-q")});
    isql.write(QStringLiteral("CREATE DATABASE '%1' USER 'SYSDBA' DEFAULT CHARACTER SET UTF8;\n")
                   .arg(path)
                   .toUtf8());
    isql.closeWriteChannel();
    if (!isql.waitForFinished(60000) || isql.exitCode() != 0)
        return false;
    return forcedWrites
           || QProcess::execute(QStringLiteral("gfix"),
                                {QStringLiteral("-write"), QStringLiteral("async"), path,
                                 QStringLiteral("-user"), QStringLiteral("SYSDBA")})
                  == 0;
}

Store::BodyKey keyOf(int index)
{
    return Store::BodyKey{QStringLiteral("bench-%1").arg(index), Store::Direction::Response, 0, 0};
}

bool storeInParts(Store &store, int index, const Body &body, const QByteArray &pool,
                  QByteArray *digest)
{
    Sha256 hash;
    if (store.beginBody(keyOf(index), body.size, QStringLiteral("client")).code
        != Store::ErrorCode::Ok)
        return false;
    for (qint64 off = 0, seq = 0; off < body.size; off += ChunkBytes, ++seq) {
        const QByteArray chunk = slice(pool, body, off, std::min(ChunkBytes, body.size - off));
        hash.addData(chunk);
        if (store.appendChunk(keyOf(index), seq, off, chunk).code != Store::ErrorCode::Ok)
            return false;
    }
    *digest = hash.hex();
    const Store::Result done = store.finishBody(keyOf(index), Store::State::Complete, body.size,
                                                *digest, QString());
    if (done.code != Store::ErrorCode::Ok)
        std::fprintf(stderr, "finish failed: %s\n", qPrintable(done.message));
    return done.code == Store::ErrorCode::Ok;
}

bool storeGroup(Store &store, const QList<Store::WholeBody> &group)
{
    for (const Store::Result &result : store.storeBodies(group)) {
        if (result.code != Store::ErrorCode::Ok || !result.committed) {
            std::fprintf(stderr, "group store failed: %s\n", qPrintable(result.message));
            return false;
        }
    }
    return true;
}

bool storeBodies(Store &store, const QList<Body> &bodies, const QByteArray &pool,
                 QList<QByteArray> *digests, ClassTimes *times)
{
    QList<Store::WholeBody> group;
    QElapsedTimer timer;
    const auto handOver = [&] {
        timer.start();
        const bool ok = storeGroup(store, group);
        (*times)[group.first().data.size()].ns += timer.nsecsElapsed();
        group.clear();
        return ok;
    };
    digests->resize(bodies.size());
    for (int i = 0; i < bodies.size(); ++i) {
        const Body &body = bodies.at(i);
        SizeClass &sizeClass = (*times)[body.size];
        sizeClass.bodies += 1;
        sizeClass.bytes += body.size;
        if (body.size > ChunkBytes) {
            timer.start();
            if (!storeInParts(store, i, body, pool, &(*digests)[i]))
                return false;
            sizeClass.ns += timer.nsecsElapsed();
            continue;
        }
        Store::WholeBody whole;
        whole.key = keyOf(i);
        whole.expectedSize = body.size;
        whole.delivery = QStringLiteral("client");
        whole.data = slice(pool, body, 0, body.size);
        Sha256 hash;
        hash.addData(whole.data);
        whole.expectedSha256 = (*digests)[i] = hash.hex();
        group.append(whole);
        if (group.size() == GroupBodies && !handOver())
            return false;
    }
    if (!group.isEmpty() && !handOver())
        return false;
    return store.flush().code == Store::ErrorCode::Ok;
}

// Small bodies the way the browser's capture hands them over: a begin, the chunk and a
// finish for each, one body after the other, after the mix. The time a body in ms.
double storeOneCallAtATime(Store &store, int firstIndex, const QByteArray &pool)
{
    const int count = 5000;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < count; ++i) {
        QByteArray digest;
        if (!storeInParts(store, firstIndex + i, {2048, (i * 104729LL) % (PoolBytes - 2048)},
                          pool, &digest))
            return -1;
    }
    return timer.nsecsElapsed() / 1e6 / count;
}

// 5,000 2 KB uploads through the capture path in bursts of 100, each burst timed until its
// last body is reported delivered; grouped as the interceptor runs them, or each body's store
// calls on their own. The time a body in ms.
double captureBursts(const QByteArray &pool, bool grouped)
{
    const int bursts = 50, burstBodies = 100;
    BodyStoreDatabase database;
    QString error;
    if (!database.open(&error)) {
        std::fprintf(stderr, "no acquisition database: %s\n", qPrintable(error));
        return -1;
    }
    const BodyCaptureDriver::State state = BodyCaptureDriver::stateOver(database.database());
    state->groupsWholeBodies = grouped;
    BodyFetcher fetcher(nullptr);
    fetcher.setSinkFactory([state](quint64 captureId, qint64 requestId, const QUrl &) {
        return std::make_shared<AcquisitionBodyCaptureSink>(state, captureId, requestId);
    });
    fetcher.setSinkSettle([state] { state->settle(); });
    QEventLoop loop;
    int delivered = 0;
    QObject::connect(&fetcher, &BodyFetcher::bodyDelivered, &loop, [&] {
        if (++delivered % burstBodies == 0)
            loop.quit();
    });
    ExtendedRequestInfo::Data upload;
    QElapsedTimer timer;
    timer.start();
    for (int b = 0; b < bursts; ++b) {
        for (int i = 0; i < burstBodies; ++i) {
            upload.captureId = quint64(b * burstBodies + i + 1);
            upload.requestId = qint64(upload.captureId);
            upload.requestUrl = QUrl(QStringLiteral("https://bench.test/%1").arg(upload.captureId));
            const Body body{2048, qint64(upload.captureId * 104729LL) % (PoolBytes - 2048)};
            fetcher.captureUpload(upload, slice(pool, body, 0, body.size), true);
        }
        loop.exec();
    }
    const double ms = timer.nsecsElapsed() / 1e6 / (bursts * burstBodies);
    const Store::BodyKey last{QString::number(bursts * burstBodies), Store::Direction::Request,
                              0, 0};
    const bool stored = database.database()->requestResponseBodyInfo(last).info.state
                        == Store::State::Complete;
    return stored ? ms : -1;
}

// The store checks every chunk digest, the body size and the body digest itself. Bodies of
// one size are exported together, so that each size's time can be told.
bool exportBodies(Store &store, const QList<Body> &bodies, const QString &folder,
                  ClassTimes *times)
{
    std::map<qint64, QList<Store::ExportRequest>> bySize;
    for (int i = 0; i < bodies.size(); ++i)
        bySize[bodies.at(i).size].append({keyOf(i), folder + QStringLiteral("/%1").arg(i)});
    QElapsedTimer timer;
    for (const auto &[size, requests] : bySize) {
        SizeClass &sizeClass = (*times)[size];
        sizeClass.bodies = requests.size();
        sizeClass.bytes = size * requests.size();
        for (qsizetype at = 0; at < requests.size(); at += ExportGroup) {
            timer.start();
            const QList<Store::Result> results = store.exportBodies(requests.mid(at, ExportGroup));
            sizeClass.ns += timer.nsecsElapsed();
            for (const Store::Result &r : results) {
                if (r.code != Store::ErrorCode::Ok) {
                    std::fprintf(stderr, "export failed: %s\n", qPrintable(r.message));
                    return false;
                }
            }
        }
    }
    return true;
}

// Writes one plain file; a synced file is flushed to disk at every batch limit and at its
// end, where the store with forced writes commits.
bool writePlainFile(const QString &path, const QByteArray &pool, const Body &body, bool synced,
                    QByteArray *digest)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    Sha256 hash;
    for (qint64 off = 0; off < body.size; off += ChunkBytes) {
        const QByteArray chunk = slice(pool, body, off, std::min(ChunkBytes, body.size - off));
        hash.addData(chunk);
        if (file.write(chunk) != chunk.size())
            return false;
        const qint64 end = off + chunk.size();
        if (synced && (end % BatchBytes == 0 || end == body.size)
            && (!file.flush() || ::fdatasync(file.handle()) != 0))
            return false;
    }
    *digest = hash.hex();
    return true;
}

bool writePlain(const QList<Body> &bodies, const QByteArray &pool, const QString &folder,
                bool synced, QList<QByteArray> *digests)
{
    for (int i = 0; i < bodies.size(); ++i) {
        QByteArray digest;
        if (!writePlainFile(folder + QStringLiteral("/%1").arg(i), pool, bodies.at(i), synced,
                            &digest))
            return false;
        digests->append(digest);
    }
    return true;
}

// Copies each file to the export folder, checking its digest; atomic copies go through
// QSaveFile like the store's export, which syncs and renames every file.
bool readPlain(int count, const QString &from, const QString &to,
               const QList<QByteArray> &digests, bool atomic)
{
    for (int i = 0; i < count; ++i) {
        QFile in(from + QStringLiteral("/%1").arg(i));
        QFile plainOut(to + QStringLiteral("/%1").arg(i));
        QSaveFile savedOut(to + QStringLiteral("/%1").arg(i));
        QFileDevice &out = atomic ? static_cast<QFileDevice &>(savedOut) : plainOut;
        if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly))
            return false;
        Sha256 hash;
        while (!in.atEnd()) {
            const QByteArray chunk = in.read(ChunkBytes);
            hash.addData(chunk);
            if (chunk.isEmpty() || out.write(chunk) != chunk.size())
                return false;
        }
        if (hash.hex() != digests.at(i) || (atomic && !savedOut.commit()))
            return false;
    }
    return true;
}

struct Timings
{
    ClassTimes storeClasses;
    ClassTimes exportClasses;
    qint64 storeMs = 0;
    qint64 exportMs = 0;
    qint64 plainWriteMs = 0;
    qint64 plainReadMs = 0;
    qint64 plainAtomicReadMs = 0;
    double oneCallMs = 0;
    double captureGroupedMs = 0;
    double captureOneAtATimeMs = 0;
};

bool runStore(const QString &dbPath, const QString &root, const QList<Body> &bodies,
              const QByteArray &pool, Timings *timings)
{
    Store store(dbPath, QStringLiteral("SYSDBA"), QString());
    if (!store.isReady()) {
        std::fprintf(stderr, "store not ready: %s\n", qPrintable(store.lastError()));
        return false;
    }
    QList<QByteArray> digests;
    QElapsedTimer timer;
    timer.start();
    if (!storeBodies(store, bodies, pool, &digests, &timings->storeClasses))
        return false;
    timings->storeMs = timer.restart();
    std::printf("stored in %lld ms\n", timings->storeMs);
    std::fflush(stdout);
    if (!exportBodies(store, bodies, root + QStringLiteral("/export"), &timings->exportClasses))
        return false;
    timings->exportMs = timer.elapsed();
    timings->oneCallMs = storeOneCallAtATime(store, int(bodies.size()), pool);
    return timings->oneCallMs >= 0;
}

bool runPlain(const QString &root, const QList<Body> &bodies, const QByteArray &pool,
              bool synced, Timings *timings)
{
    QList<QByteArray> digests;
    QElapsedTimer timer;
    timer.start();
    if (!writePlain(bodies, pool, root + QStringLiteral("/plain"), synced, &digests))
        return false;
    timings->plainWriteMs = timer.restart();
    if (!readPlain(bodies.size(), root + QStringLiteral("/plain"),
                   root + QStringLiteral("/plain-export"), digests, false))
        return false;
    timings->plainReadMs = timer.restart();
    if (!readPlain(bodies.size(), root + QStringLiteral("/plain"),
                   root + QStringLiteral("/plain-export"), digests, true))
        return false;
    timings->plainAtomicReadMs = timer.elapsed();
    return true;
}

void reportClasses(const char *what, const ClassTimes &classes)
{
    for (const auto &[size, c] : classes)
        std::printf("%s, %lld-byte bodies: %lld bodies, %.3f ms a body, %.1f MiB/s\n", what, size,
                    c.bodies, c.ns / 1e6 / std::max<qint64>(1, c.bodies),
                    mibPerSecond(c.bytes, c.ns / 1000000));
}

void report(qint64 total, const Timings &t, long storeRss, bool forcedWrites)
{
    reportClasses("store", t.storeClasses);
    reportClasses("export", t.exportClasses);
    const double storeRate = mibPerSecond(total, t.storeMs);
    const double exportRate = mibPerSecond(total, t.exportMs);
    const double plainWrite = mibPerSecond(total, t.plainWriteMs);
    const double plainRead = mibPerSecond(total, t.plainReadMs);
    const double atomicRead = mibPerSecond(total, t.plainAtomicReadMs);
    std::printf("store, 2048-byte bodies one call at a time (as captured): %.3f ms a body\n",
                t.oneCallMs);
    std::printf("capture path, 2048-byte bodies in bursts of 100, grouped: %.3f ms a body; "
                "one at a time: %.3f ms a body\n",
                t.captureGroupedMs, t.captureOneAtATimeMs);
    std::printf("store (forced writes %s):  %8lld ms %8.1f MiB/s\n", forcedWrites ? "on" : "off",
                t.storeMs, storeRate);
    std::printf("export (synced, renamed, folder synced per batch): %8lld ms %8.1f MiB/s\n",
                t.exportMs, exportRate);
    std::printf("plain write (%s):  %8lld ms %8.1f MiB/s\n",
                forcedWrites ? "synced every 8 MiB and at each end" : "closed, not synced",
                t.plainWriteMs, plainWrite);
    std::printf("plain read, QSaveFile copies (synced): %8lld ms %8.1f MiB/s\n",
                t.plainAtomicReadMs, atomicRead);
    std::printf("plain read, QFile copies (not synced): %8lld ms %8.1f MiB/s\n", t.plainReadMs,
                plainRead);
    std::printf("store/plain write: %.2fx (target 0.3x)\n", storeRate / plainWrite);
    std::printf("export/plain read, both synced atomic copies: %.2fx (target 0.5x)\n",
                exportRate / atomicRead);
    std::printf("export/plain read without sync or rename (not the same promise): %.2fx\n",
                exportRate / plainRead);
    std::printf("peak RSS after store and export: %ld KiB; at end: %ld KiB\n", storeRss,
                peakRssKiB());
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const bool forcedWrites = args.removeAll(QStringLiteral("--forced-writes")) > 0;
    QTemporaryDir temp((args.isEmpty() ? QDir::tempPath() : args.first())
                       + QStringLiteral("/bodystore-XXXXXX"));
    const QString root = temp.path();
    for (const char *sub : {"export", "plain", "plain-export", "firebird"})
        QDir(root).mkpath(QString::fromLatin1(sub));
    const QString dbPath = root + QStringLiteral("/bodies.fdb");
    QString runtimeError;
    if (!temp.isValid() || !FirebirdRuntime::prepare(root + QStringLiteral("/firebird"),
                                                     &runtimeError)) {
        std::fprintf(stderr, "cannot prepare the Firebird runtime: %s\n",
                     qPrintable(runtimeError));
        return 1;
    }
    if (!createDatabase(dbPath, forcedWrites)) {
        std::fprintf(stderr, "cannot create the database\n");
        return 1;
    }
    const QByteArray pool = makePool();
    const QList<Body> bodies = bodyMix();
    qint64 total = 0;
    for (const Body &b : bodies)
        total += b.size;
    std::printf("bodies: %lld, bytes: %lld, forced writes: %s\n", qint64(bodies.size()), total,
                forcedWrites ? "on" : "off");
    std::fflush(stdout);
    Timings timings;
    if (!runStore(dbPath, root, bodies, pool, &timings))
        return 1;
    const long storeRss = peakRssKiB();
    if (!runPlain(root, bodies, pool, forcedWrites, &timings))
        return 1;
    // The sinks log each body's end; the bench's output keeps the figures only.
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.info=false"));
    timings.captureOneAtATimeMs = captureBursts(pool, false);
    timings.captureGroupedMs = captureBursts(pool, true);
    if (timings.captureOneAtATimeMs < 0 || timings.captureGroupedMs < 0)
        return 1;
    report(total, timings, storeRss, forcedWrites);
    return 0;
}
