/*
 * Clicks through the RESOURCES, CERTIFICATES and COOKIES pages of a review window and compares
 * what the QML items show with the state of the controller's models. Each test describes the
 * artifacts in a ReviewedAcquisition, builds a ReviewWindowSession from it, checks isPrepared()
 * and then calls open(), whose Quillon gives access to the models. Items are found by object name,
 * so renaming one in QML breaks the lookup here. The QTRY macros poll where the window may need
 * time to react; a plain QCOMPARE or QVERIFY stands for something that must hold at that very
 * moment.
 */
#include "reviewwindowsession.h"

#include "enginetestsupport.h"
#include "windowgrab.h"

#include "controller/quillon.h"
#include "review/models/cookiereviewmodel.h"
#include "review/models/tlscertificatereviewmodel.h"
#include "traffic/har/harreviewmodel.h"
#include "traffic/interception/tableviewmodel.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

namespace {

// TEST_ARTIFACTS has to be defined by the build as a quoted string, because QStringLiteral needs a
// literal.
const QString ArtifactFolder = QStringLiteral(TEST_ARTIFACTS);

// 2026-12-17 09:01:00 UTC, the minute the fixture's acquisition is named after.
constexpr qint64 FirstCapture = 1797498060000;

// Only the second exchange contains the text "style", so a search for it takes the captured list
// from two rows to one. oneSearchFiltersBoth() depends on that.
QList<CapturedExchange> twoExchanges()
{
    const QString ok = QStringLiteral("HTTP/1.1 200 OK\r\nContent-Type: text/html");
    return {{QStringLiteral("https://rr.test/page"), QStringLiteral("GET"),
             QStringLiteral("Host: rr.test"), ok, QStringLiteral("text/html"), "<p>page</p>",
             FirstCapture},
            {QStringLiteral("https://rr.test/style.css"), QStringLiteral("GET"),
             QStringLiteral("Host: rr.test"), ok, QStringLiteral("text/css"), "p {}",
             FirstCapture + 1000}};
}

// Asking for a HAR and having its file are separate flags, because a HAR can be asked for and
// still be missing: webAcquisition(false, true, false) describes exactly that.
ReviewedAcquisition webAcquisition(bool rr, bool harRequested, bool harFile)
{
    ReviewedAcquisition acquisition;
    acquisition.applicationHarRequested = harRequested;
    acquisition.applicationHar = harFile;
    if (rr)
        acquisition.capturedExchanges = twoExchanges();
    return acquisition;
}

// Counts the loads of the model that start.
class LoadCount
{
public:
    // loadingChanged fires at both ends of a load, so the handler looks at loading() and counts
    // only the change to true: one complete load adds 1, not 2. A load begun before construction
    // is not counted, so create the counter before the action under test.
    explicit LoadCount(HarReviewModel *model)
    {
        QObject::connect(model, &HarReviewModel::loadingChanged, &m_context, [this, model] {
            if (model->loading())
                ++m_count;
        });
    }
    int count() const { return m_count; }

private:
    // Context of the connection: when it is destroyed Qt disconnects the lambda, which holds a raw
    // this. Being a QObject, it also makes LoadCount impossible to copy, so that this stays right.
    QObject m_context;
    int m_count = 0;
};

} // namespace

// The RESOURCES page of the program's review window over the real controller: which source
// it shows, when it reads the acquisition's HAR, its one search text; and the CERTIFICATES and
// COOKIES pages over the controller's review models.
class TestReviewWindowResources : public QObject
{
    Q_OBJECT

private slots:
    void pageFollowsTheSources_data();
    void pageFollowsTheSources();
    void harReadOnceWhenFirstSeen();
    void oneSearchFiltersBoth();
    void certificatesAndCookiesFillTheirPages();

private:
    static QQuickItem *page(const ReviewWindowSession &review)
    {
        return review.item(QStringLiteral("resTab"));
    }
};

void TestReviewWindowResources::pageFollowsTheSources_data()
{
    QTest::addColumn<bool>("rr");
    QTest::addColumn<bool>("harRequested");
    QTest::addColumn<bool>("harFile");
    QTest::addColumn<bool>("titleRow");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("selector");
    // Index in resourceStack: 0 is the raw viewer of the captured exchanges, 1 the HAR view.
    QTest::addColumn<int>("shown");
    QTest::addColumn<bool>("search"); // enabled
    const QString plain = QStringLiteral("Network resource view");
    const QString rr = QStringLiteral("Network resource view (RR)");
    const QString har = QStringLiteral("Network resource view (HAR)");
    // The HAR counts as a source by its file alone, whether or not it was asked for. With both
    // sources the title names neither, the selector appears and the captured exchanges come first.
    QTest::newRow("both") << true << false << true << true << plain << true << 0 << true;
    QTest::newRow("captured, HAR asked but missing")
        << true << true << false << true << rr << false << 0 << true;
    QTest::newRow("captured only") << true << false << false << true << rr << false << 0 << true;
    QTest::newRow("HAR only") << false << false << true << true << har << false << 1 << true;
    // The only row where the search field is visible yet disabled: the title row is there, but the
    // HAR view has nothing to search.
    QTest::newRow("HAR asked but missing")
        << false << true << false << true << plain << false << 1 << false;
    QTest::newRow("neither") << false << false << false << false << QString() << false << 0
                             << false;
}

void TestReviewWindowResources::pageFollowsTheSources()
{
    QFETCH(bool, rr);
    QFETCH(bool, harRequested);
    QFETCH(bool, harFile);
    QFETCH(bool, titleRow);
    QFETCH(QString, title);
    QFETCH(bool, selector);
    QFETCH(int, shown);
    QFETCH(bool, search);
    ReviewWindowSession review(webAcquisition(rr, harRequested, harFile));
    QVERIFY(review.isPrepared());
    Quillon *quillon = review.open();
    QVERIFY(quillon);
    HarReviewModel *har = quillon->harReviewModel();
    // Taken before the page is shown, so that whatever the model has loaded at the end of the test
    // is the page's doing.
    QVERIFY(!har->loading() && !har->loaded());
    QVERIFY(review.click(QStringLiteral("resourcesTabButton")));
    QTRY_VERIFY(page(review)->isVisible());

    QCOMPARE(review.item(QStringLiteral("resourceTitleRow"))->isVisible(), titleRow);
    // A hidden row's title is not compared, which is why the "neither" row can give an empty one.
    if (titleRow)
        QCOMPARE(review.item(QStringLiteral("resourceViewTitle"))->property("text").toString(),
                 title);
    QCOMPARE(review.item(QStringLiteral("resourceViewSelector"))->isVisible(), selector);
    QCOMPARE(review.item(QStringLiteral("resourceStack"))->property("currentIndex").toInt(),
             shown);
    QCOMPARE(review.item(QStringLiteral("resourceSearch"))->isVisible(), titleRow);
    QCOMPARE(review.item(QStringLiteral("resourceSearch"))->isEnabled(), search);
    QQuickItem *rrRaw = review.item(QStringLiteral("rrRaw"));
    // QQuickItem::isVisible() is false as well when a parent is hidden, so this also tells which
    // page of the stack is in front.
    QCOMPARE(rrRaw->isVisible(), shown == 0);
    if (shown == 0) {
        // The raw viewer over the captured rows, or over none.
        QCOMPARE(quillon->rrModel()->rowCountReal(), rr ? 2 : 0);
        // The viewer fills the page's whole width and all the height under the 35 px title row.
        // Without that row it takes the full height.
        QCOMPARE(rrRaw->size(), page(review)->size() - QSizeF(0, titleRow ? 35 : 0));
    } else {
        // With a missing file this passes at once or as soon as the attempt ends; loaded() then
        // has to be false.
        QTRY_VERIFY(!har->loading());
        QCOMPARE(har->loaded(), harFile);
        const QString empty =
            review.item(QStringLiteral("emptyStateText"))->property("text").toString();
        // One comparison covers both cases. With a file, either no message is set or there are
        // rows, so the left side is true. Without one, the message is set and no row is visible,
        // so it is false, as harFile is.
        QCOMPARE(empty.isEmpty() || har->visibleRequestCount() > 0, harFile);
        if (!harFile)
            QCOMPARE(empty, QStringLiteral("HAR is not available"));
    }
    QVERIFY(!har->loading());
    // In the "both" row the file exists but shown is 0, so the model must still be unloaded here.
    QCOMPARE(har->loaded(), shown == 1 && harFile);
}

// Not at the window's making, nor while RR shows: the first time HAR is chosen, and only then.
void TestReviewWindowResources::harReadOnceWhenFirstSeen()
{
    ReviewWindowSession review(webAcquisition(true, true, true));
    QVERIFY(review.isPrepared());
    Quillon *quillon = review.open();
    QVERIFY(quillon);
    HarReviewModel *har = quillon->harReviewModel();
    // Connected after open() and before the first click, so it sees each load that the page itself
    // starts.
    const LoadCount loads(har);
    QVERIFY(review.click(QStringLiteral("resourcesTabButton")));
    QTRY_VERIFY(review.item(QStringLiteral("rrRaw"))->isVisible());
    QCOMPARE(loads.count(), 0);
    QVERIFY(saveDrawnWindowGrab(review.window(), ArtifactFolder, QStringLiteral("resources-rr")));
    // The table's rounded frame is a mask layer, which the offscreen window's grab leaves out.
    QVERIFY(saveItemGrab(review.item(QStringLiteral("rrTable")), ArtifactFolder,
                         QStringLiteral("resources-rr-table")));
    QVERIFY(review.click(QStringLiteral("resourceViewHAR")));
    QTRY_VERIFY(review.item(QStringLiteral("harReview"))->isVisible());
    // Not polled: the load must have started by the time the HAR view is visible. Only its end is
    // waited for, on the next line.
    QCOMPARE(loads.count(), 1);
    QTRY_VERIFY(har->loaded());
    QCOMPARE(har->visibleRequestCount(), 2);
    QVERIFY(saveDrawnWindowGrab(review.window(), ArtifactFolder, QStringLiteral("resources-har")));
    QVERIFY(review.click(QStringLiteral("resourceViewRR")));
    QTRY_VERIFY(review.item(QStringLiteral("rrRaw"))->isVisible());
    QVERIFY(review.click(QStringLiteral("resourceViewHAR")));
    QTRY_VERIFY(review.item(QStringLiteral("harReview"))->isVisible());
    // Another tab and back keeps the choice, and reads nothing again.
    QVERIFY(review.click(QStringLiteral("summaryTabButton")));
    QTRY_VERIFY(!page(review)->isVisible());
    QVERIFY(review.click(QStringLiteral("resourcesTabButton")));
    QTRY_VERIFY(review.item(QStringLiteral("harReview"))->isVisible());
    // The HAR view has come into sight twice more, once through the selector and once through the
    // tab, and the count is still 1.
    QCOMPARE(loads.count(), 1);
    QVERIFY(har->loaded());
}

// Text typed while RR shows filters the HAR list too, each after its pause.
void TestReviewWindowResources::oneSearchFiltersBoth()
{
    ReviewWindowSession review(webAcquisition(true, false, true));
    QVERIFY(review.isPrepared());
    Quillon *quillon = review.open();
    QVERIFY(quillon);
    QVERIFY(review.click(QStringLiteral("resourcesTabButton")));
    QTRY_VERIFY(review.item(QStringLiteral("rrRaw"))->isVisible());
    QVERIFY(review.click(QStringLiteral("resourceSearch")));
    // Keys sent to the window go to the item with active focus, so typing before the field has it
    // would lose letters.
    QTRY_VERIFY(review.item(QStringLiteral("resourceSearch"))->hasActiveFocus());
    for (const char key : QByteArrayLiteral("style"))
        QTest::keyClick(review.window(), key);
    // The filter may lag behind the typing, so it is polled until it holds the whole word.
    QTRY_COMPARE(quillon->rrModel()->filter(), QStringLiteral("style"));
    QTRY_COMPARE(quillon->rrModel()->rowCountReal(), 1);
    QVERIFY(review.click(QStringLiteral("resourceViewHAR")));
    HarReviewModel *har = quillon->harReviewModel();
    QTRY_VERIFY(har->loaded());
    // The word was typed before the HAR was first shown, and must reach this model without being
    // typed again.
    QTRY_COMPARE(har->filter(), QStringLiteral("style"));
    QTRY_COMPARE(har->visibleRequestCount(), 1);
    // Row 0 is counted among the visible requests. The host har.test, unlike rr.test of the
    // captured exchanges, shows that the row comes from the HAR.
    QCOMPARE(har->get(0).value(QStringLiteral("url")).toString(),
             QStringLiteral("https://har.test/style.css"));
}

// Both pages follow one pattern, so a single loop checks them: click the tab, wait for the page
// item, then examine the panel inside it.
void TestReviewWindowResources::certificatesAndCookiesFillTheirPages()
{
    ReviewedAcquisition acquisition;
    acquisition.doCertificates = true;
    acquisition.doDeepCookiesCollection = true;
    acquisition.cookieArtifact = true;
    acquisition.certificateArtifact = true;
    ReviewWindowSession review(acquisition);
    QVERIFY(review.isPrepared());
    Quillon *quillon = review.open();
    QVERIFY(quillon);
    // The models are held as QObject pointers, so that two different classes fit one list and can
    // be compared with the panel's property.
    const QList<std::tuple<QString, QString, QObject *>> pages{
        {QStringLiteral("certificatesTabButton"), QStringLiteral("tlsCertificateReviewTab"),
         quillon->tlsCertificateReviewModel()},
        {QStringLiteral("cookiesTabButton"), QStringLiteral("cookieReviewTab"),
         quillon->cookieReviewModel()}};
    for (const auto &[tab, name, model] : pages) {
        QVERIFY2(review.click(tab), qPrintable(tab));
        QQuickItem *shown = review.item(name);
        QTRY_VERIFY(shown->isVisible());
        const QList<QQuickItem *> children = shown->childItems();
        // Must come before children.first(), which needs a list that is not empty.
        QCOMPARE(children.size(), 1);
        QQuickItem *panel = children.first();
        // Compares pointers: the panel has to show the controller's own model, not another one
        // with equal contents.
        QCOMPARE(panel->property("reviewModel").value<QObject *>(), model);
        QTRY_COMPARE(panel->size(), shown->size());
        // Two sizes of 0 x 0 would also be equal, so the comparison above proves a filled page
        // only together with this check.
        QVERIFY(shown->width() > 0 && shown->height() > 0);
        QVERIFY(model->property("artifactExists").toBool());
        QVERIFY(saveDrawnWindowGrab(review.window(), ArtifactFolder, name));
    }
}

// The class with Q_OBJECT is declared in a .cpp, so its moc output has to be included after it.
ENGINE_WIDGETS_TEST_MAIN(TestReviewWindowResources)

#include "tst_reviewwindowresources.moc"
