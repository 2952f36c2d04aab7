// The main function of a Qt Quick Test program made with add_quick_test().
#include "quicktestdesktop.h"

int main(int argc, char **argv)
{
    return QuickTestDesktop::run(argc, argv, QUICK_TEST_NAME, QUICK_TEST_FILE,
                                 QStringLiteral(QUICK_TEST_ARTIFACTS));
}
