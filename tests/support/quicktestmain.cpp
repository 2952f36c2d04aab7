// The main function of a Qt Quick Test program made with add_quick_test().
#include "quicktestdesktop.h"
#include "quicktestsetup.h"

int main(int argc, char **argv)
{
    const std::unique_ptr<QuickTestSetUp> setUp = makeQuickTestSetUp();
    return QuickTestDesktop::run(argc, argv, QUICK_TEST_NAME, QUICK_TEST_FILE,
                                 QStringLiteral(QUICK_TEST_ARTIFACTS), setUp.get());
}
