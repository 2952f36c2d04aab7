#pragma once

#include <QObject>
#include <QString>

class QQmlEngine;

// Runs the Qt Quick Test cases of one QML file on an Xvfb display of the test's own, where Qt
// Quick draws through OpenGL as on a desktop: the offscreen platform's software renderer drops
// layer effects, and with them drop shadows and the items they wrap. The cases see
// `artifactDir`, the folder for the PNGs they keep, and the ThemeTesting module.
class QuickTestDesktop : public QObject
{
    Q_OBJECT

public:
    // The PNGs go to $NORVA_TEST_ARTIFACTS when set, else to
    // <build>/test-artifacts/<artifactSubfolder>.
    static int run(int argc, char **argv, const char *name, const char *qmlFile,
                   const QString &artifactSubfolder);

public slots:
    // Called by Qt Quick Test for each case file.
    void qmlEngineAvailable(QQmlEngine *engine);

private:
    explicit QuickTestDesktop(const QString &artifactDir) : m_artifactDir(artifactDir) {}

    QString m_artifactDir;
};
