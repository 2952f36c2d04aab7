// The set-up of cases that must hold whatever the system locale: a default locale whose weeks
// begin on Monday and whose day names are not English.
#include "quicktestsetup.h"

#include <QLocale>

namespace {

class OtherLocaleSetUp : public QuickTestSetUp
{
public:
    void beforeEngine() override
    {
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    }
    void engineAvailable(QQmlEngine *) override {}
};

} // namespace

std::unique_ptr<QuickTestSetUp> makeQuickTestSetUp()
{
    return std::make_unique<OtherLocaleSetUp>();
}
