/*
 * Stores what the device saw, written on its thread and read on the test's. One mutex guards all
 * the lists and the map, and each method holds it for its whole body. Getters return copies, so a
 * caller can walk a result while the device adds more. Two getters called in turn are two separate
 * moments.
 */
#include "fakedevicerecords.h"

#include <QMutexLocker>

QString FakeServerStart::option(const QString &key) const
{
    // The first option of that name wins. An absent key and one with an empty value both give an
    // empty string.
    for (const auto &[name, value] : options) {
        if (name == key)
            return value;
    }
    return QString();
}

void FakeDeviceRecords::addShellCommand(const QString &command)
{
    const QMutexLocker locker(&m_mutex);
    m_shellCommands.append(command);
}

void FakeDeviceRecords::addPushedFile(const FakePushedFile &file)
{
    const QMutexLocker locker(&m_mutex);
    // Appends without looking for the path, so a file pushed twice appears twice, in order.
    m_pushedFiles.append(file);
}

void FakeDeviceRecords::addService(const QString &service)
{
    const QMutexLocker locker(&m_mutex);
    m_services.append(service);
}

void FakeDeviceRecords::addControlMessage(const FakeControlMessage &message)
{
    const QMutexLocker locker(&m_mutex);
    m_controlMessages.append(message);
}

void FakeDeviceRecords::addServerStart(const FakeServerStart &start)
{
    const QMutexLocker locker(&m_mutex);
    m_serverStarts.append(start);
}

void FakeDeviceRecords::setReverseForwards(const QMap<QString, QString> &forwards)
{
    const QMutexLocker locker(&m_mutex);
    // Replaces the whole map: it holds the tunnels now in place, not a history like the lists.
    m_reverseForwards = forwards;
}

QStringList FakeDeviceRecords::shellCommands() const
{
    const QMutexLocker locker(&m_mutex);
    // The copy is made before the locker releases the mutex.
    return m_shellCommands;
}

QList<FakePushedFile> FakeDeviceRecords::pushedFiles() const
{
    const QMutexLocker locker(&m_mutex);
    return m_pushedFiles;
}

QStringList FakeDeviceRecords::services() const
{
    const QMutexLocker locker(&m_mutex);
    return m_services;
}

QList<FakeControlMessage> FakeDeviceRecords::controlMessages() const
{
    const QMutexLocker locker(&m_mutex);
    return m_controlMessages;
}

QList<FakeServerStart> FakeDeviceRecords::serverStarts() const
{
    const QMutexLocker locker(&m_mutex);
    return m_serverStarts;
}

QMap<QString, QString> FakeDeviceRecords::reverseForwards() const
{
    const QMutexLocker locker(&m_mutex);
    return m_reverseForwards;
}
