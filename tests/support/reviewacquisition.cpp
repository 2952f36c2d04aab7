/*
 * Builds the files and database rows of a finished acquisition. The add functions for files,
 * downloads and social metadata, and writeHar(), write to disk at once, while records, custody
 * events and video durations are only collected in lists. records() turns the collected records
 * into evidence objects, and writeDatabase() stores all three lists together with the comments.
 * Add everything before calling either of them, since each works from the lists as they stand at
 * that moment.
 */
#include "reviewacquisition.h"

#include "harevents.h"
#include "memorybodychunkreader.h"

#include "capture/social/socialmetadataartifacts.h"
#include "evidence/downloadsummaries/downloadsummary.h"
#include "evidence/downloadsummaries/timestampstem.h"
#include "traffic/har/harrecorder.h"

#include "database/acquisitiondatabase.h"
#include "database/event.h"
#include "database/evidencefile.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QMetaEnum>
#include <QUrl>

#include <memory>

namespace {

// One matched post with no scripts and an empty DOM. The same URL goes into the snapshot and the
// metadata, so the two agree on the document.
SocialPostCapture::Evaluation socialEvaluation(const QString &url)
{
    const QJsonObject snapshot{
        {QStringLiteral("url"), url},
        {QStringLiteral("observedAtUtc"), QStringLiteral("2026-12-18T00:40:00.000Z")},
        {QStringLiteral("scripts"), QJsonArray()},
        {QStringLiteral("dom"), QJsonObject()},
        {QStringLiteral("captureStatus"), QStringLiteral("captured")},
        {QStringLiteral("captureDiagnostics"), QJsonArray()}};
    const QJsonObject metadata{{QStringLiteral("schemaVersion"), 1},
                               {QStringLiteral("status"), QStringLiteral("matched")},
                               {QStringLiteral("documentUrl"), url},
                               {QStringLiteral("side"), QStringLiteral("left")}};
    return {snapshot, metadata};
}

// Looks the name up among the enum's keys, so it must match a key exactly; other text, the empty
// string included, gives Unknown.
Enums::EvidenceType evidenceType(const QString &name)
{
    bool ok = false;
    const int value =
        QMetaEnum::fromType<Enums::EvidenceType>().keyToValue(name.toLatin1().constData(), &ok);
    return ok ? static_cast<Enums::EvidenceType>(value) : Enums::EvidenceType::Unknown;
}

} // namespace

ReviewAcquisition::ReviewAcquisition(const QString &dataFolder, const QString &caseId,
                                     const QString &acquisitionId)
    : AcquisitionFixture(dataFolder, caseId, acquisitionId)
{
}

QString ReviewAcquisition::evidenceFolder(const QString &id) const
{
    return path(Storage::evidencesDir + QLatin1Char('/') + id);
}

QString ReviewAcquisition::databasePath() const
{
    return storage->AcquisitionDbFile();
}

QString ReviewAcquisition::recordingPath() const
{
    return storage->MultiVideoPath().replace(QLatin1String("%03d"), QLatin1String("000"));
}

QString ReviewAcquisition::addFile(const QString &id, const QString &relative,
                                   const QByteArray &bytes) const
{
    const QString file = evidenceFolder(id) + QLatin1Char('/') + relative;
    return putFile(file, bytes) ? file : QString();
}

QString ReviewAcquisition::addDownload(const QString &id, const QString &originalName,
                                       const QByteArray &bytes, bool secure) const
{
    const QString folder = evidenceFolder(id);
    if (!QDir().mkpath(folder))
        return {};
    // The folder has to exist first, as the stem is chosen for that folder. The same stem then
    // names the stored file and is passed to the summary update.
    const QString stem = nextUniqueTimestampStem(folder);
    // A secure download is stored under the packed name, while its summary still receives the
    // original name below.
    const QString stored =
        folder + QLatin1Char('/')
        + timestampedFileName(stem, secure ? QStringLiteral("packed.7z") : originalName);
    if (!writeFile(stored, bytes))
        return {};
    FileInfo info(QFileInfo(stored), nullptr, false);
    const QString summary =
        info.saveSummaryJson(stored, QString(), nullptr, false,
                             QStringLiteral("https://site.test/files/") + originalName,
                             QStringLiteral("site.test"),
                             QStringLiteral("application/octet-stream"), QString(), false);
    QString error;
    // The update runs only if a summary was written; without one, the warning carries an empty
    // error text.
    if (summary.isEmpty() || !updateDownloadSummary(summary, originalName, stem, &error, secure)) {
        qWarning("download summary of %s: %s", qPrintable(stored), qPrintable(error));
        return {};
    }
    return stored;
}

QStringList ReviewAcquisition::addSocialMetadata(const QString &id) const
{
    SocialMetadataRules rules;
    rules.rules = QJsonObject{{QStringLiteral("version"), QStringLiteral("3.1.0.7")}};
    rules.status = QStringLiteral("valid");
    const QString folder = evidenceFolder(id);
    if (!QDir().mkpath(folder))
        return {};
    const SocialMetadataArtifacts written = writeSocialMetadataArtifacts(
        folder, id, rules,
        {socialEvaluation(QStringLiteral("https://www.tiktok.com/@left/video/72345678901"))});
    // Any status other than "saved" yields an empty list, so a caller can test the result alone.
    return written.status == QLatin1String("saved") ? written.files : QStringList();
}

QString ReviewAcquisition::writeHar(const QString &relative, qint64 bodyBytes) const
{
    const QString har = path(relative);
    HarRecorder recorder(har, QStringLiteral("Sablonet"), QStringLiteral("6.4.1"));
    const QByteArray body(bodyBytes, 'h');
    auto bodies = std::make_shared<MemoryBodyChunkReader>();
    // The body is put in the reader under the same id, kind and bytes that the recorder is told
    // about below.
    bodies->add(QStringLiteral("1"), HarRecorder::ResponseBody, 0, body);
    // The chain sets the reader first, then records request, response and body in that order, and
    // stops at the first step that fails, before anything is finalized.
    if (!recorder.setBodyChunkReader(bodies)
        || !recorder.recordRequest(HarEvents::request("1", 0, 1, "https://site.test/page"))
        || !recorder.recordResponse(HarEvents::response("1", 0, 1))
        || !HarEvents::recordResponseBody(
            recorder, 1, HarEvents::body("1", HarRecorder::ResponseBody, 0, body)))
        return {};
    const HarRecorder::Result result = recorder.finalize();
    return result.ok ? har : QString();
}

void ReviewAcquisition::addRecord(const Record &record)
{
    m_records.append(record);
}

void ReviewAcquisition::addCustodyEvent(qint64 timeUtcMs, const QString &description)
{
    m_custodyEvents.append({timeUtcMs, description});
}

namespace {

// The time stamp text the database loader gives an event.
QString utcStamp(qint64 timeUtcMs)
{
    // The quotes keep UTC as literal text: 1500 ms gives "1970-01-01 00:00:01.500 UTC".
    return QDateTime::fromMSecsSinceEpoch(timeUtcMs, Qt::UTC)
        .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz 'UTC'"));
}

void setEventTime(Event *event, qint64 timeUtcMs)
{
    // Zero leaves the time that the event already has. Otherwise the date and its text are set
    // together so that they cannot differ.
    if (timeUtcMs == 0)
        return;
    event->time = QDateTime::fromMSecsSinceEpoch(timeUtcMs, Qt::UTC);
    event->timeStamp = utcStamp(timeUtcMs);
}

} // namespace

// Each call creates a new set of objects, in the order the records were added. The acquisition is
// their parent and deletes them, so callers must not.
QList<QObject *> ReviewAcquisition::records()
{
    QList<QObject *> objects;
    for (const Record &record : std::as_const(m_records)) {
        auto *evidence = new Evidence(&acquisition);
        evidence->setUid(record.id);
        evidence->setType(record.type);
        evidence->setParentType(record.parentType);
        evidence->setFilePath(record.filePath);
        evidence->setURL(record.url);
        evidence->setDomain(QUrl(record.url).host());
        if (record.timeUtcMs != 0)
            evidence->setTimeStampString(utcStamp(record.timeUtcMs));
        objects.append(evidence);
    }
    return objects;
}

void ReviewAcquisition::addVideoDuration(quint32 durationMs)
{
    m_videoDurations.append(durationMs);
}

bool ReviewAcquisition::writeDatabase(const QString &databasePath,
                                      const QHash<QString, QString> &comments)
{
    const QSharedPointer<AcquisitionDatabase> database =
        AcquisitionDatabase::create(databasePath, session.acquisitionId(), 0, false);
    if (!database->isReady())
        return false;
    // The session is not owned by this pointer, so its deleter does nothing; a default one would
    // delete an object that was not allocated for it.
    const QSharedPointer<SessionInfo> sessionShare(&session, [](SessionInfo *) {});
    bool written = true;
    for (const Record &record : std::as_const(m_records)) {
        // The event receives the address of this local file, which therefore has to be declared
        // before it and live through AddEvent.
        EvidenceFile file(path(record.filePath), folder() + QLatin1Char('/'),
                          evidenceType(record.type), record.id);
        // A record without a parent type passes its own type as the parent's.
        Event event(Enums::EventType::User, record.type, record.url, QString(),
                    QStringLiteral("agent"), QString(), QStringLiteral("Page"), QString(), &file,
                    evidenceType(record.parentType.isEmpty() ? record.type : record.parentType));
        setEventTime(&event, record.timeUtcMs);
        // After a first failure the short circuit skips all further events, custody events
        // included, and the result stays false.
        written = written && database->AddEvent(&event, sessionShare, QStringLiteral("127.0.0.1"));
    }
    for (const auto &[timeUtcMs, description] : std::as_const(m_custodyEvents)) {
        Event event(Enums::EventType::System, description, Enums::EvidenceType::Unknown);
        setEventTime(&event, timeUtcMs);
        written = written && database->AddEvent(&event, sessionShare, QStringLiteral("127.0.0.1"));
    }
    for (const quint32 durationMs : std::as_const(m_videoDurations))
        database->AddVideoDuration(sessionShare, durationMs);
    // A QHash has no fixed order, so tests should not depend on the order in which comments are
    // stored.
    for (auto comment = comments.cbegin(); comment != comments.cend(); ++comment)
        database->AddEvidenceMeta(comment.key(), comment.value());
    database->Close();
    return written;
}
