#include "norvalib.h"
#include "vevovovirlib.h"

#include <QCoreApplication>
#include <QTextStream>

// The program's own start-up, settings and windows are not built yet: it
// initialises the libraries, says what it is and exits.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("sablonet-browser"));
    QCoreApplication::setApplicationVersion(QStringLiteral(SABLONET_VERSION));

    initializeVevovovirLibrary();
    initializeLibrary();

    QTextStream(stdout) << "sablonet-browser " << SABLONET_VERSION << " (" << SABLONET_RELEASE_DATE
                        << "): libraries initialised; no window yet.\n";
    return 0;
}
