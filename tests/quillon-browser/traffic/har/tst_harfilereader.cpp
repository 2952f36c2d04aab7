/*
 * Writes JSON bytes into a temporary directory, runs readHarFile over them with a
 * HarStreamHandler, and compares the returned result with what the handler kept or passed on.
 * Index mode is driven with target -1 and no consumer, and its outcome is a list of entry
 * summaries. Body mode is driven with a zero-based entry index and a RecordingBodyConsumer, which
 * records the decoded text and can refuse a part, refuse the finish, or run a callback before a
 * part. Those callbacks let a test change the file or set the cancel flag while the pass is under
 * way. Inputs larger than 65,536 bytes are there to make the pass work through more than one
 * chunk.
 */
#include "traffic/har/harfilereader.h"
#include "traffic/har/harstreamhandler.h"
#include "harfixture.h"
#include "recordingbodyconsumer.h"
#include "testfiles.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using HarFixture::document;
using HarFixture::entryWithContent;

namespace {

// The chunk size these tests assume for the file pass. Padding and body sizes are computed from it
// to place data at or beyond a chunk boundary, so if the pass read in another size the boundary
// tests could still pass without reaching a boundary.
constexpr qsizetype kChunk = 65536;

// What one Index pass leaves behind, so that a test can check the error and the kept entries
// without holding the handler itself.
struct IndexRead
{
    HarReadResult result;
    QList<HarEntrySummary> summaries;
};

} // namespace

// The HAR file pass and its handler on real files: structure checks, the kept
// summaries with their caps, the fingerprint, change detection and body mode.
class tst_HarFileReader : public QObject
{
    Q_OBJECT

private slots:
    void init();
    // Qt Test pairs a slot with the slot of the same name plus "_data" and runs the test once for
    // each row that slot adds. Both names must change together, and the column names must match
    // the QFETCH names and types.
    void fileProblemsAreReported_data();
    void fileProblemsAreReported();
    void documentsGiveTheirError_data();
    void documentsGiveTheirError();
    void parserErrorsNameTheirPosition_data();
    void parserErrorsNameTheirPosition();
    void entryLimitHoldsInIndexModeOnly();
    void summaryKeepsTheEntry();
    void numbersAreClassified_data();
    void numbersAreClassified();
    void textsAreLimited_data();
    void textsAreLimited();
    void headersTextIsBounded();
    void keysAreAssembledAcrossChunks();
    void longKeyMatchesNothing();
    void fingerprintIsTheFilesSha256_data();
    void fingerprintIsTheFilesSha256();
    void changeDuringTheReadIsReported_data();
    void changeDuringTheReadIsReported();
    void changeAfterTheLoadIsReported_data();
    void changeAfterTheLoadIsReported();
    void cancelStopsThePass();
    void bodyReachesTheConsumerExactly_data();
    void bodyReachesTheConsumerExactly();
    void duplicateTextFailsOnlyInTheTarget_data();
    void duplicateTextFailsOnlyInTheTarget();
    void consumerFailuresStopTheParse_data();
    void consumerFailuresStopTheParse();
    void targetFlagsTellWhatWasSeen_data();
    void targetFlagsTellWhatWasSeen();

private:
    QString write(const QByteArray &bytes);
    IndexRead readIndex(const QByteArray &bytes);

    // Shared by all tests of the object and removed with it, so files from earlier rows stay in
    // place until the end of the run.
    QTemporaryDir m_dir;
    // Numbers the files made by write(), so that two calls in one test or in different rows never
    // share a path.
    int m_files = 0;
};

// The counter rises before it is used, so the first file is f1.har. The returned path is what the
// tests hand to readHarFile, and some of them reopen it to change the file.
QString tst_HarFileReader::write(const QByteArray &bytes)
{
    return writeTestFile(m_dir, QStringLiteral("f%1.har").arg(++m_files), bytes);
}

IndexRead tst_HarFileReader::readIndex(const QByteArray &bytes)
{
    HarStreamHandler handler(HarStreamHandler::Mode::Index, -1, nullptr);
    IndexRead read;
    read.result = readHarFile(write(bytes), handler, {}, {}, nullptr);
    read.summaries = handler.takeSummaries();
    return read;
}

// Qt Test calls this before each row, so without a usable temporary directory a row fails here and
// not later with a misleading file error.
void tst_HarFileReader::init()
{
    QVERIFY(m_dir.isValid());
}

void tst_HarFileReader::fileProblemsAreReported_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("error");
    // The paths are built before the rows because the expected messages contain them in full.
    const QString missing = m_dir.filePath(QStringLiteral("missing.har"));
    const QString empty = writeTestFile(m_dir, QStringLiteral("empty.har"), {});
    QTest::newRow("empty path") << QString() << "HAR file path is empty or invalid.";
    // QStringLiteral takes its length from the literal, so the embedded NUL stays in the string
    // and does not end it. Together with the appended one, the path holds a NUL in the middle and
    // another at the end.
    QTest::newRow("NUL in path") << QStringLiteral("a\0b.har") + QChar(0)
                                 << "HAR file path is empty or invalid.";
    QTest::newRow("missing") << missing << "HAR file is not available or readable: " + missing;
    // A directory exists but cannot be read as a file, and it has to give the same message as a
    // missing path.
    QTest::newRow("directory") << m_dir.path()
                               << "HAR file is not available or readable: " + m_dir.path();
    QTest::newRow("empty file") << empty << "HAR file is empty: " + empty;
}

void tst_HarFileReader::fileProblemsAreReported()
{
    QFETCH(QString, path);
    QFETCH(QString, error);
    HarStreamHandler handler(HarStreamHandler::Mode::Index, -1, nullptr);
    const HarReadResult result = readHarFile(path, handler, {}, {}, nullptr);
    QCOMPARE(result.error, error);
    // An error and a cancellation are separate outcomes: a failed open must not look as if the
    // user had stopped the pass.
    QVERIFY(!result.cancelled);
}

void tst_HarFileReader::documentsGiveTheirError_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("error");
    QTest::addColumn<int>("entries");
    const QString notRoot = QStringLiteral("Invalid HAR: the root value is not an object.");
    QTest::newRow("minimal") << document({}) << QString() << 0;
    QTest::newRow("trailing whitespace") << document({"{}"}) + " \n\t\r\n" << QString() << 1;
    // The names "log" and "entries" count only at their own place. Here a "log" sits inside the
    // array "x" and an "entries" with the value 5 inside "y"; neither may be taken for the real
    // one or reported as a duplicate or a wrong type. One entry remains.
    QTest::newRow("unknown members") << QByteArray(R"({"x":[{"log":1}],"log":{"y":{"entries":5},)"
                                                   R"("entries":[{"z":[[]]}]}})")
                                     << QString() << 1;
    // The root, log, entries and the entry itself take 4 levels, so 500 nested arrays reach level
    // 504, which is below the limit of 512 that the "too deep" row of the position test pins down.
    QTest::newRow("nesting within the limit")
        << document({"{\"a\":" + QByteArray(500, '[') + QByteArray(500, ']') + "}"}) << QString()
        << 1;
    QTest::newRow("root array") << QByteArray("[]") << notRoot << 0;
    QTest::newRow("root string") << QByteArray("\"log\"") << notRoot << 0;
    QTest::newRow("root number") << QByteArray("5") << notRoot << 0;
    QTest::newRow("log missing") << QByteArray("{}") << "Invalid HAR: log object is missing." << 0;
    QTest::newRow("log not an object")
        << QByteArray(R"({"log":[]})") << "Invalid HAR: log object is missing." << 0;
    QTest::newRow("entries missing")
        << QByteArray(R"({"log":{}})") << "Invalid HAR: log.entries array is missing." << 0;
    // A member of the right name but the wrong type is reported as missing, just as if it were
    // absent.
    QTest::newRow("entries an object") << QByteArray(R"({"log":{"entries":{}}})")
                                       << "Invalid HAR: log.entries array is missing." << 0;
    QTest::newRow("log twice") << QByteArray(R"({"log":{"entries":[]},"log":{"entries":[]}})")
                               << "Invalid HAR: log object is duplicated." << 0;
    QTest::newRow("entries twice") << QByteArray(R"({"log":{"entries":[],"entries":[]}})")
                                   << "Invalid HAR: log.entries is duplicated." << 0;
    // Messages count entries from one while the summaries' index counts from zero, so the second
    // element is called entry 2 here.
    QTest::newRow("number entry") << document({"{}", "5"})
                                  << "Invalid HAR: entry 2 is not an object." << 0;
    QTest::newRow("array entry") << document({"[]"}) << "Invalid HAR: entry 1 is not an object."
                                 << 0;
    QTest::newRow("string entry") << document({"{}", "{}", "\"x\""})
                                  << "Invalid HAR: entry 3 is not an object." << 0;
    QTest::newRow("null entry") << document({"null"})
                                << "Invalid HAR: entry 1 is not an object." << 0;
    QTest::newRow("bool entry") << document({"true"})
                                << "Invalid HAR: entry 1 is not an object." << 0;
    QTest::newRow("truncated") << document({"{}"}).chopped(3)
                               << "Invalid HAR JSON: incomplete document." << 0;
    QTest::newRow("truncated in a string") << QByteArray(R"({"log":{"entries":[{"a":"bc)")
                                           << "Invalid HAR JSON: incomplete document." << 0;
    // Index mode rejects a repeated text in any entry it summarises. Body mode does so only for
    // its target entry, which duplicateTextFailsOnlyInTheTarget checks.
    QTest::newRow("text twice") << document({entryWithContent(R"("text":"a","text":"b")")})
                                << "Invalid HAR: response content.text is duplicated." << 0;
}

void tst_HarFileReader::documentsGiveTheirError()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, error);
    QFETCH(int, entries);
    const IndexRead read = readIndex(json);
    QCOMPARE(read.result.error, error);
    // The count is compared only for rows without an error, so the entries column has no effect in
    // the failing rows.
    if (error.isEmpty())
        QCOMPARE(read.summaries.size(), entries);
}

void tst_HarFileReader::parserErrorsNameTheirPosition_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("prefix");
    // The positions below are zero-based byte offsets into the file. For valid + " {}" the blank
    // sits at valid.size(), so the first extra byte is at valid.size() + 1.
    const QByteArray valid = document({"{}"});
    const QString extra = QStringLiteral("Invalid HAR JSON at byte %1: extra data after the root "
                                         "JSON value");
    QTest::newRow("extra value") << valid + " {}" << extra.arg(valid.size() + 1);
    QTest::newRow("extra letters") << valid + "x" << extra.arg(valid.size());
    // Past the first chunk the position counts every byte fed before.
    const QByteArray padded = document({entryWithContent(
        "\"text\":" + HarFixture::jsonString(QByteArray(kChunk + 100, 'a')))});
    // The document alone is longer than one chunk, so an offset counted within the current chunk
    // would be too small. The two line breaks are allowed whitespace, which puts the offending
    // bracket at padded.size() + 2.
    QTest::newRow("extra after a chunk") << padded + "\n\n]" << extra.arg(padded.size() + 2);
    const QString invalid = QStringLiteral("Invalid HAR JSON at byte %1: ");
    QTest::newRow("comment") << QByteArray("{/* c */}") << invalid.arg(1);
    QTest::newRow("trailing comma") << QByteArray(R"({"log":{"entries":[],}})") << invalid.arg(21);
    QTest::newRow("NaN") << QByteArray(R"({"log":{"entries":[{"time":NaN}]}})") << invalid.arg(27);
    QTest::newRow("Infinity") << QByteArray(R"({"log":{"entries":[{"time":-Infinity}]}})")
                              << invalid.arg(28);
    // The byte 0xC3 opens a two-byte sequence but 0x28 cannot continue it. The reported offset is
    // that of the opening byte: 24 is the quote and 25 is 0xC3.
    QTest::newRow("bad UTF-8") << QByteArray("{\"log\":{\"entries\":[{\"a\":\"\xC3\x28\"}]}}")
                               << invalid.arg(25);
    QTest::newRow("single quotes") << QByteArray("{'log':1}") << invalid.arg(1);
    // The prefix is 24 bytes long and already opens 4 levels, so the first bracket is at offset 24
    // and makes level 5. Level 512 is the 508th bracket, and the 509th, at offset 24 + 508 = 532,
    // is the first one refused.
    QTest::newRow("too deep") << QByteArray(R"({"log":{"entries":[{"a":)") + QByteArray(600, '[')
                                     + QByteArray(600, ']') + "}]}}"
                              << invalid.arg(24 + 508); // the 513th level
}

void tst_HarFileReader::parserErrorsNameTheirPosition()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, prefix);
    const IndexRead read = readIndex(json);
    // Rows ending in ": " leave the parser's own words open.
    if (prefix.endsWith(QLatin1String(": ")))
        QVERIFY2(read.result.error.startsWith(prefix), qPrintable(read.result.error));
    else
        QCOMPARE(read.result.error, prefix);
}

void tst_HarFileReader::entryLimitHoldsInIndexModeOnly()
{
    // Exactly 100,000 entries are still accepted, and the last of them has index 99,999. One more
    // entry is what turns the result into an error.
    const IndexRead full = readIndex(HarFixture::emptyEntries(100000));
    QCOMPARE(full.result.error, QString());
    QCOMPARE(full.summaries.size(), 100000);
    QCOMPARE(full.summaries.last().index, 99999);

    const QString path = write(HarFixture::emptyEntries(100001));
    HarStreamHandler index(HarStreamHandler::Mode::Index, -1, nullptr);
    QCOMPARE(readHarFile(path, index, {}, {}, nullptr).error,
             QStringLiteral("HAR contains more than 100,000 entries and cannot be reviewed "
                            "safely."));
    // Body mode keeps nothing per entry and finds an entry past the limit.
    RecordingBodyConsumer consumer;
    // Index 100,000 is the 100,001st entry, the very one that Index mode refuses.
    HarStreamHandler body(HarStreamHandler::Mode::Body, 100000, &consumer);
    QCOMPARE(readHarFile(path, body, {}, {}, nullptr).error, QString());
    QVERIFY(body.targetSeen());
}

void tst_HarFileReader::summaryKeepsTheEntry()
{
    // The entry holds several traps besides plain values: bodySize is a string that must become
    // the number 17, "Wait" must not overwrite "wait" because keys are compared with their case,
    // and the request headers include an empty pair and one without a name. The bare {} in front
    // of it shows that an entry without members still gets a summary and an index.
    const QByteArray entry = R"({
        "startedDateTime": "2026-12-19T09:00:00.000Z", "time": 12.5, "cache": {},
        "request": {"method": "POST", "url": "https://example.test/a?b=c", "headers": [
            {"name": "Host", "value": "example.test"}, {"name": "X-Empty", "value": ""},
            {"name": "", "value": ""}, {"value": "no name"}]},
        "response": {"status": 404, "statusText": "Not Found", "bodySize": "17",
            "headers": [{"name": "Content-Type", "value": "text/html"}],
            "content": {"mimeType": "text/html", "size": 17, "_capturedSize": 10,
                "_omittedBytes": 7, "encoding": "base64", "_captureState": "captured-prefix",
                "_truncated": true, "_truncationReason": "limit", "text": "abc"}},
        "timings": {"blocked": 1, "dns": 2.5, "connect": 3, "send": 4, "wait": 5,
                    "receive": 6, "ssl": -1, "Wait": 99},
        "_sablonet": {"incomplete": true, "correlationAmbiguous": true}})";
    const IndexRead read = readIndex(document({"{}", entry}));
    QCOMPARE(read.result.error, QString());
    QCOMPARE(read.summaries.size(), 2);
    const HarEntrySummary &bare = read.summaries.at(0);
    QCOMPARE(bare.index, 0);
    QVERIFY(!bare.hasRequest && !bare.hasResponse && !bare.hasContent && !bare.hasText);
    QVERIFY(!bare.status.present && !bare.timePresent);
    // An absent time is kept as -1, the same value that an explicit -1 such as "ssl" gives, so
    // timePresent is needed to tell an absent total time from a stored one.
    QCOMPARE(bare.time, -1.0);
    QCOMPARE(bare.wait, -1.0);

    const HarEntrySummary &s = read.summaries.at(1);
    QCOMPARE(s.index, 1);
    QCOMPARE(s.startedDateTime, QStringLiteral("2026-12-19T09:00:00.000Z"));
    QVERIFY(s.timePresent);
    QCOMPARE(s.time, 12.5);
    QCOMPARE(s.method, QStringLiteral("POST"));
    QCOMPARE(s.url, QStringLiteral("https://example.test/a?b=c"));
    // Headers are joined as "name: value" with a line break between them and none at the end. An
    // empty value keeps its line, a missing name leaves ": no name", and the header whose name and
    // value are both empty gives no line at all.
    QCOMPARE(s.requestHeadersText,
             QStringLiteral("Host: example.test\nX-Empty: \n: no name"));
    QCOMPARE(s.responseHeadersText, QStringLiteral("Content-Type: text/html"));
    QVERIFY(s.status.present && s.status.integer);
    QCOMPARE(s.status.value, 404);
    QCOMPARE(s.statusText, QStringLiteral("Not Found"));
    QVERIFY(s.bodySize.integer);
    QCOMPARE(s.bodySize.value, 17);
    QCOMPARE(s.mimeType, QStringLiteral("text/html"));
    QCOMPARE(s.size.value, 17);
    QCOMPARE(s.capturedSize.value, 10);
    QCOMPARE(s.omittedBytes.value, 7);
    QCOMPARE(s.encoding, QStringLiteral("base64"));
    QCOMPARE(s.captureState, QStringLiteral("captured-prefix"));
    QCOMPARE(s.truncationReason, QStringLiteral("limit"));
    QVERIFY(s.truncatedFlag && s.incomplete && s.correlationAmbiguous);
    QVERIFY(s.hasRequest && s.hasResponse && s.hasContent && s.hasText);
    const QList<double> timings = {s.blocked, s.dns, s.connect, s.send, s.wait, s.receive, s.ssl};
    QCOMPARE(timings, QList<double>({1, 2.5, 3, 4, 5, 6, -1}));
    QVERIFY(!s.valueCut);
}

void tst_HarFileReader::numbersAreClassified_data()
{
    // Present means that the member held a number or a string; integer means that it also stands
    // for a whole number within 64 signed bits. When integer is false, value has to be 0, so
    // callers need the flag to tell that from a real zero.
    QTest::addColumn<QByteArray>("status");
    QTest::addColumn<bool>("present");
    QTest::addColumn<bool>("integer");
    QTest::addColumn<qint64>("value");
    QTest::newRow("integer") << QByteArray("200") << true << true << qint64(200);
    QTest::newRow("string") << QByteArray("\"200\"") << true << true << qint64(200);
    QTest::newRow("integral double") << QByteArray("200.0") << true << true << qint64(200);
    QTest::newRow("exponent") << QByteArray("2e2") << true << true << qint64(200);
    QTest::newRow("fraction") << QByteArray("200.5") << true << false << qint64(0);
    QTest::newRow("negative string") << QByteArray("\"-9223372036854775808\"") << true << true
                                     << std::numeric_limits<qint64>::min();
    QTest::newRow("largest") << QByteArray("9223372036854775807") << true << true
                             << std::numeric_limits<qint64>::max();
    QTest::newRow("above 64 bits") << QByteArray("9223372036854775808") << true << false
                                   << qint64(0);
    QTest::newRow("above 64 bits as string") << QByteArray("\"9223372036854775808\"") << true
                                             << false << qint64(0);
    QTest::newRow("huge double") << QByteArray("1e300") << true << false << qint64(0);
    // The double 2^63 is 9223372036854775808, one more than the largest qint64. A range check that
    // compares against the maximum after converting it to double would round that maximum up to
    // 2^63 and let this value through.
    QTest::newRow("2^63 as double") << QByteArray("9.223372036854775808e18") << true << false
                                    << qint64(0);
    QTest::newRow("spaced string") << QByteArray("\" 200\"") << true << false << qint64(0);
    QTest::newRow("plus string") << QByteArray("\"+200\"") << true << false << qint64(0);
    QTest::newRow("word") << QByteArray("\"OK\"") << true << false << qint64(0);
    QTest::newRow("empty string") << QByteArray("\"\"") << true << false << qint64(0);
    // The string has 203 digits whose numeric value would be 200, yet it must not be classified as
    // an integer.
    QTest::newRow("long digit string")
        << HarFixture::jsonString(QByteArray(200, '0') + "200") << true << false << qint64(0);
    QTest::newRow("null") << QByteArray("null") << false << false << qint64(0);
    // The nested "status" belongs to the inner object. Neither the object nor the 1 inside it may
    // fill the entry's own status.
    QTest::newRow("object") << QByteArray("{\"status\":1}") << false << false << qint64(0);
}

void tst_HarFileReader::numbersAreClassified()
{
    QFETCH(QByteArray, status);
    QFETCH(bool, present);
    QFETCH(bool, integer);
    QFETCH(qint64, value);
    const IndexRead read = readIndex(document({"{\"response\":{\"status\":" + status + "}}"}));
    QCOMPARE(read.result.error, QString());
    const HarNumberField field = read.summaries.value(0).status;
    QCOMPARE(field.present, present);
    QCOMPARE(field.integer, integer);
    QCOMPARE(field.value, value);
}

namespace {

// Lets the rows name a summary field by text. A name that is not in the table gives an empty
// string, so a field used in a new row has to be added here as well.
QString fieldOf(const HarEntrySummary &s, const QString &name)
{
    const QHash<QString, QString> fields = {
        {"method", s.method},           {"url", s.url},
        {"statusText", s.statusText},   {"mimeType", s.mimeType},
        {"startedDateTime", s.startedDateTime},
        {"requestHeaders", s.requestHeadersText},
        {"responseHeaders", s.responseHeadersText},
        {"captureState", s.captureState}, {"truncationReason", s.truncationReason},
        {"encoding", s.encoding}};
    return fields.value(name);
}

// Builds an entry with a single header on the given side, "request" or "response". Name and value
// pass through jsonString, so line breaks and tabs in them reach the file as valid JSON.
QByteArray withHeader(const QByteArray &side, const QByteArray &name, const QByteArray &value)
{
    return "{\"" + side + "\":{\"headers\":[{\"name\":" + HarFixture::jsonString(name)
           + ",\"value\":" + HarFixture::jsonString(value) + "}]}}";
}

// The expected form of a shortened text: the ellipsis counts towards the limit, so a limit of 64
// leaves 63 UTF-16 units and the mark. It cuts by units, so texts with surrogate pairs need their
// expected value spelled out.
QString cutTo(const QString &text, qsizetype limit)
{
    return text.left(limit - 1) + QChar(0x2026);
}

} // namespace

void tst_HarFileReader::textsAreLimited_data()
{
    QTest::addColumn<QByteArray>("entry");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("cut");
    const QString e = QStringLiteral("\u00e9");
    QTest::newRow("url at its limit")
        << "{\"request\":{\"url\":\"" + QByteArray(8192, 'u') + "\"}}" << "url"
        << QString(8192, 'u') << false;
    QTest::newRow("url over its limit")
        << "{\"request\":{\"url\":\"" + QByteArray(10000, 'u') + "\"}}" << "url"
        << cutTo(QString(8192, 'u'), 8192) << true;
    // 20,000 two-byte characters pass the 32 KiB cap as 16,384, then the character limit.
    QTest::newRow("url over its byte cap")
        << "{\"request\":{\"url\":\"" + e.repeated(20000).toUtf8() + "\"}}" << "url"
        << cutTo(e.repeated(8192), 8192) << true;
    // 8,191 UTF-16 units would end inside a pair: the cut keeps whole characters.
    const QString smiley = QStringLiteral("\U0001F600");
    // Each smiley takes 2 UTF-16 units, so 5,000 of them make 10,000. With the ellipsis, 8,191
    // units remain for text, which is 4,095 pairs and a half; the half is dropped and the result
    // is 8,190 + 1 = 8,191 units long, one below the limit.
    QTest::newRow("limit splits no surrogate pair")
        << "{\"request\":{\"url\":\"" + smiley.repeated(5000).toUtf8() + "\"}}" << "url"
        << smiley.repeated(4095) + QChar(0x2026) << true;
    // The one-byte "a" moves each following two-byte character to an odd offset, so a byte cap of
    // even size falls inside a character. A half character at the cut must leave no trace: the
    // result is "a", 62 whole characters and the ellipsis, 64 units together.
    QTest::newRow("method byte cap splits no character")
        << "{\"request\":{\"method\":\"a" + e.repeated(200).toUtf8() + "\"}}" << "method"
        << cutTo("a" + e.repeated(63), 64) << true;
    QTest::newRow("method within its cap but over its limit")
        << "{\"request\":{\"method\":\"" + QByteArray(65, 'M') + "\"}}" << "method"
        << cutTo(QString(65, 'M'), 64) << true;
    // Tab, NUL, delete and line break each become one U+FFFD. Replacing a character does not count
    // as shortening, so the cut flag stays false.
    QTest::newRow("control characters")
        << QByteArray(R"({"response":{"statusText":"a\tb\u0000c\u007fd\ne"}})") << "statusText"
        << QStringLiteral("a\uFFFDb\uFFFDc\uFFFDd\uFFFDe") << false;
    QTest::newRow("startedDateTime") << "{\"startedDateTime\":\"" + QByteArray(300, 'd') + "\"}"
                                     << "startedDateTime" << cutTo(QString(256, 'd'), 256)
                                     << true;
    QTest::newRow("truncationReason")
        << "{\"response\":{\"content\":{\"_truncationReason\":\"" + QByteArray(5000, 'r')
               + "\"}}}"
        << "truncationReason" << cutTo(QString(1024, 'r'), 1024) << true;
    // mimeType is kept only from the content of a response. Here it appears directly in the
    // request and in a content object inside the request, and both have to be ignored.
    QTest::newRow("value outside its frame is not kept")
        << QByteArray(R"({"request":{"mimeType":"x","content":{"mimeType":"y"}}})") << "mimeType"
        << QString() << false;
    // The limit applies to the value alone. The name and the separator come in addition, so the
    // whole line is longer than 16,384 characters.
    QTest::newRow("header value of 20,000 characters")
        << withHeader("response", "X-Long", QByteArray(20000, 'v')) << "responseHeaders"
        << "X-Long: " + cutTo(QString(16384, 'v'), 16384) << true;
    QTest::newRow("header name over its limit")
        << withHeader("request", QByteArray(5000, 'n'), "v") << "requestHeaders"
        << cutTo(QString(4096, 'n'), 4096) + ": v" << true;
    // In headers a line break becomes a visible backslash sequence, because a real one would look
    // like the start of another header in the joined text. Other control characters, such as the
    // tab, are still replaced by U+FFFD.
    QTest::newRow("header line breaks are escaped")
        << withHeader("request", "A\r\nB", "c\nd\te") << "requestHeaders"
        << QStringLiteral("A\\r\\nB: c\\nd\uFFFDe") << false;
    // The raw value has 16,383 + 1 = 16,384 characters and would fit. Escaping turns the line
    // break into two characters, 16,385 in all, so the value is cut to 16,383 letters and the
    // ellipsis.
    QTest::newRow("escaped line breaks count in the limit")
        << withHeader("request", "N", QByteArray(16383, 'v') + "\n") << "requestHeaders"
        << "N: " + cutTo(QString(16384, 'v'), 16384) << true;
}

void tst_HarFileReader::textsAreLimited()
{
    QFETCH(QByteArray, entry);
    QFETCH(QString, field);
    QFETCH(QString, expected);
    QFETCH(bool, cut);
    const IndexRead read = readIndex(document({entry}));
    QCOMPARE(read.result.error, QString());
    QCOMPARE(read.summaries.size(), 1);
    QCOMPARE(fieldOf(read.summaries.at(0), field), expected);
    QCOMPARE(read.summaries.at(0).valueCut, cut);
}

void tst_HarFileReader::headersTextIsBounded()
{
    // 20 lines of 16,003 characters fill 262,144 characters after 16 lines and a part.
    const QByteArray header = "{\"name\":\"H\",\"value\":\"" + QByteArray(16000, 'v') + "\"}";
    QByteArrayList headers;
    for (int i = 0; i < 20; ++i)
        headers.append(header);
    const QByteArray entry = "{\"request\":{\"headers\":[" + headers.join(',') + "]}}";
    // replace() changes the array it is called on, so it works on a copy and leaves the request
    // entry as it is. The word occurs once in the entry, as the key, so only the side changes.
    const QByteArray responseEntry = QByteArray(entry).replace("request", "response");
    const IndexRead read = readIndex(document({entry, responseEntry}));
    QCOMPARE(read.result.error, QString());
    for (const HarEntrySummary &s : read.summaries) {
        // Each entry fills just one of the two sides, so the joined text is that side alone and
        // one set of checks covers both.
        const QString text = s.requestHeadersText + s.responseHeadersText;
        QCOMPARE(text.size(), 262144);
        QVERIFY(text.endsWith(QChar(0x2026)));
        QCOMPARE(text.count('\n'), 16);
        QVERIFY(text.startsWith("H: vvv"));
        QVERIFY(s.valueCut);
    }
}

void tst_HarFileReader::keysAreAssembledAcrossChunks()
{
    // The key "method" and its value straddle the 64 KiB boundary at every offset nearby.
    for (int shift = -12; shift <= 4; ++shift) {
        const QByteArray head = "{\"log\":{\"entries\":[{\"x\":\"";
        const QByteArray tail = "\",\"request\":{\"method\":\"GET\"}}]}}";
        // The offset of the letter m if there were no padding. With kChunk - methodAt + shift
        // bytes of padding the key starts at kChunk + shift. At -12 the first chunk ends right
        // after GET, before its closing quote; at 4 it ends right before the closing quote of
        // "request". The shifts between them move the boundary through all the bytes from one to
        // the other.
        const qsizetype methodAt = head.size() + tail.indexOf("method");
        const QByteArray padding(kChunk - methodAt + shift, 'p');
        const IndexRead read = readIndex(head + padding + tail);
        QCOMPARE(read.result.error, QString());
        QCOMPARE(read.summaries.value(0).method, QStringLiteral("GET"));
    }
}

void tst_HarFileReader::longKeyMatchesNothing()
{
    // The second key ends in "status" and the first is nothing but filler. Neither a cut-off start
    // nor the tail of an overlong key may match a known name, and the known key that follows must
    // be recognised again.
    const QByteArray longKey = QByteArray(2000, 'k');
    const IndexRead read = readIndex(document(
        {"{\"response\":{\"" + longKey + "\":\"x\",\"" + longKey
         + "status\":7,\"statusText\":\"OK\"}}"}));
    QCOMPARE(read.result.error, QString());
    const HarEntrySummary s = read.summaries.value(0);
    QVERIFY(!s.status.present);
    QCOMPARE(s.statusText, QStringLiteral("OK"));
    // A key only as long as the buffer still counts.
    const IndexRead exact = readIndex(document(
        {"{\"" + QByteArray(1024, 'k') + "\":{},\"request\":{\"method\":\"PUT\"}}"}));
    QCOMPARE(exact.summaries.value(0).method, QStringLiteral("PUT"));
}

namespace {

QByteArray textEntry(const QByteArray &text)
{
    return entryWithContent("\"text\":" + HarFixture::jsonString(text));
}

// A small body first, then enough to need several chunks after it.
QByteArray smallBodyThenBulk()
{
    return document({textEntry("first"), textEntry(QByteArray(3 * kChunk, 'b'))});
}

} // namespace

void tst_HarFileReader::fingerprintIsTheFilesSha256_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("error");
    QTest::newRow("small") << document({"{}"}) << QString();
    QTest::newRow("two whole chunks")
        << document({textEntry(QByteArray(2 * kChunk - document({textEntry({})}).size(), 'x'))})
        << QString();
    QTest::newRow("several chunks and a rest") << smallBodyThenBulk() + "   " << QString();
    // The parse stops at once; the hash still covers the whole file.
    QTest::newRow("handler stops early") << "[" + QByteArray(3 * kChunk, ' ') + "]"
                                         << "Invalid HAR: the root value is not an object.";
    QTest::newRow("parser stops early")
        << "{x" + QByteArray(3 * kChunk, ' ') << "Invalid HAR JSON at byte 1: syntax error";
}

void tst_HarFileReader::fingerprintIsTheFilesSha256()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, error);
    const QString path = write(bytes);
    HarStreamHandler handler(HarStreamHandler::Mode::Index, -1, nullptr);
    const HarReadResult result = readHarFile(path, handler, {}, {}, nullptr);
    QCOMPARE(result.error, error);
    // A SHA-256 digest is 32 raw bytes. It is compared as hex with a separately computed sum of
    // the file, also for the rows in which the pass ends with an error.
    QCOMPARE(result.fingerprint.size(), 32);
    QCOMPARE(QString::fromLatin1(result.fingerprint.toHex()), sha256sum(path));
}

void tst_HarFileReader::changeDuringTheReadIsReported_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("withFingerprint");
    QTest::addColumn<QString>("changedMessage");
    QTest::addColumn<bool>("consumerFails");
    QTest::addColumn<QString>("error");
    const QString changed = QStringLiteral("HAR file changed while it was being read.");
    // The caller's own message is expected only if a fingerprint was passed with it; either one
    // alone gives the general text. The shortened row gives the general text even with both.
    const QString own = QStringLiteral("The export source changed.");
    QTest::newRow("appended") << "append" << false << QString() << false << changed;
    QTest::newRow("appended, own message") << "append" << true << own << false << own;
    QTest::newRow("appended, message without fingerprint")
        << "append" << false << own << false << changed;
    QTest::newRow("appended, fingerprint without message")
        << "append" << true << QString() << false << changed;
    QTest::newRow("rewritten larger") << "rewrite" << false << QString() << false << changed;
    QTest::newRow("shortened") << "shorten" << true << own << false << changed;
    // The change takes precedence over the consumer's refusal: after a change, an error that the
    // consumer found in the content may be only a result of it.
    QTest::newRow("appended while the consumer fails")
        << "append" << true << own << true << own;
}

void tst_HarFileReader::changeDuringTheReadIsReported()
{
    QFETCH(QString, change);
    QFETCH(bool, withFingerprint);
    QFETCH(QString, changedMessage);
    QFETCH(bool, consumerFails);
    QFETCH(QString, error);
    const QByteArray original = smallBodyThenBulk();
    const QString path = write(original);
    const QByteArray fingerprint = QCryptographicHash::hash(original, QCryptographicHash::Sha256);
    RecordingBodyConsumer consumer;
    consumer.failAtPart = consumerFails ? 0 : -1;
    consumer.failureMessage = QStringLiteral("consumer refused");
    // Runs inside readHarFile, just before the consumer takes a part. The QFile is closed at the
    // end of the callback, which writes out its buffer before the pass goes on reading. A failing
    // QVERIFY in here leaves only the callback, though Qt Test still marks the test as failed.
    consumer.beforePart = [&](int) {
        QFile file(path);
        if (change == "append") {
            QVERIFY(file.open(QIODevice::Append));
            QVERIFY(file.write(" ") == 1);
        } else if (change == "rewrite") {
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            QVERIFY(file.write(original + original) > 0);
        } else {
            // Keeps the chunk that has already been read and 10 bytes more, so the pass meets the
            // end of the file far earlier than its original size suggests.
            QVERIFY(file.resize(kChunk + 10));
        }
    };
    HarStreamHandler handler(HarStreamHandler::Mode::Body, 0, &consumer);
    const QByteArray expected = withFingerprint ? fingerprint : QByteArray();
    const HarReadResult result = readHarFile(path, handler, expected, changedMessage, nullptr);
    QCOMPARE(result.error, error);
    // The part goes out before the rest of the file is read, so a consumer may already hold data
    // when the change is reported. Its output counts only once the result carries no error.
    QCOMPARE(consumer.bytes, consumerFails ? QByteArray() : QByteArray("first"));
}

void tst_HarFileReader::changeAfterTheLoadIsReported_data()
{
    QTest::addColumn<bool>("modify");
    QTest::addColumn<QString>("changedMessage");
    QTest::addColumn<QString>("error");
    QTest::newRow("unchanged") << false << QString() << QString();
    // This message differs from the one for a change during the read: here the file is stable
    // throughout the second pass but no longer matches the fingerprint of the first.
    QTest::newRow("changed") << true << QString() << "The HAR file changed after it was loaded.";
    QTest::newRow("changed, own message") << true << "Export refused." << "Export refused.";
}

void tst_HarFileReader::changeAfterTheLoadIsReported()
{
    QFETCH(bool, modify);
    QFETCH(QString, changedMessage);
    QFETCH(QString, error);
    const QString path = write(document({textEntry("one")}));
    HarStreamHandler load(HarStreamHandler::Mode::Index, -1, nullptr);
    const QByteArray loaded = readHarFile(path, load, {}, {}, nullptr).fingerprint;
    // An empty fingerprint would switch off the comparison in the second pass, so the first pass
    // has to have delivered a full one.
    QCOMPARE(loaded.size(), 32);
    // The same size: only the content tells.
    if (modify)
        QVERIFY(writeFile(path, document({textEntry("two")})));
    RecordingBodyConsumer consumer;
    HarStreamHandler body(HarStreamHandler::Mode::Body, 0, &consumer);
    const HarReadResult result = readHarFile(path, body, loaded, changedMessage, nullptr);
    QCOMPARE(result.error, error);
    // Even on a mismatch the result carries the fingerprint of the bytes read now, not the one
    // that was expected.
    QCOMPARE(QString::fromLatin1(result.fingerprint.toHex()), sha256sum(path));
}

void tst_HarFileReader::cancelStopsThePass()
{
    const QString path = write(smallBodyThenBulk());
    // The flag is shared by pointer, so the callback below can set it while the pass holds it. It
    // starts as true to cover a cancellation that comes before any reading.
    auto cancel = std::make_shared<std::atomic<bool>>(true);
    HarStreamHandler before(HarStreamHandler::Mode::Index, -1, nullptr);
    const HarReadResult early = readHarFile(path, before, {}, {}, cancel);
    QVERIFY(early.cancelled);
    QVERIFY(early.error.isEmpty());
    QVERIFY(early.fingerprint.isEmpty());

    // The same flag is cleared for the second case, otherwise that pass would end before it
    // reached the consumer.
    cancel->store(false);
    RecordingBodyConsumer consumer;
    consumer.beforePart = [&](int) { cancel->store(true); };
    HarStreamHandler during(HarStreamHandler::Mode::Body, 0, &consumer);
    const HarReadResult late = readHarFile(path, during, {}, {}, cancel);
    QVERIFY(late.cancelled);
    QVERIFY(late.error.isEmpty());
    // Cancelling from within the callback does not take back the part in hand: it is still
    // delivered, and the pass ends afterwards without an error. The bulk entry behind it ensures
    // that there is more to read.
    QCOMPARE(consumer.bytes, QByteArray("first"));
}

void tst_HarFileReader::bodyReachesTheConsumerExactly_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<int>("target");
    QTest::addColumn<QByteArray>("expected");
    QByteArray bulk;
    // Each group is a growing number followed by a letter, so a lost, doubled or swapped chunk
    // changes the bytes. A body of one repeated character would show only a wrong length.
    for (int i = 0; bulk.size() < 5 * kChunk; ++i)
        bulk.append(QByteArray::number(i * 7919) + char('A' + i % 26));
    QTest::newRow("small") << document({textEntry("hello")}) << 0 << QByteArray("hello");
    QTest::newRow("empty") << document({textEntry({})}) << 0 << QByteArray();
    QTest::newRow("escapes decoded")
        << document({entryWithContent(R"("text":"a\"b\\c\/d\n\u00e9\ud83d\ude00")")}) << 0
        << QByteArray("a\"b\\c/d\n\xC3\xA9\xF0\x9F\x98\x80");
    QTest::newRow("several chunks") << document({textEntry(bulk)}) << 0 << bulk;
    QTest::newRow("middle of three")
        << document({textEntry("zero"), textEntry(bulk), textEntry("two")}) << 1 << bulk;
    QTest::newRow("text before the other members")
        << document({"{\"response\":{\"content\":{\"text\":\"early\",\"size\":5}},"
                     "\"request\":{}}"})
        << 0 << QByteArray("early");
    // Only the text directly within the response's content is the body. The same key in the entry,
    // the request, the response or an object nested in content must reach neither the consumer nor
    // the duplicate check.
    QTest::newRow("text elsewhere is not the body")
        << document({"{\"text\":\"no\",\"request\":{\"text\":\"no\"},\"response\":{\"text\":\"no\","
                     "\"content\":{\"x\":{\"text\":\"no\"},\"text\":\"yes\"}}}"})
        << 0 << QByteArray("yes");
}

void tst_HarFileReader::bodyReachesTheConsumerExactly()
{
    QFETCH(QByteArray, json);
    QFETCH(int, target);
    QFETCH(QByteArray, expected);
    RecordingBodyConsumer consumer;
    HarStreamHandler handler(HarStreamHandler::Mode::Body, target, &consumer);
    const HarReadResult result = readHarFile(write(json), handler, {}, {}, nullptr);
    QCOMPARE(result.error, QString());
    QCOMPARE(consumer.bytes, expected);
    // The finish call comes exactly once, for an empty text too. Such a text gives no part at all,
    // so a consumer cannot wait for a first part to learn that there is a body.
    QCOMPARE(consumer.finishCalls, 1);
    QVERIFY(!consumer.partSizes.contains(0));
    if (expected.size() > kChunk)
        QVERIFY(consumer.partSizes.size() > 1);
    QVERIFY(handler.targetTextSeen());
    QVERIFY(handler.takeSummaries().isEmpty());
}

void tst_HarFileReader::duplicateTextFailsOnlyInTheTarget_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<int>("target");
    QTest::addColumn<QString>("error");
    const QByteArray twice = entryWithContent(R"("text":"a","size":1,"text":"b")");
    // Each content object has a single text, but the entry has two. The check therefore has to
    // remember the text for the whole entry and must not start afresh with a new content object.
    const QByteArray twoContents =
        R"({"response":{"content":{"text":"a"},"content":{"text":"b"}}})";
    const QString duplicated = QStringLiteral("Invalid HAR: response content.text is duplicated.");
    QTest::newRow("in the target") << document({textEntry("x"), twice}) << 1 << duplicated;
    QTest::newRow("in another entry") << document({textEntry("x"), twice}) << 0 << QString();
    QTest::newRow("in two contents of the target") << document({twoContents}) << 0 << duplicated;
    QTest::newRow("once in each entry")
        << document({textEntry("x"), textEntry("y")}) << 1 << QString();
}

void tst_HarFileReader::duplicateTextFailsOnlyInTheTarget()
{
    QFETCH(QByteArray, json);
    QFETCH(int, target);
    QFETCH(QString, error);
    RecordingBodyConsumer consumer;
    HarStreamHandler handler(HarStreamHandler::Mode::Body, target, &consumer);
    QCOMPARE(readHarFile(write(json), handler, {}, {}, nullptr).error, error);
    // The handler keeps the same error that the pass returns, so either can be asked.
    QCOMPARE(handler.error(), error);
}

void tst_HarFileReader::consumerFailuresStopTheParse_data()
{
    QTest::addColumn<int>("failAtPart");
    QTest::addColumn<bool>("failAtFinish");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("error");
    QTest::newRow("consume with a message") << 0 << false << "Disk full." << "Disk full.";
    QTest::newRow("consume without a message")
        << 0 << false << QString() << "Could not process the selected HAR response body.";
    // Parts count from zero, so 2 refuses the third one. The body of four chunks' length is needed
    // to get that far. In the finish rows -1 means that no part is refused.
    QTest::newRow("later part") << 2 << false << "Bad base64." << "Bad base64.";
    QTest::newRow("finish with a message") << -1 << true << "Short body." << "Short body.";
    QTest::newRow("finish without a message")
        << -1 << true << QString() << "Could not finish processing the selected HAR response body.";
}

void tst_HarFileReader::consumerFailuresStopTheParse()
{
    QFETCH(int, failAtPart);
    QFETCH(bool, failAtFinish);
    QFETCH(QString, message);
    QFETCH(QString, error);
    // The body spans several chunks; what follows it is broken JSON that a
    // parse going on after the failure would report instead.
    const QByteArray json = "{\"log\":{\"entries\":[" + textEntry(QByteArray(4 * kChunk, 'q'))
                            + ",{]" + QByteArray(2 * kChunk, ' ');
    const QString path = write(json);
    RecordingBodyConsumer consumer;
    consumer.failAtPart = failAtPart;
    consumer.failAtFinish = failAtFinish;
    consumer.failureMessage = message;
    HarStreamHandler handler(HarStreamHandler::Mode::Body, 0, &consumer);
    const HarReadResult result = readHarFile(path, handler, {}, {}, nullptr);
    QCOMPARE(result.error, error);
    if (failAtPart >= 0)
        QCOMPARE(consumer.partSizes.size(), failAtPart + 1);
    // After a refused part the finish call must not follow, so that a consumer never completes a
    // body it has rejected.
    QCOMPARE(consumer.finishCalls, failAtFinish ? 1 : 0);
    QCOMPARE(QString::fromLatin1(result.fingerprint.toHex()), sha256sum(path));
}

void tst_HarFileReader::targetFlagsTellWhatWasSeen_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<int>("target");
    QTest::addColumn<bool>("seen");
    QTest::addColumn<bool>("contentSeen");
    QTest::addColumn<bool>("textSeen");
    // A target beyond the last entry is no error in itself. The caller has to look at the flags to
    // learn that nothing was found.
    QTest::newRow("no such entry") << document({textEntry("a")}) << 1 << false << false << false;
    QTest::newRow("no response") << document({"{\"request\":{}}"}) << 0 << true << false << false;
    QTest::newRow("response without content")
        << document({"{\"response\":{\"status\":204}}"}) << 0 << true << false << false;
    QTest::newRow("content without text")
        << document({entryWithContent("\"size\":0")}) << 0 << true << true << false;
    // A null text leaves the text flag unset, so it counts the same as a missing one, while the
    // content is still reported as seen.
    QTest::newRow("text not a string")
        << document({entryWithContent("\"text\":null")}) << 0 << true << true << false;
    QTest::newRow("other entry has it")
        << document({"{}", textEntry("a")}) << 0 << true << false << false;
    QTest::newRow("everything") << document({"{}", textEntry("a")}) << 1 << true << true << true;
}

void tst_HarFileReader::targetFlagsTellWhatWasSeen()
{
    QFETCH(QByteArray, json);
    QFETCH(int, target);
    QFETCH(bool, seen);
    QFETCH(bool, contentSeen);
    QFETCH(bool, textSeen);
    RecordingBodyConsumer consumer;
    HarStreamHandler handler(HarStreamHandler::Mode::Body, target, &consumer);
    QCOMPARE(readHarFile(write(json), handler, {}, {}, nullptr).error, QString());
    QCOMPARE(handler.targetSeen(), seen);
    QCOMPARE(handler.targetContentSeen(), contentSeen);
    QCOMPARE(handler.targetTextSeen(), textSeen);
    // This holds because the row with a text uses a body that is not empty; a row with an empty
    // text would set the flag and still leave no bytes.
    QCOMPARE(consumer.bytes.isEmpty(), !textSeen);
}

// The tests need no windows, so this main creates only a core application and runs without a
// display. The class with Q_OBJECT is defined in a source file, which is why the generated moc
// code has to be included below.
QTEST_GUILESS_MAIN(tst_HarFileReader)
#include "tst_harfilereader.moc"
