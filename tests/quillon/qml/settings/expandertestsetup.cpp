// The set-up of the expander workbench's cases: the real controller over
// folders of the test's own as `controller`, an expander template that marks
// what it matched, the pages of `expanderSite`, the system clipboard and the
// pointer's leave of the window.
#include "casemanagerharness.h"
#include "controller/quilloncontroller.h"
#include "expandersite.h"
#include "foundation/filesystemutil.h"
#include "qml/elements/manageruitypes.h"
#include "quicktestsetup.h"
#include "systemclipboard.h"
#include "testfiles.h"
#include "windowleave.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlContext>
#include <QQmlEngine>

namespace {

// Outlines each element of the tag whose content matches and writes the run's
// own count into its data-expanded: a world shared with an earlier run would
// count on from there. All five markers stand, as the controller fills the
// lowest first.
const QString Template = QStringLiteral(
    "var runs = (typeof runs === 'undefined') ? 1 : runs + 1;\n"
    "var unused = [%1, %2, %3];\n"
    "function expand() {\n"
    "  var pattern = %4;\n"
    "  document.querySelectorAll('%5').forEach(function (element) {\n"
    "    pattern.lastIndex = 0;\n"
    "    if (!pattern.test(element.innerHTML)) return;\n"
    "    element.style.outline = '3px solid #ff0000';\n"
    "    element.dataset.expanded = (element.dataset.expanded || '') + runs;\n"
    "  });\n"
    "}\n");

class ExpanderTestSetUp : public QuickTestSetUp
{
public:
    void beforeEngine() override
    {
        registerManagerUiTypes();
        m_harness = std::make_unique<CaseManagerHarness>();
        if (!m_harness->prepare() || !m_harness->start() || !writeTemplate())
            qFatal("the controller of the expander cases could not be made");
    }

    void engineAvailable(QQmlEngine *engine) override
    {
        engine->rootContext()->setContextProperty(QStringLiteral("controller"),
                                                  m_harness->controller());
        engine->rootContext()->setContextProperty(QStringLiteral("expanderSite"),
                                                  new ExpanderSite(engine));
        engine->rootContext()->setContextProperty(QStringLiteral("systemClipboard"),
                                                  new SystemClipboard(engine));
        engine->rootContext()->setContextProperty(QStringLiteral("windowLeave"),
                                                  new WindowLeave(engine));
    }

    void afterTests() override { m_harness.reset(); }

private:
    bool writeTemplate() const
    {
        const QString config = QDir(m_harness->appDataDir()).filePath("config");
        const QJsonObject settings{{"generic.expander", QJsonObject{{"script", Template}}}};
        return QDir().mkpath(config)
               && writeFile(QDir(config).filePath(FileSystemUtil::ZKQDomainFileName),
                            QJsonDocument(settings).toJson());
    }

    std::unique_ptr<CaseManagerHarness> m_harness;
};

} // namespace

std::unique_ptr<QuickTestSetUp> makeQuickTestSetUp()
{
    return std::make_unique<ExpanderTestSetUp>();
}
