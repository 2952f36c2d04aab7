#include "reviewwindowsession.h"

#include "enginetestsupport.h"
#include "logcapture.h"
#include "quickitemsearch.h"
#include "sessionloop.h"

#include "controller/quillon.h"
#include "foundation/systemvars.h"

#include <QGuiApplication>
#include <QImage>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QTimer>

namespace {

const QStringList Tabs{"summaryTabButton",      "timelineTabButton",    "evidencesTabButton",
                       "videoTabButton",        "screenshotsTabButton", "reportTabButton",
                       "cocTabButton",          "downloadsTabButton",   "resourcesTabButton",
                       "certificatesTabButton", "cookiesTabButton",     "emailsTabButton"};
const QStringList Pages{"acquisitionSummaryTab",
                        "acquisitionTimelineTab",
                        "evidenceBrowserPanel",
                        "videoTab",
                        "screenshotTab",
                        "reportTab",
                        "logsTab",
                        "downloadTab",
                        "resTab",
                        "tlsCertificateReviewTab",
                        "cookieReviewTab",
                        "emailTab"};
// The tabs every kind shows, SUMMARY to COC.
const QStringList Always = Tabs.mid(0, 7);

// A logo of one colour, as the start-up document gives it: bare Base64 of an SVG image.
const QColor LogoColour(0x20, 0xC0, 0x60);
const QByteArray LogoSvg = "<svg xmlns='http://www.w3.org/2000/svg' width='40' height='40'>"
                           "<rect width='40' height='40' fill='#20C060'/></svg>";


// The support popup open over the window; null when none is.
QObject *openSupport(QQuickWindow *window)
{
    for (QObject *child : window->findChildren<QObject *>())
        if (child->inherits("QQuickPopup") && child->property("opened").toBool()
            && child->property("title").toString() == QLatin1String("Open Support Ticket"))
            return child;
    return nullptr;
}

// Clicks the item once the session's loop runs, which the review's end quits (it may do so
// before the click returns); the loop's exit code, -1 when the item took no click.
int clickInSessionLoop(const ReviewWindowSession &review, const QString &objectName)
{
    QTimer::singleShot(0, [&review, objectName] {
        if (!review.click(objectName))
            QCoreApplication::exit(-1);
    });
    return runSessionLoop(30000);
}

} // namespace

Q_DECLARE_METATYPE(ReviewedAcquisition)

// The review window of the program over the real controller: its tabs by the acquisition's
// kind and records, its header, logo and SUPPORT, and the three ways a review ends.
class TestReviewWindowRail : public QObject
{
    Q_OBJECT

private slots:
    void cleanupTestCase();

    void railFollowsTheAcquisition_data();
    void railFollowsTheAcquisition();
    void headerShowsTheAcquisition();
    void frameFollowsTheWindowState();
    void supportIsANewPopupEachTimeAndHiddenForViewers();
    void exitIsRefusedWhileBusyThenEnds();
    void closingClosesThePromptsFirstThenEnds();
};

void TestReviewWindowRail::cleanupTestCase()
{
    QGuiApplication::setQuitOnLastWindowClosed(true);
}

void TestReviewWindowRail::railFollowsTheAcquisition_data()
{
    QTest::addColumn<ReviewedAcquisition>("acquisition");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QString>("clicked");

    const QStringList withTraffic = Always
                                    + QStringList{"downloadsTabButton", "resourcesTabButton"};
    QTest::newRow("web, nothing recorded")
        << ReviewedAcquisition{} << withTraffic << "resourcesTabButton";
    QTest::newRow("web, certificates collected")
        << ReviewedAcquisition{0, true} << withTraffic + QStringList{"certificatesTabButton"}
        << "certificatesTabButton";
    QTest::newRow("web, certificate artifact only")
        << ReviewedAcquisition{0, false, false, false, true}
        << withTraffic + QStringList{"certificatesTabButton"} << "certificatesTabButton";
    QTest::newRow("web, deep cookies collected")
        << ReviewedAcquisition{0, false, true} << withTraffic + QStringList{"cookiesTabButton"}
        << "cookiesTabButton";
    QTest::newRow("web, cookie artifact only")
        << ReviewedAcquisition{0, false, false, true}
        << withTraffic + QStringList{"cookiesTabButton"} << "cookiesTabButton";
    QTest::newRow("web, everything")
        << ReviewedAcquisition{0, true, true, true, true}
        << withTraffic + QStringList{"certificatesTabButton", "cookiesTabButton"}
        << "cookiesTabButton";
    QTest::newRow("mobile") << ReviewedAcquisition{1, true, true} << withTraffic
                            << "downloadsTabButton";
    // EMAILS after the hidden CERTIFICATES and COOKIES shows the mail page, not theirs.
    QTest::newRow("mail") << ReviewedAcquisition{2, true, true}
                          << withTraffic + QStringList{"emailsTabButton"} << "emailsTabButton";
    // COC keeps its page with the later tabs hidden.
    QTest::newRow("screen") << ReviewedAcquisition{3, true, true, true, true} << Always
                            << "cocTabButton";
}

// Shown tabs are 85 wide, hidden ones none and not clickable; a click on a tab shows the
// page of its own place, whatever is hidden before it.
void TestReviewWindowRail::railFollowsTheAcquisition()
{
    QFETCH(ReviewedAcquisition, acquisition);
    QFETCH(QStringList, shown);
    QFETCH(QString, clicked);
    ReviewWindowSession review(acquisition);
    QVERIFY(review.isPrepared());
    QVERIFY(review.open());

    QStringList widths;
    for (const QString &tab : Tabs) {
        QQuickItem *button = review.item(tab);
        QVERIFY2(button, qPrintable(tab));
        QCOMPARE(button->property("font").value<QFont>().pointSizeF(), 7.5);
        widths << tab + "=" + QString::number(button->width());
    }
    QStringList expected;
    for (const QString &tab : Tabs)
        expected << tab + "=" + (shown.contains(tab) ? "85" : "0");
    QCOMPARE(widths, expected);
    for (const QString &tab : Tabs)
        if (!shown.contains(tab))
            QVERIFY(!review.click(tab));

    QQuickItem *pages = review.item("reviewPages");
    QVERIFY(pages);
    QCOMPARE(pages->property("currentIndex").toInt(), 0);
    QVERIFY(review.item(Pages.at(0))->isVisible());
    QVERIFY(review.click(clicked));
    const int index = Tabs.indexOf(clicked);
    QTRY_COMPARE(pages->property("currentIndex").toInt(), index);
    for (int page = 0; page < Pages.size(); ++page)
        QCOMPARE(review.item(Pages.at(page))->isVisible(), page == index);
}

// The acquisition's id, times and investigator, and the logo of the start-up document.
void TestReviewWindowRail::headerShowsTheAcquisition()
{
    SystemVars::readIcon(SystemVars::GetInstance()->appLogo,
                         QString::fromLatin1(LogoSvg.toBase64()));
    ReviewWindowSession review;
    QVERIFY(review.isPrepared());
    Quillon *quillon = review.open();
    QVERIFY(quillon);

    QStringList texts;
    for (const char *name : {"reviewAcquisitionIdLabel", "reviewAcquisitionId",
                             "reviewTimestampLabel", "reviewUserLabel", "reviewUser"})
        texts << review.item(QString::fromLatin1(name))->property("text").toString();
    QCOMPARE(texts, (QStringList{"ACQ ID: ", QString::fromLatin1(QuillonFixture::AcquisitionId),
                                 "ACQ TIME STAMP:", "USER: ", "Ada Lovelace"}));
    const QString timestamp =
        review.fixture().engine()->rootContext()->contextProperty("timestamp").toString();
    QVERIFY(timestamp.startsWith("Start: "));
    QCOMPARE(review.item("reviewTimestamp")->property("text").toString(), timestamp);

    QQuickItem *logo = review.item("logo");
    QVERIFY(logo);
    QTRY_COMPARE(logo->property("status").toInt(), 1); // Image.Ready
    const QImage frame = review.window()->grabWindow();
    const QPointF centre = logo->mapToScene(QPointF(logo->width() / 2, logo->height() / 2));
    QCOMPARE(frame.pixelColor(centre.toPoint()), LogoColour);
    SystemVars::GetInstance()->appLogo = {};
}

// Maximised, the window has square corners, no border or mask and no resize zones; restored,
// all of them come back. (The window manager's part is tst_reviewprogram's.)
void TestReviewWindowRail::frameFollowsTheWindowState()
{
    ReviewWindowSession review;
    QVERIFY(review.isPrepared());
    QVERIFY(review.open());
    QQuickWindow *window = review.window();
    QQuickItem *background = review.item("reviewWindowBackground");
    QQuickItem *resizeArea = review.item("reviewResizeArea");
    QVERIFY(background && resizeArea);
    const auto frame = [&] {
        return QStringList{
            QString::number(window->property("reviewFrameRadius").toInt()),
            QString::number(background->property("radius").toReal()),
            QString::number(
                background->property("border").value<QObject *>()->property("width").toReal()),
            background->property("layer").value<QObject *>()->property("enabled").toBool()
                ? "mask"
                : "no mask",
            resizeArea->isVisible() ? "zones" : "no zones"};
    };
    QCOMPARE(frame(), (QStringList{"14", "14", "1", "mask", "zones"}));
    window->showMaximized();
    QTRY_COMPARE(window->visibility(), QWindow::Maximized);
    QTRY_COMPARE(frame(), (QStringList{"0", "0", "0", "no mask", "no zones"}));
    window->showNormal();
    QTRY_COMPARE(window->visibility(), QWindow::Windowed);
    QTRY_COMPARE(frame(), (QStringList{"14", "14", "1", "mask", "zones"}));
}

void TestReviewWindowRail::supportIsANewPopupEachTimeAndHiddenForViewers()
{
    ReviewWindowSession review;
    QVERIFY(review.isPrepared());
    QVERIFY(review.open());
    QQuickWindow *window = review.window();

    // A closed popup is destroyed, so the next click can only show a new one.
    for (int round = 0; round < 2; ++round) {
        QVERIFY(review.click("supportButton"));
        QObject *popup = nullptr;
        QTRY_VERIFY((popup = openSupport(window)) != nullptr);
        QPointer<QObject> held(popup);
        QMetaObject::invokeMethod(popup, "close");
        QTRY_VERIFY(held.isNull());
    }

    review.fixture().engine()->rootContext()->setContextProperty("ZKQ_VIEWER", true);
    QTRY_VERIFY(!review.item("supportSlot")->isVisible());
    QVERIFY(review.item("stopButton")->isVisible());
}

// EXIT takes no click while the controller is busy; afterwards one ends the review with 0.
void TestReviewWindowRail::exitIsRefusedWhileBusyThenEnds()
{
    ReviewWindowSession review;
    QVERIFY(review.isPrepared());
    Quillon *quillon = review.open();
    QVERIFY(quillon);

    quillon->setIsBusy(true);
    QTRY_VERIFY(!review.item("stopButton")->isEnabled());
    LogCapture log;
    QVERIFY(review.click("stopButton"));
    // An end request is logged at once.
    QCOMPARE(log.messagesContaining("acquisition_end_requested"), QStringList());

    quillon->setIsBusy(false);
    QTRY_VERIFY(review.item("stopButton")->isEnabled());
    QCOMPARE(clickInSessionLoop(review, "stopButton"), 0);
}

// Closing the window first closes an open password prompt and failure message, then the
// window closes and the review ends as EXIT ends it.
void TestReviewWindowRail::closingClosesThePromptsFirstThenEnds()
{
    ReviewWindowSession review;
    QVERIFY(review.isPrepared());
    QVERIFY(review.open());
    QObject *prompt = review.object("secureDownloadPassword");
    QObject *message = review.object("secureDownloadExportMessage");
    QVERIFY(prompt && message);
    QMetaObject::invokeMethod(prompt, "openForFile", Q_ARG(QVariant, "/somewhere/file.7z"));
    QMetaObject::invokeMethod(message, "open");
    QTRY_VERIFY(prompt->property("opened").toBool() && message->property("opened").toBool());
    bool closedFirst = false;
    QObject::connect(review.window(), &QWindow::visibleChanged, prompt, [&](bool visible) {
        closedFirst = !visible && !prompt->property("visible").toBool()
                      && !message->property("visible").toBool();
    });

    // The modal prompt keeps the pointer from the header: the window's close, which the
    // header's button calls, as a window manager's close request reaches it.
    QTimer::singleShot(0, review.window(), &QWindow::close);
    QCOMPARE(runSessionLoop(30000), 0);
    QVERIFY(closedFirst);
    QCOMPARE(prompt->property("sourcePath").toString(), QString());
}

ENGINE_WIDGETS_TEST_MAIN(TestReviewWindowRail)

#include "tst_reviewwindowrail.moc"
