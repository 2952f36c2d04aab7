#pragma once

#include "mirroring/audiooutput.h"
#include "mirroring/scrcpyitem.h"
#include "mirroringkit/deviceparams.h"

#include "adb/adbprocess.h"

#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QStringList>

struct ScrcpyUserOptions;

// The mobile window's side of the mirroring: lists the devices adb sees,
// connects the acquisition's device through the mirroring layer and hands it
// to the screen item, plays its sound while it is connected, and holds the
// investigator's mirroring options, read from the settings at construction
// and written back at destruction. Log lines start with "[ScrcpyManager] ".
// Everything runs on the GUI thread.
class ScrcpyManager : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("QML.Element", "auto")
    Q_CLASSINFO("QML.Singleton", "true")
    Q_PROPERTY(QStringList maxSizeArray READ maxSizeArray CONSTANT FINAL)
    Q_PROPERTY(QStringList devicesList READ devicesList NOTIFY devicesListChanged)
    Q_PROPERTY(ScrcpyItem *currentDevice READ currentDevice NOTIFY currentDeviceChanged)
    Q_PROPERTY(bool currentlyConnecting READ currentlyConnecting WRITE setCurrentlyConnecting
                   NOTIFY currentlyConnectingChanged)
    Q_PROPERTY(uint bitRateNumeric READ bitRateNumeric WRITE setBitRateNumeric NOTIFY
                   bitRateNumericChanged)
    Q_PROPERTY(
        QString bitRateUnits READ bitRateUnits WRITE setBitRateUnits NOTIFY bitRateUnitsChanged)
    Q_PROPERTY(int maxSizeIndex READ maxSizeIndex WRITE setMaxSizeIndex NOTIFY maxSizeIndexChanged)
    Q_PROPERTY(int recordFormatIndex READ recordFormatIndex WRITE setRecordFormatIndex NOTIFY
                   recordFormatIndexChanged)
    Q_PROPERTY(QString recordPath READ recordPath WRITE setRecordPath NOTIFY recordPathChanged)
    Q_PROPERTY(int lockOrientationIndex READ lockOrientationIndex WRITE setLockOrientationIndex
                   NOTIFY lockOrientationIndexChanged)
    Q_PROPERTY(bool framelessWindow READ framelessWindow WRITE setFramelessWindow NOTIFY
                   framelessWindowChanged)
    Q_PROPERTY(
        bool recordScreen READ recordScreen WRITE setRecordScreen NOTIFY recordScreenChanged)
    Q_PROPERTY(bool recordBackground READ recordBackground WRITE setRecordBackground NOTIFY
                   recordBackgroundChanged)
    Q_PROPERTY(bool reverseConnect READ reverseConnect WRITE setReverseConnect NOTIFY
                   reverseConnectChanged)
    Q_PROPERTY(bool showFPS READ showFPS WRITE setShowFPS NOTIFY showFPSChanged)
    Q_PROPERTY(bool windowOnTop READ windowOnTop WRITE setWindowOnTop NOTIFY windowOnTopChanged)
    Q_PROPERTY(
        bool autoOffScreen READ autoOffScreen WRITE setAutoOffScreen NOTIFY autoOffScreenChanged)
    Q_PROPERTY(bool keepAlive READ keepAlive WRITE setKeepAlive NOTIFY keepAliveChanged)
    Q_PROPERTY(bool simpleMode READ simpleMode WRITE setSimpleMode NOTIFY simpleModeChanged)
    Q_PROPERTY(bool autoUpdateDevice READ autoUpdateDevice WRITE setAutoUpdateDevice NOTIFY
                   autoUpdateDeviceChanged)
    Q_PROPERTY(bool showToolbar READ showToolbar WRITE setShowToolbar NOTIFY showToolbarChanged)
    Q_PROPERTY(QStringList availableBitRatesUnits READ availableBitRatesUnits CONSTANT FINAL)
    Q_PROPERTY(QStringList availableOrientations READ availableOrientations CONSTANT FINAL)
    Q_PROPERTY(QString connectionFailure READ connectionFailure NOTIFY connectionFailureChanged)

public:
    // The audio app the "sndcpy" script installs; removed when a connection ends.
    static const QString AudioPackage;

    // deviceVideoPath: where the device's video stream is recorded; empty for none.
    ScrcpyManager(const QString &deviceSerial, const QString &deviceVideoPath,
                  QObject *parent = nullptr);
    // Writes the options back; a running adb command is killed.
    ~ScrcpyManager() override;

    QStringList maxSizeArray() const;
    QStringList devicesList() const;
    ScrcpyItem *currentDevice() const;
    bool currentlyConnecting() const;
    uint bitRateNumeric() const;
    QString bitRateUnits() const;
    int maxSizeIndex() const;
    int recordFormatIndex() const;
    QString recordPath() const;
    int lockOrientationIndex() const;
    bool framelessWindow() const;
    bool recordScreen() const;
    bool recordBackground() const;
    bool reverseConnect() const;
    bool showFPS() const;
    bool windowOnTop() const;
    bool autoOffScreen() const;
    bool keepAlive() const;
    bool simpleMode() const;
    bool autoUpdateDevice() const;
    bool showToolbar() const;
    QStringList availableBitRatesUnits() const;
    QStringList availableOrientations() const;
    // What the window tells the investigator of the last connection that could not be made;
    // empty while none failed, and again once another is asked for.
    QString connectionFailure() const;

    // The serial of the last connection asked for (the configured one trimmed,
    // or the one device listed); the configured one trimmed before any.
    QString connectionSerial() const;

signals:
    void devicesListChanged();
    void currentDeviceChanged();
    void currentlyConnectingChanged();
    void bitRateNumericChanged();
    void bitRateUnitsChanged();
    void maxSizeIndexChanged();
    void recordFormatIndexChanged();
    void recordPathChanged();
    void lockOrientationIndexChanged();
    void framelessWindowChanged();
    void recordScreenChanged();
    void recordBackgroundChanged();
    void reverseConnectChanged();
    void showFPSChanged();
    void windowOnTopChanged();
    void autoOffScreenChanged();
    void keepAliveChanged();
    void simpleModeChanged();
    void autoUpdateDeviceChanged();
    void showToolbarChanged();
    void deviceConnected(QString serial);
    void deviceDisconnected(QString serial);
    void connectionFailureChanged();

public slots:
    // One "adb devices"; refused with a warning while an adb command runs.
    void listDevices();
    void connectToDevice(ScrcpyItem *item);
    // Stops the sound, removes the audio app and ends the connection; also for
    // a serial without one.
    void disconnectFromDevice(QString serial);
    // The current item's connection; nothing without a current item.
    void disconnectFromDevice();

    void setCurrentlyConnecting(bool val);
    void setBitRateNumeric(uint val);
    void setBitRateUnits(QString val);
    void setMaxSizeIndex(int val);
    void setRecordFormatIndex(int val);
    void setRecordPath(QString val);
    void setLockOrientationIndex(int val);
    void setFramelessWindow(bool val);
    void setRecordScreen(bool val);
    void setRecordBackground(bool val);
    void setReverseConnect(bool val);
    void setShowFPS(bool val);
    void setWindowOnTop(bool val);
    void setAutoOffScreen(bool val);
    void setKeepAlive(bool val);
    void setSimpleMode(bool val);
    void setAutoUpdateDevice(bool val);
    void setShowToolbar(bool val);

private:
    void onAdbResult(qsc::AdbProcess::ADB_EXEC_RESULT result);
    void onDeviceConnected(bool success, const QString &serial, const QString &deviceName,
                           const QSize &size);
    void onDeviceDisconnected(const QString &serial);
    // The configured serial trimmed, else the one listed device; empty when neither.
    QString serialToConnect() const;
    bool settingsRefused(const QString &serial);
    // Ends the attempt to mirror the serial and tells the window so.
    void failConnection(const QString &serial);
    void setConnectionFailure(const QString &text);
    void clearCurrentDeviceOf(const QString &serial);
    void loadUserOptions();
    void saveUserOptions();
    ScrcpyUserOptions userOptions() const;
    quint16 maxSize() const;
    quint32 bitRate() const;
    // The record a connection to the serial hands to the mirroring layer, from
    // the options and "config.ini"; a new connection id each call.
    qsc::DeviceParams deviceParams(const QString &serial) const;

    QString m_deviceSerial;
    QString m_deviceVideoPath;
    qsc::AdbProcess m_adbProcess;
    AudioOutput m_audioOutput;
    QPointer<ScrcpyItem> m_currentDevice;
    QStringList m_devicesList;
    bool m_currentlyConnecting = false;
    uint m_bitRateNumeric = 0;
    QString m_bitRateUnits;
    int m_maxSizeIndex = 0;
    int m_recordFormatIndex = 0;
    QString m_recordPath;
    int m_lockOrientationIndex = 0;
    bool m_framelessWindow = false;
    bool m_recordScreen = false;
    bool m_recordBackground = false;
    bool m_reverseConnect = false;
    bool m_showFPS = false;
    bool m_windowOnTop = false;
    bool m_autoOffScreen = false;
    bool m_keepAlive = false;
    bool m_simpleMode = false;
    bool m_autoUpdateDevice = false;
    bool m_showToolbar = false;
    const QStringList m_maxSizeList;
    const QStringList m_bitRateUnitsList;
    const QStringList m_orientationsList;
    QString m_connectionSerial;
    QString m_connectionFailure;
};
