/*
 * Owns one SQLite connection for an acquisition and passes the work on it to table, index and
 * loader classes. The constructor opens, probes and prepares the file, and m_ready is set only
 * when all of that has succeeded. The connection belongs to the thread that created the object, so
 * direct reads check the thread first, and the shared pointer's deleter brings destruction back to
 * that thread. Changes that must succeed together run inside one m_database.runTransaction() call.
 * Comments and visited pages are read through a separate EvidenceReadConnection on the same path.
 */
#include "database/acquisitiondatabase.h"

#include "database/acquisitionloader.h"
#include "database/acquisitionmetacollector.h"
#include "database/acquisitionschema.h"
#include "database/case.h"
#include "database/event.h"
#include "database/evidencefile.h"
#include "database/evidencereadconnection.h"
#include "database/failedtransferindex.h"
#include "database/pagesourceindex.h"
#include "database/unsealedevidenceindex.h"
#include "database/capturedtraffic/tablerequestresponse.h"
#include "session/acquisition.h"
#include "session/sessioninfo.h"
#include "session/storage.h"
#include "foundation/sqlcolumns.h"

#include <QAbstractEventDispatcher>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>

namespace {

// Either the destruction queued on the owner thread or the one run when that
// thread finishes deletes the database, never both.
struct PendingDestruction
{
    // Whichever path exchanges this to true first does the delete; the other one sees true and
    // leaves the pointer alone.
    std::atomic_bool taken{false};
    QMetaObject::Connection finished;
};

// Acquisition::openDb, in the model's layer below, opens its database here.
[[maybe_unused]] const bool databaseOpenerInstalled =
    (Acquisition::setDatabaseOpener(&AcquisitionDatabase::create), true);

} // namespace

QSharedPointer<AcquisitionDatabase> AcquisitionDatabase::create(const QString &path,
                                                                const QString &acquisitionId,
                                                                const int &storeMode,
                                                                bool readOnly)
{
    // The custom deleter matters because the last reference may be dropped on any thread, while
    // the connection has to be closed on the thread that opened it.
    return QSharedPointer<AcquisitionDatabase>(
        new AcquisitionDatabase(path, acquisitionId, storeMode, readOnly),
        &AcquisitionDatabase::destroyOnOwnerThread);
}

// A failed open does not throw. It leaves a closed object whose isReady() is false and whose
// lastError() gives the reason, so callers have to ask before they use it.
AcquisitionDatabase::AcquisitionDatabase(const QString &path, const QString &acquisitionId,
                                         const int &storeMode, bool readOnly)
    : m_path(QFileInfo(path).absoluteFilePath())
    , m_acquisitionId(acquisitionId)
{
    // Comes before open() so that the owner thread is recorded, and its end is watched, by the
    // time a connection exists.
    watchOwnerThread();
    QString error;
    if (open(path, storeMode, readOnly, &error))
        return;
    setLastError(error);
    qCritical() << "AcquisitionDatabase initialization failed" << path << error;
    Close();
}

AcquisitionDatabase::~AcquisitionDatabase()
{
    // The connected lambda captures this, so it must not stay connected once the object is gone.
    QObject::disconnect(m_ownerFinished);
    Close();
    if (!m_closed)
        qCritical() << "AcquisitionDatabase destructor could not close SQL connection"
                    << m_connectionName << lastError();
}

void AcquisitionDatabase::watchOwnerThread()
{
    m_ownerThread = QThread::currentThread();
    // The direct connection runs the lambda on the finishing thread itself, the last moment at
    // which the SQL connection can be closed where it was opened. A queued call would go to the
    // thread that the QThread object lives in.
    m_ownerFinished = QObject::connect(
        m_ownerThread, &QThread::finished, m_ownerThread,
        [this]() {
            if (m_closed)
                return;
            qWarning() << "AcquisitionDatabase owner thread is finishing; closing"
                       << m_connectionName;
            Close();
        },
        Qt::DirectConnection);
}

bool AcquisitionDatabase::open(const QString &givenPath, const int &storeMode, bool readOnly,
                               QString *error)
{
    // The checks stop at the first failure, and error then holds its reason. Foreign keys are
    // enabled on each opening because SQLite keeps that setting per connection, not in the file.
    if (!prepareFile(givenPath, readOnly, error) || !openConnection(givenPath, readOnly, error)
        || !AcquisitionSchema::enableForeignKeys(m_database.db, error)
        || !AcquisitionSchema::probeIntegrity(m_database.db, error))
        return false;
    // A read-only file can only be checked against the schema; a writable one gets its durability
    // settings and tables here.
    if (readOnly ? !schema().checkReadOnly(m_database.db, error) : !initializeWritable(error))
        return false;
    QSharedPointer<TableRequestResponse> table(
        new TableRequestResponse(m_database.db, storeMode, nullptr));
    // The table is built before the lock is taken, and the pointer and m_ready change together, so
    // no reader can see a ready database without its table.
    QWriteLocker locker(&m_storeLock);
    m_tableRequestResponse = table;
    m_ready = true;
    return true;
}

bool AcquisitionDatabase::prepareFile(const QString &givenPath, bool readOnly,
                                      QString *error) const
{
    // SQLite would keep these in memory or in a temporary file: recordings would
    // be lost while every write reports success.
    if (givenPath.trimmed().isEmpty() || givenPath == QLatin1String(":memory:")) {
        *error = QStringLiteral("A persistent SQLite database file is required");
        return false;
    }
    const QFileInfo file(m_path);
    // A read-only opening never creates anything, so the file must be there already. For a
    // writable one only the folder is made, as SQLite creates the file itself.
    if (readOnly) {
        if (file.exists() && file.isFile())
            return true;
        *error = QStringLiteral(
                     "read-only acquisition database does not exist or is not a file: %1")
                     .arg(m_path);
        return false;
    }
    if (QDir().mkpath(file.absolutePath()))
        return true;
    *error = QStringLiteral("unable to create database directory: %1").arg(file.absolutePath());
    return false;
}

bool AcquisitionDatabase::openConnection(const QString &givenPath, bool readOnly,
                                         QString *error)
{
    const QString driver = QStringLiteral("QSQLITE");
    if (!QSqlDatabase::isDriverAvailable(driver)) {
        *error = QStringLiteral("QSQLITE driver is unavailable");
        return false;
    }
    // addDatabase() replaces an existing connection of the same name. The fresh UUID keeps two
    // objects for one acquisition id apart.
    m_connectionName = QStringLiteral("AcquisitionDatabase_%1_%2")
                           .arg(QUuid::createUuid().toString(QUuid::WithoutBraces),
                                m_acquisitionId);
    m_database.db = QSqlDatabase::addDatabase(driver, m_connectionName);
    m_database.db.setDatabaseName(givenPath);
    // With the timeout SQLite waits up to 5000 milliseconds for a lock held by another connection
    // before a statement fails as busy.
    m_database.db.setConnectOptions(readOnly
                                        ? QStringLiteral("QSQLITE_OPEN_READONLY;"
                                                         "QSQLITE_BUSY_TIMEOUT=5000")
                                        : QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    if (m_database.db.open())
        return true;
    *error = QStringLiteral("unable to open SQLite database: %1")
                 .arg(m_database.db.lastError().text());
    return false;
}

AcquisitionSchema AcquisitionDatabase::schema() const
{
    return AcquisitionSchema(m_tableChainOfCustody, m_tableDomain, m_tableHistory, m_tableEvidence,
                             m_tableEvidenceMeta, m_tableAcquisitionMeta);
}

// The durability settings come after the integrity probe, so a damaged file is
// refused before anything is written to it.
bool AcquisitionDatabase::initializeWritable(QString *error)
{
    if (!AcquisitionSchema::makeDurable(m_database.db, error))
        return false;
    const AcquisitionSchema tables = schema();
    const auto operation = [&tables](QSqlDatabase &db, QString *failure) {
        return tables.initialize(db, failure);
    };
    // The tables are set up in one transaction, so a failure part-way does not leave half a schema
    // behind.
    return m_database.runTransaction(QStringLiteral("AcquisitionDatabase::initializeSchema"),
                                     operation, error);
}

bool AcquisitionDatabase::isReady() const
{
    QReadLocker locker(&m_storeLock);
    return m_ready;
}

QString AcquisitionDatabase::lastError() const
{
    // The text is copied out under the mutex, so it can be read while another thread sets a new
    // one.
    QMutexLocker locker(&m_errorMutex);
    return m_lastError;
}

void AcquisitionDatabase::setLastError(const QString &text)
{
    QMutexLocker locker(&m_errorMutex);
    m_lastError = text;
}

QString AcquisitionDatabase::connectionName() const
{
    return m_connectionName;
}

// The result is null before a successful open and after Close(). The database keeps ownership, and
// the lock covers only the fetching of the pointer, so callers must not hold it across Close().
TableRequestResponse *AcquisitionDatabase::getTableRequestResponse()
{
    QReadLocker locker(&m_storeLock);
    return m_tableRequestResponse.data();
}

// Qt allows an SQL connection to be used only from the thread that created it. The read methods
// that pass m_database.db on directly ask this first and return an empty result when it is false.
bool AcquisitionDatabase::onOwnerThread(const char *context) const
{
    if (QThread::currentThread() == m_ownerThread.data())
        return true;
    qCritical() << context << "database connection used from a non-owner thread";
    return false;
}

// Closes in a fixed order: refuse a foreign thread, withdraw the table, close the connection, then
// remove its registration. m_closed is set only at the end, so after a refusal or a failed close a
// later call tries again, while a call after success does nothing.
void AcquisitionDatabase::Close()
{
    if (m_closed)
        return;
    QThread *current = QThread::currentThread();
    // Qt 6.4 has no QSqlDatabase::thread(); the driver lives on the owner thread.
    bool foreign = m_database.db.isValid() && m_database.db.driver()->thread() != current;
    {
        QReadLocker locker(&m_storeLock);
        // The table object has a thread of its own, and deleting it from another one is refused
        // just like closing the connection.
        foreign = foreign
                  || (m_tableRequestResponse && m_tableRequestResponse->thread() != current);
    }
    if (foreign) {
        const QString message =
            QStringLiteral("acquisition database closed from a non-owner thread");
        setLastError(message);
        qCritical() << "AcquisitionDatabase::Close" << message;
        return;
    }
    QSharedPointer<TableRequestResponse> table;
    {
        QWriteLocker locker(&m_storeLock);
        m_ready = false;
        // The swap takes the table away from readers under the lock, and the reset below destroys
        // it outside the lock. It has to go before the connection it was built on is closed.
        table.swap(m_tableRequestResponse);
    }
    table.reset();
    QString name;
    QString error;
    if (!m_database.close(&name, &error)) {
        setLastError(error);
        qCritical() << "AcquisitionDatabase::Close" << error;
        return;
    }
    // removeDatabase() expects that no handle or query still uses the connection, hence its place
    // after m_database.close().
    if (!name.isEmpty() && QSqlDatabase::contains(name))
        QSqlDatabase::removeDatabase(name);
    m_closed = true;
}

// Deleter of the pointers made by create(). A closed database can be deleted on any thread, and an
// open one on its owner thread; while another owner thread still runs, the deletion is handed over
// to it.
void AcquisitionDatabase::destroyOnOwnerThread(AcquisitionDatabase *database)
{
    if (!database)
        return;
    QThread *owner = database->m_ownerThread.data();
    if (database->m_closed || owner == QThread::currentThread()) {
        delete database;
        return;
    }
    if (owner && owner->isRunning()) {
        deferDestruction(database, owner);
        return;
    }
    // Asked a second time because the owner thread may have finished after the first test, and its
    // finished handler closes the database. If it is still open here, the object is kept, since
    // deleting it would close the connection from the wrong thread.
    if (database->m_closed) {
        delete database;
        return;
    }
    qCritical() << "Unable to destroy AcquisitionDatabase on its owner thread; preserving the "
                   "object and registered SQL connection"
                << database->m_connectionName;
}

// Arranges two ways to delete the database on its owner thread: a call queued to its event loop,
// and a handler for the thread's end in case that loop never gets to the call.
void AcquisitionDatabase::deferDestruction(AcquisitionDatabase *database, QThread *owner)
{
    // Copied now, because the owner thread may delete the database at any moment after the
    // connect() below.
    const QString name = database->m_connectionName;
    // Both closures share this state and may run after this function has returned, so it cannot
    // live on the stack.
    auto pending = QSharedPointer<PendingDestruction>::create();
    const auto destroy = [database, pending]() {
        if (!pending->taken.exchange(true))
            delete database;
    };
    // The handler from watchOwnerThread() was connected earlier and Qt calls direct handlers in
    // order of connection, so at the thread's end the database is closed first and deleted second.
    pending->finished =
        QObject::connect(owner, &QThread::finished, owner, destroy, Qt::DirectConnection);
    // The dispatcher object lives in the owner thread, unlike the QThread object.
    QAbstractEventDispatcher *dispatcher = owner->eventDispatcher();
    if (dispatcher
        && QMetaObject::invokeMethod(
            dispatcher,
            [pending, destroy]() {
                // The handler for the thread's end is no longer needed. Disconnecting it also
                // releases its closure, which holds a reference to pending.
                QObject::disconnect(pending->finished);
                destroy();
            },
            Qt::QueuedConnection))
        return;
    // The call could not be queued, for instance because the thread has no dispatcher, but a valid
    // connection still deletes the database when the thread ends.
    if (pending->finished) {
        qWarning() << "AcquisitionDatabase destruction deferred until owner thread finishes"
                   << name;
        return;
    }
    // Claims the deletion for this thread. If the flag was already taken, the other path deletes
    // the database and the pointer must not be used here any more.
    if (pending->taken.exchange(true))
        return;
    if (database->m_closed) {
        delete database;
        return;
    }
    qCritical() << "Unable to destroy AcquisitionDatabase after its owner thread stopped; "
                   "preserving the object and registered SQL connection"
                << name;
}

// Stores the chain of custody row and, when the event has an evidence file, its evidence row in
// one transaction, so neither is kept without the other. The outcome is also left in lastError(),
// which a success clears.
bool AcquisitionDatabase::AddEvent(Event *event, QSharedPointer<SessionInfo> session,
                                   const QString &sourceAddress)
{
    QString error;
    if (!isReady())
        error = QStringLiteral("acquisition database is not ready");
    else if (!event)
        error = QStringLiteral("event is null");
    if (!error.isEmpty()) {
        setLastError(error);
        qCritical() << "AcquisitionDatabase::AddEvent" << error;
        return false;
    }
    // Remembered because Insert() puts the id of the new row on the event before it is known
    // whether the transaction will succeed.
    const int previousId = event->chainOfCustodyId;
    const auto operation = [&](QSqlDatabase &db, QString *failure) {
        if (!m_tableChainOfCustody.Insert(event, db, sourceAddress, failure))
            return false;
        // An event without an evidence file is complete with its custody row alone.
        return !event->evidenceFile || m_tableEvidence.InsertEvidence(event, session, db, failure);
    };
    if (m_database.runTransaction(QStringLiteral("AcquisitionDatabase::AddEvent"), operation,
                                  &error)) {
        setLastError(QString());
        return true;
    }
    // The rolled-back row's id must not stay on the event.
    event->chainOfCustodyId = previousId;
    setLastError(error);
    qCritical() << "AcquisitionDatabase::AddEvent" << error;
    return false;
}

void AcquisitionDatabase::AddChainOfCustody(Event *event, const QString &sourceAddress)
{
    m_tableChainOfCustody.Add(event, &m_database, sourceAddress);
}

void AcquisitionDatabase::AddEvidence(Event *event, QSharedPointer<SessionInfo> session)
{
    if (!event || !event->evidenceFile || !event->evidenceFile->fileInfo()) {
        qCritical() << "AcquisitionDatabase::AddEvidence invalid event or evidence file";
        return;
    }
    m_tableEvidence.AddEvidence(event, session, &m_database);
}

void AcquisitionDatabase::AddHistory(Event *event)
{
    if (!event) {
        qCritical() << "AcquisitionDatabase::AddHistory" << "event is null";
        return;
    }
    // The history row refers to its domain by id, so the domain has to be added first.
    const int domainId = m_tableDomain.Add(event->domain, &m_database);
    m_tableHistory.Add(event->url, domainId, &m_database);
}

void AcquisitionDatabase::AddEvidenceMeta(const QString &evidenceId, const QString &comment)
{
    m_tableEvidenceMeta.Add(evidenceId, comment, &m_database);
}

void AcquisitionDatabase::AddVideoDuration(QSharedPointer<SessionInfo> session,
                                           const quint32 &duration)
{
    if (!session) {
        qCritical() << "AcquisitionDatabase::AddVideoDuration" << "session is null";
        return;
    }
    m_tableAcquisitionMeta.AddVideoDuration(session->acquisitionId(), duration, &m_database);
}

bool AcquisitionDatabase::AddCorrupted(const QString &acquisitionId, const QString &name)
{
    // The result is passed on as well as logged, so the caller can tell whether the mark was
    // really stored.
    const bool stored = m_tableAcquisitionMeta.AddCorrupted(acquisitionId, name, &m_database);
    if (!stored)
        qCritical() << "Acquisition corrupted state could not be persisted" << acquisitionId
                    << m_path;
    return stored;
}

bool AcquisitionDatabase::SetDnsOverHttpsApplied(const QString &acquisitionId, bool applied)
{
    return m_tableAcquisitionMeta.SetDnsOverHttpsApplied(acquisitionId, applied, &m_database);
}

bool AcquisitionDatabase::DiscardFailedDownloadEvidence(const QString &evidenceId)
{
    return discardFailedTransfer(evidenceId, Enums::EvidenceType::FileDownload);
}

bool AcquisitionDatabase::DiscardFailedVideoEvidence(const QString &evidenceId)
{
    return discardFailedTransfer(evidenceId, Enums::EvidenceType::Video);
}

// Common path of the two failed-transfer methods, which differ only in the evidence type they pass
// on. The removal runs as one transaction, and its error text replaces lastError() whatever the
// outcome.
bool AcquisitionDatabase::discardFailedTransfer(const QString &evidenceId,
                                                const Enums::EvidenceType type)
{
    // An empty id is refused before any SQL runs, as it names no evidence.
    if (!isReady() || evidenceId.isEmpty()) {
        setLastError(
            QStringLiteral("failed transfer evidence has no valid database context or ID"));
        return false;
    }
    const auto operation = [&](QSqlDatabase &db, QString *error) {
        return FailedTransferIndex(m_tableEvidence, m_acquisitionId)
            .discard(db, evidenceId, type, error);
    };
    QString error;
    const bool discarded = m_database.runTransaction(
        QStringLiteral("AcquisitionDatabase::discardFailedTransferBaseline"), operation, &error);
    setLastError(error);
    if (discarded)
        qInfo() << "Failed transfer evidence index discarded; CoC and source files preserved"
                << evidenceId;
    else
        qCritical() << "Failed transfer evidence index retained" << evidenceId << error;
    return discarded;
}

bool AcquisitionDatabase::DiscardStoppedPageSources(const QString &evidenceId)
{
    return discardIndexRows(QStringLiteral("AcquisitionDatabase::DiscardStoppedPageSources"),
                            evidenceId, "Stopped capture page source index retained",
                            [&](QSqlDatabase &db, QString *failure) {
                                return PageSourceIndex(m_tableEvidence, m_acquisitionId)
                                    .discard(db, evidenceId, failure);
                            });
}

bool AcquisitionDatabase::DiscardAbandonedEvidence(const QString &evidenceId)
{
    return discardIndexRows(QStringLiteral("AcquisitionDatabase::DiscardAbandonedEvidence"),
                            evidenceId, "Abandoned evidence index retained",
                            [&](QSqlDatabase &db, QString *failure) {
                                return UnsealedEvidenceIndex(m_tableEvidence, m_acquisitionId)
                                    .discard(db, evidenceId, failure);
                            });
}

// Runs an index removal given by the caller as one transaction. The text in retained is logged
// when the rows stay. Unlike discardFailedTransfer(), it reports failure only through the log and
// the return value and does not touch lastError().
bool AcquisitionDatabase::discardIndexRows(const QString &context, const QString &evidenceId,
                                           const char *retained,
                                           const NorvaQSqlDatabase::Operation &operation)
{
    QString error;
    // The tests are made in this order, so without a ready database or an id no transaction
    // starts, and the logged error is then empty.
    const bool discarded = isReady() && !evidenceId.isEmpty()
                           && m_database.runTransaction(context, operation, &error);
    if (!discarded)
        qCritical() << retained << evidenceId << error;
    return discarded;
}

EvidenceFile *AcquisitionDatabase::EvidenceExist(EvidenceFile *file)
{
    // A call from the wrong thread also returns null, so only the log tells that case from a null
    // returned by the table.
    if (!onOwnerThread("AcquisitionDatabase::EvidenceExist"))
        return nullptr;
    return m_tableEvidence.EvidenceExist(file, m_database.db);
}

QDateTime AcquisitionDatabase::GetEventTimeStamp(const QString &chainOfCustodyId)
{
    // On a wrong thread the caller gets an invalid QDateTime, to be tested with isValid().
    if (!onOwnerThread("AcquisitionDatabase::GetEventTimeStamp"))
        return QDateTime();
    return m_tableChainOfCustody.GetEventTimeStamp(chainOfCustodyId, m_database.db);
}

QDateTime AcquisitionDatabase::GetLastEventTimeStamp()
{
    if (!onOwnerThread("AcquisitionDatabase::GetLastEventTimeStamp"))
        return QDateTime();
    return m_tableChainOfCustody.GetLastEventTimeStamp(m_database.db);
}

// Either output pointer may be null. Those given are written on failure too, so the caller never
// keeps an old comment or error text.
bool AcquisitionDatabase::TryGetEvidenceComment(const QString &evidenceId, QString *comment,
                                                QString *error) const
{
    QString text;
    QString failure;
    const bool found = readEvidenceComment(evidenceId, &text, &failure);
    if (comment)
        *comment = text;
    if (error)
        *error = failure;
    return found;
}

// A file without the EvidenceMeta table has no comments.
bool AcquisitionDatabase::readEvidenceComment(const QString &evidenceId, QString *comment,
                                              QString *error) const
{
    // Reads through a connection opened from the path instead of m_database.db, so this needs
    // neither the owner thread nor a ready database.
    EvidenceReadConnection connection(m_path);
    if (!connection.isOpen()) {
        *error = connection.error();
        return false;
    }
    QSqlQuery query(connection.database());
    // The table is looked up first, because preparing a SELECT on a missing table would be an SQL
    // error and count as a failed read.
    if (query.exec(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND "
                                  "name = 'EvidenceMeta'"))
        && query.next()
        && query.prepare(
            QStringLiteral("SELECT Comment FROM EvidenceMeta WHERE Evidence_ID = ?"))) {
        query.addBindValue(evidenceId);
        if (query.exec() && query.next())
            *comment = query.value(0).toString();
    }
    *error = query.lastError().isValid() ? query.lastError().text() : QString();
    // True means that no SQL error occurred, not that a comment exists: a missing table or a
    // missing row gives true with an empty comment.
    return error->isEmpty();
}

QStringList AcquisitionDatabase::visitedPages() const
{
    EvidenceReadConnection connection(m_path);
    if (!connection.isOpen()) {
        qWarning() << "AcquisitionDatabase::visitedPages" << connection.error();
        return {};
    }
    QSqlQuery query(connection.database());
    // Lists each URL once, in the order of its first visit. Rows 1 to 3 with the pages A, B and A
    // give A, whose lowest id is 1, and then B with 2.
    if (!query.exec(QStringLiteral("SELECT %1 FROM %2 GROUP BY %1 ORDER BY MIN(%3)")
                        .arg(m_tableHistory.User_Request_Url, m_tableHistory.TableName,
                             SqlColumns::Id))) {
        qWarning() << "AcquisitionDatabase::visitedPages" << query.lastError().text();
        return {};
    }
    QStringList pages;
    while (query.next())
        pages << query.value(0).toString();
    return pages;
}

// Returns an empty string both for no comment and for a failed read; TryGetEvidenceComment() tells
// the two apart.
QString AcquisitionDatabase::GetEvidenceComment(const QString &evidenceId)
{
    QString comment;
    QString error;
    if (!TryGetEvidenceComment(evidenceId, &comment, &error))
        qWarning() << "AcquisitionDatabase::GetEvidenceComment" << evidenceId << error;
    return comment;
}

int AcquisitionDatabase::CollectMeta(QSharedPointer<SessionInfo> session,
                                     QSharedPointer<Storage> storage, Acquisition *acquisition,
                                     const QString &captureFile, const QString &analyserPath,
                                     const QString &proxyAddress)
{
    if (!session || !storage || !acquisition) {
        qCritical() << "AcquisitionDatabase::CollectMeta"
                    << "session, storage or acquisition is null";
        return 0;
    }
    if (!onOwnerThread("AcquisitionDatabase::CollectMeta"))
        return 0;
    AcquisitionMetaCollector collector(m_tableAcquisitionMeta, session.data(), storage.data(),
                                       acquisition);
    // Has to run before the next line, which stores the values found in acquisition->metaValues.
    collector.collect(m_database.db, captureFile, analyserPath, proxyAddress);
    return m_tableAcquisitionMeta.AddMetaToDb(acquisition->metaValues, &m_database);
}

void AcquisitionDatabase::GetAcquisitions(Case *owner, QSharedPointer<Storage> storage,
                                          const bool &forManager)
{
    GetAcquisitions(owner, storage, forManager, true);
}

// Fills the case with the acquisitions of this file. When the database cannot be used or yields no
// row, the case gets one placeholder marked as corrupted, so that the file still shows up in it.
void AcquisitionDatabase::GetAcquisitions(Case *owner, QSharedPointer<Storage> storage,
                                          const bool &forManager, bool loadEvidence)
{
    if (!isReady() || !connectionOpen()
        || !onOwnerThread("AcquisitionDatabase::GetAcquisitions")) {
        qWarning() << "AcquisitionDatabase::GetAcquisitions using the corrupted-acquisition "
                      "fallback because the database is not ready"
                   << m_path << lastError();
        addCorruptedPlaceholder(owner, storage);
        return;
    }
    if (!owner) {
        qWarning() << "AcquisitionDatabase::GetAcquisitions requires a case" << m_path;
        return;
    }
    // Every recorded video adds a row of its acquisition: list the first row of
    // each acquisition id, in row order.
    const TableAcquisitionMeta &meta = m_tableAcquisitionMeta;
    QSqlQuery query(m_database.db);
    // Rows 1 and 2 of acquisition A and row 3 of B give the minimum ids 1 and 3, so A and B are
    // listed once each. If the query fails, the loop below finds no row and the placeholder is
    // added.
    if (!query.exec(QStringLiteral("SELECT * FROM %1 WHERE %2 IN (SELECT MIN(%2) FROM %1 "
                                   "GROUP BY %3) ORDER BY %2")
                        .arg(meta.AcquisitionMeta, SqlColumns::Id,
                             meta.AcquisitionID)))
        qWarning() << "AcquisitionDatabase::GetAcquisitions" << query.lastError().text();
    // sharedFromThis() works only while a shared pointer owns the object, which create() provides;
    // it must not be reached from the constructor.
    const AcquisitionLoader loader(meta, sharedFromThis(), storage);
    bool listed = false;
    while (query.next()) {
        Acquisition *acquisition = loader.fromRow(query.record());
        // Evidence is loaded before the acquisition is handed to the case, so the case receives it
        // already filled.
        if (loadEvidence && forManager)
            GetEvidences4Manager(acquisition, storage);
        else if (loadEvidence)
            GetEvidences(acquisition, storage);
        owner->AddAcquisition(acquisition);
        listed = true;
    }
    // An opened database with an empty acquisition table ends here too.
    if (!listed)
        addCorruptedPlaceholder(owner, storage);
}

void AcquisitionDatabase::addCorruptedPlaceholder(Case *owner,
                                                  const QSharedPointer<Storage> &storage)
{
    // Needed here because the unusable-database path arrives before GetAcquisitions() has tested
    // the case for null.
    if (!owner) {
        qWarning() << "AcquisitionDatabase::GetAcquisitions cannot add a corrupted acquisition "
                      "without a case"
                   << m_path;
        return;
    }
    const AcquisitionLoader loader(m_tableAcquisitionMeta, sharedFromThis(), storage);
    owner->AddAcquisition(loader.corrupted(m_path));
}

void AcquisitionDatabase::GetEvidences(Acquisition *acquisition, QSharedPointer<Storage> storage)
{
    if (onOwnerThread("AcquisitionDatabase::GetEvidences"))
        m_tableEvidence.Get(m_database.db, acquisition, storage);
}

// Reports whether the evidence could be read, so a caller can tell an acquisition without evidence
// from a failed read. GetEvidences4Manager() does the same work but drops that answer.
bool AcquisitionDatabase::TryGetEvidences4Manager(Acquisition *acquisition,
                                                  QSharedPointer<Storage> storage)
{
    if (!isReady() || !connectionOpen()
        || !onOwnerThread("AcquisitionDatabase::TryGetEvidences4Manager"))
        return false;
    return m_tableEvidence.GetEvidences4Manager(m_database.db, acquisition, storage);
}

void AcquisitionDatabase::GetEvidences4Manager(Acquisition *acquisition,
                                               QSharedPointer<Storage> storage)
{
    TryGetEvidences4Manager(acquisition, storage);
}

// Asks the SQL handle itself, whereas m_ready records that the whole opening sequence succeeded;
// the methods that list acquisitions or evidence for the manager require both.
bool AcquisitionDatabase::connectionOpen() const
{
    return m_database.db.isValid() && m_database.db.isOpen();
}
