// The HAR review's two passes over a large HAR beside sha256sum of the same file:
//   bench_harreview [folder]   the HAR is made in a temporary folder inside the
//                              folder given (default: the current one, so on the
//                              same disk as the build) and removed afterwards.
// The HAR holds 10,000 entries with 1 GiB of base64 body text in total, the
// largest 256 MiB. Measured in one run: (a) the index pass against sha256sum,
// target within 2 times; (b) the export of the largest body against sha256sum,
// target within 3 times; with the peak resident growth of each, which must stay
// flat (no body or document held whole). For reference it also times openssl's
// SHA-256 and the reader's body pass alone. Exit code 0 when both targets are met
// and the exported body is the generated one.

#include "benchtools.h"

#include "database/bodystore/bodydigest.h"
#include "traffic/har/harfilereader.h"
#include "traffic/har/harrawresponse.h"
#include "traffic/har/harstreamhandler.h"
#include "traffic/har/streambodyconsumer.h"
#include "countingbodyconsumer.h"
#include "peakresident.h"
#include "testfiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QStringList>

#include <functional>
#include <vector>

namespace {

constexpr qint64 MiB = 1024 * 1024;
constexpr int EntryCount = 10000;
constexpr qint64 TotalBase64 = 1024 * MiB;
constexpr qint64 LargestBase64 = 256 * MiB;
constexpr int LargestEntry = EntryCount / 2;
constexpr qint64 RawPiece = 3 * MiB / 4; // 1 MiB of base64 text
constexpr qint64 FlatGrowthMiB = 64;
constexpr double IndexTarget = 2.0;
constexpr double ExportTarget = 3.0;

// Base64 text lengths of the entries: the largest one, the rest alternating
// around their mean so that the total is exact; every length a multiple of 4.
std::vector<qint64> bodySizes()
{
    const qint64 rest = TotalBase64 - LargestBase64;
    const qint64 mean = rest / (EntryCount - 1) / 8 * 8;
    std::vector<qint64> sizes(EntryCount, mean);
    for (int i = 0; i + 1 < EntryCount; i += 2) {
        sizes[i] = mean / 2;
        sizes[i + 1] = mean + mean / 2;
    }
    sizes[LargestEntry] = LargestBase64;
    qint64 sum = 0;
    for (int i = 0; i < EntryCount; ++i)
        sum += i == LargestEntry || i == EntryCount - 1 ? 0 : sizes[i];
    sizes[EntryCount - 1] = (TotalBase64 - LargestBase64 - sum) / 4 * 4;
    return sizes;
}

// Writes a HAR entry by entry and each body in 1 MiB pieces of base64 text, cut
// from a pool of random bytes; the digest of the largest body's raw bytes is kept.
class HarWriter
{
public:
    explicit HarWriter(const QString &path) : m_file(path), m_pool(16 * MiB, Qt::Uninitialized)
    {
        QRandomGenerator generator(20261219);
        generator.fillRange(reinterpret_cast<quint32 *>(m_pool.data()), m_pool.size() / 4);
    }

    bool write(QByteArray *largestDigest)
    {
        if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        put("{\"log\":{\"version\":\"1.2\",\"creator\":{\"name\":\"bench\",\"version\":\"1\"},"
            "\"entries\":[");
        const std::vector<qint64> sizes = bodySizes();
        for (int i = 0; i < EntryCount; ++i) {
            BodyDigest digest;
            entry(i, sizes[size_t(i)], &digest);
            if (i == LargestEntry)
                *largestDigest = digest.hexResult();
        }
        put("]}}");
        return m_ok && m_file.flush();
    }

private:
    void put(const QByteArray &bytes) { m_ok = m_ok && m_file.write(bytes) == bytes.size(); }

    void entry(int index, qint64 base64Size, BodyDigest *digest)
    {
        const QByteArray url = "https://bench.example/body/" + QByteArray::number(index);
        put(QByteArray(index ? "," : "") + "{\"startedDateTime\":\"2026-12-19T09:00:00.000Z\","
            "\"time\":12.5,\"request\":{\"method\":\"GET\",\"url\":\"" + url + "\","
            "\"httpVersion\":\"HTTP/1.1\",\"headers\":[{\"name\":\"Host\","
            "\"value\":\"bench.example\"}],\"headersSize\":-1,\"bodySize\":0},"
            "\"response\":{\"status\":200,\"statusText\":\"OK\",\"headers\":["
            "{\"name\":\"Content-Type\",\"value\":\"application/octet-stream\"}],"
            "\"content\":{\"size\":" + QByteArray::number(base64Size / 4 * 3)
            + ",\"mimeType\":\"application/octet-stream\",\"encoding\":\"base64\","
              "\"text\":\"");
        for (qint64 left = base64Size / 4 * 3; left > 0; left -= RawPiece) {
            const QByteArrayView raw = rawPiece(qMin(left, RawPiece));
            digest->addData(raw);
            put(raw.toByteArray().toBase64());
        }
        put("\"},\"bodySize\":" + QByteArray::number(base64Size / 4 * 3)
            + "},\"timings\":{\"send\":1,\"wait\":5,\"receive\":6}}");
    }

    QByteArrayView rawPiece(qint64 size)
    {
        m_offset = (m_offset + 4099) % (m_pool.size() - RawPiece);
        return QByteArrayView(m_pool).sliced(m_offset, size);
    }

    QFile m_file;
    QByteArray m_pool;
    qint64 m_offset = 0;
    bool m_ok = true;
};

// Every pass then reads from memory, not from the disk.
void warmPageCache(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return;
    QByteArray block(4 * MiB, Qt::Uninitialized);
    while (file.read(block.data(), block.size()) > 0) {
    }
}

void report(const char *label, const PeakMeasure &own, const PeakMeasure &tool,
            double target)
{
    const double ratio = own.seconds / tool.seconds;
    out() << label << ": " << QString::number(own.seconds, 'f', 2) << " s, sha256sum "
          << QString::number(tool.seconds, 'f', 2) << " s, ratio " << QString::number(ratio, 'f', 2)
          << " (target " << target << "), peak growth " << own.growthMiB << " MiB\n";
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString parent = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    QTemporaryDir dir(parent + QStringLiteral("/bench_harreview-XXXXXX"));
    const QString har = dir.filePath(QStringLiteral("bench.har"));
    QByteArray largestDigest;
    QElapsedTimer made;
    made.start();
    if (!dir.isValid() || !HarWriter(har).write(&largestDigest)) {
        out() << "could not write " << har << '\n';
        return 2;
    }
    out() << "HAR of " << EntryCount << " entries, " << QFileInfo(har).size() / MiB
          << " MiB, written in " << made.elapsed() / 1000.0 << " s\n";
    out().flush();
    warmPageCache(har);

    bool ok = true;
    QString fileDigest;
    const PeakMeasure tool =
        measureWithPeak([&] { return !(fileDigest = sha256sum(har)).isEmpty(); }, &ok);
    out() << "sha256sum: " << QString::number(tool.seconds, 'f', 2) << " s\n";

    HarReadResult indexed;
    qsizetype entries = 0;
    const PeakMeasure index = measureWithPeak([&] {
        HarStreamHandler handler(HarStreamHandler::Mode::Index, -1, nullptr);
        indexed = readHarFile(har, handler, {}, {}, nullptr);
        entries = handler.takeSummaries().size();
        return indexed.error.isEmpty() && entries == EntryCount
               && indexed.fingerprint.toHex() == fileDigest.toLatin1();
    }, &ok);
    report("index pass", index, tool, IndexTarget);

    // For reference: sha256sum may lack the processor's SHA instructions, openssl has them.
    const PeakMeasure openssl = measureWithPeak([&] {
        return toolDigest(QStringLiteral("openssl"), {"dgst", "-sha256", "-r"}, har) == fileDigest;
    }, &ok);
    out() << "openssl dgst -sha256: " << QString::number(openssl.seconds, 'f', 2) << " s\n";
    CountingBodyConsumer discarding;
    const PeakMeasure bodyPass = measureWithPeak([&] {
        HarStreamHandler handler(HarStreamHandler::Mode::Body, LargestEntry, &discarding);
        return readHarFile(har, handler, indexed.fingerprint, {}, nullptr).error.isEmpty()
               && discarding.total == LargestBase64;
    }, &ok);
    out() << "body pass of the largest body, bytes discarded: "
          << QString::number(bodyPass.seconds, 'f', 2) << " s, peak growth "
          << bodyPass.growthMiB << " MiB\n";

    const QString target = dir.filePath(QStringLiteral("largest.bin"));
    HarReviewModel::RawBodyDescriptor descriptor;
    descriptor.encoding = QStringLiteral("base64");
    descriptor.hasContent = true;
    descriptor.hasText = true;
    QString error;
    const PeakMeasure exported = measureWithPeak([&] {
        return exportRawResponseBody(har, LargestEntry, indexed.fingerprint,
                                     QStringLiteral("application/octet-stream"), descriptor,
                                     target, &error);
    }, &ok);
    report("export of the largest body", exported, tool, ExportTarget);
    const bool sameBody = sha256sum(target).toLatin1() == largestDigest;
    out() << "exported " << QFileInfo(target).size() / MiB << " MiB, "
          << (sameBody ? "the generated bytes" : "NOT the generated bytes") << '\n';
    if (!error.isEmpty() || !indexed.error.isEmpty())
        out() << "errors: " << indexed.error << ' ' << error << '\n';

    const bool met = index.seconds <= IndexTarget * tool.seconds
                     && exported.seconds <= ExportTarget * tool.seconds
                     && index.growthMiB <= FlatGrowthMiB && exported.growthMiB <= FlatGrowthMiB;
    out() << (ok && sameBody && met ? "targets met" : "targets NOT met") << '\n';
    return ok && sameBody && met ? 0 : 1;
}
