// The set-up of the time zone chooser's cases: the real settings object as
// the start-up makes it, over folders of the test's own, as `configuration`.
#include "casemanagerharness.h"
#include "quicktestsetup.h"
#include "platform/settings/configuration.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QTemporaryDir>

namespace {

class TimeZoneTestSetUp : public QuickTestSetUp
{
public:
    void beforeEngine() override
    {
        CaseManagerHarness::Options options;
        options.dataFolder = m_dataFolder.path();
        m_harness = std::make_unique<CaseManagerHarness>(options);
        if (!m_harness->prepare())
            qFatal("the settings of the time zone cases could not be made");
    }

    void engineAvailable(QQmlEngine *engine) override
    {
        engine->rootContext()->setContextProperty(QStringLiteral("configuration"),
                                                  m_harness->configuration());
    }

private:
    QTemporaryDir m_dataFolder;
    std::unique_ptr<CaseManagerHarness> m_harness;
};

} // namespace

std::unique_ptr<QuickTestSetUp> makeQuickTestSetUp()
{
    return std::make_unique<TimeZoneTestSetUp>();
}
