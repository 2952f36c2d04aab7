/*
 * Builds small HAR documents as raw bytes, writes them to a temporary folder and drives
 * HarReviewModel over them to check what it previews and what it saves. Content builders make the
 * content object of one entry, entry() and harDocument() wrap them, and writeHar() stores the
 * result; a content's position in the list is the row the tests ask for. The model works
 * asynchronously, so a test waits for the load and then for the preview before it reads state. The
 * saves that succeed here follow a finished preview of the same row. Failed saves are checked for
 * their message and, where a target already exists, for its unchanged bytes.
 */
#include "traffic/har/harrawresponse.h"
#include "traffic/har/harreviewmodel.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFutureWatcher>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

// The raw response of a reviewed HAR entry, read from real HAR files on disk
// through the model: previews, exports of the original bytes and the guards
// around them.
class tst_HarRawResponse : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void previews_data();
    void previews();
    void exportWritesTheOriginalBytes_data();
    void exportWritesTheOriginalBytes();
    void failedExportLeavesTheTarget_data();
    void failedExportLeavesTheTarget();
    void plainImageIsNotDownloadable();
    void savingOntoTheHarIsRefused_data();
    void savingOntoTheHarIsRefused();
    void replacedHarFailsPreviewAndExport();
    void burstOfSelectionsShowsOnlyTheLast();
    void listChangeDuringPreviewLeavesIdle_data();
    void listChangeDuringPreviewLeavesIdle();

private:
    // review.har in the test's folder.
    QString writeHar(const QList<QByteArray> &contents);
    // True once the list is loaded; a failed load or a wait of more than ten seconds gives false.
    bool loadModel(HarReviewModel &model, const QString &path);
    // True when the preview has come to an end, even if it ended in an error, so callers check
    // rawResponseError() themselves.
    bool preview(HarReviewModel &model, int row);

    // Replaced by init() for each data row, which deletes the previous folder with its files.
    // Tests that count the files in it depend on that.
    std::unique_ptr<QTemporaryDir> m_dir;
};

namespace {
// The wording for a preview; a refused export of a changed file ends in "before exporting response
// data" instead.
const QString ChangedViewMessage = QStringLiteral(
    "The HAR file changed after its request list was loaded. Close and reopen the acquisition "
    "before viewing response data.");

// Quotes and escapes one string as a JSON value by letting Qt serialize a one-element array and
// cutting off the brackets: abc becomes ["abc"], and mid(1, 7 - 2) leaves "abc" with its quotes.
QByteArray json(const QString &text)
{
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

// The content object as the recorder writes it: "text" before "encoding".
QByteArray recordedContent(const QString &mimeType, const QByteArray &body)
{
    // One number serves as size, captured size and total size, which makes the body complete.
    // Tests that need a partial body edit the finished bytes.
    const QByteArray size = QByteArray::number(body.size());
    return "{\"mimeType\":" + json(mimeType) + ",\"size\":" + size
           + ",\"text\":" + json(QString::fromLatin1(body.toBase64()))
           + ",\"_captureState\":\"complete\",\"_capturedSize\":" + size + ",\"_sha256\":\""
           + QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex()
           + "\",\"_sha256Scope\":\"complete-body\",\"_totalSize\":" + size
           + ",\"encoding\":\"base64\"}";
}

// A content object of another producer: the members given, in that order.
QByteArray otherContent(const QString &mimeType, const QByteArray &members)
{
    // The comma is added only when there are members, so an empty list still gives valid JSON:
    // {"mimeType":"text/plain"}. The members are inserted as they are and must already be JSON.
    return "{\"mimeType\":" + json(mimeType) + (members.isEmpty() ? "" : "," + members) + "}";
}

// A text member without an encoding member, so the body is stored as characters and not as base64
// of its bytes.
QByteArray plainText(const QString &text)
{
    return "\"text\":" + json(text);
}

// The index ends up in the URL, from which the tests expect the suggested file name: index 2 gives
// item2 plus an extension. The content is spliced in unescaped, which lets a row supply members in
// an exact order.
QByteArray entry(int index, const QByteArray &content)
{
    const QByteArray url = "https://example.test/files/item" + QByteArray::number(index);
    // The last digit of the seconds is index % 10, so the start times rise with the index for up
    // to ten entries.
    return "{\"_sablonet\":{\"correlationAmbiguous\":false,\"incomplete\":false},\"cache\":{},"
           "\"startedDateTime\":\"2026-12-19T10:00:0"
           + QByteArray::number(index % 10)
           + ".000Z\",\"time\":12.5,\"timings\":{\"blocked\":-1,\"wait\":12.5},"
             "\"request\":{\"bodySize\":-1,\"cookies\":[],\"headers\":[],\"method\":\"GET\","
             "\"url\":\""
           + url
           + "\"},\"response\":{\"bodySize\":-1,\"cookies\":[],\"headers\":[],\"status\":200,"
             "\"statusText\":\"OK\",\"content\":"
           + content + "}}";
}

// Keeps the order of the list: contents.at(i) becomes entry i. The tests use that position as the
// row number.
QByteArray harDocument(const QList<QByteArray> &contents)
{
    QByteArrayList entries;
    for (int i = 0; i < contents.size(); ++i)
        entries.append(entry(i, contents.at(i)));
    return "{\"log\":{\"creator\":{\"name\":\"Sablonet\",\"version\":\"1\"},\"version\":\"1.2\","
           "\"entries\":["
           + entries.join(',') + "],\"comment\":\"test\"}}";
}

// The marker for a file that cannot be opened keeps a missing export from comparing equal to an
// empty one, which the "empty base64" export row expects.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Opening with WriteOnly truncates an existing file, so writing to the path of a loaded HAR
// replaces its content under the same name. A short write counts as failure.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Repeatable bytes that cover the whole 0 to 255 range. The factor is odd, so on its own it would
// repeat every 256 bytes; adding i / 251 shifts the pattern as it goes, so that blocks swapped or
// repeated by a reader show up. Byte 1 is 7919 % 256 = 239.
QByteArray patternBytes(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char((i * 7919 + i / 251) % 256);
    return bytes;
}

// Counts the preview watchers the model still owns as direct children. QFutureWatcher<T> has no
// meta-object of its own for each T, so qobject_cast cannot tell the result types apart and
// dynamic_cast is needed.
int runningRawWatchers(const QObject &model)
{
    int count = 0;
    for (QObject *child : model.children()) {
        if (dynamic_cast<QFutureWatcher<HarReviewModel::RawResponseResult> *>(child))
            ++count;
    }
    return count;
}

// Counts the children that the model gains: after the list was loaded, only
// the watcher of each preview worker it starts. (A child is announced while
// it is still being constructed, before its type can be told.)
class WorkerCounter : public QObject
{
public:
    // Only goes up: a watcher that is deleted later still counts as started.
    int started = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::ChildAdded)
            ++started;
        // False lets the event go on to the model; the filter only observes.
        return false;
    }
};
} // namespace

// Qt Test calls this before each test function and again before each of its data rows, so no row
// sees the files of another.
void tst_HarRawResponse::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

// Returns an empty path if the file could not be written. A second call in the same test
// overwrites the first file.
QString tst_HarRawResponse::writeHar(const QList<QByteArray> &contents)
{
    const QString path = m_dir->filePath("review.har");
    return writeFile(path, harDocument(contents)) ? path : QString();
}

bool tst_HarRawResponse::loadModel(HarReviewModel &model, const QString &path)
{
    model.load(path);
    // qWaitFor() runs the event loop, without which the completion of the background load would
    // not reach this thread.
    if (!QTest::qWaitFor([&] { return !model.loading(); }, 10000))
        return false;
    // The model's own message goes to the log, since the caller's QVERIFY would only report false.
    if (!model.loaded())
        qWarning() << "load failed:" << model.errorString();
    return model.loaded();
}

// Waits first for the loading flag and then for the watchers to disappear. The flag alone is not
// enough: a cancelled preview clears it at once while its worker may still run, and the next step
// of a test could then overlap with it.
bool tst_HarRawResponse::preview(HarReviewModel &model, int row)
{
    model.loadRawResponse(row);
    return QTest::qWaitFor([&] { return !model.rawResponseLoading(); }, 10000)
           && QTest::qWaitFor([&] { return runningRawWatchers(model) == 0; }, 10000);
}

void tst_HarRawResponse::previews_data()
{
    // Text, flags and error vary independently. A body may fail to preview and still be
    // downloadable, as with an unknown charset, or preview without an error and not be
    // downloadable, as with a plain image.
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("truncated");
    QTest::addColumn<bool>("binary");
    QTest::addColumn<bool>("downloadable");
    QTest::addColumn<QString>("error");

    const QString none;
    // The single byte E9 is é in Latin-1 but invalid as UTF-8 here, so the row that uses it passes
    // only if the quoted charset is honoured.
    const QByteArray cafeLatin1("caf\xe9");
    QTest::newRow("recorded html") << recordedContent("text/html", "<p>hello</p>")
                                   << "<p>hello</p>" << false << false << true << none;
    const QByteArray png = patternBytes(300);
    QTest::newRow("recorded png")
        << recordedContent("image/png", png)
        << "[Binary response body (image/png); base64 preview]\n"
               + QString::fromLatin1(png.toBase64())
        << false << true << true << none;
    QTest::newRow("no type, base64 is binary")
        << recordedContent("", "abc")
        << QStringLiteral("[Binary response body; base64 preview]\nYWJj") << false << true << true
        << none;
    QTest::newRow("double-quoted charset")
        << recordedContent("text/plain; charset=\"iso-8859-1\"", cafeLatin1)
        << QStringLiteral("caf\u00e9") << false << false << true << none;
    // Byte 80 is the euro sign in windows-1252 and a control character in ISO-8859-1, so this row
    // also tells the two charsets apart.
    QTest::newRow("single-quoted charset")
        << recordedContent("text/plain; charset='windows-1252'", "\x80")
        << QStringLiteral("\u20ac") << false << false << true << none;
    QTest::newRow("unknown charset stays downloadable")
        << recordedContent("text/plain; charset=x-no-such", "abc") << "" << false << false << true
        << "The selected HAR response uses an unsupported text charset: x-no-such.";
    // Without a declared charset the message says "UTF-8"; the next row declares one and gets its
    // own spelling, "utf-8", back.
    QTest::newRow("invalid UTF-8") << recordedContent("application/json", "{\"a\":\"\xff\"}") << ""
                                   << false << false << true
                                   << "The selected HAR response body is not valid UTF-8 text.";
    // E2 82 are the first two of the three bytes of a euro sign. The body is complete, so the open
    // sequence is an error, unlike one that only the preview limit has cut.
    QTest::newRow("open sequence at the end")
        << recordedContent("text/plain; charset=utf-8", "ok\xe2\x82") << "" << false << false
        << true << "The selected HAR response body is not valid utf-8 text.";
    // The length 10 is given because the body contains a NUL. The literal is split so that "b" and
    // "c" are not read as further hex digits of the escapes before them. NUL and U+202E each
    // become U+FFFD, while tab, line feed and carriage return stay.
    QTest::newRow("controls and bidi replaced")
        << recordedContent("text/plain", QByteArray("a\x00" "b\t\n\r\xe2\x80\xae" "c", 10))
        << QStringLiteral("a\uFFFDb\t\n\r\uFFFDc") << false << false << true << none;
    // The character limit is inclusive: 131072 characters are shown without the truncated flag,
    // and one more sets it. The flag concerns the preview, so the longer bodies stay downloadable.
    QTest::newRow("131072 characters whole")
        << recordedContent("text/plain", QByteArray(131072, 'a')) << QString(131072, 'a') << false
        << false << true << none;
    QTest::newRow("131073 characters cut")
        << recordedContent("text/plain", QByteArray(131073, 'a')) << QString(131072, 'a') << true
        << false << true << none;
    QTest::newRow("plain 131073 characters cut")
        << otherContent("text/plain", plainText(QString(131073, 'p'))) << QString(131072, 'p')
        << true << false << true << none;
    // 262145 bytes: the limit of 262144 cuts the last two-byte sequence.
    QTest::newRow("multi-byte cut at the byte limit")
        << recordedContent("text/plain", "a" + QString(131072, QChar(0xe9)).toUtf8())
        << "a" + QString(131071, QChar(0xe9)) << true << false << true << none;
    // An empty body is a loaded response with no text, not a missing one: no error, no
    // placeholder, and it can be saved.
    QTest::newRow("empty base64 text") << recordedContent("text/plain", "") << "" << false
                                       << false << true << none;
    QTest::newRow("empty base64") << recordedContent("application/octet-stream", "")
                                  << "[Binary response body (application/octet-stream); base64 "
                                     "preview]\n"
                                  << false << true << true << none;
    // "QQ==" would be the letter A; with one padding sign missing the length is 3, not a multiple
    // of four. No bytes can be recovered, so the download is off as well.
    QTest::newRow("invalid base64")
        << otherContent("text/plain", "\"text\":\"QQ=\",\"encoding\":\"base64\"") << "" << false
        << false << false << "The selected HAR response body is not valid base64.";
    QTest::newRow("plain json") << otherContent("application/json", plainText("{\"k\":1}"))
                                << "{\"k\":1}" << false << false << true << none;
    // The text was already decoded with the JSON, so the charset plays no part in the preview. It
    // matters only on export, where the characters are turned back into bytes.
    QTest::newRow("plain text is UTF-8 whatever the charset")
        << otherContent("text/plain; charset=iso-8859-1", plainText(QStringLiteral("caf\u00e9")))
        << QStringLiteral("caf\u00e9") << false << false << true << none;
    // Characters without base64 do not give back the bytes of an image. This is not an error: the
    // preview loads a notice, and only the download is withheld.
    QTest::newRow("plain image") << otherContent("image/png", plainText("PNG"))
                                 << "[Binary response body (image/png); no safe text preview is "
                                    "available.]"
                                 << false << true << false << none;
    QTest::newRow("other encoding")
        << otherContent("text/plain", "\"text\":\"x\",\"encoding\":\"gzip\"") << "" << false
        << false << false << "The selected HAR response uses unsupported content encoding: gzip.";
    // A body the store could not keep is not the whole response.
    QTest::newRow("no text, capture state")
        << otherContent("text/plain", "\"_captureState\":\"storage-error\"")
        << "[Response body is not available; capture state: storage-error.]" << true << false
        << false << none;
    // Same missing text as in the row before, but with no capture state to report, so it is not
    // flagged as truncated either.
    QTest::newRow("no text") << otherContent("text/plain", "")
                             << "[Response body is not available in this HAR entry.]" << false
                             << false << false << none;
    // A captured prefix is flagged as truncated even though its four characters are far below the
    // preview limit.
    QTest::newRow("captured prefix")
        << otherContent("text/plain", plainText("part") + ",\"_truncated\":true") << "part" << true
        << false << true << none;
}

void tst_HarRawResponse::previews()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, text);
    QFETCH(bool, truncated);
    QFETCH(bool, binary);
    QFETCH(bool, downloadable);
    QFETCH(QString, error);
    HarReviewModel model;
    // The content under test is entry 1, behind a stylesheet, so that reading the first entry
    // regardless of the row would fail.
    QVERIFY(loadModel(model, writeHar({otherContent("text/css", plainText("x")), content})));
    QSignalSpy loading(&model, &HarReviewModel::rawResponseLoadingChanged);

    QVERIFY(preview(model, 1));
    QCOMPARE(model.rawResponseError(), error);
    QCOMPARE(model.rawResponseLoaded(), error.isEmpty());
    QCOMPARE(model.rawResponseText(), text);
    QCOMPARE(model.rawResponseTruncated(), truncated);
    QCOMPARE(model.rawResponseBinary(), binary);
    QCOMPARE(model.rawResponseDownloadAvailable(), downloadable);
    // One change to loading and one back; a third signal would mean that the flag flickered.
    QCOMPARE(loading.size(), 2);
    // Only the stem is compared, because the extension depends on the media type of the row.
    if (downloadable)
        QCOMPARE(model.rawResponseSuggestedFileName().left(5), QStringLiteral("item1"));
}

void tst_HarRawResponse::exportWritesTheOriginalBytes_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<QString>("suggested");

    // Larger than one decoding block and than the reader's pieces.
    const QByteArray large = patternBytes(700001);
    // These bytes are not text, and their number is no multiple of three, so the base64 ends in
    // padding after many full groups.
    QTest::newRow("binary over several blocks") << recordedContent("image/png", large) << large
                                                << "item2.png";
    // The base64 holds the original bytes, so the export needs no charset and succeeds although
    // the preview of such a body reports an error.
    QTest::newRow("text of an unknown charset")
        << recordedContent("text/plain; charset=x-no-such", "\xff\xfe") << QByteArray("\xff\xfe")
        << "item2.txt";
    QTest::newRow("empty base64") << recordedContent("application/pdf", "") << QByteArray()
                                  << "item2.pdf";
    // In the HAR file é takes the two UTF-8 bytes C3 A9; the export has to write the one byte E9
    // of the declared charset.
    QTest::newRow("plain text in its charset")
        << otherContent("text/html; charset=iso-8859-1", plainText(QStringLiteral("caf\u00e9")))
        << QByteArray("caf\xe9") << "item2.html";
    // The content object has no mimeType at all, which also leads to the fallback extension .bin.
    QTest::newRow("plain text without type is UTF-8")
        << "{" + plainText(QStringLiteral("\u20ac")) + "}" << QByteArray("\xe2\x82\xac")
        << "item2.bin";
    // "UE5H" decodes to the three bytes "PNG". The omitted bytes make it a prefix, and the suffix
    // on the suggested name keeps the partial file from passing as a whole image.
    QTest::newRow("captured prefix")
        << otherContent("image/png",
                        "\"text\":\"UE5H\",\"encoding\":\"base64\",\"_omittedBytes\":9")
        << QByteArray("PNG") << "item2.png.captured-prefix";
    // The recorder's incomplete body holds the bytes it took: a prefix too.
    QByteArray incomplete = recordedContent("image/png", "PNG");
    // The quotes in the pattern limit this to the capture state; "complete-body" is changed by the
    // next line. The digest stays that of the three captured bytes, so the comparison at the end
    // of the export test still holds.
    incomplete.replace("\"complete\"", "\"incomplete\"");
    incomplete.replace("complete-body", "captured-bytes");
    incomplete.replace("\"_totalSize\":3", "\"_totalSize\":1000");
    QTest::newRow("incomplete recorded body") << incomplete << QByteArray("PNG")
                                              << "item2.png.captured-prefix";
}

void tst_HarRawResponse::exportWritesTheOriginalBytes()
{
    QFETCH(QByteArray, content);
    QFETCH(QByteArray, expected);
    QFETCH(QString, suggested);
    const QByteArray other = recordedContent("text/plain", "other body");
    // The content sits in row 2 between entries with another body, so an export of the wrong row
    // would write "other body".
    const QString har = writeHar({other, other, content, other});
    HarReviewModel model;
    QVERIFY(loadModel(model, har));
    QVERIFY(preview(model, 2));
    QVERIFY(model.rawResponseDownloadAvailable());
    QCOMPARE(model.rawResponseSuggestedFileName(), suggested);

    const QString target = m_dir->filePath("export/" + suggested);
    QVERIFY(QDir().mkpath(m_dir->filePath("export")));
    // The 15 bytes already there are longer than several of the expected bodies, so a target that
    // was overwritten but not shortened would show leftovers.
    QVERIFY(writeFile(target, "an older export"));
    // Success must clear the message too, not leave the caller's old text in place.
    QString error = "stale";
    QVERIFY2(model.saveRawResponse(2, target, &error), qPrintable(error));
    QVERIFY(error.isEmpty());
    // Compared as hex so that a mismatch in binary bytes can be read in the test output.
    QCOMPARE(fileBytes(target).toHex(), expected.toHex());
    // Only the target may remain, with no helper file next to it.
    QCOMPARE(QDir(m_dir->filePath("export")).entryList(QDir::Files).size(), 1);
    // What the recorder wrote as the body's digest is what was exported.
    const QByteArray sha = QCryptographicHash::hash(fileBytes(target), QCryptographicHash::Sha256);
    // Rows of other producers carry no digest and skip this check.
    if (content.contains("\"_sha256\""))
        QVERIFY(content.contains("\"_sha256\":\"" + sha.toHex() + "\""));
}

void tst_HarRawResponse::failedExportLeavesTheTarget_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("message");
    // ISO-8859-1 has no euro sign. Replacing it with a question mark would alter the body without
    // notice, so the whole export has to fail.
    QTest::newRow("euro in latin-1")
        << otherContent("text/plain; charset=ISO-8859-1",
                        plainText(QStringLiteral("price: 5 \u20ac")))
        << "The selected HAR response contains text that cannot be represented as ISO-8859-1 "
           "bytes.";
    // With plain text the charset is needed to make the bytes, so the export fails. The same
    // charset on a base64 body exports well, because there the bytes are stored.
    QTest::newRow("plain text of an unknown charset")
        << otherContent("text/plain; charset=x-no-such", plainText("abc"))
        << "The selected HAR response uses an unsupported text charset: x-no-such.";
}

// Both bodies preview as UTF-8 but cannot be written in their charset.
void tst_HarRawResponse::failedExportLeavesTheTarget()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, message);
    HarReviewModel model;
    QVERIFY(loadModel(model, writeHar({content})));
    QVERIFY(preview(model, 0));
    QVERIFY(model.rawResponseDownloadAvailable());
    const QString target = m_dir->filePath("kept.txt");
    QVERIFY(writeFile(target, "kept"));
    QString error;
    QVERIFY(!model.saveRawResponse(0, target, &error));
    QCOMPARE(error, message);
    QCOMPARE(fileBytes(target), QByteArray("kept"));
    // The HAR and the kept file: the failed export has left nothing else behind.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files).size(), 2);
}

void tst_HarRawResponse::plainImageIsNotDownloadable()
{
    HarReviewModel model;
    QVERIFY(loadModel(model, writeHar({otherContent("image/jpeg", plainText("JFIF"))})));
    QVERIFY(preview(model, 0));
    QVERIFY(!model.rawResponseDownloadAvailable());
    QString error;
    QVERIFY(!model.saveRawResponse(0, m_dir->filePath("image.jpg"), &error));
    QCOMPARE(error,
             QStringLiteral("The selected HAR response body is not available for download."));
    QVERIFY(!QFile::exists(m_dir->filePath("image.jpg")));

    // Called directly, the export refuses it too.
    HarReviewModel::RawBodyDescriptor body;
    // The descriptor claims text but no encoding, as for the entry in the file. The model's real
    // path and fingerprint are passed, so the refusal comes from the binary type and not from a
    // changed file.
    body.hasContent = body.hasText = true;
    QVERIFY(!exportRawResponseBody(model.sourcePath(), 0, model.fingerprint(), "image/jpeg", body,
                                   m_dir->filePath("image.jpg"), &error));
    QCOMPARE(error, QStringLiteral("The selected binary HAR response has no base64 encoding, so "
                                   "its original bytes cannot be reconstructed safely."));
}

void tst_HarRawResponse::savingOntoTheHarIsRefused_data()
{
    // Path below the test's folder, except that "relative" stands for the path of the HAR as seen
    // from the current directory.
    QTest::addColumn<QString>("spelling");
    QTest::addColumn<QString>("link");
    QTest::newRow("same path") << "review.har" << "";
    QTest::newRow("relative") << "relative" << "";
    QTest::newRow("through dot-dot") << "sub/../review.har" << "";
    QTest::newRow("symbolic link") << "alias.har" << "symbolic";
    // A hard link is a second full name of the same file. Resolving paths does not reveal it, so
    // the check must recognise the file itself.
    QTest::newRow("hard link") << "second-name.har" << "hard";
    QTest::newRow("symbolic link to the folder") << "folder-link/review.har" << "folder";
}

void tst_HarRawResponse::savingOntoTheHarIsRefused()
{
    QFETCH(QString, spelling);
    QFETCH(QString, link);
    const QString har = writeHar({recordedContent("text/plain", "body")});
    const QByteArray original = fileBytes(har);
    // "sub/../review.har" can be opened only if sub exists.
    QVERIFY(QDir().mkpath(m_dir->filePath("sub")));
    // The first path segment is the link to create: alias.har as it stands, but folder-link for
    // "folder-link/review.har". Rows without a link leave it unused.
    const QByteArray linkPath = QFile::encodeName(m_dir->filePath(spelling.section('/', 0, 0)));
    if (link == "symbolic")
        QCOMPARE(::symlink(QFile::encodeName(har).constData(), linkPath.constData()), 0);
    else if (link == "hard")
        QCOMPARE(::link(QFile::encodeName(har).constData(), linkPath.constData()), 0);
    else if (link == "folder")
        QCOMPARE(::symlink(QFile::encodeName(m_dir->path()).constData(), linkPath.constData()), 0);
    QString target = m_dir->filePath(spelling);
    if (spelling == "relative")
        target = QDir::current().relativeFilePath(har);

    HarReviewModel model;
    QVERIFY(loadModel(model, har));
    QVERIFY(preview(model, 0));
    QString error;
    QVERIFY(!model.saveRawResponse(0, target, &error));
    QCOMPARE(error, QStringLiteral("The response body cannot replace its source HAR file."));
    QCOMPARE(fileBytes(har), original);

    // Another name in the same folder is no replacement, nor is another letter case here.
    QVERIFY2(model.saveRawResponse(0, m_dir->filePath("REVIEW.har"), &error), qPrintable(error));
    QCOMPARE(fileBytes(m_dir->filePath("REVIEW.har")), QByteArray("body"));
}

void tst_HarRawResponse::replacedHarFailsPreviewAndExport()
{
    const QByteArray first = recordedContent("text/plain", "first");
    const QString har = writeHar({first});
    HarReviewModel model;
    QVERIFY(loadModel(model, har));
    QVERIFY(preview(model, 0));
    QVERIFY(model.rawResponseDownloadAvailable());

    // The same size, one body byte different.
    const QByteArray replaced = harDocument({recordedContent("text/plain", "firsT")});
    // Guards the test itself: with equal sizes, a check of the file size alone could not notice
    // the replacement.
    QCOMPARE(replaced.size(), fileBytes(har).size());
    QVERIFY(writeFile(har, replaced));
    const QString target = m_dir->filePath("target.txt");
    QVERIFY(writeFile(target, "untouched"));
    QString error;
    QVERIFY(!model.saveRawResponse(0, target, &error));
    QCOMPARE(error, QStringLiteral("The HAR file changed after its request list was loaded. Close "
                                   "and reopen the acquisition before exporting response data."));
    QCOMPARE(fileBytes(target), QByteArray("untouched"));

    // The earlier preview had succeeded, so this also shows that the old text is dropped and not
    // left on display next to the error.
    QVERIFY(preview(model, 0));
    QCOMPARE(model.rawResponseError(), ChangedViewMessage);
    QVERIFY(!model.rawResponseLoaded());
    QVERIFY(model.rawResponseText().isEmpty());
}

void tst_HarRawResponse::burstOfSelectionsShowsOnlyTheLast()
{
    const QString har = writeHar({recordedContent("text/plain", "zero"),
                                  recordedContent("text/plain", "one"),
                                  recordedContent("text/plain", "two")});
    HarReviewModel model;
    QVERIFY(loadModel(model, har));
    // Installed after the load, so that children added while the list was loading are not counted.
    WorkerCounter workers;
    model.installEventFilter(&workers);
    QStringList shown;
    connect(&model, &HarReviewModel::rawResponseChanged, this,
            [&] { shown.append(model.rawResponseText()); });

    // The completion of the first runs on this thread, so all three come
    // while it is still running.
    model.loadRawResponse(0);
    model.loadRawResponse(1);
    model.loadRawResponse(2);
    QVERIFY(model.rawResponseLoading());
    // The second and third call have only been noted; no further worker starts while the first is
    // busy.
    QCOMPARE(workers.started, 1);
    QVERIFY(QTest::qWaitFor([&] { return model.rawResponseLoaded(); }, 10000));
    QTRY_COMPARE(runningRawWatchers(model), 0);

    // Row 0 and row 2 got a worker. Row 1 was overtaken by row 2 while waiting and was never read.
    QCOMPARE(workers.started, 2);
    QCOMPARE(model.rawResponseText(), QStringLiteral("two"));
    // The signal came exactly once, so the finished result of row 0 was discarded without being
    // announced.
    QCOMPARE(shown, QStringList{QStringLiteral("two")});
    QVERIFY(!model.rawResponseLoading());
}

void tst_HarRawResponse::listChangeDuringPreviewLeavesIdle_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("filter") << "filter";
    QTest::newRow("sort") << "sort";
    QTest::newRow("reload") << "reload";
    QTest::newRow("clear") << "clear";
}

// After a filter, a sort or a reload, row 0 may mean another entry, so a preview under way has to
// be dropped and its late result must not appear.
void tst_HarRawResponse::listChangeDuringPreviewLeavesIdle()
{
    QFETCH(QString, change);
    const QString har = writeHar({recordedContent("text/plain", "body")});
    HarReviewModel model;
    QVERIFY(loadModel(model, har));
    model.loadRawResponse(0);
    QVERIFY(model.rawResponseLoading());
    if (change == "filter")
        model.setFilter("example");
    else if (change == "sort")
        model.sortByColumn(HarReviewModel::StatusColumn);
    else if (change == "reload")
        model.load(har);
    else
        model.clear();
    // Checked before the event loop runs again: the change itself has to end the loading state,
    // without waiting for the worker.
    QVERIFY(!model.rawResponseLoading());
    // Letting the abandoned worker finish gives its result the chance to arrive, so that the
    // checks below would catch it.
    QTRY_COMPARE(runningRawWatchers(model), 0);
    // Matters for "reload", which starts another asynchronous load of the list.
    QTRY_VERIFY(!model.loading());

    QVERIFY(!model.rawResponseLoaded());
    QVERIFY(!model.rawResponseLoading());
    QVERIFY(model.rawResponseText().isEmpty());
    QVERIFY(model.rawResponseError().isEmpty());
    QVERIFY(!model.rawResponseDownloadAvailable());
    QString error;
    // Without a finished preview there is nothing to save, even where row 0 still exists.
    QVERIFY(!model.saveRawResponse(0, m_dir->filePath("out.txt"), &error));
}

// Creates a QCoreApplication, which gives the waits an event loop without needing a display. The
// moc file is included after it because the test class with Q_OBJECT is defined in a source file
// and not in a header.
QTEST_GUILESS_MAIN(tst_HarRawResponse)
#include "tst_harrawresponse.moc"
