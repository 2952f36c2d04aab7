// Part of every Qt Quick Test program made with add_quick_test(WEB_ENGINE): the engine shares
// its graphics context with Qt Quick only when set up with the application.
#include <QCoreApplication>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>

namespace {

void startWebEngine()
{
    QtWebEngineQuick::initialize();
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(startWebEngine)
