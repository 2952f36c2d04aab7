/*
 * Opens up to three databases, checks each before reading it, and gathers their events in one list
 * that lookups by identity search. open() starts from a closed state and returns to it on failure,
 * so a half-opened inspection is never left behind. The event list, the recording's mapping and
 * the connections live and end together in close(). The free functions below serve the tests
 * around it: they copy databases, build expected identities, and compare folders and answers.
 */
#include "timelineinspection.h"

#include "reviewableacquisition.h"
#include "reviewartifactcopy.h"
#include "sqlite3program.h"

#include "review/models/desktoprecordingmapping.h"
#include "review/models/timelinedatabasevalidation.h"
#include "review/models/timelineeventsources.h"

#include <QFileInfo>
#include <QSqlQuery>
#include <QTest>

// Here, where the connections' cursor type is complete.
TimelineInspection::TimelineInspection() = default;

TimelineInspection::~TimelineInspection()
{
    close();
}

bool TimelineInspection::open(const QString &evidenceDbPath, const QString &cookieDbPath,
                              const QString &certificateDbPath, QString *error)
{
    close();
    m_evidenceDbPath = QFileInfo(evidenceDbPath).absoluteFilePath();
    // The first failure ends the chain, so error keeps its message and later sources are not
    // touched.
    if (openEvidence(m_evidenceDbPath, error) && openArtifact(cookieDbPath, true, error)
        && openArtifact(certificateDbPath, false, error)) {
        // Needs the evidence connection open, so it follows the checks.
        mapDesktopRecording(m_evidenceDbPath, m_evidence.database(), &m_recording);
        return true;
    }
    close();
    return false;
}

bool TimelineInspection::openEvidence(const QString &path, QString *error)
{
    // The order matters: the readers query tables that are known to be there only after the schema
    // check, which itself needs an open and intact database.
    return openReadOnlyDatabase(path, QStringLiteral("TimelineInspection-Evidence"), &m_evidence,
                                error)
           && quickCheckDatabase(m_evidence, path, error)
           && validateAcquisitionSchema(m_evidence, error)
           && readEvidenceEvents(m_evidence.database(), path, &m_events, error)
           && readVideoLifecycleEvents(m_evidence.database(), path, &m_events, error);
}

bool TimelineInspection::openArtifact(const QString &path, bool cookies, QString *error)
{
    // A source not given counts as success, so open() goes on without its events.
    if (path.isEmpty())
        return true;
    const QString absolute = QFileInfo(path).absoluteFilePath();
    ReviewArtifactConnection &connection = cookies ? m_cookie : m_certificate;
    if (!openReadOnlyDatabase(absolute,
                              cookies ? QStringLiteral("TimelineInspection-Cookie")
                                      : QStringLiteral("TimelineInspection-Certificate"),
                              &connection, error)
        || !quickCheckDatabase(connection, absolute, error))
        return false;
    return cookies
               ? validateCookieSchema(connection, absolute, error)
                     && readCookieEvents(connection.database(), absolute, &m_events, error)
               : validateCertificateSchema(connection, absolute, error)
                     && readCertificateEvents(connection.database(), absolute, &m_events, error);
}

void TimelineInspection::close()
{
    m_events.clear();
    m_recording = RecordingMapping();
    m_evidence.close();
    m_cookie.close();
    m_certificate.close();
}

bool TimelineInspection::change(const QString &statements) const
{
    bool ok = false;
    // A separate program makes the change, because the connection held here is read-only. ok
    // starts false and is what tells success.
    runSqlite3(m_evidenceDbPath, statements, &ok, false);
    return ok;
}

const TimelineEvent *TimelineInspection::event(const QString &stableId) const
{
    for (const TimelineEvent &event : m_events) {
        // The pointer leads into the list held here, so it must not be used after close() or
        // another open(). events() returns a list that stays valid.
        if (event.stableId == stableId)
            return &event;
    }
    return nullptr;
}

QList<TimelineEvent> TimelineInspection::events() const
{
    return m_events;
}

TimelineReadContext TimelineInspection::context() const
{
    return {m_evidence.database(), m_cookie.database(), m_certificate.database(), m_evidenceDbPath,
            m_recording};
}

QString inspectionCopy(const QString &database)
{
    // Row "no cookie" of a function named opens gives "inspection-opens-no_cookie.sqlite". Both
    // texts go into one arg call, so a percent sign in the first is not taken for a placeholder.
    const QString name = QStringLiteral("inspection-%1-%2.sqlite")
                             .arg(QLatin1String(QTest::currentTestFunction()),
                                  QString::fromLatin1(QTest::currentDataTag()))
                             .replace(QLatin1Char(' '), QLatin1Char('_'));
    const QString copy = QFileInfo(database).absolutePath() + QLatin1Char('/') + name;
    return ReviewArtifactCopy::make(database, copy) ? copy : QString();
}

QString evidenceStableId(const QString &database, const QString &evidenceId)
{
    // The ids are the tests' own fixed texts.
    const QString id = sqlite3Value(
        database,
        QStringLiteral("SELECT ID FROM Evidence WHERE Evidence_ID='%1';").arg(evidenceId));
    return id.isEmpty() ? QString() : QStringLiteral("evidence:") + id;
}

QString custodyStableId(const QString &database, const QString &description)
{
    // A row with ID 4 gives "video:coc:4"; the description must match the whole text.
    const QString id = sqlite3Value(
        database, QStringLiteral("SELECT ID FROM ChainOfCustody WHERE Event_Description='%1';")
                      .arg(description));
    return id.isEmpty() ? QString() : QStringLiteral("video:coc:") + id;
}

QStringList changedBesideInspectionCopies(const QString &folder,
                                          const QHash<QString, QString> &before)
{
    const QHash<QString, QString> now = folderDigests(folder);
    QStringList changed;
    for (auto digest = before.cbegin(); digest != before.cend(); ++digest) {
        // A file that is gone yields an empty digest here, which differs from the recorded one, so
        // it is listed too. Inspection copies already there before get no exemption in this pass.
        if (now.value(digest.key()) != digest.value())
            changed << digest.key();
    }
    for (auto digest = now.cbegin(); digest != now.cend(); ++digest) {
        // Only new files are left to find. The prefix is tested on the file name alone, so a copy
        // in a subfolder is passed over as well.
        if (!before.contains(digest.key())
            && !QFileInfo(digest.key()).fileName().startsWith(QLatin1String("inspection-")))
            changed << digest.key();
    }
    return changed;
}

QString unmetExpectations(const QVariantMap &answer, const QVariantMap &expected)
{
    QStringList unmet;
    for (auto value = expected.cbegin(); value != expected.cend(); ++value) {
        const QVariant given = answer.value(value.key());
        // Keys the answer has beyond the expected ones are ignored. A missing key gives an invalid
        // value, shown as empty text: expecting 2 for a key "n" that is absent reads "n:
        // (expected 2)".
        if (given != value.value())
            unmet << QStringLiteral("%1: %2 (expected %3)")
                         .arg(value.key(), given.toString().left(200),
                              value.value().toString().left(200));
    }
    return unmet.join(QLatin1String("; "));
}
