/*
 * Queries the evidence, chain-of-custody and recorder tables and converts their rows into
 * TimelineEvent values. The SELECT statements and the fill functions are tied together by column
 * index, so a column moved in one must move in the other. Cookies and certificates share the loop
 * in readArtifactEvents, which reads identity and time from columns 0 to 2 and hands the row to a
 * filler; evidence and video rows have their own loops, since they are identified by a row ID and
 * carry their time as a number. Text times go through parseUtcTimestamp, which tries a fixed
 * layout before Qt's parser. Readers report a failure through failWith and stop at the first bad
 * row.
 */
#include "review/models/timelineeventsources.h"

#include "review/models/evidenceartifactpaths.h"
#include "review/models/reviewsqlite.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QUrl>

namespace {

// Spelled in upper case because the statement compares them with UPPER(Type); an entry in lower
// case would match no row. The list supplies both the placeholders and the bound values of the
// evidence query, so a type added here needs no change to the SQL. Rows of other types are left
// out without an error.
const QStringList TimelineEvidenceTypes{QStringLiteral("SCREENSHOT"),
                                        QStringLiteral("REGIONSHOT"),
                                        QStringLiteral("PAGESHOT"),
                                        QStringLiteral("PAGESOURCE"),
                                        QStringLiteral("VIDEO"),
                                        QStringLiteral("FILEDOWNLOAD"),
                                        QStringLiteral("AUTOSCROLLPAGESOURCE"),
                                        QStringLiteral("AUTOSCROLLPAGESHOT"),
                                        QStringLiteral("AUTOSCROLLPAGESOURCEPAGESHOT"),
                                        QStringLiteral("DIVAUTOSCROLLPAGESOURCE"),
                                        QStringLiteral("DIVAUTOSCROLLPAGESHOT"),
                                        QStringLiteral("DIVAUTOSCROLLPAGESOURCEPAGESHOT"),
                                        QStringLiteral("WHOIS"),
                                        QStringLiteral("ROBOTS"),
                                        QStringLiteral("SITEMAP"),
                                        QStringLiteral("FILEDOWNLOADASPARTOFEVIDENCE"),
                                        QStringLiteral("MAIL")};

// ID and TimeStamp_UTC are selected without COALESCE so that a NULL reaches toInt64 and is refused
// instead of passing as 0. The LEFT JOIN keeps an evidence whose custody row is absent; its
// custody description is then empty. There is no ORDER BY, so callers must not count on time
// order.
const char EvidenceStatement[] =
    "\nSELECT e.ID, COALESCE(e.Event_ID,0), e.TimeStamp_UTC, COALESCE(e.Type,''),\n"
    "       COALESCE(e.Description,''), COALESCE(e.FileName,''),\n"
    "       COALESCE(e.FilePath,''), COALESCE(e.URL,''),\n"
    "       COALESCE(c.Event_Description,''), COALESCE(e.Evidence_ID,'')\n"
    "FROM Evidence e\n"
    "LEFT JOIN ChainOfCustody c ON c.ID=e.Event_ID\n"
    "WHERE UPPER(COALESCE(e.Type,'')) IN (%1)\n";

// Selects the whole table because the markers are matched in C++: SQLite's built-in case functions
// fold ASCII letters only, and the marker texts come in several scripts. ID settles the order of
// rows with equal times.
const char VideoStatement[] = "SELECT ID, TimeStamp_UTC, COALESCE(Event_Description,'') "
                              "FROM ChainOfCustody ORDER BY TimeStamp_UTC, ID";

// The first three columns must stay run_id, sequence and observed_at_utc, in this order, because
// readArtifactIdentity reads them by position. They carry no COALESCE, so a NULL fails the
// identity check; the later columns are descriptive and may be empty.
const char CookieStatement[] =
    "\nSELECT run_id, sequence, observed_at_utc, COALESCE(event_type,''),\n"
    "       COALESCE(cookie_name,''), COALESCE(cookie_domain,''),\n"
    "       COALESCE(cookie_path,''), COALESCE(profile_id,''),\n"
    "       COALESCE(chromium_change_cause,'')\n"
    "FROM timeline_records\n"
    "WHERE record_type='SEMANTIC_COOKIE_EVENT'\n";

// Columns 0 to 2 follow the same order as in the cookie statement. A missing port becomes -1,
// which keeps it apart from a stored 0.
const char CertificateStatement[] =
    "\nSELECT run_id, sequence, observed_at_utc, COALESCE(event_type,''),\n"
    "       COALESCE(profile_id,''), COALESCE(url,''), COALESCE(host,''),\n"
    "       COALESCE(port,-1), COALESCE(tls_protocol,''),\n"
    "       COALESCE(leaf_subject,''), COALESCE(leaf_issuer,''),\n"
    "       COALESCE(leaf_sha256,''), COALESCE(certificate_has_error,0)\n"
    "FROM timeline_records\n"
    "WHERE record_type='TLS_CERTIFICATE_OBSERVATION'\n";

// Returns false so that a reader can set its message and leave in one statement. error is
// dereferenced unchecked and must not be null.
bool failWith(QString *error, const QString &message)
{
    *error = message;
    return false;
}

// Host of a stored URL, parsed tolerantly, decoded and lower-cased; empty when invalid.
QString urlHost(const QString &url)
{
    const QUrl parsed(url, QUrl::TolerantMode);
    if (!parsed.isValid())
        return {};
    return parsed.host(QUrl::FullyDecoded).toLower();
}

// Empty parts are dropped before joining, so no separator is left dangling: "example.org", "" and
// "/" give two parts with one separator between them. If every part is empty, so is the result.
QString joinedDescription(const QStringList &parts)
{
    QStringList present;
    for (const QString &part : parts) {
        if (!part.isEmpty())
            present.append(part);
    }
    return present.join(QStringLiteral(" \u00B7 "));
}

// A NULL is no number, though Qt would read it as 0.
bool toInt64(const QVariant &value, qint64 *number)
{
    // A NULL leaves number untouched, while a failed conversion below stores 0 in it. Callers must
    // therefore go by the returned bool, not by the number.
    if (value.isNull())
        return false;
    bool ok = false;
    *number = value.toLongLong(&ok);
    return ok;
}

// The messages of one artifact reader; %1 is always the path.
struct ArtifactMessages
{
    // Used when the statement cannot be executed; %2 is the SQLite error text, as it is in finish.
    const char *read;
    // Takes the path alone, so it must hold no %2.
    const char *invalid;
    // Here %2 is the stable id that was met twice.
    const char *duplicate;
    const char *finish;
};

// Identity and time of an artifact row, shared by both recorders' readers: a non-empty run
// id, an integer sequence and a time with its offset.
bool readArtifactIdentity(const QSqlQuery &query, TimelineEvent *event)
{
    event->runId = query.value(0).toString();
    // A NULL run id reads as an empty text and is refused here. The checks stop at the first
    // failure and may leave event half filled, so the caller must discard it on false.
    return !event->runId.isEmpty() && toInt64(query.value(1), &event->sequence)
           && parseUtcTimestamp(query.value(2).toString(), &event->timestampUtcMs,
                                &event->timestampUtc);
}

using RowFiller = void (*)(const QSqlQuery &, TimelineEvent *);

// Runs statement and builds one event per row: kind and identity first, then the stable id, then
// the descriptive fields through fill. Statement, kind, messages and fill must belong together,
// since fill reads the columns by index and nothing checks that they match.
bool readArtifactEvents(const QSqlDatabase &database, const QString &path, const char *statement,
                        TimelineSourceKind kind, const ArtifactMessages &messages, RowFiller fill,
                        QList<TimelineEvent> *events, QString *error)
{
    QSqlQuery query(database);
    // Lets Qt skip caching rows already passed, which matters for long timelines; the loop may
    // then only move forward.
    query.setForwardOnly(true);
    if (!query.exec(QString::fromLatin1(statement)))
        return failWith(error,
                        QString::fromLatin1(messages.read).arg(path, sqliteErrorText(query)));
    QSet<QString> seen;
    while (query.next()) {
        TimelineEvent event;
        event.kind = kind;
        if (!readArtifactIdentity(query, &event))
            return failWith(error, QString::fromLatin1(messages.invalid).arg(path));
        // Computed once kind, run id, sequence and time are set, and before fill runs, so the id
        // cannot depend on the fields that fill adds.
        event.stableId = timelineStableId(event);
        // The set lives for one call, so duplicates are detected within this file and not across
        // several files.
        if (seen.contains(event.stableId))
            return failWith(error,
                            QString::fromLatin1(messages.duplicate).arg(path, event.stableId));
        seen.insert(event.stableId);
        fill(query, &event);
        events->append(event);
    }
    // next() returns false at the end of the rows and on a read error alike. Without this check a
    // timeline cut short by an error would pass as complete.
    if (query.lastError().isValid())
        return failWith(error,
                        QString::fromLatin1(messages.finish).arg(path, sqliteErrorText(query)));
    return true;
}

// Columns 0 to 2 are already consumed by the identity check. The secondary text joins domain, path
// and change cause; domain "example.org" and path "/" without a cause leave just the first two.
void fillCookie(const QSqlQuery &query, TimelineEvent *event)
{
    event->source = QStringLiteral("cookie");
    event->subtype = query.value(3).toString();
    const QString name = query.value(4).toString();
    event->title = name.isEmpty() ? QStringLiteral("Cookie") : name;
    event->domainOrHost = query.value(5).toString();
    event->secondary = joinedDescription({event->domainOrHost, query.value(6).toString(),
                                          query.value(8).toString()});
    event->profile = query.value(7).toString();
    event->iconKey = QStringLiteral("cookie");
}

void fillCertificate(const QSqlQuery &query, TimelineEvent *event)
{
    event->source = QStringLiteral("certificate");
    event->subtype = query.value(3).toString();
    event->profile = query.value(4).toString();
    const QString host = query.value(6).toString();
    // A stored host wins and is kept as written; the URL is parsed only when the host column is
    // empty, and that result is lower-cased.
    event->domainOrHost = host.isEmpty() ? urlHost(query.value(5).toString()) : host;
    event->title = event->domainOrHost.isEmpty() ? QStringLiteral("TLS certificate")
                                                 : event->domainOrHost;
    const qint64 port = query.value(7).toLongLong();
    // The -1 of a missing port becomes an empty part, which joinedDescription drops; a stored 0 is
    // shown as "0".
    event->secondary = joinedDescription({port >= 0 ? QString::number(port) : QString(),
                                          query.value(8).toString(), query.value(9).toString()});
    // Any non-zero error flag selects the error icon; the statement has already turned NULL into
    // 0.
    event->iconKey = query.value(12).toLongLong() != 0 ? QStringLiteral("certificate-error")
                                                       : QStringLiteral("certificate");
}

// Prefers file name, then file path, then URL. The result is empty when all three are.
QString fallbackLabel(const QString &fileName, const QString &filePath, const QString &url)
{
    if (!fileName.isEmpty())
        return fileName;
    return filePath.isEmpty() ? url : filePath;
}

// Expects evidenceRowId and timestampUtcMs to be set and checked by readEvidenceEvents, and
// derives everything else from the row.
void fillEvidence(const QSqlQuery &query, const QString &path, TimelineEvent *event)
{
    event->kind = EvidenceSource;
    event->source = QStringLiteral("evidence");
    event->timestampUtc = utcMillisToIsoText(event->timestampUtcMs);
    event->subtype = query.value(3).toString();
    const QString description = query.value(4).toString();
    const QString custody = query.value(8).toString();
    // Falls back from the evidence's own description to the custody description and then to the
    // type. The type cannot be empty here, since the WHERE clause admits listed types only, so the
    // title is not empty either. It keeps its stored letter case.
    event->title = !description.isEmpty() ? description
                   : !custody.isEmpty()   ? custody
                                          : event->subtype;
    const QString fileName = query.value(5).toString();
    const QString filePath = query.value(6).toString();
    const QString url = query.value(7).toString();
    event->secondary = evidenceArtifactDisplayName(path, filePath, query.value(9).toString(),
                                                   fallbackLabel(fileName, filePath, url));
    event->domainOrHost = urlHost(url);
    event->iconKey = evidenceIconKey(event->subtype);
    // Event_ID may hold text that is no integer. The link is then reset to 0, the same value the
    // statement gives for NULL, and the evidence stays in the timeline.
    if (!toInt64(query.value(1), &event->cocEventId))
        event->cocEventId = 0;
    // Must stay after the assignments above, so that the id is derived from an event whose kind
    // and row are settled.
    event->stableId = timelineStableId(*event);
}

// The digits from..to of text as a number; -1 when one is no ASCII digit.
int digitsAt(const QString &text, int from, int to)
{
    // The caller must make sure that from and to lie within text. "2024" builds up as 2, 20, 202,
    // 2024; with at most four digits per call here, the int cannot overflow.
    int value = 0;
    for (int index = from; index < to; ++index) {
        const char16_t unit = text.at(index).unicode();
        // Compares with ASCII digits directly because QChar::isDigit also accepts the decimal
        // digits of other scripts.
        if (unit < u'0' || unit > u'9')
            return -1;
        value = value * 10 + (unit - u'0');
    }
    return value;
}

// The form the recorders write, "yyyy-MM-ddTHH:mm:ss.zzzZ", read without the general
// parser, which costs a microsecond per row; anything else is left to it.
bool parseCanonicalUtc(const QString &text, qint64 *utcMs)
{
    // The length is tested first, which keeps the at() calls after it in range. False from this
    // function means "not this form", not "invalid": parseUtcTimestamp then tries the general
    // parser.
    if (text.size() != 24 || text.at(4) != u'-' || text.at(7) != u'-' || text.at(10) != u'T'
        || text.at(13) != u':' || text.at(16) != u':' || text.at(19) != u'.'
        || text.at(23) != u'Z')
        return false;
    // These spans and the separators checked above cover all 24 characters, so no stray character
    // can slip through.
    const int year = digitsAt(text, 0, 4);
    const int month = digitsAt(text, 5, 7);
    const int day = digitsAt(text, 8, 10);
    const int hour = digitsAt(text, 11, 13);
    const int minute = digitsAt(text, 14, 16);
    const int second = digitsAt(text, 17, 19);
    const int millisecond = digitsAt(text, 20, 23);
    // QDate takes -1 for the year before 1 AD: a year that is no number must not reach it.
    if (year < 1 || month < 0 || day < 0 || hour < 0 || hour > 23 || minute < 0 || minute > 59
        || second < 0 || second > 59 || millisecond < 0)
        return false;
    // Upper limits of month and day are left to QDate, which knows month lengths and leap years:
    // 2023-02-29 fails here, 2024-02-29 passes.
    const QDate date(year, month, day);
    if (!date.isValid())
        return false;
    // The Julian day of 1970-01-01. For 1970-01-02T00:00:01.500Z the day difference is 1, giving
    // 86400000 + 1000 + 500 = 86401500. toJulianDay returns 64 bits, so the product does not
    // overflow an int.
    constexpr qint64 EpochJulianDay = 2440588;
    *utcMs = (date.toJulianDay() - EpochJulianDay) * 86400000
             + ((hour * 60 + minute) * 60 + second) * 1000LL + millisecond;
    return true;
}

// Trims and folds exactly as markerBoundary does with a description. The two must change together,
// or the lookups stop matching.
QSet<QString> markerSet(const QStringList &texts)
{
    QSet<QString> set;
    // Simple folding in Qt; the marker texts fold the same under full folding.
    for (const QString &text : texts)
        set.insert(text.trimmed().toCaseFolded());
    return set;
}

// The whole trimmed description must equal a marker: " RECORDING started " counts as a start,
// while "Recording Started again" is no boundary. The started set is tested first and would win if
// a text stood in both.
VideoBoundary markerBoundary(const QString &description, const QSet<QString> &started,
                             const QSet<QString> &ended)
{
    const QString folded = description.trimmed().toCaseFolded();
    if (started.contains(folded))
        return RecordingStarted;
    return ended.contains(folded) ? RecordingEnded : NoBoundary;
}

// Must not be called with NoBoundary, because whatever is not RecordingStarted is filled in as an
// end. The title keeps the description as stored, in its own language; subtype and icon key are
// the same for every language.
void fillVideo(qint64 id, qint64 utcMs, const QString &description, VideoBoundary boundary,
               TimelineEvent *event)
{
    const bool started = boundary == RecordingStarted;
    event->kind = VideoSource;
    event->boundary = boundary;
    event->source = QStringLiteral("video");
    event->cocEventId = id;
    event->timestampUtcMs = utcMs;
    event->timestampUtc = utcMillisToIsoText(utcMs);
    event->subtype = started ? QStringLiteral("STARTED") : QStringLiteral("ENDED");
    event->title = description;
    event->secondary = QStringLiteral("Chain of custody #%1").arg(id);
    event->iconKey = started ? QStringLiteral("video-start") : QStringLiteral("video-end");
    event->stableId = timelineStableId(*event);
}

} // namespace

// Both outputs are written on success only. A numeric offset is converted:
// "2024-03-01T10:00:00+02:00" becomes 08:00 UTC of that day, in both the number and the text.
bool parseUtcTimestamp(const QString &text, qint64 *utcMs, QString *utcText)
{
    // Text already in the canonical form is passed on verbatim, which saves formatting it again.
    if (parseCanonicalUtc(text, utcMs)) {
        *utcText = text;
        return true;
    }
    QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!time.isValid())
        time = QDateTime::fromString(text, Qt::ISODate);
    // Qt reads a text without an offset as local time. Its instant would depend on the time zone
    // of the machine that opens the file, so the same row could land at different places.
    if (!time.isValid() || time.timeSpec() == Qt::LocalTime)
        return false;
    *utcMs = time.toMSecsSinceEpoch();
    *utcText = utcMillisToIsoText(*utcMs);
    return true;
}

QString evidenceIconKey(const QString &type)
{
    const QString key = type.trimmed().toUpper();
    // The order of the tests matters: AUTOSCROLLPAGESOURCEPAGESHOT contains both PAGESHOT and
    // PAGESOURCE and gets the screenshot icon because this test comes first. Matching by contains
    // also covers the AUTOSCROLL and DIVAUTOSCROLL types.
    if (key.contains(QLatin1String("SCREENSHOT")) || key.contains(QLatin1String("PAGESHOT"))
        || key == QLatin1String("REGIONSHOT"))
        return QStringLiteral("screenshot");
    if (key.contains(QLatin1String("PAGESOURCE")))
        return QStringLiteral("page-source");
    if (key == QLatin1String("FILEDOWNLOAD")
        || key == QLatin1String("FILEDOWNLOADASPARTOFEVIDENCE"))
        return QStringLiteral("download");
    if (key == QLatin1String("VIDEO"))
        return QStringLiteral("video");
    if (key == QLatin1String("MAIL"))
        return QStringLiteral("mail");
    if (key == QLatin1String("WHOIS") || key == QLatin1String("ROBOTS")
        || key == QLatin1String("SITEMAP"))
        return QStringLiteral("web-evidence");
    // Reached by a type that no test above names, so a new type still gets an icon.
    return QStringLiteral("evidence");
}

QString evidenceTypePlaceholders()
{
    // A list of three types would give "?,?,?". The count must equal the number of values
    // readEvidenceEvents binds, which holds because both come from the same list.
    return QStringList(TimelineEvidenceTypes.size(), QStringLiteral("?")).join(QLatin1Char(','));
}

// A language must be present both here and in recordingEndedMarkers. A text missing from either
// set raises no error; its rows are skipped and the recording loses that boundary.
QSet<QString> recordingStartedMarkers()
{
    return markerSet({QStringLiteral("Recording Started"), QStringLiteral("بدء التسجيل"),
                      QStringLiteral("Aufnahme gestartet"), QStringLiteral("Grabación Iniciada"),
                      QStringLiteral("रिकॉर्डिंग शुरू हुई"), QStringLiteral("Registrazione avviata"),
                      QStringLiteral("Enregistrement démarré"),
                      QStringLiteral("Gravação Iniciada"), QStringLiteral("录制已开始"),
                      QStringLiteral("Înregistrare începută")});
}

QSet<QString> recordingEndedMarkers()
{
    return markerSet(
        {QStringLiteral("Recording Ended"), QStringLiteral("انتهى التسجيل"),
         QStringLiteral("Aufnahme beendet"), QStringLiteral("Grabación Finalizada"),
         QStringLiteral("रिकॉर्डिंग समाप्त हुई"), QStringLiteral("Registrazione Terminata"),
         QStringLiteral("Enregistrement terminé"), QStringLiteral("Gravação Encerrada"),
         QStringLiteral("录制已结束"), QStringLiteral("Înregistrare Încheiată")});
}

bool readEvidenceEvents(const QSqlDatabase &database, const QString &path,
                        QList<TimelineEvent> *events, QString *error)
{
    QSqlQuery query(database);
    query.setForwardOnly(true);
    // Only the question marks are inserted into the SQL text; the types themselves are bound as
    // values below.
    if (!query.prepare(QString::fromLatin1(EvidenceStatement).arg(evidenceTypePlaceholders())))
        return failWith(error,
                        QStringLiteral("Cannot prepare evidence timeline query for '%1': %2")
                            .arg(path, sqliteErrorText(query)));
    // Positional binding: the values fill the placeholders in order and must be added after
    // prepare and before exec.
    for (const QString &type : TimelineEvidenceTypes)
        query.addBindValue(type);
    if (!query.exec())
        return failWith(error, QStringLiteral("Cannot read evidence timeline from '%1': %2")
                                   .arg(path, sqliteErrorText(query)));
    while (query.next()) {
        TimelineEvent event;
        // The row ID must be at least 1, but the time need only be an integer; the video reader,
        // by contrast, also refuses times of 0 or less.
        if (!toInt64(query.value(0), &event.evidenceRowId) || event.evidenceRowId < 1
            || !toInt64(query.value(2), &event.timestampUtcMs))
            return failWith(
                error,
                QStringLiteral("Evidence timeline in '%1' contains an invalid ID or UTC timestamp")
                    .arg(path));
        fillEvidence(query, path, &event);
        events->append(event);
    }
    if (query.lastError().isValid())
        return failWith(error,
                        QStringLiteral("Cannot finish reading evidence timeline from '%1': %2")
                            .arg(path, sqliteErrorText(query)));
    return true;
}

bool readVideoLifecycleEvents(const QSqlDatabase &database, const QString &path,
                              QList<TimelineEvent> *events, QString *error)
{
    QSet<QString> columns;
    if (!tableColumns(database, QStringLiteral("ChainOfCustody"), &columns, error))
        return false;
    // Checked ahead of the query so that a file with a different table layout gets a message of
    // its own instead of a bare SQL error.
    if (!columns.contains(QStringLiteral("ID"))
        || !columns.contains(QStringLiteral("TimeStamp_UTC"))
        || !columns.contains(QStringLiteral("Event_Description")))
        return failWith(error, QStringLiteral("ChainOfCustody lacks the columns required for "
                                              "video lifecycle events"));
    QSqlQuery query(database);
    query.setForwardOnly(true);
    if (!query.exec(QString::fromLatin1(VideoStatement)))
        return failWith(error, QStringLiteral("Cannot read video lifecycle events from '%1': %2")
                                   .arg(path, sqliteErrorText(query)));
    // Built once before the loop, because folding all markers again for each custody row would be
    // wasted work.
    const QSet<QString> started = recordingStartedMarkers();
    const QSet<QString> ended = recordingEndedMarkers();
    QSet<qint64> seen;
    while (query.next()) {
        const QString description = query.value(2).toString();
        const VideoBoundary boundary = markerBoundary(description, started, ended);
        // Skipping comes before validation on purpose of order: an unrelated custody row with a
        // NULL time must not fail the reader, while a marker row with one does.
        if (boundary == NoBoundary)
            continue;
        qint64 id = 0;
        qint64 utcMs = 0;
        if (!toInt64(query.value(0), &id) || !toInt64(query.value(1), &utcMs) || id <= 0
            || utcMs <= 0)
            return failWith(error, QStringLiteral("Video lifecycle timeline in '%1' contains an "
                                                  "invalid COC ID or UTC timestamp")
                                       .arg(path));
        if (seen.contains(id))
            return failWith(error, QStringLiteral("Video lifecycle timeline in '%1' contains "
                                                  "duplicate COC identity '%2'")
                                       .arg(path, QString::number(id)));
        seen.insert(id);
        TimelineEvent event;
        fillVideo(id, utcMs, description, boundary, &event);
        events->append(event);
    }
    if (query.lastError().isValid())
        return failWith(
            error, QStringLiteral("Cannot finish reading video lifecycle events from '%1': %2")
                       .arg(path, sqliteErrorText(query)));
    return true;
}

bool readCookieEvents(const QSqlDatabase &database, const QString &path,
                      QList<TimelineEvent> *events, QString *error)
{
    // The texts must follow the field order of ArtifactMessages: read, invalid, duplicate, finish.
    // All four have the same type, so a swapped pair would still compile.
    static const ArtifactMessages messages{
        "Cannot read cookie timeline from '%1': %2",
        "Cookie timeline '%1' contains an invalid identity or UTC timestamp",
        "Cookie timeline '%1' contains duplicate identity '%2'",
        "Cannot finish reading cookie timeline from '%1': %2"};
    return readArtifactEvents(database, path, CookieStatement, CookieSource, messages, fillCookie,
                              events, error);
}

bool readCertificateEvents(const QSqlDatabase &database, const QString &path,
                           QList<TimelineEvent> *events, QString *error)
{
    static const ArtifactMessages messages{
        "Cannot read TLS certificate timeline from '%1': %2",
        "TLS certificate timeline '%1' contains an invalid identity or UTC timestamp",
        "TLS certificate timeline '%1' contains duplicate identity '%2'",
        "Cannot finish reading TLS certificate timeline from '%1': %2"};
    // CertificateStatement and fillCertificate share one column layout; passing another filler
    // would read the wrong columns without an error.
    return readArtifactEvents(database, path, CertificateStatement, CertificateSource, messages,
                              fillCertificate, events, error);
}

void readAcquisitionBounds(const QSqlDatabase &database, qint64 *startUtcMs, qint64 *endUtcMs)
{
    *startUtcMs = 0;
    *endUtcMs = 0;
    QSet<QString> columns;
    // Takes the message of tableColumns and is dropped: a file without these bounds is an accepted
    // case, and both outputs then stay 0.
    QString ignored;
    if (!tableColumns(database, QStringLiteral("AcquisitionMeta"), &columns, &ignored)
        || !columns.contains(QStringLiteral("CreationTime"))
        || !columns.contains(QStringLiteral("ClosureTime")))
        return;
    QSqlQuery query(database);
    // Takes the row with the lowest rowid if there are several; an empty table leaves both bounds
    // at 0.
    if (!query.exec(QStringLiteral(
            "SELECT CreationTime, ClosureTime FROM AcquisitionMeta ORDER BY rowid LIMIT 1"))
        || !query.next())
        return;
    qint64 value = 0;
    // The two times are read independently, so a NULL closure time still leaves the creation time
    // usable.
    if (toInt64(query.value(0), &value))
        *startUtcMs = value;
    if (toInt64(query.value(1), &value))
        *endUtcMs = value;
    // Swaps only when both are known, since 0 means absent: 9000 and 4000 become 4000 and 9000,
    // but 9000 and 0 stay as they are instead of making 0 the start.
    if (*startUtcMs != 0 && *endUtcMs != 0 && *endUtcMs < *startUtcMs)
        std::swap(*startUtcMs, *endUtcMs);
}
