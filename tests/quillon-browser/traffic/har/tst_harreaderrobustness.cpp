/*
 * Drives readHarFile with generated files and checks the result from outside. The random path
 * builds a small document from a seed, sometimes damages it, writes it to the shared temporary
 * directory and reads it twice, once indexing and once streaming entry 0, so that the two results
 * can be compared. The oversized path picks a shape by data row, writes the file piece by piece,
 * reads it once in one mode and compares the growth of the peak resident memory with the row's
 * bound. Both paths need the temporary directory, which is checked before every test function and
 * data row.
 */
#include "traffic/har/harfilereader.h"
#include "traffic/har/harstreamhandler.h"
#include "countingbodyconsumer.h"
#include "harfixture.h"
#include "peakresident.h"
#include "recordingbodyconsumer.h"
#include "testfiles.h"

#include <QCryptographicHash>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

namespace {

constexpr qint64 kMiB = 1024 * 1024;

// Random JSON built from the HAR's own keys, so that the handler's frames are
// reached and not only its refusals.
class RandomHar
{
public:
    explicit RandomHar(quint32 seed) : m_random(seed) {}

    // The text is joined by hand rather than serialised, because a serialiser could not emit the
    // same key twice. One entry in eight on average is an arbitrary value instead of an object, so
    // an entry may also be a number, a string or an array.
    QByteArray document()
    {
        QByteArrayList entries;
        const int count = bounded(6);
        for (int i = 0; i < count; ++i)
            entries.append(bounded(8) ? object(0) : value(2));
        // Now and then a second "entries" or "log", which must be refused.
        const QByteArray json = "{\"log\":{\"entries\":[" + entries.join(',') + "]";
        // A quarter of the documents get the second "entries"; the ternary on the next line gives
        // an eighth of them the second "log". Either way the braces still balance, so the
        // duplicate key is the fault and not the syntax.
        const QByteArray log = bounded(4) ? "}" : ",\"entries\":[]}";
        return json + log + (bounded(8) ? "}" : ",\"log\":{}}");
    }

    // Byte flips, cuts, repeats and stray tokens.
    QByteArray mutated(QByteArray json)
    {
        // The tokens aim at scanner states: a lone backslash, an escape without its digits, a
        // UTF-8 lead byte with nothing after it, a byte that UTF-8 never uses, a number beyond the
        // range of a double, and a comment opener, which JSON does not have.
        static const QByteArrayList tokens = {"{", "}", "[", "]", ",", ":", "\"", "\\", "\\u",
                                              "\xC3", "\xFF", "1e999", "-", "null", "/*"};
        // Zero to three mutations, so a document may come back unchanged.
        const int mutations = bounded(4);
        for (int i = 0; i < mutations && !json.isEmpty(); ++i) {
            // The position is drawn again for each mutation because the size changes. A cut at 0
            // empties the document; the loop condition then ends the work before anything indexes
            // into it, and checkOne has a branch for the empty file.
            const qsizetype at = bounded(int(json.size()));
            switch (bounded(4)) {
            case 0: json[at] = char(bounded(256)); break;
            case 1: json.truncate(at); break;
            case 2: json.insert(at, json.mid(bounded(int(json.size())), bounded(40))); break;
            default: json.insert(at, tokens.at(bounded(int(tokens.size())))); break;
            }
        }
        return json;
    }

private:
    // Gives 0 to limit - 1. A limit of zero or less yields 0 without asking the generator, whose
    // range must not be empty.
    int bounded(int limit) { return limit > 0 ? int(m_random.bounded(limit)) : 0; }

    QByteArray key()
    {
        static const QByteArrayList keys = {
            "log", "entries", "request", "response", "content", "text", "status", "headers",
            "name", "value", "time", "timings", "wait", "ssl", "_sablonet", "incomplete",
            "method", "url", "mimeType", "size", "_capturedSize", "encoding", "_truncated",
            "statusText", "bodySize", "_omittedBytes", "startedDateTime", "x"};
        return HarFixture::jsonString(keys.at(bounded(int(keys.size()))));
    }

    // Keys are drawn with replacement, so one object can hold the same key twice, and a known key
    // can turn up at a level where it has no meaning.
    QByteArray object(int depth)
    {
        QByteArrayList members;
        const int count = bounded(5);
        for (int i = 0; i < count; ++i)
            members.append(key() + ':' + value(depth + 1));
        return '{' + members.join(',') + '}';
    }

    QByteArray value(int depth)
    {
        // Right and wrong types for the same fields: a status as number, string and fraction, a
        // value far beyond any integer type, and 2^64 - 1, which does not fit a signed 64-bit
        // integer.
        static const QByteArrayList scalars = {
            "200", "\"200\"", "200.5", "-1", "1e300", "18446744073709551615", "true", "false",
            "null", "\"GET\"", "\"a\\nb\\u00e9\"", "\"\"", "0.0"};
        // Below depth 6 half of the values are scalars, a quarter objects and a quarter arrays.
        // From depth 6 on the kind is fixed to scalar, which is what ends the mutual recursion
        // with object().
        const int kind = depth > 5 ? 2 : bounded(4);
        if (kind == 0)
            return object(depth);
        if (kind == 1) {
            QByteArrayList items;
            for (int i = bounded(4); i > 0; --i)
                items.append(value(depth + 1));
            return '[' + items.join(',') + ']';
        }
        // One scalar in six is a string of up to 2999 characters, long enough to exceed short
        // field limits such as the 64 characters checkOne allows for a method.
        if (bounded(6) == 0)
            return HarFixture::jsonString(QByteArray(bounded(3000), 'z'));
        return scalars.at(bounded(int(scalars.size())));
    }

    QRandomGenerator m_random;
};

// Writes pieces to a file without holding the whole.
class StreamedFile
{
public:
    explicit StreamedFile(const QString &path) : m_file(path)
    {
        // QVERIFY and QCOMPARE record a failure and return from the function they stand in, here
        // the constructor; the caller carries on with the test already marked as failed.
        QVERIFY(m_file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    }
    void write(const QByteArray &bytes) { QCOMPARE(m_file.write(bytes), bytes.size()); }
    void repeat(const QByteArray &bytes, qint64 times)
    {
        for (qint64 i = 0; i < times; ++i)
            write(bytes);
    }
    // Closing flushes what QFile still buffers, so the reader that opens the returned path sees
    // the whole file.
    QString close()
    {
        m_file.close();
        return m_file.fileName();
    }

private:
    QFile m_file;
};

} // namespace

// Malformed, cut, deep and oversized input: the reader gives one of its own
// errors, never crashes, and its memory does not follow the file's size.
class tst_HarReaderRobustness : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void randomInputGivesOnlyReaderErrors();
    void oversizedInputKeepsMemoryFlat_data();
    void oversizedInputKeepsMemoryFlat();

private:
    void checkOne(const QByteArray &bytes);

    QTemporaryDir m_dir;
};

void tst_HarReaderRobustness::init()
{
    QVERIFY(m_dir.isValid());
}

// Holds for any bytes, valid or not. Each call overwrites the same file, and a failed check
// returns from here alone, so the caller has to ask whether the test has failed.
void tst_HarReaderRobustness::checkOne(const QByteArray &bytes)
{
    const QString path = writeTestFile(m_dir, QStringLiteral("random.har"), bytes);
    HarStreamHandler index(HarStreamHandler::Mode::Index, -1, nullptr);
    const HarReadResult indexed = readHarFile(path, index, {}, {}, nullptr);
    RecordingBodyConsumer consumer;
    HarStreamHandler body(HarStreamHandler::Mode::Body, 0, &consumer);
    const HarReadResult streamed = readHarFile(path, body, {}, {}, nullptr);
    // Percent-encoding keeps control bytes and broken UTF-8 readable in a failure message; the
    // first 300 bytes are enough to recognise the document.
    const QString context = QString::fromUtf8(bytes.left(300).toPercentEncoding());
    if (bytes.isEmpty()) {
        QVERIFY(indexed.error.startsWith("HAR file is empty"));
        return;
    }
    // Compared before the errors are looked at, so the fingerprint must cover all bytes of the
    // file even when parsing stopped early, for example at a stray token in the middle.
    QCOMPARE(indexed.fingerprint, QCryptographicHash::hash(bytes, QCryptographicHash::Sha256));
    QCOMPARE(streamed.fingerprint, indexed.fingerprint);
    for (const QString &error : {indexed.error, streamed.error})
        QVERIFY2(error.isEmpty() || HarFixture::isReaderError(error), qPrintable(error + context));
    // Body mode checks less than index mode, never more.
    QVERIFY2(!indexed.error.isEmpty() || streamed.error.isEmpty(), qPrintable(context));
    // A read that fails may have finished the body or not, but never twice. A successful one
    // finishes exactly once if the target entry had a text, and not at all otherwise.
    QVERIFY(consumer.finishCalls <= 1);
    if (streamed.error.isEmpty())
        QCOMPARE(consumer.finishCalls, body.targetTextSeen() ? 1 : 0);
    // Also reached after an error, so a partly filled list must obey the same rules: the index
    // equals the position, with no gaps, and the stored texts stay within their limits.
    const QList<HarEntrySummary> summaries = index.takeSummaries();
    for (qsizetype i = 0; i < summaries.size(); ++i) {
        const HarEntrySummary &s = summaries.at(i);
        QCOMPARE(s.index, i);
        QVERIFY(s.url.size() <= 8192 && s.method.size() <= 64);
        QVERIFY(s.requestHeadersText.size() <= 262144);
    }
}

void tst_HarReaderRobustness::randomInputGivesOnlyReaderErrors()
{
    for (quint32 seed = 1; seed <= 1500; ++seed) {
        RandomHar random(seed);
        const QByteArray valid = random.document();
        // Every third seed is read unmutated, which keeps well-formed documents in the mix; the
        // other two thirds go through the mutator.
        checkOne(seed % 3 ? random.mutated(valid) : valid);
        if (QTest::currentTestFailed())
            QFAIL(qPrintable(QStringLiteral("seed %1").arg(seed)));
    }
}

namespace {

// Twice the 16 MiB bound of the single-string rows, so a reader that kept the whole string would
// exceed it. It must stay a multiple of kPiece, since writeHuge divides and would drop a
// remainder; here it makes 32 pieces.
constexpr qint64 kBig = 32 * kMiB;
constexpr qint64 kPiece = kMiB;

// A HAR whose one entry holds a string of kBig bytes at the place given by
// prefix and suffix, written in pieces.
QString writeHuge(const QString &path, const QByteArray &prefix, char fill,
                  const QByteArray &suffix)
{
    StreamedFile file(path);
    file.write("{\"log\":{\"entries\":[" + prefix);
    file.repeat(QByteArray(kPiece, fill), kBig / kPiece);
    file.write(suffix + "]}}");
    return file.close();
}

// The first entry goes out without a comma and the other count - 1 with one in front, so count
// must be at least 1. With 1200 text bytes an entry takes 1294 bytes including its comma, and
// 120,000 of them make about 148 MiB.
QString writeManyEntries(const QString &path, qint64 count, qsizetype textBytes)
{
    const QByteArray entry = "{\"request\":{\"method\":\"GET\",\"url\":\"https://example.test/\"},"
                             "\"response\":{\"content\":{\"text\":\""
                             + QByteArray(textBytes, 'e') + "\"}}}";
    StreamedFile file(path);
    file.write("{\"log\":{\"entries\":[" + entry);
    file.repeat(',' + entry, count - 1);
    file.write("]}}");
    return file.close();
}

} // namespace

void tst_HarReaderRobustness::oversizedInputKeepsMemoryFlat_data()
{
    QTest::addColumn<QString>("shape");
    QTest::addColumn<int>("target"); // -1: index mode
    QTest::addColumn<QString>("error"); // a prefix
    QTest::addColumn<qint64>("boundMiB");
    QTest::newRow("huge text") << "text" << -1 << QString() << qint64(16);
    QTest::newRow("huge text streamed") << "text" << 0 << QString() << qint64(16);
    QTest::newRow("huge url") << "url" << -1 << QString() << qint64(16);
    QTest::newRow("huge header value") << "header" << -1 << QString() << qint64(16);
    QTest::newRow("huge key") << "key" << -1 << QString() << qint64(16);
    QTest::newRow("huge number") << "number" << -1 << QString() << qint64(16);
    // The wrapper takes 19 bytes and the prefix 5, so the brackets start at offset 24, counted
    // from zero. Offset 532 holds the 509th bracket; with the four containers already open it
    // would start level 513, so 512 levels are accepted. A change to the prefix or to that limit
    // moves this number.
    QTest::newRow("deep nesting") << "deep" << -1 << "Invalid HAR JSON at byte 532: "
                                  << qint64(16);
    QTest::newRow("deep nesting streamed") << "deep" << 0 << "Invalid HAR JSON at byte 532: "
                                           << qint64(16);
    // 100,000 summaries are what index mode may keep; the file is larger still.
    QTest::newRow("too many entries")
        << "entries" << -1 << "HAR contains more than 100,000 entries" << qint64(128);
    // Target 119999 is the last of the 120,000 entries, counted from zero. It lies past the entry
    // limit of index mode, which therefore must not apply to body mode.
    QTest::newRow("many entries streamed") << "entries" << 119999 << QString() << qint64(16);
}

void tst_HarReaderRobustness::oversizedInputKeepsMemoryFlat()
{
    QFETCH(QString, shape);
    QFETCH(int, target);
    QFETCH(QString, error);
    QFETCH(qint64, boundMiB);
    const QString name = m_dir.filePath(QStringLiteral("huge.har"));
    // Closes the string, then content, response and the entry; writeHuge adds the rest.
    const QByteArray entryEnd = "\"}}}";
    const bool index = target < 0;
    QString path;
    if (shape == "text")
        path = writeHuge(name, "{\"response\":{\"content\":{\"text\":\"", 'T', entryEnd);
    else if (shape == "url")
        path = writeHuge(name, "{\"request\":{\"url\":\"", 'U', "\"}}");
    else if (shape == "header")
        path = writeHuge(name, "{\"request\":{\"headers\":[{\"name\":\"N\",\"value\":\"", 'V',
                         "\"}]}}");
    else if (shape == "key")
        path = writeHuge(name, "{\"response\":{\"", 'K', "\":{\"status\":1}}}");
    else if (shape == "number")
        path = writeHuge(name, "{\"time\":1", '0', "}");
    else if (shape == "deep")
        path = writeHuge(name, "{\"x\":", '[', "");
    else
        path = writeManyEntries(name, 120000, index ? 1200 : 16);
    QVERIFY(!path.isEmpty());

    CountingBodyConsumer consumer;
    // Reset after the file is written, so that the writer's buffers do not count, and before the
    // handler exists, so that everything it allocates does.
    resetPeakResident();
    const qint64 baseKiB = peakResidentKiB();
    HarReadResult result;
    int summaries = 0;
    {
        // The handler lives in its own block, yet its memory is still measured: the peak remembers
        // what was in use before the handler was destroyed.
        HarStreamHandler handler(index ? HarStreamHandler::Mode::Index
                                       : HarStreamHandler::Mode::Body,
                                 target, index ? nullptr : &consumer);
        result = readHarFile(path, handler, {}, {}, nullptr);
        summaries = int(handler.takeSummaries().size());
        if (!index)
            QVERIFY(handler.targetSeen());
    }
    // The division rounds down, so a growth of 17,407 KiB counts as 16 MiB and passes a bound of
    // 16, while 17,408 KiB counts as 17 and fails.
    const qint64 grownMiB = (peakResidentKiB() - baseKiB) / 1024;
    // Removed before the checks, because a failing one returns at once and would leave the large
    // file lying there for the following rows.
    QFile::remove(path);
    // An empty expectation means that the read must succeed; otherwise the error has to begin with
    // the given text, and what follows it is free.
    QVERIFY2(error.isEmpty() ? result.error.isEmpty() : result.error.startsWith(error),
             qPrintable(result.error));
    QVERIFY2(grownMiB <= boundMiB, qPrintable(QStringLiteral("grew by %1 MiB").arg(grownMiB)));
    // Flat memory alone would also be reached by dropping data, so the consumer must have been
    // handed every byte of the text.
    if (shape == "text" && !index)
        QCOMPARE(consumer.total, kBig);
    if (shape != "entries" && result.error.isEmpty())
        QCOMPARE(summaries, index ? 1 : 0);
}

QTEST_GUILESS_MAIN(tst_HarReaderRobustness)
#include "tst_harreaderrobustness.moc"
