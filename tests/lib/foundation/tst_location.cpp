/*
 * Feeds JSON answers to Location and checks what it reads from them and what it does to a
 * resource's headers. Initialize fills the plain fields and appends name and value pairs;
 * populateHeaders carries such pairs over to the resource, and removeHeaders takes them off again,
 * in memory and in the database. Two helpers read the headers back from the resource. The signal
 * checks wait a moment first, so that a delayed signal would still be counted.
 */
#include "foundation/location.h"
#include "foundation/objectbase.h"
#include "workspace/resource.h"
#include "workspace/trelkdatabase.h"

#include "../workspace/headerrows.h"
#include "logcapture.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using Pairs = QList<QPair<QString, QString>>;

namespace {

// Two languages and two zones, so the tests show that the first of each is used: "it" and
// Europe/Rome, not "de" and Europe/Vatican.
const QString ItalyAnswer = QStringLiteral(
    R"({"ip":"203.0.113.7","ciso2":"IT","liso2":["it","de"],"latitude":"41.9",)"
    R"("longitude":"12.5","timezones":[{"zoneName":"Europe/Rome","gmtOffset":3600},)"
    R"({"zoneName":"Europe/Vatican","gmtOffset":7200}]})");
const QString JapanAnswer = QStringLiteral(
    R"({"ciso2":"JP","liso2":["ja"],"timezones":[{"zoneName":"Asia/Tokyo","gmtOffset":32400}]})");

// A missing header and a header with an empty value both give an empty string, so check the names
// first where the difference matters.
QString valueOf(const Resource &resource, const QString &name)
{
    const auto *header = resource.getHeaderByName(name).value<ObjectBase *>();
    return header ? header->value() : QString();
}

// Keeps the resource's order and any duplicates, which lets one comparison check count, order and
// names. Each entry must hold an ObjectBase.
QStringList namesOf(const Resource &resource)
{
    QStringList names;
    for (const QVariant &entry : resource.headers())
        names.append(entry.value<ObjectBase *>()->name());
    return names;
}

} // namespace

class TestLocation : public QObject
{
    Q_OBJECT

private slots:
    void initializeReadsTheAnswer_data();
    void initializeReadsTheAnswer();
    void headersOnlyGrow();
    void populateHeadersKeepsOneHeaderPerName();
    void populateHeadersUpdatesAnExistingHeader();
    void removeHeadersRemovesLocationHeadersAndRows();
    void removeHeadersOnResourceWithoutThemChangesNothing();
    void missingResourceIsReported();
};

void TestLocation::initializeReadsTheAnswer_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("acceptLanguage");
    QTest::addColumn<QString>("timeZoneName");
    QTest::addColumn<QString>("latitude");
    QTest::addColumn<QString>("longitude");
    QTest::addColumn<Pairs>("headers");

    // Offsets arrive in seconds and leave in minutes: 3600 / 60 = 60. Language and country form
    // it-IT, and the header adds the bare language after it.
    QTest::newRow("full answer")
        << ItalyAnswer << "it-IT" << "Europe/Rome" << "41.9" << "12.5"
        << Pairs{{"timezone_offset", "60"}, {"Accept-Language", "it-IT,it"}};
    // The sign is kept: -12600 / 60 = -210.
    QTest::newRow("negative half-hour offset")
        << R"({"ciso2":"CA","liso2":["en"],"timezones":[{"zoneName":"America/St_Johns",)"
           R"("gmtOffset":-12600}]})"
        << "en-CA" << "America/St_Johns" << "" << ""
        << Pairs{{"timezone_offset", "-210"}, {"Accept-Language", "en-CA,en"}};
    // -30 / 60 is -0.5, which becomes 0 and not -1.
    QTest::newRow("offset truncated toward zero")
        << R"({"ciso2":"XX","liso2":["xx"],"timezones":[{"zoneName":"Z","gmtOffset":-30}]})"
        << "xx-XX" << "Z" << "" << ""
        << Pairs{{"timezone_offset", "0"}, {"Accept-Language", "xx-XX,xx"}};
    // A zone that lacks its offset counts as 0; "unknown" is kept for an answer with no zone at
    // all, as in the row for no time zones.
    QTest::newRow("zone without offset")
        << R"({"ciso2":"GB","liso2":["en"],"timezones":[{"zoneName":"Europe/London"}]})"
        << "en-GB" << "Europe/London" << "" << ""
        << Pairs{{"timezone_offset", "0"}, {"Accept-Language", "en-GB,en"}};
    // Without a language there is no dash and no second part in the header, just CH.
    QTest::newRow("no languages gives the country alone")
        << R"({"ciso2":"CH","timezones":[{"zoneName":"Europe/Zurich","gmtOffset":3600}]})"
        << "CH" << "Europe/Zurich" << "" << ""
        << Pairs{{"timezone_offset", "60"}, {"Accept-Language", "CH"}};
    QTest::newRow("no time zones")
        << R"({"ciso2":"FR","liso2":["fr"]})" << "fr-FR" << "" << "" << ""
        << Pairs{{"timezone_offset", "unknown"}, {"Accept-Language", "fr-FR,fr"}};
    // Coordinates are taken as text; JSON numbers are not converted.
    QTest::newRow("coordinates as numbers read as empty")
        << R"({"ciso2":"FR","liso2":["fr"],"latitude":48.8,"longitude":2.3})"
        << "fr-FR" << "" << "" << ""
        << Pairs{{"timezone_offset", "unknown"}, {"Accept-Language", "fr-FR,fr"}};
    // Broken JSON reads like an answer with no fields, so the language is empty. An empty answer,
    // in the next row, gives the defaults instead.
    QTest::newRow("malformed answer") << "{not json" << "" << "" << "" << ""
                                      << Pairs{{"timezone_offset", "unknown"},
                                               {"Accept-Language", ""}};
    QTest::newRow("empty answer") << "" << "en-US,en;q=0.9" << "" << "" << ""
                                  << Pairs{{"timezone_offset", "unknown"},
                                           {"Accept-Language", "unknown"}};
}

void TestLocation::initializeReadsTheAnswer()
{
    QFETCH(QString, answer);
    Location location;
    location.Initialize(answer);

    // QTEST compares with the column of that name in the current row, so these need no QFETCH.
    QTEST(location.acceptLanguage, "acceptLanguage");
    QTEST(location.timeZoneName, "timeZoneName");
    QTEST(location.latitude, "latitude");
    QTEST(location.longitude, "longitude");
    QTEST(location.headers, "headers");
}

// The pair list is added to on each call while the plain fields are replaced. Three calls with two
// pairs each leave six pairs, oldest first, so a name can occur more than once and the last one is
// the current one.
void TestLocation::headersOnlyGrow()
{
    Location location;
    location.Initialize(ItalyAnswer);
    location.Initialize(JapanAnswer);
    location.InitializeEmpty();

    // 32400 seconds in the second answer make 540 minutes.
    QCOMPARE(location.headers,
             Pairs({{"timezone_offset", "60"},
                    {"Accept-Language", "it-IT,it"},
                    {"timezone_offset", "540"},
                    {"Accept-Language", "ja-JP,ja"},
                    {"timezone_offset", "unknown"},
                    {"Accept-Language", "unknown"}}));
    QCOMPARE(location.acceptLanguage, QStringLiteral("en-US,en;q=0.9"));
}

void TestLocation::populateHeadersKeepsOneHeaderPerName()
{
    Resource resource;
    QSignalSpy changed(&resource, &Resource::headersChanged);
    Location location;
    location.populateHeaders(ItalyAnswer, &resource, nullptr);
    // The same Location now holds four pairs, two for each name; the resource must still end up
    // with one header per name, carrying the later value.
    location.populateHeaders(JapanAnswer, &resource, nullptr);

    QCOMPARE(namesOf(resource), QStringList({"timezone_offset", "Accept-Language"}));
    QCOMPARE(valueOf(resource, "timezone_offset"), QStringLiteral("540"));
    QCOMPARE(valueOf(resource, "Accept-Language"), QStringLiteral("ja-JP,ja"));
    // The resource is the parent and so deletes the headers along with itself.
    for (const QVariant &entry : resource.headers())
        QCOMPARE(entry.value<ObjectBase *>()->parent(), &resource);
    // Runs the event loop, so that a queued or delayed headersChanged would arrive before the
    // count is checked.
    QTest::qWait(200);
    QCOMPARE(changed.count(), 0);
}

void TestLocation::populateHeadersUpdatesAnExistingHeader()
{
    Resource resource;
    auto *existing = new ObjectBase(&resource);
    existing->setName("Accept-Language");
    existing->setValue("en-US");
    resource.addHeader(existing);
    QSignalSpy valueChanged(existing, &ObjectBase::valueChanged);

    Location().populateHeaders(ItalyAnswer, &resource, nullptr);

    // The header that was there keeps its place, and the new one goes to the end.
    QCOMPARE(namesOf(resource), QStringList({"Accept-Language", "timezone_offset"}));
    // The same object is updated, not replaced, so pointers to it held elsewhere stay valid.
    QCOMPARE(resource.getHeaderByName("Accept-Language").value<ObjectBase *>(), existing);
    QCOMPARE(existing->value(), QStringLiteral("it-IT,it"));
    QCOMPARE(valueChanged.count(), 1);
}

void TestLocation::removeHeadersRemovesLocationHeadersAndRows()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("db.sqlite");
    // This object and rows work on the same file, so rows can check what removeHeaders did through
    // the database.
    TrelkDatabase database(path);
    HeaderRows rows(path);
    Resource resource;
    QVERIFY(rows.addResource(resource.id()));
    // A header that Location does not manage; it must survive in the resource and in the table.
    auto *custom = new ObjectBase(&resource);
    custom->setName("X-Case");
    resource.addHeader(custom);
    // Must run before the rows are added below, since they take over the ids of the headers made
    // here.
    Location().populateHeaders(ItalyAnswer, &resource, &database);
    // Stand-in for the resource having been stored.
    for (const QVariant &entry : resource.headers()) {
        const auto *header = entry.value<ObjectBase *>();
        QVERIFY(rows.addHeader(header->id(), resource.id(), header->name(), header->value()));
    }

    QSignalSpy changed(&resource, &Resource::headersChanged);
    // A new Location that has read no answer can remove the headers, so removal does not depend on
    // the object that added them.
    Location().removeHeaders(&resource, &database);
    QTest::qWait(200);

    QCOMPARE(namesOf(resource), QStringList{"X-Case"});
    QCOMPARE(rows.headerUids(), QStringList{custom->id()});
    QCOMPARE(changed.count(), 0);
}

void TestLocation::removeHeadersOnResourceWithoutThemChangesNothing()
{
    QTemporaryDir dir;
    TrelkDatabase database(dir.filePath("db.sqlite"));
    Resource resource;
    auto *custom = new ObjectBase(&resource);
    custom->setName("Accept");
    resource.addHeader(custom);

    // Starts after the setup, so it holds just what the removal logs; finding nothing to remove is
    // no cause for a message.
    LogCapture log;
    Location location;
    location.removeHeaders(&resource, &database);

    QCOMPARE(namesOf(resource), QStringList{"Accept"});
    QCOMPARE(log.messages(), QStringList());
    // Removing also puts the object's own language at the default.
    QCOMPARE(location.acceptLanguage, QStringLiteral("en-US,en;q=0.9"));
}

void TestLocation::missingResourceIsReported()
{
    Location location;
    // Has to come before the call, and fails the test if the warning does not appear.
    QTest::ignoreMessage(QtWarningMsg, "Location::populateHeaders without a resource");
    location.populateHeaders(ItalyAnswer, nullptr, nullptr);
    QTest::ignoreMessage(QtWarningMsg, "Location::removeHeaders without a resource");
    location.removeHeaders(nullptr, nullptr);
    // Two pairs from each call: the object's own list grows even when there is no resource to
    // receive the headers.
    QCOMPARE(location.headers.size(), 4);
}

QTEST_GUILESS_MAIN(TestLocation)
#include "tst_location.moc"
