/*
 * Covers how the controller starts and what it offers to QML, for reviews and for web, mail,
 * mobile and screen acquisitions. A test prepares a QuillonFixture, calls create() for the bare
 * controller or open() to load its documents too, and compares properties, context objects, the
 * chain of custody and the calls noted by the harness. Settings, files and proxy values that
 * affect the start have to be in place before those calls. Reviews also change an application-wide
 * quit setting, which the review tests put back at their end.
 */
#include "controller/quillon.h"
#include "capture/cookieconsent/cookieconsentcontroller.h"
#include "custody/eventlist/eventmodel.h"

#include "capture/crawler.h"
#include "foundation/objectbase.h"
#include "foundation/proxy.h"
#include "osint/scrapper.h"
#include "session/acquisition.h"
#include "session/sessioninfo.h"
#include "session/storage.h"
#include "session/uiactionaudit.h"
#include "process/startup/configuration.h"

#include "browserharness.h"
#include "enginetestsupport.h"
#include "quillonfixture.h"
#include "reviewableacquisition.h"
#include "sqlite3program.h"
#include "testfiles.h"
#include "urlopenings.h"

#include <QEventLoop>
#include <QFile>
#include <QMetaProperty>
#include <QQmlAbstractUrlInterceptor>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <stdexcept>

namespace {

// The fixture's ID as a QString, used for the review database and for expected texts.
const QString acquisitionId = QString::fromLatin1(QuillonFixture::AcquisitionId);

// Sends one qrc document elsewhere, as a missing or replaced file would.
class DocumentRedirect : public QQmlAbstractUrlInterceptor
{
public:
    DocumentRedirect(const QUrl &from, const QUrl &to)
        : m_from(from)
        , m_to(to)
    {
    }
    // Only an exact match of the whole address is sent elsewhere; other documents load as usual.
    QUrl intercept(const QUrl &url, DataType) override { return url == m_from ? m_to : url; }

private:
    QUrl m_from;
    QUrl m_to;
};

QStringList storedDescriptions(const QString &database)
{
    // IDs grow as rows are added, so this is the order in which the events were recorded.
    return runSqlite3(database, QStringLiteral("SELECT Event_Description FROM ChainOfCustody "
                                               "ORDER BY ID;"));
}

QStringList listedDescriptions(const EventModel *model)
{
    // Column 3 of the model holds the description. The rows keep the model's order, which is
    // newest first.
    QStringList descriptions;
    for (int row = 0; row < model->rowCount(); ++row)
        descriptions << model->data(model->index(row, 3), Qt::DisplayRole).toString();
    return descriptions;
}

QStringList reversed(QStringList list)
{
    // The list came in by value, so the caller's own stays as it was.
    std::reverse(list.begin(), list.end());
    return list;
}

QObject *rootObject(QQmlApplicationEngine *engine)
{
    // Gives null for a missing engine as well as for one without a loaded document, so a test can
    // check with it that nothing was shown.
    return engine && !engine->rootObjects().isEmpty() ? engine->rootObjects().constFirst()
                                                      : nullptr;
}

// The text of the runtime_error the call throws; empty when it throws none.
QString runtimeErrorOf(const std::function<void()> &call)
{
    // Other exception types are not caught here and would end the test, so a failure has to be a
    // runtime_error to be compared.
    try {
        call();
    } catch (const std::runtime_error &error) {
        return QString::fromUtf8(error.what());
    }
    return QString();
}

QString versionText()
{
    // The version comes from the build's macro, so the expected row follows the program's version
    // without a change here.
    return QStringLiteral("Sablonet Version: %1").arg(QStringLiteral(SABLONET_VERSION));
}

} // namespace

// The controller in process with the neighbour harnesses and the tests' own
// containers: construction, opening events, containers, properties and the
// start-up failures.
class TestQuillonCore : public QObject
{
    Q_OBJECT

private slots:
    void reviewCreatesNoCaptureEngine();
    void reviewPublishesTheAcquisition();
    void reviewListsVideosOnlyWhenEnabled_data();
    void reviewListsVideosOnlyWhenEnabled();
    void reviewOfTwoAcquisitionsEndsWithOne();
    void openingRowsInOrder_data();
    void openingRowsInOrder();
    void acquisitionsLoadTheirContainers_data();
    void acquisitionsLoadTheirContainers();
    void mailControllerTrustsTheConfiguredCaFile_data();
    void mailControllerTrustsTheConfiguredCaFile();
    void timelinesPublishedWhenEnabled();
    void exitNodeAcquiredRecordsTheCountry();
    void crawlerDrivesTheContainer();
    void socialMetadataUnavailableIsLogged();
    void evidenceCommentIsOneLineOfTwoHundred();
    void evidenceCommentKeepsNoHalfPair_data();
    void evidenceCommentKeepsNoHalfPair();
    void notifySignals_data();
    void notifySignals();
    void applicationHarAvailability_data();
    void applicationHarAvailability();
    void openFileOpensOnlyPdf_data();
    void openFileOpensOnlyPdf();
    void secondWindowInstallsNoSecondAudit();
    void unopenableDatabaseFailsConstruction_data();
    void unopenableDatabaseFailsConstruction();
    void webStartFailures_data();
    void webStartFailures();

private:
    static bool prepareReview(QuillonFixture &fixture,
                              const QStringList &moreAcquisitions = QStringList());
};

// Writes the database a review needs before it can be created. The fixture's own acquisition
// always comes first, and further IDs make it a database of several. An invalid fixture gives
// false before anything is written.
bool TestQuillonCore::prepareReview(QuillonFixture &fixture, const QStringList &moreAcquisitions)
{
    return fixture.isValid()
           && writeReviewableAcquisitionDatabase(fixture.databasePath(),
                                                 QStringList{acquisitionId} + moreAcquisitions);
}

// A review looks at finished data, so the capture engine, crawler and scrapper are left out while
// the review models are there.
void TestQuillonCore::reviewCreatesNoCaptureEngine()
{
    QuillonFixture fixture(QuillonFixture::Kind::Review);
    QVERIFY(prepareReview(fixture));
    Quillon *quillon = fixture.create();
    QVERIFY(!quillon->vevovovir());
    QVERIFY(!quillon->crawler());
    QVERIFY(!quillon->scrapper());
    QVERIFY(quillon->harReviewModel());
    QVERIFY(quillon->summaryTextPreviewModel());
    // A review installs no rules: the model stays unavailable.
    QVERIFY(quillon->socialInfoModel());
    QVERIFY(!quillon->socialInfoModel()->property("available").toBool());
    // A review switches this off for the whole application. The next line puts it back, or later
    // tests in this process would inherit it.
    QVERIFY(!QGuiApplication::quitOnLastWindowClosed());
    QGuiApplication::setQuitOnLastWindowClosed(true);
}

// The review reaches its one acquisition read-only: nothing below the
// acquisition folder changes, no activity log appears.
void TestQuillonCore::reviewPublishesTheAcquisition()
{
    QuillonFixture fixture(QuillonFixture::Kind::Review);
    QVERIFY(prepareReview(fixture));
    // Taken before the controller exists, so whatever it writes during construction would show up
    // as a difference.
    const QHash<QString, QString> before = folderDigests(fixture.acquisitionFolder());
    Quillon *quillon = fixture.open();
    QObject *window = rootObject(fixture.engine());
    QVERIFY(window);
    QCOMPARE(window->objectName(), QStringLiteral("testEvidenceReview"));
    QCOMPARE(window->property("acquisitionPath").toString(), fixture.acquisitionFolder());
    QCOMPARE(quillon->reviewAcquisitionPath(), fixture.acquisitionFolder());
    QVERIFY(window->property("timestampText").toString().startsWith(QLatin1String("Start: ")));
    QCOMPARE(window->property("activityLog").toString(), fixture.storage()->ActivityHtmlFile());
    QVERIFY(qvariant_cast<QObject *>(window->property("files")));
    QVERIFY(qvariant_cast<QObject *>(window->property("timeline")));
    QCOMPARE(window->property("viewer").toBool(), false);
    QVERIFY(quillon->reviewAcquisition());
    QCOMPARE(quillon->reviewAcquisition()->uid(), acquisitionId);
    QVERIFY(quillon->rrModel());
    QVERIFY(quillon->evidenceReviewModel());
    QVERIFY(quillon->acquisitionTimelineModel());
    QVERIFY(quillon->cookieReviewModel());
    QVERIFY(quillon->tlsCertificateReviewModel());
    QCOMPARE(quillon->report(), fixture.storage()->AcquisitionReport(QStringLiteral("pdf")));
    // The live event list belongs to acquisitions, so a review must not publish one to QML.
    QVERIFY(!fixture.engine()
                 ->rootContext()
                 ->contextProperty(QStringLiteral("eventModel"))
                 .value<QObject *>());
    // Destroyed before the second look at the folder, so that files written or changed while
    // closing are caught as well.
    fixture.destroy();
    QGuiApplication::setQuitOnLastWindowClosed(true);
    QCOMPARE(folderDigests(fixture.acquisitionFolder()), before);
}

void TestQuillonCore::reviewListsVideosOnlyWhenEnabled_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QStringList>("names");
    // Three of the five files planted by the test; the text file and the link are missing.
    QTest::newRow("enabled") << true << QStringList{"Video-A.webm", "Video-b.MKV", "video-c.mp4"};
    QTest::newRow("disabled") << false << QStringList();
}

// By name, ignoring case, subfolders included; other files and links to
// files elsewhere are not videos of the acquisition.
void TestQuillonCore::reviewListsVideosOnlyWhenEnabled()
{
    QFETCH(bool, enabled);
    QFETCH(QStringList, names);
    QuillonFixture fixture(QuillonFixture::Kind::Review);
    QVERIFY(prepareReview(fixture));
    const QString folder = fixture.acquisitionFolder();
    QVERIFY(putFile(folder + QStringLiteral("/Evidences/E-1/video/video-c.mp4"), "c"));
    QVERIFY(putFile(folder + QStringLiteral("/Video-b.MKV"), "b"));
    QVERIFY(putFile(folder + QStringLiteral("/Artifacts/Video-A.webm"), "a"));
    QVERIFY(putFile(folder + QStringLiteral("/Video-notes.txt"), "n"));
    QTemporaryDir outside;
    QVERIFY(putFile(outside.filePath(QStringLiteral("elsewhere.mp4")), "x"));
    // The link has a fitting name and lies inside the acquisition folder. Its target outside is
    // what must keep it off the list.
    QVERIFY(QFile::link(outside.filePath(QStringLiteral("elsewhere.mp4")),
                        folder + QStringLiteral("/Video-linked.mp4")));
    fixture.configuration()->isVideoEnabled = enabled;
    Quillon *quillon = fixture.open();
    QStringList listed;
    QStringList paths;
    // A video carries its file name as name and its full path as value.
    for (const ObjectBase *video : quillon->videos()) {
        listed << video->name();
        paths << video->value();
    }
    QCOMPARE(listed, names);
    // Index 1 is the second name, "Video-b.MKV". value() gives an empty text if the list is too
    // short, so the comparison fails instead of reading past the end.
    if (enabled)
        QCOMPARE(paths.value(1), folder + QStringLiteral("/Video-b.MKV"));
    fixture.destroy();
    QGuiApplication::setQuitOnLastWindowClosed(true);
}

// The review ends through the event loop with 1 and shows nothing.
void TestQuillonCore::reviewOfTwoAcquisitionsEndsWithOne()
{
    QuillonFixture fixture(QuillonFixture::Kind::Review);
    // The second ID makes the database hold two acquisitions, and the review accepts exactly one.
    QVERIFY(prepareReview(fixture, {QStringLiteral("A-20261217-090200000UTC")}));
    // Has to come before open(). Qt Test also fails the test if the announced message never
    // appears, so this checks the message too.
    QTest::ignoreMessage(QtCriticalMsg,
                         QRegularExpression(QStringLiteral("^no acquisition not found")));
    // Returns normally although the review can't go on; the failure shows in the missing root
    // object and acquisition, and then in the exit code.
    Quillon *quillon = fixture.open();
    QVERIFY(!rootObject(fixture.engine()));
    QVERIFY(!quillon->reviewAcquisition());
    QEventLoop loop;
    // Stops the wait after 30 seconds with -1, which can't be mistaken for the expected 1.
    QTimer::singleShot(30000, &loop, [&loop] { loop.exit(-1); });
    QCOMPARE(loop.exec(), 1);
    fixture.destroy();
    QGuiApplication::setQuitOnLastWindowClosed(true);
}

void TestQuillonCore::openingRowsInOrder_data()
{
    QTest::addColumn<bool>("exitNode");
    QTest::addColumn<QString>("consentAction");
    QTest::addColumn<QString>("consentText");
    // The setting is a number given as text, and the stored row must show its wording: "1" becomes
    // "Accept all", "2" "Reject all" and "0" "Disabled".
    QTest::newRow("exit node, accept all") << true << "1"
                                           << "Accept all";
    QTest::newRow("no exit node, reject all") << false << "2"
                                              << "Reject all";
    QTest::newRow("no exit node, disabled") << false << "0"
                                            << "Disabled";
}

// Welcome, version, exit country only with an acquired exit node, the
// consent configuration: stored in that order and listed newest first.
void TestQuillonCore::openingRowsInOrder()
{
    QFETCH(bool, exitNode);
    QFETCH(QString, consentAction);
    QFETCH(QString, consentText);
    QuillonFixture fixture(QuillonFixture::Kind::Web,
                           {{QStringLiteral("NORVA_COOKIE_CONSENT_ACTION"), consentAction}});
    QVERIFY(fixture.isValid());
    // Country and address are set in each row, even without an exit node. A missing "Exit Country"
    // row then shows that the acquired mark decides, not the presence of the data.
    fixture.proxy()->setCountry(QStringLiteral("IT"));
    fixture.proxy()->setPublicIP(QStringLiteral("203.0.113.9"));
    if (exitNode)
        fixture.proxy()->markExitNodeAcquired();
    Quillon *quillon = fixture.open();
    QStringList expected{QStringLiteral("Welcome Ada Lovelace!"), versionText()};
    if (exitNode)
        expected << QStringLiteral("Exit Country: IT: 203.0.113.9");
    // With "1" the row reads "Automatic cookie consent: Accept all; search timeout: 5 seconds;
    // scope: acquisition domain".
    expected << QStringLiteral("Automatic cookie consent: %1; search timeout: 5 seconds; scope: "
                               "acquisition domain")
                    .arg(consentText);
    QCOMPARE(storedDescriptions(fixture.databasePath()), expected);
    QVERIFY(quillon->eventModel());
    // The database gives the oldest row first and the model the newest, so one is turned round for
    // the comparison.
    QCOMPARE(listedDescriptions(quillon->eventModel()), reversed(expected));
    // Row 0 is the newest event, here the consent configuration; column 2 holds its type.
    QCOMPARE(quillon->eventModel()
                 ->data(quillon->eventModel()->index(0, 2), Qt::DisplayRole)
                 .toString(),
             QStringLiteral("System"));
}

void TestQuillonCore::acquisitionsLoadTheirContainers_data()
{
    QTest::addColumn<QuillonFixture::Kind>("kind");
    QTest::addColumn<QString>("container");
    QTest::addColumn<int>("openingRows");
    // Three rows are welcome, version and consent configuration. The other kinds have no consent
    // row and stop at 2, and no exit node is marked as acquired here.
    QTest::newRow("web") << QuillonFixture::Kind::Web << "testWebContainer" << 3;
    QTest::newRow("mail") << QuillonFixture::Kind::Mail << "testContainerMail" << 2;
    QTest::newRow("mobile") << QuillonFixture::Kind::Mobile << "testContainerMobile" << 2;
    QTest::newRow("screen") << QuillonFixture::Kind::Screen << "testContainerScreen" << 2;
}

// QML sees the event model as null while the container is made and as the
// model afterwards; web alone adds the consent row and its models.
void TestQuillonCore::acquisitionsLoadTheirContainers()
{
    QFETCH(QuillonFixture::Kind, kind);
    QFETCH(QString, container);
    QFETCH(int, openingRows);
    QuillonFixture fixture(kind);
    QVERIFY(fixture.isValid());
    Quillon *quillon = fixture.open();
    QObject *root = rootObject(fixture.engine());
    QVERIFY(root);
    QCOMPARE(root->objectName(), container);
    // The container notes this itself at the moment it is completed. By the time the test looks,
    // the property has already been replaced with the real model, as the next check shows.
    QVERIFY(root->property("eventModelNullAtCompletion").toBool());
    QQmlContext *context = fixture.engine()->rootContext();
    QCOMPARE(qvariant_cast<QObject *>(context->contextProperty(QStringLiteral("eventModel"))),
             quillon->eventModel());
    QCOMPARE(qvariant_cast<QObject *>(context->contextProperty(QStringLiteral("quillon"))),
             quillon);
    QCOMPARE(context->contextProperty(QStringLiteral("ZKQ_VIEWER")).toBool(), false);
    QCOMPARE(quillon->eventModel()->rowCount(), openingRows);
    QVERIFY(quillon->acquisitionInformationModel());
    QVERIFY(quillon->vevovovir());
    QVERIFY(quillon->crawler());
    QVERIFY(quillon->scrapper());
    const bool web = kind == QuillonFixture::Kind::Web;
    // Turning the pointer into a bool compares presence with the expectation, so this one line
    // checks both that web has the model and that the others don't.
    QCOMPARE(bool(qvariant_cast<QObject *>(
                 context->contextProperty(QStringLiteral("webArchiveModel")))),
             web);
    QCOMPARE(bool(quillon->mailController()), kind == QuillonFixture::Kind::Mail);
    const BrowserHarness &harness = BrowserHarness::instance();
    // Counts what the harness saw being made, so a mail or mobile controller created for the wrong
    // kind is noticed as well.
    QCOMPARE(harness.mailControllers.size(), kind == QuillonFixture::Kind::Mail ? 1 : 0);
    QCOMPARE(harness.mobileControllers.size(), kind == QuillonFixture::Kind::Mobile ? 1 : 0);
    QCOMPARE(quillon->findChildren<CookieConsentController *>().size(), web ? 1 : 0);
    // Only a web acquisition offers social inspection.
    QCOMPARE(quillon->socialInfoModel()->property("available").toBool(), web);
    if (web) {
        // The container stays the one root object; its window is reached through the container's
        // own property.
        QCOMPARE(fixture.engine()->rootObjects().size(), 1);
        auto *host = qvariant_cast<QObject *>(root->property("hostWindow"));
        QVERIFY(host);
        // The link runs both ways: the container knows its window, and the window holds the
        // container as its content.
        QCOMPARE(qvariant_cast<QObject *>(host->property("sessionContent")), root);
        // Both timelines are off unless configured, and QML then finds null in their place.
        // timelinesPublishedWhenEnabled() covers the other case.
        QVERIFY(
            !qvariant_cast<QObject *>(context->contextProperty(QStringLiteral("cookieTimeline"))));
        QVERIFY(!qvariant_cast<QObject *>(
            context->contextProperty(QStringLiteral("tlsCertificateTimeline"))));
        // The attached window is the session's: closing it ends the session
        // instead of the process.
        auto *window = qobject_cast<QWindow *>(host);
        QVERIFY(window);
        // close() gives false when the window refuses the close event.
        QVERIFY(!window->close());
    }
}

void TestQuillonCore::mailControllerTrustsTheConfiguredCaFile_data()
{
    QTest::addColumn<QString>("caFile");
    QTest::newRow("system roots alone") << "";
    QTest::newRow("lab authority") << "/etc/lab/mail-ca.pem";
}

// The mail controller is given the configured CA file before its window can log in.
void TestQuillonCore::mailControllerTrustsTheConfiguredCaFile()
{
    QFETCH(QString, caFile);
    QuillonFixture fixture(QuillonFixture::Kind::Mail);
    QVERIFY(fixture.isValid());
    // Set before open(), which is when the mail controller is made and given the path.
    fixture.configuration()->mailCaFile = caFile;
    fixture.open();
    // The whole list is compared, so a second call or a different argument would fail too.
    QCOMPARE(BrowserHarness::instance().callsOf(QStringLiteral("MailController::setCaFile")),
             QList<QStringList>{{caFile}});
    QVERIFY(BrowserHarness::instance().callsOf(QStringLiteral("MailController::login")).isEmpty());
}

void TestQuillonCore::timelinesPublishedWhenEnabled()
{
    // Switches both timelines on through their settings and not through the configuration object,
    // so reading the settings is part of the test.
    QuillonFixture fixture(QuillonFixture::Kind::Web,
                           {{QStringLiteral("NORVA_DO_DEEP_COOKIES_COLLECTION"),
                             QStringLiteral("1")},
                            {QStringLiteral("NORVA_DO_CERTIFICATES"), QStringLiteral("1")}});
    QVERIFY(fixture.isValid());
    fixture.open();
    QQmlContext *context = fixture.engine()->rootContext();
    QVERIFY(qvariant_cast<QObject *>(context->contextProperty(QStringLiteral("cookieTimeline"))));
    QVERIFY(qvariant_cast<QObject *>(
        context->contextProperty(QStringLiteral("tlsCertificateTimeline"))));
}

// The exit node may also be acquired after the opening events. Its row is then added at the end,
// from the proxy's values at that time.
void TestQuillonCore::exitNodeAcquiredRecordsTheCountry()
{
    QuillonFixture fixture;
    QVERIFY(fixture.isValid());
    Quillon *quillon = fixture.open();
    fixture.proxy()->setCountry(QStringLiteral("DE"));
    fixture.proxy()->setPublicIP(QStringLiteral("198.51.100.7"));
    // The number of rows after opening, so that the failed attempt below can be shown to add none.
    const int rows = quillon->eventModel()->rowCount();
    quillon->exitNodeAcquired(false);
    QCOMPARE(quillon->eventModel()->rowCount(), rows);
    quillon->exitNodeAcquired(true);
    // The same event is last in the database and first in the model, because the two run in
    // opposite orders.
    QCOMPARE(storedDescriptions(fixture.databasePath()).constLast(),
             QStringLiteral("Exit Country: DE: 198.51.100.7"));
    QCOMPARE(listedDescriptions(quillon->eventModel()).constFirst(),
             QStringLiteral("Exit Country: DE: 198.51.100.7"));
}

// Emits the crawler's signals by hand to test how they are passed on to the container; no page is
// crawled.
void TestQuillonCore::crawlerDrivesTheContainer()
{
    QuillonFixture fixture;
    QVERIFY(fixture.isValid());
    Quillon *quillon = fixture.open();
    QObject *container = rootObject(fixture.engine());
    QVERIFY(container);
    emit quillon->crawler()->onNext(QStringLiteral("https://next.example/"));
    emit quillon->crawler()->onClick(QStringLiteral("more"), QStringLiteral("Load more"));
    QSignalSpy busy(quillon, &Quillon::isBusyChanged);
    // Starting a crawl makes the controller busy and marks it as taking screenshots; stopping it
    // undoes both.
    quillon->crawler()->setIsCrawling(true);
    QVERIFY(quillon->isBusy());
    QVERIFY(quillon->isScreenshot());
    quillon->crawler()->setIsCrawling(false);
    QVERIFY(!quillon->isBusy());
    QVERIFY(!quillon->isScreenshot());
    // One signal for the start and one for the end, as the spy was made after the two navigation
    // signals.
    QCOMPARE(busy.size(), 2);
    // The container notes each call as a list with the function's name first and its arguments
    // after it.
    const QVariantList calls = container->property("calls").toList();
    QCOMPARE(calls.size(), 4);
    QCOMPARE(calls.at(0).toStringList(), (QStringList{"go2Url", "https://next.example/"}));
    QCOMPARE(calls.at(1).toStringList(), (QStringList{"crawlClicker", "more", "Load more"}));
    // Calls 2 and 3 carry no arguments: they open and close the progress display around the crawl.
    QCOMPARE(calls.at(2).toStringList(), QStringList{"openCrawlerProgress"});
    QCOMPARE(calls.at(3).toStringList(), QStringList{"closeCrawlerProgress"});
}

void TestQuillonCore::socialMetadataUnavailableIsLogged()
{
    QuillonFixture fixture;
    QVERIFY(fixture.isValid());
    Quillon *quillon = fixture.create();
    // A plain text has to match the whole message, so the acquisition ID, evidence ID and reason
    // are all checked. The test fails if the warning doesn't come.
    QTest::ignoreMessage(
        QtWarningMsg, qPrintable(QStringLiteral("Social collection unavailable acquisition \"%1\" "
                                                "evidence \"E-1\" route hidden_scraper reason "
                                                "\"hidden_view_failed\"")
                                     .arg(acquisitionId)));
    emit quillon->scrapper()->metadataUnavailable(QStringLiteral("E-1"),
                                                  QStringLiteral("hidden_view_failed"));
}

void TestQuillonCore::evidenceCommentIsOneLineOfTwoHundred()
{
    QuillonFixture fixture;
    QVERIFY(fixture.isValid());
    Quillon *quillon = fixture.create();
    QSignalSpy changed(quillon, &Quillon::evidenceCommentChanged);
    // 120 letters, a carriage return with a line feed, and 128 letters: 250 characters in all, 50
    // above the limit.
    QString comment = QString(120, QLatin1Char('a')) + QStringLiteral("\r\n")
                      + QString(128, QLatin1Char('b'));
    QCOMPARE(comment.size(), 250);
    quillon->setEvidenceComment(comment);
    // The carriage return and the line feed become one blank each, giving 120 + 2 + 78 = 200. The
    // breaks are replaced and not removed, or more of the second run of letters would fit.
    QString expected = QString(120, QLatin1Char('a')) + QStringLiteral("  ")
                       + QString(78, QLatin1Char('b'));
    QCOMPARE(quillon->evidenceComment(), expected);
    QCOMPARE(changed.size(), 1);
    // Cleaning and cutting give the comment that is already stored, so there is no second signal.
    // Comparing the raw text with the stored one would report a change here.
    quillon->setEvidenceComment(comment);
    QCOMPARE(changed.size(), 1);
}

void TestQuillonCore::evidenceCommentKeepsNoHalfPair_data()
{
    QTest::addColumn<QString>("comment");
    QTest::addColumn<QString>("stored");
    // One visible character made of two UTF-16 units, and the limit of 200 counts units.
    const QString emoji = QStringLiteral("\U0001F600");
    const QString a198(198, QLatin1Char('a'));
    // 198 + 2 = 200, so the pair just fits and nothing is cut.
    QTest::newRow("pair ending at the limit") << a198 + emoji << a198 + emoji;
    // Here 199 letters come first, so the pair would take units 200 and 201. A plain cut would
    // keep its first half; the whole pair goes instead and 199 units remain.
    QTest::newRow("pair cut by the limit")
        << a198 + QLatin1Char('a') + emoji + QLatin1Char('b') << a198 + QLatin1Char('a');
    // 2 + 205 = 207 units are cut to 2 + 198 = 200. A pair well inside the limit stays untouched.
    QTest::newRow("pair before the limit")
        << emoji + QString(205, QLatin1Char('c')) << emoji + QString(198, QLatin1Char('c'));
}

void TestQuillonCore::evidenceCommentKeepsNoHalfPair()
{
    QFETCH(QString, comment);
    QFETCH(QString, stored);
    QuillonFixture fixture;
    QVERIFY(fixture.isValid());
    Quillon *quillon = fixture.create();
    quillon->setEvidenceComment(comment);
    QCOMPARE(quillon->evidenceComment(), stored);
}

void TestQuillonCore::notifySignals_data()
{
    QTest::addColumn<QByteArray>("property");
    QTest::addColumn<bool>("notifiesUnchanged");
    // These properties signal on every write, even when the value stays the same; the second group
    // signals only on a change. Bindings and spies depend on the difference.
    for (const char *name : {"isURLShown", "isUAShown", "isDualShown", "isScreenshot", "autoclose",
                             "report", "busyText", "downloadProgress", "isBusy"})
        QTest::newRow(name) << QByteArray(name) << true;
    for (const char *name : {"canNavigate", "evidenceComment", "rrModel"})
        QTest::newRow(name) << QByteArray(name) << false;
}

// Writing the value a property already has.
void TestQuillonCore::notifySignals()
{
    QFETCH(QByteArray, property);
    QFETCH(bool, notifiesUnchanged);
    QuillonFixture fixture;
    QVERIFY(fixture.isValid());
    Quillon *quillon = fixture.create();
    const QMetaObject *meta = quillon->metaObject();
    // Looked up by name at run time. An unknown name gives an invalid property, which the next
    // check catches because it isn't writable.
    const QMetaProperty metaProperty = meta->property(meta->indexOfProperty(property));
    QVERIFY(metaProperty.isWritable());
    QSignalSpy notified(quillon, metaProperty.notifySignal());
    // Writes back what was just read, so the value can't change and a signal can only come from a
    // setter that doesn't compare.
    QVERIFY(metaProperty.write(quillon, metaProperty.read(quillon)));
    QCOMPARE(notified.size(), notifiesUnchanged ? 1 : 0);
}

void TestQuillonCore::applicationHarAvailability_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<bool>("available");
    QTest::newRow("written HAR") << "file" << true;
    QTest::newRow("empty file") << "empty" << false;
    QTest::newRow("missing") << "missing" << false;
    // What counts is where the file really lies: a link is accepted when its target is inside the
    // acquisition folder and rejected when it leads out.
    QTest::newRow("link to a file outside") << "link outside" << false;
    QTest::newRow("link to a file inside") << "link inside" << true;
    QTest::newRow("folder linked outside") << "folder outside" << false;
}

// Plants the file in the given form before the controller is made, then asks for the path and the
// availability separately.
void TestQuillonCore::applicationHarAvailability()
{
    QFETCH(QString, form);
    QFETCH(bool, available);
    QuillonFixture fixture;
    QVERIFY(fixture.isValid());
    const QString har = fixture.storage()->ArtifactsNetworkApplicationHarFile();
    QTemporaryDir outside;
    // Clears the path so that each case starts without a file. The result is ignored because there
    // may be none.
    QFile::remove(har);
    if (form == QLatin1String("file")) {
        QVERIFY(putFile(har, "{\"log\":{}}"));
    } else if (form == QLatin1String("empty")) {
        QVERIFY(putFile(har, QByteArray()));
    } else if (form == QLatin1String("link outside")) {
        QVERIFY(putFile(outside.filePath(QStringLiteral("a.har")), "{\"log\":{}}"));
        // Creating a link doesn't create the folders above it, so they are made first.
        QVERIFY(QDir().mkpath(QFileInfo(har).path()));
        QVERIFY(QFile::link(outside.filePath(QStringLiteral("a.har")), har));
    } else if (form == QLatin1String("link inside")) {
        const QString inside = fixture.acquisitionFolder() + QStringLiteral("/kept.har");
        QVERIFY(putFile(inside, "{\"log\":{}}"));
        QVERIFY(QDir().mkpath(QFileInfo(har).path()));
        QVERIFY(QFile::link(inside, har));
    } else if (form == QLatin1String("folder outside")) {
        // Here the HAR is an ordinary file and the folder above it is the link. Looking at the
        // last part of the path alone would miss that it lies outside.
        const QString folder = QFileInfo(har).path();
        QVERIFY(QDir(folder).removeRecursively());
        QVERIFY(putFile(outside.filePath(QFileInfo(har).fileName()), "{\"log\":{}}"));
        QVERIFY(QFile::link(outside.path(), folder));
    }
    Quillon *quillon = fixture.create();
    // The path is reported as the storage gives it, even when the file isn't available and without
    // following links.
    QCOMPARE(quillon->applicationNetworkHarPath(), har);
    QCOMPARE(quillon->applicationNetworkHarAvailable(), available);
}

void TestQuillonCore::openFileOpensOnlyPdf_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("opened");
    QTest::newRow("pdf") << "report.pdf" << true;
    // The ending is compared with its case, so "report.PDF" isn't opened.
    QTest::newRow("upper-case PDF") << "report.PDF" << false;
    QTest::newRow("other file") << "report.txt" << false;
}

void TestQuillonCore::openFileOpensOnlyPdf()
{
    QFETCH(QString, name);
    QFETCH(bool, opened);
    QuillonFixture fixture;
    QVERIFY(fixture.isValid());
    Quillon *quillon = fixture.create();
    // Notes the file addresses that would be opened, so the test can compare them.
    UrlOpenings openings(QStringLiteral("file"));
    // No such file is written in this test, so the name alone decides whether it is opened.
    const QString url = QUrl::fromLocalFile(fixture.acquisitionFolder() + '/' + name).toString();
    quillon->openFile(url);
    QCOMPARE(openings.opened, opened ? QList<QUrl>{QUrl(url)} : QList<QUrl>());
}

// A window given later takes the guard and loses its tool-window type; the
// action audit stays the one made for the first.
void TestQuillonCore::secondWindowInstallsNoSecondAudit()
{
    // Hands over two windows in turn and checks each time that the window type was changed and
    // that there is still a single audit.
    QuillonFixture fixture;
    QVERIFY(fixture.isValid());
    Quillon *quillon = fixture.create();
    // Counts the audit objects among the controller's direct children.
    const auto audits = [quillon] {
        int count = 0;
        for (QObject *child : quillon->children())
            count += dynamic_cast<UiActionAudit *>(child) ? 1 : 0;
        return count;
    };
    for (int round = 0; round < 2; ++round) {
        // A new window for each round. The first one is gone before the second is handed over, so
        // the controller has to manage with a window that was destroyed.
        QQuickWindow window;
        window.setFlags(Qt::Tool | Qt::FramelessWindowHint);
        window.create();
        quillon->setWindow(QVariant::fromValue(static_cast<QObject *>(&window)));
        // The mask picks the window type out of the flags. The change may come later than the
        // call, so it is waited for up to 5 seconds.
        QVERIFY(QTest::qWaitFor(
            [&window] { return (window.flags() & Qt::WindowType_Mask) == Qt::Window; }, 5000));
        // Only the type is replaced; the other flags the window was made with stay.
        QVERIFY(window.flags().testFlag(Qt::FramelessWindowHint));
        QCOMPARE(audits(), 1);
        QVERIFY(quillon->property("_actionAuditInstalled").toBool());
    }
    // Takes the window away again, so the two calls after it run with no window set and must
    // simply return.
    quillon->setWindow(QVariant());
    quillon->requestWindowUpdate();
    quillon->hideWindowFromTaskbar();
}

void TestQuillonCore::unopenableDatabaseFailsConstruction_data()
{
    QTest::addColumn<QuillonFixture::Kind>("kind");
    QTest::addColumn<QString>("reason");
    // The database is never written in this row, as prepareReview() isn't called.
    QTest::newRow("review without a database")
        << QuillonFixture::Kind::Review << "read-only acquisition database does not exist";
    QTest::newRow("acquisition over a folder") << QuillonFixture::Kind::Web << "";
}

// Nothing of the session is made: no chain of custody, no activity log.
void TestQuillonCore::unopenableDatabaseFailsConstruction()
{
    QFETCH(QuillonFixture::Kind, kind);
    QFETCH(QString, reason);
    QuillonFixture fixture(kind);
    QVERIFY(fixture.isValid());
    if (kind != QuillonFixture::Kind::Review)
        QVERIFY(QDir().mkpath(fixture.databasePath()));
    const QString prefix = QStringLiteral("Unable to initialize acquisition database: ");
    // The same failure is logged as well as thrown. The prefix is escaped so that it counts as
    // plain text in the pattern.
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QLatin1Char('^')
                                                           + QRegularExpression::escape(prefix)));
    const QString message = runtimeErrorOf([&fixture] { fixture.create(); });
    QVERIFY2(message.startsWith(prefix), qPrintable(message));
    // Some reason has to follow the prefix, also in the row that doesn't say which.
    QVERIFY(message.size() > prefix.size());
    QVERIFY(message.contains(reason));
    // The exception came out of the constructor, so the fixture has no controller.
    QVERIFY(!fixture.controller());
    QVERIFY(!QFileInfo::exists(fixture.storage()->ActivityFile()));
    QVERIFY(!QFileInfo::exists(fixture.storage()->ActivityHtmlFile()));
    // The review row may already have switched this off before it failed, and the setting outlives
    // the fixture.
    QGuiApplication::setQuitOnLastWindowClosed(true);
}

void TestQuillonCore::webStartFailures_data()
{
    QTest::addColumn<QUrl>("from");
    QTest::addColumn<QUrl>("to");
    QTest::addColumn<QString>("error");
    // The window's document is replaced by one that doesn't exist, so the window can't be created.
    QTest::newRow("no window") << QUrl("qrc:/WebAcquisitionWindow.qml")
                               << QUrl("qrc:/NoSuchWindow.qml")
                               << "Cannot initialize the web acquisition window";
    // The window loads this time, but the container sent in its place isn't attached to it. That
    // gives the second error.
    QTest::newRow("content not attached")
        << QUrl("qrc:/Container.qml") << QUrl("qrc:/DetachedContainer.qml")
        << "Cannot attach web acquisition content to the browser window";
}

void TestQuillonCore::webStartFailures()
{
    QFETCH(QUrl, from);
    QFETCH(QUrl, to);
    QFETCH(QString, error);
    // Declared before the fixture and so destroyed after it: the engine keeps only a pointer to
    // the interceptor and may use it for as long as it lives.
    DocumentRedirect redirect(from, to);
    QuillonFixture fixture;
    QVERIFY(fixture.isValid());
    // Has to be in place before open(), which loads the two documents.
    fixture.engine()->addUrlInterceptor(&redirect);
    // Announced for the missing window alone. In the other row the message doesn't come, and an
    // announced message that never arrives would fail the test.
    if (error.contains(QLatin1String("initialize")))
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral(
                                                "^Cannot create the web acquisition window")));
    // Creating the controller still succeeds; the error comes with open(), which loads the window
    // and the container.
    fixture.create();
    QCOMPARE(runtimeErrorOf([&fixture] { fixture.open(); }), error);
    // A controller whose start has failed must still be torn down in order.
    fixture.destroy();
}

ENGINE_TEST_MAIN(TestQuillonCore)
#include "tst_quilloncore.moc"
