#pragma once

#include "xvfbserver.h"

#include <QGuiApplication>
#include <QTest>

#include <cstdio>

// Starts the test program's own Xvfb display and puts the program on it; false, said on
// standard error, when it did not start. The server must be up before the application reads
// DISPLAY.
inline bool startOwnXvfb(XvfbServer &server, const QSize &screenSize)
{
    QString error;
    if (!server.start(screenSize, &error)) {
        std::fprintf(stderr, "Xvfb did not start: %s\n", qPrintable(error));
        return false;
    }
    server.exportForApplication("1");
    return true;
}

// Starts the program's own Xvfb display laid out as these monitors, with the
// program's windows scaled by scaleFactor; false, said on standard error,
// when it did not start.
inline bool startOwnMonitors(XvfbServer &server, const QSize &screenSize,
                             const QList<XvfbServer::Monitor> &monitors,
                             const QByteArray &scaleFactor = "1")
{
    QString error;
    if (!server.start(screenSize, &error) || !server.setMonitors(monitors, &error)) {
        std::fprintf(stderr, "Xvfb did not start: %s\n", qPrintable(error));
        return false;
    }
    server.exportForApplication(scaleFactor);
    return true;
}

// Runs the QTest cases of Test with the windows on an Xvfb display of the program's own, where
// the pointer really enters and leaves them and activation really moves between them. A
// program that links widgets runs in a QApplication: QTest's input functions read the
// application as one there.
template<typename Test, typename Application = QGuiApplication>
int runOnOwnXvfb(int argc, char **argv, const QSize &screenSize = QSize(1024, 768))
{
    XvfbServer server;
    if (!startOwnXvfb(server, screenSize))
        return 1;
    Application app(argc, argv);
    Test test;
    return QTest::qExec(&test, argc, argv);
}
