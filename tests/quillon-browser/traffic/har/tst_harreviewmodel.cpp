/*
 * Drives HarReviewModel through its C++ interface and through the meta-object calls and properties
 * that QML uses, and checks rows, totals and signal counts. Fixtures come from TESTDATA_DIR, from
 * HarDocument or from HarRecorder, and generated files go into one temporary directory shared by
 * the whole run. Loading is asynchronous: load() returns while the file is still being read, so
 * results are checked only after loadAndWait() has run the event loop. Signal spies are placed
 * before or after a step on purpose, because they count only what is emitted after their
 * construction. Tests that abandon a load call settleParses() before their last checks, so that a
 * late result would have had its chance to show.
 */
#include "traffic/har/harrecorder.h"
#include "traffic/har/harreviewmodel.h"

#include "hardocument.h"
#include "harevents.h"
#include "memorybodychunkreader.h"
#include "signalwait.h"
#include "testfiles.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <memory>

namespace {
// Upper bound of a single wait. It has to leave room for the 48 MiB file of largeHar(), and costs
// nothing when a load ends sooner.
constexpr int LoadTimeoutMs = 30000;

// Starts the load and waits until it has ended; false on time-out.
bool loadAndWait(HarReviewModel &model, const QString &path)
{
    // Only the loading flag is waited for, not success: a load that ends in an error gives true as
    // well, so a caller that cares has to check loaded() or errorString() itself.
    model.load(path);
    return SignalWait::until(
        &model, &HarReviewModel::loadingChanged, [&model] { return !model.loading(); },
        LoadTimeoutMs);
}

// Reads the rows through data() in model order, so comparing this one list checks the filter, the
// sort and the row count together.
QStringList visibleUrls(const HarReviewModel &model)
{
    QStringList urls;
    for (int row = 0; row < model.rowCount(); ++row)
        urls << model.data(model.index(row), HarReviewModel::UrlRole).toString();
    return urls;
}

// An entry of the sort and filter fixtures.
QJsonObject listEntry(const QString &method, const QString &url, int status,
                      const QString &mimeType, qint64 offsetMs, double durationMs)
{
    // The start is given relative to a common base, so offsets compare directly: offset 100 with
    // duration 20 covers 100 to 120 ms after the base.
    QJsonObject entry =
        HarDocument::entry(url, status, HarDocument::BaseStartedMs + offsetMs, durationMs);
    HarDocument::set(&entry, QStringLiteral("request.method"), method);
    HarDocument::set(&entry, QStringLiteral("response.content.mimeType"), mimeType);
    return entry;
}

// Every remaining event of finished parses delivered: nothing late can still
// change the model after this.
void settleParses()
{
    // The order matters. Once the pool is idle no worker can post anything more, so the event
    // passes that follow see all that was posted; processing events first could miss a result
    // posted just afterwards.
    QThreadPool::globalInstance()->waitForDone();
    // The second pass picks up events that handlers of the first pass have posted.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}
} // namespace

// The HAR review model: its state before any HAR is read, the rows, totals,
// filter and sort of loaded files, and loads that supersede each other.
class tst_HarReviewModel : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs the private slots in the order of their declaration. A slot with the suffix
    // _data is not a test itself: it fills the table, and the slot of the same name without the
    // suffix runs once per row.
    void constructedModelIsEmpty();
    void getOfAnyRowIsEmpty_data();
    void getOfAnyRowIsEmpty();
    void rolesHaveTheirNamesAndValues_data();
    void rolesHaveTheirNamesAndValues();
    void filterIsStoredOnceSanitised_data();
    void filterIsStoredOnceSanitised();
    void sortTogglesOnTheSameColumn();
    void rawResponseNeedsALoadedFile();
    void clearForgetsTheFilter();
    void loadShowsTheRowsOfAnotherProducer();
    void loadReadsTheRecordersFormat();
    void loadShowsWhatTheRecorderWrote();
    void harWithoutEntriesLoads();
    void failedLoadLeavesNoRows_data();
    void failedLoadLeavesNoRows();
    void filterMatchesTheListedTexts_data();
    void filterMatchesTheListedTexts();
    void sortOrdersTheVisibleRows_data();
    void sortOrdersTheVisibleRows();
    void filterAndSortSurviveALoad();
    void dataOutsideTheRowsIsInvalid();
    void secondLoadSupersedesTheFirst();
    void clearDuringALoadDropsItsResult();
    void destroyingTheModelDuringALoadIsSafe();

private:
    // Not slots, so Qt Test does not run these helpers as tests.
    QString largeHar();
    QString sortFixture();

    // Shared by the tests and removed with the test object. Each fixture needs its own file name
    // unless overwriting is meant, as in the data-driven tests that write the same file again for
    // every row.
    QTemporaryDir m_dir;
    // Path of the file made by largeHar(); empty until the first test asks for it.
    QString m_largeHar;
};

void tst_HarReviewModel::constructedModelIsEmpty()
{
    const HarReviewModel model;
    QCOMPARE(model.rowCount(), 0);
    QVERIFY(!model.loaded());
    QVERIFY(!model.loading());
    QVERIFY(model.errorString().isEmpty());
    QVERIFY(model.fileName().isEmpty());
    QVERIFY(model.sourcePath().isEmpty());
    QVERIFY(model.filter().isEmpty());
    QCOMPARE(model.totalRequestCount(), 0);
    QCOMPARE(model.visibleRequestCount(), 0);
    QCOMPARE(model.errorCount(), 0);
    QCOMPARE(model.totalDurationMs(), 0.0);
    QCOMPARE(model.totalTransferredBytes(), 0);
    QVERIFY(!model.truncated());
    // The sort tests build on this default: one sortByColumn(TimestampColumn) on a new model turns
    // the order to descending instead of selecting the column.
    QCOMPARE(model.sortColumn(), int(HarReviewModel::TimestampColumn));
    QCOMPARE(model.sortOrder(), Qt::AscendingOrder);
    QVERIFY(!model.rawResponseLoaded());
    QVERIFY(!model.rawResponseLoading());
    QVERIFY(model.rawResponseError().isEmpty());
    QVERIFY(model.rawResponseText().isEmpty());
    QVERIFY(!model.rawResponseTruncated());
    QVERIFY(!model.rawResponseBinary());
    QVERIFY(!model.rawResponseDownloadAvailable());
    QVERIFY(model.rawResponseSuggestedFileName().isEmpty());
    QVERIFY(!model.rawResponseCaptureTruncated());
    // QML reads the same through the properties.
    QCOMPARE(model.property("loaded"), QVariant(false));
    QCOMPARE(model.property("sourcePath"), QVariant(QString()));
    QCOMPARE(model.property("sortOrder").value<Qt::SortOrder>(), Qt::AscendingOrder);
}

void tst_HarReviewModel::getOfAnyRowIsEmpty_data()
{
    QTest::addColumn<int>("row");
    QTest::newRow("first") << 0;
    QTest::newRow("second") << 1;
    QTest::newRow("negative") << -1;
    QTest::newRow("far") << 100000;
}

void tst_HarReviewModel::getOfAnyRowIsEmpty()
{
    QFETCH(int, row);
    const HarReviewModel model;
    QVERIFY(model.get(row).isEmpty());
    QVariantMap fromQml;
    // Calls by name as QML does, which fails if get() is no longer invokable. invokeMethod() takes
    // a non-const object, hence the cast; the direct call above shows that get() works on a const
    // model.
    QVERIFY(QMetaObject::invokeMethod(const_cast<HarReviewModel *>(&model), "get",
                                      Q_RETURN_ARG(QVariantMap, fromQml), Q_ARG(int, row)));
    QVERIFY(fromQml.isEmpty());
}

void tst_HarReviewModel::rolesHaveTheirNamesAndValues_data()
{
    // The numbers are fixed from Qt::UserRole + 1, which is 257, up to 272. A role inserted in the
    // middle would shift the later ones and fail their rows.
    QTest::addColumn<int>("role");
    QTest::addColumn<int>("value");
    QTest::addColumn<QByteArray>("name");
    QTest::newRow("method") << int(HarReviewModel::MethodRole) << 257 << QByteArray("method");
    QTest::newRow("url") << int(HarReviewModel::UrlRole) << 258 << QByteArray("url");
    QTest::newRow("host") << int(HarReviewModel::HostRole) << 259 << QByteArray("host");
    QTest::newRow("status") << int(HarReviewModel::StatusRole) << 260 << QByteArray("status");
    QTest::newRow("statusText") << int(HarReviewModel::StatusTextRole) << 261
                                << QByteArray("statusText");
    QTest::newRow("mimeType") << int(HarReviewModel::MimeTypeRole) << 262
                              << QByteArray("mimeType");
    QTest::newRow("transferSize") << int(HarReviewModel::TransferSizeRole) << 263
                                  << QByteArray("transferSize");
    QTest::newRow("durationMs") << int(HarReviewModel::DurationMsRole) << 264
                                << QByteArray("durationMs");
    QTest::newRow("startedDateTime") << int(HarReviewModel::StartedDateTimeRole) << 265
                                     << QByteArray("startedDateTime");
    QTest::newRow("startedOffsetMs") << int(HarReviewModel::StartedOffsetMsRole) << 266
                                     << QByteArray("startedOffsetMs");
    QTest::newRow("waterfallStartRatio") << int(HarReviewModel::WaterfallStartRatioRole) << 267
                                         << QByteArray("waterfallStartRatio");
    QTest::newRow("waterfallWidthRatio") << int(HarReviewModel::WaterfallWidthRatioRole) << 268
                                         << QByteArray("waterfallWidthRatio");
    QTest::newRow("requestHeaders") << int(HarReviewModel::RequestHeadersRole) << 269
                                    << QByteArray("requestHeaders");
    QTest::newRow("responseHeaders") << int(HarReviewModel::ResponseHeadersRole) << 270
                                     << QByteArray("responseHeaders");
    QTest::newRow("timings") << int(HarReviewModel::TimingsRole) << 271 << QByteArray("timings");
    QTest::newRow("failed") << int(HarReviewModel::FailedRole) << 272 << QByteArray("failed");
}

void tst_HarReviewModel::rolesHaveTheirNamesAndValues()
{
    QFETCH(int, role);
    QFETCH(int, value);
    QFETCH(QByteArray, name);
    const HarReviewModel model;
    QCOMPARE(role, value);
    // QML delegates find a role by this name, so renaming one breaks them without a compile error.
    QCOMPARE(model.roleNames().value(role), name);
    // 257 to 272 makes 16 roles. The count catches a role that was added to the model but not to
    // this table.
    QCOMPARE(model.roleNames().size(), 16);
}

// Control characters are replaced one for one by U+FFFD, and the stored text is at most 1024
// UTF-16 units long.
void tst_HarReviewModel::filterIsStoredOnceSanitised_data()
{
    QTest::addColumn<QString>("written");
    QTest::addColumn<QString>("stored");
    QTest::newRow("plain") << "POST" << "POST";
    // Six characters in and six out: tab, line feed and DEL (0x7f) each become one U+FFFD, so this
    // step does not change the length.
    QTest::newRow("control characters")
        << QStringLiteral("a\tb\nc") + QChar(0x7f) << QStringLiteral("a\uFFFDb\uFFFDc\uFFFD");
    QTest::newRow("at the limit") << QString(1024, QLatin1Char('x'))
                                  << QString(1024, QLatin1Char('x'));
    // The ellipsis counts towards the limit: 1025 characters become 1023 plus U+2026, which is
    // 1024 again.
    QTest::newRow("over the limit") << QString(1025, QLatin1Char('x'))
                                    << QString(1023, QLatin1Char('x')) + QChar(0x2026);
}

void tst_HarReviewModel::filterIsStoredOnceSanitised()
{
    QFETCH(QString, written);
    QFETCH(QString, stored);
    HarReviewModel model;
    QSignalSpy filterChanged(&model, &HarReviewModel::filterChanged);
    QSignalSpy countChanged(&model, &HarReviewModel::countChanged);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);

    // setProperty() gives true only for a declared, writable property, so this also checks the
    // path that a QML binding takes.
    QVERIFY(model.setProperty("filter", written));
    QCOMPARE(model.filter(), stored);
    QCOMPARE(filterChanged.size(), 1);
    QCOMPARE(countChanged.size(), 1);
    // The change of filter resets the model even though there are no rows yet.
    QCOMPARE(reset.size(), 1);

    // The unsanitised text is written again. It has to be compared in its sanitised form:
    // "a\tb\nc" differs from what is stored, and a comparison of the raw text would signal a
    // change on every write.
    model.setFilter(written);
    QCOMPARE(filterChanged.size(), 1);
    QCOMPARE(countChanged.size(), 1);
}

void tst_HarReviewModel::sortTogglesOnTheSameColumn()
{
    HarReviewModel model;
    QSignalSpy sortChanged(&model, &HarReviewModel::sortChanged);

    // Timestamp ascending is already the default, so this first call flips the order.
    model.sortByColumn(HarReviewModel::TimestampColumn);
    QCOMPARE(model.sortOrder(), Qt::DescendingOrder);
    model.sortByColumn(HarReviewModel::TimestampColumn);
    QCOMPARE(model.sortOrder(), Qt::AscendingOrder);
    // Selecting another column changes the column and leaves the order ascending; only a repeated
    // call on the current column toggles.
    model.sortByColumn(HarReviewModel::DurationColumn);
    QCOMPARE(model.sortColumn(), int(HarReviewModel::DurationColumn));
    QCOMPARE(model.sortOrder(), Qt::AscendingOrder);
    QCOMPARE(sortChanged.size(), 3);

    // SortColumnCount is one past the last column and -1 is below the first. Both are ignored
    // without a signal, so the count stays at 3 from the calls above.
    model.sortByColumn(HarReviewModel::SortColumnCount);
    model.sortByColumn(-1);
    QCOMPARE(model.sortColumn(), int(HarReviewModel::DurationColumn));
    QCOMPARE(sortChanged.size(), 3);
}

void tst_HarReviewModel::rawResponseNeedsALoadedFile()
{
    HarReviewModel model;
    QSignalSpy errorChanged(&model, &HarReviewModel::rawResponseErrorChanged);

    // The refusal comes at once: the message is set when the call returns, with no loading phase
    // and no need for the event loop.
    QVERIFY(QMetaObject::invokeMethod(&model, "loadRawResponse", Q_ARG(int, 0)));
    QCOMPARE(model.rawResponseError(),
             QStringLiteral("HAR response data is not available until the HAR file is loaded."));
    QVERIFY(!model.rawResponseLoading());
    QVERIFY(!model.rawResponseLoaded());
    QCOMPARE(errorChanged.size(), 1);

    // Clearing removes an error as well as a response, and signals it: the second errorChanged is
    // the message going back to empty.
    QVERIFY(QMetaObject::invokeMethod(&model, "clearRawResponse"));
    QVERIFY(model.rawResponseError().isEmpty());
    QCOMPARE(errorChanged.size(), 2);

    // A new sort or filter clears the message of the last selection.
    model.loadRawResponse(3);
    // The model starts on the timestamp column, so this call really changes the sort.
    model.sortByColumn(HarReviewModel::StatusColumn);
    QVERIFY(model.rawResponseError().isEmpty());
}

void tst_HarReviewModel::clearForgetsTheFilter()
{
    HarReviewModel model;
    model.setFilter(QStringLiteral("404"));
    model.loadRawResponse(0);
    // The spies start after the filter and the error were set, so they count only what clear()
    // emits.
    QSignalSpy filterChanged(&model, &HarReviewModel::filterChanged);
    QSignalSpy sourceChanged(&model, &HarReviewModel::sourceChanged);
    QSignalSpy loadedChanged(&model, &HarReviewModel::loadedChanged);

    model.clear();
    QVERIFY(model.filter().isEmpty());
    QVERIFY(model.rawResponseError().isEmpty());
    QCOMPARE(filterChanged.size(), 1);
    // Nothing was loaded: the source and loaded state did not change.
    QCOMPARE(sourceChanged.size(), 0);
    QCOMPARE(loadedChanged.size(), 0);
    QCOMPARE(model.rowCount(), 0);
}

// Three entries whose bodies fill tens of megabytes, so that reading them
// takes a while.
QString tst_HarReviewModel::largeHar()
{
    // Written once and reused by the tests that interrupt or replace a load. They must not modify
    // the file.
    if (!m_largeHar.isEmpty())
        return m_largeHar;
    QJsonArray entries;
    // The tests recognise a row of this file by "first" in its host, so renaming the host means
    // changing them too.
    for (int i = 0; i < 3; ++i) {
        QJsonObject entry = HarDocument::entry(QStringLiteral("https://first.example/%1").arg(i));
        // A short placeholder keeps the JSON objects small; the large text is put into the
        // finished bytes below and never passes through the serialiser.
        HarDocument::set(&entry, QStringLiteral("response.content.text"), "FILLER");
        entries.append(entry);
    }
    QByteArray bytes = HarDocument::document(entries);
    // Replaces all three placeholders, giving 3 x 16 MiB = 48 MiB of body text. The letter a needs
    // no JSON escaping, so the document stays valid. The placeholder must not occur elsewhere in
    // the document, or that place would grow too.
    bytes.replace("FILLER", QByteArray(16 * 1024 * 1024, 'a'));
    m_largeHar = writeTestFile(m_dir, QStringLiteral("large.har"), bytes);
    return m_largeHar;
}

// Keys that tie on every column but one, in an order that no column gives.
QString tst_HarReviewModel::sortFixture()
{
    // Ties with row 0 on the method if case is ignored ("get" and "GET"), and with row 1 on the
    // start offset of 100 ms.
    QJsonObject unsized = listEntry("get", "https://a.example/0", 301, "application/json", 100, 20);
    // With neither a content size nor a body size the entry has no known transfer size; it is
    // expected to sort below the entry of size 10.
    HarDocument::set(&unsized, QStringLiteral("response.content.size"),
                     QJsonValue(QJsonValue::Undefined));
    HarDocument::set(&unsized, QStringLiteral("response.bodySize"),
                     QJsonValue(QJsonValue::Undefined));
    QJsonObject small = listEntry("post", "https://a.example/1", 404, "image/png", 100, 30);
    HarDocument::set(&small, QStringLiteral("response.content.size"), 10);
    QJsonObject first = listEntry("GET", "https://b.example/2", 200, "text/html", 300, 10);
    HarDocument::set(&first, QStringLiteral("response.content.size"), 50);
    QJsonObject third = listEntry("PUT", "https://C.example/3", 200, "Text/CSS", 200, 10);
    HarDocument::set(&third, QStringLiteral("response.content.size"), 50);
    // This order in the file is what the row numbers of the sort table refer to: 0 is first, 1
    // small, 2 third and 3 unsized.
    return HarDocument::write(m_dir, QStringLiteral("sort.har"), {first, small, third, unsized});
}

void tst_HarReviewModel::loadShowsTheRowsOfAnotherProducer()
{
    HarReviewModel model;
    QSignalSpy loadedChanged(&model, &HarReviewModel::loadedChanged);
    QSignalSpy loadingChanged(&model, &HarReviewModel::loadingChanged);
    QSignalSpy sourceChanged(&model, &HarReviewModel::sourceChanged);
    const QString path = QStringLiteral(TESTDATA_DIR "/other-producer.har");

    // The path takes a detour through the parent directory, and sourcePath() has to come back
    // without it. This works only while TESTDATA_DIR is itself a directory named data.
    model.load(QStringLiteral(TESTDATA_DIR "/../data/other-producer.har"));
    // No event has been processed since load(), so the loading flag, the path and the file name
    // must already be set when it returns.
    QVERIFY(model.loading());
    QCOMPARE(model.sourcePath(), QFileInfo(path).absoluteFilePath());
    QCOMPARE(model.fileName(), QStringLiteral("other-producer.har"));
    QVERIFY(SignalWait::until(
        &model, &HarReviewModel::loadingChanged, [&model] { return !model.loading(); },
        LoadTimeoutMs));

    QCOMPARE(model.errorString(), QString());
    QVERIFY(model.loaded());
    QCOMPARE(loadedChanged.size(), 1);
    // One change when the load began and one when it ended.
    QCOMPARE(loadingChanged.size(), 2);
    QCOMPARE(sourceChanged.size(), 1);
    // The fingerprint holds the raw SHA-256 bytes of the file, hence the conversion before
    // comparing it with a hex sum.
    QCOMPARE(model.fingerprint().toHex(), sha256sum(path).toLatin1());
    QCOMPARE(model.totalRequestCount(), 3);
    QCOMPARE(model.visibleRequestCount(), 3);
    QCOMPARE(model.errorCount(), 1);
    // Row 0 accounts for 1200 of these bytes, which leaves 12 for the other two rows.
    QCOMPARE(model.totalTransferredBytes(), 1212);
    QCOMPARE(model.totalDurationMs(), 1000.0);
    QVERIFY(!model.truncated());

    const QVariantMap page = model.get(0);
    // One value for each of the 16 roles.
    QCOMPARE(page.size(), 16);
    QCOMPARE(page.value("method"), QVariant(QStringLiteral("GET")));
    QCOMPARE(page.value("url"), QVariant(QStringLiteral("https://news.example/index.html")));
    QCOMPARE(page.value("host"), QVariant(QStringLiteral("news.example")));
    QCOMPARE(page.value("status"), QVariant(200));
    QCOMPARE(page.value("statusText"), QVariant(QStringLiteral("OK")));
    QCOMPARE(page.value("mimeType"), QVariant(QStringLiteral("text/html; charset=utf-8")));
    QCOMPARE(page.value("transferSize"), QVariant(qlonglong(1200)));
    QCOMPARE(page.value("durationMs"), QVariant(40.0));
    QCOMPARE(page.value("startedOffsetMs"), QVariant(0.0));
    // Ratios refer to the total duration: 40 ms of 1000 ms is 0.04.
    QCOMPARE(page.value("waterfallWidthRatio"), QVariant(0.04));
    QCOMPARE(page.value("failed"), QVariant(false));
    const QModelIndex first = model.index(0);
    // get() and data() must agree for every role. The name is mapped back to its role number; a
    // name without a role would give 0, which is Qt::DisplayRole, and so be compared with the URL.
    for (auto it = page.cbegin(); it != page.cend(); ++it) {
        const int role = model.roleNames().key(it.key().toLatin1());
        QCOMPARE(model.data(first, role), it.value());
    }
    QCOMPARE(model.data(first, Qt::DisplayRole), page.value("url"));

    const QVariantMap post = model.get(2);
    // The method is shown as the file spells it; case is ignored only for filtering and sorting.
    QCOMPARE(post.value("method"), QVariant(QStringLiteral("post")));
    QCOMPARE(post.value("status"), QVariant(404));
    QCOMPARE(post.value("failed"), QVariant(true));
    // This entry starts at the very end of the 1000 ms span, so its bar begins at 1.0 and has no
    // width.
    QCOMPARE(post.value("waterfallStartRatio"), QVariant(1.0));
    QCOMPARE(post.value("waterfallWidthRatio"), QVariant(0.0));
    QCOMPARE(post.value("startedDateTime"), QVariant(QStringLiteral("2025-03-04T05:06:08Z")));
}

void tst_HarReviewModel::loadReadsTheRecordersFormat()
{
    HarReviewModel model;
    const QString path = QStringLiteral(TESTDATA_DIR "/recorder-format.har");
    QVERIFY(loadAndWait(model, path));
    QCOMPARE(model.errorString(), QString());
    QVERIFY(model.loaded());
    QCOMPARE(model.fingerprint().toHex(), sha256sum(path).toLatin1());
    // The URL keeps the capitals of the file, while the host role of the same row, checked below,
    // is in lower case.
    QCOMPARE(visibleUrls(model),
             (QStringList{"https://example.test/page?a=b%20c", "https://Example.TEST/form",
                          "https://example.test/stalled"}));
    // The 503 response and the stalled request, which has status 0.
    QCOMPARE(model.errorCount(), 2);
    // 34 + 200 = 234. The stalled row has the size -1, which must not be subtracted from the sum.
    QCOMPARE(model.totalTransferredBytes(), 234);
    QCOMPARE(model.totalDurationMs(), 300.0);

    const QVariantMap page = model.get(0);
    QCOMPARE(page.value("transferSize"), QVariant(qlonglong(34)));
    QCOMPARE(page.value("durationMs"), QVariant(12.5));
    // Phases of -1 are listed and not left out, so the text always has the same seven lines for
    // this row's layout.
    QCOMPARE(page.value("timings").toString(),
             QStringLiteral("Blocked: -1 ms\nDNS: -1 ms\nConnect: -1 ms\nSend: 0 ms\n"
                            "Wait: 12.5 ms\nReceive: 0 ms\nSSL: -1 ms"));
    QCOMPARE(page.value("requestHeaders").toString(),
             QStringLiteral("Host: example.test\nAccept: text/html"));

    const QVariantMap form = model.get(1);
    QCOMPARE(form.value("host"), QVariant(QStringLiteral("example.test")));
    QCOMPARE(form.value("status"), QVariant(503));
    QCOMPARE(form.value("transferSize"), QVariant(qlonglong(200)));
    QCOMPARE(form.value("responseHeaders").toString(),
             QStringLiteral(":status: 503\ncontent-type: application/octet-stream"));
    // Starts 100 ms into a span of 300 ms and lasts 100 ms, so the bar fills the middle third.
    QCOMPARE(form.value("waterfallStartRatio").toDouble(), 100.0 / 300.0);
    QCOMPARE(form.value("waterfallWidthRatio").toDouble(), 100.0 / 300.0);

    const QVariantMap stalled = model.get(2);
    // No response arrived: status 0 counts as failed, and the size is -1 to keep it apart from an
    // empty response of 0 bytes.
    QCOMPARE(stalled.value("status"), QVariant(0));
    QCOMPARE(stalled.value("failed"), QVariant(true));
    QCOMPARE(stalled.value("transferSize"), QVariant(qlonglong(-1)));
    QCOMPARE(stalled.value("mimeType"), QVariant(QString()));
}

// The recorder's own output, written through its body reader, read back.
void tst_HarReviewModel::loadShowsWhatTheRecorderWrote()
{
    // The subdirectory is not created here, so the recorder has to make it for finalize() to
    // succeed.
    const QString path = m_dir.filePath(QStringLiteral("Application-HAR/recorded.har"));
    HarRecorder recorder(path, QStringLiteral("Sablonet"), QStringLiteral("4.2.0"));
    // Shared ownership: the test goes on adding bodies after the recorder has been given the
    // reader.
    auto bodies = std::make_shared<MemoryBodyChunkReader>();
    QVERIFY(recorder.setBodyChunkReader(bodies));
    const QByteArray page("<p>page</p>");
    // The bytes are put into the reader before the body event is recorded, under the same request
    // id and kind, so that they can be found when the event refers to them.
    bodies->add("21", HarRecorder::ResponseBody, 0, page);
    QVERIFY(recorder.recordRequest(HarEvents::request("21", 0, 1, "https://example.test/page")));
    QVERIFY(recorder.recordResponse(HarEvents::response(
        "21", 0, 1, "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n")));
    QVERIFY(HarEvents::recordResponseBody(
        recorder, 1, HarEvents::body("21", HarRecorder::ResponseBody, 0, page)));
    QVERIFY(recorder.recordRequest(
        HarEvents::request("22", 0, 2, "https://example.test/missing", "POST")));
    QVERIFY(recorder.recordResponse(
        HarEvents::response("22", 0, 2, "HTTP/1.1 404 Not Found\r\n")));
    const HarRecorder::Result written = recorder.finalize();
    QVERIFY2(written.ok, qPrintable(written.error));

    HarReviewModel model;
    QVERIFY(loadAndWait(model, path));
    QCOMPARE(model.errorString(), QString());
    // Both sums are computed independently, the recorder's for what it wrote and the model's for
    // what it read, so equality means that the whole file was seen by both.
    QCOMPARE(model.fingerprint().toHex(), written.sha256.toLatin1());
    QCOMPARE(model.totalRequestCount(), int(written.statistics.entriesWritten));
    QCOMPARE(visibleUrls(model),
             (QStringList{"https://example.test/page", "https://example.test/missing"}));
    const QVariantMap shown = model.get(0);
    QCOMPARE(shown.value("status"), QVariant(200));
    QCOMPARE(shown.value("statusText"), QVariant(QStringLiteral("OK")));
    QCOMPARE(shown.value("mimeType"), QVariant(QStringLiteral("text/html")));
    QCOMPARE(shown.value("transferSize"), QVariant(qlonglong(page.size())));
    QCOMPARE(shown.value("durationMs"), QVariant(2.5));
    QCOMPARE(shown.value("startedDateTime"),
             QVariant(QStringLiteral("2025-03-04T05:06:07.090Z")));
    QCOMPARE(shown.value("failed"), QVariant(false));
    const QVariantMap missing = model.get(1);
    QCOMPARE(missing.value("method"), QVariant(QStringLiteral("POST")));
    QCOMPARE(missing.value("status"), QVariant(404));
    QCOMPARE(missing.value("failed"), QVariant(true));
    QCOMPARE(model.errorCount(), 1);
    // Only the first request has a body, 11 bytes; the 404 adds nothing.
    QCOMPARE(model.totalTransferredBytes(), page.size());
    // Starts 1 ms apart, each 2.5 ms long.
    QCOMPARE(model.totalDurationMs(), 3.5);
}

void tst_HarReviewModel::harWithoutEntriesLoads()
{
    HarReviewModel model;
    QSignalSpy summaryChanged(&model, &HarReviewModel::summaryChanged);
    QVERIFY(loadAndWait(model, HarDocument::write(m_dir, QStringLiteral("none.har"), {})));
    QCOMPARE(model.errorString(), QString());
    QVERIFY(model.loaded());
    QCOMPARE(model.rowCount(), 0);
    QCOMPARE(model.totalRequestCount(), 0);
    QCOMPARE(model.errorCount(), 0);
    QCOMPARE(model.totalDurationMs(), 0.0);
    QCOMPARE(model.totalTransferredBytes(), 0);
    // A SHA-256 sum has 32 bytes; the file is hashed even when it holds no entries.
    QCOMPARE(model.fingerprint().size(), 32);
    // Once when the load began, once with its result.
    QCOMPARE(summaryChanged.size(), 2);
}

// The errors are compared as prefixes, because some messages go on with a path or a position that
// differs between runs or parsers.
void tst_HarReviewModel::failedLoadLeavesNoRows_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("error");
    const QJsonObject noResponse{{"startedDateTime", "2025-03-04T05:06:07.089Z"},
                                 {"time", 1},
                                 {"request", QJsonObject{{"method", "GET"}, {"url", "x:y"}}}};
    // A null byte array means that no file is written. The "empty file" row uses QByteArray("")
    // instead, which is empty but not null, so a file of zero bytes does exist there.
    QTest::newRow("no such file") << "missing.har" << QByteArray()
                                  << "HAR file is not available or readable: ";
    QTest::newRow("blank path") << "  " << QByteArray() << "HAR file path is empty or invalid.";
    QTest::newRow("empty file") << "empty.har" << QByteArray("") << "HAR file is empty: ";
    QTest::newRow("not JSON") << "text.har" << QByteArray("{\"log\": nope}")
                              << "Invalid HAR JSON at byte ";
    QTest::newRow("array root") << "array.har" << QByteArray("[]")
                                << "Invalid HAR: the root value is not an object.";
    // Entries are counted from 1 in the message, so the only entry of this document is entry 1.
    QTest::newRow("entry without response")
        << "entry.har" << HarDocument::document({noResponse})
        << "Invalid HAR: entry 1 is missing a request or response object.";
}

void tst_HarReviewModel::failedLoadLeavesNoRows()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, error);
    HarReviewModel model;
    // A good file is loaded first, so that the failing load has rows, totals and a fingerprint to
    // remove.
    QVERIFY(loadAndWait(model, QStringLiteral(TESTDATA_DIR "/other-producer.har")));
    QVERIFY(model.loaded());
    // A blank name is passed on unchanged; joined with the directory it would no longer be a blank
    // path.
    QString path = name.trimmed().isEmpty() ? name : m_dir.filePath(name);
    if (!bytes.isNull())
        writeTestFile(m_dir, name, bytes);
    // Created after the good load, so each spy counts only the failing one: loaded goes from true
    // to false once, and the error is set once.
    QSignalSpy loadedChanged(&model, &HarReviewModel::loadedChanged);
    QSignalSpy errorChanged(&model, &HarReviewModel::errorStringChanged);

    QVERIFY(loadAndWait(model, path));
    QVERIFY2(model.errorString().startsWith(error), qPrintable(model.errorString()));
    QVERIFY(!model.loaded());
    QCOMPARE(loadedChanged.size(), 1);
    QCOMPARE(errorChanged.size(), 1);
    QCOMPARE(model.rowCount(), 0);
    QCOMPARE(model.totalRequestCount(), 0);
    QCOMPARE(model.errorCount(), 0);
    QCOMPARE(model.totalTransferredBytes(), 0);
    QVERIFY(model.fingerprint().isEmpty());
    // A file that could not be read still stays the source, so its path can be shown beside the
    // error; only the blank path leaves the source empty.
    QCOMPARE(model.sourcePath().isEmpty(), name.trimmed().isEmpty());

    // A good file afterwards forgets the error.
    QVERIFY(loadAndWait(model, QStringLiteral(TESTDATA_DIR "/other-producer.har")));
    QVERIFY(model.errorString().isEmpty());
    QVERIFY(model.loaded());
}

void tst_HarReviewModel::filterMatchesTheListedTexts_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("urls");
    const QString page = QStringLiteral("https://a.example/page404");
    const QString form = QStringLiteral("https://b.example/form");
    const QString image = QStringLiteral("https://c.example/x");
    QTest::newRow("nothing") << "" << QStringList{page, form, image};
    QTest::newRow("spaces") << "   " << QStringList{page, form, image};
    QTest::newRow("method ignoring case") << "POST" << QStringList{form};
    // Two different fields match: the first entry has status 200 but 404 in its URL, the second
    // has the status 404.
    QTest::newRow("status and url") << "404" << QStringList{page, form};
    QTest::newRow("trimmed") << " 404 " << QStringList{page, form};
    QTest::newRow("status text") << "not found" << QStringList{form};
    QTest::newRow("mime type") << "IMAGE/" << QStringList{image};
    QTest::newRow("host") << "c.example" << QStringList{image};
    QTest::newRow("start time") << "2025-03-04T" << QStringList{page, form, image};
    QTest::newRow("no row") << "nowhere" << QStringList{};
}

void tst_HarReviewModel::filterMatchesTheListedTexts()
{
    QFETCH(QString, filter);
    QFETCH(QStringList, urls);
    QJsonObject form = listEntry("post", "https://b.example/form", 404, "application/json", 1, 1);
    HarDocument::set(&form, QStringLiteral("response.statusText"), "Not Found");
    const QJsonArray entries{listEntry("GET", "https://a.example/page404", 200, "text/html", 0, 1),
                             form,
                             listEntry("GET", "https://c.example/x", 200, "image/png", 2, 1)};
    HarReviewModel model;
    QVERIFY(loadAndWait(model, HarDocument::write(m_dir, QStringLiteral("filter.har"), entries)));
    // Created after the load, so that only the filter change is counted.
    QSignalSpy countChanged(&model, &HarReviewModel::countChanged);

    model.setFilter(filter);
    QCOMPARE(visibleUrls(model), urls);
    QCOMPARE(model.visibleRequestCount(), int(urls.size()));
    QCOMPARE(model.totalRequestCount(), 3);
    // An empty filter equals the default and changes nothing. Three spaces match every row too,
    // but they are a different text and so still signal once.
    QCOMPARE(countChanged.size(), filter.isEmpty() ? 0 : 1);
    // get() counts visible rows: the index just past the filtered list gives an empty map even if
    // the file has more entries.
    QCOMPARE(model.get(int(urls.size())), QVariantMap());
}

void tst_HarReviewModel::sortOrdersTheVisibleRows_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("descending");
    QTest::addColumn<QList<int>>("order");
    // Each column gives two rows of the table. The descending list is not the ascending one
    // reversed, because ties keep their file order: by status, rows 0 and 2 (both 200) stay in
    // that order in {0, 2, 3, 1} and in {1, 3, 0, 2}.
    const auto add = [](const char *name, int column, QList<int> ascending,
                        QList<int> descending) {
        QTest::addRow("%s ascending", name) << column << false << ascending;
        QTest::addRow("%s descending", name) << column << true << descending;
    };
    // Rows 0 to 3 of the fixture; equal keys stay in file order both ways.
    add("timestamp", HarReviewModel::TimestampColumn, {1, 3, 2, 0}, {0, 2, 1, 3});
    add("status", HarReviewModel::StatusColumn, {0, 2, 3, 1}, {1, 3, 0, 2});
    add("method", HarReviewModel::MethodColumn, {0, 3, 1, 2}, {2, 1, 0, 3});
    add("url", HarReviewModel::UrlColumn, {3, 1, 0, 2}, {2, 0, 1, 3});
    add("mime type", HarReviewModel::MimeTypeColumn, {3, 1, 2, 0}, {0, 2, 1, 3});
    add("transfer size", HarReviewModel::TransferSizeColumn, {3, 1, 0, 2}, {0, 2, 1, 3});
    add("duration", HarReviewModel::DurationColumn, {0, 2, 3, 1}, {1, 3, 0, 2});
    // Only the start counts, not the duration: rows 1 and 3 both start at 100 ms, and row 1 comes
    // first although it lasts 30 ms against 20 ms.
    add("waterfall", HarReviewModel::WaterfallColumn, {1, 3, 2, 0}, {0, 2, 1, 3});
}

void tst_HarReviewModel::sortOrdersTheVisibleRows()
{
    QFETCH(int, column);
    QFETCH(bool, descending);
    QFETCH(QList<int>, order);
    HarReviewModel model;
    QVERIFY(loadAndWait(model, sortFixture()));
    const QStringList fileOrder{"https://b.example/2", "https://a.example/1",
                                "https://C.example/3", "https://a.example/0"};
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);

    // The first call selects the column in ascending order and the second reverses it. Timestamp
    // is selected from the start, so it needs no call for ascending and one for descending.
    if (column != HarReviewModel::TimestampColumn)
        model.sortByColumn(column);
    if (descending)
        model.sortByColumn(column);
    QCOMPARE(model.sortOrder(), descending ? Qt::DescendingOrder : Qt::AscendingOrder);
    QStringList expected;
    for (int index : order)
        expected << fileOrder.at(index);
    QCOMPARE(visibleUrls(model), expected);
    QCOMPARE(model.get(0).value("url").toString(), expected.first());

    // A column out of range leaves the order as it is.
    model.sortByColumn(HarReviewModel::SortColumnCount);
    model.sortByColumn(-1);
    QCOMPARE(visibleUrls(model), expected);
    QCOMPARE(model.sortColumn(), column);
    // One reset for each call that changed something: status descending takes 1 + 1 = 2, timestamp
    // ascending 0. The two calls with a column out of range add none.
    QCOMPARE(reset.size(), int(column != HarReviewModel::TimestampColumn) + int(descending));
}

void tst_HarReviewModel::filterAndSortSurviveALoad()
{
    HarReviewModel model;
    // Filter and sort are set while the model is empty, so the load itself has to apply them to
    // the new rows.
    model.setFilter(QStringLiteral("a.example"));
    model.sortByColumn(HarReviewModel::UrlColumn);
    model.sortByColumn(HarReviewModel::UrlColumn);
    QVERIFY(loadAndWait(model, sortFixture()));
    QCOMPARE(model.filter(), QStringLiteral("a.example"));
    QCOMPARE(model.sortOrder(), Qt::DescendingOrder);
    QCOMPARE(visibleUrls(model), (QStringList{"https://a.example/1", "https://a.example/0"}));
    // The total counts all four entries of the file; the filter hides two of them but does not
    // change it.
    QCOMPARE(model.totalRequestCount(), 4);
}

void tst_HarReviewModel::dataOutsideTheRowsIsInvalid()
{
    HarReviewModel model;
    QVERIFY(loadAndWait(model, QStringLiteral(TESTDATA_DIR "/other-producer.har")));
    // The file has three rows, so index(3) is already an invalid index, and data() must cope with
    // it.
    QVERIFY(!model.data(model.index(3), HarReviewModel::UrlRole).isValid());
    QVERIFY(!model.data(QModelIndex(), HarReviewModel::UrlRole).isValid());
    QVERIFY(!model.data(model.index(0), Qt::DecorationRole).isValid());
    // FailedRole is the highest role, 272, so 273 is unknown to the model.
    QVERIFY(!model.data(model.index(0), HarReviewModel::FailedRole + 1).isValid());
    // The model is a flat list: a row has no children, and giving the full count here would make
    // tree-like views descend without end.
    QCOMPARE(model.rowCount(model.index(0)), 0);
    QVERIFY(model.get(-1).isEmpty());
    QVERIFY(model.get(3).isEmpty());
}

// The first file is large enough to be still in its pass when the second
// load begins; whatever the first pass still delivers is dropped.
void tst_HarReviewModel::secondLoadSupersedesTheFirst()
{
    // Both files are ready before the first load starts; writing them between the two loads would
    // give the first one time to finish.
    const QString large = largeHar();
    const QString small = HarDocument::write(
        m_dir, QStringLiteral("second.har"),
        {HarDocument::entry(QStringLiteral("https://second.example/"))});
    HarReviewModel model;
    QSignalSpy loadedChanged(&model, &HarReviewModel::loadedChanged);
    QSignalSpy sourceChanged(&model, &HarReviewModel::sourceChanged);

    // Not waited for: the second load is requested before the event loop runs again.
    model.load(large);
    QVERIFY(loadAndWait(model, small));
    QCOMPARE(visibleUrls(model), QStringList{"https://second.example/"});
    // Lets the abandoned pass run to its end and then checks again, since its result could arrive
    // after that of the small file.
    settleParses();
    QCOMPARE(visibleUrls(model), QStringList{"https://second.example/"});
    QCOMPARE(model.sourcePath(), small);
    QVERIFY(model.loaded());
    QVERIFY(!model.loading());
    // Only the second load made the model loaded, whereas the source changed with both.
    QCOMPARE(loadedChanged.size(), 1);
    QCOMPARE(sourceChanged.size(), 2);
    QCOMPARE(model.fingerprint().toHex(), sha256sum(small).toLatin1());

    // The other way round: the large file's rows do come once it is the
    // newest load.
    model.load(small);
    // Here the small file is the one replaced, so the newest load wins whichever file is quicker
    // to read.
    QVERIFY(loadAndWait(model, large));
    QCOMPARE(model.totalRequestCount(), 3);
    QCOMPARE(model.get(0).value("host"), QVariant(QStringLiteral("first.example")));
}

void tst_HarReviewModel::clearDuringALoadDropsItsResult()
{
    HarReviewModel model;
    // Matches the rows of the large file, so a result that arrived after all would not be hidden
    // by the filter.
    model.setFilter(QStringLiteral("first"));
    model.load(largeHar());
    // The spies start after load(), so the one loadingChanged expected below is clear() ending the
    // load, and not its beginning.
    QSignalSpy loadingChanged(&model, &HarReviewModel::loadingChanged);
    QSignalSpy loadedChanged(&model, &HarReviewModel::loadedChanged);
    QSignalSpy sourceChanged(&model, &HarReviewModel::sourceChanged);
    QSignalSpy filterChanged(&model, &HarReviewModel::filterChanged);

    model.clear();
    QVERIFY(!model.loading());
    QCOMPARE(loadingChanged.size(), 1);
    QCOMPARE(sourceChanged.size(), 1);
    QCOMPARE(filterChanged.size(), 1);
    // Nothing may change once the pass has ended: loading is not signalled a second time and
    // loaded is never signalled.
    settleParses();
    QVERIFY(!model.loaded());
    QVERIFY(!model.loading());
    QCOMPARE(loadedChanged.size(), 0);
    QCOMPARE(loadingChanged.size(), 1);
    QCOMPARE(model.rowCount(), 0);
    QCOMPARE(model.totalRequestCount(), 0);
    QVERIFY(model.sourcePath().isEmpty());
    QVERIFY(model.fileName().isEmpty());
    QVERIFY(model.errorString().isEmpty());
    QVERIFY(model.fingerprint().isEmpty());
}

void tst_HarReviewModel::destroyingTheModelDuringALoadIsSafe()
{
    auto model = std::make_unique<HarReviewModel>();
    model->load(largeHar());
    // This is reset() of the unique_ptr: it destroys the model while its file is still being read.
    model.reset();
    // Keeps the process alive until the orphaned pass has ended and its events are handled. There
    // is nothing to compare here; a use of the destroyed model would show as a crash.
    settleParses();

    // A new model still loads normally, so the abandoned pass has not blocked later ones.
    HarReviewModel next;
    QVERIFY(loadAndWait(next, QStringLiteral(TESTDATA_DIR "/other-producer.har")));
    QCOMPARE(next.totalRequestCount(), 3);
}

// Creates a QCoreApplication without a GUI, which gives the event loop that the loads need but
// requires no display. The moc file is included after it because the Q_OBJECT class is defined in
// this source file and not in a header.
QTEST_GUILESS_MAIN(tst_HarReviewModel)
#include "tst_harreviewmodel.moc"
