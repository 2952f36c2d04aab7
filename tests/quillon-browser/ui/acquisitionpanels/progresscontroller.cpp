#include "progresscontroller.h"

#include "capture/crawler.h"
#include "capture/vevovovir.h"
#include "review/acquisitioninfo/acquisitioninformationmodel.h"

#include <QDir>
#include <QFile>
#include <QQmlContext>
#include <QQmlEngine>
#include <QTimer>

ProgressController::ProgressController()
    : m_vevovovir(new Vevovovir(m_folder.path(), nullptr, nullptr, nullptr, nullptr, nullptr,
                                nullptr, this))
    , m_crawler(new Crawler(this))
{
    reset();
}

ProgressController::~ProgressController() = default;

QString ProgressController::loader() const
{
    return QStringLiteral("qrc:/loader.gif");
}

QObject *ProgressController::vevovovir() const
{
    return m_vevovovir;
}

QObject *ProgressController::crawler() const
{
    return m_crawler;
}

QObject *ProgressController::acquisitionInformationModel() const
{
    return m_model;
}

void ProgressController::userAction(const QString &controlName, const QVariant &leftView,
                                    const QVariant &rightView)
{
    m_userActions.append(QStringLiteral("%1 | %2 | %3")
                             .arg(controlName, leftView.toString(), rightView.toString()));
    emit userActionsChanged();
}

void ProgressController::cancelVideoDownload()
{
    ++m_cancellations;
    emit userActionsChanged();
    if (!m_videoDownloadActive || m_videoDownloadCancelling)
        return;
    m_videoDownloadCancelling = true;
    emit videoDownloadStateChanged();
}

void ProgressController::setVideoDownloadActive(bool active)
{
    m_videoDownloadActive = active;
    m_videoDownloadCancelling = false;
    emit videoDownloadStateChanged();
}

QString ProgressController::modelFolder() const
{
    return m_folder.filePath(QStringLiteral("ACQ-%1").arg(m_folders));
}

bool ProgressController::writeEvidenceFile(const QString &name, int size)
{
    QFile file(QDir(modelFolder()).filePath(name));
    return file.open(QIODevice::WriteOnly) && file.write(QByteArray(size, 'x')) == size;
}

bool ProgressController::storageMonitored() const
{
    const QTimer *timer = m_model->findChild<QTimer *>();
    return timer && timer->isActive();
}

void ProgressController::reset()
{
    delete m_model;
    ++m_folders;
    QDir().mkpath(modelFolder());
    m_model = new AcquisitionInformationModel(QStringLiteral("ACQ-%1").arg(m_folders),
                                              modelFolder(), QString(), QString(), this);
    emit acquisitionInformationModelChanged();
    m_vevovovir->setPageShotCancelled(false);
    m_crawler->setIsCanceled(false);
    m_userActions.clear();
    m_cancellations = 0;
    emit userActionsChanged();
    m_videoDownloadActive = false;
    m_videoDownloadCancelling = false;
    emit videoDownloadStateChanged();
    setProperty("debug", false);
    setProperty("busyText", QString());
    setProperty("mailController", QVariant::fromValue<QObject *>(nullptr));
}

void ProgressControllerSetUp::engineAvailable(QQmlEngine *engine)
{
    engine->rootContext()->setContextProperty(QStringLiteral("quillon"), &m_controller);
}

std::unique_ptr<QuickTestSetUp> makeQuickTestSetUp()
{
    return std::make_unique<ProgressControllerSetUp>();
}
