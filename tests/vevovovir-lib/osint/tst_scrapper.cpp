#include "enginetestsupport.h"
#include "scrapperprobe.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QtTest>

using List = ScrapperProbe::List;

// The scraper object as the controller and the acquisition window drive it:
// published to QML, given its hidden web view, its collections filled once
// per contact and cleared or discarded.
class tst_Scrapper : public QObject
{
    Q_OBJECT

private slots:
    void newScraperIsEmpty();
    void contactAddedOnce();
    void discardForgetsTheEvidence();
    void hiddenViewFromQml();
    void unusableViewUnregisters_data();
    void unusableViewUnregisters();
};

namespace {

const QList<List> AllLists = {List::TelegramSubscribers, List::InstagramFollowers,
                              List::FacebookFriends, List::FacebookGroups, List::FacebookLikes};

// As the acquisition window declares it: a view behind everything that
// registers itself once complete.
const char *const WindowQml = R"(
import QtQuick
import QtWebEngine
Item {
    width: 320
    height: 240
    WebEngineView {
        id: webViewSocialScrapper
        anchors.fill: parent
        z: -1
        Component.onCompleted: scrapper.initScrapperBrowser(webViewSocialScrapper)
    }
}
)";

void verifyCollectionEmpty(Scrapper &scrapper)
{
    for (const List list : AllLists) {
        const Scrapper::data &data = ScrapperProbe::list(scrapper, list);
        QVERIFY(data.rows.isEmpty());
        QVERIFY(data.ids.isEmpty());
        QVERIFY(data.header.isEmpty());
    }
    QVERIFY(ScrapperProbe::posts(scrapper).isEmpty());
    QVERIFY(!ScrapperProbe::hasLast(scrapper));
    QVERIFY(ScrapperProbe::lastHtml(scrapper).isEmpty());
    QVERIFY(ScrapperProbe::lastUrl(scrapper).isEmpty());
}

} // namespace

void tst_Scrapper::newScraperIsEmpty()
{
    Scrapper scrapper;
    verifyCollectionEmpty(scrapper);
    QVERIFY(ScrapperProbe::outputBase(scrapper).isEmpty());
    QVERIFY(!ScrapperProbe::hasRequest(scrapper));
    QVERIFY(!ScrapperProbe::hiddenView(scrapper));
    QVERIFY(!ScrapperProbe::hasNetworkGetter(scrapper));
}

void tst_Scrapper::contactAddedOnce()
{
    Scrapper scrapper;
    Scrapper::data &friends = ScrapperProbe::list(scrapper, List::FacebookFriends);
    QVERIFY(friends.add(QStringLiteral("ann"), {QStringLiteral("first")}));
    QVERIFY(!friends.add(QStringLiteral("ann"), {QStringLiteral("second")}));
    // A contact without identifier is taken once, like any other.
    QVERIFY(friends.add(QString(), {QStringLiteral("nameless")}));
    QVERIFY(!friends.add(QString(), {QStringLiteral("nameless again")}));
    QCOMPARE(friends.rows, (QList<QStringList>{{"first"}, {"nameless"}}));
    QCOMPARE(friends.ids, (QSet<QString>{"ann", QString()}));
    // Lists are apart: the same person may be in each.
    QVERIFY(ScrapperProbe::list(scrapper, List::FacebookLikes).add("ann", {"like"}));
}

void tst_Scrapper::discardForgetsTheEvidence()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    Scrapper scrapper;
    scrapper.dump(QString(), QString(), dir.filePath(QStringLiteral("E-1UTC")));
    QCOMPARE(ScrapperProbe::outputBase(scrapper), dir.filePath(QStringLiteral("E-1UTC")));
    for (const List list : AllLists) {
        Scrapper::data &data = ScrapperProbe::list(scrapper, list);
        data.header = QStringLiteral("counter,href,id,name");
        data.add(QStringLiteral("id"), {QStringLiteral("row")});
    }
    ScrapperProbe::posts(scrapper).insert(QStringLiteral("k"), SocialPost::data{});
    ScrapperProbe::setLast(scrapper, QStringLiteral("<html>"), QStringLiteral("https://x/"));
    scrapper.setNetworkGetter([](const QUrl &) { return QByteArray(); });
    EngineTestSupport::View view;
    scrapper.initScrapperBrowser(QVariant::fromValue(view.item()));

    scrapper.discardScrap();

    verifyCollectionEmpty(scrapper);
    QVERIFY(ScrapperProbe::outputBase(scrapper).isEmpty());
    // What belongs to the window and the caller stays.
    QCOMPARE(ScrapperProbe::hiddenView(scrapper), view.item());
    QVERIFY(ScrapperProbe::hasNetworkGetter(scrapper));
}

void tst_Scrapper::hiddenViewFromQml()
{
    Scrapper scrapper;
    QQmlEngine engine;
    engine.rootContext()->setContextProperty(QStringLiteral("scrapper"), &scrapper);
    QQmlComponent component(&engine);
    component.setData(WindowQml, QUrl(QStringLiteral("qrc:/tst_scrapper/Window.qml")));
    std::unique_ptr<QObject> window(component.create());
    QVERIFY2(window, qPrintable(component.errorString()));
    auto *view = window->findChild<QQuickWebEngineView *>();
    QVERIFY(view);
    QCOMPARE(ScrapperProbe::hiddenView(scrapper), view);

    // The scraper only observes the view: destroying it leaves nothing dangling.
    delete view;
    QVERIFY(!ScrapperProbe::hiddenView(scrapper));
}

void tst_Scrapper::unusableViewUnregisters_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("warns");

    QTest::newRow("null variant") << QVariant() << false;
    QTest::newRow("null object") << QVariant::fromValue<QObject *>(nullptr) << false;
    QTest::newRow("no object") << QVariant(42) << false;
    QTest::newRow("text") << QVariant(QStringLiteral("webViewSocialScrapper")) << false;
    // An object, but not a web view: the hidden loader could not drive it.
    QTest::newRow("other object") << QVariant::fromValue<QObject *>(this) << true;
}

void tst_Scrapper::unusableViewUnregisters()
{
    QFETCH(QVariant, value);
    QFETCH(bool, warns);

    Scrapper scrapper;
    EngineTestSupport::View view;
    scrapper.initScrapperBrowser(QVariant::fromValue(view.item()));
    QCOMPARE(ScrapperProbe::hiddenView(scrapper), view.item());
    if (warns)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("not a web view")));
    scrapper.initScrapperBrowser(value);
    QVERIFY(!ScrapperProbe::hiddenView(scrapper));
}

ENGINE_TEST_MAIN(tst_Scrapper)
#include "tst_scrapper.moc"
