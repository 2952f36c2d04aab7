#pragma once

#include <memory>

class QQmlEngine;

// A Qt Quick Test program's own set-up, handed to QuickTestDesktop::run: it registers the
// types its cases make and publishes the context properties they read, such as `quillon`.
class QuickTestSetUp
{
public:
    virtual ~QuickTestSetUp() = default;

    // Once, with the application made and before the first engine: type registrations.
    virtual void beforeEngine() {}
    // The engine of each case file, before its cases load.
    virtual void engineAvailable(QQmlEngine *engine) = 0;
    // Once, after the last case and before the application ends: objects that need it, such
    // as a controller, go here.
    virtual void afterTests() {}
};

// The program's set-up, defined by the SETUP source of add_quick_test(); without one, none.
std::unique_ptr<QuickTestSetUp> makeQuickTestSetUp();
