#include "controller/quillon.h"
#include "mirroring/scrcpyitem.h"
#include "mirroring/scrcpymanager.h"
#include "mirroringkit/idevice.h"
#include "mirroringkit/idevicemanage.h"
#include "process/startup/readinesshandshake.h"

#include "session/sessioninfo.h"

#include "capturesession.h"
#include "colourbandstream.h"
#include "logcapture.h"
#include "mirroringtestbed.h"
#include "recordingsession.h"
#include "xvfbtestmain.h"

#include <QDir>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>

namespace {

constexpr int WaitMs = 30000;
constexpr int Tolerance = 3;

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

private:
    QTemporaryDir m_config;
    std::unique_ptr<MirroringTestbed> m_bed;
};

void TestMobileController::initTestCase()
{
    QVERIFY(m_config.isValid());
    // The manager writes the investigator's options back here, not beside the test.
    qputenv("QTSCRCPY_CONFIG_PATH", QFile::encodeName(m_config.path()));
    m_bed = std::make_unique<MirroringTestbed>(QStringLiteral(SNDCPY_FOLDER));
    QVERIFY2(m_bed->isValid(), qPrintable(m_bed->error()));
}

void TestMobileController::cleanup()
{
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
    CaptureSession::Options options = RecordingSession::optionsFor(QuillonFixture::Kind::Mobile);
    options.environment.insert(QStringLiteral("NORVA_MOBILE"), configured.arg(m_bed->serial()));
    options.environment.insert(QString::fromLatin1(ReadinessHandshake::ChannelEnv), QString());
    RecordingSession scene(options);
    QVERIFY(scene.isValid());
    QVERIFY(scene.start());
    QQmlEngine *engine = scene.session.fixture().engine();
    auto *manager =
        qobject_cast<ScrcpyManager *>(engine->rootContext()
                                          ->contextProperty(QStringLiteral("ScrcpyManager"))
                                          .value<QObject *>());
    QVERIFY(manager);
    // The item as the mobile window makes it.
    QQmlComponent component(engine);
    component.setData("import ScrcpyItem 1.0\nScrcpyItem {}\n", QUrl());
    std::unique_ptr<QObject> created(component.create());
    auto *item = qobject_cast<ScrcpyItem *>(created.get());
    QVERIFY2(item, qPrintable(component.errorString()));
    if (mirrored) {
        QSignalSpy connected(manager, &ScrcpyManager::deviceConnected);
        manager->connectToDevice(item);
        QVERIFY(connected.wait(WaitMs));
        QTRY_COMPARE_WITH_TIMEOUT(item->frameSize(), m_bed->device().settings().videoSize, WaitMs);
    }
    LogCapture log;

    scene.quillon()->screenshotMobile(QVariant());
    QVERIFY(scene.session.waitUntilIdle());

    const QString evidenceId = scene.session.fixture().session()->evidenceId();
    const QString shot = evidenceId + QStringLiteral("-Screenshot.png");
    QCOMPARE(log.messagesContaining(QStringLiteral("Quillon failed to create mobile screenshot"))
                 .size(),
             mirrored ? 0 : 1);
    if (!mirrored)
        return;
    QStringList files;
    const QImage image = scene.session.evidenceImage(evidenceId, &files);
    QVERIFY2(!image.isNull(), qPrintable(files.join(QLatin1Char(' '))));
    QVERIFY(std::any_of(files.cbegin(), files.cend(),
                        [&shot](const QString &file) { return file.endsWith(shot); }));
    QVERIFY(QDir().mkpath(QStringLiteral(TEST_ARTIFACTS)));
    const QString name = QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-');
    QVERIFY(image.save(QStringLiteral(TEST_ARTIFACTS "/%1.png").arg(name)));
    QCOMPARE(image.size(), m_bed->device().settings().videoSize);
    for (int band = 0; band < ColourBandStream::BandCount; ++band) {
        const QPoint centre((2 * band + 1) * image.width() / 16, image.height() / 2);
        const QRgb expected = ColourBandStream::bands()[band].rgb;
        QVERIFY2(near(image.pixel(centre), expected), ColourBandStream::bands()[band].name);
    }
}

int main(int argc, char **argv)
{
    return runOnOwnXvfb<TestMobileController>(argc, argv);
}

#include "tst_mobilecontroller.moc"
