// The set-up of a Qt Quick Test program that needs none (add_quick_test() without SETUP).
#include "quicktestsetup.h"

std::unique_ptr<QuickTestSetUp> makeQuickTestSetUp()
{
    return nullptr;
}
