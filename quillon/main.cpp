#include "norvalib.h"
#include "session/sessioninfo.h"
#include "foundation/systemvars.h"
#include "vevovovirlib.h"

#include <QCoreApplication>
#include <QTextStream>

// The program's own start-up, settings and windows are not built yet: it
// initialises the libraries, describes its session and exits.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("sablonet"));
    QCoreApplication::setApplicationVersion(QStringLiteral(SABLONET_VERSION));

    initializeVevovovirLibrary();
    initializeLibrary();
    SystemVars::GetInstance();

    SessionInfo session(SessionInfo::versionText(QStringLiteral(SABLONET_VERSION)),
                        QStringLiteral(SABLONET_RELEASE_DATE), &app);
    QTextStream(stdout) << "sablonet " << session.version() << " (" << session.releaseDate()
                        << "): libraries initialised; no window yet.\n";
    return 0;
}
