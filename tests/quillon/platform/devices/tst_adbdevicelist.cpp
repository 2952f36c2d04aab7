#include "platform/devices/devicemanager.h"

#include "adbserver.h"
#include "fakeadbdevice.h"

#include "adb/adbprocess.h"

#include <QSet>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

namespace {

constexpr int ListingTimeoutMs = 60000;

QStringList names(const QList<Device *> &devices)
{
    QStringList names;
    for (const Device *device : devices)
        names << device->name();
    return names;
}

// A device that needs no mirroring: a small video, no server file to check.
FakeDeviceSettings plainDevice()
{
    FakeDeviceSettings settings;
    settings.videoSize = QSize(64, 48);
    settings.frameCount = 1;
    return settings;
}

} // namespace

// The manager with Debian's adb, found as the adb layer finds it (no setting:
// "adb" from PATH), talking to a server of the test's own that has joined
// fake devices on 127.0.0.1.
class TestAdbDeviceList : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void fakeDevicesListed_data();
    void fakeDevicesListed();

private:
    QTemporaryDir m_settings;
    std::unique_ptr<AdbServer> m_adb;
};

void TestAdbDeviceList::initTestCase()
{
    QVERIFY(m_settings.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settings.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_settings.path());
    QCOMPARE(qsc::AdbProcess::program(), QString("adb"));
    m_adb = std::make_unique<AdbServer>();
    QVERIFY2(m_adb->isValid(), qPrintable(m_adb->error()));
    // A listing with no device still needs the server running.
    QVERIFY2(m_adb->run({"start-server"}), qPrintable(m_adb->error()));
}

void TestAdbDeviceList::cleanupTestCase()
{
    QVERIFY2(m_adb->stop(), qPrintable(m_adb->error()));
}

// A device the test ended stays on adb's list until it is disconnected.
void TestAdbDeviceList::cleanup()
{
    QVERIFY2(m_adb->run({"disconnect"}), qPrintable(m_adb->error()));
}

void TestAdbDeviceList::fakeDevicesListed_data()
{
    QTest::addColumn<int>("count");
    QTest::newRow("no device") << 0;
    QTest::newRow("one device") << 1;
    QTest::newRow("two devices") << 2;
}

void TestAdbDeviceList::fakeDevicesListed()
{
    QFETCH(int, count);
    std::vector<std::unique_ptr<FakeAdbDevice>> devices;
    QStringList serials;
    for (int index = 0; index < count; ++index) {
        devices.push_back(std::make_unique<FakeAdbDevice>(plainDevice()));
        QVERIFY2(devices.back()->start(), qPrintable(devices.back()->error()));
        QVERIFY2(m_adb->connectDevice(devices.back()->port()), qPrintable(m_adb->error()));
        serials << devices.back()->serial();
    }
    QByteArray listing;
    QVERIFY2(m_adb->run({"devices"}, &listing), qPrintable(m_adb->error()));
    const QStringList inAdbsOrder = qsc::AdbProcess::parseDeviceSerials(listing);
    QCOMPARE(QSet<QString>(inAdbsOrder.begin(), inAdbsOrder.end()),
             QSet<QString>(serials.begin(), serials.end()));

    DeviceManager manager;
    QSignalSpy changed(&manager, &DeviceManager::devicesChanged);
    manager.getDevices();
    QVERIFY(changed.wait(ListingTimeoutMs));
    QCOMPARE(names(manager.devices()), inAdbsOrder);
    QCOMPARE(changed.size(), 1);
}

QTEST_GUILESS_MAIN(TestAdbDeviceList)
#include "tst_adbdevicelist.moc"
