#include "enginebridge/devtoolssessionregistry.h"
#include "enginebridge/frametree.h"

#include "enginetestsupport.h"
#include "localhttpserver.h"
#include "signalwait.h"

#include <QQuickWebEngineProfile>
#include <QSignalSpy>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineProfile>

namespace {

// The script's value; "no answer" when the callback did not come.
QVariant runIn(const EngineFrame &frame, const QString &script, quint32 world = 43)
{
    const auto run = [&](const std::function<void(const QVariant &)> &answer) {
        frame.runJavaScript(script, world, answer);
    };
    return SignalWait::forAnswer(run, 15000).value_or(QStringLiteral("no answer"));
}

// Until the condition holds, checked whenever the tree's frames change; the caller asserts it.
template <typename Condition>
void awaitFrames(FrameTree *tree, Condition condition, int timeoutMs)
{
    SignalWait::until(tree, &FrameTree::framesChanged, condition, timeoutMs);
}

EngineFrame frameNamed(FrameTree *tree, const QString &name)
{
    for (const EngineFrame &frame : tree->frames()) {
        if (frame.name() == name)
            return frame;
    }
    return {};
}

} // namespace

// The frames of a page with frames of its own site and of another site (another renderer
// and DevTools target), and scripts run in a chosen frame's isolated world.
class TestFrameTree : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        {
            // The engine and with it the DevTools endpoint start with the first page.
            EngineTestSupport::View warmUp;
            QVERIFY(EngineTestSupport::waitForBridge());
        }
        QVERIFY(m_server.listen());
        // As the browser does: a profile is registered before its views exist.
        m_profile = std::make_unique<QWebEngineProfile>();
        DevToolsSessionRegistry::instance()->registerProfile(m_profile.get(), QString());
        m_quickProfile = std::make_unique<QQuickWebEngineProfile>();
        DevToolsSessionRegistry::instance()->registerProfile(m_quickProfile.get(), QString());
        const QByteArray other = "http://b.localhost:" + QByteArray::number(m_server.port());
        m_server.setResponse("/main", 200,
                             "<html><head><title>main</title></head><body>"
                             "<script>window.pageValue = 'page';</script>"
                             "<iframe name='same' src='/same'></iframe>"
                             "<iframe name='other' src='" + other + "/other'></iframe>"
                             "</body></html>",
                             {{"Content-Type", "text/html"}});
        m_server.setResponse("/same", 200, "<html><body>same-site child</body></html>",
                             {{"Content-Type", "text/html"}});
        m_server.setResponse("/other", 200,
                             "<html><body>other-site child"
                             "<iframe name='nested' src='/nested'></iframe></body></html>",
                             {{"Content-Type", "text/html"}});
        m_server.setResponse("/nested", 200, "<html><body>nested</body></html>",
                             {{"Content-Type", "text/html"}});
    }

    // Each case gets a new document of the page; the tree was made before the first load,
    // as a view's owner makes it, so that frames of other sites are known from the start.
    void init()
    {
        if (!m_page) {
            m_page = std::make_unique<QWebEnginePage>(m_profile.get());
            m_tree = FrameTree::forView(m_page.get());
            QVERIFY(m_tree);
            QCOMPARE(FrameTree::forView(m_page.get()), m_tree);
        }
        QVERIFY(EngineTestSupport::loadPage(*m_page, url("a", "/main")));
        awaitFrames(m_tree, [this] { return m_tree->frames().size() >= 4; }, 20000);
        QCOMPARE(m_tree->frames().size(), 4);
        awaitFrames(m_tree, [this] { return frameNamed(m_tree, "nested").url().isValid(); },
                    10000);
        QVERIFY(frameNamed(m_tree, "nested").url().isValid());
    }

    void cleanupTestCase()
    {
        m_page.reset();
        m_profile.reset();
        m_quickProfile.reset();
    }

    // Pre-order; frames of one renderer in the engine's order. Frames of another renderer
    // become known on their own, so among siblings they may come first.
    void framesOfBothSitesAreListedInPreOrder()
    {
        QStringList rows;
        QStringList seen{QString()};
        for (const EngineFrame &frame : m_tree->frames()) {
            rows.append(QStringList{frame.name(), frame.url().toString(),
                                    QString::number(frame.children().size())}.join(' '));
            for (const EngineFrame &child : frame.children())
                QVERIFY2(!seen.contains(child.name()), "a child before its parent");
            seen.append(frame.name());
        }
        QStringList expected{QStringList{"", url("a", "/main").toString(), "2"}.join(' '),
                             QStringList{"same", url("a", "/same").toString(), "0"}.join(' '),
                             QStringList{"other", url("b", "/other").toString(), "1"}.join(' '),
                             QStringList{"nested", url("b", "/nested").toString(), "0"}.join(' ')};
        if (qEnvironmentVariable("QTWEBENGINE_CHROMIUM_FLAGS").contains("site-per-process")) {
            rows.sort();
            expected.sort();
        }
        QCOMPARE(rows, expected);
        const EngineFrame main = m_tree->mainFrame();
        QVERIFY(main.isMainFrame());
        QCOMPARE(main, m_tree->frames().constFirst());
        QCOMPARE(main.children().size(), 2);
        QVERIFY(!frameNamed(m_tree, "other").isMainFrame());
        QCOMPARE(frameNamed(m_tree, "other").children(), QList{frameNamed(m_tree, "nested")});
    }

    void scriptRunsInTheChosenFrame_data()
    {
        QTest::addColumn<QString>("frame");
        QTest::addColumn<QString>("text");
        QTest::newRow("main") << "" << "";
        QTest::newRow("same site") << "same" << "same-site child";
        QTest::newRow("other site") << "other" << "other-site child";
        QTest::newRow("nested in other site") << "nested" << "nested";
    }

    void scriptRunsInTheChosenFrame()
    {
        QFETCH(QString, frame);
        QFETCH(QString, text);
        const EngineFrame target =
            frame.isEmpty() ? m_tree->mainFrame() : frameNamed(m_tree, frame);
        QVERIFY(target.isValid());
        QCOMPARE(runIn(target, "location.href").toString(), target.url().toString());
        if (!text.isEmpty())
            QCOMPARE(runIn(target, "document.body.firstChild.textContent").toString(), text);
    }

    void worldsAreIsolatedAndKeepTheirState()
    {
        const EngineFrame main = m_tree->mainFrame();
        // The DOM is shared, the page's globals are not.
        QCOMPARE(runIn(main, "document.title").toString(), QStringLiteral("main"));
        QCOMPARE(runIn(main, "typeof window.pageValue").toString(), QStringLiteral("undefined"));
        QCOMPARE(runIn(main, "window.kept = 7; 1").toInt(), 1);
        QCOMPARE(runIn(main, "window.kept").toInt(), 7);
        QCOMPARE(runIn(main, "typeof window.kept", 44).toString(), QStringLiteral("undefined"));
        const QVariantMap map = runIn(main, "({a: [1, 'b'], c: true})").toMap();
        QCOMPARE(map.value("a").toList(), (QVariantList{1, QStringLiteral("b")}));
        QCOMPARE(map.value("c").toBool(), true);
    }

    void failuresCallBackWithAnInvalidValue()
    {
        const EngineFrame main = m_tree->mainFrame();
        QVERIFY(!runIn(main, "throw new Error('x')").isValid());
        QVERIFY(!runIn(main, "undefined").isValid());
        QVERIFY(!runIn(EngineFrame(), "1").isValid());
    }

    void removedFrameIsInvalidForGood()
    {
        const EngineFrame same = frameNamed(m_tree, "same");
        const EngineFrame other = frameNamed(m_tree, "other");
        QVERIFY(same.isValid());
        runIn(m_tree->mainFrame(), "document.querySelector('iframe[name=same]').remove()");
        awaitFrames(m_tree, [&] { return !same.isValid(); }, 10000);
        QVERIFY(!same.isValid());
        QVERIFY(same.children().isEmpty());
        QVERIFY(!runIn(same, "1").isValid());
        QVERIFY(other.isValid());
        QCOMPARE(m_tree->mainFrame().children(), QList<EngineFrame>{other});
    }

    void navigationKeepsTheFrameAndChangesItsUrl()
    {
        const EngineFrame other = frameNamed(m_tree, "other");
        runIn(other, "location.href = '/nested'");
        awaitFrames(m_tree, [&] { return other.url() == url("b", "/nested"); }, 10000);
        QCOMPARE(other.url(), url("b", "/nested"));
        QVERIFY(other.isValid());
        awaitFrames(m_tree, [&] { return other.children().isEmpty(); }, 10000);
        QVERIFY(other.children().isEmpty());
    }

    // A frame's documents differ where its URL may not: the same address loaded again is a
    // new document; a change within the document is not.
    void documentIdNamesTheCurrentDocument()
    {
        const EngineFrame main = m_tree->mainFrame();
        const EngineFrame same = frameNamed(m_tree, "same");
        const QString mainDocument = main.documentId();
        const QString sameDocument = same.documentId();
        QVERIFY(!mainDocument.isEmpty());
        QVERIFY(!sameDocument.isEmpty());
        QVERIFY(mainDocument != sameDocument);
        QVERIFY(EngineFrame().documentId().isEmpty());
        // The page's own history entry first; the child's new document is reported after it.
        QCOMPARE(runIn(main, "history.pushState(null, '', '#moved'); location.hash").toString(),
                 QStringLiteral("#moved"));
        runIn(same, "location.href = '/nested'");
        awaitFrames(m_tree, [&] { return same.url() == url("a", "/nested"); }, 10000);
        QCOMPARE(same.url(), url("a", "/nested"));
        QVERIFY(!same.documentId().isEmpty());
        QVERIFY(same.documentId() != sameDocument);
        QCOMPARE(main.documentId(), mainDocument);
        QVERIFY(EngineTestSupport::loadPage(*m_page, url("a", "/main")));
        awaitFrames(m_tree, [&] { return main.documentId() != mainDocument; }, 10000);
        QCOMPARE(main.url(), url("a", "/main"));
        QVERIFY(!main.documentId().isEmpty());
        QVERIFY(main.documentId() != mainDocument);
    }

    void crashedRendererTakesItsFramesAlong()
    {
        const EngineFrame main = m_tree->mainFrame();
        const EngineFrame same = frameNamed(m_tree, "same");
        const QString document = main.documentId();
        QSignalSpy terminated(m_page.get(), &QWebEnginePage::renderProcessTerminated);
        m_page->load(QUrl(QStringLiteral("chrome://crash")));
        QVERIFY(terminated.wait(20000));
        awaitFrames(m_tree, [&] { return !same.isValid(); }, 10000);
        QVERIFY(!same.isValid());
        QVERIFY(main.isValid());
        QCOMPARE(main.children(), QList<EngineFrame>{});
        // The page loads again; the main frame, the same one, is described anew.
        QVERIFY(EngineTestSupport::loadPage(*m_page, url("a", "/same")));
        QCOMPARE(runIn(main, "document.body.textContent").toString(),
                 QStringLiteral("same-site child"));
        QCOMPARE(m_tree->mainFrame(), main);
        QVERIFY(!main.documentId().isEmpty());
        QVERIFY(main.documentId() != document);
    }

    // A Quick view, as the browser has. Its session becomes known some time after the load;
    // the main frame is usable at once all the same, and frames of other sites that attached
    // before the tree was made are known (the tree of another view started the tracking).
    void treeMadeAfterTheLoadHasAllFramesAndEndsWithTheView()
    {
        auto view = std::make_unique<EngineTestSupport::View>(m_quickProfile.get());
        QVERIFY(view->load(url("a", "/main")));
        FrameTree *tree = FrameTree::forView(view->item());
        const EngineFrame main = tree->mainFrame();
        QVERIFY(main.isValid());
        QVERIFY(main.isMainFrame());
        QCOMPARE(main.url(), url("a", "/main"));
        QCOMPARE(runIn(main, "document.title").toString(), QStringLiteral("main"));
        QVERIFY(!main.frameId().isEmpty());
        QCOMPARE(tree->mainFrame(), main);
        awaitFrames(tree, [&] { return tree->frames().size() >= 4; }, 10000);
        QCOMPARE(tree->frames().size(), 4);
        QCOMPARE(runIn(frameNamed(tree, "nested"), "document.body.textContent").toString(),
                 QStringLiteral("nested"));
        view.reset();
        QVERIFY(!main.isValid());
        QVERIFY(!runIn(main, "1").isValid());
    }

private:
    QUrl url(const QString &site, const QString &path) const
    {
        return QUrl(QStringLiteral("http://%1.localhost:%2%3")
                        .arg(site)
                        .arg(m_server.port())
                        .arg(path));
    }

    LocalHttpServer m_server;
    std::unique_ptr<QWebEngineProfile> m_profile;
    std::unique_ptr<QQuickWebEngineProfile> m_quickProfile;
    std::unique_ptr<QWebEnginePage> m_page;
    FrameTree *m_tree = nullptr;
};

ENGINE_TEST_MAIN(TestFrameTree)

#include "tst_frametree.moc"
