// The set-up of the timestamp dialog's cases: the case manager's own QML
// elements, an explorer site of the test's own as `explorerSite` and files
// attached by the real case files model as `stampedFiles`, stamped by a
// blockchain service whose transactions name that site's pages.
#include "explorersite.h"
#include "qml/elements/manageruitypes.h"
#include "quicktestsetup.h"
#include "stampedfiles.h"

#include <QList>
#include <QPair>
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
        using Receipt = StampedFiles::Receipt;
        const QList<QPair<QString, Receipt>> attached{
            {QStringLiteral("other-hash.txt"), Receipt::OtherHash},
            {QStringLiteral("unsafe.txt"), Receipt::UnsafeAddresses},
            {QStringLiteral("mailbox export ").repeated(10) + QStringLiteral("end.eml"),
             Receipt::OtherHash},
            {QStringLiteral("report &amp; notes.pdf"), Receipt::TwoChains}};
        for (const auto &[name, receipt] : attached)
            if (!files->attach(name, receipt))
                qFatal("%s could not be attached: %s", qPrintable(name),
                       qPrintable(files->model()->errorText()));
        engine->rootContext()->setContextProperty(QStringLiteral("explorerSite"), site);
        engine->rootContext()->setContextProperty(QStringLiteral("stampedFiles"), files);
    }
};

} // namespace

std::unique_ptr<QuickTestSetUp> makeQuickTestSetUp()
{
    return std::make_unique<CaseFileTimestampSetUp>();
}
