/*
 * Starts an Xvfb display, makes the artifact folder and hands one QuickTestDesktop to Qt Quick
 * Test, which calls its slots as the run proceeds. run() returns 1 when the display or the folder
 * cannot be had, otherwise the result of the test run. Server and set-up object live on run()'s
 * stack and so outlast the cases.
 */
#include "quicktestdesktop.h"

#include "quicktestsetup.h"
#include "xvfbserver.h"

#include <QDir>
#include <QQmlContext>
#include <QQmlEngine>
#include <QtQuickTest/quicktest.h>

#include <cstdio>

namespace {

QString artifactFolder(const QString &subfolder)
{
    const QString chosen = qEnvironmentVariable("NORVA_TEST_ARTIFACTS");
    // A chosen folder is used as it is, without the subfolder.
    return chosen.isEmpty() ? QStringLiteral(TEST_ARTIFACTS_ROOT "/") + subfolder : chosen;
}

} // namespace

int QuickTestDesktop::run(int argc, char **argv, const char *name, const char *qmlFile,
                          const QString &artifactSubfolder, QuickTestSetUp *setUp)
{
    // The server must be up before the application reads DISPLAY.
    XvfbServer server;
    QString error;
    if (!server.start(QSize(1280, 1024), &error)) {
        std::fprintf(stderr, "Xvfb did not start: %s\n", qPrintable(error));
        return 1;
    }
    server.exportForApplication("1");

    const QString artifactDir = artifactFolder(artifactSubfolder);
    if (!QDir().mkpath(artifactDir)) {
        std::fprintf(stderr, "Cannot create %s\n", qPrintable(artifactDir));
        return 1;
    }
    QuickTestDesktop setup(artifactDir, setUp);
    return quick_test_main_with_setup(argc, argv, name, qmlFile, &setup);
}

void QuickTestDesktop::applicationAvailable()
{
    if (m_setUp)
        m_setUp->beforeEngine();
}

void QuickTestDesktop::qmlEngineAvailable(QQmlEngine *engine)
{
    engine->addImportPath(QStringLiteral(QUICK_TEST_SUPPORT_IMPORTS));
    engine->rootContext()->setContextProperty(QStringLiteral("artifactDir"), m_artifactDir);
    engine->rootContext()->setContextProperty(QStringLiteral("renderedFrames"), &m_frames);
    // Comes last, so the program's own set-up finds the import path and the shared properties in
    // place.
    if (m_setUp)
        m_setUp->engineAvailable(engine);
}

void QuickTestDesktop::cleanupTestCase()
{
    if (m_setUp)
        m_setUp->afterTests();
}
