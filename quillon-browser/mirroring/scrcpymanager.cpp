#include "mirroring/scrcpymanager.h"

#include "mirroring/scrcpyconfig.h"
#include "mirroring/scrcpyuseroptions.h"
#include "mirroringkit/idevice.h"
#include "mirroringkit/idevicemanage.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFileInfo>
#include <QRandomGenerator>

#include <limits>

namespace {

const QString Mbps = QStringLiteral("Mbps");
const QString Kbps = QStringLiteral("Kbps");
constexpr quint32 LastConnectionId = 9999;

// QTSCRCPY_SERVER_PATH when it names a file, else "scrcpy-server" beside the
// program; worked out once, at the first connection.
QString serverLocalPath()
{
    static const QString path = [] {
        const QString configured = QString::fromLocal8Bit(qgetenv("QTSCRCPY_SERVER_PATH"));
        if (!configured.isEmpty() && QFileInfo(configured).isFile())
            return configured;
        return QCoreApplication::applicationDirPath() + QStringLiteral("/scrcpy-server");
    }();
    return path;
}

// Stores the value and signals, only when it differs from the stored one.
template <typename T>
void change(ScrcpyManager *manager, T &member, const T &value, void (ScrcpyManager::*changed)())
{
    if (member == value)
        return;
    member = value;
    emit(manager->*changed)();
}

} // namespace

const QString ScrcpyManager::AudioPackage = QStringLiteral("com.rom1v.sndcpy");

ScrcpyManager::ScrcpyManager(const QString &deviceSerial, const QString &deviceVideoPath,
                             QObject *parent)
    : QObject(parent)
    , m_maxSizeList{QStringLiteral("640"),  QStringLiteral("720"),  QStringLiteral("1080"),
                    QStringLiteral("1280"), QStringLiteral("1920"), QStringLiteral("original")}
    , m_bitRateUnitsList{Mbps, Kbps}
    , m_orientationsList{QStringLiteral("no lock"), QStringLiteral("0"), QStringLiteral("90"),
                         QStringLiteral("180"), QStringLiteral("270")}
{
    m_deviceVideoPath = deviceVideoPath;
    m_deviceSerial = deviceSerial;
    connect(&m_adbProcess, &qsc::AdbProcess::adbProcessResult, this, &ScrcpyManager::onAdbResult);
    qsc::IDeviceManage &devices = qsc::IDeviceManage::getInstance();
    connect(&devices, &qsc::IDeviceManage::deviceConnected, this,
            &ScrcpyManager::onDeviceConnected);
    connect(&devices, &qsc::IDeviceManage::deviceDisconnected, this,
            &ScrcpyManager::onDeviceDisconnected);
    loadUserOptions();
}

ScrcpyManager::~ScrcpyManager()
{
    saveUserOptions();
}

void ScrcpyManager::listDevices()
{
    if (m_adbProcess.isBusy()) {
        qWarning().noquote() << "[ScrcpyManager] ADB is busy, cannot list devices yet.";
        return;
    }
    m_adbProcess.execute(QString(), {QStringLiteral("devices")});
}

void ScrcpyManager::onAdbResult(qsc::AdbProcess::ADB_EXEC_RESULT result)
{
    switch (result) {
    case qsc::AdbProcess::AdbSucceeded:
        // The uninstall at a disconnection ends here too and leaves the list alone.
        if (m_adbProcess.arguments().contains(QStringLiteral("devices"))) {
            m_devicesList = m_adbProcess.deviceSerials();
            emit devicesListChanged();
        }
        return;
    case qsc::AdbProcess::AdbProcessError:
    case qsc::AdbProcess::AdbFailed:
        qWarning().noquote() << "[ScrcpyManager] ADB command error." << int(result);
        break;
    case qsc::AdbProcess::AdbNotStarted:
        qWarning().noquote() << "[ScrcpyManager] ADB not found!";
        break;
    default:
        return;
    }
    setCurrentlyConnecting(false);
}

QString ScrcpyManager::serialToConnect() const
{
    const QString configured = m_deviceSerial.trimmed();
    if (configured.isEmpty() && m_devicesList.size() == 1)
        return m_devicesList.constFirst();
    return configured;
}

// The values of "config.ini" that reach the device's shell are checked before
// anything of the current connection is undone.
bool ScrcpyManager::settingsRefused(const QString &serial)
{
    const QStringList malformed = ScrcpyConfig::instance().malformedDeviceSettings();
    if (malformed.isEmpty())
        return false;
    qWarning().noquote() << "[ScrcpyManager] Connection to" << serial
                         << "refused: these settings of config.ini have not their expected form:"
                         << malformed.join(QStringLiteral(", "));
    return true;
}

void ScrcpyManager::connectToDevice(ScrcpyItem *item)
{
    if (!item) {
        qWarning().noquote() << "[ScrcpyManager] Invalid ScrcpyItem pointer!";
        return;
    }
    const QString serial = serialToConnect();
    if (serial.isEmpty()) {
        qWarning().noquote() << "[ScrcpyManager] No mobile device serial available.";
        setCurrentlyConnecting(false);
        return;
    }
    m_connectionSerial = serial;
    if (settingsRefused(serial)) {
        failConnection(serial);
        return;
    }
    if (m_currentDevice)
        disconnectFromDevice(m_currentDevice->deviceSerial());
    setConnectionFailure(QString());
    setCurrentlyConnecting(true);
    if (!qsc::IDeviceManage::getInstance().connectDevice(deviceParams(serial))) {
        qWarning().noquote() << "[ScrcpyManager] Failed to start device connection for" << serial;
        failConnection(serial);
        return;
    }
    m_currentDevice = item;
    emit currentDeviceChanged();
}

void ScrcpyManager::onDeviceConnected(bool success, const QString &serial, const QString &,
                                      const QSize &)
{
    if (!success) {
        qWarning().noquote() << "[ScrcpyManager] Device" << serial << "failed to connect.";
        failConnection(serial);
        return;
    }
    setCurrentlyConnecting(false);
    if (m_currentDevice) {
        if (const QPointer<qsc::IDevice> device =
                qsc::IDeviceManage::getInstance().getDevice(serial)) {
            device->setUserData(m_currentDevice.data());
            device->registerDeviceObserver(m_currentDevice.data());
            m_currentDevice->setDeviceSerial(serial);
            qDebug().noquote() << "[ScrcpyManager] Device connected:" << serial;
        }
    }
    emit deviceConnected(serial);
    // Blocks while the forwarding script runs; its failure leaves the mirroring alone.
    m_audioOutput.start(serial, ScrcpyConfig::instance().audioPort());
}

void ScrcpyManager::disconnectFromDevice(QString serial)
{
    m_audioOutput.stop();
    m_adbProcess.execute(serial, {QStringLiteral("uninstall"), AudioPackage});
    if (qsc::IDeviceManage::getInstance().disconnectDevice(serial))
        qDebug().noquote() << "[ScrcpyManager] Disconnect requested for" << serial;
    else
        qWarning().noquote() << "[ScrcpyManager] No device was disconnected (maybe not found?).";
    clearCurrentDeviceOf(serial);
    setCurrentlyConnecting(false);
}

void ScrcpyManager::disconnectFromDevice()
{
    if (m_currentDevice)
        disconnectFromDevice(m_currentDevice->deviceSerial());
}

void ScrcpyManager::onDeviceDisconnected(const QString &serial)
{
    qDebug().noquote() << "[ScrcpyManager] Device disconnected:" << serial;
    clearCurrentDeviceOf(serial);
    emit deviceDisconnected(serial);
}

void ScrcpyManager::clearCurrentDeviceOf(const QString &serial)
{
    if (!m_currentDevice || m_currentDevice->deviceSerial() != serial)
        return;
    m_currentDevice = nullptr;
    emit currentDeviceChanged();
}

QString ScrcpyManager::connectionSerial() const
{
    return m_connectionSerial.isEmpty() ? m_deviceSerial.trimmed() : m_connectionSerial;
}

quint16 ScrcpyManager::maxSize() const
{
    // The last entry, "original", and any index beyond it keep the device's size.
    const int original = int(m_maxSizeList.size()) - 1;
    if (m_maxSizeIndex >= original)
        return 0;
    return m_maxSizeList.at(qMax(m_maxSizeIndex, 0)).toUShort(nullptr, 10);
}

quint32 ScrcpyManager::bitRate() const
{
    const quint64 unit = m_bitRateUnits == Mbps ? 1000000 : 1000;
    // Beyond what the server's field holds, the most it holds, not a wrapped value.
    return quint32(qMin<quint64>(m_bitRateNumeric * unit, std::numeric_limits<quint32>::max()));
}

qsc::DeviceParams ScrcpyManager::deviceParams(const QString &serial) const
{
    const ScrcpyConfig &config = ScrcpyConfig::instance();
    const bool locked = m_lockOrientationIndex > 0;
    qsc::DeviceParams params;
    params.serial = serial;
    params.serverLocalPath = serverLocalPath();
    params.serverRemotePath = config.serverPath();
    params.localPort = config.localPort();
    params.maxSize = maxSize();
    params.bitRate = bitRate();
    params.maxFps = quint32(qMax(config.maxFps(), 0));
    params.useReverse = m_reverseConnect;
    params.captureOrientationLock = locked ? 1 : 0;
    params.captureOrientation = locked ? (m_lockOrientationIndex - 1) * 90 : 0;
    params.stayAwake = m_keepAlive;
    params.serverVersion = config.serverVersion();
    params.logLevel = QStringLiteral("verbose");
    params.codecOptions = config.codecOptions();
    params.codecName = config.codecName();
    params.scid = QRandomGenerator::global()->bounded(1u, LastConnectionId + 1);
    params.recordPath = m_deviceVideoPath;
    params.recordFileFormat = QStringLiteral("mp4");
    params.recordFile = !m_deviceVideoPath.isEmpty();
    params.pushFilePath = config.pushFilePath();
    params.closeScreen = m_autoOffScreen;
    params.display = true;
    params.renderExpiredFrames = config.renderExpiredFrames() != 0;
    params.gameScript.clear();
    return params;
}

void ScrcpyManager::loadUserOptions()
{
    const ScrcpyUserOptions options = ScrcpyConfig::instance().userOptions();
    const quint32 bits = options.bitRate;
    if (bits == 0) {
        setBitRateUnits(Mbps);
    } else if (bits % 1000000 != 0) {
        setBitRateNumeric(bits / 1000);
        setBitRateUnits(Kbps);
    } else {
        setBitRateNumeric(bits / 1000000);
        setBitRateUnits(Mbps);
    }
    setMaxSizeIndex(options.maxSizeIndex);
    setRecordFormatIndex(options.recordFormatIndex);
    setRecordPath(options.recordPath);
    setLockOrientationIndex(options.lockOrientationIndex);
    setFramelessWindow(options.framelessWindow);
    setRecordScreen(options.recordScreen);
    setRecordBackground(options.recordBackground);
    setReverseConnect(options.reverseConnect);
    setShowFPS(options.showFPS);
    setWindowOnTop(options.windowOnTop);
    setAutoOffScreen(options.autoOffScreen);
    setKeepAlive(options.keepAlive);
    setSimpleMode(options.simpleMode);
    setAutoUpdateDevice(options.autoUpdateDevice);
    setShowToolbar(options.showToolbar);
}

ScrcpyUserOptions ScrcpyManager::userOptions() const
{
    ScrcpyUserOptions options;
    options.bitRate = bitRate();
    options.maxSizeIndex = m_maxSizeIndex;
    options.recordFormatIndex = m_recordFormatIndex;
    options.recordPath = m_recordPath;
    options.lockOrientationIndex = m_lockOrientationIndex;
    options.framelessWindow = m_framelessWindow;
    options.recordScreen = m_recordScreen;
    options.recordBackground = m_recordBackground;
    options.reverseConnect = m_reverseConnect;
    options.showFPS = m_showFPS;
    options.windowOnTop = m_windowOnTop;
    options.autoOffScreen = m_autoOffScreen;
    options.keepAlive = m_keepAlive;
    options.simpleMode = m_simpleMode;
    options.autoUpdateDevice = m_autoUpdateDevice;
    options.showToolbar = m_showToolbar;
    return options;
}

void ScrcpyManager::saveUserOptions()
{
    if (!ScrcpyConfig::instance().setUserOptions(userOptions()))
        qWarning().noquote() << "[ScrcpyManager] The mirroring options could not be written to"
                             << ScrcpyConfig::instance().configPath();
}

QStringList ScrcpyManager::maxSizeArray() const
{
    return m_maxSizeList;
}
QStringList ScrcpyManager::devicesList() const
{
    return m_devicesList;
}
ScrcpyItem *ScrcpyManager::currentDevice() const
{
    return m_currentDevice.data();
}
bool ScrcpyManager::currentlyConnecting() const
{
    return m_currentlyConnecting;
}
uint ScrcpyManager::bitRateNumeric() const
{
    return m_bitRateNumeric;
}
QString ScrcpyManager::bitRateUnits() const
{
    return m_bitRateUnits;
}
int ScrcpyManager::maxSizeIndex() const
{
    return m_maxSizeIndex;
}
int ScrcpyManager::recordFormatIndex() const
{
    return m_recordFormatIndex;
}
QString ScrcpyManager::recordPath() const
{
    return m_recordPath;
}
int ScrcpyManager::lockOrientationIndex() const
{
    return m_lockOrientationIndex;
}
bool ScrcpyManager::framelessWindow() const
{
    return m_framelessWindow;
}
bool ScrcpyManager::recordScreen() const
{
    return m_recordScreen;
}
bool ScrcpyManager::recordBackground() const
{
    return m_recordBackground;
}
bool ScrcpyManager::reverseConnect() const
{
    return m_reverseConnect;
}
bool ScrcpyManager::showFPS() const
{
    return m_showFPS;
}
bool ScrcpyManager::windowOnTop() const
{
    return m_windowOnTop;
}
bool ScrcpyManager::autoOffScreen() const
{
    return m_autoOffScreen;
}
bool ScrcpyManager::keepAlive() const
{
    return m_keepAlive;
}
bool ScrcpyManager::simpleMode() const
{
    return m_simpleMode;
}
bool ScrcpyManager::autoUpdateDevice() const
{
    return m_autoUpdateDevice;
}
bool ScrcpyManager::showToolbar() const
{
    return m_showToolbar;
}
QStringList ScrcpyManager::availableBitRatesUnits() const
{
    return m_bitRateUnitsList;
}
QStringList ScrcpyManager::availableOrientations() const
{
    return m_orientationsList;
}

QString ScrcpyManager::connectionFailure() const
{
    return m_connectionFailure;
}

// Without it the mirrored area stays black, as while a connection is still coming.
void ScrcpyManager::failConnection(const QString &serial)
{
    setConnectionFailure(
        tr("The device %1 could not be mirrored. The acquisition log holds the cause.")
            .arg(serial));
    setCurrentlyConnecting(false);
}

void ScrcpyManager::setConnectionFailure(const QString &text)
{
    change(this, m_connectionFailure, text, &ScrcpyManager::connectionFailureChanged);
}

void ScrcpyManager::setCurrentlyConnecting(bool val)
{
    change(this, m_currentlyConnecting, val, &ScrcpyManager::currentlyConnectingChanged);
}

void ScrcpyManager::setBitRateNumeric(uint val)
{
    change(this, m_bitRateNumeric, val, &ScrcpyManager::bitRateNumericChanged);
}

void ScrcpyManager::setBitRateUnits(QString val)
{
    change(this, m_bitRateUnits, val, &ScrcpyManager::bitRateUnitsChanged);
}

void ScrcpyManager::setMaxSizeIndex(int val)
{
    change(this, m_maxSizeIndex, val, &ScrcpyManager::maxSizeIndexChanged);
}

void ScrcpyManager::setRecordFormatIndex(int val)
{
    change(this, m_recordFormatIndex, val, &ScrcpyManager::recordFormatIndexChanged);
}

void ScrcpyManager::setRecordPath(QString val)
{
    change(this, m_recordPath, val, &ScrcpyManager::recordPathChanged);
}

void ScrcpyManager::setLockOrientationIndex(int val)
{
    change(this, m_lockOrientationIndex, val, &ScrcpyManager::lockOrientationIndexChanged);
}

void ScrcpyManager::setFramelessWindow(bool val)
{
    change(this, m_framelessWindow, val, &ScrcpyManager::framelessWindowChanged);
}

void ScrcpyManager::setRecordScreen(bool val)
{
    change(this, m_recordScreen, val, &ScrcpyManager::recordScreenChanged);
}

void ScrcpyManager::setRecordBackground(bool val)
{
    change(this, m_recordBackground, val, &ScrcpyManager::recordBackgroundChanged);
}

void ScrcpyManager::setReverseConnect(bool val)
{
    change(this, m_reverseConnect, val, &ScrcpyManager::reverseConnectChanged);
}

void ScrcpyManager::setShowFPS(bool val)
{
    change(this, m_showFPS, val, &ScrcpyManager::showFPSChanged);
}

void ScrcpyManager::setWindowOnTop(bool val)
{
    change(this, m_windowOnTop, val, &ScrcpyManager::windowOnTopChanged);
}

void ScrcpyManager::setAutoOffScreen(bool val)
{
    change(this, m_autoOffScreen, val, &ScrcpyManager::autoOffScreenChanged);
}

void ScrcpyManager::setKeepAlive(bool val)
{
    change(this, m_keepAlive, val, &ScrcpyManager::keepAliveChanged);
}

void ScrcpyManager::setSimpleMode(bool val)
{
    change(this, m_simpleMode, val, &ScrcpyManager::simpleModeChanged);
}

void ScrcpyManager::setAutoUpdateDevice(bool val)
{
    change(this, m_autoUpdateDevice, val, &ScrcpyManager::autoUpdateDeviceChanged);
}

void ScrcpyManager::setShowToolbar(bool val)
{
    change(this, m_showToolbar, val, &ScrcpyManager::showToolbarChanged);
}
