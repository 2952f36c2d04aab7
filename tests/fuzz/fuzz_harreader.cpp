// The HAR streaming reader on any file content. Whatever the bytes, the pass
// gives one of its own errors, fingerprints every byte, keeps summaries within
// their limits, and body mode refuses nothing that index mode accepts.
#include "fuzzinput.h"

#include "traffic/har/harfilereader.h"
#include "traffic/har/harstreamhandler.h"
#include "harfixture.h"
#include "recordingbodyconsumer.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>

namespace {

// Unlike assert, this still fires when NDEBUG is defined, and the abort is what makes the fuzzer
// record the input as a crash.
void check(bool condition)
{
    if (!condition)
        std::abort();
}

// The bounds are inclusive: a method of size 64 passes and one of 65 aborts.
bool withinLimits(const HarEntrySummary &s)
{
    return s.method.size() <= 64 && s.url.size() <= 8192 && s.statusText.size() <= 4096
           && s.mimeType.size() <= 4096 && s.startedDateTime.size() <= 256
           && s.encoding.size() <= 256 && s.captureState.size() <= 256
           && s.truncationReason.size() <= 1024 && s.requestHeadersText.size() <= 262144
           && s.responseHeadersText.size() <= 262144;
}

// An empty input has to fail, and with the empty-file message; any other input may succeed or give
// an error the fixture recognises.
void checkError(const QString &error, qsizetype size)
{
    if (size == 0)
        check(error.startsWith(QLatin1String("HAR file is empty: ")));
    else
        check(error.isEmpty() || HarFixture::isReaderError(error));
}

// The folder is made on the first call and lasts until the process exits, so each input overwrites
// the same file.
QString inputPath()
{
    static QTemporaryDir dir;
    check(dir.isValid());
    return dir.filePath(QStringLiteral("input.har"));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzInput::silenceLogs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = FuzzInput::bytes(data, size);
    const QString path = inputPath();
    QFile file(path);
    check(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    check(file.write(bytes) == bytes.size());
    // Closing flushes QFile's buffer; the reader opens the file by path and could otherwise find
    // it short.
    file.close();

    HarStreamHandler index(HarStreamHandler::Mode::Index, -1, nullptr);
    const HarReadResult indexed = readHarFile(path, index, {}, {}, nullptr);
    checkError(indexed.error, bytes.size());
    const QList<HarEntrySummary> summaries = index.takeSummaries();
    for (qsizetype i = 0; i < summaries.size(); ++i)
        check(summaries.at(i).index == i && withinLimits(summaries.at(i)));
    if (bytes.isEmpty())
        return 0;
    // Checked even when indexed.error is set: a parse that fails early must still hash the whole
    // input.
    check(indexed.fingerprint == QCryptographicHash::hash(bytes, QCryptographicHash::Sha256));

    // The last entry as the target: every entry before it is passed over.
    const int target = summaries.isEmpty() ? 0 : int(summaries.size() - 1);
    RecordingBodyConsumer consumer;
    HarStreamHandler body(HarStreamHandler::Mode::Body, target, &consumer);
    // The second pass is handed the first one's fingerprint, the file being unchanged between
    // them.
    const HarReadResult streamed = readHarFile(path, body, indexed.fingerprint, {}, nullptr);
    checkError(streamed.error, bytes.size());
    check(streamed.fingerprint == indexed.fingerprint);
    // These hold for a failed pass too, which may have finished the body once or not at all.
    check(consumer.finishCalls <= 1 && !consumer.partSizes.contains(0));
    if (indexed.error.isEmpty()) {
        check(streamed.error.isEmpty());
        // Without entries the target is 0, which must stay unseen; with three it is 2 and must be
        // reached.
        check(body.targetSeen() == !summaries.isEmpty());
        check(body.targetTextSeen() == (!summaries.isEmpty() && summaries.last().hasText));
        // After a clean index pass the count is exact: one finish if the target has text,
        // otherwise none.
        check(consumer.finishCalls == (body.targetTextSeen() ? 1 : 0));
    }
    return 0;
}
