#include "controller/quilloncontroller.h"

#include "controller/integrityruns.h"
#include "controller/selection.h"

#include "platform/settings/configuration.h"
#include "cases/tables/casetablemodel.h"

#include "database/acquisitiondatabase.h"
#include "database/case.h"
#include "database/evidence.h"
#include "database/tableacquisitionmeta.h"
#include "foundation/folderwritecheck.h"
#include "session/acquisition.h"
#include "session/storage.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent>

namespace {

constexpr int ScreenAcquisition = 3;
constexpr int MobileAcquisition = 1;
// The evidence column that holds the date, or the device of a phone.
constexpr int EvidenceDateColumn = 2;

} // namespace

void QuillonController::connectSelection()
{
    m_selection = new Selection(this);
    connect(m_selection, &Selection::caseRowChanged, this,
            &QuillonController::selectedCaseRowChanged);
    connect(m_selection, &Selection::acquisitionRowChanged, this,
            &QuillonController::selectedAcqRowChanged);
    connect(m_selection, &Selection::caseChanged, this, &QuillonController::selectedCaseChanged);
    connect(m_selection, &Selection::acquisitionChanged, this,
            &QuillonController::selectedAcquisitionChanged);
    connect(m_selection, &Selection::evidenceChanged, this,
            &QuillonController::selectedEvidenceChanged);
    connect(m_selection, &Selection::evidenceCommentChanged, this,
            &QuillonController::selectedEvidenceCommentChanged);
}

int QuillonController::selectedCaseRow() const
{
    return m_selection->caseRow();
}

int QuillonController::selectedAcqRow() const
{
    return m_selection->acquisitionRow();
}

Case *QuillonController::selectedCase() const
{
    return m_selection->caseItem();
}

Acquisition *QuillonController::selectedAcquisition() const
{
    return m_selection->acquisition();
}

Evidence *QuillonController::selectedEvidence() const
{
    return m_selection->evidence();
}

QString QuillonController::selectedEvidenceComment() const
{
    return m_selection->evidenceComment();
}

QString QuillonController::selectedEvidenceCommentError() const
{
    return m_selection->evidenceCommentError();
}

void QuillonController::LoadDataFolder(bool silent)
{
    auditAction(QStringLiteral("LoadDataFolder"));
    if (rejectIfBusy("LoadDataFolder"))
        return;
    qDebug() << "LoadDataFolder";
    if (!silent) {
        setStatus(tr("Loading data"));
        callWindow("openSpinner");
    }
    qDebug().noquote() << "Initialize" << m_services.configuration->dataFolder();
    m_services.storage = QSharedPointer<Storage>::create(m_services.session.data(),
                                                         m_services.configuration->dataFolder(),
                                                         false);
    if (!m_tables.cases()) {
        m_tables.makeCases(QSharedPointer<CaseTableModel>::create());
        emit caseModelChanged();
    }
    resetSelection();
    // A load started meanwhile (the event loop below lets the window ask for
    // one) supersedes this one: its cases and its spinner count, not these.
    const quint64 generation = m_tables.beginLoad();
    // A silent load lists nothing: there is no need to read the folder.
    QStringList unopened;
    const QList<QObject *> cases = silent ? QList<QObject *>() : loadCases(generation, &unopened);
    if (!m_tables.isLatestLoad(generation)) {
        qDeleteAll(cases);
        return;
    }
    // They came to this thread without a parent.
    for (QObject *item : cases)
        item->setParent(this);
    m_tables.cases()->setItems(cases);
    updateIntegrityFlags();
    if (!silent)
        callWindow("closeSpinner");
    showUnopenedCaseFolders(unopened);
}

// Never silently absent from the list: each folder with why it is not there.
void QuillonController::showUnopenedCaseFolders(const QStringList &folders) const
{
    if (folders.isEmpty())
        return;
    callWindow("showMessage",
               {tr("WARNING"), tr("These case folders cannot be opened:") + QLatin1Char('\n')
                                   + folders.join(QLatin1Char('\n'))});
}

QList<QObject *> QuillonController::loadCases(quint64 generation, QStringList *unopened)
{
    // The worker reads paths of the ids of now, whatever the window selects meanwhile.
    const QSharedPointer<Storage> storage = m_services.storage->frozen();
    const CaseTableModel::Progress progress = [this, generation](int percent) {
        const QString text = tr("Reading Cases\n%1%").arg(percent);
        QMetaObject::invokeMethod(
            this,
            [this, generation, text] {
                if (m_tables.isLatestLoad(generation))
                    setStatus(text);
            },
            Qt::QueuedConnection);
    };
    QFutureWatcher<QList<QObject *>> watcher;
    QEventLoop loop;
    connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
    watcher.setFuture(QtConcurrent::run(QThreadPool::globalInstance(), [this, storage, progress,
                                                                        unopened] {
        try {
            return CaseTableModel::LoadCases(this, storage, progress, unopened);
        } catch (...) {
            qCritical() << "Handling unknown exception not caught in slot.";
            return QList<QObject *>();
        }
    }));
    loop.exec();
    return watcher.result();
}

// What a load finds selected: nothing. The window hears of each part, as
// the rows it showed are gone.
void QuillonController::resetSelection()
{
    m_selection->clear();
    // No case is selected: none can take a new acquisition.
    setCanCloseCase(false);
}

void QuillonController::sort(QVariant model, int col)
{
    if (auto *table = qobject_cast<TableViewModel *>(model.value<QObject *>()))
        table->sortByColumn(col);
}

void QuillonController::caseChanged(int row)
{
    if (m_integrityRuns->busy() || m_caseFiles->busy() || !m_tables.cases())
        return;
    auto *item = m_tables.caseAt(row);
    m_selection->chooseCase(item);
    if (!item) {
        emptyAcquisitionAndEvidence();
        setCanCloseCase(false);
    } else {
        m_services.session->setCaseId(item->internalId());
        if (!loadPendingAcquisitions(item, m_services.storage, m_services.session)) {
            qWarning().noquote() << "Unable to load selected case acquisitions"
                                 << item->internalId();
            emptyAcquisitionAndEvidence();
            setCanCloseCase(false);
            m_selection->announceCase();
            return;
        }
        m_tables.acquisitions()->setItems(item->acquisitions());
        m_tables.evidence()->setItems({});
        updateIntegrityFlags();
        setCanCloseCase(item->state() != QLatin1String("Closed"));
    }
    auditAction(QStringLiteral("select_case"), QString::number(row));
    m_selection->announceCase();
    qDebug() << "case changed" << m_selection->caseItem();
}

void QuillonController::acquisitionChanged(int row)
{
    if (m_integrityRuns->busy())
        return;
    auto *acquisition = m_tables.acquisitionAt(row);
    m_selection->chooseAcquisition(acquisition);
    if (!acquisition) {
        m_tables.evidence()->setItems({});
    } else {
        m_services.session->setAcquisitionId(acquisition->uid());
        if (!loadPendingEvidence(acquisition, m_services.storage, m_services.session)) {
            m_tables.evidence()->setItems({});
            m_selection->forget(acquisition);
            return;
        }
        describeAcquisition(*acquisition);
        m_tables.evidence()->setHeaderTitle(EvidenceDateColumn,
                                            acquisition->type() == MobileAcquisition
                                                ? tr("Device ID")
                                                : tr("Date"));
        m_tables.evidence()->setItems(acquisition->evidences());
    }
    auditAction(QStringLiteral("select_acquisition"), QString::number(row));
    m_selection->announceAcquisition();
}

// The session carries the kind and the capture target of the acquisition
// that the next command works on.
void QuillonController::describeAcquisition(const Acquisition &acquisition)
{
    m_services.session->setAcquisitionType(acquisition.typeAsString());
    const QMap<QString, QString> &values = acquisition.metaValues;
    m_services.session->setScreenCaptureDetails(
        acquisition.type() == ScreenAcquisition
            ? values.value(TableAcquisitionMeta::ScreenCaptureMode)
            : QString(),
        values.value(TableAcquisitionMeta::ScreenCaptureProcessName),
        values.value(TableAcquisitionMeta::ScreenCaptureWindowTitle),
        values.value(TableAcquisitionMeta::ScreenCaptureMonitorName),
        values.value(TableAcquisitionMeta::ScreenCaptureMonitorResolution));
}

void QuillonController::evidenceChanged(int row)
{
    auto *evidence = m_tables.evidenceAt(row);
    QString comment;
    QString error;
    if (evidence) {
        m_services.session->setEvidenceId(evidence->uid());
        readEvidenceComment(*evidence, &comment, &error);
    }
    m_selection->chooseEvidence(evidence, comment, error);
    auditAction(QStringLiteral("select_evidence"), QString::number(row));
    m_selection->announceEvidence();
}

// Read from the selected acquisition's database; without one open there is
// nothing to read and no error.
void QuillonController::readEvidenceComment(const Evidence &evidence, QString *comment,
                                            QString *error) const
{
    const Acquisition *acquisition = m_selection->acquisition();
    if (!acquisition || !acquisition->database || !acquisition->database->isReady())
        return;
    QString reason;
    if (acquisition->database->TryGetEvidenceComment(evidence.uid(), comment, &reason))
        return;
    qWarning().noquote() << "Case Manager could not read evidence comment" << evidence.uid()
                         << reason;
    comment->clear();
    *error = tr("Unable to load comment. Select the evidence again to retry.");
}

void QuillonController::changeDataFolder()
{
    auditAction(QStringLiteral("changeDataFolder"));
    if (rejectIfBusy("changeDataFolder"))
        return;
    // Qt's own dialog: the same on every desktop, and one that tests drive.
    const QString folder = QFileDialog::getExistingDirectory(
        nullptr, QString(), QString(),
        QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
    if (folder.isEmpty())
        return;
    m_services.configuration->setDataFolder(folder);
    LoadDataFolder(false);
}

void QuillonController::updateStorage()
{
    LoadDataFolder(false);
}

bool QuillonController::check()
{
    const QString folder = m_services.configuration->dataFolder();
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        QString text = tr("Data folder does not exist! Please check settings.");
        if (!folder.isEmpty())
            text += QLatin1Char('\n') + QDir::toNativeSeparators(folder);
        callWindow("showMessage", {tr("ERROR"), text});
        return false;
    }
    // The cases lie in the user's folder of the data folder.
    const QString userFolder = m_services.storage->UserDirecotry();
    const QString problem = FolderWriteCheck::problem(userFolder);
    if (problem.isEmpty())
        return true;
    qCritical().noquote() << "The data folder cannot be written" << userFolder << problem;
    callWindow("showMessage", {tr("ERROR"), FolderWriteCheck::message(userFolder, problem)});
    return false;
}

void QuillonController::endSession()
{
    auditAction(QStringLiteral("endSession"));
    if (rejectIfBusy("endSession"))
        return;
    QTimer::singleShot(100, qApp, &QCoreApplication::quit);
}

int QuillonController::caseCount() const
{
    return m_tables.caseCount();
}

int QuillonController::acquisitionCount() const
{
    return m_tables.acquisitionCount();
}

int QuillonController::evidenceCount() const
{
    return m_tables.evidenceCount();
}

void QuillonController::emptyAcquisitionAndEvidence()
{
    m_tables.emptyBelowCase();
}
