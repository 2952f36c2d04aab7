/*
 * Writes small HAR documents to a temporary directory, runs parseHarForReview on them and compares
 * the rows, totals and error that come back. Several tables hold their input as JSON text:
 * jsonValue turns it into a value, and HarDocument::set puts that at a dotted path of an otherwise
 * valid entry, so a failure points at the member under test. Two tests read a fixed file from
 * TESTDATA_DIR instead, one for its rows and one with the cancel flag already set. The tests share
 * no state but the directory, so they can run in any order or alone.
 */
#include "traffic/har/harreviewparse.h"

#include "hardocument.h"

#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

#include <limits>

using HarDocument::BaseStartedMs;
using ParseResult = HarReviewModel::ParseResult;

// QTest::addColumn and QFETCH need a type known to the meta-type system; the waterfall table has
// columns of both list types.
Q_DECLARE_METATYPE(QList<qint64>)
Q_DECLARE_METATYPE(QList<double>)

namespace {
// A JSON value from its text; "undefined" removes the member it is set to.
QJsonValue jsonValue(const QByteArray &text)
{
    // Caught before parsing because undefined is not JSON.
    if (text == "undefined")
        return QJsonValue(QJsonValue::Undefined);
    // A document must be an array or object at its top level, so a bare value is wrapped and taken
    // out again: 7 is parsed as [7]. Text that does not parse gives an empty array, and at(0) of
    // that is Undefined, so a typing error in a table acts like "undefined" and removes the
    // member.
    return QJsonDocument::fromJson("[" + text + "]").array().at(0);
}

// Two valid entries, the second changed at path.
QJsonArray entriesWithSecondChanged(const QString &path, const QByteArray &value)
{
    // The changed entry comes second so that the number in the error text is tested (entry 2,
    // counted from 1) and a valid entry stands before the bad one.
    QJsonObject second = HarDocument::entry(QStringLiteral("https://example.test/second"));
    HarDocument::set(&second, path, jsonValue(value));
    return {HarDocument::entry(QStringLiteral("https://example.test/first")), second};
}

// The flag has its final value before parsing starts, so a cancelled parse is tested without a
// second thread or any timing.
ParseResult parse(const QString &path, bool cancelled = false)
{
    return parseHarForReview(path, std::make_shared<std::atomic<bool>>(cancelled));
}
} // namespace

// The review list built from a HAR: required fields, the values a row takes,
// the totals and the waterfall, from files as other producers write them.
class tst_HarReviewParse : public QObject
{
    Q_OBJECT

private slots:
    void requiredFieldsDecideTheLoad_data();
    void requiredFieldsDecideTheLoad();
    void transferSizePrefersTheCapturedSize_data();
    void transferSizePrefersTheCapturedSize();
    void failedRowsAreCounted_data();
    void failedRowsAreCounted();
    void bodyDescriptorMarksACapturedPrefix_data();
    void bodyDescriptorMarksACapturedPrefix();
    void waterfallSpansTheEntries_data();
    void waterfallSpansTheEntries();
    void anotherProducersFileGivesItsRows();
    void byteTotalStopsAtItsMaximum();
    void shortenedValuesMarkTheResultTruncated();
    void cancelledParseIsEmpty();

private:
    // Removed with its files when the test object is destroyed. File names mostly come from the
    // row tag, and a tag such as "status 0" occurs in two tables, so names are not unique across
    // tests; each test parses its file right after writing it.
    QTemporaryDir m_dir;
};

// Each row changes one member of the second entry. An empty error column means that the file must
// load.
void tst_HarReviewParse::requiredFieldsDecideTheLoad_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QString>("error");
    const QString invalid = QStringLiteral("Invalid HAR: entry 2 has invalid required fields.");
    const QString missing =
        QStringLiteral("Invalid HAR: entry 2 is missing a request or response object.");
    QTest::newRow("negative time") << "time" << QByteArray("-0.5") << invalid;
    QTest::newRow("no time") << "time" << QByteArray("undefined") << invalid;
    QTest::newRow("time as text") << "time" << QByteArray("\"10\"") << invalid;
    // Together with the accepted rows below, this fixes the status range as 0 to 999, both ends
    // included.
    QTest::newRow("status 1000") << "response.status" << QByteArray("1000") << invalid;
    QTest::newRow("negative status") << "response.status" << QByteArray("-1") << invalid;
    QTest::newRow("fractional status") << "response.status" << QByteArray("200.5") << invalid;
    // Text is accepted for a status if it holds a number, as "204" below does. A time gets no such
    // leniency: "10" as text is refused above.
    QTest::newRow("status not a number") << "response.status" << QByteArray("\"OK\"") << invalid;
    QTest::newRow("no status") << "response.status" << QByteArray("undefined") << invalid;
    QTest::newRow("date not ISO 8601")
        << "startedDateTime" << QByteArray("\"Tue, 04 Mar 2025 05:06:07 GMT\"") << invalid;
    // One millisecond before the epoch, so -1 as a time stamp. The epoch itself, 0, is accepted
    // below, which puts the limit exactly between the two.
    QTest::newRow("date before 1970")
        << "startedDateTime" << QByteArray("\"1969-12-31T23:59:59.999Z\"") << invalid;
    QTest::newRow("no date") << "startedDateTime" << QByteArray("undefined") << invalid;
    // Spaces alone count as no value, so testing for an empty string would not be enough here.
    QTest::newRow("blank method") << "request.method" << QByteArray("\"   \"") << invalid;
    QTest::newRow("blank url") << "request.url" << QByteArray("\"  \"") << invalid;
    // A missing object has its own message, distinct from the one for a bad field inside an object
    // that is there.
    QTest::newRow("no request") << "request" << QByteArray("undefined") << missing;
    QTest::newRow("no response") << "response" << QByteArray("undefined") << missing;

    QTest::newRow("status 0") << "response.status" << QByteArray("0") << QString();
    QTest::newRow("status 999") << "response.status" << QByteArray("999") << QString();
    QTest::newRow("status as text") << "response.status" << QByteArray("\"204\"") << QString();
    // The value decides, not the notation: 200.0 is a whole number and passes, while 200.5 is
    // refused.
    QTest::newRow("status 200.0") << "response.status" << QByteArray("200.0") << QString();
    QTest::newRow("time 0") << "time" << QByteArray("0") << QString();
    QTest::newRow("the epoch")
        << "startedDateTime" << QByteArray("\"1970-01-01T00:00:00.000Z\"") << QString();
    QTest::newRow("without milliseconds")
        << "startedDateTime" << QByteArray("\"2025-03-04T05:06:07Z\"") << QString();
    // Without Z or an offset the instant depends on the time zone of the machine, so this row asks
    // just that the file loads and compares no time.
    QTest::newRow("local time") << "startedDateTime" << QByteArray("\"2025-03-04T05:06:07\"")
                                << QString();
}

void tst_HarReviewParse::requiredFieldsDecideTheLoad()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, value);
    QFETCH(QString, error);
    const ParseResult result = parse(
        HarDocument::write(m_dir, QTest::currentDataTag(), entriesWithSecondChanged(path, value)));
    QCOMPARE(result.error, error);
    // One bad entry rejects the whole file: the valid first entry is dropped too, giving 0 rows
    // and not 1.
    QCOMPARE(result.rows.size(), error.isEmpty() ? 2 : 0);
    // A fingerprint comes with a successful load and is left empty on an error.
    QCOMPARE(result.fingerprint.isEmpty(), !error.isEmpty());
}

// The sources are tried in the order _capturedSize, size, bodySize. A value that is negative,
// fractional or absent passes the choice on to the next one, and -1 stands for an unknown size
// when none is left.
void tst_HarReviewParse::transferSizePrefersTheCapturedSize_data()
{
    QTest::addColumn<QByteArray>("capturedSize");
    QTest::addColumn<QByteArray>("size");
    QTest::addColumn<QByteArray>("bodySize");
    QTest::addColumn<qint64>("transferSize");
    QTest::newRow("captured size first") << QByteArray("7") << QByteArray("8") << QByteArray("9")
                                         << qint64(7);
    // Zero is a valid size and ends the search. A test for "greater than zero" would wrongly go on
    // to 8.
    QTest::newRow("captured size 0") << QByteArray("0") << QByteArray("8") << QByteArray("9")
                                     << qint64(0);
    QTest::newRow("captured size as text")
        << QByteArray("\"77\"") << QByteArray("8") << QByteArray("9") << qint64(77);
    QTest::newRow("negative captured size skipped")
        << QByteArray("-1") << QByteArray("8") << QByteArray("9") << qint64(8);
    QTest::newRow("fractional captured size skipped")
        << QByteArray("1.5") << QByteArray("8") << QByteArray("9") << qint64(8);
    QTest::newRow("size before body size") << QByteArray("undefined") << QByteArray("8")
                                           << QByteArray("9") << qint64(8);
    QTest::newRow("negative size skipped") << QByteArray("undefined") << QByteArray("-1")
                                           << QByteArray("9") << qint64(9);
    QTest::newRow("body size -1") << QByteArray("undefined") << QByteArray("undefined")
                                  << QByteArray("-1") << qint64(-1);
    // Any negative body size becomes the one unknown value, so -20 is reported as -1.
    QTest::newRow("negative body size") << QByteArray("undefined") << QByteArray("undefined")
                                        << QByteArray("-20") << qint64(-1);
    QTest::newRow("nothing given") << QByteArray("undefined") << QByteArray("undefined")
                                   << QByteArray("undefined") << qint64(-1);
}

void tst_HarReviewParse::transferSizePrefersTheCapturedSize()
{
    QFETCH(QByteArray, capturedSize);
    QFETCH(QByteArray, size);
    QFETCH(QByteArray, bodySize);
    QFETCH(qint64, transferSize);
    QJsonObject entry = HarDocument::entry(QStringLiteral("https://example.test/"));
    HarDocument::set(&entry, QStringLiteral("response.content._capturedSize"),
                     jsonValue(capturedSize));
    HarDocument::set(&entry, QStringLiteral("response.content.size"), jsonValue(size));
    HarDocument::set(&entry, QStringLiteral("response.bodySize"), jsonValue(bodySize));
    const ParseResult result =
        parse(HarDocument::write(m_dir, QTest::currentDataTag(), QJsonArray{entry}));
    QCOMPARE(result.error, QString());
    QCOMPARE(result.rows.at(0).transferSize, transferSize);
    // An unknown size adds nothing: with transferSize -1 the total is 0, not -1.
    QCOMPARE(result.totalTransferredBytes, std::max<qint64>(transferSize, 0));
}

// The marker column names a member of _sablonet that is set to true; an empty marker leaves the
// status alone to decide.
void tst_HarReviewParse::failedRowsAreCounted_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("marker");
    QTest::addColumn<bool>("failed");
    // Status 0 fails although it lies below the error range, so the rule is more than a comparison
    // with an upper limit.
    QTest::newRow("status 0") << 0 << QString() << true;
    QTest::newRow("status 404") << 404 << QString() << true;
    QTest::newRow("status 500") << 500 << QString() << true;
    QTest::newRow("status 399") << 399 << QString() << false;
    QTest::newRow("status 200") << 200 << QString() << false;
    // A marker makes a row fail even with status 200.
    QTest::newRow("incomplete") << 200 << "incomplete" << true;
    QTest::newRow("ambiguous") << 200 << "correlationAmbiguous" << true;
}

void tst_HarReviewParse::failedRowsAreCounted()
{
    QFETCH(int, status);
    QFETCH(QString, marker);
    QFETCH(bool, failed);
    QJsonObject entry = HarDocument::entry(QStringLiteral("https://example.test/"), status);
    // Set to false first, so the rows without a marker also show that a present but false member
    // does not fail the entry. The "incomplete" row then overwrites it with true, which is why
    // this comes before the marker is set.
    HarDocument::set(&entry, QStringLiteral("_sablonet.incomplete"), false);
    if (!marker.isEmpty())
        HarDocument::set(&entry, QStringLiteral("_sablonet.") + marker, true);
    // The good entry in front shows that failure is judged per row and that errorCount leaves
    // successful rows out.
    const QJsonArray entries{HarDocument::entry(QStringLiteral("https://example.test/ok")), entry};
    const ParseResult result = parse(HarDocument::write(m_dir, QTest::currentDataTag(), entries));
    QCOMPARE(result.error, QString());
    QCOMPARE(result.rows.at(0).failed, false);
    QCOMPARE(result.rows.at(1).failed, failed);
    QCOMPARE(result.errorCount, failed ? 1 : 0);
}

// A flag, a positive count of omitted bytes or certain capture states each suffice to mark the
// body as a prefix; every row sets one of them alone.
void tst_HarReviewParse::bodyDescriptorMarksACapturedPrefix_data()
{
    QTest::addColumn<QString>("member");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<bool>("capturedPrefix");
    QTest::addColumn<qint64>("omittedBytes");
    QTest::newRow("truncated") << "_truncated" << QByteArray("true") << true << qint64(0);
    QTest::newRow("not truncated") << "_truncated" << QByteArray("false") << false << qint64(0);
    QTest::newRow("bytes omitted") << "_omittedBytes" << QByteArray("5") << true << qint64(5);
    QTest::newRow("omitted as text") << "_omittedBytes" << QByteArray("\"12\"") << true
                                     << qint64(12);
    QTest::newRow("none omitted") << "_omittedBytes" << QByteArray("0") << false << qint64(0);
    // A negative count is treated as none: it does not mark the body, and it is reported as 0
    // instead of -3.
    QTest::newRow("negative omitted") << "_omittedBytes" << QByteArray("-3") << false
                                      << qint64(0);
    // States are matched without regard to case; the fixed file spells the same one
    // "Captured-Prefix".
    QTest::newRow("prefix state") << "_captureState" << QByteArray("\"CAPTURED-PREFIX\"") << true
                                  << qint64(0);
    QTest::newRow("complete state") << "_captureState" << QByteArray("\"complete\"") << false
                                    << qint64(0);
    // The recorder's own states of a body it holds only part of.
    QTest::newRow("incomplete state") << "_captureState" << QByteArray("\"incomplete\"") << true
                                      << qint64(0);
    QTest::newRow("storage error state") << "_captureState" << QByteArray("\"storage-error\"")
                                         << true << qint64(0);
    QTest::newRow("not observed state") << "_captureState" << QByteArray("\"not-observed\"")
                                        << false << qint64(0);
}

void tst_HarReviewParse::bodyDescriptorMarksACapturedPrefix()
{
    QFETCH(QString, member);
    QFETCH(QByteArray, value);
    QFETCH(bool, capturedPrefix);
    QFETCH(qint64, omittedBytes);
    QJsonObject entry = HarDocument::entry(QStringLiteral("https://example.test/"));
    HarDocument::set(&entry, QStringLiteral("response.content.") + member, jsonValue(value));
    const ParseResult result =
        parse(HarDocument::write(m_dir, QTest::currentDataTag(), QJsonArray{entry}));
    QCOMPARE(result.error, QString());
    const HarReviewModel::RawBodyDescriptor &body = result.rows.at(0).body;
    QCOMPARE(body.capturedPrefix, capturedPrefix);
    QCOMPARE(body.omittedBytes, omittedBytes);
    // Whatever the descriptor member says, the content and its text must still be reported as
    // present.
    QVERIFY(body.hasContent);
    QVERIFY(body.hasText);
}

// The total runs from the earliest start to the latest end. A row's start ratio is its offset
// divided by that total, and its width ratio is its duration divided by it.
void tst_HarReviewParse::waterfallSpansTheEntries_data()
{
    QTest::addColumn<QList<qint64>>("offsets");
    QTest::addColumn<QList<double>>("durations");
    QTest::addColumn<double>("total");
    QTest::addColumn<QList<double>>("starts");
    QTest::addColumn<QList<double>>("widths");
    // The entries cover 0 to 50 and 100 to 200, so the total is 200. The starts are 0/200 and
    // 100/200, the widths 50/200 and 100/200.
    QTest::newRow("two in a row") << QList<qint64>{0, 100} << QList<double>{50, 100} << 200.0
                                  << QList<double>{0, 0.5} << QList<double>{0.25, 0.5};
    // The total is 0 here, so the ratios must be set to 0 and not divided: 0/0 would give NaN.
    QTest::newRow("all at once, no duration")
        << QList<qint64>{0, 0, 0} << QList<double>{0, 0, 0} << 0.0 << QList<double>{0, 0, 0}
        << QList<double>{0, 0, 0};
    QTest::newRow("one entry") << QList<qint64>{0} << QList<double>{80} << 80.0
                               << QList<double>{0} << QList<double>{1};
    // The first entry in the file is not the earliest, and the last to start is not the last to
    // end. The ends are 150 and 500, so the total is 500, with 100/500 = 0.2 and 50/500 = 0.1 for
    // the first row.
    QTest::newRow("inside a longer one")
        << QList<qint64>{100, 0} << QList<double>{50, 500} << 500.0 << QList<double>{0.2, 0}
        << QList<double>{0.1, 1};
    // The start of the last entry sets the end of the span, since 1000 + 0 is later than 0 + 250.
    // Its bar sits at the right edge with no width.
    QTest::newRow("last one without duration")
        << QList<qint64>{0, 1000} << QList<double>{250, 0} << 1000.0 << QList<double>{0, 1}
        << QList<double>{0.25, 0};
}

void tst_HarReviewParse::waterfallSpansTheEntries()
{
    QFETCH(QList<qint64>, offsets);
    QFETCH(QList<double>, durations);
    QFETCH(double, total);
    QFETCH(QList<double>, starts);
    QFETCH(QList<double>, widths);
    QJsonArray entries;
    for (int i = 0; i < offsets.size(); ++i) {
        entries.append(HarDocument::entry(QStringLiteral("https://example.test/%1").arg(i), 200,
                                          BaseStartedMs + offsets.at(i), durations.at(i)));
    }
    const ParseResult result = parse(HarDocument::write(m_dir, QTest::currentDataTag(), entries));
    QCOMPARE(result.error, QString());
    QCOMPARE(result.totalDurationMs, total);
    for (int i = 0; i < offsets.size(); ++i) {
        // Rows keep the order of the file and are not sorted by time, so index i fits both the
        // input lists and the result.
        const HarReviewModel::Row &row = result.rows.at(i);
        QCOMPARE(row.startedMs, BaseStartedMs + offsets.at(i));
        QCOMPARE(row.startedOffsetMs, double(offsets.at(i) - *std::min_element(offsets.begin(),
                                                                                offsets.end())));
        QCOMPARE(row.waterfallStartRatio, starts.at(i));
        QCOMPARE(row.waterfallWidthRatio, widths.at(i));
    }
}

// Plain-text bodies, a captured prefix with its omitted bytes, headers with
// line breaks and timings of every kind.
void tst_HarReviewParse::anotherProducersFileGivesItsRows()
{
    const ParseResult result = parse(QStringLiteral(TESTDATA_DIR "/other-producer.har"));
    QCOMPARE(result.error, QString());
    QCOMPARE(result.rows.size(), 3);
    const HarReviewModel::Row &page = result.rows.at(0);
    // The date below is 05:06:07.000 in UTC, so the +01:00 offset must be applied to get this
    // value.
    QCOMPARE(page.startedMs, BaseStartedMs - 89);
    // The text is kept as the file has it, with its offset, and is not rewritten from startedMs.
    QCOMPARE(page.startedDateTime, QStringLiteral("2025-03-04T06:06:07.000+01:00"));
    // A real line break separates headers. Breaks inside a value are shown as the visible
    // characters \r\n, so that a value cannot look like a further header.
    QCOMPARE(page.requestHeaders,
             QStringLiteral("Host: news.example\nUser-Agent: Reader\\r\\n2"));
    QCOMPARE(page.responseHeaders, QStringLiteral("Content-Type: text/html; charset=utf-8"));
    QCOMPARE(page.timings, QStringLiteral("Blocked: 1.5 ms\nDNS: 2 ms\nConnect: 3 ms\n"
                                          "Send: 0.25 ms\nWait: 30 ms\nReceive: 3.25 ms\n"
                                          "SSL: 1 ms"));
    QCOMPARE(page.transferSize, qint64(1200));
    QVERIFY(page.body.hasText);
    QVERIFY(page.body.encoding.isEmpty());
    QVERIFY(!page.body.capturedPrefix);

    const HarReviewModel::Row &script = result.rows.at(1);
    // A phase with no time still has its line, with -1, so the list keeps the same seven lines for
    // every row.
    QCOMPARE(script.timings, QStringLiteral("Blocked: -1 ms\nDNS: -1 ms\nConnect: -1 ms\n"
                                            "Send: -1 ms\nWait: 60.5 ms\nReceive: -1 ms\n"
                                            "SSL: -1 ms"));
    QCOMPARE(script.transferSize, qint64(-1));
    QVERIFY(script.body.capturedPrefix);
    QCOMPARE(script.body.omittedBytes, qint64(5000));
    QCOMPARE(script.body.truncationReason, QStringLiteral("exporter size limit"));
    // Matching ignores case, but the stored state keeps the spelling of the file.
    QCOMPARE(script.body.captureState, QStringLiteral("Captured-Prefix"));

    const HarReviewModel::Row &post = result.rows.at(2);
    // The method also keeps its case and is not turned into POST.
    QCOMPARE(post.method, QStringLiteral("post"));
    QCOMPARE(post.transferSize, qint64(12));
    QVERIFY(post.failed);
    QVERIFY(post.body.hasContent);
    // Content can be present without text, so the two flags must be read separately.
    QVERIFY(!post.body.hasText);
    QVERIFY(!post.body.capturedPrefix);

    // The failed post accounts for this one error, so a body cut to a prefix does not by itself
    // make the script row fail.
    QCOMPARE(result.errorCount, 1);
    // 1200 + 12; the script's unknown size of -1 is left out.
    QCOMPARE(result.totalTransferredBytes, qint64(1212));
    QCOMPARE(result.totalDurationMs, 1000.0);
    // With a total of 1000 ms, 0.1 is a start 100 ms after the earliest entry, and 0.0605 is a
    // duration of 60.5 ms.
    QCOMPARE(script.waterfallStartRatio, 0.1);
    QCOMPARE(script.waterfallWidthRatio, 0.0605);
    QVERIFY(!result.truncated);
    QCOMPARE(result.fingerprint.size(), 32);
}

void tst_HarReviewParse::byteTotalStopsAtItsMaximum()
{
    // The two sizes add up to maximum + 5, which qint64 cannot hold, so the sum has to be limited
    // before it overflows.
    const qint64 maximum = std::numeric_limits<qint64>::max();
    QJsonArray entries;
    for (const QByteArray &size : {QByteArray("10"), QByteArray::number(maximum - 5)}) {
        QJsonObject entry = HarDocument::entry(QStringLiteral("https://example.test/"));
        // Passed as text to keep all digits: a double cannot represent maximum - 5 exactly.
        HarDocument::set(&entry, QStringLiteral("response.content._capturedSize"),
                         QString::fromLatin1(size));
        entries.append(entry);
    }
    const ParseResult result = parse(HarDocument::write(m_dir, "huge.har", entries));
    QCOMPARE(result.error, QString());
    // Just the total is limited; the row keeps its exact size. The truncated flag tells the reader
    // that the total is too low.
    QCOMPARE(result.rows.at(1).transferSize, maximum - 5);
    QCOMPARE(result.totalTransferredBytes, maximum);
    QVERIFY(result.truncated);
}

void tst_HarReviewParse::shortenedValuesMarkTheResultTruncated()
{
    // The loop stops at 1100 characters, 100 labels of 11 with the dot, and the last label makes
    // it 1107. Short labels are used because a single one of this length would not be a valid host
    // name.
    QString longHost;
    while (longHost.size() < 1100)
        longHost += QStringLiteral("abcdefghij.");
    longHost += QStringLiteral("example");
    QJsonObject byHost = HarDocument::entry(QStringLiteral("https://") + longHost + "/");
    QJsonObject byHeader = HarDocument::entry(QStringLiteral("https://EXAMPLE.test:8443/a"));
    HarDocument::set(&byHeader, QStringLiteral("request.headers"),
                     QJsonArray{QJsonObject{{"name", "X-Long"},
                                            {"value", QString(20000, QLatin1Char('v'))}}});

    const ParseResult hostResult = parse(HarDocument::write(m_dir, "host.har", {byHost}));
    // The limit is 1024 characters including the ellipsis: 1023 of the host and one for the mark.
    QCOMPARE(hostResult.rows.at(0).host, longHost.left(1023) + QChar(0x2026));
    QVERIFY(hostResult.truncated);

    const ParseResult headerResult = parse(HarDocument::write(m_dir, "header.har", {byHeader}));
    // The host is lowercased and loses its port. It is short, so the flag below comes from the
    // 20000-character header value.
    QCOMPARE(headerResult.rows.at(0).host, QStringLiteral("example.test"));
    QVERIFY(headerResult.truncated);

    // The counterpart: an ordinary entry must leave the flag unset, or the two checks above would
    // prove nothing.
    const ParseResult plain = parse(HarDocument::write(
        m_dir, "plain.har", {HarDocument::entry(QStringLiteral("https://example.test/"))}));
    QVERIFY(!plain.truncated);
}

void tst_HarReviewParse::cancelledParseIsEmpty()
{
    // The same file gives three rows when not cancelled, so the empty result is due to the flag.
    // Cancelling is not reported as an error, which means that an empty error alone does not tell
    // a caller that the file was loaded.
    const ParseResult result = parse(QStringLiteral(TESTDATA_DIR "/other-producer.har"), true);
    QVERIFY(result.rows.isEmpty());
    QVERIFY(result.error.isEmpty());
    QVERIFY(result.fingerprint.isEmpty());
}

QTEST_GUILESS_MAIN(tst_HarReviewParse)
#include "tst_harreviewparse.moc"
