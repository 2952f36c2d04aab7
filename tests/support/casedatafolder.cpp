/*
 * Fills a data folder with cases, acquisitions and evidence, written mostly through the program's
 * own storage, database and archive classes. addCase() and addAcquisition() point the shared
 * session at the entry's ids while they write and put the former ids back afterwards. The path
 * helpers build on one another, from user folder to case folder to database, so writing and
 * reading agree on the places. storedCase() reads a case back with the sqlite3 program instead of
 * the program's classes.
 */
#include "casedatafolder.h"

#include "sqlite3program.h"
#include "testfiles.h"

#include "archive/bit7zwrapper.h"
#include "database/acquisitiondatabase.h"
#include "database/case.h"
#include "database/event.h"
#include "database/evidencefile.h"
#include "session/acquisition.h"
#include "session/sessioninfo.h"
#include "session/storage.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>

namespace {

// Puts the session's ids back on leaving the scope.
struct IdsKept
{
    // The ids are copied, while the session is held by reference and has to outlive this object.
    explicit IdsKept(SessionInfo &session)
        : session(session), caseId(session.caseId()), acquisitionId(session.acquisitionId())
    {
    }
    // Running in the destructor, this also covers the early returns of the methods that use it.
    ~IdsKept()
    {
        session.setCaseId(caseId);
        session.setAcquisitionId(acquisitionId);
    }
    SessionInfo &session;
    const QString caseId;
    const QString acquisitionId;
};

// "A-20240101-120500456UTC" gives 2024-01-01 12:05:00.456 UTC.
QDateTime timeOfId(const QString &id)
{
    // Skips the two characters "A-" and takes the next 18, "20240101-120500456". The text is
    // parsed as local time; setTimeSpec() then relabels the same clock reading as UTC without
    // shifting it. An id of another form gives an invalid time.
    QDateTime time = QDateTime::fromString(id.mid(2, 18), QStringLiteral("yyyyMMdd-HHmmsszzz"));
    time.setTimeSpec(Qt::UTC);
    return time;
}

} // namespace

CaseDataFolder::CaseDataFolder()
    : session(QSharedPointer<SessionInfo>::create(QStringLiteral("D6.4.1"),
                                                  QStringLiteral("2026.12.30")))
{
    session->setUserEmail(QStringLiteral("investigator"));
    session->setUserName(QStringLiteral("Ada"));
    session->setUserSurname(QStringLiteral("Lovelace"));
    // Storage gets a bare pointer, which does not keep the session alive, so the session is
    // created first.
    storage = QSharedPointer<Storage>::create(session.data(), m_dir.path(), false);
}

CaseDataFolder::~CaseDataFolder() = default;

QString CaseDataFolder::userFolder() const
{
    return storage->UserDirecotry();
}

QString CaseDataFolder::caseFolder(const QString &caseId) const
{
    return userFolder() + QLatin1Char('/') + caseId;
}

QString CaseDataFolder::caseDatabase(const QString &caseId) const
{
    // For a case "C-1" this is "C-1/C-1-DB.sqlite" below the user folder.
    return caseFolder(caseId) + QLatin1Char('/') + caseId + QStringLiteral("-DB.sqlite");
}

QJsonObject CaseDataFolder::storedCase(const QString &caseId) const
{
    bool ok = false;
    const QStringList lines = runSqlite3(
        caseDatabase(caseId),
        QStringLiteral("SELECT InternalName, ExternalName, ExternalId, Description, Owner, Batch, "
                       "BatchURLs, DumpImages, DumpVideo FROM Cases"),
        &ok, true, {QStringLiteral("-json")});
    // The JSON can spread over several lines of output, so they are joined before parsing.
    // Anything but exactly one row, or a failed run, gives an empty object.
    const QJsonArray rows = QJsonDocument::fromJson(lines.join('\n').toUtf8()).array();
    return ok && rows.size() == 1 ? rows.first().toObject() : QJsonObject();
}

QString CaseDataFolder::acquisitionDatabase(const QString &caseId,
                                            const QString &acquisitionId) const
{
    // The acquisition id is used twice, for the folder and for the file in it. A single arg() call
    // fills all places at once, so a "%" in the folder's path is not taken for a place marker.
    return QStringLiteral("%1/%2/%2%3").arg(caseFolder(caseId), acquisitionId, Storage::dbSuffix);
}

bool CaseDataFolder::addCase(const CaseEntry &entry)
{
    const IdsKept kept(*session);
    session->setCaseId(entry.id);
    // The call takes no id, so the session must already carry the case's id.
    storage->CreateCaseFolder();
    Case item;
    item.setInternalId(entry.id);
    item.setExternalId(entry.externalId);
    item.setState(entry.state);
    item.setDescription(entry.description);
    // An entry without a valid creation date gets the time written in its id.
    item.setCreationDate(entry.created.isValid() ? entry.created : timeOfId(entry.id));
    item.CreateDatabase(storage);
    return item.addToDb(session.data());
}

// Makes the bare folder, with no database in it.
bool CaseDataFolder::addCaseFolder(const QString &caseId)
{
    return QDir().mkpath(caseFolder(caseId));
}

bool CaseDataFolder::moveBelow(const QString &caseId, const QString &folder)
{
    const QString target = userFolder() + QLatin1Char('/') + folder;
    // rename() does not create missing parents, so the target folder comes first. Afterwards
    // caseFolder() and the database paths no longer lead to the moved case.
    return QDir().mkpath(target) && QDir().rename(caseFolder(caseId), target + '/' + caseId);
}

bool CaseDataFolder::addAcquisition(const QString &caseId, const AcquisitionEntry &entry)
{
    const IdsKept kept(*session);
    session->setCaseId(caseId);
    session->setAcquisitionId(entry.id);
    const QString path = acquisitionDatabase(caseId, entry.id);
    // Creating the Evidences subfolder also creates the acquisition's folder above it, which the
    // database file needs.
    if (!QDir().mkpath(QFileInfo(path).absolutePath() + QStringLiteral("/Evidences")))
        return false;
    auto database = AcquisitionDatabase::create(path, entry.id, 0, false);
    if (!database->isReady())
        return false;
    Acquisition acquisition;
    acquisition.setUid(entry.id);
    acquisition.setName(entry.name);
    acquisition.setComment(entry.name + QStringLiteral(" comment"));
    acquisition.setType(entry.type);
    acquisition.setDoNetworkTraffic(false);
    acquisition.setDoVideoRecording(false);
    acquisition.setDnsOverHttps(entry.dnsOverHttps);
    acquisition.setDnsOverHttpsServers(entry.dnsOverHttpsServers);
    acquisition.setStartedAt(timeOfId(entry.id));
    // A start at 12:05:00.456 with a duration of 1500 ms gives an end at 12:05:01.956.
    acquisition.setEndedAt(acquisition.startedAt().addMSecs(entry.durationMs));
    // As the browser's session end: the video duration creates the metadata
    // row that the collected values then fill.
    database->AddVideoDuration(session, quint32(entry.durationMs));
    // Only a result above 0 counts as success; from here on a failure skips the remaining steps
    // but still reaches Close().
    bool recorded = database->CollectMeta(session, storage, &acquisition, QString(), QString(),
                                          QStringLiteral("Disabled"))
                    > 0;
    // The setting has three states: negative records nothing, 1 records true, and another value
    // such as 0 records false.
    if (recorded && entry.dnsOverHttpsApplied >= 0)
        recorded = database->SetDnsOverHttpsApplied(entry.id, entry.dnsOverHttpsApplied == 1);
    for (int index = 0; recorded && index < entry.evidence; ++index)
        recorded = recordEvidence(*database, QFileInfo(path).absolutePath(), entry.id, index,
                                  entry.packaged);
    database->Close();
    return recorded;
}

// Writes one small file and its screenshot event and, when packaged, a zip and its event too. The
// evidence id takes date and time to the second from the acquisition id and puts the index in
// place of the milliseconds: index 7 of "A-20240101-120500456UTC" gives "E-20240101-120500007UTC".
// Indexes up to 999 keep that width.
bool CaseDataFolder::recordEvidence(AcquisitionDatabase &database, const QString &folder,
                                    const QString &acquisitionId, int index, bool packaged)
{
    const QString file = QStringLiteral("%1/Evidences/shot-%2.png").arg(folder).arg(index);
    if (!writeFile(file, QByteArray("image ") + QByteArray::number(index)))
        return false;
    // Evidence ids carry their time like acquisition ids.
    const QString id = QStringLiteral("E-%1%2UTC")
                           .arg(acquisitionId.mid(2, 15))
                           .arg(index, 3, 10, QLatin1Char('0'));
    EvidenceFile evidenceFile(file, folder + QLatin1Char('/'), Enums::EvidenceType::Screenshot, id);
    const QString url = QStringLiteral("https://site%1.example/page").arg(index);
    // The event gets a pointer to evidenceFile, a local that therefore has to live until
    // AddEvent() has returned.
    Event event(Enums::EventType::User, QStringLiteral("Screenshot"), url, QString(),
                QStringLiteral("agent"), QString(), QStringLiteral("Page"), QString(),
                &evidenceFile, Enums::EvidenceType::Screenshot);
    if (!database.AddEvent(&event, session, QStringLiteral("127.0.0.1")))
        return false;
    // Evidence that is not packaged ends here, with its screenshot event and no archive event.
    if (!packaged)
        return true;
    const QString package = QStringLiteral("%1/Evidences/%2.zip").arg(folder, id);
    Bit7zWrapper wrapper(QString(), nullptr);
    // The zip is named after the evidence id and written before its event, so a failed compression
    // leaves no event that claims an archive.
    if (!wrapper.compressFiles(package, {file}, QString(), Bit7zWrapper::ProgressCallback()))
        return false;
    // The package carries the same id as the screenshot, which ties both records to one evidence.
    EvidenceFile packageFile(package, folder + QLatin1Char('/'), Enums::EvidenceType::Archive, id);
    Event saved(Enums::EventType::System, QStringLiteral("Evidence archive saved"), &packageFile,
                Enums::EvidenceType::Screenshot);
    return database.AddEvent(&saved, session, QStringLiteral("127.0.0.1"));
}

bool CaseDataFolder::addUnreadableAcquisition(const QString &caseId, const QString &acquisitionId)
{
    // The file has the name of a real database but 21 x 300 = 6300 bytes of text. It must not be
    // empty, since SQLite opens an empty file as a new database without an error.
    return putFile(acquisitionDatabase(caseId, acquisitionId),
                   QByteArray("this is no database\r\n").repeated(300));
}
