/*
 * Exercises the plain timeline event struct on its own, with values built in memory and no
 * database. One test fills the fields and compares the map made from them, key by key, with a
 * literal copy. The other two feed events through the function that derives the stable id, first
 * against a table of exact strings and then as a set in which equal numbers must not collide.
 */
#include "review/models/timelineevent.h"

#include <QSet>
#include <QTest>

#include <limits>

// Lets a TimelineEvent be a cell of the data table, which stores and fetches its values by meta
// type.
Q_DECLARE_METATYPE(TimelineEvent)

// What every timeline event carries to QML, and the identities that keep the four sources'
// events apart when their own numbers are equal.
class tst_TimelineEvent : public QObject
{
    Q_OBJECT

private slots:
    void mapCarriesTheFourteenFields();
    void identities_data();
    void identities();
    void equalNumbersOfTwoSourcesStayApart();
};

namespace {

// Takes the numbers of every source at once, so a row can also fill the ones its source has to
// ignore. With 4, 7 and 8 an evidence event must give "evidence:7"; a 4 or an 8 in the id would
// betray the wrong field.
TimelineEvent eventOf(TimelineSourceKind kind, const QString &runId, qint64 sequence,
                      qint64 evidenceRowId, qint64 cocEventId)
{
    TimelineEvent event;
    event.kind = kind;
    event.runId = runId;
    event.sequence = sequence;
    event.evidenceRowId = evidenceRowId;
    event.cocEventId = cocEventId;
    return event;
}

} // namespace

void tst_TimelineEvent::mapCarriesTheFourteenFields()
{
    TimelineEvent filled;
    filled.stableId = "video:coc:9";
    filled.source = "video";
    filled.timestampUtcMs = 1714558830123;
    filled.timestampUtc = "2024-05-01T10:20:30.123Z";
    filled.subtype = "STARTED";
    filled.title = "title";
    filled.secondary = "secondary";
    filled.domainOrHost = "shop.test";
    filled.profile = "main";
    filled.iconKey = "video-start";
    filled.runId = "run";
    // A double would round this value up to 9223372036854775808, so any detour through one shows
    // in the comparison.
    filled.sequence = std::numeric_limits<qint64>::max();
    filled.evidenceRowId = 3;
    filled.cocEventId = 9;
    // These two are set but missing from the expected map: the key comparison fails if either one
    // reaches QML.
    filled.kind = VideoSource;
    filled.boundary = RecordingStarted;

    const QVariantMap map = eventToMap(filled);
    const QVariantMap expected = {{"stableId", "video:coc:9"},
                                  {"source", "video"},
                                  {"timestampUtcMs", qint64(1714558830123)},
                                  {"timestampUtc", "2024-05-01T10:20:30.123Z"},
                                  {"subtype", "STARTED"},
                                  {"title", "title"},
                                  {"secondary", "secondary"},
                                  {"domainOrHost", "shop.test"},
                                  {"profile", "main"},
                                  {"iconKey", "video-start"},
                                  {"runId", "run"},
                                  {"sequence", std::numeric_limits<qint64>::max()},
                                  {"evidenceRowId", qint64(3)},
                                  {"cocEventId", qint64(9)}};
    // The loop below walks the expected keys and would miss a surplus one. Both maps list their
    // keys in sorted order, so comparing the lists compares the sets.
    QCOMPARE(map.keys(), expected.keys());
    for (auto value = expected.cbegin(); value != expected.cend(); ++value) {
        QCOMPARE(map.value(value.key()), value.value());
        // QML reads the numbers as 64-bit integers, never as doubles that lose digits.
        QCOMPARE(map.value(value.key()).metaType(), value.value().metaType());
    }
    // Reading by field index must agree with the map: a name and a value that slip out of step at
    // one index fail here.
    for (int field = 0; field < TimelineEventFieldCount; ++field)
        QCOMPARE(map.value(QString::fromLatin1(timelineEventFieldName(field))),
                 timelineEventValue(filled, field));
}

void tst_TimelineEvent::identities_data()
{
    QTest::addColumn<TimelineEvent>("event");
    QTest::addColumn<QString>("expected");

    QTest::newRow("certificate") << eventOf(CertificateSource, "r1", 4, 7, 8)
                                 << "certificate:r1:4";
    QTest::newRow("cookie") << eventOf(CookieSource, "r1", 4, 7, 8) << "cookie:r1:4";
    QTest::newRow("evidence") << eventOf(EvidenceSource, "r1", 4, 7, 8) << "evidence:7";
    QTest::newRow("video") << eventOf(VideoSource, "r1", 4, 7, 8) << "video:coc:8";
    // A run id is read from the artifact: placeholders in it stay text.
    QTest::newRow("run id with %1 and %2")
        << eventOf(CookieSource, "a%1b%2", 5, 0, 0) << "cookie:a%1b%2:5";
    QTest::newRow("largest sequence")
        << eventOf(CertificateSource, "r", std::numeric_limits<qint64>::max(), 0, 0)
        << "certificate:r:9223372036854775807";
}

void tst_TimelineEvent::identities()
{
    QFETCH(TimelineEvent, event);
    QFETCH(QString, expected);
    QCOMPARE(timelineStableId(event), expected);
}

void tst_TimelineEvent::equalNumbersOfTwoSourcesStayApart()
{
    // The pairs share what they could be confused by: row number 12 for evidence and video, run id
    // and sequence 12 for cookie and certificate.
    const QList<TimelineEvent> events = {
        eventOf(EvidenceSource, QString(), 0, 12, 0), eventOf(VideoSource, QString(), 0, 0, 12),
        eventOf(CookieSource, "run", 12, 0, 0), eventOf(CertificateSource, "run", 12, 0, 0)};
    QSet<QString> identities;
    for (const TimelineEvent &one : events)
        identities.insert(timelineStableId(one));
    // A set drops duplicates, so two ids that coincide would leave fewer than four entries.
    QCOMPARE(identities, (QSet<QString>{"evidence:12", "video:coc:12", "cookie:run:12",
                                        "certificate:run:12"}));
}

QTEST_GUILESS_MAIN(tst_TimelineEvent)
#include "tst_timelineevent.moc"
