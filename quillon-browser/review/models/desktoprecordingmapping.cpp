/*
 * Works out where an acquisition's desktop recording sits on the UTC axis, from the database's
 * name, the files beside it and two of its tables. The steps run in a fixed order and stop at the
 * first that fails: the acquisition id, the recording file, its duration, the start entries, then
 * the placement. They all write into one RecordingMapping, so a late failure leaves the path or
 * duration found earlier beside the error text. Only the last step sets mapped.
 */
#include "review/models/desktoprecordingmapping.h"

#include "review/models/reviewsqlite.h"
#include "review/models/timelineeventsources.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <limits>

namespace {

const QString DatabaseSuffix = QStringLiteral("-DB.sqlite");

// The acquisition id the database is named after; false when the name does not tell it.
bool acquisitionIdOf(const QString &evidenceDbPath, QString *acquisitionId)
{
    const QString name = QFileInfo(evidenceDbPath).fileName();
    // The suffix is matched without regard to case and then cut off by its length of 10
    // characters, so "case7-db.SQLITE" with 15 characters gives the id "case7" in the spelling of
    // the file name.
    if (!name.endsWith(DatabaseSuffix, Qt::CaseInsensitive))
        return false;
    *acquisitionId = name.left(name.size() - DatabaseSuffix.size());
    return true;
}

// The result is false for every message, so a step can store its reason and stop in a single
// return statement.
bool failWith(RecordingMapping *mapping, const QString &message)
{
    mapping->recordingError = message;
    return false;
}

// The one recording file beside the database, as an absolute path.
bool findRecording(const QString &evidenceDbPath, const QString &acquisitionId,
                   RecordingMapping *mapping)
{
    // The id is escaped because a dot or bracket in it would otherwise act as pattern syntax. For
    // the id "case7", "case7-Video.mp4" and "CASE7-video2.MKV" match; "case7-Video-old.mp4" does
    // not, as only digits may stand between "Video" and the dot.
    const QRegularExpression pattern(QStringLiteral("^%1-Video(?:[0-9]+)?\\.(mp4|webm|mkv)$")
                                         .arg(QRegularExpression::escape(acquisitionId)),
                                     QRegularExpression::CaseInsensitiveOption);
    const QDir folder(QFileInfo(evidenceDbPath).absolutePath());
    QFileInfoList kept;
    // The Readable filter drops files this process may not read, so such a recording is reported
    // as not found.
    const QFileInfoList entries = folder.entryInfoList(
        QDir::Files | QDir::Readable | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo &entry : entries) {
        if (pattern.match(entry.fileName()).hasMatch())
            kept.append(entry);
    }
    if (kept.isEmpty())
        return failWith(mapping, QStringLiteral("No desktop recording was found for this "
                                                "acquisition"));
    // The count comes before the checks on the file itself, so a second matching name ends the
    // search even when that file is empty.
    if (kept.size() > 1)
        return failWith(mapping, QStringLiteral("Multiple desktop recording segments have no "
                                                "reliable UTC mapping"));
    const QFileInfo &recording = kept.first();
    // QDir::Files also lets through a link that leads to a file, so links are refused here,
    // together with files of zero bytes.
    if (recording.isSymLink() || !recording.isFile() || recording.size() < 1)
        return failWith(mapping, QStringLiteral("The acquisition desktop recording is not a "
                                                "readable regular file"));
    mapping->recordingPath = recording.absoluteFilePath();
    return true;
}

// Asked before each query, so that a database without the table or a column gets a message of its
// own instead of a failed statement. What tableColumns writes to ignored is dropped; the callers
// supply the text.
bool hasColumns(const QSqlDatabase &database, const QString &table, const QString &first,
                const QString &second)
{
    QSet<QString> columns;
    QString ignored;
    return tableColumns(database, table, &columns, &ignored) && columns.contains(first)
           && columns.contains(second);
}

// The latest non-blank duration stored for the acquisition, in milliseconds.
bool readDuration(const QSqlDatabase &database, const QString &acquisitionId,
                  RecordingMapping *mapping)
{
    if (!hasColumns(database, QStringLiteral("AcquisitionMeta"), QStringLiteral("AcquisitionID"),
                    QStringLiteral("VideoDuration")))
        return failWith(mapping, QStringLiteral("The acquisition does not contain desktop "
                                                "recording duration metadata"));
    QSqlQuery query(database);
    // The cast lets the blank test work on a value of any storage type, and the highest rowid
    // wins. With 5000 in row 1, 7000 in row 2 and an empty text in row 3, the query returns 7000.
    if (!query.prepare(QStringLiteral(
            "SELECT VideoDuration FROM AcquisitionMeta WHERE AcquisitionID=:acquisitionId "
            "AND VideoDuration IS NOT NULL AND TRIM(CAST(VideoDuration AS TEXT))<>'' "
            "ORDER BY rowid DESC LIMIT 1")))
        return failWith(mapping, QStringLiteral("The desktop recording duration metadata "
                                                "cannot be read"));
    query.bindValue(QStringLiteral(":acquisitionId"), acquisitionId);
    if (!query.exec() || !query.next())
        return failWith(mapping, QStringLiteral("The desktop recording duration metadata is "
                                                "unavailable"));
    bool ok = false;
    const qint64 durationMs = query.value(0).toLongLong(&ok);
    // The row picked by the query decides alone: if its value is no whole number or not positive,
    // older rows are not tried. A stored duration is therefore at least 1 ms.
    if (!ok || durationMs <= 0)
        return failWith(mapping, QStringLiteral("The desktop recording duration metadata is "
                                                "invalid"));
    mapping->recordingDurationMs = durationMs;
    return true;
}

// The times of every recording-start entry that holds a usable one.
bool readStartTimes(const QSqlDatabase &database, QList<qint64> *starts, RecordingMapping *mapping)
{
    if (!hasColumns(database, QStringLiteral("ChainOfCustody"), QStringLiteral("TimeStamp_UTC"),
                    QStringLiteral("Event_Description")))
        return failWith(mapping, QStringLiteral("The acquisition does not contain recording "
                                                "start timing metadata"));
    QSqlQuery query(database);
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("SELECT TimeStamp_UTC, Event_Description FROM ChainOfCustody "
                                   "ORDER BY TimeStamp_UTC, ID")))
        return failWith(mapping, QStringLiteral("The recording start timing metadata cannot be "
                                                "read"));
    const QSet<QString> markers = recordingStartedMarkers();
    while (query.next()) {
        // The whole description must equal a marker after trimming and case folding; a marker
        // inside a longer text does not count. The markers themselves have to be case-folded for
        // this lookup to find them.
        if (!markers.contains(query.value(1).toString().trimmed().toCaseFolded()))
            continue;
        bool ok = false;
        const qint64 start = query.value(0).toLongLong(&ok);
        // A start entry with an unusable time is skipped, not reported. One good entry beside a
        // broken one still gives a single start, and an empty list is left for placeRecording to
        // report.
        if (ok && start > 0)
            starts->append(start);
    }
    return true;
}

bool placeRecording(const QList<qint64> &starts, RecordingMapping *mapping)
{
    if (starts.size() > 1)
        return failWith(mapping, QStringLiteral("Multiple desktop recording starts are "
                                                "ambiguous"));
    if (starts.isEmpty())
        return failWith(mapping, QStringLiteral("The desktop recording start time is "
                                                "unavailable"));
    const qint64 start = starts.first();
    // Written as a subtraction because adding first could overflow a signed 64-bit number, which
    // is undefined. Both values are positive here, so the subtraction itself cannot overflow. A
    // start of 1700000000000 with a duration of 60000 passes, and its end, 1700000060000, is known
    // to fit.
    if (mapping->recordingDurationMs > std::numeric_limits<qint64>::max() - start)
        return failWith(mapping, QStringLiteral("The desktop recording timing metadata exceeds "
                                                "the supported range"));
    mapping->recordingStartUtcMs = start;
    mapping->mappingQuality = QStringLiteral("legacy-estimated");
    mapping->mapped = true;
    return true;
}

} // namespace

void mapDesktopRecording(const QString &evidenceDbPath, const QSqlDatabase &database,
                         RecordingMapping *mapping)
{
    *mapping = RecordingMapping();
    QString acquisitionId;
    if (!acquisitionIdOf(evidenceDbPath, &acquisitionId)) {
        failWith(mapping, QStringLiteral("Cannot identify the acquisition desktop recording "
                                         "from the database name"));
        return;
    }
    QList<qint64> starts;
    // The chain stops at the first false, so the error text comes from the step that failed first.
    // placeRecording has to follow the others, as it needs the duration for its range check and
    // the full list of starts.
    if (findRecording(evidenceDbPath, acquisitionId, mapping)
        && readDuration(database, acquisitionId, mapping)
        && readStartTimes(database, &starts, mapping))
        placeRecording(starts, mapping);
}
