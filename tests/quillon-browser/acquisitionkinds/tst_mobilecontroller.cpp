/*
 * Runs sessions against a fake device and checks what they leave behind: screenshot evidence with
 * the right colours, and a finished device video. Each test starts a RecordingSession with the
 * device's serial in its environment, fetches the published manager, makes a screen item through
 * QML and hands that item to the manager to connect. One test bed serves the whole run, and the
 * connection is dropped from the process-wide device manager after each test, so a row doesn't
 * inherit the mirroring of the one before.
 */
#include "controller/quillon.h"
#include "mirroring/scrcpyitem.h"
#include "mirroring/scrcpymanager.h"
#include "mirroringkit/idevice.h"
#include "mirroringkit/idevicemanage.h"
#include "process/startup/readinesshandshake.h"

#include "session/sessioninfo.h"
#include "session/storage.h"

#include "capturesession.h"
#include "colourbandstream.h"
#include "logcapture.h"
#include "mirroringtestbed.h"
#include "recordingsession.h"
#include "sessionloop.h"
#include "xvfbtestmain.h"

#include <QDir>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <memory>

namespace {

constexpr int WaitMs = 30000;
constexpr int Tolerance = 3;

// Compares channel by channel and ignores alpha. With an expected red of 200, values from 197 to
// 203 pass and 204 fails; one channel out of range is enough to reject the colour.
bool near(QRgb actual, QRgb expected)
{
    return qAbs(qRed(actual) - qRed(expected)) <= Tolerance
           && qAbs(qGreen(actual) - qGreen(expected)) <= Tolerance
           && qAbs(qBlue(actual) - qBlue(expected)) <= Tolerance;
}

} // namespace

// The program's mobile controller in a mobile session of the acquisition
// controller, mirroring the fake device through the real adb: the mobile
// window's item type and manager as QML finds them, and the device's screenshot
// as evidence. On an Xvfb display of its own: the controller makes Qt Quick
// render with OpenGL.
class TestMobileController : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void screenshotGivesEvidenceOfTheDevicesFrame_data();
    void screenshotGivesEvidenceOfTheDevicesFrame();
    void sessionEndCompletesTheDeviceVideo();

private:
    static CaptureSession::Options mobileSession(const QString &serial);
    // The manager the controller published, and the item the window would make.
    static ScrcpyManager *publishedManager(RecordingSession &scene);
    static std::unique_ptr<ScrcpyItem> windowItem(RecordingSession &scene);

    // Made in initTestCase() and kept for all tests, so the serial stays the same from row to row.
    std::unique_ptr<MirroringTestbed> m_bed;
};

void TestMobileController::initTestCase()
{
    m_bed = std::make_unique<MirroringTestbed>(QStringLiteral(SNDCPY_FOLDER));
    QVERIFY2(m_bed->isValid(), qPrintable(m_bed->error()));
}

CaptureSession::Options TestMobileController::mobileSession(const QString &serial)
{
    // The serial reaches the session through its environment, not through a call. It goes in
    // exactly as given, including blanks, which the data rows use.
    CaptureSession::Options options = RecordingSession::optionsFor(QuillonFixture::Kind::Mobile);
    options.programNeighbours = TestNeighbours::Neighbour::Mobile;
    options.environment.insert(QStringLiteral("NORVA_MOBILE"), serial);
    options.environment.insert(QString::fromLatin1(ReadinessHandshake::ChannelEnv), QString());
    return options;
}

ScrcpyManager *TestMobileController::publishedManager(RecordingSession &scene)
{
    const QVariant published = scene.session.fixture().engine()->rootContext()->contextProperty(
        QStringLiteral("ScrcpyManager"));
    // Gives null when the property is unset or holds another type, so callers verify the pointer
    // before use.
    return qobject_cast<ScrcpyManager *>(published.value<QObject *>());
}

std::unique_ptr<ScrcpyItem> TestMobileController::windowItem(RecordingSession &scene)
{
    QQmlComponent component(scene.session.fixture().engine());
    component.setData("import ScrcpyItem 1.0\nScrcpyItem {}\n", QUrl());
    std::unique_ptr<QObject> created(component.create());
    // A failed creation leaves a null pointer, and the cast of null is null, so this one check
    // covers both a QML error and an object of the wrong type.
    if (!qobject_cast<ScrcpyItem *>(created.get())) {
        qWarning().noquote() << component.errorString();
        return nullptr;
    }
    // The cast above has proved the type, so the static cast holds. release() hands over ownership
    // without a moment in which two pointers would delete the item.
    return std::unique_ptr<ScrcpyItem>(static_cast<ScrcpyItem *>(created.release()));
}

void TestMobileController::cleanup()
{
    // Runs after every row, also after a failed one. Without it the "before the device is
    // mirrored" row could find the device still connected by an earlier row.
    qsc::IDeviceManage::getInstance().disconnectDevice(m_bed->serial());
}

void TestMobileController::screenshotGivesEvidenceOfTheDevicesFrame_data()
{
    QTest::addColumn<QString>("configured"); // %1: the fake's serial
    QTest::addColumn<bool>("mirrored");

    QTest::newRow("the configured serial") << QStringLiteral("%1") << true;
    QTest::newRow("the serial with blanks around") << QStringLiteral("  %1 ") << true;
    QTest::newRow("before the device is mirrored") << QStringLiteral("%1") << false;
}

void TestMobileController::screenshotGivesEvidenceOfTheDevicesFrame()
{
    QFETCH(QString, configured);
    QFETCH(bool, mirrored);
    RecordingSession scene(mobileSession(configured.arg(m_bed->serial())));
    QVERIFY(scene.isValid());
    QVERIFY(scene.start());
    ScrcpyManager *manager = publishedManager(scene);
    QVERIFY(manager);
    // Declared after the scene and so destroyed before it: the item must not outlive the engine
    // that created it.
    const std::unique_ptr<ScrcpyItem> item = windowItem(scene);
    QVERIFY(item);
    if (mirrored) {
        // wait() counts only signals that arrive while it runs, so the connection has to be
        // reported from the event loop and not from within connectToDevice().
        QSignalSpy connected(manager, &ScrcpyManager::deviceConnected);
        manager->connectToDevice(item.get());
        QVERIFY(connected.wait(WaitMs));
        // Being connected doesn't yet mean that a frame has been seen. The item's frame size is
        // polled until it equals the size of the fake's video.
        QTRY_COMPARE_WITH_TIMEOUT(item->frameSize(), m_bed->device().settings().videoSize, WaitMs);
    }
    // Starts after the mirroring is up, so that only messages from the screenshot itself are
    // counted.
    LogCapture log;

    scene.quillon()->screenshotMobile(QVariant());
    QVERIFY(scene.session.waitUntilIdle());

    const QString evidenceId = scene.session.fixture().session()->evidenceId();
    const QString shot = evidenceId + QStringLiteral("-Screenshot.png");
    QCOMPARE(log.messagesContaining(QStringLiteral("Quillon failed to create mobile screenshot"))
                 .size(),
             mirrored ? 0 : 1);
    // Without mirroring the one logged failure is the whole expectation; there is no image to
    // examine.
    if (!mirrored)
        return;
    QStringList files;
    const QImage image = scene.session.evidenceImage(evidenceId, &files);
    QVERIFY2(!image.isNull(), qPrintable(files.join(QLatin1Char(' '))));
    QVERIFY(std::any_of(files.cbegin(), files.cend(),
                        [&shot](const QString &file) { return file.endsWith(shot); }));
    // The image is saved before its size and colours are compared, so a failing comparison leaves
    // it for inspection. The row's tag names the file: "the configured serial" becomes
    // the-configured-serial.png.
    QVERIFY(QDir().mkpath(QStringLiteral(TEST_ARTIFACTS)));
    const QString name = QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-');
    QVERIFY(image.save(QStringLiteral(TEST_ARTIFACTS "/%1.png").arg(name)));
    QCOMPARE(image.size(), m_bed->device().settings().videoSize);
    for (int band = 0; band < ColourBandStream::BandCount; ++band) {
        // Centres lie at odd sixteenths of the width, the middle of bands one eighth wide. At a
        // width of 320, band 0 is sampled at x = 20, band 1 at 60 and band 7 at 300. Multiplying
        // before dividing keeps the integer rounding below one pixel.
        const QPoint centre((2 * band + 1) * image.width() / 16, image.height() / 2);
        const QRgb expected = ColourBandStream::bands()[band].rgb;
        QVERIFY2(near(image.pixel(centre), expected), ColourBandStream::bands()[band].name);
    }
}

// The end of the session ends the mirroring: the device's video is complete on
// the disk when the session has closed, and the audio app is removed.
void TestMobileController::sessionEndCompletesTheDeviceVideo()
{
    CaptureSession::Options options = mobileSession(m_bed->serial());
    options.configJson = R"({"configuration": {"video": {"enabled": true}}})";
    RecordingSession scene(options);
    QVERIFY(scene.isValid());
    QVERIFY(scene.start());
    ScrcpyManager *manager = publishedManager(scene);
    QVERIFY(manager);
    const std::unique_ptr<ScrcpyItem> item = windowItem(scene);
    QVERIFY(item);
    QSignalSpy sent(&m_bed->device(), &FakeAdbDevice::videoSent);
    QSignalSpy connected(manager, &ScrcpyManager::deviceConnected);
    manager->connectToDevice(item.get());
    QVERIFY(connected.wait(WaitMs));
    // Video may already have been sent while the connection was awaited, so this asks whether the
    // spy holds a signal instead of waiting for a new one. Ending the session earlier could leave
    // nothing to record.
    QTRY_VERIFY_WITH_TIMEOUT(!sent.isEmpty(), WaitMs);

    scene.quillon()->endSession(0);
    // The checks below hold only once the session has closed, so the loop has to return before the
    // file is opened.
    QCOMPARE(runSessionLoop(WaitMs), 0);

    QVERIFY(!qsc::IDeviceManage::getInstance().getDevice(m_bed->serial()));
    QFile video(scene.session.fixture().storage()->VideoDevicePath());
    QVERIFY2(video.open(QIODevice::ReadOnly), qPrintable(video.fileName()));
    // A fragmented MP4: its first box is the file type.
    QCOMPARE(video.read(8).mid(4), QByteArray("ftyp"));
    // The file type box alone would satisfy the check above; the size asks for content after it.
    QVERIFY(video.size() > 1000);
    // Polled, because the command may reach the fake device only after the session loop has
    // returned.
    QTRY_VERIFY_WITH_TIMEOUT(MirroringTestbed::ranShellCommand(
                                 m_bed->device(), {"uninstall", ScrcpyManager::AudioPackage}),
                             WaitMs);
}

int main(int argc, char **argv)
{
    return runOnOwnXvfb<TestMobileController>(argc, argv);
}

#include "tst_mobilecontroller.moc"
