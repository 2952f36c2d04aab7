#pragma once

#include <QCoreApplication>
#include <QTimer>

// Runs the application's event loop as the browser's session runner does and
// returns its exit code: what the code under test passed to quit() or exit().
// A loop nobody ends returns -99 after timeoutMs instead of hanging the test.
// Ending the loop this way also clears the quit request, so later local event
// loops of the test run normally.
inline int runSessionLoop(int timeoutMs)
{
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(-99); });
    guard.start(timeoutMs);
    return QCoreApplication::exec();
}
