#include "startup/browserstartup.h"

int main(int argc, char *argv[])
{
    BrowserStartup startup(argc, argv);
    return startup.run();
}
