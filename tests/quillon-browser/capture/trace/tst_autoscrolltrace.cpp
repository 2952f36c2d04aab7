/*
 * Checks the trace that turns autoscroll and preparation stages into single log lines, each made
 * of a prefix, an attempt and a compact JSON record. take() first turns down unknown stages and
 * negative attempts, then counts the call against a window of 512 records in 60 seconds, and gives
 * a line only when writing is on. The filtering of the page's values is tested through record(),
 * whose rules depend on whether the stage is a scan stage. Time comes from a ManualClock, so the
 * tests move the window's edge without sleeping.
 */
#include "capture/trace/autoscrolltrace.h"

#include <QJsonDocument>
#include <QTest>

#include <limits>

namespace {

// Stands in place of the first record beyond the limit. It carries no attempt and no JSON record,
// and further calls in the same window get nothing.
const QString RateLimitLine = QStringLiteral(
    "ElementAutoscroll stage diagnostics-rate-limit diagnosticsVersion 1 limit 512 windowMs 60000");

// The rate limit's clock, moved by hand.
struct ManualClock
{
    qint64 now = 1000;
    AutoscrollTrace::Clock clock()
    {
        // The function reads now through this object at the time of the call, so a test can move
        // the time after building the trace. The clock must outlive the trace, which is why the
        // tests declare it first.
        return [this] { return now; };
    }
};

// The line taken, or a null string when nothing is written.
QString written(const std::optional<QString> &line)
{
    // A null string, unlike an empty one, lets isNull() tell a call that wrote nothing from a call
    // that wrote a line.
    return line.value_or(QString());
}

// The compact JSON text of one entry of the record, or a null string when the
// key did not enter it.
QString entryText(const QJsonObject &record, const QString &key)
{
    if (!record.contains(key))
        return QString();
    // QJsonDocument holds an object or an array, so the single value is wrapped in an object and
    // cut out again. For index 2 the text is {"index":2}; skipping 5 + 4 characters leaves 2}, and
    // chopping the brace leaves 2.
    const QByteArray object = QJsonDocument(QJsonObject{{key, record.value(key)}})
                                  .toJson(QJsonDocument::Compact);
    // {"key":value}
    return QString::fromUtf8(object.mid(key.toUtf8().size() + 4).chopped(1));
}

} // namespace

class TestAutoscrollTrace : public QObject
{
    Q_OBJECT

private slots:
    void acceptedCalls_data();
    void acceptedCalls();
    void ignoredCallsDoNotCount();
    void scanStageValues_data();
    void scanStageValues();
    void otherStageValues_data();
    void otherStageValues();
    void fixedKeysOnEveryRecord();
    void rateLimit();
    void rateLimitCountsUnwrittenRecords();
};

void TestAutoscrollTrace::acceptedCalls_data()
{
    QTest::addColumn<QString>("stage");
    QTest::addColumn<qint64>("attempt");
    QTest::addColumn<QString>("linePrefix"); // null: nothing written

    QTest::newRow("scan summary")
        << "scan-summary" << qint64(3) << "ElementAutoscroll stage scan-summary attempt 3 {";
    // Zero is the lowest valid attempt; the row with -1 further down is refused.
    QTest::newRow("attempt 0 is traced")
        << "menu-click" << qint64(0) << "ElementAutoscroll stage menu-click attempt 0 {";
    QTest::newRow("preparation stages have their own prefix")
        << "preparation-consent-wait" << qint64(12)
        << "CapturePreparation stage preparation-consent-wait attempt 12 {";
    QTest::newRow("native start is an autoscroll stage")
        << "native-start" << qint64(1) << "ElementAutoscroll stage native-start attempt 1 {";
    QTest::newRow("finishing stage")
        << "native-just-scroll-cleanup" << qint64(0)
        << "ElementAutoscroll stage native-just-scroll-cleanup attempt 0 {";
    // This is 2^53 + 1, which a double would round to 9007199254740992. The attempt has to stay a
    // 64-bit integer all the way into the line.
    QTest::newRow("attempt beyond a double's precision")
        << "progress-closed" << qint64(9007199254740993)
        << "ElementAutoscroll stage progress-closed attempt 9007199254740993 {";
    QTest::newRow("negative attempt") << "menu-click" << qint64(-1) << QString();
    QTest::newRow("other letter case") << "Menu-Click" << qint64(1) << QString();
    // The name that the rate limit's own line uses is not a stage a caller may report.
    QTest::newRow("unknown stage") << "diagnostics-rate-limit" << qint64(1) << QString();
    QTest::newRow("stage with a blank") << "menu-click " << qint64(1) << QString();
    QTest::newRow("no stage") << QString() << qint64(1) << QString();
}

void TestAutoscrollTrace::acceptedCalls()
{
    QFETCH(QString, stage);
    QFETCH(qint64, attempt);
    QFETCH(QString, linePrefix);
    ManualClock time;
    AutoscrollTrace trace(time.clock());

    const QString line = written(trace.take(stage, attempt, {}, {}, true));

    QCOMPARE(line.isNull(), linePrefix.isNull());
    // isStage() judges the name alone. The row with a negative attempt has a valid name and yet
    // writes nothing, so the two would disagree there.
    if (attempt >= 0)
        QCOMPARE(AutoscrollTrace::isStage(stage), !linePrefix.isNull());
    if (!line.isNull()) {
        QVERIFY2(line.startsWith(linePrefix), qPrintable(line));
        QVERIFY2(line.endsWith(QLatin1Char('}')), qPrintable(line));
        // The log is read line by line, so the record has to be compact JSON without a line break.
        QVERIFY(!line.contains(QLatin1Char('\n')));
    }
}

void TestAutoscrollTrace::ignoredCallsDoNotCount()
{
    ManualClock time;
    AutoscrollTrace trace(time.clock());
    // 1024 rounds of two refused calls are four times the limit. Were refused calls counted, the
    // loop below would meet the limit before its first record.
    for (int call = 0; call < 2 * AutoscrollTrace::RecordLimit; ++call) {
        QVERIFY(!trace.take(QStringLiteral("MENU-CLICK"), 1, {}, {}, true));
        QVERIFY(!trace.take(QStringLiteral("menu-click"), -1, {}, {}, true));
    }
    for (int call = 0; call < AutoscrollTrace::RecordLimit; ++call)
        QVERIFY(!written(trace.take(QStringLiteral("menu-click"), 1, {}, {}, true)).isNull());
    // Call 513 of the valid ones: the limit falls exactly after 512 records, as if the refused
    // calls had not happened.
    QCOMPARE(written(trace.take(QStringLiteral("menu-click"), 1, {}, {}, true)), RateLimitLine);
}

void TestAutoscrollTrace::scanStageValues_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("recorded"); // JSON text; null: dropped

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    // This count has a cap of its own. The other counts are capped at 1000000, as the next row
    // shows.
    QTest::newRow("sample count capped at 8") << "sampleCount" << QVariant(20) << "8";
    QTest::newRow("count capped at a million") << "elementCount" << QVariant(2500000) << "1000000";
    QTest::newRow("negative count is 0") << "rejectHidden" << QVariant(-3) << "0";
    // Counts become whole numbers by rounding down: 3.9 gives 3, and the float 2.5 below gives 2.
    QTest::newRow("count rounded down") << "acceptedCount" << QVariant(3.9) << "3";
    QTest::newRow("64-bit count") << "visitedCount" << QVariant(qint64(1) << 40) << "1000000";
    QTest::newRow("unsigned count") << "index" << QVariant(7u) << "7";
    QTest::newRow("float count") << "frameDepth" << QVariant(2.5f) << "2";
    // NaN and infinity have no JSON number. They are dropped with their key and not clamped to a
    // bound, for geometry as well as for counts.
    QTest::newRow("NaN count dropped") << "rawCount" << QVariant(nan) << QString();
    QTest::newRow("infinite count dropped") << "inputCount" << QVariant(infinity) << QString();
    // No conversion between types takes place: the text "12" and the bool true are not taken as
    // counts, just as the number 1 is not taken as a flag.
    QTest::newRow("count as text dropped") << "elementCount" << QVariant("12") << QString();
    QTest::newRow("count as bool dropped") << "elementCount" << QVariant(true) << QString();
    // Geometry is clamped to 10000000 either way and keeps its fraction. Positions such as x may
    // be negative, while sizes such as width start at 0.
    QTest::newRow("signed geometry clamped below")
        << "scrollTop" << QVariant(-20000000) << "-10000000";
    QTest::newRow("signed geometry kept") << "x" << QVariant(-5) << "-5";
    QTest::newRow("unsigned geometry at least 0") << "width" << QVariant(-5) << "0";
    QTest::newRow("geometry clamped above") << "height" << QVariant(2e7) << "10000000";
    QTest::newRow("geometry not rounded") << "clientHeight" << QVariant(12.5) << "12.5";
    QTest::newRow("unsigned 64-bit geometry")
        << "rootScrollHeight" << QVariant(std::numeric_limits<quint64>::max()) << "10000000";
    QTest::newRow("infinite geometry dropped") << "y" << QVariant(-infinity) << QString();
    QTest::newRow("flag") << "transportValid" << QVariant(true) << "true";
    QTest::newRow("flag false") << "facebookModal" << QVariant(false) << "false";
    QTest::newRow("flag as number dropped") << "empty" << QVariant(1) << QString();
    // Text passes only when it is one of the words listed for its key, with the same letter case.
    // This keeps text taken from a page out of the log.
    QTest::newRow("phase listed") << "phase" << QVariant("raw") << "\"raw\"";
    QTest::newRow("tag listed") << "tag" << QVariant("IFRAME") << "\"IFRAME\"";
    QTest::newRow("tag in lower case dropped") << "tag" << QVariant("div") << QString();
    QTest::newRow("reason listed") << "reason" << QVariant("modal-context-changed")
                                   << "\"modal-context-changed\"";
    QTest::newRow("page text as reason dropped")
        << "reason" << QVariant("<img src=x onerror=alert(1)>") << QString();
    QTest::newRow("text key with a number dropped") << "phase" << QVariant(1) << QString();
    QTest::newRow("general key not taken on a scan stage")
        << "entry" << QVariant(true) << QString();
    QTest::newRow("unknown key dropped") << "href" << QVariant(5) << QString();
    QTest::newRow("list dropped") << "elementCount" << QVariant(QVariantList{1, 2}) << QString();
}

void TestAutoscrollTrace::scanStageValues()
{
    QFETCH(QString, key);
    QFETCH(QVariant, value);
    QFETCH(QString, recorded);

    for (const QString &stage : {QStringLiteral("scan-summary"), QStringLiteral("scan-candidate")}) {
        const QJsonObject record = AutoscrollTrace::record(stage, {{key, value}}, {});
        QCOMPARE(entryText(record, key), recorded);
        // Seven keys are in every record: the version and the six flags. An accepted value makes
        // eight, so the size also shows that a dropped value left nothing else behind.
        QCOMPARE(record.size(), recorded.isNull() ? 7 : 8);
    }
}

void TestAutoscrollTrace::otherStageValues_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("recorded"); // JSON text; null: dropped

    // Outside the scan stages numbers are passed on unchanged, without rounding, a lower bound or
    // a cap for counts.
    QTest::newRow("number") << "index" << QVariant(3) << "3";
    QTest::newRow("bool") << "ready" << QVariant(true) << "true";
    QTest::newRow("fraction") << "zoom" << QVariant(1.25) << "1.25";
    QTest::newRow("negative number") << "modalCount" << QVariant(-2) << "-2";
    QTest::newRow("magnitude 1e12 kept") << "zoom" << QVariant(-1e12) << "-1000000000000";
    // A magnitude above 1e12 is dropped, not clamped as on a scan stage; 1e12 itself is still
    // kept.
    QTest::newRow("magnitude above 1e12 dropped") << "zoom" << QVariant(1e13) << QString();
    QTest::newRow("64-bit above 1e12 dropped")
        << "pickerCount" << QVariant(qint64(1000000000001)) << QString();
    QTest::newRow("NaN dropped") << "zoom" << QVariant(std::numeric_limits<double>::quiet_NaN())
                                 << QString();
    QTest::newRow("string dropped") << "entry" << QVariant("menu") << QString();
    QTest::newRow("map dropped") << "preparation" << QVariant(QVariantMap{{"a", 1}}) << QString();
    QTest::newRow("scan key not taken") << "elementCount" << QVariant(5) << QString();
    QTest::newRow("scan text not taken") << "phase" << QVariant("raw") << QString();
    // The record does contain this key, but with the controller's value. The page sends true here
    // and the record must still say false.
    QTest::newRow("fixed key not taken from the page") << "busy" << QVariant(true) << QString();
}

void TestAutoscrollTrace::otherStageValues()
{
    QFETCH(QString, key);
    QFETCH(QVariant, value);
    QFETCH(QString, recorded);

    const QJsonObject record = AutoscrollTrace::record(QStringLiteral("picker-selection"),
                                                       {{key, value}}, {});
    // entryText() would find the fixed entry and return "false", not the null string this row
    // expects, so the key is compared on its own.
    if (key != QLatin1String("busy"))
        QCOMPARE(entryText(record, key), recorded);
    else
        QCOMPARE(record.value(key), QJsonValue(false)); // the controller's own flag
    QCOMPARE(record.size(), recorded.isNull() ? 7 : 8);
}

void TestAutoscrollTrace::fixedKeysOnEveryRecord()
{
    AutoscrollTrace::Flags flags;
    flags.busy = true;
    flags.screenshot = false;
    flags.canNavigate = false;
    flags.ending = true;
    flags.zoomPreparationPending = true;
    flags.consentWaiting = false;
    ManualClock time;
    AutoscrollTrace trace(time.clock());

    // The menu entry is dropped because a scan stage does not take that key, while index and tag
    // are kept. QJsonObject sorts its keys, so the page's values stand between the fixed ones.
    QCOMPARE(written(trace.take(QStringLiteral("scan-summary"), 3,
                                {{"entry", "menu"}, {"index", 2}, {"tag", "UL"}}, flags, true)),
             QStringLiteral("ElementAutoscroll stage scan-summary attempt 3 "
                            "{\"busy\":true,\"canNavigate\":false,\"consentWaiting\":false,"
                            "\"diagnosticsVersion\":1,\"ending\":true,\"index\":2,"
                            "\"screenshot\":false,\"tag\":\"UL\",\"zoomPreparationPending\":true}"));
    // Default flags: canNavigate alone is true. A caller that passes none therefore reports an
    // idle controller that may navigate.
    QCOMPARE(written(trace.take(QStringLiteral("preparation-ready"), 0, {}, {}, true)),
             QStringLiteral("CapturePreparation stage preparation-ready attempt 0 "
                            "{\"busy\":false,\"canNavigate\":true,\"consentWaiting\":false,"
                            "\"diagnosticsVersion\":1,\"ending\":false,\"screenshot\":false,"
                            "\"zoomPreparationPending\":false}"));
}

void TestAutoscrollTrace::rateLimit()
{
    ManualClock time;
    AutoscrollTrace trace(time.clock());
    // The window starts with the first counted call, not with the trace.
    time.now = 5000;
    const auto take = [&trace] {
        return written(trace.take(QStringLiteral("scan-raw"), 4, {}, {}, true));
    };
    const QString record = QStringLiteral("ElementAutoscroll stage scan-raw attempt 4 {");
    // The calls fall at 5000, 5010 and so on to 10110, far inside the 60 seconds, so it is the
    // count that ends the records here.
    for (int call = 1; call <= AutoscrollTrace::RecordLimit; ++call) {
        QVERIFY2(take().startsWith(record), qPrintable(QString::number(call)));
        time.now += 10;
    }
    // Call 513 gets the notice and call 514 nothing: the limit is announced once per window.
    QCOMPARE(take(), RateLimitLine);
    QCOMPARE(take(), QString());
    // The window is measured from the first counted call at 5000. At 64999 it still holds, and at
    // 65000 a new one starts.
    time.now = 5000 + 59999;
    QCOMPARE(take(), QString());

    time.now = 5000 + 60000;
    QVERIFY(take().startsWith(record));
    // The new window has its own 512 records.
    for (int call = 2; call <= AutoscrollTrace::RecordLimit; ++call)
        QVERIFY(take().startsWith(record));
    QCOMPARE(take(), RateLimitLine);
}

void TestAutoscrollTrace::rateLimitCountsUnwrittenRecords()
{
    ManualClock time;
    AutoscrollTrace trace(time.clock());
    // Calls made with writing off return nothing but still use up the window. When writing is on
    // for call 513, the notice comes and not a record.
    for (int call = 0; call < AutoscrollTrace::RecordLimit; ++call)
        QCOMPARE(written(trace.take(QStringLiteral("busy-changed"), 1, {}, {}, false)), QString());
    QCOMPARE(written(trace.take(QStringLiteral("busy-changed"), 1, {}, {}, true)), RateLimitLine);
}

QTEST_GUILESS_MAIN(TestAutoscrollTrace)

#include "tst_autoscrolltrace.moc"
