/*
 * Finds the case folders, reads each case from its own database and fills in acquisitions and
 * evidence step by step. LoadCases puts an acquisition count and a pending mark on every case;
 * loadPendingAcquisitions replaces them with the real list and marks the acquisitions in turn, and
 * loadPendingEvidence clears that second mark. A failed load leaves its mark set, so a later call
 * tries again, while a finished one returns true without reading. cellText consults the same mark
 * to decide where the shown count comes from.
 */
#include "cases/tables/casetablemodel.h"

#include "cases/tables/alteredmark.h"

#include "database/acquisitiondatabase.h"
#include "database/case.h"
#include "database/casedatabase.h"
#include "session/acquisition.h"
#include "session/identifiers.h"
#include "session/sessioninfo.h"
#include "session/storage.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QThread>

namespace {

// Names of dynamic properties, which are the whole loading state. One that was never set reads as
// false, so an object that did not come through the earlier step counts as having nothing pending.
const char AcquisitionsPending[] = "managerAcquisitionsPending";
const char AcquisitionCount[] = "managerAcquisitionCount";
const char EvidencePending[] = "managerEvidencePending";

QString shownState(const Case &item)
{
    // Three stored spellings of the open state become one translated text; any other state is
    // shown as stored.
    const QString state = item.state();
    if (state == QLatin1String("Open") || state == QLatin1String("Apri")
        || state == QLatin1String("Aperto"))
        return Case::tr("Open");
    return state;
}

qint64 acquisitionCount(Case &item)
{
    // Until the acquisitions are loaded the list does not give the number, so the count LoadCases
    // took from the folders stands in.
    if (item.property(AcquisitionsPending).toBool())
        return item.property(AcquisitionCount).toLongLong();
    return item.acquisitions().size();
}

QString caseTableText(const char *text)
{
    return QCoreApplication::translate("CaseTable", text);
}

// A folder named by a case id; others of the prefix (such as a folder in the
// way of a case's package) are no case folder to tell the investigator of.
bool namedAsCase(const QString &name)
{
    return Identifiers::isIdentifier(name, Case::Prefix);
}

// The cases of one case folder's database directly in the user folder; none,
// with the reason in unopened, when the folder holds no case database.
QList<QObject *> readCaseFolder(const QString &name, const Storage &user, QStringList &unopened)
{
    // The case id has to be in the storage's ids before CaseDbFile() is asked, since the path
    // depends on it.
    const QSharedPointer<Storage> storage = user.frozen(user.ids().withCase(name));
    const QString file = storage->CaseDbFile();
    // Every folder that fails here is logged, but the investigator is told only of those whose
    // name is a full case id.
    if (!QFileInfo(file).isFile()) {
        if (namedAsCase(name))
            unopened << caseTableText("%1: no case database %2 in it")
                            .arg(name, QFileInfo(file).fileName());
        qWarning().noquote() << "Case folder without its database" << file;
        return {};
    }
    auto database = QSharedPointer<CaseDatabase>::create(storage, name);
    const QList<QObject *> cases = database->GetCases(storage, nullptr);
    database->Close();
    return cases;
}

// The storage names every case's files directly below the user folder: a
// case folder anywhere else cannot be opened there, and is named with why.
QString nestedCaseFolder(const QDir &user, const QString &path)
{
    return caseTableText("%1: below another folder; a case opens only directly in %2. "
                         "Move the folder there to open it.")
        .arg(user.relativeFilePath(path), QDir::toNativeSeparators(user.path()));
}

QList<QObject *> readCaseFolders(const Storage &storage, QStringList &unopened)
{
    QList<QObject *> cases;
    // Cleaned like the parent paths compared with it below, so that a trailing or doubled slash
    // cannot make equal folders differ.
    const QDir user(QDir::cleanPath(storage.UserDirecotry()));
    // The walk goes through all levels although cases are read from the first one alone; otherwise
    // a case folder moved too deep would vanish without a word.
    QDirIterator folders(user.path(), QDir::Dirs | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
    while (folders.hasNext()) {
        const QFileInfo folder(folders.next());
        if (!folder.fileName().startsWith(Case::Prefix))
            continue;
        // With the user folder /data, a case folder /data/X has the parent /data and is read,
        // while /data/old/X has the parent /data/old and is reported if X is a full case id.
        if (QDir::cleanPath(folder.absolutePath()) == user.path())
            cases += readCaseFolder(folder.fileName(), storage, unopened);
        else if (namedAsCase(folder.fileName()))
            unopened << nestedCaseFolder(user, folder.filePath());
    }
    // QDirIterator promises no order, so the lines are sorted to keep the list the same from one
    // run to the next.
    unopened.sort();
    return cases;
}

} // namespace

CaseTableModel::CaseTableModel()
{
    addColumn(QCoreApplication::translate("CaseForm", "Internal Case ID"), Text, 200);
    addColumn(QCoreApplication::translate("CaseForm", "External Case ID"), Text, 200);
    addColumn(QCoreApplication::translate("CaseTable", "Status"), StatusText, 150);
    addColumn(QCoreApplication::translate("CaseTable", "Date"), Date, 150);
    // As a Number the count sorts 9 below 10; compared as text, "10" would come before "9".
    addColumn(QCoreApplication::translate("CaseTable", "No. Acq."), Number, 100);
    addColumn(QCoreApplication::translate("CaseTable", "Description"), Text, -1);
}

QString CaseTableModel::cellText(const int &column, QObject *row) const
{
    auto *item = qobject_cast<Case *>(row);
    if (!item)
        return QString();
    switch (column) {
    case 0:
        return item->internalId();
    case 1:
        return item->externalId();
    case 2:
        return AlteredMark::appendTo(shownState(*item), item);
    case 3:
        // RowComparison sorts this column by creationDate(), not by the text returned here.
        return item->creationDateString();
    case 4:
        return QString::number(acquisitionCount(*item));
    case 5:
        return item->description();
    default:
        return QString();
    }
}

QList<QObject *> CaseTableModel::LoadCases(QObject *parent, QSharedPointer<Storage> storage,
                                           const Progress &progress, QStringList *unopened)
{
    if (!storage)
        return {};
    if (!storage->isFrozen()) {
        qCritical() << "CaseTableModel::LoadCases refused a storage over a live session";
        return {};
    }
    QStringList skipped;
    // Collected locally because the caller may pass no list; a list that is passed loses its
    // earlier content.
    const QList<QObject *> cases = readCaseFolders(*storage, skipped);
    if (unopened)
        *unopened = skipped;
    const qsizetype count = cases.size();
    for (qsizetype i = 0; i < count; ++i) {
        QObject *item = cases.at(i);
        item->setProperty(AcquisitionCount,
                          qint64(qobject_cast<Case *>(item)->acquisitionDirectories().size()));
        item->setProperty(AcquisitionsPending, true);
        // Integer division rounds down: three cases report 33, 66 and 100. Without cases the loop
        // does not run and nothing is reported.
        if (progress)
            progress(int(100 * (i + 1) / count));
    }
    // Only now: a case's thread is the only one that may touch it.
    QThread *target = parent ? parent->thread() : QThread::currentThread();
    // moveToThread can only push an object away from the thread it lives in, and it refuses an
    // object with a parent. So this runs on the loading thread, and the cases must still be
    // without a parent.
    for (QObject *item : cases)
        item->moveToThread(target);
    return cases;
}

bool loadPendingAcquisitions(Case *item, QSharedPointer<Storage> storage,
                             QSharedPointer<SessionInfo> session)
{
    if (!item || !storage || !session)
        return false;
    if (!item->property(AcquisitionsPending).toBool())
        return true;
    const QSharedPointer<CaseDatabase> database = item->caseDatabase();
    // Checked before anything is changed, so that a case whose database has disappeared stays
    // pending and keeps its folder count.
    if (!database || !QFileInfo(database->filePath()).isFile())
        return false;
    item->getAcquisitions(storage, true, false);
    for (QObject *object : item->acquisitions()) {
        // The case now owns its acquisitions. loadPendingEvidence also relies on this parent to
        // learn which case folder an acquisition belongs to.
        object->setParent(item);
        const auto *acquisition = qobject_cast<Acquisition *>(object);
        // An unreadable acquisition is shown as corrupted; it has no evidence to load.
        object->setProperty(EvidencePending, acquisition && acquisition->database
                                                 && acquisition->database->isReady());
    }
    // Cleared after the list is complete, because from here on the table counts the list instead
    // of using the stored number.
    item->setProperty(AcquisitionsPending, false);
    return true;
}

bool loadPendingEvidence(Acquisition *acquisition, QSharedPointer<Storage> storage,
                         QSharedPointer<SessionInfo> session)
{
    if (!acquisition || !storage || !session)
        return false;
    if (!acquisition->property(EvidencePending).toBool())
        return true;
    // The evidence paths lie in the acquisition's own case folder.
    SessionIds ids = storage->ids().withAcquisition(acquisition->uid());
    // An acquisition whose parent is no Case keeps the case id that the given storage already
    // carries.
    if (const auto *owner = qobject_cast<Case *>(acquisition->parent()))
        ids = ids.withCase(owner->internalId());
    if (acquisition->database
        && acquisition->database->TryGetEvidences4Manager(acquisition, storage->frozen(ids))) {
        // The mark goes only after a successful read; any other outcome falls through to the
        // warning and leaves the evidence pending.
        acquisition->setProperty(EvidencePending, false);
        return true;
    }
    qWarning().noquote() << "Unable to load acquisition evidence metadata" << acquisition->uid();
    return false;
}

bool loadPendingCaseEvidence(Case *item, QSharedPointer<Storage> storage,
                             QSharedPointer<SessionInfo> session)
{
    // Also true when the acquisitions were loaded before, so the evidence loop runs in either
    // case.
    if (!loadPendingAcquisitions(item, storage, session))
        return false;
    const QSharedPointer<Storage> caseStorage =
        storage->frozen(storage->ids().withCase(item->internalId()));
    for (QObject *object : item->acquisitions()) {
        // Acquisitions loaded before a failure are no longer pending, so a repeated call passes
        // over them and resumes at the one that failed.
        if (!loadPendingEvidence(qobject_cast<Acquisition *>(object), caseStorage, session))
            return false;
    }
    return true;
}
