#include "standinadb.h"

#include "signalwait.h"

#include "platform/devices/devicemanager.h"

#include "adb/adbprocess.h"

#include <QFile>
#include <QSettings>

namespace {

constexpr int CommandTimeoutMs = 30000;

} // namespace

StandInAdb::StandInAdb() : m_program(m_dir.filePath("adb"))
{
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.filePath("settings"));
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_dir.filePath("settings"));
    QSettings().setValue(qsc::AdbProcess::SettingsGroup + "/" + qsc::AdbProcess::ProgramKey,
                         m_program);
}

bool StandInAdb::answer(const QByteArray &output, int exitCode)
{
    return writeScript("cat <<'LISTING'\n" + output + "\nLISTING\nexit "
                       + QByteArray::number(exitCode) + "\n");
}

bool StandInAdb::hang()
{
    return writeScript("exec sleep 3600\n");
}

bool StandInAdb::writeScript(const QByteArray &body)
{
    QFile script(m_program);
    if (!script.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    script.write("#!/bin/sh\n" + body);
    script.close();
    return script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void StandInAdb::remove()
{
    QFile::remove(m_program);
}

qsc::AdbProcess *StandInAdb::adbOf(const DeviceManager &manager)
{
    return manager.findChild<qsc::AdbProcess *>();
}

bool StandInAdb::waitForEnd(const DeviceManager &manager)
{
    const qsc::AdbProcess *adb = adbOf(manager);
    // The manager has taken each report before the test's wait sees it.
    return adb
           && SignalWait::until(adb, &qsc::AdbProcess::adbProcessResult,
                                [adb] { return !adb->isBusy(); }, CommandTimeoutMs);
}
