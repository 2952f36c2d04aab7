#include "norvalib.h"

#include <QCoreApplication>
#include <QTextStream>

// The recorder's capture and control channel are not built yet: it loads
// norva-lib, says what it is and exits.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("sablonet-recorder"));
    QCoreApplication::setApplicationVersion(QStringLiteral(SABLONET_VERSION));

    QTextStream(stdout) << "sablonet-recorder " << SABLONET_VERSION
                        << ": no capture yet.\n";
    return 0;
}
