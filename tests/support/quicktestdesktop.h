#pragma once

#include "quicktestframes.h"

#include <QObject>
#include <QString>

class QQmlEngine;
class QuickTestSetUp;

// Runs the Qt Quick Test cases of one QML file on an Xvfb display of the test's own, where Qt
// Quick draws through OpenGL as on a desktop: the offscreen platform's software renderer drops
// layer effects, and with them drop shadows and the items they wrap. The cases see
// `artifactDir`, the folder for the PNGs they keep, `renderedFrames`, the ThemeTesting module
// and whatever the program's own set-up adds.
class QuickTestDesktop : public QObject
{
    Q_OBJECT

public:
    // The PNGs go to $NORVA_TEST_ARTIFACTS when set, else to
    // <build>/test-artifacts/<artifactSubfolder>. The set-up, when given, is run before the
    // first engine is made and then given each engine.
    static int run(int argc, char **argv, const char *name, const char *qmlFile,
                   const QString &artifactSubfolder, QuickTestSetUp *setUp = nullptr);

public slots:
    // Called by Qt Quick Test once the application exists, before any engine.
    void applicationAvailable();
    // Called by Qt Quick Test for each case file.
    void qmlEngineAvailable(QQmlEngine *engine);
    // Called by Qt Quick Test after the last case, while the application still exists.
    void cleanupTestCase();

private:
    QuickTestDesktop(const QString &artifactDir, QuickTestSetUp *setUp)
        : m_artifactDir(artifactDir), m_setUp(setUp)
    {
    }

    QString m_artifactDir;
    QuickTestSetUp *m_setUp;
    QuickTestFrames m_frames;
};
