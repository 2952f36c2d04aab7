#include "platform/devices/devicemanager.h"

#include "logcapture.h"
#include "standinadb.h"

#include "adb/adbprocess.h"

#include <QPointer>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

namespace {

const QByteArray Header = "List of devices attached\n";

QStringList names(const QList<Device *> &devices)
{
    QStringList names;
    for (const Device *device : devices)
        names << device->name();
    return names;
}

} // namespace

// The manager over a stand-in adb: what real adb prints for states a fake
// device cannot take, its failures and its absence.
class TestDeviceManager : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void listing_data();
    void listing();
    void otherCommandLeavesListAlone();
    void getDevicesResetsDevice();
    void hangingListingEndsAndTheNextRuns();

private:
    // A listing of one device, so that a later listing shows what it empties.
    void listOneDevice(DeviceManager &manager);

    StandInAdb m_adb;
};

void TestDeviceManager::initTestCase()
{
    QVERIFY(m_adb.isValid());
}

void TestDeviceManager::listOneDevice(DeviceManager &manager)
{
    QVERIFY(m_adb.answer(Header + "earlier-device\tdevice\n"));
    QSignalSpy changed(&manager, &DeviceManager::devicesChanged);
    manager.getDevices();
    QVERIFY(changed.wait());
    QCOMPARE(names(manager.devices()), QStringList{"earlier-device"});
}

void TestDeviceManager::listing_data()
{
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<bool>("adbPresent");
    QTest::addColumn<QStringList>("serials");
    QTest::addColumn<bool>("notified");
    QTest::addColumn<QStringList>("warnings");

    const QStringList none;
    QTest::newRow("no device") << Header << 0 << true << none << true << none;
    QTest::newRow("one device") << Header + "emulator-5554\tdevice\n" << 0 << true
                                << QStringList{"emulator-5554"} << true << none;
    QTest::newRow("two devices, in adb's order")
        << Header + "ZX1G22\tdevice\n0123456789ABCDEF\tdevice\n" << 0 << true
        << QStringList{"ZX1G22", "0123456789ABCDEF"} << true << none;
    QTest::newRow("offline and unauthorized left out")
        << Header + "A1\toffline\nB2\tdevice\nC3\tunauthorized\nD4\tdevice\n" << 0 << true
        << QStringList{"B2", "D4"} << true << none;
    QTest::newRow("failing command")
        << QByteArray("error: protocol fault (couldn't read status): Success\n") << 1 << true
        << none << false << QStringList{"[DeviceManager] ADB command error."};
    QTest::newRow("adb missing") << QByteArray() << 0 << false << none << false
                                 << QStringList{"[DeviceManager] ADB not found!"};
}

void TestDeviceManager::listing()
{
    QFETCH(QByteArray, output);
    QFETCH(int, exitCode);
    QFETCH(bool, adbPresent);
    QFETCH(QStringList, serials);
    QFETCH(bool, notified);
    QFETCH(QStringList, warnings);

    DeviceManager manager;
    listOneDevice(manager);
    QVERIFY(m_adb.answer(output, exitCode));
    if (!adbPresent)
        m_adb.remove();
    QSignalSpy changed(&manager, &DeviceManager::devicesChanged);
    LogCapture log;
    manager.getDevices();
    QVERIFY(manager.devices().isEmpty());
    QVERIFY(StandInAdb::waitForEnd(manager));
    QCOMPARE(names(manager.devices()), serials);
    QCOMPARE(changed.size(), notified ? 1 : 0);
    QCOMPARE(log.messagesContaining("[DeviceManager]"), warnings);
    for (const Device *device : manager.devices())
        QCOMPARE(device->parent(), &manager);
}

void TestDeviceManager::otherCommandLeavesListAlone()
{
    DeviceManager manager;
    listOneDevice(manager);
    const QList<Device *> listed = manager.devices();
    // Another command whose output would read as a listing.
    QVERIFY(m_adb.answer(Header + "other-device\tdevice\n"));
    QSignalSpy changed(&manager, &DeviceManager::devicesChanged);
    QVERIFY(StandInAdb::adbOf(manager)->execute(QString(), {"get-serialno"}));
    QVERIFY(StandInAdb::waitForEnd(manager));
    QCOMPARE(manager.devices(), listed);
    QCOMPARE(changed.size(), 0);
}

void TestDeviceManager::getDevicesResetsDevice()
{
    DeviceManager manager;
    listOneDevice(manager);
    QPointer<Device> chosen = manager.devices().first();
    // As the form writes it.
    QVERIFY(manager.setProperty("device", QVariant::fromValue(chosen.data())));
    QCOMPARE(manager.device(), chosen.data());
    QSignalSpy deviceChanged(&manager, &DeviceManager::deviceChanged);
    QSignalSpy devicesChanged(&manager, &DeviceManager::devicesChanged);
    manager.getDevices();
    QCOMPARE(manager.device(), nullptr);
    QVERIFY(devicesChanged.wait());
    QCOMPARE(manager.device(), nullptr);
    QCOMPARE(deviceChanged.size(), 0);
    // The earlier listing's objects are gone once the event loop has turned.
    QTRY_VERIFY(chosen.isNull());
    QCOMPARE(names(manager.devices()), QStringList{"earlier-device"});
}

// A listing that never ends fails at its time-out; the next one is not refused.
void TestDeviceManager::hangingListingEndsAndTheNextRuns()
{
    const QString timeout = qsc::AdbProcess::SettingsGroup + "/" + qsc::AdbProcess::TimeoutKey;
    QSettings().setValue(timeout, 1000);
    DeviceManager manager;
    QVERIFY(m_adb.hang());
    LogCapture log;
    manager.getDevices();
    QVERIFY(StandInAdb::waitForEnd(manager));
    QCOMPARE(log.messagesContaining("[DeviceManager] ADB command error.").size(), 1);
    QSettings().remove(timeout);
    listOneDevice(manager);
}

QTEST_GUILESS_MAIN(TestDeviceManager)
#include "tst_devicemanager.moc"
