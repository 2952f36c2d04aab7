#include "controller/quilloncontroller.h"

#include "settings/configuration.h"
#include "tables/casetablemodel.h"

#include "database/case.h"
#include "session/acquisition.h"
#include "session/storage.h"

#include <QCoreApplication>
#include <QDebug>
#include <QEventLoop>
#include <QFutureWatcher>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent>

namespace {

// The row object of a real row; null for a filler row or no row.
QObject *rowObject(const TableViewModel &model, int row)
{
    const QList<QObject *> &rows = model.tableModel()->rows;
    return row >= 0 && row < rows.size() ? rows.at(row) : nullptr;
}

} // namespace

void QuillonController::LoadDataFolder(bool silent)
{
    m_storage = QSharedPointer<Storage>::create(m_session.data(), m_configuration->dataFolder(),
                                                false);
    if (!m_caseModel) {
        m_caseModel.reset(new TableViewModel(
            QSharedPointer<CaseTableModel>::create(this, m_session, m_storage)));
        emit caseModelChanged();
    }
    setSelectedAcquisition(nullptr);
    m_caseModel->clear();
    m_acquisitionModel->clear();
    m_evidenceModel->clear();
    if (silent)
        return;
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

void QuillonController::evidenceChanged(int row)
{
    Q_UNUSED(row)
    notAvailableYet("evidenceChanged");
}

void QuillonController::changeDataFolder()
{
    notAvailableYet("changeDataFolder");
}

void QuillonController::updateStorage()
{
    LoadDataFolder(false);
}

bool QuillonController::check()
{
    return true;
}

void QuillonController::endSession()
{
    QTimer::singleShot(100, qApp, &QCoreApplication::quit);
}

int QuillonController::caseCount() const
{
    return m_caseModel ? m_caseModel->rowCountReal() : 0;
}

int QuillonController::acquisitionCount() const
{
    return m_acquisitionModel->rowCountReal();
}

int QuillonController::evidenceCount() const
{
    return m_evidenceModel->rowCountReal();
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
