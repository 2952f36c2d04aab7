/*
 * Holds the data of a case as Qt properties and loads its acquisitions from disk. The plain
 * setters share assign(), which signals only a real change. Rows are written through a shared
 * CaseDatabase, which must be set or created before addToDb(), updateInDb() or
 * acquisitionDirectories() can do anything, because the acquisition folders are searched beside
 * its file. Loading then goes folder by folder, each with its own frozen storage and its own
 * acquisition database.
 */
#include "database/case.h"

#include "database/acquisitiondatabase.h"
#include "database/casedatabase.h"
#include "foundation/timestamp.h"
#include "session/acquisition.h"
#include "session/identifiers.h"
#include "session/sessioninfo.h"
#include "session/storage.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>

// Built at program start, so a static object in another source file must not count on it in its
// own constructor.
const QString Case::Prefix = QStringLiteral("C-");

namespace {

// The signal comes in as a member pointer, so one body serves properties of different types. An
// equal value returns before the signal, which keeps two properties bound to each other from
// calling back and forth without end.
template<typename T, typename Signal>
void assign(Case *owner, T &member, const T &value, Signal changed)
{
    if (member == value)
        return;
    member = value;
    emit(owner->*changed)();
}

} // namespace

Case::Case(QObject *parent)
    : QObject(parent)
{
    // Has to come first, because both names below copy the id. Nobody can be connected to the
    // object yet, so these setters signal to no one.
    setInternalId(TimeStamp::ForFileName(Prefix));
    setInternalName(m_internalId);
    setExternalName(m_internalId);
    setCreationDate(QDateTime::currentDateTimeUtc());
    setDescription(QString());
    setOwner(tr("<<Unknown>>"));
    setState(tr("Open"));
}

FileInfo *Case::summary() const { return m_summary; }
FileInfo *Case::archive() const { return m_archive; }
QString Case::internalId() const { return m_internalId; }
QString Case::externalId() const { return m_externalId; }
QString Case::internalName() const { return m_internalName; }
QString Case::externalName() const { return m_externalName; }
QString Case::description() const { return m_description; }
QString Case::owner() const { return m_owner; }
QString Case::state() const { return m_state; }
bool Case::batch() const { return m_batch; }
QString Case::batchUrls() const { return m_batchUrls; }
bool Case::canContinueBatch() const { return m_canContinueBatch; }
bool Case::doOnlineReports() const { return m_doOnlineReports; }
bool Case::dumpImages() const { return m_dumpImages; }
bool Case::dumpVideo() const { return m_dumpVideo; }
QDateTime Case::creationDate() const { return m_creationDate; }
QDateTime Case::closureDate() const { return m_closureDate; }
QDateTime Case::lastEdit() const { return m_lastEdit; }

QString Case::creationDateString() const
{
    return TimeStamp::ForGrid(m_creationDate);
}

QString Case::lastEditString() const
{
    return TimeStamp::ForGrid(m_lastEdit);
}

// Computed on each call from the current archive and never stored. addMonths() keeps the day where
// it can and otherwise takes the last day of the month: a package born on 30 November gives 28
// February, or 29 in a leap year.
QString Case::tillDate() const
{
    if (!m_archive || !m_archive->birthTimeUTC().isValid())
        return QString();
    return TimeStamp::ForGUIUTC(m_archive->birthTimeUTC().toUTC().addMonths(3), true);
}

void Case::setInternalId(const QString &value)
{
    assign(this, m_internalId, value, &Case::internalIdChanged);
}

void Case::setExternalId(const QString &value)
{
    assign(this, m_externalId, value, &Case::externalIdChanged);
}

void Case::setInternalName(const QString &value)
{
    assign(this, m_internalName, value, &Case::internalNameChanged);
}

void Case::setExternalName(const QString &value)
{
    assign(this, m_externalName, value, &Case::externalNameChanged);
}

void Case::setDescription(const QString &value)
{
    assign(this, m_description, value, &Case::descriptionChanged);
}

void Case::setOwner(const QString &value)
{
    assign(this, m_owner, value, &Case::ownerChanged);
}

void Case::setState(const QString &value)
{
    assign(this, m_state, value, &Case::stateChanged);
}

void Case::setCreationDate(const QDateTime &value)
{
    assign(this, m_creationDate, value, &Case::creationDateChanged);
}

void Case::setLastEdit(const QDateTime &value)
{
    assign(this, m_lastEdit, value, &Case::lastEditChanged);
}

void Case::setBatch(const bool &value)
{
    assign(this, m_batch, value, &Case::batchChanged);
}

void Case::setCanContinueBatch(const bool &value)
{
    assign(this, m_canContinueBatch, value, &Case::canContinueBatchChanged);
}

void Case::setDoOnlineReports(const bool &value)
{
    assign(this, m_doOnlineReports, value, &Case::doOnlineReportsChanged);
}

void Case::setDumpImages(const bool &value)
{
    assign(this, m_dumpImages, value, &Case::dumpImagesChanged);
}

void Case::setDumpVideo(const bool &value)
{
    assign(this, m_dumpVideo, value, &Case::dumpVideoChanged);
}

void Case::setClosureDate(const QDateTime &value)
{
    m_closureDate = value;
}

// Only the pointer is replaced; the former object is not deleted here. The same holds for
// setSummary().
void Case::setArchive(FileInfo *value)
{
    m_archive = value;
    emit archiveChanged();
}

void Case::setSummary(FileInfo *value)
{
    m_summary = value;
    emit summaryChanged();
}

void Case::setBatchUrls(const QString &value)
{
    if (value == m_batchUrls)
        return;
    m_batchUrls = value;
    emit batchUrlsChanged();
    // Cleared first, since the loop can only raise it. With the lines "+a" and "b" the second one
    // lacks the mark and the flag becomes true; with "+a" and "+b" it stays false.
    setCanContinueBatch(false);
    const QStringList lines = value.split(QLatin1Char('\n'), Qt::KeepEmptyParts);
    for (const QString &line : lines) {
        if (!line.startsWith(QLatin1Char('+'))) {
            setCanContinueBatch(true);
            break;
        }
    }
}

// These three exist because the text properties declare a WRITE accessor. A written value is
// dropped, and the texts change only through the dates or the archive they are made from.
void Case::setCreationDateString(const QString &) {}
void Case::setLastEditString(const QString &) {}
void Case::setTillDate(const QString &) {}

// Hands out the member itself, so a change made through the reference sends no
// acquisitionsChanged(); use setAcquisitions() or AddAcquisition() when views must follow.
QList<QObject *> &Case::acquisitions()
{
    return m_acquisitions;
}

void Case::setAcquisitions(const QList<QObject *> &value)
{
    // Compares the pointers and their order, not the contents: a list of the same objects counts
    // as unchanged even if one of them was edited.
    if (m_acquisitions == value)
        return;
    m_acquisitions = value;
    emit acquisitionsChanged();
}

void Case::AddAcquisition(Acquisition *acquisition)
{
    if (!acquisition) {
        qWarning() << "Case::AddAcquisition ignored a null acquisition";
        return;
    }
    // Qt lets an object be pushed only from the thread it lives on, so call this on the
    // acquisition's present thread. The move comes before the signal, so that listeners find the
    // acquisition already on the case's thread.
    acquisition->moveToThread(thread());
    m_acquisitions.append(acquisition);
    emit acquisitionsChanged();
}

QSharedPointer<CaseDatabase> Case::caseDatabase() const
{
    return m_caseDatabase;
}

void Case::setCaseDatabase(const QSharedPointer<CaseDatabase> &database)
{
    m_caseDatabase = database;
}

// The new database is built before the old pointer is released. If the old one is still open under
// this id, the new connection therefore gets a name with a suffix.
void Case::CreateDatabase(QSharedPointer<Storage> storage)
{
    m_caseDatabase = QSharedPointer<CaseDatabase>::create(storage, m_internalId);
}

bool Case::addToDb(SessionInfo *session)
{
    if (!m_caseDatabase) {
        qCritical().noquote() << " Case::Add" << "no case database for" << m_internalId;
        return false;
    }
    return m_caseDatabase->AddCase(this, session);
}

bool Case::updateInDb()
{
    if (!m_caseDatabase) {
        qCritical().noquote() << "TableCAse::Update" << "no case database for" << m_internalId;
        return false;
    }
    return m_caseDatabase->UpdateCase(this);
}

QStringList Case::acquisitionDirectories() const
{
    QStringList folders;
    if (!m_caseDatabase)
        return folders;
    // The folder is taken from the database file, not from a storage, so the list fits the
    // database this case really uses. Without a database the result is empty.
    const QDir caseFolder = QFileInfo(m_caseDatabase->filePath()).absoluteDir();
    const QFileInfoList entries =
        caseFolder.entryInfoList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QFileInfo &entry : entries) {
        // A link can lead out of the case folder, so its target must not be read as part of the
        // case. Junctions are asked for separately from symbolic links.
        if (entry.isSymLink() || entry.isJunction()) {
            qWarning().noquote() << "Skipping linked acquisition directory"
                                 << entry.absoluteFilePath();
            continue;
        }
        // Other folders may lie here as well and are passed over without a warning; only a name
        // that has the prefix but is malformed is logged below.
        if (!entry.fileName().startsWith(Acquisition::Prefix))
            continue;
        // The name becomes the session's acquisition id and part of paths.
        if (!Identifiers::isIdentifier(entry.fileName(), Acquisition::Prefix)) {
            qWarning().noquote() << "Skipping acquisition directory with an invalid name"
                                 << entry.absoluteFilePath();
            continue;
        }
        folders.append(entry.absoluteFilePath());
    }
    return folders;
}

void Case::getAcquisitions(QSharedPointer<Storage> storage, const bool &managerView)
{
    getAcquisitions(storage, managerView, true);
}

// Both checks run before any path is built. A case without a database loads nothing, because its
// folder list is empty.
void Case::getAcquisitions(QSharedPointer<Storage> storage, const bool &managerView,
                           bool loadEvidences)
{
    if (!storage) {
        qWarning() << "Case::getAcquisitions needs a storage";
        return;
    }
    // The id becomes a folder name in every path of the storage.
    if (!Identifiers::isSafePathName(m_internalId)) {
        qWarning().noquote() << "Case::getAcquisitions refused a case id that is not a folder name"
                             << m_internalId;
        return;
    }
    // The ids are a separate value with this case filled in; each turn of the loop adds its own
    // acquisition to it.
    const SessionIds ids = storage->ids().withCase(m_internalId);
    for (const QString &folder : acquisitionDirectories()) {
        const QString acquisitionId = QFileInfo(folder).fileName();
        loadAcquisitionFolder(storage->frozen(ids.withAcquisition(acquisitionId)), managerView,
                              loadEvidences);
    }
}

void Case::loadAcquisitionFolder(const QSharedPointer<Storage> &storage, const bool &managerView,
                                 bool loadEvidences)
{
    const QString acquisitionId = storage->ids().acquisitionId;
    const QString path = storage->AcquisitionDbFile();
    const int storeMode = 0;
    QSharedPointer<AcquisitionDatabase> database =
        AcquisitionDatabase::create(path, acquisitionId, storeMode, true);
    // There is deliberately no return in this branch: GetAcquisitions() must still run, or an
    // acquisition with an unreadable database would vanish from the case instead of showing as
    // corrupted.
    if (!database->isReady()) {
        qWarning().noquote()
            << "Unable to read acquisition database; exposing the acquisition as recoverable "
               "and corrupted"
            << path << database->lastError();
    }
    database->GetAcquisitions(this, storage, managerView, loadEvidences);
}
