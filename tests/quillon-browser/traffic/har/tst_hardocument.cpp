/*
 * Raw header text, cookie headers and remote addresses go through HarHeaderBlock, HarCookies and
 * HarEntryFields, and table rows hold the expected results. The remaining tests run HarRecorder
 * end to end: they record events, call finalize() and then examine the returned result and usually
 * the file at harPath(). Body bytes take a separate path from the events: they are added to a
 * MemoryBodyChunkReader, the recorder gets only a reference with size and digest, and the two meet
 * when finalize() streams the body. The tests share one temporary directory, so init() deletes the
 * previous output before each run. Tests of failed output put an older HAR in place first and
 * check that it is still there afterwards.
 */
#include "traffic/har/harcookies.h"
#include "traffic/har/harentryfields.h"
#include "traffic/har/harheaderblock.h"
#include "traffic/har/harrecorder.h"

#include "filesizelimit.h"
#include "harevents.h"
#include "harvalidation.h"
#include "memorybodychunkreader.h"
#include "testbodies.h"
#include "testfiles.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

// The HAR document byte for byte: header blocks, cookies and addresses as the
// HAR shows them, whole documents against golden files, and the streaming of
// bodies through a reader that may lie.
using Scenario = std::function<void(HarRecorder &, MemoryBodyChunkReader &)>;
// Test table columns are stored and fetched by meta type, so the non-Qt types used as columns in
// goldenDocuments_data() and lyingReaderPublishesNothing_data() are declared here, at global scope
// and before their first use.
Q_DECLARE_METATYPE(Scenario)
Q_DECLARE_METATYPE(MemoryBodyChunkReader::Fault)
Q_DECLARE_METATYPE(HarRecorder::Route)

class TestHarDocument : public QObject
{
    Q_OBJECT

private:
    // Lives as long as the test object and is deleted with it, so files left by one test are
    // visible to the next unless init() removes them.
    QTemporaryDir dir;

    // The Application-HAR folder does not exist at the start. The recorder has to create it in
    // finalize(), which the golden document tests rely on.
    QString harPath() const { return dir.filePath(QStringLiteral("Application-HAR/A-1.har")); }
    static QByteArray readAll(const QString &path);
    static QString validationErrors(const QString &path);

private slots:
    void init();
    // Qt Test pairs a slot with the slot of the same name plus _data. The _data slot runs once to
    // fill the table, then init() and the test run for each row.
    void headerBlocks_data();
    void headerBlocks();
    void cookies_data();
    void cookies();
    void serverAddress_data();
    void serverAddress();
    void goldenDocuments_data();
    void goldenDocuments();
    void chunkSizesGiveTheSameDocument_data();
    void chunkSizesGiveTheSameDocument();
    void lyingReaderPublishesNothing_data();
    void lyingReaderPublishesNothing();
    void outputPathFailures_data();
    void outputPathFailures();
    void emptyStoredDigestIsNotChecked();
    void bodyMembers_data();
    void bodyMembers();
    void receivedAndDecodedSizes_data();
    void receivedAndDecodedSizes();
    void unknownStartIsTheRecordingTime();
    void fullDiskPublishesNothing_data();
    void fullDiskPublishesNothing();
};

namespace {

// Flattens a block to name=value pairs joined by a bar. Order and repeated names survive, so a row
// such as "A=1|A=|:x=y: z" checks both.
QString headersText(const HarHeaderBlock &block)
{
    QStringList lines;
    for (const QJsonValue &header : block.toJson()) {
        const QJsonObject object = header.toObject();
        lines << object.value("name").toString() + "=" + object.value("value").toString();
    }
    return lines.join(QChar('|'));
}

// QJsonObject keeps its keys sorted, so the text has members in key order whatever order they were
// inserted in. Expected strings must be written the same way, with names that start with an
// underscore before the lower-case ones.
QString compact(const QJsonArray &array)
{
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

// Changes and returns its own copy of the reference. The state is a plain quint32, which lets
// bodyMembers() pass a value outside the enumeration, and a totalSize of -1 stands for an unknown
// total.
HarRecorder::BodyReference cut(HarRecorder::BodyReference reference, quint32 state,
                               qint64 totalSize, const QString &error)
{
    reference.captureState = state;
    reference.totalSize = totalSize;
    reference.error = error;
    // As a body whose load never finished: the engine reports no received size.
    reference.receivedSize = -1;
    return reference;
}

// Six exchanges that between them use every member of the format.
void exchanges(HarRecorder &recorder, MemoryBodyChunkReader &bodies)
{
    using HarEvents::body;
    using HarEvents::request;
    using HarEvents::response;
    // These are 17 bytes, the same number as the Content-Length in the header block below.
    const QByteArray form("name=value%21&x=1");
    // The bytes are filed under id, direction and position in the redirect chain. The reference
    // recorded later must name the same three, or the reader has nothing to stream for it.
    bodies.add("11", HarRecorder::RequestBody, 0, form);
    // The query mixes an escaped space, an escaped non-ASCII character, a literal plus and a
    // parameter without a value. Of the cookies, "=bad" has no name and "lone" has no equals sign,
    // and cookies_data() shows such parts being dropped, while "theme = dark" has blanks to trim.
    recorder.recordRequest(request(
        "11", 0, 1, "https://example.test/form?q=a%20b&mark=%E2%9C%93&plus=a+b&flag", "POST",
        "POST /form?q=a%20b HTTP/1.1\r\nHost: example.test\r\nContent-Type: "
        "application/x-www-form-urlencoded\r\nCookie: sid=abc; =bad; lone; theme = dark\r\n"
        "Content-Length: 17\r\n"));
    recorder.recordRequestBody(1, body("11", HarRecorder::RequestBody, 0, form));
    // One cookie carries every attribute the format shows, one is no pair at all, and one has an
    // Expires that is no date.
    HarRecorder::ResponseInfo redirect = response(
        "11", 0, 1,
        "HTTP/1.1 302 Found\r\nLocation: /next\r\nSet-Cookie: sid=new; Path=/; HttpOnly; "
        "Secure; SameSite=Lax; Max-Age=60; Expires=Wed, 21 Oct 2015 07:28:00 GMT; "
        "Domain=example.test\r\nSet-Cookie: novalue\r\nSet-Cookie: a=1; Expires=soon\r\n"
        "Content-Length: 0\r\n");
    recorder.recordResponse(redirect);
    // Nothing was added to the reader for this body. That works because only a non-empty body has
    // to be streamed.
    HarEvents::recordResponseBody(recorder, 1, body("11", HarRecorder::ResponseBody, 0, {}));

    // The page is 14 bytes long and its accented letter takes two of them, so a reader that
    // returns one byte at a time splits that character.
    const QByteArray page("<p>h\xc3\xa9llo</p>\n");
    bodies.add("11", HarRecorder::ResponseBody, 1, page);
    // The second hop keeps id "11" and chain 1 and only raises the position to 1. Its headers come
    // in pseudo-header form with no request line.
    recorder.recordRequest(request("11", 1, 1, "https://example.test/next", "GET",
                                   ":method: GET\n:path: /next\n:authority: example.test\n"));
    HarRecorder::ResponseInfo h2 = response(
        "11", 1, 1,
        ":status: 200\r\ncontent-type: text/html; charset=utf-8\r\nx-folded: a\r\n  b\r\n");
    // The entry must show this without brackets and port, as 2001:db8::1.
    h2.remoteAddress = "[2001:db8::1]:443";
    h2.responseTime = h2.requestTime + 1234567;
    recorder.recordResponse(h2);
    HarRecorder::BodyReference upper = body("11", HarRecorder::ResponseBody, 1, page);
    // The digest is hexadecimal text, so an upper-case one names the same bytes. A case-sensitive
    // comparison with the computed digest would reject this body and fail the whole document.
    upper.sha256 = upper.sha256.toUpper();
    HarEvents::recordResponseBody(recorder, 1, upper);

    // 200 bytes of a 1,000-byte download, and a GET with an empty upload.
    const QByteArray prefix = TestBodies::pattern(200);
    bodies.add("12", HarRecorder::ResponseBody, 0, prefix);
    recorder.recordRequest(request("12", 0, 2, "http://example.test/file.bin"));
    recorder.recordRequestBody(2, body("12", HarRecorder::RequestBody, 0, {}));
    // Lower-case status line, lines ended by CR alone and, just below, an IPv6 address with
    // neither brackets nor port.
    HarRecorder::ResponseInfo download = response(
        "12", 0, 2, "http/1.1 200 ok\rContent-Type: application/octet-stream\r");
    download.remoteAddress = "2001:db8::2";
    recorder.recordResponse(download);
    HarEvents::recordResponseBody(
        recorder, 2,
        cut(body("12", HarRecorder::ResponseBody, 0, prefix), HarRecorder::Incomplete, 1000,
            "connection reset"));

    // A request whose response never came, and a PUT without a body.
    recorder.recordRequest(request("13", 0, 3, "https://example.test/never"));
    recorder.recordRequest(request("14", 0, 4, "https://example.test/put", "put"));
    recorder.recordRequestBody(4, body("14", HarRecorder::RequestBody, 0, {}));
    // No header block, a MIME type with blanks around it, no address and no request time: the
    // golden file fixes what the entry shows when the engine reports next to nothing.
    HarRecorder::ResponseInfo lost = response("14", 0, 4, QString());
    lost.mimeType = " text/plain ";
    lost.remoteAddress.clear();
    lost.requestTime = 0;
    recorder.recordResponse(lost);
    HarEvents::recordResponseBody(
        recorder, 4,
        cut(body("14", HarRecorder::ResponseBody, 0, {}), HarRecorder::StorageError, -1,
            "database unavailable"));

    // Two requests of one chain before any response.
    recorder.recordRequest(request("15", 0, 5, "https://example.test/twice"));
    recorder.recordRequest(request("15", 0, 5, "https://example.test/twice"));
}

} // namespace

// A file that cannot be opened reads as empty. A golden file that is absent therefore fails the
// comparison with a written document instead of matching it.
QByteArray TestHarDocument::readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// An empty string means that the validation script found nothing wrong; otherwise callers print
// the text as the failure message. TESTDATA_DIR has to be a string literal, because it is joined
// to its neighbour at compile time.
QString TestHarDocument::validationErrors(const QString &path)
{
    return HarValidation::errors(QStringLiteral(TESTDATA_DIR "/validatehar.js"), path);
}

// Runs before every row, so a finalize() that wrote nothing cannot pass by leaving the last row's
// document to be read. The result of remove() is ignored because there is often no file yet.
void TestHarDocument::init()
{
    QVERIFY(dir.isValid());
    QFile::remove(harPath());
}

// Each row must give its values in the order of the columns. String literals are stored as
// QString, so they fit the QString columns without a cast.
void TestHarDocument::headerBlocks_data()
{
    QTest::addColumn<QString>("raw");
    QTest::addColumn<bool>("response");
    QTest::addColumn<QString>("version");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("statusText");
    QTest::addColumn<QString>("headers");

    QTest::newRow("status line") << "HTTP/1.1 404 Not Found\r\nA: 1\r\n" << true << "HTTP/1.1"
                                 << 404 << "Not Found" << "A=1";
    // Version and reason phrase keep the case in which they arrived.
    QTest::newRow("lower-case status line") << "http/1.1 200 ok\nA: 1" << true << "http/1.1"
                                            << 200 << "ok" << "A=1";
    QTest::newRow("status without reason") << "HTTP/2 204\n" << true << "HTTP/2" << 204 << ""
                                           << "";
    // Without a status line the version stays empty and the code comes from :status, which is also
    // kept as a header.
    QTest::newRow("pseudo-header status") << ":status: 204\r\n" << true << "" << 204 << ""
                                          << ":status=204";
    QTest::newRow("first status wins") << ":status: 301\n:status: 200\n" << true << "" << 301
                                       << "" << ":status=301|:status=200";
    // Text that is no number gives status 0, the same value as for a block without any status.
    QTest::newRow("status not a number") << ":status: abc\n" << true << "" << 0 << ""
                                         << ":status=abc";
    // A first line that is not a status line is not thrown away: it is parsed as a header like the
    // rest.
    QTest::newRow("first line is a header") << "Server: x\r\nA: 1\r\n" << true << "" << 0 << ""
                                            << "Server=x|A=1";
    QTest::newRow("CR line ends") << "HTTP/1.0 200 OK\rA: 1\rB: 2" << true << "HTTP/1.0" << 200
                                  << "OK" << "A=1|B=2";
    // Built from pieces with QChar(0), since a string literal with an embedded NUL would be cut
    // off there on conversion to QString.
    QTest::newRow("NUL separators") << QString("HTTP/1.0 200 OK") + QChar(0) + "A: 1" + QChar(0)
                                           + "B: 2"
                                    << true << "HTTP/1.0" << 200 << "OK" << "A=1|B=2";
    QTest::newRow("mixed line ends, blank lines") << "\r\n\nHTTP/1.0 200 OK\r\n\r\nA: 1\rB: 2\n"
                                                  << true << "HTTP/1.0" << 200 << "OK"
                                                  << "A=1|B=2";
    // A line that starts with a blank or a tab continues the header before it. Each piece is
    // trimmed and joined with one space, so "a", " b " and "c" become "a b c".
    QTest::newRow("folded header") << "HTTP/1.1 200 OK\nX: a\n\t b \n  c\nY: 2" << true
                                   << "HTTP/1.1" << 200 << "OK" << "X=a b c|Y=2";
    // With no header before it there is nothing to continue, so the line is read as a header of
    // its own.
    QTest::newRow("leading white space before any header") << "  X: a\n" << false << "" << 0
                                                           << "" << "X=a";
    // Lines without a colon or without a name are dropped, while "A:" stays with an empty value.
    // In ":x:y: z" the leading colon belongs to the name, so the split falls at the second one and
    // gives ":x" and "y: z".
    QTest::newRow("duplicates, empty values, odd lines")
        << "GET / HTTP/1.1\nA: 1\nno colon\n: empty name\nA:\n:x:y: z" << false << "HTTP/1.1" << 0
        << "" << "A=1|A=|:x=y: z";
    QTest::newRow("request line") << "GET /a?b HTTP/1.1\r\nHost: h\r\n" << false << "HTTP/1.1"
                                  << 0 << "" << "Host=h";
    // The kind passed to parse() decides which first line is recognised. The other kind sets
    // neither version nor status, and as this line holds no colon it yields no header either.
    QTest::newRow("request line is not a status line") << "GET / HTTP/1.1\n" << true << "" << 0
                                                       << "" << "";
    QTest::newRow("status line is not a request line") << "HTTP/1.1 200 OK\n" << false << "" << 0
                                                       << "" << "";
    QTest::newRow("empty block") << "" << true << "" << 0 << "" << "";
}

void TestHarDocument::headerBlocks()
{
    QFETCH(QString, raw);
    QFETCH(bool, response);
    const HarHeaderBlock block =
        HarHeaderBlock::parse(raw, response ? HarHeaderBlock::Response : HarHeaderBlock::Request);
    // QTEST fetches the expected value from the named column, whose type must be exactly that of
    // the first argument.
    QTEST(block.httpVersion(), "version");
    QTEST(block.status(), "status");
    QTEST(block.statusText(), "statusText");
    QTEST(headersText(block), "headers");
}

void TestHarDocument::cookies_data()
{
    QTest::addColumn<QString>("headers");
    QTest::addColumn<QString>("requestCookies");
    QTest::addColumn<QString>("responseCookies");

    // Header names match in any case, and the cookies of both headers form one list. Empty,
    // nameless and valueless parts are dropped. Only the first equals sign splits, so " b = x=y "
    // gives the name b and the value x=y.
    QTest::newRow("request parts")
        << "Cookie: a=1; ; =2; lone; b = x=y \ncookie: c=3" << R"([{"name":"a","value":"1"},)"
           R"({"name":"b","value":"x=y"},{"name":"c","value":"3"}])"
        << "[]";
    // Attribute names match in any case, and the unknown "Other" is left out. The date is
    // converted to UTC, so 07:28 at +0200 becomes 05:28. Max-Age stays text, which lets -1 through
    // unchanged.
    QTest::newRow("every attribute")
        << "Set-Cookie: id=7; path=/p; DOMAIN=example.test; Expires=Wed, 21 Oct 2015 07:28:00 "
           "+0200; httponly; Secure; SameSite=Strict; Max-Age=-1; Other=x"
        << "[]"
        << R"([{"_maxAge":"-1","_sameSite":"Strict","domain":"example.test",)"
           R"("expires":"2015-10-21T05:28:00.000Z","httpOnly":true,"name":"id","path":"/p",)"
           R"("secure":true,"value":"7"}])";
    // GMT, UT and UTC all mean a zero offset, in either case, and the weekday may be absent.
    QTest::newRow("expires in GMT, UT and UTC")
        << "Set-Cookie: a=1; Expires=Wed, 21 Oct 2015 07:28:00 GMT\nSet-Cookie: b=2; "
           "expires=21 Oct 2015 07:28:00 ut\nSet-Cookie: c=3; Expires=Wed, 21 Oct 2015 "
           "07:28:00 UTC"
        << "[]"
        << R"([{"expires":"2015-10-21T07:28:00.000Z","name":"a","value":"1"},)"
           R"({"expires":"2015-10-21T07:28:00.000Z","name":"b","value":"2"},)"
           R"({"expires":"2015-10-21T07:28:00.000Z","name":"c","value":"3"}])";
    // Only the Expires that cannot be parsed disappears; the other attributes are still written. A
    // flag that was not sent, here Secure, is omitted and not written as false.
    QTest::newRow("attributes that give nothing")
        << "Set-Cookie: a=1; Path=/; HttpOnly; SameSite=Lax; Max-Age=60; Expires=never"
        << "[]"
        << R"([{"_maxAge":"60","_sameSite":"Lax","httpOnly":true,"name":"a","path":"/",)"
           R"("value":"1"}])";
    QTest::newRow("repeated attribute keeps the last")
        << "Set-Cookie: a=1; Path=/x; Path=/y" << "[]"
        << R"([{"name":"a","path":"/y","value":"1"}])";
    // The first part must be a pair with a name, or the whole cookie is dropped along with its
    // attributes. An empty value is allowed, so "b=" remains.
    QTest::newRow("first part no pair")
        << "Set-Cookie: novalue; Path=/\nSet-Cookie: =1\nSet-Cookie: b=" << "[]"
        << R"([{"name":"b","value":""}])";
}

// Both functions read the same block in every row, which also proves that Cookie and Set-Cookie
// are not mixed up. Parsing Cookie lines as a response does no harm, since the kind matters only
// for a status or request line.
void TestHarDocument::cookies()
{
    QFETCH(QString, headers);
    const HarHeaderBlock block = HarHeaderBlock::parse(headers, HarHeaderBlock::Response);
    QTEST(compact(HarCookies::requestCookies(block)), "requestCookies");
    QTEST(compact(HarCookies::responseCookies(block)), "responseCookies");
}

void TestHarDocument::serverAddress_data()
{
    QTest::addColumn<QString>("remote");
    QTest::addColumn<QString>("address");

    QTest::newRow("empty") << " " << "";
    QTest::newRow("IPv4 with port") << "192.0.2.10:443" << "192.0.2.10";
    QTest::newRow("IPv4 alone") << " 192.0.2.10 " << "192.0.2.10";
    QTest::newRow("IPv6 in brackets with port") << "[2001:db8::1]:443" << "2001:db8::1";
    QTest::newRow("IPv6 in brackets") << "[::1]" << "::1";
    // The last colon must not be taken for a port separator here, or the address would lose its
    // final group.
    QTest::newRow("bare IPv6 kept whole") << "2001:db8::1" << "2001:db8::1";
    QTest::newRow("URL") << "http://192.0.2.7:8080/" << "192.0.2.7";
    // With nothing between the brackets there is no address to take out; the port still goes and
    // the brackets stay.
    QTest::newRow("empty brackets") << "[]:80" << "[]";
}

void TestHarDocument::serverAddress()
{
    QFETCH(QString, remote);
    QTEST(HarEntryFields::serverAddress(remote), "address");
}

// The scenarios are wrapped in Scenario explicitly, because a row value must have exactly the type
// of its column and a bare lambda or function name does not.
void TestHarDocument::goldenDocuments_data()
{
    QTest::addColumn<Scenario>("scenario");
    QTest::addColumn<HarRecorder::Route>("route");
    QTest::addColumn<QString>("golden");

    using Route = HarRecorder::Route;
    QTest::newRow("no traffic") << Scenario([](HarRecorder &, MemoryBodyChunkReader &) {})
                                << Route::Direct << "empty.har";
    QTest::newRow("exchanges") << Scenario(exchanges) << Route::Direct << "exchanges.har";
    // The engine's addresses are the proxy's: no entry claims one, the comment says why.
    QTest::newRow("exchanges through a proxy")
        << Scenario(exchanges) << Route::ThroughProxy << "exchanges-proxied.har";
}

void TestHarDocument::goldenDocuments()
{
    QFETCH(Scenario, scenario);
    QFETCH(HarRecorder::Route, route);
    QFETCH(QString, golden);
    HarRecorder recorder(harPath(), QStringLiteral("Sablonet"), QStringLiteral("4.2.0"), route);
    // The reader hands out 7 bytes at a time. As 7 is no multiple of 3, base64 groups run across
    // chunk borders and the encoder has to carry the remainder: the 200-byte prefix arrives as 28
    // full chunks and one of 4 bytes.
    auto bodies = std::make_shared<MemoryBodyChunkReader>(7);
    // The recorder shares this reader object, so the bodies that the scenario adds afterwards are
    // there when finalize() streams them.
    QVERIFY(recorder.setBodyChunkReader(bodies));
    scenario(recorder, *bodies);
    const HarRecorder::Result result = recorder.finalize();
    QVERIFY2(result.ok, qPrintable(result.error));

    const QByteArray written = readAll(harPath());
    QCOMPARE(written, readAll(QStringLiteral(TESTDATA_DIR "/") + golden));
    // Size and digest in the result must describe the file as it is on disk, so both are computed
    // again from the bytes read back.
    QCOMPARE(result.bytesWritten, written.size());
    QCOMPARE(result.sha256, QString::fromLatin1(TestBodies::sha256(written).toHex()));
    // The mask covers the read, write and execute bits for owner, current user, group and others.
    // The document may be read and written by its owner alone; the User bits are set too because
    // the test runs as that owner.
    QCOMPARE(QFileInfo(harPath()).permissions() & 0x7777,
             QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser
                 | QFileDevice::WriteUser);
    // Checked apart from the golden comparison, so a golden file that matched the output but was
    // not valid HAR would still fail.
    const QString invalid = validationErrors(harPath());
    QVERIFY2(invalid.isEmpty(), qPrintable(invalid));
}

// Base64 works on groups of three bytes, so chunks of 1 and 2 leave remainders to carry, 3 leaves
// none, and 65536 takes each body of the scenario in one piece.
void TestHarDocument::chunkSizesGiveTheSameDocument_data()
{
    QTest::addColumn<qint64>("chunkBytes");
    QTest::newRow("1 byte") << qint64(1);
    QTest::newRow("2 bytes") << qint64(2);
    QTest::newRow("3 bytes") << qint64(3);
    QTest::newRow("65536 bytes") << qint64(65536);
}

void TestHarDocument::chunkSizesGiveTheSameDocument()
{
    QFETCH(qint64, chunkBytes);
    // No route is passed. The default has to act like Route::Direct, as the result is compared
    // with the golden file of the direct run.
    HarRecorder recorder(harPath(), QStringLiteral("Sablonet"), QStringLiteral("4.2.0"));
    auto bodies = std::make_shared<MemoryBodyChunkReader>(chunkBytes);
    QVERIFY(recorder.setBodyChunkReader(bodies));
    exchanges(recorder, *bodies);
    const HarRecorder::Result result = recorder.finalize();
    QVERIFY2(result.ok, qPrintable(result.error));
    QCOMPARE(readAll(harPath()), readAll(QStringLiteral(TESTDATA_DIR "/exchanges.har")));
}

void TestHarDocument::lyingReaderPublishesNothing_data()
{
    QTest::addColumn<MemoryBodyChunkReader::Fault>("fault");
    QTest::addColumn<bool>("installed");
    QTest::addColumn<QString>("error");

    using Fault = MemoryBodyChunkReader::Fault;
    const QString prefix = QStringLiteral("Could not stream the complete HAR document: ");
    // The recorder accepts the body without a reader; the failure comes only from finalize(), when
    // the bytes are needed.
    QTest::newRow("no reader") << Fault::None << false
                               << prefix + "No ordered body reader is configured for a "
                                           "non-empty response body.";
    QTest::newRow("tampered byte") << Fault::TamperedByte << true
                                   << prefix + "The stored response body SHA-256 does not "
                                               "match its reference.";
    // The offset lies inside the 100,000-byte body, so this fault is found after earlier chunks
    // were already accepted and written.
    QTest::newRow("gap") << Fault::Gap << true
                         << prefix + "The stored response body contains a gap or duplicate at "
                                     "offset 65536.";
    QTest::newRow("oversized chunk") << Fault::Oversized << true
                                     << prefix + "The stored response body reader returned an "
                                                 "oversized chunk.";
    QTest::newRow("ends one byte short") << Fault::EndsEarly << true
                                         << prefix + "The stored response body ended at 99999 "
                                                     "bytes, expected 100000.";
    QTest::newRow("no progress") << Fault::NoProgress << true
                                 << prefix + "The stored response body reader made no progress.";
    QTest::newRow("read error") << Fault::ReadError << true
                                << prefix + "Could not read the stored response body at offset "
                                            "0: planted read failure";
}

void TestHarDocument::lyingReaderPublishesNothing()
{
    QFETCH(MemoryBodyChunkReader::Fault, fault);
    QFETCH(bool, installed);
    QFETCH(QString, error);
    // Stands for the result of an earlier run, which a failed finalize() must leave untouched.
    QVERIFY(putFile(harPath(), "older HAR"));

    HarRecorder recorder(harPath(), QStringLiteral("Sablonet"), QStringLiteral("4.2.0"));
    auto bodies = std::make_shared<MemoryBodyChunkReader>();
    bodies->setFault(fault);
    if (installed)
        QVERIFY(recorder.setBodyChunkReader(bodies));
    const QByteArray bytes = TestBodies::pattern(100000);
    bodies->add("3", HarRecorder::ResponseBody, 0, bytes);
    QVERIFY(recorder.recordRequest(HarEvents::request("3", 0, 1, "https://example.test/b")));
    QVERIFY(recorder.recordResponse(HarEvents::response("3", 0, 1)));
    QVERIFY(HarEvents::recordResponseBody(
        recorder, 1, HarEvents::body("3", HarRecorder::ResponseBody, 0, bytes)));
    const HarRecorder::Result result = recorder.finalize();

    QVERIFY(!result.ok);
    QCOMPARE(result.error, error);
    QCOMPARE(result.bytesWritten, 0);
    QVERIFY(result.sha256.isEmpty());
    QCOMPARE(readAll(harPath()), QByteArray("older HAR"));
    // A temporary file left beside the target would appear in this listing, so it proves that the
    // failed attempt was cleaned up as well.
    QCOMPARE(QDir(QFileInfo(harPath()).absolutePath()).entryList(QDir::Files),
             QStringList{"A-1.har"});
}

void TestHarDocument::outputPathFailures_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("error");

    // Only the name is made here. The rows are built before the test runs, and
    // outputPathFailures() creates the file itself.
    const QString blocker = dir.filePath(QStringLiteral("plain-file"));
    // A path of blanks counts as empty, yet the result still reports the path exactly as it was
    // given.
    QTest::newRow("empty path") << "  " << "The HAR output path is empty.";
    QTest::newRow("folder under a file")
        << blocker + "/Application-HAR/A-1.har"
        << "Could not create the HAR output directory: " + blocker + "/Application-HAR";
    // The text after the colon is Qt's own message for opening a save file on a directory, so the
    // recorder must pass the device's error on unchanged.
    QTest::newRow("path is a folder") << dir.path()
                                      << "Could not open the HAR output file " + dir.path()
                                             + ": Filename refers to a directory";
}

void TestHarDocument::outputPathFailures()
{
    QFETCH(QString, path);
    // A plain file where a parent folder is needed makes creating the directory fail whatever
    // rights the test runs with.
    QFile blocker(dir.filePath(QStringLiteral("plain-file")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    HarRecorder recorder(path, QStringLiteral("Sablonet"), QStringLiteral("4.2.0"));
    QVERIFY(recorder.recordRequest(HarEvents::request("3", 0, 1, "https://example.test/")));
    const HarRecorder::Result result = recorder.finalize();
    QVERIFY(!result.ok);
    QCOMPARE(result.path, path);
    QTEST(result.error, "error");
    // The statistics count the entry even though no document could be published.
    QCOMPARE(result.statistics.entriesWritten, 1u);
}

void TestHarDocument::emptyStoredDigestIsNotChecked()
{
    HarRecorder recorder(harPath(), QStringLiteral("Sablonet"), QStringLiteral("4.2.0"));
    auto bodies = std::make_shared<MemoryBodyChunkReader>();
    bodies->setFault(MemoryBodyChunkReader::Fault::TamperedByte);
    QVERIFY(recorder.setBodyChunkReader(bodies));
    bodies->add("3", HarRecorder::ResponseBody, 0, QByteArray("abc"));
    HarRecorder::BodyReference reference =
        HarEvents::body("3", HarRecorder::ResponseBody, 0, QByteArray("abc"));
    // With no stored digest there is nothing to compare, so the altered byte that makes
    // lyingReaderPublishesNothing() fail gets through here.
    reference.sha256.clear();
    QVERIFY(recorder.recordRequest(HarEvents::request("3", 0, 1, "https://example.test/b")));
    QVERIFY(recorder.recordResponse(HarEvents::response("3", 0, 1)));
    QVERIFY(HarEvents::recordResponseBody(recorder, 1, reference));
    const HarRecorder::Result result = recorder.finalize();
    QVERIFY2(result.ok, qPrintable(result.error));
    // What "_sha256" holds is the digest of the bytes streamed.
    const QJsonObject content = HarEvents::readDocument(harPath())
                                    .value("log").toObject().value("entries").toArray()
                                    .first().toObject().value("response").toObject()
                                    .value("content").toObject();
    // The reader turns the first byte of "abc" from 0x61 into 0x60, a backquote, and "YGJj" is the
    // base64 of the altered three bytes.
    QCOMPARE(content.value("text").toString(), QStringLiteral("YGJj"));
    QCOMPARE(content.value("_sha256").toString(),
             QString::fromLatin1(TestBodies::sha256("`bc").toHex()));
}

// The expected text lists the members in the order they are written, not sorted, because
// bodyMembers() compares raw bytes of the file.
void TestHarDocument::bodyMembers_data()
{
    QTest::addColumn<quint32>("state");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qint64>("totalSize");
    QTest::addColumn<QString>("content");

    const QString emptyDigest =
        "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
    // An empty body that is complete still gets text and a digest, the SHA-256 of no bytes. The
    // unknown total of -1 adds no _totalSize.
    QTest::newRow("complete, 0 bytes")
        << quint32(HarRecorder::Complete) << QByteArray() << qint64(-1)
        << R"({"mimeType":"text/plain","size":0,"text":"","_captureState":"complete",)"
           R"("_capturedSize":0,"_sha256":")" + emptyDigest
               + R"(","_sha256Scope":"complete-body","encoding":"base64"})";
    // Here size is -1 although the total of 5 is known; the total appears only as _totalSize, and
    // the digest is marked as covering just the captured bytes.
    QTest::newRow("incomplete, 0 bytes")
        << quint32(HarRecorder::Incomplete) << QByteArray() << qint64(5)
        << R"({"mimeType":"text/plain","size":-1,"text":"","_captureState":"incomplete",)"
           R"("_capturedSize":0,"_error":"cut off","_sha256":")" + emptyDigest
               + R"(","_sha256Scope":"captured-bytes","_totalSize":5,"encoding":"base64"})";
    // With a storage error and no bytes, text, digest and encoding are all left out, so the entry
    // does not look like an empty body that was captured.
    QTest::newRow("storage error, 0 bytes")
        << quint32(HarRecorder::StorageError) << QByteArray() << qint64(-1)
        << R"({"mimeType":"text/plain","size":-1,"_captureState":"storage-error",)"
           R"("_capturedSize":0,"_error":"cut off"})";
    // A state outside the enumeration is written as a storage error, never as complete.
    QTest::newRow("unknown state, 0 bytes") << quint32(7) << QByteArray() << qint64(-1)
        << R"({"mimeType":"text/plain","size":-1,"_captureState":"storage-error",)"
           R"("_capturedSize":0,"_error":"cut off"})";
    // Bytes stored before the error are kept: "ab" becomes "YWI=" with a captured size of 2, while
    // size stays -1.
    QTest::newRow("storage error after bytes")
        << quint32(HarRecorder::StorageError) << QByteArray("ab") << qint64(-1)
        << R"({"mimeType":"text/plain","size":-1,"text":"YWI=","_captureState":"storage-error",)"
           R"("_capturedSize":2,"_error":"cut off","_sha256":")"
               + QString::fromLatin1(TestBodies::sha256("ab").toHex())
               + R"(","_sha256Scope":"captured-bytes","encoding":"base64"})";
}

void TestHarDocument::bodyMembers()
{
    QFETCH(quint32, state);
    QFETCH(QByteArray, bytes);
    QFETCH(qint64, totalSize);
    HarRecorder recorder(harPath(), QStringLiteral("Sablonet"), QStringLiteral("4.2.0"));
    auto bodies = std::make_shared<MemoryBodyChunkReader>();
    QVERIFY(recorder.setBodyChunkReader(bodies));
    bodies->add("3", HarRecorder::ResponseBody, 0, bytes);
    QVERIFY(recorder.recordRequest(HarEvents::request("3", 0, 1, "https://example.test/b")));
    QVERIFY(recorder.recordResponse(HarEvents::response("3", 0, 1)));
    HarRecorder::BodyReference reference =
        cut(HarEvents::body("3", HarRecorder::ResponseBody, 0, bytes), state, totalSize,
            state == HarRecorder::Complete ? QString() : QStringLiteral("cut off"));
    QVERIFY(HarEvents::recordResponseBody(recorder, 1, reference));
    const HarRecorder::Result result = recorder.finalize();
    QVERIFY2(result.ok, qPrintable(result.error));
    const QByteArray written = readAll(harPath());
    // The 10 is the length of the quoted key with its colon. Content closes the response and the
    // response closes the entry, so the text ends in "}}}]". The first match of "}}]" there begins
    // at the second brace, which leaves the content object's own brace inside the slice.
    const qsizetype start = written.indexOf("\"content\":") + 10;
    QTEST(QString::fromUtf8(written.mid(start, written.indexOf("}}]") - start)), "content");
    const QString invalid = validationErrors(harPath());
    QVERIFY2(invalid.isEmpty(), qPrintable(invalid));
}

void TestHarDocument::receivedAndDecodedSizes_data()
{
    QTest::addColumn<qint64>("receivedSize");
    QTest::addColumn<bool>("decoded");

    // 31 bytes came over the wire and 44 are held after decoding, so bodySize must be 31 and
    // content.size 44.
    QTest::newRow("gzip, 31 bytes received") << qint64(31) << true;
    QTest::newRow("identity") << qint64(44) << false;
    // An unreported size goes into bodySize as -1 and is not replaced by the decoded length.
    QTest::newRow("received size not reported") << qint64(-1) << true;
}

// bodySize is the response body as it came; content.size the decoded bytes
// the entry holds, which the entry says are decoded.
void TestHarDocument::receivedAndDecodedSizes()
{
    QFETCH(qint64, receivedSize);
    QFETCH(bool, decoded);
    const QByteArray bytes(44, 'z');
    HarRecorder recorder(harPath(), QStringLiteral("Sablonet"), QStringLiteral("4.2.0"));
    auto bodies = std::make_shared<MemoryBodyChunkReader>();
    QVERIFY(recorder.setBodyChunkReader(bodies));
    bodies->add("3", HarRecorder::ResponseBody, 0, bytes);
    QVERIFY(recorder.recordRequest(HarEvents::request("3", 0, 1, "https://example.test/b")));
    QVERIFY(recorder.recordResponse(HarEvents::response("3", 0, 1)));
    HarRecorder::BodyReference reference =
        HarEvents::body("3", HarRecorder::ResponseBody, 0, bytes);
    reference.receivedSize = receivedSize;
    reference.decoded = decoded;
    QVERIFY(HarEvents::recordResponseBody(recorder, 1, reference));
    QVERIFY(recorder.finalize().ok);
    const QJsonObject entry = HarEvents::readDocument(harPath())
                                  .value("log").toObject().value("entries").toArray()
                                  .first().toObject();
    const QJsonObject response = entry.value("response").toObject();
    QCOMPARE(response.value("bodySize").toInteger(), receivedSize);
    QCOMPARE(response.value("content").toObject().value("size").toInteger(), bytes.size());
    const QJsonValue mark = entry.value("_sablonet").toObject().value("responseBodyDecoded");
    // For a body that was not decoded the member must be absent, not false: value() returns
    // Undefined only for a key that does not exist.
    QCOMPARE(mark, decoded ? QJsonValue(true) : QJsonValue(QJsonValue::Undefined));
    const QString invalid = validationErrors(harPath());
    QVERIFY2(invalid.isEmpty(), qPrintable(invalid));
}

// A startedMs of 0 means unknown, and the entry then takes the clock time of recordRequest(). The
// bounds are read right around that call, so a time taken later, in finalize(), could fall outside
// them.
void TestHarDocument::unknownStartIsTheRecordingTime()
{
    HarRecorder recorder(harPath(), QStringLiteral("Sablonet"), QStringLiteral("4.2.0"));
    HarRecorder::RequestInfo request = HarEvents::request("3", 0, 1, "https://example.test/");
    request.startedMs = 0;
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    QVERIFY(recorder.recordRequest(request));
    const qint64 after = QDateTime::currentMSecsSinceEpoch();
    QVERIFY(recorder.finalize().ok);
    const QString started = HarEvents::readDocument(harPath())
                                .value("log").toObject().value("entries").toArray()
                                .first().toObject().value("startedDateTime").toString();
    // Without the Z the string would be parsed as local time, and the comparison would be off by
    // the zone's offset.
    QVERIFY2(started.endsWith(QChar('Z')), qPrintable(started));
    const qint64 ms = QDateTime::fromString(started, Qt::ISODateWithMs).toMSecsSinceEpoch();
    QVERIFY2(ms >= before && ms <= after, qPrintable(started));
}

void TestHarDocument::fullDiskPublishesNothing_data()
{
    QTest::addColumn<int>("bodyBytes");
    QTest::addColumn<QString>("errorStart");

    // A small document stays in the save file's buffer until the flush before
    // the commit, which must not be taken for success.
    QTest::newRow("failing flush") << 10 << "Could not commit the HAR output file: ";
    // 200,000 bytes become 266,668 base64 characters, too many for the buffer, so the write
    // already fails while the body is being streamed.
    QTest::newRow("failing write") << 200000
                                   << "Could not stream the complete HAR document: ";
}

void TestHarDocument::fullDiskPublishesNothing()
{
    QFETCH(int, bodyBytes);
    QFETCH(QString, errorStart);
    QVERIFY(putFile(harPath(), "older HAR"));
    HarRecorder recorder(harPath(), QStringLiteral("Sablonet"), QStringLiteral("4.2.0"));
    auto bodies = std::make_shared<MemoryBodyChunkReader>();
    QVERIFY(recorder.setBodyChunkReader(bodies));
    const QByteArray bytes = TestBodies::pattern(bodyBytes);
    bodies->add("3", HarRecorder::ResponseBody, 0, bytes);
    QVERIFY(recorder.recordRequest(HarEvents::request("3", 0, 1, "https://example.test/b")));
    QVERIFY(recorder.recordResponse(HarEvents::response("3", 0, 1)));
    QVERIFY(HarEvents::recordResponseBody(
        recorder, 1, HarEvents::body("3", HarRecorder::ResponseBody, 0, bytes)));
    // Declared outside the block so that it outlives the limit. The limit surrounds finalize()
    // alone, after the older HAR has been written and before the results are checked.
    HarRecorder::Result result;
    {
        FileSizeLimit limit(100);
        // Without this check, a system on which the limit did not take effect would show up as a
        // puzzling success of finalize().
        QVERIFY(limit.active());
        result = recorder.finalize();
    }
    QVERIFY(!result.ok);
    QVERIFY2(result.error.startsWith(errorStart), qPrintable(result.error));
    QCOMPARE(result.bytesWritten, 0);
    QVERIFY(result.sha256.isEmpty());
    QCOMPARE(readAll(harPath()), QByteArray("older HAR"));
    QCOMPARE(QDir(QFileInfo(harPath()).absolutePath()).entryList(QDir::Files),
             QStringList{"A-1.har"});
}

// The tests need no window system, so the main function creates a QCoreApplication only. As the
// class with Q_OBJECT is defined in a source file, its moc output has to be included after the
// definition, or the meta-object code would not be linked.
QTEST_GUILESS_MAIN(TestHarDocument)
#include "tst_hardocument.moc"
