#pragma once

#include "enginetestsupport.h"
#include "xvfbtestmain.h"

#include <QApplication>
#include <QTest>

#include <functional>

// Runs the QTest cases of Test on an Xvfb display of the program's own with the web engine
// set up as the browser has it: the DevTools endpoint the traffic capture observes pages
// through, prepared before the widgets application. beforeTests runs once the application
// exists (QML types of the test's own, say); beforeApplication once the endpoint is
// prepared, before the application (an engine diverted behind a relay, say).
template<typename Test>
int runEngineTestOnOwnXvfb(int argc, char **argv, const std::function<void()> &beforeTests = {},
                           const QSize &screenSize = QSize(1024, 768),
                           const std::function<bool()> &beforeApplication = {})
{
    XvfbServer server;
    if (!startOwnXvfb(server, screenSize))
        return 1;
    EngineTestSupport::prepare();
    if (beforeApplication && !beforeApplication())
        return 1;
    const auto app = EngineTestSupport::createWidgetsApplication(argc, argv);
    if (beforeTests)
        beforeTests();
    Test test;
    return QTest::qExec(&test, argc, argv);
}
