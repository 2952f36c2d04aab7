#pragma once

#include "devices/devicemanager.h"
#include "tables/tableviewmodel.h"

#include "session/acquisition.h"
#include "session/sessioninfo.h"

#include <QObject>
#include <QPointer>
#include <QSharedPointer>
#include <QString>
#include <QVariant>

#include <memory>

class Configuration;
class NetworkDump;
class QElapsedTimer;
class QQmlApplicationEngine;
class Storage;
class Telemetry;

// The case manager's controller: it takes over from the start-up, closes the
// splash and shows the case manager's window, published to QML as
// `controller`, with the three tables of cases, acquisitions and evidence,
// the Android device list and the network capture of a web acquisition.
// Its acquisitions and the rest of its window come later. Everything here
// runs on the GUI thread.
class QuillonController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(SessionInfo *session READ session CONSTANT)
    Q_PROPERTY(bool wiresharkExist READ wiresharkExist CONSTANT)
    Q_PROPERTY(TableViewModel *caseModel READ caseModel NOTIFY caseModelChanged)
    Q_PROPERTY(QString status READ status NOTIFY statusChanged)
    Q_PROPERTY(Acquisition *selectedAcquisition READ selectedAcquisition
                   NOTIFY selectedAcquisitionChanged)
    Q_PROPERTY(DeviceManager *deviceManager READ deviceManager CONSTANT)

public:
    // The splash stays at least this long after construction began.
    static constexpr int SplashMinimumMs = 8000;

    QuillonController(Telemetry *telemetry, QQmlApplicationEngine *engine,
                      QSharedPointer<SessionInfo> session, Configuration *configuration,
                      const QString &automate, QObject *parent = nullptr);
    ~QuillonController() override;

    SessionInfo *session() const { return m_session.data(); }
    bool wiresharkExist() const { return m_wiresharkExist; }
    QString automate() const { return m_automate; }
    // Null until the first data-folder load.
    TableViewModel *caseModel() const { return m_caseModel.get(); }
    TableViewModel *acquisitionModel() const { return m_acquisitionModel.get(); }
    TableViewModel *evidenceModel() const { return m_evidenceModel.get(); }
    QString status() const { return m_status; }
    Acquisition *selectedAcquisition() const { return m_selectedAcquisition; }
    DeviceManager *deviceManager() const { return m_deviceManager; }

    // A web acquisition is ready: its traffic is captured while the browser
    // runs, when it asks for it; returns once the capture runs. A capture
    // still kept is stopped first. Neither argument is owned.
    void startNetworkDump(Storage *storage, Acquisition *acquisition);
    // The browser has exited or its start-up was cancelled: the capture ends.
    void releaseNetworkDump();

public slots:
    // After every browser process has ended: the capture ends, and the browser
    // may have changed whether it asks for a comment.
    void BrowserFinished();
    // The configured proxy's record into the settings file; other keys stay.
    void saveProxy();
    // Lists the cases of the configured data folder, read on the global thread
    // pool while this thread goes on processing events.
    void LoadDataFolder();
    // A column header was clicked.
    void sort(QVariant model, int col);
    // The case's acquisitions, loaded on first use, into the acquisition table.
    void caseChanged(int row);
    // The acquisition's evidence, loaded on first use, into the evidence table.
    void acquisitionChanged(int row);

signals:
    void caseModelChanged();
    void statusChanged();
    void selectedAcquisitionChanged();

private:
    void holdSplash(const QElapsedTimer &started);
    void publishTables();
    QList<QObject *> loadCases();
    void setStatus(const QString &status);
    void setSelectedAcquisition(Acquisition *acquisition);
    void emptyAcquisitionAndEvidence();

    Telemetry *m_telemetry;
    QQmlApplicationEngine *m_engine;
    QSharedPointer<SessionInfo> m_session;
    Configuration *m_configuration;
    QString m_automate;
    bool m_wiresharkExist = false;
    QSharedPointer<Storage> m_storage;
    std::unique_ptr<TableViewModel> m_caseModel;
    std::unique_ptr<TableViewModel> m_acquisitionModel;
    std::unique_ptr<TableViewModel> m_evidenceModel;
    QString m_status;
    QPointer<Acquisition> m_selectedAcquisition;
    DeviceManager *m_deviceManager;
    QSharedPointer<NetworkDump> m_networkDump;
};
