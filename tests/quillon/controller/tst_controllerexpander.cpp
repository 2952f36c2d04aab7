#include "controller/quilloncontroller.h"

#include "casemanagerharness.h"
#include "enginetestsupport.h"
#include "testfiles.h"

#include "foundation/filesystemutil.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <memory>

namespace {

// An expander that shows what it was filled with and in which world it runs:
// a fresh world has no "runs" yet.
const QString Script = QStringLiteral(
    "var runs = (typeof runs === 'undefined') ? 1 : runs + 1;\n"
    "function expand() {\n"
    "  document.title += '[' + runs + ' %1 ' + String(%2) + String(%3) + ' ' + String(%4)\n"
    "                    + ' %5]';\n"
    "}\n");

bool writeDomainSettings(const QJsonObject &settings)
{
    const QString folder = QDir(FileSystemUtil::AppDataDir).filePath("config");
    return QDir().mkpath(folder)
           && writeFile(QDir(folder).filePath(FileSystemUtil::ZKQDomainFileName),
                        QJsonDocument(settings).toJson());
}

} // namespace

// The settings window's try of an expander pattern, on a page of a real web
// view, through the real controller (its splash costs eight seconds).
class TestControllerExpander : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void eachRunInAFreshWorld();
    void withoutScriptOnlyExpand();

private:
    std::unique_ptr<CaseManagerHarness> m_harness;
    std::unique_ptr<EngineTestSupport::View> m_view;
};

void TestControllerExpander::initTestCase()
{
    m_harness = std::make_unique<CaseManagerHarness>();
    QVERIFY(m_harness->prepare());
    QVERIFY(m_harness->start());
}

void TestControllerExpander::cleanupTestCase()
{
    m_view.reset();
    m_harness.reset();
}

void TestControllerExpander::init()
{
    m_view = std::make_unique<EngineTestSupport::View>();
    QVERIFY(m_view->load(QUrl("data:text/html,<title>page</title><p>text</p>")));
    QCOMPARE(m_view->item()->title(), QString("page"));
}

void TestControllerExpander::eachRunInAFreshWorld()
{
    QVERIFY(writeDomainSettings({{"generic.expander", QJsonObject{{"script", Script}}},
                                 {"other", QJsonObject{}}}));
    const QVariant view = QVariant::fromValue<QObject *>(m_view->item());
    m_harness->controller()->runExpander(view, "more\nshow", "div.more");
    m_harness->controller()->runExpander(view, "more\n\nfull", "a[href*=\"%2\"]");
    // A closing tag's "/" and quotes stay in the pattern and the tag: they end neither
    // the expression nor the string they are given as.
    m_harness->controller()->runExpander(view, "^<b>show</b>$\nit's", "it's");
    // Both patterns empty but the fourth; the tag taken as it is, "%2" and all.
    QTRY_COMPARE(m_view->item()->title(),
                 QString("page[1 false /()/gi/()/gi /(more|show)/gi div.more]"
                         "[1 false /()/gi/()/gi /(more||full)/gi a[href*=\"%2\"]]"
                         "[1 false /()/gi/()/gi /(^<b>show<\\/b>$|it's)/gi it's]"));
}

void TestControllerExpander::withoutScriptOnlyExpand()
{
    QVERIFY(writeDomainSettings({{"generic.expander", QJsonObject{{"other", "x"}}}}));
    // The page's own expand(), which only a main-world script could define:
    // the run's world has none, so nothing changes.
    m_view->item()->runJavaScript("function expand() { document.title += '!'; }");
    m_harness->controller()->runExpander(QVariant::fromValue<QObject *>(m_view->item()), "more",
                                         "div");
    m_view->item()->runJavaScript("document.title += '.'");
    QTRY_COMPARE(m_view->item()->title(), QString("page."));
}

int main(int argc, char *argv[])
{
    EngineTestSupport::prepare();
    const auto app = EngineTestSupport::createWidgetsApplication(argc, argv);
    TestControllerExpander test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_controllerexpander.moc"
