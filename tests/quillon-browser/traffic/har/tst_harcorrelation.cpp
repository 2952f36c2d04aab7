/*
 * Plays small event scripts into a recorder, finalizes it and compares three things: the entries
 * read back from the written JSON, the counters and the error text. eventStreams_data() holds
 * scripts with their expected results, and addAllOrders() computes 24 more from the order of the
 * events. Further tests hand in malformed body references, use a recorder after finalize() and
 * feed one from several threads. Rows share one directory and one request counter, so each test
 * clears the file and the scripted rows also reset the counter.
 */
#include "traffic/har/harrecorder.h"

#include "harevents.h"
#include "memorybodychunkreader.h"
#include "harvalidation.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QThread>
#include <QTest>

#include <algorithm>

// Needed for a whole reference to be a column type of the data table.
Q_DECLARE_METATYPE(HarRecorder::BodyReference)

// How the HAR recorder correlates its four independent events into entries,
// which event streams it refuses to publish, and what it counts.
//
// A row is a stream of events, one per text:
//   "Q <capture> <index> <request id> [url]"     request metadata
//   "R <capture> <index> <request id> [flag]"    response metadata (status 200)
//   "B <capture> <index> <attempt> <request id> [c|i|s]"  request body completed
//   "S <capture> <index> <request id> [c|i|s]"   response body completed
//   "close"
// "-" stands for no capture id (a legacy request); c, i and s are the capture
// states complete (the default), incomplete and storage-error. Every request
// goes to http://example.test/<n>, n counting the requests of the row from 1.
// Bodies have no bytes, so no reader is needed.
//
// An entry is summed up as "<n> <a|-><i|-> <request body> <response body> <status>"
// (a: correlation ambiguous, i: incomplete; body states as in the HAR, with
// "none" for "not-observed"); statistics as the non-zero ones, "name=value".
class TestHarCorrelation : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir dir;
    // Requests played in the current row; it numbers their URLs and so the entries in the
    // summaries. eventStreams() sets it back to 0.
    int requests = 0;

    QString harPath() const { return dir.filePath(QStringLiteral("A-1.har")); }
    // Turns one event text into the matching recorder call. The return values are ignored, since
    // the rows judge events by the final result.
    void play(HarRecorder &recorder, const QString &event);

private slots:
    void eventStreams_data();
    void eventStreams();
    void invalidBodyReferenceStopsTheHar_data();
    void invalidBodyReferenceStopsTheHar();
    void eventsAfterFinalizeAreRefused();
    void eventsFromManyThreads();
};

namespace {

using Stats = HarRecorder::Statistics;

// Prints the counters in the fixed order of the list below, leaving out zeros. Expected texts must
// keep that order. An unexpected counter cannot go unnoticed, as any non-zero value adds a part;
// with no events the text is empty.
QString statisticsText(const Stats &s)
{
    const QList<QPair<const char *, quint64>> all{
        {"requestsRecorded", s.requestsRecorded},
        {"nonHttpRequestsSkipped", s.nonHttpRequestsSkipped},
        {"responsesRecorded", s.responsesRecorded},
        {"requestBodiesAccepted", s.requestBodiesAccepted},
        {"responseBodiesAccepted", s.responseBodiesAccepted},
        {"requestBodyBytes", s.requestBodyBytes},
        {"responseBodyBytes", s.responseBodyBytes},
        {"requestBodiesComplete", s.requestBodiesComplete},
        {"responseBodiesComplete", s.responseBodiesComplete},
        {"requestBodiesIncomplete", s.requestBodiesIncomplete},
        {"responseBodiesIncomplete", s.responseBodiesIncomplete},
        {"requestBodiesStorageError", s.requestBodiesStorageError},
        {"responseBodiesStorageError", s.responseBodiesStorageError},
        {"entriesWritten", s.entriesWritten},
        {"entriesWithResponseFlag", s.entriesWithResponseFlag},
        {"entriesIncomplete", s.entriesIncomplete},
        {"ambiguousCorrelations", s.ambiguousCorrelations},
        {"supersededRequests", s.supersededRequests},
        {"responseBodiesParked", s.responseBodiesParked},
        {"responseBodiesUnmatched", s.responseBodiesUnmatched},
        {"eventsIgnored", s.eventsIgnored}};
    QStringList parts;
    for (const auto &[name, value] : all) {
        if (value != 0)
            parts << QStringLiteral("%1=%2").arg(QLatin1String(name)).arg(value);
    }
    return parts.join(QChar(' '));
}

// Shortens only "not-observed"; other states, such as "storage-error", pass through as they stand
// in the HAR.
QString stateOf(const QJsonObject &sablonet, const char *member)
{
    const QString state = sablonet.value(QLatin1String(member)).toString();
    return state == QLatin1String("not-observed") ? QStringLiteral("none") : state;
}

QStringList entrySummaries(const QJsonObject &document)
{
    QStringList summaries;
    const QJsonArray entries = document.value("log").toObject().value("entries").toArray();
    for (const QJsonValue &value : entries) {
        const QJsonObject entry = value.toObject();
        const QJsonObject sablonet = entry.value("_sablonet").toObject();
        summaries << QStringLiteral("%1 %2%3 %4 %5 %6")
                         .arg(QUrl(entry.value("request").toObject().value("url").toString())
                                  .path()
                                  .mid(1))
                         .arg(sablonet.value("correlationAmbiguous").toBool() ? "a" : "-")
                         .arg(sablonet.value("incomplete").toBool() ? "i" : "-")
                         .arg(stateOf(sablonet, "requestBodyCaptureState"),
                              stateOf(sablonet, "responseBodyCaptureState"))
                         .arg(entry.value("response").toObject().value("status").toInt());
    }
    return summaries;
}

// A state word that is absent means complete, and so does any word other than i and s.
quint32 stateFrom(const QStringList &words, int at)
{
    const QString state = words.value(at, QStringLiteral("c"));
    return state == QLatin1String("i")   ? HarRecorder::Incomplete
           : state == QLatin1String("s") ? HarRecorder::StorageError
                                         : HarRecorder::Complete;
}

HarRecorder::BodyReference emptyBody(const QString &capture, quint32 direction, qint64 index,
                                     qint64 attempt, quint32 state)
{
    HarRecorder::BodyReference reference =
        HarEvents::body(capture, direction, index, QByteArray(), attempt);
    reference.captureState = state;
    // A body that was cut short also carries an error text, as one from the store would.
    if (state != HarRecorder::Complete)
        reference.error = QStringLiteral("cut off");
    return reference;
}

// Every order of request, response and the two bodies of capture 5, segment 0,
// with what that order must give.
void addAllOrders()
{
    QStringList events{"B 5 0 0 1", "Q 5 0 1", "R 5 0 1", "S 5 0 1"};
    // next_permutation() returns false once it wraps round to sorted order, so only a sorted start
    // makes the loop visit all 24 orders.
    std::sort(events.begin(), events.end());
    do {
        // Position of the event whose text starts with this letter, so that two kinds can be
        // compared by order.
        const auto at = [&events](const char *kind) {
            return std::find_if(events.begin(), events.end(),
                                [kind](const QString &e) { return e.startsWith(kind); })
                   - events.begin();
        };
        const bool responseFirst = at("R") < at("Q"); // nothing to attach to: ignored
        const bool bodyFirst = at("S") < at("Q");     // likewise
        // The response body waits when its request is known but no response has been taken, either
        // because the response is still to come or because it came too early and was ignored. In
        // the order Q, S, B, R it waits and is attached once R arrives.
        const bool bodyParked = !bodyFirst && (responseFirst || at("S") < at("R"));
        // An early response decides first: without it there is no status, and a response body has
        // nothing to join. If only the response body came too early, the status is there and the
        // body is not. The request body is attached in every order, even before its request.
        QString entry = responseFirst ? QStringLiteral("1 -i complete none 0")
                        : bodyFirst   ? QStringLiteral("1 -i complete none 200")
                                      : QStringLiteral("1 -- complete complete 200");
        // A body counts as accepted once it passed its checks, also when it
        // then finds nothing to attach to.
        QString stats = QStringLiteral("requestsRecorded=1");
        if (!responseFirst)
            stats += QStringLiteral(" responsesRecorded=1");
        stats += QStringLiteral(" requestBodiesAccepted=1 responseBodiesAccepted=1 "
                                "requestBodiesComplete=1 responseBodiesComplete=1 "
                                "entriesWritten=1");
        if (responseFirst || bodyFirst)
            stats += QStringLiteral(" entriesIncomplete=1");
        if (bodyParked)
            stats += QStringLiteral(" responseBodiesParked=1");
        // Parked for a request whose response was never taken.
        if (bodyParked && responseFirst)
            stats += QStringLiteral(" responseBodiesUnmatched=1");
        // Up to two: in S, R, Q, B both response events precede the request.
        const int ignored = int(responseFirst) + int(bodyFirst);
        if (ignored > 0)
            stats += QStringLiteral(" eventsIgnored=%1").arg(ignored);
        QTest::newRow(qPrintable(QStringLiteral("order ") + events.join(QStringLiteral(", "))))
            << events << QStringList{entry} << stats << QString();
    } while (std::next_permutation(events.begin(), events.end()));
}

} // namespace

void TestHarCorrelation::play(HarRecorder &recorder, const QString &event)
{
    // Words past the end read as empty text and so as 0 or no flag, which lets the short forms
    // leave out their last words.
    const QStringList w = event.split(QChar(' '));
    // A request or response without a capture id is sent with index -1. Bodies keep the index
    // written in the event, also without a capture id.
    const QString capture = w.value(1) == QLatin1String("-") ? QString() : w.value(1);
    const qint64 index = w.value(2).toLongLong();
    if (w.first() == QLatin1String("Q")) {
        // Counts before the recorder decides, so skipped and refused requests use up a number too.
        ++requests;
        const QString url = w.value(4, QStringLiteral("http://example.test/%1").arg(requests));
        recorder.recordRequest(HarEvents::request(capture, capture.isEmpty() ? -1 : index,
                                                  w.value(3).toULongLong(), url));
    } else if (w.first() == QLatin1String("R")) {
        HarRecorder::ResponseInfo response =
            HarEvents::response(capture, capture.isEmpty() ? -1 : index, w.value(3).toULongLong());
        response.responseFlag = w.value(4) == QLatin1String("flag");
        recorder.recordResponse(response);
    } else if (w.first() == QLatin1String("B")) {
        // Request bodies have the attempt before the request id, which puts the state at word 5.
        // Response bodies have no attempt word, so theirs is word 4 and the attempt is 0.
        recorder.recordRequestBody(w.value(4).toULongLong(),
                                   emptyBody(capture, HarRecorder::RequestBody, index,
                                             w.value(3).toLongLong(), stateFrom(w, 5)));
    } else if (w.first() == QLatin1String("S")) {
        HarEvents::recordResponseBody(recorder, w.value(3).toULongLong(),
                                      emptyBody(capture, HarRecorder::ResponseBody, index, 0,
                                                stateFrom(w, 4)));
    } else {
        // Any other event text must be "close", so a mistyped row fails here instead of being
        // passed over.
        QCOMPARE(event, QStringLiteral("close"));
        recorder.close();
    }
}

void TestHarCorrelation::eventStreams_data()
{
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("statistics");
    QTest::addColumn<QString>("error");

    addAllOrders();

    // All three segments share request id 3 and are told apart by index. The first has a response
    // but no response body and is therefore incomplete; the absent request bodies do not count
    // against an entry.
    QTest::newRow("redirect chain 0, 1, 2")
        << QStringList{"Q 7 0 3", "R 7 0 3", "Q 7 1 3", "R 7 1 3", "S 7 1 3", "Q 7 2 3",
                       "R 7 2 3", "S 7 2 3"}
        << QStringList{"1 -i none none 200", "2 -- none complete 200", "3 -- none complete 200"}
        << "requestsRecorded=3 responsesRecorded=3 responseBodiesAccepted=2 "
           "responseBodiesComplete=2 entriesWritten=3 entriesIncomplete=1"
        << QString();
    // The same capture and index requested twice makes the correlation ambiguous, and that spreads
    // to the later segment 1 of this request. Its response is ignored rather than attached to a
    // guess, so all three entries have status 0.
    QTest::newRow("superseded key stays ambiguous")
        << QStringList{"Q 9 0 4", "Q 9 0 4", "Q 9 1 4", "R 9 1 4"}
        << QStringList{"1 ai none none 0", "2 ai none none 0", "3 ai none none 0"}
        << "requestsRecorded=3 entriesWritten=3 entriesIncomplete=3 ambiguousCorrelations=1 "
           "supersededRequests=1 eventsIgnored=1"
        << QString();
    // Without capture ids the segments of request 42 count as 0, 1 and 2 by arrival. The body
    // names index 2 and so joins the third entry, although it carries a capture id of its own.
    QTest::newRow("legacy segments numbered in arrival order")
        << QStringList{"Q - 0 42", "R - 0 42", "Q - 0 42", "R - 0 42", "Q - 0 42",
                       "B 77 2 0 42", "R - 0 42"}
        << QStringList{"1 -i none none 200", "2 -i none none 200", "3 -i complete none 200"}
        << "requestsRecorded=3 responsesRecorded=3 requestBodiesAccepted=1 "
           "requestBodiesComplete=1 entriesWritten=3 entriesIncomplete=3"
        << QString();
    // The bodies arrive in the opposite order to the responses; the request id, not the order,
    // decides where they go.
    QTest::newRow("legacy response bodies keep to their own request")
        << QStringList{"Q - 0 50", "Q - 0 51", "R - 0 50", "R - 0 51", "S - 0 51 i", "S - 0 50"}
        << QStringList{"1 -- none complete 200", "2 -i none incomplete 200"}
        << "requestsRecorded=2 responsesRecorded=2 responseBodiesAccepted=2 "
           "responseBodiesComplete=1 responseBodiesIncomplete=1 entriesWritten=2 "
           "entriesIncomplete=1"
        << QString();
    // Both attempts count as accepted, one incomplete and one complete, but the entry shows only
    // the later one.
    QTest::newRow("second upload attempt replaces the first")
        << QStringList{"Q 5 0 1", "B 5 0 0 1 i", "B 5 0 1 1", "R 5 0 1", "S 5 0 1"}
        << QStringList{"1 -- complete complete 200"}
        << "requestsRecorded=1 responsesRecorded=1 requestBodiesAccepted=2 "
           "responseBodiesAccepted=1 requestBodiesComplete=1 responseBodiesComplete=1 "
           "requestBodiesIncomplete=1 entriesWritten=1"
        << QString();
    // The entry already has its response body when attempt 0 marks it incomplete and attempt 1
    // completes it again. No entriesIncomplete is expected, so that counter must reflect the final
    // state and not each change.
    QTest::newRow("late request body turns a published entry incomplete and back")
        << QStringList{"Q 5 0 1", "R 5 0 1", "S 5 0 1", "B 5 0 0 1 i", "B 5 0 1 1"}
        << QStringList{"1 -- complete complete 200"}
        << "requestsRecorded=1 responsesRecorded=1 requestBodiesAccepted=2 "
           "responseBodiesAccepted=1 requestBodiesComplete=1 responseBodiesComplete=1 "
           "requestBodiesIncomplete=1 entriesWritten=1"
        << QString();
    QTest::newRow("late incomplete request body")
        << QStringList{"Q 5 0 1", "R 5 0 1", "S 5 0 1", "B 5 0 0 1 s"}
        << QStringList{"1 -i storage-error complete 200"}
        << "requestsRecorded=1 responsesRecorded=1 requestBodiesAccepted=1 "
           "responseBodiesAccepted=1 responseBodiesComplete=1 requestBodiesStorageError=1 "
           "entriesWritten=1 entriesIncomplete=1"
        << QString();
    // The flag counts for an entry with a response body and for one without, once each.
    QTest::newRow("flagged responses counted once published")
        << QStringList{"Q 5 0 1", "R 5 0 1 flag", "S 5 0 1", "Q 6 0 2", "R 6 0 2 flag"}
        << QStringList{"1 -- none complete 200", "2 -i none none 200"}
        << "requestsRecorded=2 responsesRecorded=2 responseBodiesAccepted=1 "
           "responseBodiesComplete=1 entriesWritten=2 entriesWithResponseFlag=2 "
           "entriesIncomplete=1"
        << QString();
    // The four events after the close are ignored, one count each, while what came before is still
    // published by finalize().
    QTest::newRow("events after close")
        << QStringList{"Q 5 0 1", "R 5 0 1", "S 5 0 1", "close", "Q 6 0 2", "R 6 0 2",
                       "B 6 0 0 2", "S 6 0 2"}
        << QStringList{"1 -- none complete 200"}
        << "requestsRecorded=1 responsesRecorded=1 responseBodiesAccepted=1 "
           "responseBodiesComplete=1 entriesWritten=1 eventsIgnored=4"
        << QString();
    // No events is no error: a valid HAR without entries is still written.
    QTest::newRow("no traffic") << QStringList{} << QStringList{} << QString() << QString();
    // The data and wss requests are skipped, so the response for the first finds no request and is
    // ignored. The one entry is number 3, because play() counted the skipped ones.
    QTest::newRow("non-http requests skipped")
        << QStringList{"Q 1 0 1 data:text/plain,x", "Q 2 0 2 wss://example.test/2", "Q 3 0 3",
                       "R 1 0 1"}
        << QStringList{"3 -i none none 0"}
        << "requestsRecorded=1 nonHttpRequestsSkipped=2 entriesWritten=1 entriesIncomplete=1 "
           "eventsIgnored=1"
        << QString();

    // The key in the message is capture, direction, index and attempt. The same key twice stops
    // the HAR, whereas a new attempt replaces the old one as above. Rows with an error leave
    // entries and statistics empty, since they are not compared.
    QTest::newRow("duplicate completion")
        << QStringList{"Q 5 0 1", "B 5 0 0 1", "B 5 0 0 1", "R 5 0 1", "S 5 0 1"}
        << QStringList{} << QString()
        << "A duplicate body completion was received for 5|request|0|0.";
    // Without a capture id the request id becomes part of the key, which keeps bodies of different
    // legacy requests apart.
    QTest::newRow("duplicate legacy completion")
        << QStringList{"Q - 0 8", "B - 0 0 8", "B - 0 0 8"} << QStringList{} << QString()
        << "A duplicate body completion was received for |request|0|0|legacy:request:8.";
    // The request is known but the response gives another index. This is an error for the whole
    // HAR, not an ignored event.
    QTest::newRow("redirect index mismatch")
        << QStringList{"Q 3 1 1", "R 3 2 1", "S 3 1 1"} << QStringList{} << QString()
        << "Response metadata redirect index does not match its request segment.";
    // A request body may come before its request, so these two are first accepted and kept. Only
    // at the end is it certain that no request came, and the message counts both.
    QTest::newRow("uncorrelated request body")
        << QStringList{"Q 5 0 1", "R 5 0 1", "S 5 0 1", "B 8 0 0 9", "B 8 0 1 9"}
        << QStringList{} << QString()
        << "2 request body reference(s) could not be correlated with request metadata; HAR "
           "output was not published.";
    // Segment 1 starts while segment 0 has no response. The body for segment 1 is then attached to
    // neither, and a single such body is enough to withhold the file.
    QTest::newRow("request body of a superseded segment")
        << QStringList{"Q 9 0 4", "Q 9 1 4", "B 9 1 0 4"} << QStringList{} << QString()
        << "1 request body reference(s) could not be correlated with request metadata; HAR "
           "output was not published.";
    // The body names index 0, but by then the second request, index 1, is open. Compare the legacy
    // row above, where index 2 meets the third request.
    QTest::newRow("legacy numbering misses the body's segment")
        << QStringList{"Q - 0 42", "R - 0 42", "Q - 0 42", "B 77 0 0 42", "R - 0 42"}
        << QStringList{} << QString()
        << "1 request body reference(s) could not be correlated with request metadata; HAR "
           "output was not published.";
}

void TestHarCorrelation::eventStreams()
{
    QFETCH(QStringList, events);
    QFETCH(QStringList, entries);
    QFETCH(QString, statistics);
    QFETCH(QString, error);
    QVERIFY(dir.isValid());
    QFile::remove(harPath());
    // All rows run on the same test object, so the numbering must start again for the expected "1"
    // to match.
    requests = 0;

    HarRecorder recorder(harPath(), QStringLiteral("Sablonet"), QStringLiteral("1.0"));
    for (const QString &event : std::as_const(events))
        play(recorder, event);
    const HarRecorder::Result result = recorder.finalize();

    // Compared before ok, so a failing row shows the recorder's own message.
    QCOMPARE(result.error, error);
    QCOMPARE(result.ok, error.isEmpty());
    QCOMPARE(result.path, harPath());
    // A refused HAR must leave no file, no size and no digest; the other columns do not apply.
    if (!error.isEmpty()) {
        QVERIFY(!QFileInfo::exists(harPath()));
        QCOMPARE(result.bytesWritten, 0);
        QVERIFY(result.sha256.isEmpty());
        return;
    }
    QCOMPARE(statisticsText(result.statistics), statistics);
    const QJsonObject document = HarEvents::readDocument(harPath());
    QCOMPARE(entrySummaries(document), entries);
    QCOMPARE(QFileInfo(harPath()).size(), result.bytesWritten);
    const QString invalid = HarValidation::errors(
        QStringLiteral(TESTDATA_DIR "/validatehar.js"), harPath());
    QVERIFY2(invalid.isEmpty(), qPrintable(invalid));
}

void TestHarCorrelation::invalidBodyReferenceStopsTheHar_data()
{
    QTest::addColumn<HarRecorder::BodyReference>("reference");
    QTest::addColumn<bool>("response");
    QTest::addColumn<QString>("error");

    // A valid reference to three captured bytes, from which the rows start.
    const auto body = [](quint32 direction) {
        return HarEvents::body(QStringLiteral("5"), direction, 0, QByteArrayLiteral("abc"));
    };
    // Alters a valid reference in one respect, so that only the rule under test can refuse it.
    // Direction 0 is a request body and 1 a response body, and the second column must agree with
    // it, or the direction would be refused instead.
    const auto with = [&body](quint32 direction, auto change) {
        HarRecorder::BodyReference reference = body(direction);
        change(reference);
        return reference;
    };
    using Ref = HarRecorder::BodyReference;
    QTest::newRow("wrong direction")
        << body(HarRecorder::ResponseBody) << false
        << "The request body reference has the wrong direction.";
    QTest::newRow("negative redirect index")
        << with(1, [](Ref &r) { r.redirectIndex = -1; }) << true
        << "The response body reference contains a negative identity or size.";
    QTest::newRow("negative attempt")
        << with(0, [](Ref &r) { r.attempt = -1; }) << false
        << "The request body reference contains a negative identity or size.";
    // -2 is the first value refused; -1 is still allowed as a total.
    QTest::newRow("total below -1")
        << with(0, [](Ref &r) { r.totalSize = -2; }) << false
        << "The request body reference contains a negative identity or size.";
    // Only request bodies can have further attempts.
    QTest::newRow("response attempt 1")
        << with(1, [](Ref &r) { r.attempt = 1; }) << true
        << "A response body reference has a non-zero attempt. Chromium provides exactly one "
           "response segment per redirect index.";
    // Two blanks count as no capture id. Bodies without bytes may lack one, as the legacy rows
    // above show.
    QTest::newRow("bytes without capture id")
        << with(1, [](Ref &r) { r.captureId = QStringLiteral("  "); }) << true
        << "A non-empty response body reference has no capture ID.";
    // Total 2 against 3 captured bytes. The state is set to incomplete so that the rule for
    // complete bodies, tested in the next row, does not apply.
    QTest::newRow("total below captured")
        << with(0, [](Ref &r) { r.totalSize = 2; r.captureState = HarRecorder::Incomplete; })
        << false << "The request body total size is smaller than its captured size.";
    QTest::newRow("complete with another total")
        << with(1, [](Ref &r) { r.totalSize = 10; }) << true
        << "A complete response body has inconsistent total and captured sizes.";
    // Leaves 63 of the 64 hex digits.
    QTest::newRow("digest of 63 digits")
        << with(0, [](Ref &r) { r.sha256.chop(1); }) << false
        << "The request body reference contains an invalid SHA-256 value.";
    QTest::newRow("digest not hex")
        << with(1, [](Ref &r) { r.sha256[0] = QChar('g'); }) << true
        << "The response body reference contains an invalid SHA-256 value.";
    // All 64 digits are good and only the line feed is too much. A regular expression ending in $
    // would accept it, since $ also matches before a final line feed.
    QTest::newRow("digest with a trailing line feed")
        << with(0, [](Ref &r) { r.sha256 += QLatin1Char('\n'); }) << false
        << "The request body reference contains an invalid SHA-256 value.";
}

void TestHarCorrelation::invalidBodyReferenceStopsTheHar()
{
    QFETCH(HarRecorder::BodyReference, reference);
    QFETCH(bool, response);
    QFETCH(QString, error);
    QFile::remove(harPath());

    HarRecorder recorder(harPath(), QStringLiteral("Sablonet"), QStringLiteral("1.0"));
    // A matching request and response come first, so that the reference is the only thing wrong.
    QVERIFY(recorder.recordRequest(HarEvents::request("5", 0, 1, "https://example.test/")));
    QVERIFY(recorder.recordResponse(HarEvents::response("5", 0, 1)));
    // Refused, and the error stays although later events are fine.
    QVERIFY(response ? !HarEvents::recordResponseBody(recorder, 1, reference)
                     : !recorder.recordRequestBody(1, reference));
    QVERIFY(recorder.recordRequest(HarEvents::request("6", 0, 2, "https://example.test/")));
    const HarRecorder::Result result = recorder.finalize();
    QVERIFY(!result.ok);
    QCOMPARE(result.error, error);
    // A refused reference is not counted, although the failed result still carries its statistics.
    QCOMPARE(result.statistics.requestBodiesAccepted + result.statistics.responseBodiesAccepted,
             0u);
    QVERIFY(!QFileInfo::exists(harPath()));
}

void TestHarCorrelation::eventsAfterFinalizeAreRefused()
{
    for (const bool failing : {false, true}) {
        QFile::remove(harPath());
        HarRecorder recorder(harPath(), QStringLiteral("Sablonet"), QStringLiteral("1.0"));
        QVERIFY(recorder.recordRequest(HarEvents::request("5", 0, 1, "https://example.test/")));
        // No request 9 ever comes. The body is accepted at this point, and the lack of a request
        // becomes an error only in finalize(), which gives the failing case.
        if (failing)
            QVERIFY(recorder.recordRequestBody(9, HarEvents::body("8", 0, 0, QByteArray())));
        const HarRecorder::Result first = recorder.finalize();
        QCOMPARE(first.ok, !failing);
        QVERIFY(!first.alreadyFinalized);
        QCOMPARE(QFileInfo::exists(harPath()), !failing);
        // Removed so that a second finalize() that wrote the file again would be caught at the end
        // of the loop.
        QFile::remove(harPath());

        // After finalize() the recorder takes neither events nor a new reader, whether it
        // succeeded or failed.
        QVERIFY(!recorder.recordRequest(HarEvents::request("6", 0, 2, "https://example.test/")));
        QVERIFY(!recorder.setBodyChunkReader(std::make_shared<MemoryBodyChunkReader>()));
        const HarRecorder::Result second = recorder.finalize();
        QVERIFY(second.alreadyFinalized);
        // The second call must repeat the first result in full, including a failure, with only
        // alreadyFinalized changed.
        QCOMPARE(second.ok, first.ok);
        QCOMPARE(second.error, first.error);
        QCOMPARE(second.sha256, first.sha256);
        QCOMPARE(second.bytesWritten, first.bytesWritten);
        // The cached result: the refused events came after it.
        QCOMPARE(second.statistics.eventsIgnored, 0u);
        QVERIFY(!QFileInfo::exists(harPath()));
    }
}

// Four threads send 250 exchanges each to one recorder. Every thread keeps its own ids and sends
// the events of an exchange in a fixed order, so the totals are exact however the threads
// interleave.
void TestHarCorrelation::eventsFromManyThreads()
{
    QFile::remove(harPath());
    HarRecorder recorder(harPath(), QStringLiteral("Sablonet"), QStringLiteral("1.0"));
    constexpr quint64 threads = 4;
    constexpr quint64 exchanges = 250;
    QList<QThread *> workers;
    for (quint64 t = 0; t < threads; ++t) {
        // The thread number is captured by value because the loop goes on changing it. The
        // recorder is shared by reference and must outlive the workers.
        workers << QThread::create([&recorder, t] {
            for (quint64 i = 0; i < exchanges; ++i) {
                // Gives separate ranges starting at 1: thread 0 uses 1 to 250, thread 1 uses 251
                // to 500, and the last ends at 1000.
                const quint64 id = t * exchanges + i + 1;
                const QString capture = QString::number(id);
                // Both bodies come before their metadata and must wait for it.
                recorder.recordRequestBody(id, HarEvents::body(capture, 0, 0, QByteArray()));
                recorder.recordRequest(
                    HarEvents::request(capture, 0, id, "https://example.test/" + capture));
                HarEvents::recordResponseBody(recorder, id,
                                              HarEvents::body(capture, 1, 0, QByteArray()));
                recorder.recordResponse(HarEvents::response(capture, 0, id));
            }
        });
        workers.last()->start();
    }
    // A QThread must not be deleted while it runs. finalize() also has to come after the last
    // event, since later ones would be refused.
    for (QThread *worker : std::as_const(workers)) {
        QVERIFY(worker->wait(30000));
        delete worker;
    }
    const HarRecorder::Result result = recorder.finalize();
    QVERIFY2(result.ok, qPrintable(result.error));
    const quint64 all = threads * exchanges;
    // Every %1 becomes 1000. Since all non-zero counters are printed, an ignored, unmatched or
    // ambiguous event would break the match. Only response bodies count as parked; waiting request
    // bodies have no counter of their own.
    QCOMPARE(statisticsText(result.statistics),
             QStringLiteral("requestsRecorded=%1 responsesRecorded=%1 requestBodiesAccepted=%1 "
                            "responseBodiesAccepted=%1 requestBodiesComplete=%1 "
                            "responseBodiesComplete=%1 entriesWritten=%1 "
                            "responseBodiesParked=%1")
                 .arg(all));
    const QStringList summaries = entrySummaries(HarEvents::readDocument(harPath()));
    QCOMPARE(summaries.size(), qsizetype(all));
    // The order of the entries depends on the threads, so the lines are counted by their ending
    // instead of being compared one by one.
    QCOMPARE(summaries.filter(QStringLiteral(" -- complete complete 200")).size(),
             qsizetype(all));
}

QTEST_GUILESS_MAIN(TestHarCorrelation)
#include "tst_harcorrelation.moc"
