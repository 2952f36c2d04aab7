#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace qsc {
class AdbProcess;
}
class DeviceManager;

// An "adb" of the test's own that prints what it is told and exits with the
// code it is told, whatever the command; the adb layer is pointed at it
// through its setting (the settings kept in a folder of the test's own).
class StandInAdb
{
public:
    StandInAdb();

    bool isValid() const { return m_dir.isValid(); }
    // The next runs print the output and end with the exit code.
    bool answer(const QByteArray &output, int exitCode = 0);
    // The next runs wait for ever, until they are killed.
    bool hang();
    // The adb layer runs a program that does not exist.
    void remove();

    // The manager's adb process, whose reports tell when a command ended.
    static qsc::AdbProcess *adbOf(const DeviceManager &manager);
    // Until the manager's command has ended; false on time-out.
    static bool waitForEnd(const DeviceManager &manager);

private:
    bool writeScript(const QByteArray &body);

    QTemporaryDir m_dir;
    QString m_program;
};
