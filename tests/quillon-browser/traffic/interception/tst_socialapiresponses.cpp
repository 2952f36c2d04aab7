/*
 * Checks which responses of social platform APIs are kept during capture and what a page gets back
 * of them. Bodies are driven through a real capture sink into a real store, and the sink notes
 * accepted ones in socialResponses of the capture state. readCapturedSocialResponses() later
 * chooses the notes of the page's platform, orders them, loads the bodies and compares them with
 * the noted size and digest. The store is shared by the whole class, while each test function and
 * data row gets a new state and so sees just its own captures.
 */
#include "traffic/interception/acquisitionbodycapturesink.h"
#include "traffic/interception/capturestate.h"
#include "traffic/interception/socialapiurls.h"
#include "traffic/interception/socialresponsereader.h"

#include "database/acquisitiondatabase.h"

#include "bodycapturedriver.h"
#include "bodystoredatabase.h"
#include "logcapture.h"
#include "testbodies.h"

#include <QDateTime>
#include <QJsonObject>
#include <QTest>

namespace {

using Store = RequestResponseBodyStore;
using Driver = BodyCaptureDriver;

// Has to equal the logged text exactly, because ignoreMessage() compares the whole message.
const QString IntegrityWarning =
    QStringLiteral("Social metadata: captured response is unavailable or failed integrity "
                   "validation");

// A JSON text of exactly size bytes.
QByteArray jsonOf(int size, char fill)
{
    // The frame takes 8 bytes, so jsonOf(20, 'f') holds 12 fill characters. A size below 8 still
    // gives the 8-byte frame; a caller that needs fewer bytes has to cut the result.
    const QByteArray frame = "{\"d\":\"\"}";
    return QByteArray("{\"d\":\"") + QByteArray(qMax(0, size - int(frame.size())), fill) + "\"}";
}

QStringList idsOf(const QJsonArray &responses)
{
    QStringList ids;
    for (const QJsonValue &response : responses)
        ids << response.toObject().value("id").toString();
    return ids;
}

// The id the reader gives a response: capture 7 becomes response-7-0-0.
QString idOf(quint64 captureId)
{
    return QStringLiteral("response-%1-0-0").arg(captureId);
}

} // namespace

// Lets the enum be a test data column, which is stored as a QVariant. The macro has to stand
// outside any namespace, so it cannot move into the block above.
Q_DECLARE_METATYPE(BodyCaptureEndReason)

// Social API responses kept as their bodies end, and read back for a page from
// a real captured-traffic store.
class tst_SocialApiResponses : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void classifiesUrls_data();
    void classifiesUrls();
    void ordersCandidates_data();
    void ordersCandidates();
    void admitsCompleteApiResponses_data();
    void admitsCompleteApiResponses();
    void keepsTheNewest96();
    void readsAtMostSixteenNewestFirst();
    void skipsWhatExceedsTheBudget();
    void ordersTikTokDetailsFirst();
    void unverifiableResponseIsLeftOutWithWarning_data();
    void unverifiableResponseIsLeftOutWithWarning();
    void invalidUtf8IsLeftOutSilently();
    void otherPagesGetNothing_data();
    void otherPagesGetNothing();

private:
    // A complete response of the URL through a real sink; its capture id.
    quint64 capture(const QString &url, const QByteArray &bytes);

    BodyStoreDatabase m_store;
    QSharedPointer<AcquisitionDatabase> m_database;
    Driver::State m_state;
    // Not reset between tests: the store keeps the bodies of earlier tests, and a repeated id
    // would meet an old one.
    quint64 m_nextCapture = 1;
};

void tst_SocialApiResponses::initTestCase()
{
    QString error;
    QVERIFY2(m_store.open(&error), qPrintable(error));
    m_database = m_store.database();
}

// Lets go of the state and the test's own database pointer before the store beneath them is
// closed.
void tst_SocialApiResponses::cleanupTestCase()
{
    m_state.reset();
    m_database.reset();
    m_store.close();
}

// A new state starts with an empty list and a bound database. The tests that count entries rely on
// the first, and the test that unbinds the database relies on the second.
void tst_SocialApiResponses::init()
{
    m_state = Driver::stateOver(m_database);
}

// Ids grow with each call, so in the tests a later call means a newer response.
quint64 tst_SocialApiResponses::capture(const QString &url, const QByteArray &bytes)
{
    const quint64 captureId = m_nextCapture++;
    Driver::captureComplete(m_state, Driver::info(captureId, qint64(captureId), true, QUrl(url)),
                            bytes);
    return captureId;
}

// The four results are independent: a URL can belong to a platform without being an API address,
// and an API address of TikTok can still fail isTikTokUrl().
void tst_SocialApiResponses::classifiesUrls_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("platform");
    QTest::addColumn<bool>("api");
    QTest::addColumn<bool>("routeDefinition");
    QTest::addColumn<bool>("tikTok");

    const QString fb = "facebook.com", ig = "instagram.com", tt = "tiktok.com";
    QTest::newRow("facebook graphql") << "https://www.facebook.com/api/graphql/" << fb << true
                                      << false << false;
    QTest::newRow("route definition with slash")
        << "https://facebook.com/ajax/route-definition/" << fb << true << true << false;
    QTest::newRow("route definition") << "http://web.facebook.com/ajax/route-definition" << fb
                                      << true << true << false;
    // Apart from one slash at the end the path has to match exactly; a common beginning is not
    // enough.
    QTest::newRow("route definition with more letters")
        << "https://www.facebook.com/ajax/route-definitions" << fb << false << false << false;
    // A user name in the URL rules out the route definition, and with it the API result, since
    // this path counts as API for no other reason. The platform is still recognised.
    QTest::newRow("route definition with user information")
        << "https://u:p@www.facebook.com/ajax/route-definition/" << fb << false << false << false;
    QTest::newRow("instagram graphql query")
        << "https://www.instagram.com/graphql/query" << ig << true << false << false;
    QTest::newRow("instagram graphql folder")
        << "https://www.instagram.com/graphql/" << ig << true << false << false;
    // The path needs the slash after graphql, otherwise any name beginning that way would match.
    QTest::newRow("instagram graphql without slash")
        << "https://www.instagram.com/graphqlx" << ig << false << false << false;
    QTest::newRow("instagram api") << "https://i.instagram.com/api/v1/media/1/info/" << ig
                                   << true << false << false;
    // The path is compared decoded: /api%2Fv1 is read as /api/v1.
    QTest::newRow("encoded slash decodes into the api path")
        << "https://www.instagram.com/api%2Fv1" << ig << true << false << false;
    QTest::newRow("tiktok detail") << "https://www.tiktok.com/api/item/detail/?itemId=1" << tt
                                   << true << false << true;
    // 80 is the default port of http, so naming it changes nothing. The path is a profile, hence
    // no API.
    QTest::newRow("tiktok on port 80") << "http://m.tiktok.com:80/@user" << tt << false << false
                                       << true;
    // Another port fails isTikTokUrl() but leaves platform and API untouched, so the two checks
    // cannot replace each other.
    QTest::newRow("tiktok on another port")
        << "https://www.tiktok.com:8443/api/item/detail/" << tt << true << false << false;
    // Host names ignore case, paths do not: /API/item is no API path.
    QTest::newRow("upper-case host, upper-case path")
        << "https://WWW.TikTok.COM/API/item" << tt << false << false << true;
    // The host has to be the domain itself or end in a dot and the domain; a bare ending would
    // accept this one.
    QTest::newRow("look-alike domain") << "https://notfacebook.com/api/x" << "" << false << false
                                       << false;
    QTest::newRow("platform name inside another domain")
        << "https://facebook.com.site.test/api/x" << "" << false << false << false;
    // Platforms are recognised for http and https; with another scheme even a matching host gives
    // an empty platform.
    QTest::newRow("ftp") << "ftp://www.facebook.com/api/x" << "" << false << false << false;
    QTest::newRow("websocket") << "wss://www.tiktok.com/api/x" << "" << false << false << false;
}

void tst_SocialApiResponses::classifiesUrls()
{
    QFETCH(QString, url);
    QFETCH(QString, platform);
    QFETCH(bool, api);
    QFETCH(bool, routeDefinition);
    QFETCH(bool, tikTok);

    QCOMPARE(socialPlatformOf(QUrl(url)), platform);
    QCOMPARE(isSocialApiUrl(QUrl(url)), api);
    QCOMPARE(isFacebookRouteDefinitionUrl(QUrl(url)), routeDefinition);
    QCOMPARE(isTikTokUrl(QUrl(url)), tikTok);
}

// The expected order lists indexes into the URLs of the test, where a higher index means a newer
// response.
void tst_SocialApiResponses::ordersCandidates_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QList<int>>("order");

    // Three groups, each newest first: details 5 and 0, recommendations 4 and 1, then the rest, 3
    // and 2. Index 3 has a detail path but carries a user name, which puts it into the rest.
    QTest::newRow("tiktok page") << "https://www.tiktok.com/@user/video/1"
                                 << QList<int>{5, 0, 4, 1, 3, 2};
    // The page itself has to pass isTikTokUrl(). If it does not, the groups are dropped and the
    // order is simply newest first.
    QTest::newRow("tiktok page on another port")
        << "https://www.tiktok.com:8443/@user" << QList<int>{5, 4, 3, 2, 1, 0};
    QTest::newRow("instagram page") << "https://www.instagram.com/p/1/"
                                    << QList<int>{5, 4, 3, 2, 1, 0};
}

void tst_SocialApiResponses::ordersCandidates()
{
    QFETCH(QString, page);
    QFETCH(QList<int>, order);

    const QList<QUrl> urls{QUrl("https://www.tiktok.com/api/item/detail/"),
                           QUrl("https://www.tiktok.com/api/recommend/item_list"),
                           QUrl("https://www.tiktok.com/api/comment/list/"),
                           QUrl("https://u@www.tiktok.com/api/user/detail/"),
                           QUrl("https://m.tiktok.com/api/recommend/item_list/"),
                           QUrl("https://www.tiktok.com/api/user/detail")};
    QCOMPARE(orderSocialCandidates(urls, QUrl(page)), order);
}

void tst_SocialApiResponses::admitsCompleteApiResponses_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("response");
    QTest::addColumn<BodyCaptureEndReason>("reason");
    QTest::addColumn<bool>("finished");
    QTest::addColumn<bool>("admitted");

    const QString api = "https://i.instagram.com/api/v1/feed/?max_id=2#top";
    using R = BodyCaptureEndReason;
    // The limit is inclusive: 2097152 bytes are kept, one byte more is not.
    QTest::newRow("2 MiB") << api << 2097152 << true << R::Complete << true << true;
    QTest::newRow("2 MiB and a byte") << api << 2097153 << true << R::Complete << true << false;
    QTest::newRow("empty") << api << 0 << true << R::Complete << true << false;
    QTest::newRow("small") << api << 40 << true << R::Complete << true << true;
    QTest::newRow("not an api path") << "https://www.instagram.com/p/1/" << 40 << true
                                     << R::Complete << true << false;
    QTest::newRow("request body") << api << 40 << false << R::Complete << true << false;
    // A redirect answer is not kept, even with a body from an API address; nor is one whose
    // capture did not finish, as in the next row.
    QTest::newRow("ended by a redirect") << api << 40 << true << R::Redirect << true << false;
    QTest::newRow("not finished") << api << 40 << true << R::Complete << false << false;
}

void tst_SocialApiResponses::admitsCompleteApiResponses()
{
    QFETCH(QString, url);
    QFETCH(int, size);
    QFETCH(bool, response);
    QFETCH(BodyCaptureEndReason, reason);
    QFETCH(bool, finished);
    QFETCH(bool, admitted);

    const quint64 captureId = m_nextCapture++;
    const BodyCaptureInfo info = Driver::info(captureId, 1, response, QUrl(url));
    // jsonOf() gives at least 8 bytes, so the cut is what makes the empty case empty.
    const QByteArray bytes = jsonOf(size, 'a').left(size);
    // Drives the sink by hand instead of through capture(), because the reason and the finished
    // flag have to vary.
    AcquisitionBodyCaptureSink sink(m_state, captureId, 1);
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    QVERIFY(Driver::deliver(sink, info, bytes));
    sink.captureFinished(info, reason, 0, quint64(size), finished, QString());

    // The state is new for each row, so a rejected response leaves the list empty.
    QCOMPARE(m_state->socialResponses.size(), admitted ? 1 : 0);
    if (!admitted)
        return;
    const CapturedSocialResponse kept = m_state->socialResponses.first();
    QCOMPARE(kept.captureId, QString::number(captureId));
    QVERIFY(kept.direction);
    QCOMPARE(kept.redirectIndex, 0);
    QCOMPARE(kept.attempt, 0);
    // The note keeps the URL whole, with query and fragment; they are removed later, when the
    // response is read for a page.
    QCOMPARE(kept.url, QUrl(url));
    QCOMPARE(kept.capturedSize, size);
    QCOMPARE(kept.sha256, TestBodies::sha256(bytes).toHex());
    // The time has to lie between the moment before delivery and now, which allows for a slow run
    // without fixing a value.
    QVERIFY(kept.capturedAtMs >= before);
    QVERIFY(kept.capturedAtMs <= QDateTime::currentMSecsSinceEpoch());
}

void tst_SocialApiResponses::keepsTheNewest96()
{
    QList<quint64> captures;
    for (int i = 0; i < 97; ++i)
        captures << capture(QStringLiteral("https://www.facebook.com/api/graphql/?n=%1").arg(i),
                            jsonOf(20, 'f'));
    // With 97 captures the oldest is dropped: the list is ordered oldest first, so it now begins
    // with the second capture.
    QCOMPARE(m_state->socialResponses.size(), 96);
    QCOMPARE(m_state->socialResponses.first().captureId, QString::number(captures.at(1)));
    QCOMPARE(m_state->socialResponses.last().captureId, QString::number(captures.last()));
}

void tst_SocialApiResponses::readsAtMostSixteenNewestFirst()
{
    // Built by prepending, so the 20 ids stand newest first. Sizes run from 100 to 119 bytes,
    // which gives the newest response, number 19, the 119 bytes checked below.
    QStringList newestFirst;
    for (int i = 0; i < 20; ++i)
        newestFirst.prepend(idOf(capture(
            QStringLiteral("https://u:p@i.instagram.com/api/v1/media/%1/?q=1#f").arg(i),
            jsonOf(100 + i, 'i'))));
    // The oldest note's time is a lower bound for that of the newest.
    const qint64 before = m_state->socialResponses.first().capturedAtMs;

    // The page is on www and the responses came from the i host: they are matched by platform, not
    // by equal host.
    const QJsonArray responses =
        readCapturedSocialResponses(m_state, QUrl("https://www.instagram.com/p/abc/"));
    QCOMPARE(idsOf(responses), newestFirst.mid(0, 16));
    const QJsonObject newest = responses.first().toObject();
    // keys() comes sorted, so this comparison also fails when a field is added.
    QCOMPARE(newest.keys(), QStringList({"capturedAtUtc", "id", "sha256", "sourceKind",
                                         "sourceUrl", "text", "type"}));
    QCOMPARE(newest.value("type").toString(), QStringLiteral("application/json"));
    QCOMPARE(newest.value("sourceKind").toString(), QStringLiteral("captured_response"));
    // User name, password, query and fragment are removed from the address; the path stays as it
    // was, with its slash.
    QCOMPARE(newest.value("sourceUrl").toString(),
             QStringLiteral("https://i.instagram.com/api/v1/media/19/"));
    QCOMPARE(newest.value("text").toString(), QString::fromLatin1(jsonOf(119, 'i')));
    QCOMPARE(newest.value("sha256").toString().toLatin1(),
             TestBodies::sha256(jsonOf(119, 'i')).toHex());
    const QString at = newest.value("capturedAtUtc").toString();
    // 24 characters are a ten-character date, the T, twelve for the time with milliseconds, and
    // the Z.
    QVERIFY2(at.endsWith('Z') && at.size() == 24, qPrintable(at));
    QVERIFY(QDateTime::fromString(at, Qt::ISODateWithMs).toMSecsSinceEpoch() >= before);
}

void tst_SocialApiResponses::skipsWhatExceedsTheBudget()
{
    const QString api = QStringLiteral("https://www.facebook.com/api/graphql/");
    const quint64 small = capture(api, jsonOf(100000, 's'));
    // Its id is not kept, as this is the response that must be missing from the result.
    capture(api, jsonOf(1048576, 'm'));
    const quint64 larger = capture(api, jsonOf(1572864, 'l'));
    const quint64 largest = capture(api, jsonOf(2097152, 'x'));

    // 2 MiB and 1.5 MiB leave less than the 1 MiB response needs.
    const QJsonArray responses =
        readCapturedSocialResponses(m_state, QUrl("https://www.facebook.com/groups/1"));
    // The two largest take 3670016 bytes together. Another 1048576 is too much, but the older
    // 100000 still fit: a response over the budget is passed over and reading goes on with older
    // ones.
    QCOMPARE(idsOf(responses), QStringList({idOf(largest), idOf(larger), idOf(small)}));
}

void tst_SocialApiResponses::ordersTikTokDetailsFirst()
{
    const QByteArray json = jsonOf(50, 't');
    const quint64 detail = capture("https://www.tiktok.com/api/item/detail/?itemId=1", json);
    const quint64 comments = capture("https://www.tiktok.com/api/comment/list/", json);
    const quint64 olderRecommended = capture("https://www.tiktok.com/api/recommend/item_list/",
                                             json);
    const quint64 posts = capture("https://www.tiktok.com/api/post/item_list", json);
    // Belongs to another platform and must not appear on a TikTok page, although it is newer than
    // several that do.
    capture("https://i.instagram.com/api/v1/feed/", json);
    const quint64 recommended = capture("https://www.tiktok.com/api/recommend/item_list", json);
    const quint64 newest = capture("https://www.tiktok.com/api/related/item_list/", json);

    const QJsonArray responses =
        readCapturedSocialResponses(m_state, QUrl("https://www.tiktok.com/@user/video/1"));
    // The post list ranks with the details, and being newer it comes before them. Recommendations
    // follow, and the related list, newest of all, stands just fifth. A slash at the end of the
    // path makes no difference to the group.
    QCOMPARE(idsOf(responses),
             QStringList({idOf(posts), idOf(detail), idOf(recommended), idOf(olderRecommended),
                          idOf(newest), idOf(comments)}));
}

void tst_SocialApiResponses::unverifiableResponseIsLeftOutWithWarning_data()
{
    QTest::addColumn<QString>("change");

    QTest::newRow("stored byte changed") << "byte";
    QTest::newRow("recorded digest differs") << "digest";
    QTest::newRow("recorded digest missing") << "no digest";
    QTest::newRow("recorded size differs") << "size";
    QTest::newRow("body gone from the store") << "gone";
}

// Two responses are captured and one is spoilt. The other still has to be returned, so one bad
// body must not end the reading.
void tst_SocialApiResponses::unverifiableResponseIsLeftOutWithWarning()
{
    QFETCH(QString, change);

    const QString api = QStringLiteral("https://www.instagram.com/graphql/query");
    const quint64 kept = capture(api, jsonOf(70000, 'k'));
    const quint64 altered = capture(api, jsonOf(300, 'a'));
    // A reference into the list, so the changes below alter the note itself. Nothing may be
    // captured while it is in use, as a growing list can move its items.
    CapturedSocialResponse &item = m_state->socialResponses.last();
    // This case changes the stored body and leaves the note alone; the others change the note and
    // leave the store alone. The false digest is that of another text of 300 bytes, so the length
    // gives no hint, and a missing digest counts as a failure, not as a check to omit.
    if (change == QLatin1String("byte"))
        QVERIFY(m_store.flipFirstByte(QString::number(altered), Store::Direction::Response));
    else if (change == QLatin1String("digest"))
        item.sha256 = TestBodies::sha256(jsonOf(300, 'b')).toHex();
    else if (change == QLatin1String("no digest"))
        item.sha256.clear();
    else if (change == QLatin1String("size"))
        item.capturedSize = 299;
    else
        item.captureId = QStringLiteral("no-such-capture");

    // Has to be set before the call. The test also fails if the warning does not come, so this
    // demands the message as well as hiding it.
    QTest::ignoreMessage(QtWarningMsg, qPrintable(IntegrityWarning));
    const QJsonArray responses =
        readCapturedSocialResponses(m_state, QUrl("https://www.instagram.com/reel/1/"));
    QCOMPARE(idsOf(responses), QStringList{idOf(kept)});
}

void tst_SocialApiResponses::invalidUtf8IsLeftOutSilently()
{
    const QString api = QStringLiteral("https://www.instagram.com/graphql/query");
    const quint64 valid = capture(api, "{\"name\":\"gr\xc3\xbc\xc3\x9f\"}");
    // The bytes FF and FE cannot occur in UTF-8. The body matches its noted size and digest, so it
    // is dropped for its text and not for its integrity.
    capture(api, "{\"name\":\"\xff\xfe\"}");

    // Created after the captures, so it records just what the reading logs.
    LogCapture log;
    const QJsonArray responses =
        readCapturedSocialResponses(m_state, QUrl("https://www.instagram.com/p/1/"));
    QCOMPARE(idsOf(responses), QStringList{idOf(valid)});
    QCOMPARE(responses.first().toObject().value("text").toString(),
             QString::fromUtf8("{\"name\":\"gr\xc3\xbc\xc3\x9f\"}"));
    QVERIFY(log.messagesContaining(QStringLiteral("Social metadata")).isEmpty());
}

// The captured response would be returned for an Instagram page with a bound database; each row
// takes away one of these conditions.
void tst_SocialApiResponses::otherPagesGetNothing_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("binding");

    QTest::newRow("other host") << "https://www.site.test/api/" << "bound";
    QTest::newRow("look-alike host") << "https://instagram.com.site.test/" << "bound";
    QTest::newRow("platform host, other scheme") << "ftp://www.instagram.com/" << "bound";
    QTest::newRow("another platform's page") << "https://www.facebook.com/" << "bound";
    QTest::newRow("database unbound") << "https://www.instagram.com/" << "unbound";
    QTest::newRow("no capture state") << "https://www.instagram.com/" << "none";
}

void tst_SocialApiResponses::otherPagesGetNothing()
{
    QFETCH(QString, page);
    QFETCH(QString, binding);

    capture(QStringLiteral("https://www.instagram.com/graphql/query"), jsonOf(30, 'o'));
    // Makes sure there is something to return; otherwise an empty result would prove nothing.
    QCOMPARE(m_state->socialResponses.size(), 1);
    if (binding == QLatin1String("unbound"))
        m_state->database.reset();
    // A default State is null, unlike the unbound case, where the state and its list exist but the
    // database is gone.
    const Driver::State state = binding == QLatin1String("none") ? Driver::State() : m_state;
    QVERIFY(readCapturedSocialResponses(state, QUrl(page)).isEmpty());
}

// Pages are plain URLs here and nothing is displayed, so a core application is enough.
QTEST_GUILESS_MAIN(tst_SocialApiResponses)
#include "tst_socialapiresponses.moc"
