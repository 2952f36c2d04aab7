/*
 * Checks the capture engine from three sides: how it reads its two settings files, how its
 * property setters signal, and how it works with the web views handed to it. Each test builds its
 * own engine, mostly through CaptureHarness, so no state passes from one test to the next. Tests
 * that need a page serve it from a LocalHttpServer, load it into the left view, attach that view
 * to the engine and then read the results back by running scripts in the page. Such scripts run
 * either in the page's own JavaScript world, number 0, or by default in a separate one, and
 * several checks depend on that difference.
 */
#include "capture/vevovovir.h"

#include "capture/domainsettings.h"
#include "capture/expandersettings.h"
#include "capture/workflow.h"
#include "captureharness.h"
#include "enginetestsupport.h"
#include "localhttpserver.h"
#include "logcapture.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The inline handlers leave a data-clicked attribute on what was clicked, so a test can count real
// clicks in the document. The three controls differ in one respect each: the second has the class
// but not the text, the third has the text but not the class.
const QByteArray ExpanderPage = R"(<!DOCTYPE html><html><body>
<span class="more" onclick="this.dataset.clicked=1">View more comments</span>
<span class="more" onclick="this.dataset.clicked=1">Hide</span>
<span class="other" onclick="this.dataset.clicked=1">View more replies</span>
<div style="height:3000px"></div></body></html>)";

// A file that can't be opened yields the same empty array as an empty file, so a wrong name shows
// up only as failing expectations in the tests that use the data.
QByteArray testData(const QString &name)
{
    QFile file(QStringLiteral(TESTDATA_DIR "/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Settings of several domains and the user's expander file.
CaptureHarness::Files settingsFiles()
{
    // The order matters: the domain settings come first, the user's expander file second.
    return {testData(QStringLiteral("domains_settings.json")),
            testData(QStringLiteral("osint.user.json"))};
}

// Controls whose text holds what breaks a regular expression literal or a
// script: a slash, a line end, quotes, a script end tag, a line separator.
const QByteArray HostileTextPage = R"(<!DOCTYPE html><html><body>
<span id="slash">a/b</span>
<span id="lineend">line
end</span>
<span id="quotes">say "hi" it's</span>
<span id="scriptend">&lt;/script&gt;</span>
<span id="separator">x&#x2028;y</span>
<span id="more">View more</span>
<span id="hide">Hide</span>
</body></html>)";

// A generic expander whose pass answers the ids of the controls it clicked.
const char IdReportingExpander[] = R"(var preload = %1; var regexPreBegin = %2;
var regexPreEnd = %3; var regexComments = %4; var tag = '%5';
function expandElements(elements, regex, analyseChildren) {
    var clicked = [];
    for (var i = 0; i < elements.length; ++i) {
        regex.lastIndex = 0;
        if (regex.test(elements[i].textContent))
            clicked.push(elements[i].id);
    }
    return clicked;
}
)";

// Builds a domain settings document with one domain whose generic expander uses the given patterns
// and tag. Building it through QJsonDocument rather than by joining strings escapes quotes and
// line ends, so a pattern such as say "hi" reaches the engine's parser unchanged.
QByteArray genericSettingsFor(const QStringList &patterns, const QString &tag)
{
    const QJsonObject generic{{QStringLiteral("tag"), tag},
                              {QStringLiteral("regex"), QJsonArray::fromStringList(patterns)}};
    // The key is the host under which the test page is loaded; with another host here the engine
    // would find no settings for the page and the expander would not be set up.
    const QJsonObject domain{
        {QStringLiteral("127.0.0.1"),
         QJsonObject{{QStringLiteral("expander"),
                      QJsonObject{{QStringLiteral("generic"), generic}}}}}};
    // The script template stands once at the top level, while the domain holds only the values to
    // put into it. The domains form an array of objects, each keyed by host.
    const QJsonObject document{
        {QStringLiteral("generic.expander"),
         QJsonObject{{QStringLiteral("script"), QString::fromUtf8(IdReportingExpander)}}},
        {QStringLiteral("domains"), QJsonArray{domain}}};
    return QJsonDocument(document).toJson();
}

// Gives null both when the engine has no settings for the URL and when the object is of another
// type, so callers check the result before using it.
DomainSettings *settingsOf(Vevovovir *engine, const QString &url)
{
    return qobject_cast<DomainSettings *>(engine->getDomainSettings(url));
}

} // namespace

class TestVevovovir : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test takes a slot ending in _data as the source of rows for the slot of the same name,
    // and runs that test once per row.
    void unusableSettingsGiveDefaults_data();
    void unusableSettingsGiveDefaults();
    void unreadableSettingsGiveDefaults();
    void laterEntryWinsAndUserEntriesFillIn();
    void webApplications();
    void downloadAndExpanderFlags();
    void changeOnlySettersEmitOnChange();
    void alwaysEmittingSetters();
    void rendererCrashSetsTheEndStatus();
    void viewsAreOptional();
    void viewClosedDuringCaptureReadsAsNull();
    void channelReachesTheEngineFromThePage();
    void staleChannelObjectIsReplaced();
    void scriptsAtCaptureStart();
    void scriptsWithoutSettingsOnlyReset();
    void expanderPatternsStayValues_data();
    void expanderPatternsStayValues();
    void beforeShotScriptRunsInThePageWorld();
};

void TestVevovovir::unusableSettingsGiveDefaults_data()
{
    QTest::addColumn<QByteArray>("content");
    // A null array, while the next row is empty but not null; isNull() tells them apart, isEmpty()
    // doesn't.
    QTest::newRow("missing") << QByteArray();
    QTest::newRow("empty") << QByteArray("");
    QTest::newRow("not JSON") << QByteArray("{\"domains\": [ {\"a.org\": ");
    QTest::newRow("top level array") << QByteArray(R"([{"a.org": {}}])");
    QTest::newRow("domains not an array") << QByteArray(R"({"domains": {"a.org": {}}})");
    // Valid JSON whose containers have the right shape but whose members don't: the array mixes a
    // number, a string, null, an array and an empty object, and the expander is an array instead
    // of an object.
    QTest::newRow("entries of other types")
        << QByteArray(R"({"domains": [1, "a.org", null, [], {}],
                          "generic.expander": ["x"]})");
    // The length is given because the data starts with a zero byte; without it the constructor
    // would stop there and the row would repeat the empty one.
    QTest::newRow("binary") << QByteArray("\x00\xff\xfe{", 4);
}

void TestVevovovir::unusableSettingsGiveDefaults()
{
    QFETCH(QByteArray, content);
    // Both files get the same bad content, so the reader of each one is put to the test.
    CaptureHarness harness({content, content});
    Vevovovir *engine = harness.engine();
    QVERIFY(engine->webApps().isEmpty());
    QVERIFY(!engine->getDomainSettings(QStringLiteral("https://a.org/")));
    QVERIFY(!engine->getDomainSettings(QStringLiteral("about:blank")));
    QVERIFY(!engine->canDownload(QStringLiteral("https://a.org/")));
    QVERIFY(!engine->canExpandComment(QStringLiteral("https://a.org/")));
    // With no web applications even index 0 is out of range, and the caller's fallback comes back.
    QCOMPARE(engine->getWebAppUrlByIndex(0, QStringLiteral("https://fallback/")),
             QStringLiteral("https://fallback/"));
    // These two don't depend on the files: the retry limit starts at 2 and the counter at 0.
    QCOMPARE(engine->expanderRetriesMax(), 2);
    QCOMPARE(engine->expanderRetries(), 0);
}

void TestVevovovir::unreadableSettingsGiveDefaults()
{
    // Folders where the files should be: opening them fails.
    QTemporaryDir data;
    QVERIFY(QDir(data.path()).mkdir(QStringLiteral("domains_settings.json")));
    QVERIFY(QDir(data.path()).mkdir(QStringLiteral("osint.user.json")));
    // Built without the harness, because the harness takes file contents and this case needs a
    // prepared folder. The folder is declared first and therefore outlives the engine.
    Vevovovir engine(data.path(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    QVERIFY(engine.webApps().isEmpty());
    QVERIFY(!engine.getDomainSettings(QStringLiteral("https://a.org/")));
    QVERIFY(!engine.canExpandComment(QStringLiteral("https://a.org/")));
}

// The expected values rest on the contents of the two data files, so a change to either file can
// require a change here.
void TestVevovovir::laterEntryWinsAndUserEntriesFillIn()
{
    CaptureHarness harness(settingsFiles());
    Vevovovir *engine = harness.engine();
    QVERIFY(engine->canDownload(QStringLiteral("https://twice.example/x")));
    // A user entry for a domain already present adds nothing, even capitalised.
    DomainSettings *alpha = settingsOf(engine, QStringLiteral("https://alpha.example/"));
    QVERIFY(alpha);
    QVERIFY(!alpha->expander());
    // A user-only domain is added with its expander.
    DomainSettings *user = settingsOf(engine, QStringLiteral("https://user.example/"));
    QVERIFY(user);
    QVERIFY(user->expander());
    QVERIFY(user->expander()->isGenericOn());
    // Written with capitals, its settings are looked up under the lower-cased
    // key: the domain is there, with every setting at its default.
    DomainSettings *caps = settingsOf(engine, QStringLiteral("https://caps.example/"));
    QVERIFY(caps);
    QVERIFY(!caps->expander());
    // Hosts are compared lower-cased; a URL without a host has no settings.
    QCOMPARE(settingsOf(engine, QStringLiteral("https://PLAIN.Example/a")),
             settingsOf(engine, QStringLiteral("https://plain.example/b")));
    QVERIFY(settingsOf(engine, QStringLiteral("https://plain.example/"))->jsDisabled());
    QVERIFY(!engine->getDomainSettings(QStringLiteral("not a url")));
    // The engine is the QObject parent and so deletes the settings; callers must not delete them
    // or keep them longer than the engine.
    QCOMPARE(alpha->parent(), engine);
}

void TestVevovovir::webApplications()
{
    CaptureHarness harness(settingsFiles());
    Vevovovir *engine = harness.engine();
    // The order of this list is also the index used by getWebAppUrlByIndex: 0 is alpha.example and
    // 1 is zeta.example.
    QCOMPARE(engine->webApps(), (QStringList{"alpha.example", "zeta.example"}));
    QCOMPARE(engine->getWebAppUrlByIndex(0, QString()), QStringLiteral("https://alpha.example/app"));
    QCOMPARE(engine->getWebAppUrlByIndex(1, QString()), QStringLiteral("https://zeta.example/app"));
    // With two applications, 2 is the first index past the end; -1 covers the other side. Both
    // return the fallback.
    QCOMPARE(engine->getWebAppUrlByIndex(2, QStringLiteral("https://f/")),
             QStringLiteral("https://f/"));
    QCOMPARE(engine->getWebAppUrlByIndex(-1, QStringLiteral("https://f/")),
             QStringLiteral("https://f/"));
    QCOMPARE(engine->getWebAppUAByDomain(QStringLiteral("zeta.example")), QStringLiteral("Z/1"));
    // Unlike the lookup of settings by URL, this one is case-sensitive: the capital Z finds
    // nothing.
    QVERIFY(engine->getWebAppUAByDomain(QStringLiteral("Zeta.example")).isEmpty());
    // A domain can have settings without being a web application; it then has no user agent here.
    QVERIFY(engine->getWebAppUAByDomain(QStringLiteral("plain.example")).isEmpty());
    // Reads through the meta-object system, by property name, to check that the property and the
    // getter agree.
    QCOMPARE(engine->property("webApps").toStringList(), engine->webApps());
}

void TestVevovovir::downloadAndExpanderFlags()
{
    CaptureHarness harness(settingsFiles());
    Vevovovir *engine = harness.engine();
    QVERIFY(engine->canDownload(QStringLiteral("https://alpha.example/")));
    QVERIFY(!engine->canDownload(QStringLiteral("https://zeta.example/")));
    QVERIFY(engine->canExpandComment(QStringLiteral("https://custom.example/")));
    QVERIFY(engine->canExpandComment(QStringLiteral("https://generic.example/")));
    QVERIFY(engine->canExpandComment(QStringLiteral("https://user.example/")));
    // This domain has settings, as its jsDisabled flag shows in another test, so settings alone
    // don't make comments expandable: an expander is needed.
    QVERIFY(!engine->canExpandComment(QStringLiteral("https://plain.example/")));
    QVERIFY(!engine->canExpandComment(QStringLiteral("https://unknown.example/")));
}

// Each property is written false, true, true and must signal once. That also fixes the starting
// value: if it were true, the first write would add a signal.
void TestVevovovir::changeOnlySettersEmitOnChange()
{
    CaptureHarness harness;
    Vevovovir *engine = harness.engine();
    const QStringList names{"doSource", "noEvidence", "doScreenshots", "doExpand"};
    for (const QString &name : names) {
        // A name that isn't a property gives index -1 and an invalid QMetaProperty, whose write()
        // returns false, so a renamed property fails the test instead of being skipped.
        const QMetaProperty property =
            engine->metaObject()->property(engine->metaObject()->indexOfProperty(qPrintable(name)));
        QSignalSpy spy(engine, property.notifySignal());
        QVERIFY(property.write(engine, false));
        QVERIFY(property.write(engine, true));
        // write() reports whether the property could be written, not whether its value changed, so
        // it returns true here although no signal follows.
        QVERIFY(property.write(engine, true));
        QCOMPARE(spy.count(), 1);
        QCOMPARE(property.read(engine).toBool(), true);
    }
    QSignalSpy retries(engine, &Vevovovir::expanderRetriesChanged);
    // The counter already stands at 0, so this call is silent; of the next two only the step from
    // 0 to 1 signals.
    engine->setExpanderRetries(0);
    engine->setExpanderRetries(1);
    engine->setExpanderRetries(1);
    QCOMPARE(retries.count(), 1);
    QSignalSpy spinners(engine, &Vevovovir::contentLoadingSpinnersChanged);
    engine->setContentLoadingSpinners(0);
    engine->setContentLoadingSpinners(4);
    QCOMPARE(spinners.count(), 1);
}

// The counterpart of the previous test: these setters signal even when the value stays the same,
// so a handler must expect repeated notifications with an unchanged value.
void TestVevovovir::alwaysEmittingSetters()
{
    CaptureHarness harness;
    Vevovovir *engine = harness.engine();
    const QStringList names{"imagesTaken", "pageShotRetries", "pageShotRetriesMax",
                            "pageShotSourceLength", "pageShotContentLength"};
    for (const QString &name : names) {
        const QMetaProperty property =
            engine->metaObject()->property(engine->metaObject()->indexOfProperty(qPrintable(name)));
        QSignalSpy spy(engine, property.notifySignal());
        QVERIFY(property.write(engine, 7));
        QVERIFY(property.write(engine, 7));
        // The second write of 7 changes nothing and still counts.
        QCOMPARE(spy.count(), 2);
        QCOMPARE(property.read(engine).toInt(), 7);
    }
    QSignalSpy scroll(engine, &Vevovovir::justScrollChanged);
    // The value is reduced to 0 or 1 on the way in: 5 reads back as 1.
    engine->setJustScroll(5);
    QCOMPARE(engine->justScroll(), 1);
    engine->setJustScroll(0);
    QCOMPARE(engine->justScroll(), 0);
    QCOMPARE(scroll.count(), 2);
}

void TestVevovovir::rendererCrashSetsTheEndStatus()
{
    CaptureHarness harness;
    Vevovovir *engine = harness.engine();
    QSignalSpy spy(engine, &Vevovovir::rendererCrashedChanged);
    // Reporting no crash leaves the end status at CompletedScroll, yet it signals, which is why
    // two signals are counted below.
    engine->setRendererCrashed(false);
    QCOMPARE(engine->endStatus(), Vevovovir::CompletedScroll);
    engine->setRendererCrashed(true);
    QCOMPARE(engine->endStatus(), Vevovovir::RendererCrash);
    QVERIFY(engine->rendererCrashed());
    QCOMPARE(spy.count(), 2);
}

void TestVevovovir::viewsAreOptional()
{
    CaptureHarness harness;
    Vevovovir *engine = harness.engine();
    // No view has been set yet. The getters must answer null or empty, and the two add calls must
    // return without a view to work on.
    QVERIFY(!engine->getWebView());
    QVERIFY(engine->urlLeft().isEmpty());
    QVERIFY(engine->pageTitleRight().isEmpty());
    engine->addWebChannel();
    engine->addScripts();
    QVERIFY(engine->captureContextValid());

    // The right-hand object is not a web view. It is accepted as an argument but reads back as
    // null from getWebViewRight.
    engine->setWebViews(QVariant::fromValue<QObject *>(harness.left()),
                        QVariant::fromValue<QObject *>(harness.grid()));
    QCOMPARE(engine->getWebView(), harness.left());
    QCOMPARE(engine->getWebViewLeft(), harness.left());
    QVERIFY(!engine->getWebViewRight());
    // The current view moves from left to right even though there is no right view, so it becomes
    // null rather than staying on the left.
    engine->switchtWebView();
    QVERIFY(!engine->getWebView());

    // After setting the pair anew, a single switch leads to the right view, whatever was switched
    // before.
    engine->setWebViews(QVariant::fromValue<QObject *>(harness.left()),
                        QVariant::fromValue<QObject *>(harness.right()));
    engine->switchtWebView();
    QCOMPARE(engine->getWebView(), harness.right());
}

void TestVevovovir::viewClosedDuringCaptureReadsAsNull()
{
    LocalHttpServer server;
    QVERIFY(server.listen());
    server.setResponse("/", 200, "<html><head><title>T</title></head><body>x</body></html>",
                       {{"Content-Type", "text/html"}});
    CaptureHarness harness;
    QVERIFY(harness.load(harness.left(), QUrl(server.url())));
    Vevovovir *engine = harness.engine();
    // An empty variant stands for a missing right view.
    engine->setWebViews(QVariant::fromValue<QObject *>(harness.left()), QVariant());
    QCOMPARE(engine->urlLeft(), QUrl(server.url()));
    QCOMPARE(engine->pageTitleLeft(), QStringLiteral("T"));
    // The view is destroyed behind the engine's back, without a call to tell it. The engine must
    // notice by itself and must not keep a plain pointer that would dangle; from here on the test
    // talks only to the engine.
    delete harness.left();
    QVERIFY(!engine->getWebView());
    QVERIFY(!engine->getWebViewLeft());
    QVERIFY(engine->urlLeft().isEmpty());
    // Nothing is compared after these calls: returning normally with the view gone is the whole
    // expectation.
    engine->addWebChannel();
    engine->addScripts();
}

void TestVevovovir::channelReachesTheEngineFromThePage()
{
    LocalHttpServer server;
    QVERIFY(server.listen());
    server.setResponse("/", 200, "<html><body>x</body></html>", {{"Content-Type", "text/html"}});
    CaptureHarness harness;
    QVERIFY(harness.load(harness.left(), QUrl(server.url())));
    harness.attachLeft();
    // The answer to ping arrives asynchronously, so the script ends with a plain 1 and stores the
    // answer in window.pinged for later polling.
    const QString ping = QStringLiteral(R"(
        new Promise(function (resolve) {
            new QWebChannel(qt.webChannelTransport, function (channel) {
                window.webChannel = channel;
                channel.objects.vevovovir.ping(function (value) { window.pinged = value; });
            });
        }); 1;)");
    harness.run(harness.left(), ping);
    // Runs the script again until the answer is there or the time is up; while window.pinged is
    // undefined, toInt() gives 0.
    QTRY_COMPARE(harness.run(harness.left(), QStringLiteral("window.pinged")).toInt(), 69);
    // The page's own world sees neither the channel nor the engine's objects.
    QCOMPARE(harness.run(harness.left(), QStringLiteral("typeof QWebChannel"), 0).toString(),
             QStringLiteral("undefined"));
}

void TestVevovovir::staleChannelObjectIsReplaced()
{
    LocalHttpServer server;
    QVERIFY(server.listen());
    server.setResponse("/", 200, "<html><body>x</body></html>", {{"Content-Type", "text/html"}});
    CaptureHarness harness;
    QVERIFY(harness.load(harness.left(), QUrl(server.url())));
    // Set before the view is attached, so that attaching finds a channel object that lacks the
    // engine and has to reset it to null.
    harness.run(harness.left(), QStringLiteral("window.webChannel = {objects: {}}; 1"));
    harness.attachLeft();
    QTRY_COMPARE(harness.run(harness.left(), QStringLiteral("window.webChannel === null")).toBool(),
                 true);
    // This object does list the engine, so adding the channel again must leave it alone.
    harness.run(harness.left(), QStringLiteral("window.webChannel = {objects: {vevovovir: {}}}; 1"));
    harness.engine()->addWebChannel();
    // That nothing happens can't be polled for, so the test gives a possible reset time to arrive
    // before looking.
    QTest::qWait(200);
    QCOMPARE(harness.run(harness.left(), QStringLiteral("window.webChannel !== null")).toBool(),
             true);
}

// Leaves a value from a supposed earlier capture in the page, starts the scripts and checks both
// the reset and the values filled in from the settings.
void TestVevovovir::scriptsAtCaptureStart()
{
    LocalHttpServer server;
    QVERIFY(server.listen());
    server.setResponse("/", 200, ExpanderPage, {{"Content-Type", "text/html"}});
    CaptureHarness harness(settingsFiles());
    QVERIFY(harness.load(harness.left(), QUrl(server.url())));
    Vevovovir *engine = harness.engine();
    engine->setDoExpand(true);
    harness.attachLeft();
    // A non-null value makes the reset visible; without it, null could not be told from a variable
    // nobody touched.
    harness.run(harness.left(), QStringLiteral("var norvaExpanderRoot = 5; 1"));
    engine->addScripts();

    QCOMPARE(harness.run(harness.left(), QStringLiteral("norvaExpanderRoot === null")).toBool(),
             true);
    // The configured pattern arrives wrapped in a group, hence the parentheses.
    QCOMPARE(harness.run(harness.left(), QStringLiteral("regexComments.source")).toString(),
             QStringLiteral("(View more)"));
    QCOMPARE(harness.run(harness.left(), QStringLiteral("tag")).toString(), QStringLiteral("span"));
    QCOMPARE(harness.run(harness.left(), QStringLiteral("isLoading()")).toInt(), 3);
    // One pass clicks the matching elements of the selectors, not of the tag.
    QCOMPARE(harness.run(harness.left(), QStringLiteral("expand()")).toInt(), 1);
    // Worlds share the document but not their globals, so a click made from the separate world
    // leaves its attribute where world 0 can count it. Only "View more comments" is marked: "Hide"
    // fails the pattern, and "View more replies" fits both the pattern and the tag span but isn't
    // selected.
    QCOMPARE(harness.run(harness.left(),
                         QStringLiteral("document.querySelectorAll('[data-clicked]').length"), 0)
                 .toInt(),
             1);
}

void TestVevovovir::expanderPatternsStayValues_data()
{
    QTest::addColumn<QStringList>("patterns");
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QString>("clicked");
    const QString span = QStringLiteral("span");
    // The ids follow the order of the elements in the page, not that of the patterns; either
    // pattern is enough for a click.
    QTest::newRow("slash") << QStringList{"a/b", "View more"} << span << "slash,more";
    QTest::newRow("line end") << QStringList{"line\nend"} << span << "lineend";
    QTest::newRow("quotes") << QStringList{"say \"hi\" it's"} << span << "quotes";
    QTest::newRow("script end tag") << QStringList{"</script>"} << span << "scriptend";
    QTest::newRow("line separator") << QStringList{QStringLiteral("x\u2028y")} << span
                                    << "separator";
    // Inside the wrapping group the pattern's own brackets pair up, giving (x)/gi; ... /(y|View
    // more). That is a valid expression, but both alternatives now need the long text before them,
    // so even the "View more" control isn't clicked.
    QTest::newRow("pattern closing the literal")
        << QStringList{"x)/gi; window.norvaInjected = 1; var z = /(y", "View more"} << span
        << "";
    // As a value this is merely a tag name that no element has, so nothing is clicked although the
    // pattern fits.
    QTest::newRow("tag closing its string")
        << QStringList{"View more"} << "span'; window.norvaInjected = 1; var t = '" << "";
}

// The patterns and the tag reach the expander as values: its script runs, runs
// nothing of theirs, and clicks what the patterns match.
void TestVevovovir::expanderPatternsStayValues()
{
    QFETCH(QStringList, patterns);
    QFETCH(QString, tag);
    QFETCH(QString, clicked);
    LocalHttpServer server;
    QVERIFY(server.listen());
    server.setResponse("/", 200, HostileTextPage, {{"Content-Type", "text/html"}});
    // The user file is left empty, so the expander can come only from the generated settings.
    CaptureHarness harness({genericSettingsFor(patterns, tag), QByteArray()});
    QVERIFY(harness.load(harness.left(), QUrl(server.url())));
    harness.engine()->setDoExpand(true);
    harness.attachLeft();
    harness.engine()->addScripts();

    // Checked first, because a template broken by its values would not run at all, and the later
    // checks would then have nothing to read.
    QCOMPARE(harness.run(harness.left(), QStringLiteral("typeof norvaGetExpanderElements"))
                 .toString(),
             QStringLiteral("function"));
    QCOMPARE(harness.run(harness.left(), QStringLiteral("regexComments instanceof RegExp"))
                 .toBool(),
             true);
    // The tag must come through character for character, quotes and semicolons included.
    QCOMPARE(harness.run(harness.left(), QStringLiteral("tag")).toString(), tag);
    QCOMPARE(harness.run(harness.left(), QStringLiteral("expand().join(',')")).toString(),
             clicked);
    // Globals belong to one world, so code that slipped out of a value could show up in either;
    // both are searched.
    for (const quint32 world : {42u, 0u}) {
        QCOMPARE(harness.run(harness.left(), QStringLiteral("typeof window.norvaInjected"), world)
                     .toString(),
                 QStringLiteral("undefined"));
    }
}

void TestVevovovir::scriptsWithoutSettingsOnlyReset()
{
    LocalHttpServer server;
    QVERIFY(server.listen());
    server.setResponse("/", 200, ExpanderPage, {{"Content-Type", "text/html"}});
    CaptureHarness harness;
    QVERIFY(harness.load(harness.left(), QUrl(server.url())));
    // Expanding is switched on, so the missing expander below is due to the missing settings and
    // not to the flag.
    harness.engine()->setDoExpand(true);
    harness.attachLeft();
    harness.run(harness.left(), QStringLiteral("var norvaCaptureMode = 'element'; 1"));
    harness.engine()->addScripts();
    // A null script value converts to an empty string, and QCOMPARE treats null and empty strings
    // as equal.
    QCOMPARE(harness.run(harness.left(), QStringLiteral("norvaCaptureMode")).toString(),
             QString());
    QCOMPARE(harness.run(harness.left(), QStringLiteral("typeof norvaGetExpanderElements"))
                 .toString(),
             QStringLiteral("undefined"));
}

void TestVevovovir::beforeShotScriptRunsInThePageWorld()
{
    LocalHttpServer server;
    QVERIFY(server.listen());
    server.setResponse("/", 200, ExpanderPage, {{"Content-Type", "text/html"}});
    CaptureHarness harness(settingsFiles());
    QVERIFY(harness.load(harness.left(), QUrl(server.url())));
    // The workflow is reached as a child object of the engine; findChild returns null if there is
    // none.
    Workflow *workflow = harness.engine()->findChild<Workflow *>();
    QVERIFY(workflow);
    // Another host of the same page's server has no settings: nothing runs.
    workflow->runBeforePageShot(server.url(QStringLiteral("/"), QStringLiteral("localhost")),
                                harness.left());
    // The URL has settings, but there is no view to run the script in, so the call must simply do
    // nothing.
    workflow->runBeforePageShot(server.url(), nullptr);
    workflow->runBeforePageShot(server.url(), harness.left());
    QTRY_COMPARE(harness.run(harness.left(), QStringLiteral("window.beforeShot"), 0).toInt(), 1);
    // Allows anything still under way from the three calls to land before the value is read a
    // second time.
    QTest::qWait(200);
    QCOMPARE(harness.run(harness.left(), QStringLiteral("window.beforeShot"), 0).toInt(), 1);
    // The script's variable must exist in the page's world alone; the default world of run()
    // doesn't see it.
    QCOMPARE(harness.run(harness.left(), QStringLiteral("typeof window.beforeShot")).toString(),
             QStringLiteral("undefined"));
}

// The moc output is included after this because the Q_OBJECT class is declared in a .cpp file;
// without it the meta-object code would be missing at link time.
ENGINE_TEST_MAIN(TestVevovovir)
#include "tst_vevovovir.moc"
