// The set-up of the timestamp dialog's cases: the case manager's own QML
// elements, an explorer site of the test's own as `explorerSite` and files
// attached by the real case files model as `stampedFiles`, stamped by a
// blockchain service whose transactions name that site's pages.
#include "explorersite.h"
#include "quicktestsetup.h"
#include "stampedfiles.h"
#include "ui/manageruitypes.h"

#include <QQmlContext>
#include <QQmlEngine>

namespace {

class CaseFileTimestampSetUp : public QuickTestSetUp
{
public:
    void beforeEngine() override { registerManagerUiTypes(); }

    void engineAvailable(QQmlEngine *engine) override
    {
        auto *site = new ExplorerSite(engine);
        auto *files = new StampedFiles(site->url(QStringLiteral("/tx/")), engine);
        // Newest first in the model's list.
        if (!files->attach(QStringLiteral("other-hash.txt"), StampedFiles::Receipt::OtherHash)
            || !files->attach(QStringLiteral("unsafe.txt"), StampedFiles::Receipt::UnsafeAddresses)
            || !files->attach(QStringLiteral("report &amp; notes.pdf"),
                              StampedFiles::Receipt::TwoChains))
            qFatal("the case files could not be attached: %s", qPrintable(files->model()->errorText()));
        engine->rootContext()->setContextProperty(QStringLiteral("explorerSite"), site);
        engine->rootContext()->setContextProperty(QStringLiteral("stampedFiles"), files);
    }
};

} // namespace

std::unique_ptr<QuickTestSetUp> makeQuickTestSetUp()
{
    return std::make_unique<CaseFileTimestampSetUp>();
}
