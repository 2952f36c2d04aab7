#pragma once

#include "openboxsession.h"
#include "xvfbtestmain.h"

// Runs the QTest cases of Test on an Xvfb display of the program's own that openbox manages,
// so that window states and interactive resizes are a window manager's. Test is made with
// the server, through which it reads back what the window system did. A program that links
// widgets runs in a QApplication.
template<typename Test, typename Application = QGuiApplication>
int runOnOwnDesktop(int argc, char **argv, const QSize &screenSize = QSize(1024, 768))
{
    XvfbServer server;
    if (!startOwnXvfb(server, screenSize))
        return 1;
    OpenboxSession openbox;
    QString error;
    if (!openbox.start(server, &error)) {
        std::fprintf(stderr, "openbox did not start: %s\n", qPrintable(error));
        return 1;
    }
    Application app(argc, argv);
    Test test(server);
    return QTest::qExec(&test, argc, argv);
}

// The same on a display laid out as these monitors, with the program's
// windows scaled by scaleFactor; Test is made with a pointer to the server.
// A program that links widgets runs in a QApplication.
template<typename Test, typename Application = QGuiApplication>
int runOnOwnMonitors(int argc, char **argv, const QSize &screenSize,
                     const QList<XvfbServer::Monitor> &monitors,
                     const QByteArray &scaleFactor = "1")
{
    XvfbServer server;
    if (!startOwnMonitors(server, screenSize, monitors, scaleFactor))
        return 1;
    OpenboxSession openbox;
    QString error;
    if (!openbox.start(server, &error)) {
        std::fprintf(stderr, "openbox did not start: %s\n", qPrintable(error));
        return 1;
    }
    Application app(argc, argv);
    Test test(&server);
    return QTest::qExec(&test, argc, argv);
}
