/*
 * Runs one whole session with two browser views that load cookie pages from a local test site,
 * then checks what the recorder left behind. The recorder gets the views through the controller
 * and counts the cookies; ending the session finalises its database, which is then read from
 * outside along with the chain of custody. Order matters: collection is switched on before
 * opening, both cookies are counted before the end, and the views go before the fixture.
 */
#include "controller/quillon.h"
#include "process/startup/configuration.h"
#include "traffic/timelines/cookietimelinerecorder.h"

#include "cookieartifactcheck.h"
#include "cookietestsite.h"
#include "enginetestsupport.h"
#include "quillonfixture.h"
#include "sessionloop.h"
#include "signalwait.h"
#include "sqlite3program.h"

#include "session/storage.h"

#include <QDir>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QSet>
#include <QTest>

#include <memory>
#include <vector>

namespace {

// The chain-of-custody rows as "type|description|evidence file", oldest first.
QStringList custodyRows(const QuillonFixture &fixture)
{
    // In SQL, joining text with NULL gives NULL, so a row without an evidence file would lose its
    // whole text if ifnull() didn't supply an empty one.
    return runSqlite3(fixture.databasePath(),
                      QStringLiteral("SELECT Event_Type || '|' || Event_Description || '|' || "
                                     "ifnull(Evidence_Filename, '') FROM ChainOfCustody "
                                     "ORDER BY ID"));
}

// "profile recordType controlType|eventType name" of the artifact's records.
QSet<QString> recordTexts(const QString &artifact)
{
    // A set, because the test asks whether a record is there and not how often or in what order.
    QSet<QString> texts;
    for (const QJsonObject &record :
         CookieArtifactCheck::records(CookieArtifactCheck::rows(artifact))) {
        // Missing parts still keep their place: no profile becomes "-", no control type falls back
        // to the event type, and no cookie name leaves a blank at the end. The end of the session
        // thus reads "- CONTROL SESSION_END ".
        texts.insert(QStringLiteral("%1 %2 %3 %4")
                         .arg(record.value("profileId").toString(QStringLiteral("-")),
                              record.value("recordType").toString(),
                              record.value("controlType").toString(
                                  record.value("eventType").toString()),
                              record.value("cookie").toObject().value("name").toString()));
    }
    return texts;
}

} // namespace

// The controller with the program's cookie timeline recorder: with deep cookie collection on
// it records the cookies of both browser sides and registers the sealed artifact as evidence
// when the session ends.
class TestQuillonCookieTimeline : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void sessionRecordsBothSidesAndRegistersTheArtifact();

private:
    CookieTestSite m_site;
};

void TestQuillonCookieTimeline::initTestCase()
{
    QVERIFY(m_site.listen());
    // Starts a first web view and waits for the bridge here, so the session test doesn't spend its
    // own waiting time on that.
    EngineTestSupport::View warmUp;
    QVERIFY(EngineTestSupport::waitForBridge());
}

void TestQuillonCookieTimeline::sessionRecordsBothSidesAndRegistersTheArtifact()
{
    QuillonFixture fixture;
    QVERIFY(fixture.isValid());
    // Has to be on before open(), since the recorder is published while the session opens.
    fixture.configuration()->deepCookiesCollectionEnabled = true;
    Quillon *quillon = fixture.open();
    auto *recorder = qobject_cast<CookieTimelineRecorder *>(
        fixture.engine()->rootContext()->contextProperty("cookieTimeline").value<QObject *>());
    QVERIFY(recorder);
    const QString artifact = fixture.storage()->AcquisitionCookiesDbFile();
    QCOMPARE(recorder->sqliteOutputPath(), artifact);

    // Keeps both views alive until the session has ended. Each is held by pointer, so growing the
    // vector doesn't move a view the controller already knows.
    std::vector<std::unique_ptr<EngineTestSupport::View>> views;
    // False is the left side and comes first, true is the right side.
    for (const bool isSplit : {false, true}) {
        views.push_back(std::make_unique<EngineTestSupport::View>());
        // The view is handed over before its page loads, so its cookie is set while the controller
        // already knows which side the view is on.
        quillon->initBrowser(QVariant::fromValue<QObject *>(views.back()->item()), QVariant(),
                             isSplit);
        // Gives "left=1; Max-Age=600" or "right=1; Max-Age=600". Ten minutes is longer than the
        // waits in this test, so neither cookie expires on the way.
        const QByteArray line = (isSplit ? "right=1" : "left=1") + QByteArray("; Max-Age=600");
        QVERIFY(views.back()->load(m_site.page({line})));
    }
    // Two added cookies, one for each side, must be counted before the session ends; otherwise the
    // artifact could be sealed without them.
    QVERIFY(SignalWait::until(recorder, &CookieTimelineRecorder::countsChanged,
                              [recorder] { return recorder->addedCount() >= 2; }, 15000));

    quillon->endSession(0);
    QCOMPARE(runSessionLoop(30000), 0);
    QCOMPARE(recorder->status(), QStringLiteral("finalized"));
    QVERIFY(recorder->sqliteFinalized());
    // The custody row names the artifact relative to the acquisition folder and with forward
    // slashes, so the expected text is brought into that form.
    const QString relative = QDir::fromNativeSeparators(artifact).remove(
        fixture.acquisitionFolder());
    QVERIFY2(custodyRows(fixture).contains(
                 "System|Browser cookie database finalized (SQLite)|" + relative),
             qPrintable(custodyRows(fixture).join('\n')));
    QCOMPARE(CookieArtifactCheck::sealingViolations(artifact), QStringList());

    const QSet<QString> texts = recordTexts(artifact);
    for (const char *expected :
         {"main CONTROL PROFILE_ATTACHED ", "split CONTROL PROFILE_ATTACHED ",
          "main SEMANTIC_COOKIE_EVENT ADDED left", "split SEMANTIC_COOKIE_EVENT ADDED right",
          "- CONTROL SESSION_END "})
        QVERIFY2(texts.contains(expected), qPrintable(expected));
    // The sides must not mix: the left cookie belongs to the "main" profile and the right one to
    // "split", and neither may show up in the other.
    QVERIFY(!texts.contains("main SEMANTIC_COOKIE_EVENT ADDED right"));
    QVERIFY(!texts.contains("split SEMANTIC_COOKIE_EVENT ADDED left"));
    // The views are closed before the controller and engine they were given to.
    views.clear();
    fixture.destroy();
}

ENGINE_TEST_MAIN(TestQuillonCookieTimeline)

#include "tst_quilloncookietimeline.moc"
