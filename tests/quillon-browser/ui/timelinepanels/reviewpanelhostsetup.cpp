// The set-up of the review tabs' cases: the host of their artifacts and models published as
// `reviewHost`, and the screenshot flag the review scroll bars read as `quillon`.
#include "quicktestsetup.h"
#include "reviewpanelhost.h"
#include "screenshotflag.h"

#include <QQmlContext>
#include <QQmlEngine>

namespace {

class ReviewPanelHostSetUp : public QuickTestSetUp
{
public:
    void beforeEngine() override
    {
        m_host = std::make_unique<ReviewPanelHost>();
        if (!m_host->start())
            qFatal("The review panels' host did not start");
    }

    void engineAvailable(QQmlEngine *engine) override
    {
        engine->rootContext()->setContextProperty(QStringLiteral("reviewHost"), m_host.get());
        engine->rootContext()->setContextProperty(QStringLiteral("quillon"), &m_quillon);
    }

private:
    std::unique_ptr<ReviewPanelHost> m_host;
    ScreenshotFlag m_quillon;
};

} // namespace

std::unique_ptr<QuickTestSetUp> makeQuickTestSetUp()
{
    return std::make_unique<ReviewPanelHostSetUp>();
}
