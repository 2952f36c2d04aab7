/*
 * Gives the Quick Test runner the security set-up without a scripted resolver.
 */
#include "securitytestsetup.h"

std::unique_ptr<QuickTestSetUp> makeQuickTestSetUp()
{
    return std::make_unique<SecurityTestSetUp>();
}
