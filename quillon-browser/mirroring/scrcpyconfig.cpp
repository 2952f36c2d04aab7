#include "mirroring/scrcpyconfig.h"

#include "mirroringkit/shellvalueform.h"

#include <QDebug>
#include <QFileInfo>
#include <QRegularExpression>
#include <QVariant>

namespace {

const QString Group = QStringLiteral("common");

const QString CodecNameKey = QStringLiteral("CodecName");
const QString CodecOptionsKey = QStringLiteral("CodecOptions");
const QString MaxFpsKey = QStringLiteral("MaxFps");
const QString PushFilePathKey = QStringLiteral("PushFilePath");
const QString RenderExpiredFramesKey = QStringLiteral("RenderExpiredFrames");
const QString ServerPathKey = QStringLiteral("ServerPath");
const QString ServerVersionKey = QStringLiteral("ServerVersion");
const QString LocalPortKey = QStringLiteral("LocalPort");
const QString AudioPortKey = QStringLiteral("AudioPort");

const QString RecordPathKey = QStringLiteral("RecordPath");
const QString BitRateKey = QStringLiteral("BitRate");
const QString MaxSizeIndexKey = QStringLiteral("MaxSizeIndex");
const QString RecordFormatIndexKey = QStringLiteral("RecordFormatIndex");
const QString LockDirectionIndexKey = QStringLiteral("LockDirectionIndex");
const QString RecordScreenKey = QStringLiteral("RecordScreen");
const QString RecordBackGroundKey = QStringLiteral("RecordBackGround");
const QString ReverseConnectKey = QStringLiteral("ReverseConnect");
const QString ShowFPSKey = QStringLiteral("ShowFPS");
const QString WindowOnTopKey = QStringLiteral("WindowOnTop");
const QString AutoOffScreenKey = QStringLiteral("AutoOffScreen");
const QString FramelessWindowKey = QStringLiteral("FramelessWindow");
const QString KeepAliveKey = QStringLiteral("KeepAlive");
const QString SimpleModeKey = QStringLiteral("SimpleMode");
const QString AutoUpdateDeviceKey = QStringLiteral("AutoUpdateDevice");
const QString ShowToolbarKey = QStringLiteral("showToolbar");

int intOr(const QVariant &value, int defaultValue)
{
    bool ok = false;
    const int number = value.toInt(&ok);
    return ok ? number : defaultValue;
}

quint32 unsignedOr(const QVariant &value, quint32 defaultValue)
{
    bool ok = false;
    const quint32 number = value.toUInt(&ok);
    return ok ? number : defaultValue;
}

bool isPort(const QString &value)
{
    static const QRegularExpression digits(QStringLiteral("^[1-9][0-9]{0,4}$"));
    return digits.match(value).hasMatch() && value.toUInt() <= 65535;
}

std::shared_ptr<QSettings> openIni(const QString &folder, const QString &name)
{
    return std::make_shared<QSettings>(folder + QLatin1Char('/') + name, QSettings::IniFormat);
}

} // namespace

ScrcpyConfig &ScrcpyConfig::instance()
{
    static ScrcpyConfig config(configFolderFromEnvironment());
    return config;
}

QString ScrcpyConfig::configFolderFromEnvironment()
{
    const QString folder = QString::fromLocal8Bit(qgetenv("QTSCRCPY_CONFIG_PATH"));
    if (!folder.isEmpty() && QFileInfo(folder).isDir())
        return folder;
    return QStringLiteral("config");
}

bool ScrcpyConfig::hasExpectedForm(DeviceSetting setting, const QString &value)
{
    switch (setting) {
    case DeviceSetting::CodecName:
        return value.isEmpty() || qsc::ShellValueForm::isWord(value);
    case DeviceSetting::CodecOptions:
        return value.isEmpty() || qsc::ShellValueForm::isCodecOptionList(value);
    case DeviceSetting::PushFilePath:
    case DeviceSetting::ServerPath:
        return qsc::ShellValueForm::isDevicePath(value);
    case DeviceSetting::ServerVersion:
        return qsc::ShellValueForm::isWord(value);
    case DeviceSetting::LocalPort:
    case DeviceSetting::AudioPort:
        return isPort(value);
    }
    return false;
}

ScrcpyConfig::ScrcpyConfig(const QString &folder)
    : m_folder(folder)
    , m_common(openIni(folder, QStringLiteral("config.ini")))
    , m_userData(openIni(folder, QStringLiteral("userdata.ini")))
{
    qDebug() << "ScrcpyConfig: groups of userdata.ini:" << m_userData->childGroups();
}

QString ScrcpyConfig::configPath() const
{
    return m_folder;
}

QString ScrcpyConfig::commonValue(const QString &key, const QString &defaultValue) const
{
    m_common->beginGroup(Group);
    const QVariant value = m_common->value(key, defaultValue);
    m_common->endGroup();
    // An INI value with unquoted commas ("profile=1,level=2") reads as a list.
    if (value.userType() == QMetaType::QStringList)
        return value.toStringList().join(QLatin1Char(','));
    return value.toString();
}

int ScrcpyConfig::commonInt(const QString &key) const
{
    return intOr(commonValue(key, QStringLiteral("0")), 0);
}

QString ScrcpyConfig::codecName() const
{
    return commonValue(CodecNameKey, QString());
}

QString ScrcpyConfig::codecOptions() const
{
    return commonValue(CodecOptionsKey, QString());
}

int ScrcpyConfig::maxFps() const
{
    return commonInt(MaxFpsKey);
}

QString ScrcpyConfig::pushFilePath() const
{
    return commonValue(PushFilePathKey, QStringLiteral("/sdcard/"));
}

int ScrcpyConfig::renderExpiredFrames() const
{
    return commonInt(RenderExpiredFramesKey);
}

QString ScrcpyConfig::serverPath() const
{
    return commonValue(ServerPathKey, QStringLiteral("/data/local/tmp/scrcpy-server.jar"));
}

QString ScrcpyConfig::serverVersion() const
{
    return commonValue(ServerVersionKey, QStringLiteral("4.0"));
}

quint16 ScrcpyConfig::commonPort(const QString &key, quint16 defaultPort) const
{
    const QString value = commonValue(key, QString::number(defaultPort));
    return isPort(value) ? quint16(value.toUInt()) : defaultPort;
}

quint16 ScrcpyConfig::localPort() const
{
    return commonPort(LocalPortKey, DefaultLocalPort);
}

quint16 ScrcpyConfig::audioPort() const
{
    return commonPort(AudioPortKey, DefaultAudioPort);
}

QStringList ScrcpyConfig::malformedDeviceSettings() const
{
    const struct
    {
        DeviceSetting setting;
        QString key;
        QString value;
    } settings[] = {
        {DeviceSetting::CodecName, CodecNameKey, codecName()},
        {DeviceSetting::CodecOptions, CodecOptionsKey, codecOptions()},
        {DeviceSetting::PushFilePath, PushFilePathKey, pushFilePath()},
        {DeviceSetting::ServerPath, ServerPathKey, serverPath()},
        {DeviceSetting::ServerVersion, ServerVersionKey, serverVersion()},
        {DeviceSetting::LocalPort, LocalPortKey,
         commonValue(LocalPortKey, QString::number(DefaultLocalPort))},
        {DeviceSetting::AudioPort, AudioPortKey,
         commonValue(AudioPortKey, QString::number(DefaultAudioPort))},
    };
    QStringList malformed;
    for (const auto &entry : settings) {
        if (!hasExpectedForm(entry.setting, entry.value))
            malformed.append(entry.key);
    }
    return malformed;
}

ScrcpyUserOptions ScrcpyConfig::userOptions() const
{
    const ScrcpyUserOptions defaults;
    ScrcpyUserOptions options;
    QSettings &data = *m_userData;
    data.beginGroup(Group);
    options.recordPath = data.value(RecordPathKey, defaults.recordPath).toString();
    // A number that does not read as one keeps its default rather than becoming 0.
    options.bitRate = unsignedOr(data.value(BitRateKey, defaults.bitRate), defaults.bitRate);
    options.maxSizeIndex = intOr(data.value(MaxSizeIndexKey), defaults.maxSizeIndex);
    options.recordFormatIndex = intOr(data.value(RecordFormatIndexKey), defaults.recordFormatIndex);
    options.lockOrientationIndex =
        intOr(data.value(LockDirectionIndexKey), defaults.lockOrientationIndex);
    options.recordScreen = data.value(RecordScreenKey, defaults.recordScreen).toBool();
    options.recordBackground = data.value(RecordBackGroundKey, defaults.recordBackground).toBool();
    options.reverseConnect = data.value(ReverseConnectKey, defaults.reverseConnect).toBool();
    options.showFPS = data.value(ShowFPSKey, defaults.showFPS).toBool();
    options.windowOnTop = data.value(WindowOnTopKey, defaults.windowOnTop).toBool();
    options.autoOffScreen = data.value(AutoOffScreenKey, defaults.autoOffScreen).toBool();
    options.framelessWindow = data.value(FramelessWindowKey, defaults.framelessWindow).toBool();
    options.keepAlive = data.value(KeepAliveKey, defaults.keepAlive).toBool();
    options.simpleMode = data.value(SimpleModeKey, defaults.simpleMode).toBool();
    options.autoUpdateDevice = data.value(AutoUpdateDeviceKey, defaults.autoUpdateDevice).toBool();
    options.showToolbar = data.value(ShowToolbarKey, defaults.showToolbar).toBool();
    data.endGroup();
    return options;
}

bool ScrcpyConfig::setUserOptions(const ScrcpyUserOptions &options)
{
    QSettings &data = *m_userData;
    data.beginGroup(Group);
    data.setValue(RecordPathKey, options.recordPath);
    data.setValue(BitRateKey, options.bitRate);
    data.setValue(MaxSizeIndexKey, options.maxSizeIndex);
    data.setValue(RecordFormatIndexKey, options.recordFormatIndex);
    data.setValue(LockDirectionIndexKey, options.lockOrientationIndex);
    data.setValue(RecordScreenKey, options.recordScreen);
    data.setValue(RecordBackGroundKey, options.recordBackground);
    data.setValue(ReverseConnectKey, options.reverseConnect);
    data.setValue(ShowFPSKey, options.showFPS);
    data.setValue(WindowOnTopKey, options.windowOnTop);
    data.setValue(AutoOffScreenKey, options.autoOffScreen);
    data.setValue(FramelessWindowKey, options.framelessWindow);
    data.setValue(KeepAliveKey, options.keepAlive);
    data.setValue(SimpleModeKey, options.simpleMode);
    data.setValue(AutoUpdateDeviceKey, options.autoUpdateDevice);
    data.setValue(ShowToolbarKey, options.showToolbar);
    data.endGroup();
    data.sync();
    return data.status() == QSettings::NoError;
}
