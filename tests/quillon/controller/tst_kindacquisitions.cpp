#include "controller/quilloncontroller.h"

#include "auditrecords.h"
#include "capturewindows.h"
#include "casedatafolder.h"
#include "casemanagerharness.h"
#include "controllerbrowserbed.h"
#include "dovecotserver.h"
#include "logcapture.h"
#include "mirroringtestbed.h"
#include "openboxsession.h"
#include "pulseaudioserver.h"
#include "screengrab.h"
#include "signalwait.h"
#include "sqlite3program.h"
#include "windowgrab.h"
#include "xvfbserver.h"

#include "platform/devices/device.h"
#include "platform/devices/devicemanager.h"
#include "session/acquisition.h"
#include "session/storage.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

const QString CaseId = QStringLiteral("C-20261231-000000000UTC");
const QSize ScreenSize(1920, 1080);
constexpr int MobileKind = 1;
constexpr int MailKind = 2;
constexpr int ScreenKind = 3;
constexpr int NoMode = -1;
constexpr int RegionMode = 1;
constexpr int WindowMode = 2;
// The recorded region, in the screen's pixels (the display is not scaled).
const QRect Region(200, 200, 1000, 600);
// The band a recorded region is outlined with, two pixels outside it.
const QColor OutlineColour(0xF9, 0xC7, 0x12);
// The middle of the mobile window's mirrored screen, beside its action column.
const QPoint MirroredCentre(1010, 482);

// The window a window-source screen acquisition records, of another process:
// the case manager offers no window of its own.
QList<WindowCase> targetWindows()
{
    return {WindowCase("target", "Evidence target", true).sized(QSize(800, 600))};
}

QByteArray mailMessage(const QByteArray &subject)
{
    const QByteArray date = QLocale::c()
                                .toString(QDateTime::currentDateTimeUtc().addSecs(-3600),
                                          QStringLiteral("ddd, dd MMM yyyy HH:mm:ss"))
                                .toLatin1();
    return "From: someone@example.org\r\nTo: investigator@example.org\r\nSubject: " + subject
           + "\r\nDate: " + date + " +0000\r\nMIME-Version: 1.0\r\n"
           + "Content-Type: text/plain; charset=UTF-8\r\n\r\n" + subject + " body.\r\n";
}

} // namespace

// Mail, mobile and screen acquisitions from the controller with the real
// sablonet-browser, one controller for all, on a display of the test's own
// that openbox manages: a Dovecot server of the test's own, Debian's adb
// joined to the fake device, a PulseAudio server of the test's own for the
// recorder. Each ends as a person ends it, by the window manager's close
// request on the browser's window, and is then sealed into its package.
class TestKindAcquisitions : public QObject
{
    Q_OBJECT

public:
    TestKindAcquisitions(XvfbServer &server, const PulseAudioServer &sound)
        : m_server(server),
          m_sound(sound),
          m_bed(server, QStringLiteral(PROGRAM_FOLDER_PARENT), QStringLiteral(SABLONET_BROWSER_PATH))
    {
    }

private slots:
    void initTestCase();
    void cleanupTestCase();
    void acquiredAndPackaged_data();
    void acquiredAndPackaged();
    void cleanup();

private:
    // The kind's own side (server, device or capture target) and its launch.
    bool launchMail(Acquisition *acquisition);
    bool launchMobile(Acquisition *acquisition);
    bool launchScreen(Acquisition *acquisition, int mode);
    // Whether the kind's own side saw the acquisition at work.
    bool kindReached(int kind, int mode) const;

    XvfbServer &m_server;
    const PulseAudioServer &m_sound;
    ControllerBrowserBed m_bed;
    QuillonController *m_controller = nullptr;
    std::unique_ptr<DovecotServer> m_dovecot;
    std::unique_ptr<MirroringTestbed> m_mirroring;
    CaptureWindows m_windows;
};

void TestKindAcquisitions::initTestCase()
{
    QVERIFY(QDir().mkpath(QStringLiteral(TEST_ARTIFACTS)));
    QVERIFY(m_windows.start(int(targetWindows().size())));
    QVERIFY(m_bed.start(CaseId));
    m_controller = m_bed.controller();
}

void TestKindAcquisitions::cleanupTestCase()
{
    m_bed.stop();
}

bool TestKindAcquisitions::launchMail(Acquisition *acquisition)
{
    m_dovecot = std::make_unique<DovecotServer>();
    if (m_dovecot->maildir().add(QString(), mailMessage("Invoice"), QDateTime::currentDateTimeUtc(),
                                 false, QStringLiteral("S"))
            .isEmpty()
        || !m_dovecot->start()) {
        qWarning().noquote() << "Dovecot did not start:" << m_dovecot->errorString();
        return false;
    }
    // The laboratory's root for the server's certificate, from the manager's environment.
    qputenv("NORVA_MAIL_CA_FILE", QFile::encodeName(m_dovecot->caFile()));
    acquisition->setMailType(QStringLiteral("IMAP"));
    acquisition->setMailServer(QStringLiteral("127.0.0.1"));
    acquisition->setMailPort(m_dovecot->imapsPort());
    acquisition->setMailUser(m_dovecot->user());
    acquisition->mailPassword()->setPlainPassword(m_dovecot->password());
    m_controller->startBrowser(QVariant::fromValue<QObject *>(acquisition), false);
    return true;
}

bool TestKindAcquisitions::launchMobile(Acquisition *acquisition)
{
    m_mirroring = std::make_unique<MirroringTestbed>(QStringLiteral(SNDCPY_FOLDER));
    if (!m_mirroring->isValid()) {
        qWarning().noquote() << "The fake device did not join adb:" << m_mirroring->error();
        return false;
    }
    // The adb server keeps its keys in a home of its own; the browser's stays.
    m_bed.exportHome();
    // The form's device box: the listing, then the person's choice.
    DeviceManager *devices = m_controller->deviceManager();
    QSignalSpy listed(devices, &DeviceManager::devicesChanged);
    devices->getDevices();
    if (!listed.wait(30000) || devices->devices().size() != 1
        || devices->devices().constFirst()->name() != m_mirroring->serial())
        return false;
    devices->setDevice(devices->devices().constFirst());
    m_controller->startBrowser(QVariant::fromValue<QObject *>(acquisition), false);
    return true;
}

bool TestKindAcquisitions::launchScreen(Acquisition *acquisition, int mode)
{
    qputenv("PULSE_SERVER", m_sound.address().toUtf8());
    // The form's choice: a region of the one monitor, or the target window.
    const QVariantList sources = m_controller->screenCaptureSources(mode == WindowMode);
    const QString wanted = mode == WindowMode ? QString::number(m_windows.window("target"))
                                              : QString::number(m_server.outputId());
    const auto source = std::find_if(sources.cbegin(), sources.cend(), [&](const QVariant &entry) {
        return entry.toMap().value(QStringLiteral("id")).toString() == wanted;
    });
    if (source == sources.cend()
        || !m_controller->configureScreenCapture(QVariant::fromValue<QObject *>(acquisition),
                                                 mode, source->toMap(),
                                                 mode == RegionMode ? QRectF(Region) : QRectF()))
        return false;
    m_controller->startScreenAcquisition(QVariant::fromValue<QObject *>(acquisition));
    return true;
}

bool TestKindAcquisitions::kindReached(int kind, int mode) const
{
    switch (kind) {
    case MailKind:
        return m_dovecot->log().contains(
            QStringLiteral("Login: user=<%1>").arg(m_dovecot->user()));
    case MobileKind: {
        // The device's frames reach the mirrored area, black while none came.
        const QImage screen = grabScreenTo(QStringLiteral(TEST_ARTIFACTS),
                                           QStringLiteral("mobile-acquisition"));
        return !m_mirroring->device().serverStarts().isEmpty()
               && screen.pixelColor(MirroredCentre) != QColor(Qt::black);
    }
    default: {
        // A window has no outline: its RECORDING is the recorder's word on its first frame.
        if (mode == WindowMode)
            return true;
        const QImage screen = grabScreenTo(QStringLiteral(TEST_ARTIFACTS),
                                           QStringLiteral("screen-acquisition"));
        return screen.pixelColor(Region.topLeft() + QPoint(-2, Region.height() / 2))
               == OutlineColour;
    }
    }
}

void TestKindAcquisitions::acquiredAndPackaged_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("name");
    QTest::newRow("mail") << MailKind << NoMode << "mail-acquisition";
    QTest::newRow("mobile") << MobileKind << NoMode << "mobile-acquisition";
    QTest::newRow("screen region") << ScreenKind << RegionMode << "screen-acquisition";
    QTest::newRow("screen window") << ScreenKind << WindowMode << "screen-window-acquisition";
}

void TestKindAcquisitions::acquiredAndPackaged()
{
    QFETCH(int, kind);
    QFETCH(int, mode);
    QFETCH(QString, name);
    auto *acquisition = new Acquisition(m_controller);
    acquisition->setName(name);
    acquisition->setType(kind);
    LogCapture log;
    QSignalSpy screenStarted(m_controller, &QuillonController::screenAcquisitionStartupFinished);

    const bool launched = kind == MailKind     ? launchMail(acquisition)
                          : kind == MobileKind ? launchMobile(acquisition)
                                               : launchScreen(acquisition, mode);
    QVERIFY(launched);

    // READY through the browser's own route: the address the IP service gave.
    QTRY_COMPARE_WITH_TIMEOUT(acquisition->ip(), QStringLiteral("DE : 198.51.100.7"), 120000);
    QTRY_COMPARE_WITH_TIMEOUT(m_bed.telemetryEvents("NewAcquisition").size(), 1, 15000);
    QVERIFY(m_bed.telemetryEvents("NewAcquisition").constFirst().body.contains(
        QStringLiteral("caseID %1 acquisitionID %2").arg(CaseId, acquisition->uid()).toUtf8()));
    // After CONTINUE the kind's window shows and does its work.
    const quint32 window = m_bed.awaitBrowserWindow();
    QVERIFY(window != 0);
    if (kind == ScreenKind) {
        // The recording's first frame, told on the channel, ends the start.
        QTRY_COMPARE_WITH_TIMEOUT(screenStarted.size(), 1, 90000);
        QCOMPARE(screenStarted.constFirst().at(1).toBool(), true);
        QVERIFY(!m_bed.harness().mainWindow()->isVisible());
    }
    QVERIFY(SignalWait::polling([&] { return kindReached(kind, mode); }, 120000, 250));
    const QImage shown = grabScreenTo(QStringLiteral(TEST_ARTIFACTS), name);
    QCOMPARE(shown.size(), ScreenSize);

    QVERIFY(m_server.requestClose(window));
    QTRY_COMPARE_WITH_TIMEOUT(auditRecords(log.messages(), "browser_finished").size(), 1, 180000);
    const QJsonObject finished = auditRecords(log.messages(), "browser_finished").constFirst();
    QCOMPARE(finished.value("exitStatus").toInt(), 0);
    QCOMPARE(finished.value("exitCode").toInt(), 0);
    // The browser took the mirroring settings of the manager's environment: the test's
    // ports, and the investigator's options written there rather than beside the program.
    if (kind == MobileKind)
        QVERIFY(QFileInfo::exists(QDir(m_mirroring->configFolder()).filePath("userdata.ini")));

    // Sealed, listed and selected; a review is offered.
    QTRY_COMPARE_WITH_TIMEOUT(m_controller->selectedAcquisition(), acquisition, 180000);
    QVERIFY(saveWindowGrab(m_bed.harness().mainWindow(), TEST_ARTIFACTS,
                           name + QStringLiteral("-manager")));
    QTRY_VERIFY_WITH_TIMEOUT(m_bed.reviewOffer(), 10000);
    QVERIFY(m_bed.reviewLater());
    QVERIFY(!acquisition->corrupted());
    const QStringList faults = m_bed.packageFaults(acquisition->uid());
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
    if (kind == ScreenKind) {
        // The recorder ran to the end of the acquisition.
        const QString database = m_bed.harness().folder()->caseFolder(CaseId) + '/'
                                 + acquisition->uid() + '/' + acquisition->uid()
                                 + Storage::dbSuffix;
        const QStringList rows =
            runSqlite3(database, QStringLiteral("SELECT Event_Description FROM ChainOfCustody"));
        QVERIFY2(rows.contains(QStringLiteral("Recording Ended")), qPrintable(rows.join('\n')));
    }
}

// A case that failed half-way leaves no browser for the next one, nor for the
// controller's end; each kind's own side goes with its case.
void TestKindAcquisitions::cleanup()
{
    m_bed.endLeftBrowser();
    m_dovecot.reset();
    m_mirroring.reset();
    qunsetenv("NORVA_MAIL_CA_FILE");
    qunsetenv("PULSE_SERVER");
}

int main(int argc, char **argv)
{
    if (argc > 2 && qstrcmp(argv[1], CaptureWindows::windowsSwitch) == 0)
        return CaptureWindows::serve(targetWindows(), quint32(QByteArray(argv[2]).toUInt()));

    XvfbServer server;
    OpenboxSession openbox;
    PulseAudioServer sound;
    QString error;
    if (!server.start(ScreenSize, &error) || !openbox.start(server, &error)
        || !sound.start("kind-acquisitions", &error)) {
        std::fprintf(stderr, "The display or the sound did not start: %s\n", qPrintable(error));
        return 1;
    }
    server.exportForApplication("1");
    QApplication application(argc, argv);
    TestKindAcquisitions test(server, sound);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_kindacquisitions.moc"
