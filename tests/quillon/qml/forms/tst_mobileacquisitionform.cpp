#include "acquisitionformdriver.h"

#include "adbserver.h"
#include "casemanagerharness.h"
#include "fakeadbdevice.h"
#include "logcapture.h"
#include "xvfbtestmain.h"

#include "controller/quilloncontroller.h"
#include "platform/devices/devicemanager.h"

#include <QApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <vector>

namespace {

constexpr int ListingTimeoutMs = 60000;
const QString SelectDevice = QStringLiteral("Please select device!");
const QString SourceOption = QStringLiteral("screenCaptureSourceOption");

// A device that needs no mirroring: a small video, no server file to check.
FakeDeviceSettings plainDevice()
{
    FakeDeviceSettings settings;
    settings.videoSize = QSize(64, 48);
    settings.frameCount = 1;
    return settings;
}

// What the form has handed over when it emits onOk: it is destroyed once
// the event loop runs again.
class OkRecorder : public QObject
{
    Q_OBJECT

public:
    OkRecorder(QObject *form, DeviceManager *manager) : m_form(form), m_manager(manager)
    {
        connect(form, SIGNAL(onOk()), this, SLOT(take()));
    }

    int count = 0;
    QString device;
    Device *selected = nullptr;

private slots:
    void take()
    {
        QVariant acquisition;
        QMetaObject::invokeMethod(m_form, "getAcquisition", Q_RETURN_ARG(QVariant, acquisition));
        ++count;
        device = acquisition.value<QObject *>()->property("device").toString();
        selected = m_manager->device();
    }

private:
    QObject *m_form;
    DeviceManager *m_manager;
};

} // namespace

// The mobile acquisition form over the real controller, opened on the main
// window as the page's command opens it (a device refresh first), with
// Debian's adb talking to a server of the test's own that joins fake devices
// on 127.0.0.1. No case is selected: a START reaches the controller's launch,
// which refuses it without starting a browser.
class TestMobileAcquisitionForm : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void emptyUntilAdbAnswers();
    void devices_data();
    void devices();
    void refreshUnderWay();
    void escapeAndOutsideClicksKeepForm();

private:
    QQuickWindow *window() const { return m_harness->mainWindow(); }
    DeviceManager *manager() const { return m_harness->controller()->deviceManager(); }
    // Joins that many fake devices to adb; their serials in adb's order are
    // read back from the manager's list.
    bool attach(int count);
    // The form opened, and adb's answer to its refresh taken.
    bool openListed();
    QQuickItem *combo() const { return m_form->item("mobileDeviceCombo"); }
    // The message, as the driver takes it: the form may be gone by then.
    QString takeMessage(const QString &grabName = QString()) const;

    std::unique_ptr<AdbServer> m_adb;
    std::vector<std::unique_ptr<FakeAdbDevice>> m_devices;
    std::unique_ptr<CaseManagerHarness> m_harness;
    std::unique_ptr<AcquisitionFormDriver> m_form;
};

void TestMobileAcquisitionForm::initTestCase()
{
    m_adb = std::make_unique<AdbServer>();
    QVERIFY2(m_adb->isValid(), qPrintable(m_adb->error()));
    m_harness = std::make_unique<CaseManagerHarness>();
    QVERIFY(m_harness->prepare());
    QVERIFY(m_harness->start());
    QVERIFY(window());
    QTRY_VERIFY(window()->isExposed());
}

void TestMobileAcquisitionForm::cleanupTestCase()
{
    m_form.reset();
    m_harness.reset();
    QVERIFY2(m_adb->stop(), qPrintable(m_adb->error()));
}

void TestMobileAcquisitionForm::cleanup()
{
    m_adb->release();
    m_form.reset();
    // A device the test ended stays on adb's list until it is disconnected.
    QVERIFY2(m_adb->run({"disconnect"}), qPrintable(m_adb->error()));
    m_devices.clear();
}

bool TestMobileAcquisitionForm::attach(int count)
{
    for (int index = 0; index < count; ++index) {
        m_devices.push_back(std::make_unique<FakeAdbDevice>(plainDevice()));
        if (!m_devices.back()->start() || !m_adb->connectDevice(m_devices.back()->port()))
            return false;
    }
    return true;
}

bool TestMobileAcquisitionForm::openListed()
{
    QSignalSpy listed(manager(), &DeviceManager::devicesChanged);
    m_form = std::make_unique<AcquisitionFormDriver>(window());
    return m_form->openDeviceForm(false) && listed.wait(ListingTimeoutMs);
}

QString TestMobileAcquisitionForm::takeMessage(const QString &grabName) const
{
    return AcquisitionFormDriver(window()).takeMessage(grabName);
}

// The page refreshes before it opens the form: until adb answers the list is
// empty and START only asks for a device; then the first device is chosen.
void TestMobileAcquisitionForm::emptyUntilAdbAnswers()
{
    QVERIFY2(attach(1), qPrintable(m_adb->error()));
    QVERIFY2(m_adb->hold(), qPrintable(m_adb->error()));
    QSignalSpy listed(manager(), &DeviceManager::devicesChanged);
    m_form = std::make_unique<AcquisitionFormDriver>(window());
    QVERIFY(m_form->openDeviceForm(false));
    QSignalSpy ok(m_form->form(), SIGNAL(onOk()));
    QCOMPARE(combo()->property("count").toInt(), 0);
    // 900 wide where the window leaves room, 420 high, centred.
    QObject *form = m_form->form();
    QCOMPARE(form->property("width").toReal(), qMin(900.0, window()->width() - 128.0));
    QCOMPARE(form->property("height").toReal(), 420.0);
    QCOMPARE(form->property("y").toReal(), qreal(qRound((window()->height() - 420) / 2.0)));
    QCOMPARE(m_form->item("screenInvestigatorField")->property("text").toString(),
             QString("Ada Byron"));
    QVERIFY(!m_form->item("screenInvestigatorField")->isEnabled());
    QVERIFY(!m_form->item("screenUidField")->isEnabled());
    QCOMPARE(m_form->item("screenUidField")->property("text"),
             m_form->acquisition()->property("uid"));
    QVERIFY(m_form->item("mobileInstructions")->isVisible());
    QVERIFY(m_form->item("videoRecordingOptionBox")->isEnabled());
    QVERIFY(m_form->grab("mobile-form-waiting-for-adb"));
    QVERIFY(m_form->click(m_form->item("startAcquisitionButton")));
    QCOMPARE(takeMessage("mobile-form-select-device"), "ATTENTION / " + SelectDevice);
    QVERIFY(m_form->isOpen());
    QCOMPARE(ok.size(), 0);

    QVERIFY2(m_adb->release(), qPrintable(m_adb->error()));
    QVERIFY(listed.wait(ListingTimeoutMs));
    QTRY_COMPARE(combo()->property("currentIndex").toInt(), 0);
    QCOMPARE(combo()->property("currentText").toString(), m_devices.front()->serial());
    QVERIFY(m_form->grab("mobile-form-one-device"));
}

void TestMobileAcquisitionForm::devices_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("chosen");
    QTest::newRow("no device") << 0 << -1;
    QTest::newRow("one device") << 1 << 0;
    QTest::newRow("two devices, the second chosen") << 2 << 1;
}

// START records the serial shown and selects the manager's Device of that
// name; without a device it asks for one and keeps what was typed.
void TestMobileAcquisitionForm::devices()
{
    QFETCH(int, count);
    QFETCH(int, chosen);
    QVERIFY2(attach(count), qPrintable(m_adb->error()));
    QVERIFY(openListed());
    const QList<Device *> listedDevices = manager()->devices();
    QCOMPARE(listedDevices.size(), count);
    QCOMPARE(combo()->property("currentIndex").toInt(), count > 0 ? 0 : -1);
    QVERIFY(m_form->click(m_form->item("screenNameField")));
    m_form->type("Phone <b>A</b> & co");
    QObject *acquisition = m_form->acquisition();
    QCOMPARE(acquisition->property("name").toString(), QString("Phone <b>A</b> & co"));
    if (count > 1) {
        QVERIFY(m_form->click(combo()));
        QTRY_COMPARE(m_form->listRows(SourceOption).size(), count);
        for (int row = 0; row < count; ++row)
            QCOMPARE(AcquisitionFormDriver::rowText(m_form->listRows(SourceOption).at(row)),
                     listedDevices.at(row)->name());
        QVERIFY(m_form->grab("mobile-form-two-devices"));
        QVERIFY(m_form->click(m_form->listRows(SourceOption).at(chosen)));
        QTRY_COMPARE(combo()->property("currentIndex").toInt(), chosen);
    }
    OkRecorder ok(m_form->form(), manager());
    LogCapture log;
    QVERIFY(m_form->click(m_form->item("startAcquisitionButton")));
    if (chosen < 0) {
        QCOMPARE(takeMessage(), "ATTENTION / " + SelectDevice);
        QVERIFY(m_form->isOpen());
        QCOMPARE(ok.count, 0);
        QCOMPARE(acquisition->property("name").toString(), QString("Phone <b>A</b> & co"));
        QCOMPARE(acquisition->property("device").toString(), QString());
        QVERIFY(!manager()->device());
        QVERIFY(m_form->grab("mobile-form-no-device"));
        return;
    }
    QCOMPARE(ok.count, 1);
    QCOMPARE(ok.device, listedDevices.at(chosen)->name());
    QCOMPARE(ok.selected, listedDevices.at(chosen));
    // The launch was asked for, and refused without a case.
    QTRY_COMPARE(log.messagesContaining("Browser launch requires an acquisition and a selected "
                                        "case").size(),
                 1);
    QTRY_VERIFY(!m_form->form());
}

// A refresh drops the manager's devices at once while the list still shows
// the last ones: START in that interval names no device and only asks for
// one; adb's answer brings the first device back.
void TestMobileAcquisitionForm::refreshUnderWay()
{
    QVERIFY2(attach(1), qPrintable(m_adb->error()));
    QVERIFY(openListed());
    QSignalSpy ok(m_form->form(), SIGNAL(onOk()));
    QVERIFY2(m_adb->hold(), qPrintable(m_adb->error()));
    QSignalSpy listed(manager(), &DeviceManager::devicesChanged);
    QVERIFY(m_form->click(m_form->item("screenCaptureRefresh")));
    QTRY_VERIFY(manager()->devices().isEmpty());
    QCOMPARE(combo()->property("currentText").toString(), m_devices.front()->serial());
    QVERIFY(m_form->grab("mobile-form-refreshing"));
    QVERIFY(m_form->click(m_form->item("startAcquisitionButton")));
    QCOMPARE(takeMessage(), "ATTENTION / " + SelectDevice);
    QCOMPARE(ok.size(), 0);
    QVERIFY(!manager()->device());
    QVERIFY2(m_adb->release(), qPrintable(m_adb->error()));
    QVERIFY(listed.wait(ListingTimeoutMs));
    QTRY_COMPARE(combo()->property("currentIndex").toInt(), 0);
    QCOMPARE(manager()->devices().size(), 1);
}

void TestMobileAcquisitionForm::escapeAndOutsideClicksKeepForm()
{
    QVERIFY(openListed());
    QTest::keyClick(window(), Qt::Key_Escape);
    QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(window()->width() - 10, window()->height() - 10));
    QSignalSpy closed(m_form->form(), SIGNAL(closed()));
    QVERIFY(m_form->isOpen());
    QVERIFY(m_form->click(m_form->item("screenCancelButton")));
    QTRY_COMPARE(closed.size(), 1);
    QTRY_VERIFY(!m_form->form());
}

int main(int argc, char *argv[])
{
    XvfbServer server;
    if (!startOwnXvfb(server, QSize(1280, 1024)))
        return 1;
    QApplication application(argc, argv);
    TestMobileAcquisitionForm test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_mobileacquisitionform.moc"
