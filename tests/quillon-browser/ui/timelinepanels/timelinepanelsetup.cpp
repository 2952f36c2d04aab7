// The set-up of the cases both live panels share: the view types registered; the panels show
// the cases' own list models.
#include "quicktestsetup.h"

#include "qmlmodels/sortfilterproxymodel.h"

namespace {

class TimelinePanelSetUp : public QuickTestSetUp
{
public:
    void beforeEngine() override { SortFilterProxyModel::registerQmlTypes(); }
    void engineAvailable(QQmlEngine *) override {}
};

} // namespace

std::unique_ptr<QuickTestSetUp> makeQuickTestSetUp()
{
    return std::make_unique<TimelinePanelSetUp>();
}
