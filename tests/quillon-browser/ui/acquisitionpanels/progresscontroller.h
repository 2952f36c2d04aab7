#pragma once

#include "quicktestsetup.h"

#include <QObject>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>

class AcquisitionInformationModel;
class Crawler;
class Vevovovir;

// The acquisition controller as the progress popups read it, published as `quillon`: the
// real page engine, crawler and acquisition information model (over a folder of its own),
// the video download state the cases set, and the user actions and cancellations it was
// asked for. The mail controller is the cases' own until the mail acquisition lands.
class ProgressController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString loader READ loader CONSTANT)
    Q_PROPERTY(bool debug MEMBER m_debug NOTIFY debugChanged)
    Q_PROPERTY(QObject *vevovovir READ vevovovir CONSTANT)
    Q_PROPERTY(QObject *crawler READ crawler CONSTANT)
    Q_PROPERTY(QObject *mailController MEMBER m_mailController NOTIFY mailControllerChanged)
    Q_PROPERTY(QObject *acquisitionInformationModel READ acquisitionInformationModel
                   NOTIFY acquisitionInformationModelChanged)
    Q_PROPERTY(QString busyText MEMBER m_busyText NOTIFY busyTextChanged)
    Q_PROPERTY(bool videoDownloadActive READ videoDownloadActive NOTIFY videoDownloadStateChanged)
    Q_PROPERTY(bool videoDownloadCancelling READ videoDownloadCancelling
                   NOTIFY videoDownloadStateChanged)
    Q_PROPERTY(QStringList userActions MEMBER m_userActions NOTIFY userActionsChanged)
    Q_PROPERTY(int cancellations MEMBER m_cancellations NOTIFY userActionsChanged)

public:
    ProgressController();
    ~ProgressController() override;

    QString loader() const;
    QObject *vevovovir() const;
    QObject *crawler() const;
    QObject *acquisitionInformationModel() const;
    bool videoDownloadActive() const { return m_videoDownloadActive; }
    bool videoDownloadCancelling() const { return m_videoDownloadCancelling; }

    Q_INVOKABLE void userAction(const QString &controlName, const QVariant &leftView,
                                const QVariant &rightView);
    // As the controller does: once per download, and only while one runs.
    Q_INVOKABLE void cancelVideoDownload();
    // A download starts (true) or ends (false).
    Q_INVOKABLE void setVideoDownloadActive(bool active);

    Q_INVOKABLE bool writeEvidenceFile(const QString &name, int size);
    // The acquisition folder of the current model.
    QString modelFolder() const;
    // The model's 3000 ms re-measurement is armed: some monitor holds it.
    Q_INVOKABLE bool storageMonitored() const;
    // Back to a fresh download state and an unmeasured model over a new folder, with the
    // engine's and crawler's cancellations cleared and no actions recorded.
    Q_INVOKABLE void reset();

signals:
    void debugChanged();
    void mailControllerChanged();
    void busyTextChanged();
    void videoDownloadStateChanged();
    void userActionsChanged();
    void acquisitionInformationModelChanged();

private:
    QTemporaryDir m_folder;
    Vevovovir *m_vevovovir = nullptr;
    Crawler *m_crawler = nullptr;
    AcquisitionInformationModel *m_model = nullptr;
    int m_folders = 0;
    QObject *m_mailController = nullptr;
    QString m_busyText;
    QStringList m_userActions;
    int m_cancellations = 0;
    bool m_debug = false;
    bool m_videoDownloadActive = false;
    bool m_videoDownloadCancelling = false;
};

class ProgressControllerSetUp : public QuickTestSetUp
{
public:
    void engineAvailable(QQmlEngine *engine) override;

private:
    ProgressController m_controller;
};
