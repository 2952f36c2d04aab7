#include "controller/quilloncontroller.h"

#include "networkdump/networkdump.h"
#include "settings/configuration.h"
#include "settings/configurationfile.h"
#include "tables/acquisitiontablemodel.h"
#include "tables/casetablemodel.h"
#include "tables/evidencetablemodel.h"

#include "database/case.h"
#include "foundation/proxy.h"
#include "session/acquisition.h"
#include "session/sessioninfo.h"
#include "session/storage.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFutureWatcher>
#include <QJsonObject>
#include <QMetaObject>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>
#include <QtConcurrent>

namespace {

// The row object of a real row; null for a filler row or no row.
QObject *rowObject(const TableViewModel &model, int row)
{
    const QList<QObject *> &rows = model.tableModel()->rows;
    return row >= 0 && row < rows.size() ? rows.at(row) : nullptr;
}

} // namespace

QuillonController::QuillonController(Telemetry *telemetry, QQmlApplicationEngine *engine,
                                     QSharedPointer<SessionInfo> session,
                                     Configuration *configuration, const QString &automate,
                                     QObject *parent)
    : QObject(parent), m_telemetry(telemetry), m_engine(engine), m_session(std::move(session)),
      m_configuration(configuration), m_automate(automate),
      m_acquisitionModel(std::make_unique<TableViewModel>(
          QSharedPointer<AcquisitionTableModel>::create())),
      m_evidenceModel(
          std::make_unique<TableViewModel>(QSharedPointer<EvidenceTableModel>::create())),
      m_deviceManager(new DeviceManager(this))
{
    QElapsedTimer started;
    started.start();
    m_configuration->loadProxy();
    QQmlContext *context = m_engine->rootContext();
    context->setContextProperty(QStringLiteral("configuration"), m_configuration);
    context->setContextProperty(QStringLiteral("proxy"), m_configuration->proxy());
    context->setContextProperty(QStringLiteral("controller"), this);
    publishTables();
    holdSplash(started);
    m_engine->load(QUrl(QStringLiteral("qrc:/Welcome.qml")));
    m_wiresharkExist = m_configuration->checkWireshark();
}

QuillonController::~QuillonController() = default;

// The splash is the engine's first document; events go on meanwhile, so it
// keeps turning.
void QuillonController::holdSplash(const QElapsedTimer &started)
{
    // A precise timer: a coarse one may fire a little early.
    while (!started.hasExpired(SplashMinimumMs - 1)) {
        QEventLoop loop;
        QTimer::singleShot(int(SplashMinimumMs - started.elapsed()), Qt::PreciseTimer, &loop,
                           &QEventLoop::quit);
        loop.exec();
    }
    const QList<QObject *> roots = m_engine->rootObjects();
    if (!roots.isEmpty())
        QMetaObject::invokeMethod(roots.first(), "closeWindow");
}

void QuillonController::BrowserFinished()
{
    releaseNetworkDump();
    m_configuration->reloadAsk4Comment();
}

void QuillonController::saveProxy()
{
    const QJsonObject record = m_configuration->proxy() ? m_configuration->proxy()->Save()
                                                        : QJsonObject();
    ConfigurationFile::rewrite([&record](QJsonObject &root) {
        QJsonObject configuration = root.value(QLatin1String("configuration")).toObject();
        configuration.insert(QStringLiteral("proxy"), record);
        root.insert(QStringLiteral("configuration"), configuration);
    });
}

void QuillonController::publishTables()
{
    QQmlContext *context = m_engine->rootContext();
    context->setContextProperty(QStringLiteral("acquisitionModel"), m_acquisitionModel.get());
    context->setContextProperty(QStringLiteral("evidenceModel"), m_evidenceModel.get());
}

void QuillonController::LoadDataFolder()
{
    m_storage = QSharedPointer<Storage>::create(m_session.data(), m_configuration->dataFolder(),
                                                false);
    if (!m_caseModel) {
        m_caseModel = std::make_unique<TableViewModel>(
            QSharedPointer<CaseTableModel>::create(this, m_session, m_storage));
        emit caseModelChanged();
    }
    setSelectedAcquisition(nullptr);
    m_caseModel->clear();
    m_acquisitionModel->clear();
    m_evidenceModel->clear();
    const QList<QObject *> cases = loadCases();
    // They came to this thread without a parent.
    for (QObject *item : cases)
        item->setParent(this);
    m_caseModel->setItems(cases);
}

QList<QObject *> QuillonController::loadCases()
{
    const QSharedPointer<Storage> storage = m_storage;
    const QSharedPointer<SessionInfo> session = m_session;
    const CaseTableModel::Progress progress = [this](int percent) {
        const QString text = tr("Reading Cases\n%1%").arg(percent);
        QMetaObject::invokeMethod(this, [this, text] { setStatus(text); }, Qt::QueuedConnection);
    };
    QFutureWatcher<QList<QObject *>> watcher;
    QEventLoop loop;
    connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
    watcher.setFuture(QtConcurrent::run(QThreadPool::globalInstance(), [this, storage, session, progress] {
        try {
            return CaseTableModel::LoadCases(this, storage, session, progress);
        } catch (...) {
            qCritical() << "Handling unknown exception not caught in slot.";
            return QList<QObject *>();
        }
    }));
    loop.exec();
    return watcher.result();
}

void QuillonController::sort(QVariant model, int col)
{
    if (auto *table = qobject_cast<TableViewModel *>(model.value<QObject *>()))
        table->sortByColumn(col);
}

void QuillonController::caseChanged(int row)
{
    if (!m_caseModel)
        return;
    setSelectedAcquisition(nullptr);
    auto *item = qobject_cast<Case *>(rowObject(*m_caseModel, row));
    if (!item) {
        emptyAcquisitionAndEvidence();
        return;
    }
    if (!loadPendingAcquisitions(item, m_storage, m_session)) {
        qWarning().noquote() << "Unable to load selected case acquisitions" << item->internalId();
        emptyAcquisitionAndEvidence();
        return;
    }
    m_acquisitionModel->setItems(item->acquisitions());
    m_evidenceModel->setItems({});
}

void QuillonController::acquisitionChanged(int row)
{
    auto *acquisition = qobject_cast<Acquisition *>(rowObject(*m_acquisitionModel, row));
    if (!acquisition || !loadPendingEvidence(acquisition, m_storage, m_session)) {
        setSelectedAcquisition(nullptr);
        m_evidenceModel->setItems({});
        return;
    }
    setSelectedAcquisition(acquisition);
    const bool mobile = acquisition->type() == 1;
    m_evidenceModel->setHeaderTitle(2, mobile ? tr("Device ID") : tr("Date"));
    m_evidenceModel->setItems(acquisition->evidences());
}

void QuillonController::setStatus(const QString &status)
{
    if (status == m_status)
        return;
    m_status = status;
    emit statusChanged();
}

void QuillonController::setSelectedAcquisition(Acquisition *acquisition)
{
    if (m_selectedAcquisition == acquisition)
        return;
    m_selectedAcquisition = acquisition;
    emit selectedAcquisitionChanged();
}

void QuillonController::emptyAcquisitionAndEvidence()
{
    m_acquisitionModel->setItems({});
    m_evidenceModel->setItems({});
}

void QuillonController::startNetworkDump(Storage *storage, Acquisition *acquisition)
{
    if (!acquisition->doNetworkTraffic())
        return;
    // Before the new one starts: the earlier capture gets to close its file.
    releaseNetworkDump();
    m_networkDump.reset(new NetworkDump(storage, m_configuration, m_session.data(), acquisition));
}

void QuillonController::releaseNetworkDump()
{
    m_networkDump.reset();
}
