/*
 * Exercises the one-shot ticket that hands a capture result from the answering thread to a waiting
 * one, together with the static helpers that clamp a budget, build a status snapshot and recognise
 * supported URLs. A ticket's deadline runs from its construction, and its first completion is kept
 * while later ones are refused. The verdict on an answer is read from wait(), so the tests compare
 * the Outcome it returns and not just the result of finishCaptured(). Waits that have to block go
 * through waitElsewhere(), which leaves the test's own thread free to complete the ticket.
 */
#include "capture/social/socialpostcapture.h"

#include "otherthread.h"
#include "socialcapturefixture.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QTest>
#include <QThread>
#include <QTimer>

using namespace SocialCaptureFixture;

namespace {

const QUrl InstagramPost(QStringLiteral("https://www.instagram.com/p/Cx1abc/"));

using Ticket = SocialPostCapture::Ticket;

// A compact JSON object of the post of exactly that many bytes.
QByteArray answerOfSize(const QUrl &url, qint64 size)
{
    // The object with an empty pad gives the fixed cost, and each 'x' then adds exactly one byte
    // because it needs no escape. For InstagramPost the fixed part is 54 bytes, so a size of 100
    // takes 46 of them. A size below the fixed part cannot be reached.
    const QByteArray empty = compact(QJsonObject{{"url", url.toString()}, {"pad", ""}});
    QJsonObject padded{{"url", url.toString()}, {"pad", QString(size - empty.size(), 'x')}};
    return compact(padded);
}

// Waits on a thread of its own, as the evaluation's workers do.
SocialPostCapture::Outcome waitElsewhere(Ticket &ticket, qint64 *elapsedMs = nullptr)
{
    SocialPostCapture::Outcome outcome;
    QElapsedTimer clock;
    clock.start();
    // The lambda writes to this function's local and uses the caller's ticket. If the waiter were
    // still running, returning from here would leave it with references to dead objects, so the
    // process ends instead of failing one test.
    if (!runOnOtherThread([&] { outcome = ticket.wait(); }))
        qFatal("The ticket's waiter did not return");
    if (elapsedMs)
        *elapsedMs = clock.elapsed();
    return outcome;
}

} // namespace

class TestSocialPostTicket : public QObject
{
    Q_OBJECT

private slots:
    void budgetIsClamped_data();
    void budgetIsClamped();
    void completionWakesTheWaiter();
    void firstCompletionWins();
    void answerIsJudgedByTheWaiter_data();
    void answerIsJudgedByTheWaiter();
    void answerAfterTheDeadlineIsATimeout();
    void capturedSnapshotAfterTheDeadlineIsATimeout();
    void statusSnapshotOfTheUrl_data();
    void statusSnapshotOfTheUrl();
    void supportedUrls_data();
    void supportedUrls();
};

void TestSocialPostTicket::budgetIsClamped_data()
{
    QTest::addColumn<int>("timeoutMs");
    QTest::addColumn<int>("budgetMs");

    QTest::newRow("negative") << -40 << 1;
    QTest::newRow("zero") << 0 << 1;
    QTest::newRow("one") << 1 << 1;
    QTest::newRow("within") << 300 << 300;
    QTest::newRow("the maximum") << 2500 << 2500;
    QTest::newRow("above") << 10000 << 2500;
}

void TestSocialPostTicket::budgetIsClamped()
{
    QFETCH(int, timeoutMs);
    QFETCH(int, budgetMs);
    // The accepted range is 1 to 2500 ms: zero and negative values become 1, and larger ones
    // become 2500.
    QCOMPARE(SocialPostCapture::clampedBudget(timeoutMs), budgetMs);

    // Nothing completes the ticket: its own deadline ends the wait.
    Ticket ticket(InstagramPost, timeoutMs);
    qint64 elapsed = 0;
    const SocialPostCapture::Outcome outcome = waitElsewhere(ticket, &elapsed);
    QCOMPARE(outcome.status, QStringLiteral("capture_timeout"));
    QCOMPARE(outcome.snapshot, SocialPostCapture::statusSnapshot(InstagramPost, outcome.status));
    // The clock starts after the ticket's construction and counts whole milliseconds, so one
    // millisecond less than the budget is accepted. A timeout of 10000 is clamped to 2500 and must
    // therefore end between 2499 and 7499 ms.
    QVERIFY2(elapsed >= budgetMs - 1, qPrintable(QString::number(elapsed)));
    QVERIFY2(elapsed < budgetMs + 5000, qPrintable(QString::number(elapsed)));
    QVERIFY(ticket.isFinished());
    // The waiter completed it: later completions are refused.
    QVERIFY(!ticket.finishCaptured(answerOfSize(InstagramPost, 100)));
}

void TestSocialPostTicket::completionWakesTheWaiter()
{
    // The budget is the maximum, so that a wait which ends early can be told from one that ran
    // into its deadline.
    Ticket ticket(InstagramPost, 2500);
    const QByteArray answer = compact(pageSnapshot(InstagramPost.toString()));
    // The GUI thread answers while a worker waits.
    QTimer::singleShot(50, this, [&] { QVERIFY(ticket.finishCaptured(answer)); });
    qint64 elapsed = 0;
    const SocialPostCapture::Outcome outcome = waitElsewhere(ticket, &elapsed);
    QCOMPARE(outcome.status, QStringLiteral("captured"));
    QCOMPARE(outcome.snapshot, pageSnapshot(InstagramPost.toString()));
    // Less than the 2500 ms budget: the answer given at about 50 ms ended the wait, not the
    // deadline.
    QVERIFY2(elapsed < 2400, qPrintable(QString::number(elapsed)));
    // The outcome stays available to a later waiter.
    QCOMPARE(ticket.wait().snapshot, outcome.snapshot);
}

void TestSocialPostTicket::firstCompletionWins()
{
    Ticket ticket(InstagramPost, 2500);
    QVERIFY(!ticket.isFinished());
    const QJsonObject changed =
        SocialPostCapture::statusSnapshot(InstagramPost, QStringLiteral("document_changed"));
    // finish() returns true for the completion that is kept. The two refused calls below must
    // leave both its status and its snapshot as they are.
    QVERIFY(ticket.finish(QStringLiteral("document_changed"), changed));
    QVERIFY(ticket.isFinished());
    QVERIFY(!ticket.finishCaptured(compact(pageSnapshot(InstagramPost.toString()))));
    QVERIFY(!ticket.finish(QStringLiteral("capture_cancelled"), QJsonObject()));
    const SocialPostCapture::Outcome outcome = ticket.wait();
    QCOMPARE(outcome.status, QStringLiteral("document_changed"));
    QCOMPARE(outcome.snapshot, changed);
}

void TestSocialPostTicket::answerIsJudgedByTheWaiter_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("status");

    const QString post = InstagramPost.toString();
    QTest::newRow("the post") << compact(pageSnapshot(post)) << "captured";
    QTest::newRow("the post with a share query")
        << compact(pageSnapshot(post + "?igsh=abc")) << "captured";
    // The limit is inclusive and counts the bytes of the answer: 8388608 still pass, and one more
    // gives snapshot_size_limit although the JSON itself is well formed.
    QTest::newRow("exactly 8388608 bytes")
        << answerOfSize(InstagramPost, SocialPostCapture::MaximumSnapshotBytes) << "captured";
    QTest::newRow("8388609 bytes")
        << answerOfSize(InstagramPost, SocialPostCapture::MaximumSnapshotBytes + 1)
        << "snapshot_size_limit";
    // An answer whose top level is not a JSON object is unavailable, whether it is missing, null,
    // cut off or an array that holds an object.
    QTest::newRow("no value") << QByteArray() << "snapshot_unavailable";
    QTest::newRow("null") << QByteArray("null") << "snapshot_unavailable";
    QTest::newRow("an array") << QByteArray("[{\"url\":\"x\"}]") << "snapshot_unavailable";
    QTest::newRow("not JSON") << QByteArray("{\"url\":") << "snapshot_unavailable";
    // A well-formed answer is still refused when its url names a different post or none. The share
    // query above shows that a mere difference in the query does not count as one.
    QTest::newRow("another post")
        << compact(pageSnapshot("https://www.instagram.com/p/Other1/")) << "document_changed";
    QTest::newRow("a rejected location") << compact(pageSnapshot(QString())) << "document_changed";
}

void TestSocialPostTicket::answerIsJudgedByTheWaiter()
{
    QFETCH(QByteArray, answer);
    QFETCH(QString, status);
    const QSharedPointer<Ticket> ticket = answeredTicket(InstagramPost, answer);
    const SocialPostCapture::Outcome outcome = ticket->wait();
    QCOMPARE(outcome.status, status);
    // A captured snapshot is the whole parsed answer, with its padding or share query. A failure
    // drops the answer and builds the snapshot from the ticket's own URL.
    if (status == QLatin1String("captured"))
        QCOMPARE(outcome.snapshot, QJsonDocument::fromJson(answer).object());
    else
        QCOMPARE(outcome.snapshot, SocialPostCapture::statusSnapshot(InstagramPost, status));
}

void TestSocialPostTicket::answerAfterTheDeadlineIsATimeout()
{
    Ticket ticket(InstagramPost, 1);
    QThread::msleep(20);
    // The completion is accepted, since nobody has waited yet, but it came about 19 ms after the 1
    // ms budget ended. A true from finishCaptured() therefore does not promise a captured outcome.
    QVERIFY(ticket.finishCaptured(compact(pageSnapshot(InstagramPost.toString()))));
    const SocialPostCapture::Outcome outcome = ticket.wait();
    QCOMPARE(outcome.status, QStringLiteral("capture_timeout"));
    QCOMPARE(outcome.snapshot,
             SocialPostCapture::statusSnapshot(InstagramPost, QStringLiteral("capture_timeout")));
}

void TestSocialPostTicket::capturedSnapshotAfterTheDeadlineIsATimeout()
{
    Ticket late(InstagramPost, 1);
    QThread::msleep(20);
    // A ready-made snapshot gets no exemption: the status "captured" is bound to the deadline here
    // too.
    QVERIFY(late.finish(QStringLiteral("captured"), pageSnapshot(InstagramPost.toString())));
    QCOMPARE(late.wait().status, QStringLiteral("capture_timeout"));

    // Any other status is kept as given, also late.
    Ticket refused(InstagramPost, 1);
    QThread::msleep(20);
    const QJsonObject snapshot = SocialPostCapture::statusSnapshot(
        InstagramPost, QStringLiteral("rules_unavailable"));
    QVERIFY(refused.finish(QStringLiteral("rules_unavailable"), snapshot));
    QCOMPARE(refused.wait().status, QStringLiteral("rules_unavailable"));
    QCOMPARE(refused.wait().snapshot, snapshot);
}

void TestSocialPostTicket::statusSnapshotOfTheUrl_data()
{
    QTest::addColumn<QUrl>("url");
    // An undefined value stands for a snapshot without a url key, which differs from a key that
    // holds an empty string.
    QTest::addColumn<QJsonValue>("snapshotUrl");

    QTest::newRow("post") << QUrl("https://www.instagram.com/p/Cx1abc/?igsh=1#top")
                          << QJsonValue("https://www.instagram.com/p/Cx1abc/");
    // The identifiers that name the post are kept and put in a fixed order, story_fbid before id,
    // while ref is dropped.
    QTest::newRow("facebook identifiers")
        << QUrl("https://www.facebook.com/permalink.php?ref=x&id=9&story_fbid=77")
        << QJsonValue("https://www.facebook.com/permalink.php?story_fbid=77&id=9");
    // An unsupported site keeps the key but not its address. Only the empty URL below leaves the
    // key out.
    QTest::newRow("another site") << QUrl("https://site-a.test/p/Cx1abc/") << QJsonValue("");
    QTest::newRow("empty") << QUrl() << QJsonValue(QJsonValue::Undefined);
}

void TestSocialPostTicket::statusSnapshotOfTheUrl()
{
    QFETCH(QUrl, url);
    QFETCH(QJsonValue, snapshotUrl);
    const QJsonObject snapshot =
        SocialPostCapture::statusSnapshot(url, QStringLiteral("view_destroyed"));
    QStringList keys{"captureDiagnostics", "captureStatus", "dom", "observedAtUtc", "scripts"};
    if (!snapshotUrl.isUndefined())
        keys.append(QStringLiteral("url"));
    // QJsonObject::keys() returns its keys in sorted order, so the expected list has to be sorted
    // after the optional key is added.
    keys.sort();
    QCOMPARE(snapshot.keys(), keys);
    // value() gives an undefined value for an absent key, so this comparison also covers the row
    // of the empty URL.
    QCOMPARE(snapshot.value("url"), snapshotUrl);
    QCOMPARE(snapshot.value("observedAtUtc"), QJsonValue(""));
    QCOMPARE(snapshot.value("scripts"), QJsonValue(QJsonArray()));
    QCOMPARE(snapshot.value("dom"), QJsonValue(QJsonArray()));
    QCOMPARE(snapshot.value("captureStatus"), QJsonValue("view_destroyed"));
    // The diagnostics repeat the status as their single code, so a reader of either one learns the
    // reason.
    QCOMPARE(codes(snapshot.value("captureDiagnostics")), QStringList{"view_destroyed"});
}

void TestSocialPostTicket::supportedUrls_data()
{
    QTest::addColumn<QUrl>("url");
    QTest::addColumn<bool>("supported");

    QTest::newRow("instagram post") << QUrl("https://www.instagram.com/p/Cx1abc/") << true;
    QTest::newRow("tiktok video")
        << QUrl("https://www.tiktok.com/@someone/video/7234567890123456789") << true;
    QTest::newRow("facebook share") << QUrl("https://www.facebook.com/share/p/abc/") << true;
    // A profile counts as supported on this site although it names no video, while the bare home
    // page of the next row does not.
    QTest::newRow("tiktok profile") << QUrl("https://www.tiktok.com/@someone") << true;
    QTest::newRow("instagram home") << QUrl("https://www.instagram.com/") << false;
    QTest::newRow("another site") << QUrl("https://site-a.test/p/Cx1abc/") << false;
    // The path looks like a post's, but the URL has neither the scheme nor the host of a supported
    // site.
    QTest::newRow("file") << QUrl("file:///tmp/p/Cx1abc") << false;
}

void TestSocialPostTicket::supportedUrls()
{
    QFETCH(QUrl, url);
    QFETCH(bool, supported);
    QCOMPARE(SocialPostCapture::isSupported(url), supported);
}

QTEST_GUILESS_MAIN(TestSocialPostTicket)
#include "tst_socialpostticket.moc"
