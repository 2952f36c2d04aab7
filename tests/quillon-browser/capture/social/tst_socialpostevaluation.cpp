#include "capture/social/socialpostcapture.h"

#include "logcapture.h"
#include "otherthread.h"
#include "socialcapturefixture.h"

#include <QJsonDocument>
#include <QTest>
#include <QTimer>

#include <atomic>

using namespace SocialCaptureFixture;

namespace {

const QString TiktokPost = QStringLiteral("https://www.tiktok.com/@someone/video/7234567890123456789");
const QString PostId = QStringLiteral("7234567890123456789");

using SideTicket = SocialPostCapture::SideTicket;

SocialPostCapture::Evaluation evaluated(const SocialMetadataRules &rules,
                                        const QSharedPointer<SocialPostCapture::Ticket> &ticket,
                                        const SocialMetadataReader &reader = {},
                                        const QString &snapshotFile = QString())
{
    return SocialPostCapture::evaluate(rules, SideTicket{QStringLiteral("left"), ticket}, reader,
                                       snapshotFile);
}

QStringList fieldNames(const QJsonObject &record)
{
    return record.value("fields").toObject().keys();
}

// A page script or response text of that many bytes that names nothing.
QString filler(qint64 bytes)
{
    return QString(bytes, QLatin1Char('x'));
}

} // namespace

class TestSocialPostEvaluation : public QObject
{
    Q_OBJECT

private slots:
    void tokenMatching_data();
    void tokenMatching();
    void captureDiagnosticsAreUnique();
    void unavailableRecordOfTheUrl_data();
    void unavailableRecordOfTheUrl();

    void relevantSourcesComeFirst();
    void usernameMatchesInAnyCase();
    void oversizedAndMalformedSourcesAreDropped();
    void retainedSourcesAreCounted();
    void retainedSourcesStayUnderTheMergedLimit();

    void capturedPostIsExtracted();
    void workerWaitsForTheCapture();
    void rulesUnavailableSkipsTheReader_data();
    void rulesUnavailableSkipsTheReader();
    void failedCaptureKeepsItsStatus();
    void snapshotFileIsReplaced();
    void captureDiagnosticsMakeThePostPartial();
    void oversizedSnapshotIsReplaced();
};

void TestSocialPostEvaluation::tokenMatching_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("token");
    QTest::addColumn<bool>("found");

    QTest::newRow("alone") << "7234" << "7234" << true;
    QTest::newRow("quoted") << "{\"id\":\"7234\"}" << "7234" << true;
    QTest::newRow("between spaces") << "post 7234 here" << "7234" << true;
    QTest::newRow("between punctuation") << "a/7234?b" << "7234" << true;
    QTest::newRow("digit after") << "72345" << "7234" << false;
    QTest::newRow("digit before") << "17234" << "7234" << false;
    QTest::newRow("letter before") << "x7234" << "7234" << false;
    QTest::newRow("underscore after") << "7234_1" << "7234" << false;
    QTest::newRow("hyphen before") << "-7234" << "7234" << false;
    QTest::newRow("accented letter after") << "7234\u00e9" << "7234" << false;
    QTest::newRow("arabic digit before") << "\u06617234" << "7234" << false;
    QTest::newRow("letter beyond the basic plane")
        << QString::fromUcs4(U"\U0001D400") + "7234" << "7234" << false;
    QTest::newRow("symbol beyond the basic plane")
        << QString::fromUcs4(U"\U0001F600") + "7234" << "7234" << true;
    QTest::newRow("later occurrence") << "x7234 7234" << "7234" << true;
    QTest::newRow("overlapping occurrences") << "aaa aa" << "aa" << true;
    QTest::newRow("no occurrence alone") << "x7234,7234y" << "7234" << false;
    QTest::newRow("case differs") << "CX1ABC" << "Cx1abc" << false;
    QTest::newRow("empty token") << "anything" << "" << false;
    QTest::newRow("empty text") << "" << "7234" << false;
}

void TestSocialPostEvaluation::tokenMatching()
{
    QFETCH(QString, text);
    QFETCH(QString, token);
    QFETCH(bool, found);
    QCOMPARE(SocialPostCapture::containsToken(text, token), found);
}

void TestSocialPostEvaluation::captureDiagnosticsAreUnique()
{
    QJsonObject snapshot;
    SocialPostCapture::addCaptureDiagnostic(snapshot, "script_scan_limit");
    SocialPostCapture::addCaptureDiagnostic(snapshot, "response_size_limit");
    SocialPostCapture::addCaptureDiagnostic(snapshot, "script_scan_limit");
    QCOMPARE(codes(snapshot.value("captureDiagnostics")),
             (QStringList{"script_scan_limit", "response_size_limit"}));
}

void TestSocialPostEvaluation::unavailableRecordOfTheUrl_data()
{
    QTest::addColumn<QUrl>("url");
    QTest::addColumn<QString>("platform");
    QTest::addColumn<QString>("documentUrl");
    QTest::addColumn<QJsonObject>("target");
    QTest::addColumn<QStringList>("fields");

    const QStringList post{"authorId",      "authorSecondaryId", "displayName", "postId",
                           "postShortcode", "profileUrl",        "publishedAt", "username"};
    const QStringList profile{"displayName", "profileId", "profileUrl", "username"};
    const auto provenance = [](const QString &url) {
        return QJsonArray{QJsonObject{{"kind", "url"}, {"snapshotProperty", "url"}, {"url", url}}};
    };
    const QString instagram = QStringLiteral("https://www.instagram.com/p/Cx1abc/");
    QTest::newRow("instagram post")
        << QUrl(instagram + "?igsh=1") << "instagram" << instagram
        << QJsonObject{{"url", instagram},
                       {"shortcode", "Cx1abc"},
                       {"type", "post"},
                       {"provenance", provenance(instagram)}}
        << post;
    // A video's author is no profile target: the username stays out.
    QTest::newRow("tiktok video")
        << QUrl(TiktokPost) << "tiktok" << TiktokPost
        << QJsonObject{{"url", TiktokPost},
                       {"id", PostId},
                       {"type", "video"},
                       {"provenance", provenance(TiktokPost)}}
        << post;
    QTest::newRow("tiktok profile")
        << QUrl("https://www.tiktok.com/@Some.User") << "tiktok"
        << "https://www.tiktok.com/@Some.User"
        << QJsonObject{{"url", "https://www.tiktok.com/@Some.User"},
                       {"username", "some.user"},
                       {"type", "profile"},
                       {"provenance", provenance("https://www.tiktok.com/@Some.User")}}
        << profile;
    QTest::newRow("facebook share")
        << QUrl("https://www.facebook.com/share/p/abc/") << "facebook"
        << "https://www.facebook.com/share/p/abc/" << QJsonObject() << post;
    QTest::newRow("another site")
        << QUrl("https://site-a.test/p/Cx1abc/") << "" << "" << QJsonObject() << post;
}

void TestSocialPostEvaluation::unavailableRecordOfTheUrl()
{
    QFETCH(QUrl, url);
    QFETCH(QString, platform);
    QFETCH(QString, documentUrl);
    QFETCH(QJsonObject, target);
    QFETCH(QStringList, fields);
    const QJsonObject record =
        SocialPostCapture::unavailableMetadata(url, "capture_timeout", "2.1.0.7");
    QCOMPARE(record.value("schemaVersion"), QJsonValue(1));
    QCOMPARE(record.value("platform").toString(), platform);
    QCOMPARE(record.value("documentUrl").toString(), documentUrl);
    QCOMPARE(record.value("target").toObject(), target);
    QCOMPARE(record.value("ruleVersion").toString(), QString("2.1.0.7"));
    QCOMPARE(record.value("observedAtUtc"), QJsonValue(""));
    QCOMPARE(record.value("status").toString(), QString("capture_timeout"));
    QCOMPARE(record.value("sourceStatus").toString(), QString("unavailable"));
    QCOMPARE(codes(record.value("diagnostics")), QStringList{"capture_timeout"});
    QCOMPARE(fieldNames(record), fields);
    for (const QString &name : fields) {
        QCOMPARE(record.value("fields").toObject().value(name).toObject(),
                 (QJsonObject{{"status", "not_found"}, {"value", ""}, {"provenance", QJsonArray()}}));
    }
}

void TestSocialPostEvaluation::relevantSourcesComeFirst()
{
    QJsonObject snapshot = pageSnapshot(
        TiktokPost, QJsonArray{island("page-other", "{\"a\":1}"),
                               island("page-named", "{\"id\":\"" + PostId + "\"}")});
    const QJsonArray responses{response("response-other", "{\"b\":2}"),
                               response("response-named", "[" + PostId + "]"),
                               response("response-touching", "{\"id\":\"" + PostId + "0\"}")};
    LogCapture log;
    SocialPostCapture::selectSources(snapshot, responses);
    QCOMPARE(scriptIds(snapshot), (QStringList{"response-named", "page-named", "response-other",
                                               "response-touching", "page-other"}));
    QCOMPARE(snapshot.value("scripts").toArray().at(0).toObject(), responses.at(1).toObject());
    QCOMPARE(codes(snapshot.value("captureDiagnostics")), QStringList());
    QCOMPARE(log.messagesContaining("Social metadata source selection:"),
             QStringList{"Social metadata source selection: page 2 response 3 kept 5 dropped 0 "
                         "droppedTextBytes 0"});
}

void TestSocialPostEvaluation::usernameMatchesInAnyCase()
{
    QJsonObject snapshot = pageSnapshot(QStringLiteral("https://www.tiktok.com/@some.user"),
                                        QJsonArray{island("page", "{}")});
    SocialPostCapture::selectSources(
        snapshot, QJsonArray{response("other", "{\"uniqueId\":\"some.user2\"}"),
                             response("named", "{\"uniqueId\":\"Some.User\"}")});
    QCOMPARE(scriptIds(snapshot), (QStringList{"named", "other", "page"}));
}

void TestSocialPostEvaluation::oversizedAndMalformedSourcesAreDropped()
{
    QJsonObject snapshot =
        pageSnapshot(TiktokPost, QJsonArray{island("page-large", filler(2097153)),
                                            QJsonValue("not an object"),
                                            island("page-fits", filler(2097152))});
    QJsonObject numberText = response("response-number", QString());
    numberText.insert("text", 7);
    const QJsonArray responses{numberText, response("response-large", filler(2097153)),
                               QJsonArray(), response("response-fits", "{}")};
    LogCapture log;
    SocialPostCapture::selectSources(snapshot, responses);
    QCOMPARE(scriptIds(snapshot), (QStringList{"response-fits", "page-fits"}));
    QCOMPARE(codes(snapshot.value("captureDiagnostics")),
             (QStringList{"response_size_limit", "script_size_limit"}));
    // The number and the two non-objects count with no text bytes.
    QCOMPARE(log.messagesContaining("Social metadata source selection:"),
             QStringList{"Social metadata source selection: page 3 response 4 kept 2 dropped 5 "
                         "droppedTextBytes 4194306"});
}

void TestSocialPostEvaluation::retainedSourcesAreCounted()
{
    QJsonArray pageScripts;
    for (int index = 0; index < 128; ++index)
        pageScripts.append(island(QStringLiteral("page-%1").arg(index), PostId));
    QJsonArray responses;
    for (int index = 0; index < 16; ++index)
        responses.append(response(QStringLiteral("response-%1").arg(index), PostId));
    QJsonObject snapshot = pageSnapshot(TiktokPost, pageScripts);
    LogCapture log;
    SocialPostCapture::selectSources(snapshot, responses);
    const QStringList ids = scriptIds(snapshot);
    QCOMPARE(ids.size(), 128);
    QCOMPARE(ids.first(), QStringLiteral("response-0"));
    QCOMPARE(ids.at(15), QStringLiteral("response-15"));
    QCOMPARE(ids.at(16), QStringLiteral("page-0"));
    QCOMPARE(ids.last(), QStringLiteral("page-111"));
    QCOMPARE(codes(snapshot.value("captureDiagnostics")), QStringList{"script_count_limit"});
    QCOMPARE(log.messagesContaining("Social metadata source selection:"),
             QStringList{"Social metadata source selection: page 128 response 16 kept 128 "
                         "dropped 16 droppedTextBytes 304"});
}

void TestSocialPostEvaluation::retainedSourcesStayUnderTheMergedLimit()
{
    // Five relevant responses of 2 MB: four fit in the merged snapshot.
    QJsonArray responses;
    for (int index = 0; index < 5; ++index)
        responses.append(response(QStringLiteral("response-%1").arg(index),
                                  PostId + " " + filler(1999980)));
    QJsonObject snapshot = pageSnapshot(TiktokPost, QJsonArray{island("page-small", "{}"),
                                                               island("page-large", filler(400000))});
    SocialPostCapture::selectSources(snapshot, responses);
    QCOMPARE(scriptIds(snapshot),
             (QStringList{"response-0", "response-1", "response-2", "response-3", "page-small"}));
    QCOMPARE(codes(snapshot.value("captureDiagnostics")),
             (QStringList{"response_total_limit", "snapshot_size_limit"}));
    QVERIFY(compact(snapshot).size() <= SocialPostCapture::MaximumSnapshotBytes - 16384);
}

void TestSocialPostEvaluation::capturedPostIsExtracted()
{
    QJsonObject snapshot = pageSnapshot(TiktokPost);
    int readerCalls = 0;
    const SocialMetadataReader reader = [&readerCalls](const QUrl &page) {
        ++readerCalls;
        if (page != QUrl(TiktokPost))
            return QJsonArray();
        return QJsonArray{response("responses/0001.json", tiktokItemList(PostId, "someone"))};
    };
    const SocialPostCapture::Evaluation evaluation = SocialPostCapture::evaluate(
        validRules(), SideTicket{"right", answeredTicket(QUrl(TiktokPost), compact(snapshot))},
        reader, "social-metadata/right-snapshot.json");
    QCOMPARE(readerCalls, 1);
    const QJsonObject record = evaluation.metadata;
    QCOMPARE(record.value("status").toString(), QString("matched"));
    QCOMPARE(record.value("sourceStatus").toString(), QString("complete"));
    QCOMPARE(record.value("side").toString(), QString("right"));
    QCOMPARE(record.value("ruleVersion").toString(), QString("2.1.0.7"));
    QVERIFY(!record.contains("captureDiagnostics"));
    const QJsonObject username = record.value("fields").toObject().value("username").toObject();
    QCOMPARE(username.value("value").toString(), QString("someone"));
    QCOMPARE(scriptIds(evaluation.snapshot), QStringList{"responses/0001.json"});
    QCOMPARE(evaluation.snapshot.value("snapshotFile").toString(),
             QString("social-metadata/right-snapshot.json"));
}

void TestSocialPostEvaluation::workerWaitsForTheCapture()
{
    const auto ticket = QSharedPointer<SocialPostCapture::Ticket>::create(QUrl(TiktokPost), 2500);
    const QByteArray answer = compact(
        pageSnapshot(TiktokPost, QJsonArray{island("__UNIVERSAL_DATA_FOR_REHYDRATION__",
                                                   tiktokItemList(PostId, "someone"))}));
    QTimer::singleShot(100, this, [&] { ticket->finishCaptured(answer); });
    SocialPostCapture::Evaluation evaluation;
    QVERIFY(runOnOtherThread([&] { evaluation = evaluated(validRules(), ticket); }));
    QCOMPARE(evaluation.metadata.value("status").toString(), QString("matched"));
    QCOMPARE(evaluation.metadata.value("side").toString(), QString("left"));
    QVERIFY(!evaluation.snapshot.contains("snapshotFile"));
}

void TestSocialPostEvaluation::rulesUnavailableSkipsTheReader_data()
{
    QTest::addColumn<QString>("rulesStatus");

    QTest::newRow("unavailable") << "rules_unavailable";
    QTest::newRow("never loaded") << "";
}

void TestSocialPostEvaluation::rulesUnavailableSkipsTheReader()
{
    QFETCH(QString, rulesStatus);
    SocialMetadataRules rules = validRules();
    rules.status = rulesStatus;
    const QJsonObject snapshot = pageSnapshot(
        TiktokPost, QJsonArray{island("page", tiktokItemList(PostId, "someone"))});
    std::atomic<int> readerCalls{0};
    const SocialMetadataReader reader = [&readerCalls](const QUrl &) {
        ++readerCalls;
        return QJsonArray();
    };
    const SocialPostCapture::Evaluation evaluation = evaluated(
        rules, answeredTicket(QUrl(TiktokPost), compact(snapshot)), reader, "left.json");
    QCOMPARE(readerCalls.load(), 0);
    QJsonObject expected =
        SocialPostCapture::unavailableMetadata(QUrl(TiktokPost), "rules_unavailable", "2.1.0.7");
    expected.insert("side", "left");
    QCOMPARE(evaluation.metadata, expected);
    // The page's snapshot is still kept as it was captured.
    QJsonObject stored = snapshot;
    stored.insert("snapshotFile", "left.json");
    QCOMPARE(evaluation.snapshot, stored);
}

void TestSocialPostEvaluation::failedCaptureKeepsItsStatus()
{
    const auto ticket = QSharedPointer<SocialPostCapture::Ticket>::create(QUrl(TiktokPost), 2500);
    ticket->finish("document_changed", QJsonObject());
    const SocialPostCapture::Evaluation evaluation =
        evaluated(validRules(), ticket, {}, "social-metadata/left-snapshot.json");
    QJsonObject snapshot = SocialPostCapture::statusSnapshot(QUrl(TiktokPost), "document_changed");
    snapshot.insert("snapshotFile", "social-metadata/left-snapshot.json");
    QCOMPARE(evaluation.snapshot, snapshot);
    QJsonObject record =
        SocialPostCapture::unavailableMetadata(QUrl(TiktokPost), "document_changed", "2.1.0.7");
    record.insert("side", "left");
    QCOMPARE(evaluation.metadata, record);
}

void TestSocialPostEvaluation::snapshotFileIsReplaced()
{
    QJsonObject snapshot = pageSnapshot(TiktokPost);
    snapshot.insert("snapshotFile", "stale.json");
    const auto ticket = QSharedPointer<SocialPostCapture::Ticket>::create(QUrl(TiktokPost), 2500);
    ticket->finish("captured", snapshot);
    QVERIFY(!evaluated(validRules(), ticket).snapshot.contains("snapshotFile"));
    QCOMPARE(evaluated(validRules(), ticket, {}, "new.json").snapshot.value("snapshotFile"),
             QJsonValue("new.json"));
}

void TestSocialPostEvaluation::captureDiagnosticsMakeThePostPartial()
{
    QJsonObject empty = pageSnapshot(TiktokPost);
    empty.insert("captureDiagnostics", QJsonArray{QJsonObject{{"code", "script_scan_limit"}}});
    QJsonObject matched = empty;
    matched.insert("scripts", QJsonArray{island("page", tiktokItemList(PostId, "someone"))});
    for (const QJsonObject &snapshot : {empty, matched}) {
        const QJsonObject record =
            evaluated(validRules(), answeredTicket(QUrl(TiktokPost), compact(snapshot))).metadata;
        QCOMPARE(record.value("status").toString(), QString("partial"));
        QCOMPARE(record.value("sourceStatus").toString(), QString("partial"));
        QCOMPARE(codes(record.value("captureDiagnostics")), QStringList{"script_scan_limit"});
    }
    // A status the engine decided otherwise stays.
    QJsonObject conflict = matched;
    conflict.insert("scripts", QJsonArray{island("a", tiktokItemList(PostId, "someone")),
                                          island("b", tiktokItemList(PostId, "another"))});
    const QJsonObject record =
        evaluated(validRules(), answeredTicket(QUrl(TiktokPost), compact(conflict))).metadata;
    QCOMPARE(record.value("status").toString(), QString("conflict"));
    QCOMPARE(record.value("sourceStatus").toString(), QString("partial"));
}

void TestSocialPostEvaluation::oversizedSnapshotIsReplaced()
{
    // Handed in whole by a caller, not merged: nothing bounded it before.
    QJsonObject snapshot = pageSnapshot(TiktokPost);
    snapshot.insert("extra", filler(SocialPostCapture::MaximumSnapshotBytes));
    const auto ticket = QSharedPointer<SocialPostCapture::Ticket>::create(QUrl(TiktokPost), 2500);
    ticket->finish("captured", snapshot);
    const SocialPostCapture::Evaluation evaluation = evaluated(validRules(), ticket, {}, "s.json");
    QJsonObject expected =
        SocialPostCapture::statusSnapshot(QUrl(TiktokPost), "snapshot_size_limit");
    expected.insert("snapshotFile", "s.json");
    QCOMPARE(evaluation.snapshot, expected);
    QCOMPARE(evaluation.metadata.value("status").toString(), QString("snapshot_size_limit"));
    QCOMPARE(evaluation.metadata.value("side").toString(), QString("left"));
}

QTEST_GUILESS_MAIN(TestSocialPostEvaluation)
#include "tst_socialpostevaluation.moc"
