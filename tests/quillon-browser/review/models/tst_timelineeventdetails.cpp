/*
 * Opens an acquisition database, a cookie artifact and a certificate artifact, reads their events,
 * asks for the detail of one event by its stable id and compares the answer with what the separate
 * sqlite3 program reads from the same file. The originals are made once at the start and shared by
 * the tests; a data row that needs a change gets its own copy, altered by SQL before opening, or
 * after the events were read. Helpers turn sqlite3's JSON output into expected values, check the
 * event's own fields and the error, and check the layout of the formatted text. At the end the
 * digests of the originals and the list of open connections show whether a test left a trace.
 */
#include "review/models/reviewartifactconnection.h"
#include "review/models/timelinedatabasevalidation.h"
#include "review/models/timelineeventdetails.h"
#include "review/models/timelineeventsources.h"

#include "enginetestsupport.h"
#include "reviewacquisition.h"
#include "reviewartifactcopy.h"
#include "reviewartifactfolder.h"
#include "sqlite3program.h"
#include "timelineartifacts.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>

// Lets the video table carry a whole mapping as one cell.
Q_DECLARE_METATYPE(RecordingMapping)

namespace {

const QString AcquisitionDb = QStringLiteral("acquisition");
// This text and the next one do double duty: they are keys of the originals and also the first
// part of the stable ids, so artifactRecords() can build an id directly from the kind.
const QString Cookie = QStringLiteral("cookie");
const QString Certificate = QStringLiteral("certificate");
constexpr qint64 T0 = 1767225600000; // 2026-01-01T00:00:00Z
// The odd 100 ms must survive into the formatted times, which end in ".100Z"; a conversion that
// cut to whole seconds would show.
constexpr qint64 RecordingStart = T0 + 100;
// Two minutes, so the recording ends at 00:02:00.100 and the end event lies at position 120000.
constexpr qint64 RecordingLength = 120000;

// The timeline's three files opened, checked and read as the model opens them, and the
// context of one detail call over the connections.
class OpenedTimeline
{
public:
    bool open(const QString &evidencePath, const QString &cookiePath,
              const QString &certificatePath, const RecordingMapping &recording)
    {
        QList<TimelineEvent> events;
        // The chain stops at the first step that fails and leaves that step's message in error.
        // Each file is opened, then validated, then read, since the readers rely on the schema
        // that was checked.
        if (!openReadOnlyDatabase(evidencePath, "DetailsTest-Evidence", &m_evidence, &error)
            || !validateAcquisitionSchema(m_evidence, &error)
            || !readEvidenceEvents(m_evidence.database(), evidencePath, &events, &error)
            || !readVideoLifecycleEvents(m_evidence.database(), evidencePath, &events, &error)
            || !openReadOnlyDatabase(cookiePath, "DetailsTest-Cookie", &m_cookie, &error)
            || !validateCookieSchema(m_cookie, cookiePath, &error)
            || !readCookieEvents(m_cookie.database(), cookiePath, &events, &error)
            || !openReadOnlyDatabase(certificatePath, "DetailsTest-Certificate", &m_certificate,
                                     &error)
            || !validateCertificateSchema(m_certificate, certificatePath, &error)
            || !readCertificateEvents(m_certificate.database(), certificatePath, &events, &error))
            return false;
        // Keyed by the stable id, so two events with equal ids would leave one entry, the later
        // one.
        for (const TimelineEvent &event : std::as_const(events))
            m_events.insert(event.stableId, event);
        // The context is filled after the three files are open, because it takes the database
        // handles from the live connections.
        m_context = {m_evidence.database(), m_cookie.database(), m_certificate.database(),
                     evidencePath, recording};
        return true;
    }

    // The pointer leads into the hash, which open() fills and nothing changes afterwards; it must
    // not outlive this object. An unknown id gives null.
    const TimelineEvent *event(const QString &stableId) const
    {
        const auto found = m_events.constFind(stableId);
        return found == m_events.cend() ? nullptr : &found.value();
    }

    QVariantMap detail(const QString &stableId) const
    {
        // For an unknown id the event is null, and the id passed beside it is what the error
        // message can name.
        return timelineEventDetail(stableId, event(stableId), m_context);
    }

    QString error;

private:
    ReviewArtifactConnection m_evidence;
    ReviewArtifactConnection m_cookie;
    ReviewArtifactConnection m_certificate;
    QHash<QString, TimelineEvent> m_events;
    // Last, so that its handles go before the connections are removed.
    TimelineReadContext m_context;
};

QByteArray pngBytes()
{
    QImage image(12, 7, QImage::Format_RGB32);
    // The factors keep the colours in range for this size: at most 20 * 11 = 220 and 30 * 6 = 180.
    // Varying pixels give the PNG real content to compare.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(20 * x, 30 * y, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Doubles inner quotes as SQL demands, so the column say "hi" becomes "say ""hi""" and still names
// that one column.
QString sqlIdentifier(QString name)
{
    return QLatin1Char('"') + name.replace(QLatin1Char('"'), QLatin1String("\"\"")) + '"';
}

// The rows of a statement as the sqlite3 program prints them in its JSON mode.
QJsonArray sqliteRows(const QString &path, const QString &statement)
{
    // A failed run and a statement without rows both end as an empty array. Callers then take
    // element 0, which is undefined, and get an empty object rather than a crash.
    bool ok = false;
    const QStringList lines = runSqlite3(path, statement, &ok, true, {QStringLiteral("-json")});
    return ok ? QJsonDocument::fromJson(lines.join('\n').toUtf8()).array() : QJsonArray();
}

// The row of table with the ID as the sqlite3 program reads it: a blob as "x:" and its hex
// digits, the Image column as its LENGTH.
QJsonObject sqliteRow(const QString &path, const QString &table, qint64 id)
{
    QStringList expressions;
    // The column names come from the file itself, so a copy with a dropped, added or renamed
    // column yields the matching keys without a list to maintain here.
    for (const QJsonValue &column :
         sqliteRows(path, "SELECT name FROM pragma_table_info('" + table + "')")) {
        const QString name = sqlIdentifier(column.toObject().value("name").toString());
        // JSON cannot carry raw bytes, hence the hex form: X'00FF10' arrives as "x:00FF10". The
        // test on the name is exact, so a column called "image" takes the blob branch and keeps
        // its full content.
        expressions << (name == "\"Image\""
                            ? QStringLiteral("LENGTH(%1) AS %1").arg(name)
                            : QStringLiteral("CASE typeof(%1) WHEN 'blob' THEN 'x:'||hex(%1) "
                                             "ELSE %1 END AS %1")
                                  .arg(name));
    }
    return sqliteRows(path, QStringLiteral("SELECT %1 FROM %2 WHERE ID=%3")
                                .arg(expressions.join(','), table)
                                .arg(id))
        .at(0)
        .toObject();
}

// Relies on the marker sqliteRow() adds. A stored text that itself began with "x:" would be taken
// for bytes, so test data must not contain one.
bool isStoredBlob(const QJsonValue &value)
{
    return value.isString() && value.toString().startsWith(QLatin1String("x:"));
}

QByteArray storedBlob(const QJsonValue &value)
{
    // Skips the two characters of the marker and decodes the rest.
    return QByteArray::fromHex(value.toString().mid(2).toLatin1());
}

// The differences between a map of the detail and the row sqlite3 read; empty when none.
QString rowDifferences(const QVariantMap &actual, const QJsonObject &expected)
{
    QStringList keys = expected.keys();
    QStringList actualKeys = actual.keys();
    // Both sides give their keys in sorted order, so unequal lists mean a missing or surplus
    // column. Two empty maps pass, which is how an absent custody row is accepted.
    if (keys != actualKeys)
        return "keys " + actualKeys.join(',') + " instead of " + keys.join(',');
    QStringList differences;
    for (const QString &key : std::as_const(keys)) {
        const QVariant value = actual.value(key);
        const QJsonValue stored = expected.value(key);
        bool same = false;
        // sqlite3 delivered the length of the image here, not its bytes, so the detail must hold
        // the small summary object. A NULL image has a null length and therefore a null byteCount.
        if (key == "Image")
            same = QJsonValue::fromVariant(value)
                   == QJsonObject{{"byteCount", stored}, {"omittedFromTimelineDetail", true}};
        else if (stored.isNull())
            same = value.metaType().id() == QMetaType::Nullptr;
        else if (isStoredBlob(stored))
            same = value.metaType().id() == QMetaType::QByteArray
                   && value.toByteArray() == storedBlob(stored);
        else
            same = QJsonValue::fromVariant(value) == stored;
        if (!same)
            differences << key + ": " + value.toString();
    }
    return differences.join("; ");
}

// The row as the formatted text shows it: bytes as their length and Base64.
QJsonObject formattedRow(const QJsonObject &row)
{
    QJsonObject formatted;
    for (auto column = row.begin(); column != row.end(); ++column) {
        QJsonValue value = column.value();
        // The same special case as in rowDifferences(): the value is already a length, and the
        // image content stays out of the text.
        if (column.key() == "Image")
            value = QJsonObject{{"byteCount", value}, {"omittedFromTimelineDetail", true}};
        else if (isStoredBlob(value))
            value = QJsonObject{{"byteCount", storedBlob(value).size()},
                                {"base64", QString::fromLatin1(storedBlob(value).toBase64())}};
        formatted.insert(column.key(), value);
    }
    return formatted;
}

// Lets the JSON parser undo the escapes by wrapping the quoted key in an array. The order of keys
// is judged on their real characters, not on backslashes that the notation adds.
QString decodedKey(const QString &quoted)
{
    return QJsonDocument::fromJson(('[' + quoted + ']').toUtf8()).array().at(0).toString();
}

// The layout of an indented text: four blanks per level and the members of every object in
// ascending order of their keys; empty when it holds.
QString layoutDifferences(const QString &text)
{
    if (!text.endsWith(QLatin1String("}\n")))
        return QStringLiteral("no line break after the closing brace");
    // Matches a line that begins a member: blanks, a quoted key in which a backslash protects the
    // next character, then a colon and one blank. Array elements and lone braces do not match.
    static const QRegularExpression member(QStringLiteral("^( *)(\"(?:[^\"\\\\]|\\\\.)*\"): "));
    // The last key seen at each indentation, which stands for the object currently open at that
    // depth.
    QHash<int, QString> lastKeys;
    for (const QString &line : text.split('\n')) {
        int indent = 0;
        while (indent < line.size() && line.at(indent) == QLatin1Char(' '))
            ++indent;
        if (indent % 4 != 0)
            return "indentation of " + line;
        const QRegularExpressionMatch match = member.match(line);
        if (match.hasMatch()) {
            const QString key = decodedKey(match.captured(2));
            // Equality counts as unsorted too, so a key written twice in one object is reported.
            if (lastKeys.contains(indent) && lastKeys.value(indent) >= key)
                return "unsorted " + key;
            lastKeys.insert(indent, key);
        }
        // An object that closes ends the runs of keys inside it.
        if (line.trimmed().startsWith(QLatin1Char('}')))
            lastKeys.remove(indent + 4);
    }
    return {};
}

// The trimmed lines of a text, a trailing comma dropped.
QStringList memberLines(const QString &text)
{
    QStringList lines;
    for (QString line : text.split('\n')) {
        line = line.trimmed();
        // Whether a member ends in a comma depends on what follows it, so dropping the comma lets
        // a fragment match wherever the member stands.
        if (line.endsWith(QLatin1Char(',')))
            line.chop(1);
        lines << line;
    }
    return lines;
}

QSet<QString> keysOf(const QVariantMap &map)
{
    const QStringList keys = map.keys();
    return QSet<QString>(keys.cbegin(), keys.cend());
}

// Takes the wording from the parser itself, so the expectations hold whatever text the Qt in use
// has for an error. For valid input such as "{}" it returns the text that means no error.
QString parserError(const QByteArray &text)
{
    QJsonParseError error;
    QJsonDocument::fromJson(text, &error);
    return error.errorString();
}


// A mapping with both ends known: the end is not stored but follows from start plus duration, 100
// + 120000 ms after T0.
RecordingMapping mappedRecording(const QString &path)
{
    RecordingMapping mapping;
    mapping.recordingPath = path;
    mapping.mappingQuality = QStringLiteral("legacy-estimated");
    mapping.recordingStartUtcMs = RecordingStart;
    mapping.recordingDurationMs = RecordingLength;
    mapping.mapped = true;
    return mapping;
}

} // namespace

// The complete stored record of one selected timeline event, over an acquisition database
// the real database layer wrote, artifacts the real cookie and TLS certificate recorders
// sealed, and copies the sqlite3 program changed before the files were opened or while they
// were open. No detail changes a byte of the originals.
class TestTimelineEventDetails : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void unknownIds_data();
    void unknownIds();
    void artifactRecords_data();
    void artifactRecords();
    void evidenceDetails_data();
    void evidenceDetails();
    void videoDetails_data();
    void videoDetails();

private:
    // A copy of the original of kind changed by before (none: the original itself).
    QString prepared(const QString &kind, const QString &before);
    // The three files, the one of kind changed by before, opened and read; then after run on
    // the file of kind while it is open.
    std::unique_ptr<OpenedTimeline> openTimeline(const QString &kind, const QString &before,
                                                 const QString &after,
                                                 const RecordingMapping &recording, QString *path);
    // The event's values in the detail and its outcome: failed with error, and then nothing
    // beyond the event's keys, when error is not empty.
    void checkEventPart(const QVariantMap &detail, const OpenedTimeline &timeline,
                        const QString &stableId, const QString &error);
    // The two formatted texts: one text in the indented layout, holding expected, with each
    // fragment as one of its lines (blanks around and a trailing comma aside).
    void checkFormatted(const QVariantMap &detail, const QJsonObject &expected,
                        const QStringList &fragments);

    QTemporaryDir m_data;
    // Created in initTestCase(), once the temporary folder is known to be valid. Declared after
    // m_data, it is destroyed before the folder is removed.
    std::unique_ptr<ReviewAcquisition> m_acquisition;
    ReviewArtifactFolder m_folder;
    TimelineArtifacts m_artifacts;
    // From the kind to the path of the unchanged file. openTimeline() copies this hash and
    // replaces at most one entry.
    QHash<QString, QString> m_originals;
    QByteArray m_png;
    QString m_downloadName;
    QString m_downloadFileName;
    QString m_recordingPath;
};

QString TestTimelineEventDetails::prepared(const QString &kind, const QString &before)
{
    // Test function and data tag name the copy, for example "evidenceDetails-NULL_image.sqlite",
    // so rows do not overwrite each other's files. Calling this outside a data row would lose that
    // distinction.
    const QString tag = QString::fromLatin1(QTest::currentTestFunction()) + QLatin1Char('-')
                        + QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_')
                        + ".sqlite";
    if (kind != AcquisitionDb)
        return m_folder.copy(m_originals.value(kind), tag, before);
    // Beside the original, whose folder the evidence paths resolve in.
    const QString target = m_acquisition->path(tag);
    // An empty path reports a failed copy; openTimeline() checks for it before opening anything.
    return ReviewArtifactCopy::make(m_originals.value(kind), target, before) ? target : QString();
}

std::unique_ptr<OpenedTimeline> TestTimelineEventDetails::openTimeline(
    const QString &kind, const QString &before, const QString &after,
    const RecordingMapping &recording, QString *path)
{
    QHash<QString, QString> paths = m_originals;
    // Without a change the original is opened directly. A change meant for an open file needs a
    // copy as well, since the SQL below would otherwise write to the original.
    if (!before.isEmpty() || !after.isEmpty())
        paths.insert(kind, prepared(kind, before));
    *path = paths.value(kind);
    auto timeline = std::make_unique<OpenedTimeline>();
    if (path->isEmpty()
        || !timeline->open(paths.value(AcquisitionDb), paths.value(Cookie),
                           paths.value(Certificate), recording)) {
        qWarning("cannot open the timeline: %s", qPrintable(timeline->error));
        return {};
    }
    bool ok = true;
    // The events are already in memory at this point, so the id is still found while the row
    // behind it may be gone, doubled or unreadable. That is the state the "while open" rows test.
    if (!after.isEmpty())
        runSqlite3(*path, after, &ok, false);
    // If the SQL itself fails the caller gets null and its QVERIFY stops the test, instead of a
    // detail being checked against a file that never changed.
    return ok ? std::move(timeline) : nullptr;
}

void TestTimelineEventDetails::checkEventPart(const QVariantMap &detail,
                                              const OpenedTimeline &timeline,
                                              const QString &stableId, const QString &error)
{
    const TimelineEvent *event = timeline.event(stableId);
    // A failed check returns from this helper alone, not from the test that called it. The callers
    // therefore ask QTest::currentTestFailed() before they go on.
    QVERIFY(event);
    const QVariantMap eventMap = eventToMap(*event);
    for (auto field = eventMap.cbegin(); field != eventMap.cend(); ++field)
        QCOMPARE(detail.value(field.key()), field.value());
    QCOMPARE(detail.value("detailError").toString(), error);
    QCOMPARE(detail.value("detailAvailable"), QVariant(error.isEmpty()));
    // On failure the key set must be exactly the event's keys plus these two, so half-read parts
    // of a record cannot leak into the answer.
    if (!error.isEmpty())
        QCOMPARE(keysOf(detail),
                 keysOf(eventMap) + QSet<QString>({"detailAvailable", "detailError"}));
}

void TestTimelineEventDetails::checkFormatted(const QVariantMap &detail,
                                              const QJsonObject &expected,
                                              const QStringList &fragments)
{
    const QString formatted = detail.value("formattedRecordJson").toString();
    // The same text is offered under two keys, and they must not drift apart.
    QCOMPARE(detail.value("formattedEvidenceJson").toString(), formatted);
    QCOMPARE(layoutDifferences(formatted), QString());
    QJsonParseError parsing;
    const QJsonDocument document = QJsonDocument::fromJson(formatted.toUtf8(), &parsing);
    // Compares with the parser's own message for a valid text, so a failure prints the parse error
    // in words.
    QCOMPARE(parsing.errorString(), parserError("{}"));
    QCOMPARE(document.object(), expected);
    // The parsed object shows that the content is right, the lines show how it was written. A
    // fragment has to equal a whole trimmed line, in any order.
    const QStringList lines = memberLines(formatted);
    for (const QString &fragment : fragments)
        QVERIFY2(lines.contains(fragment), qPrintable(fragment + " in " + formatted));
}

void TestTimelineEventDetails::initTestCase()
{
    QVERIFY(m_data.isValid());
    QVERIFY(m_folder.isValid());
    m_acquisition = std::make_unique<ReviewAcquisition>(m_data.path(), QStringLiteral("C1"),
                                                        QStringLiteral("A1"));
    m_png = pngBytes();
    QVERIFY(m_png.startsWith("\x89PNG"));
    QVERIFY(!m_acquisition->addFile("E1", "shot.png", m_png).isEmpty());
    QVERIFY(!m_acquisition->addFile("E2", "page.html", "<html></html>").isEmpty());
    const QString download = m_acquisition->addDownload("E3", "report.pdf", "%PDF-1.7");
    QVERIFY(!download.isEmpty());
    // Evidence rows hold paths relative to the acquisition folder, as the two literal paths below
    // do, so the download's path is converted to the same form.
    const QString downloadPath = QDir(m_acquisition->folder()).relativeFilePath(download);
    // The order of this list matters: it gives the rows the IDs 1, 2 and 3 that the tests use in
    // ids such as "evidence:3".
    for (const ReviewAcquisition::Record &record : QList<ReviewAcquisition::Record>{
             {"E1", "Screenshot", {}, "Evidences/E1/shot.png", "https://shop.test/a", T0 + 10},
             {"E2", "PageSource", {}, "Evidences/E2/page.html", "https://shop.test/b", T0 + 20},
             {"E3", "FileDownload", {}, downloadPath, "https://files.test/report.pdf", T0 + 30}})
        m_acquisition->addRecord(record);
    // Chain-of-custody rows 4 and 5, after the records' own.
    m_acquisition->addCustodyEvent(RecordingStart, "Recording Started");
    m_acquisition->addCustodyEvent(RecordingStart + RecordingLength, "Recording Ended");
    const QString database = m_acquisition->path(QStringLiteral("acquisition.db"));
    QVERIFY(m_acquisition->writeDatabase(database, {}));
    // Confirms through sqlite3 that the PNG is stored whole, because the expected byteCount is
    // taken from m_png.
    QCOMPARE(sqlite3Value(database, "SELECT LENGTH(Image) FROM Evidence WHERE ID=1").toInt(),
             m_png.size());

    QVERIFY(m_artifacts.record({{"https://a.localhost/", "alpha"},
                                {"https://b.localhost/", "beta"}}));
    m_originals = {{AcquisitionDb, database},
                   {Cookie, m_artifacts.cookiePath()},
                   {Certificate, m_artifacts.certificatePath()}};
    // Has to come after the three files are complete, since cleanupTestCase() reports any file
    // that differs from the state kept here.
    m_folder.keepDigests(m_originals.values());
    // Named from its summary, neither as stored nor as the row's file name.
    m_downloadFileName = QFileInfo(download).fileName();
    // Puts "-report" before the extension: a stored name of abc.pdf gives abc-report.pdf. This
    // differs from m_downloadFileName, so a test can tell which of the two names was used.
    m_downloadName = m_downloadFileName.left(m_downloadFileName.lastIndexOf('.')) + "-report.pdf";
    m_recordingPath = m_acquisition->path("A1-Video.mp4");
}

void TestTimelineEventDetails::cleanupTestCase()
{
    // Joined into one string so that a failure prints the paths that changed.
    QCOMPARE(m_folder.changedOriginals().join(QLatin1String(", ")), QString());
    // A connection still registered here means that an opened timeline or a reader kept one beyond
    // its test.
    QCOMPARE(QSqlDatabase::connectionNames(), QStringList());
}

void TestTimelineEventDetails::unknownIds_data()
{
    QTest::addColumn<QString>("stableId");
    QTest::newRow("evidence row that is not there") << "evidence:99";
    QTest::newRow("empty") << QString();
    // The ids are compared exactly, so a capital letter is enough to make one unknown.
    QTest::newRow("another case") << "Evidence:1";
    // If the message were built by filling placeholders in several passes, these would be
    // replaced; they must appear unchanged.
    QTest::newRow("placeholders") << "cookie:%1:%2";
}

// Only the three keys, whatever the id looks like.
void TestTimelineEventDetails::unknownIds()
{
    QFETCH(QString, stableId);
    QString path;
    const auto timeline = openTimeline(AcquisitionDb, {}, {}, {}, &path);
    QVERIFY(timeline);
    // Compares the whole map, so an additional key fails as well as a wrong message.
    QCOMPARE(timeline->detail(stableId),
             (QVariantMap{{"stableId", stableId},
                          {"detailAvailable", false},
                          {"detailError", "Timeline event '" + stableId + "' is not available"}}));
}

// The first record of the kind; an empty error: the detail succeeds.
void TestTimelineEventDetails::artifactRecords_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QString>("error");

    // Picks the lowest rowid of the record type, the same choice that artifactRecords() makes when
    // it builds the stable id. The two must stay in step, or the change would hit a different
    // record from the one examined.
    const QString first = "WHERE rowid=(SELECT min(rowid) FROM timeline_records "
                          "WHERE record_type='%1')";
    const QString firstCookie = first.arg("SEMANTIC_COOKIE_EVENT");
    const QString firstCertificate = first.arg("TLS_CERTIFICATE_OBSERVATION");
    // Cookie records keep their JSON in evidence_json and certificate records in record_json,
    // hence one helper for each.
    const auto cookie = [&](const QString &set) {
        return "UPDATE timeline_records SET evidence_json=" + set + ' ' + firstCookie;
    };
    const auto certificate = [&](const QString &set) {
        return "UPDATE timeline_records SET record_json=" + set + ' ' + firstCertificate;
    };
    // Keys out of order, an object inside an array, a null, a non-ASCII letter and an integer
    // above 2^53 exercise sorting, nesting and number handling at once.
    const QString nested =
        "'{\"z\":[1,{\"y\":true,\"b\":null}],\"big\":13300000000000001,\"a\":\"é\"}'";

    QTest::newRow("cookie as recorded") << Cookie << QString() << QString() << QString();
    QTest::newRow("cookie nested, large integer")
        << Cookie << cookie(nested) << QString() << QString();
    // An array is valid JSON but not a record. The file still opens, since the text is judged when
    // the detail is asked for. The %1 stands for the stable id, which is not known while the table
    // is built.
    QTest::newRow("cookie array")
        << Cookie << cookie("'[1,2]'") << QString()
        << "Cookie event '%1' contains invalid JSON: root is not an object";
    QTest::newRow("cookie empty text")
        << Cookie << cookie("''") << QString()
        << "Cookie event '%1' contains invalid JSON: " + parserError("");
    // mid(6) cuts off the leading "WHERE ", because withRowTwice() is given a bare condition, as
    // in "ID=1" elsewhere.
    QTest::newRow("cookie duplicated while open")
        << Cookie << QString()
        << "DROP VIEW cookie_events;"
               + ReviewArtifactCopy::withRowTwice("timeline_records", firstCookie.mid(6))
        << "Cookie event '%1' is not unique";
    // The query succeeds but returns no row, so there is no SQLite message to quote and the text
    // ends in "unknown SQLite error".
    QTest::newRow("cookie deleted while open")
        << Cookie << QString() << "DELETE FROM timeline_records " + firstCookie
        << "Cannot read cookie event '%1': unknown SQLite error";

    QTest::newRow("certificate as recorded") << Certificate << QString() << QString() << QString();
    QTest::newRow("certificate nested, large integer")
        << Certificate << certificate(nested) << QString() << QString();
    QTest::newRow("certificate array")
        << Certificate << certificate("'[1]'") << QString()
        << "TLS certificate event '%1' contains invalid JSON: root is not an object";
    QTest::newRow("certificate empty text")
        << Certificate << certificate("''") << QString()
        << "TLS certificate event '%1' contains invalid JSON: " + parserError("");
    QTest::newRow("certificate duplicated while open")
        << Certificate << QString()
        << "DROP VIEW certificate_events;"
               + ReviewArtifactCopy::withRowTwice("timeline_records", firstCertificate.mid(6))
        << "TLS certificate event '%1' is not unique";
    // Here SQLite does report a cause. The message joins its text with the Qt driver's own "Unable
    // to fetch row".
    QTest::newRow("certificate table gone while open")
        << Certificate << QString() << "DROP VIEW certificate_events; DROP TABLE timeline_records;"
        << "Cannot read TLS certificate event '%1': no such table: timeline_records Unable to "
           "fetch row";
}

void TestTimelineEventDetails::artifactRecords()
{
    QFETCH(QString, kind);
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(QString, error);
    const bool isCookie = kind == Cookie;
    const QString type = isCookie ? "SEMANTIC_COOKIE_EVENT" : "TLS_CERTIFICATE_OBSERVATION";
    const QString column = isCookie ? "evidence_json" : "record_json";
    const QString identity = "SELECT run_id, sequence FROM timeline_records WHERE rowid=(SELECT "
                             "min(rowid) FROM timeline_records WHERE record_type='"
                             + type + "')";
    // Read from the original, not from the copy, because a change may have deleted the record or
    // dropped the table.
    const QJsonObject first = sqliteRows(m_originals.value(kind), identity).at(0).toObject();
    const QString runId = first.value("run_id").toString();
    const qint64 sequence = first.value("sequence").toInteger();
    const QString stableId = QStringLiteral("%1:%2:%3").arg(kind, runId).arg(sequence);
    QString path;
    const auto timeline = openTimeline(kind, before, after, {}, &path);
    QVERIFY(timeline);
    const QVariantMap detail = timeline->detail(stableId);
    // The placeholder is filled here, now that the run id of this recording is known.
    checkEventPart(detail, *timeline, stableId, QString(error).replace("%1", stableId));
    if (QTest::currentTestFailed() || !error.isEmpty())
        return;
    // The stored text as the sqlite3 program reads it.
    const QString stored = sqliteRows(path, QStringLiteral("SELECT %1 FROM timeline_records WHERE "
                                                           "record_type='%2' AND run_id='%3' AND "
                                                           "sequence=%4")
                                                .arg(column, type, runId)
                                                .arg(sequence))
                               .at(0)
                               .toObject()
                               .value(column)
                               .toString();
    // A missing key in the detail also reads as an empty string, so without this check the next
    // comparison could pass on nothing.
    QVERIFY(!stored.isEmpty());
    QCOMPARE(detail.value("evidenceRecordJson").toString(), stored);
    const QJsonObject object = QJsonDocument::fromJson(stored.toUtf8()).object();
    QCOMPARE(detail.value("record").toMap(), object.toVariantMap());
    // The formatted text has to be laid out anew, not be the stored text passed through.
    QVERIFY(detail.value("formattedRecordJson").toString() != stored);
    checkFormatted(detail, object, {});
    if (QTest::currentTestFailed())
        return;
    // Takes away the event's own keys and demands exactly the rest. detailError is among them on
    // success too, with an empty text.
    QCOMPARE(keysOf(detail) - keysOf(eventToMap(*timeline->event(stableId))),
             (QSet<QString>{"detailAvailable", "detailError", "record", "evidenceRecordJson",
                            "formattedRecordJson", "formattedEvidenceJson"}));
    // Checked as text because the digits matter: above 2^53 doubles are two apart, so this odd
    // number would come out as an even neighbour.
    if (before.contains("13300000000000001"))
        QVERIFY(memberLines(detail.value("formattedRecordJson").toString())
                    .contains("\"big\": 13300000000000001"));
}

void TestTimelineEventDetails::evidenceDetails_data()
{
    QTest::addColumn<QString>("stableId");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    // Whether a chain-of-custody row is expected. Rows that end in an error pass false, which is
    // not looked at.
    QTest::addColumn<bool>("custody");
    QTest::addColumn<QString>("displayName");
    QTest::addColumn<QStringList>("fragments");
    QTest::addColumn<QString>("error");

    const QString shot = "evidence:1";
    const QStringList summary{"\"Image\": {",
                              QStringLiteral("\"byteCount\": %1").arg(m_png.size()),
                              "\"omittedFromTimelineDetail\": true"};
    QTest::newRow("stored PNG") << shot << QString() << QString() << true << "shot.png" << summary
                                << QString();
    // The Image column exists but is empty here, which gives 0. The NULL row below gives null, so
    // the two states stay distinguishable.
    QTest::newRow("download named from its summary")
        << "evidence:3" << QString() << QString() << true << m_downloadName
        << QStringList{"\"Image\": {", "\"byteCount\": 0"} << QString();
    QTest::newRow("no Image column")
        << shot << "ALTER TABLE Evidence DROP COLUMN Image;" << QString() << true << "shot.png"
        << QStringList() << QString();
    QTest::newRow("NULL image") << shot << "UPDATE Evidence SET Image=NULL WHERE ID=1;"
                                << QString() << true << "shot.png"
                                << QStringList{"\"Image\": {", "\"byteCount\": null"} << QString();
    QTest::newRow("NULL text") << shot << "UPDATE Evidence SET URL2=NULL WHERE ID=1;" << QString()
                               << true << "shot.png" << QStringList{"\"URL2\": null"} << QString();
    // The summary applies to the exact name "Image". Under another spelling the bytes are treated
    // like any other blob and appear in full as Base64.
    QTest::newRow("image in lower case")
        << shot << "ALTER TABLE Evidence RENAME COLUMN Image TO image;" << QString() << true
        << "shot.png"
        << QStringList{"\"image\": {",
                       "\"base64\": \"" + QString::fromLatin1(m_png.toBase64()) + '"',
                       QStringLiteral("\"byteCount\": %1").arg(m_png.size())}
        << QString();
    // The second column name contains quotes, so it fails unless the name is escaped both in the
    // SQL and in the JSON text.
    QTest::newRow("a binary column and a quoted name")
        << shot
        << "ALTER TABLE Evidence ADD COLUMN Thumb BLOB;"
           "ALTER TABLE Evidence ADD COLUMN \"say \"\"hi\"\"\" TEXT;"
           "UPDATE Evidence SET Thumb=X'00FF10', \"say \"\"hi\"\"\"='hello' WHERE ID=1;"
        << QString() << true << "shot.png"
        << QStringList{"\"Thumb\": {", "\"base64\": \"AP8Q\"", "\"byteCount\": 3",
                       "\"say \\\"hi\\\"\": \"hello\""}
        << QString();
    QTest::newRow("no page title column")
        << shot << "ALTER TABLE Evidence DROP COLUMN Page_Title2;" << QString() << true
        << "shot.png" << QStringList() << QString();
    // An Event_ID without a matching row is not an error: the detail succeeds with an empty
    // custody map. The next row reaches the same result through a deleted custody entry.
    QTest::newRow("cocEventId 0") << shot << "UPDATE Evidence SET Event_ID=0 WHERE ID=1;"
                                  << QString() << false << "shot.png" << QStringList()
                                  << QString();
    QTest::newRow("custody row deleted")
        << shot
        << "DELETE FROM ChainOfCustody WHERE ID=(SELECT Event_ID FROM Evidence WHERE ID=1);"
        << QString() << false << "shot.png" << QStringList() << QString();
    // An existing file, but another evidence's: the row's file name stands.
    QTest::newRow("the file of another evidence")
        << "evidence:3"
        << "UPDATE Evidence SET FilePath='Evidences/E1/shot.png' WHERE ID=3;" << QString() << true
        << m_downloadFileName << QStringList() << QString();

    QTest::newRow("row deleted while open")
        << shot << QString() << "DELETE FROM Evidence WHERE ID=1;" << false << QString()
        << QStringList() << "Cannot read evidence event 'evidence:1': unknown SQLite error";
    QTest::newRow("row duplicated while open")
        << shot << QString() << ReviewArtifactCopy::withRowTwice("Evidence", "ID=1") << false
        << QString() << QStringList() << "Evidence event 'evidence:1' is not unique";
    // Asking for the columns of a missing table is no error in SQLite, it just returns none. The
    // failure is therefore noticed as an empty column list, without a SQLite message.
    QTest::newRow("table gone while open")
        << shot << QString() << "DROP TABLE Evidence;" << false << QString() << QStringList()
        << "Cannot finish inspecting Evidence detail columns: unknown SQLite error";
    // The probe table exists before opening so that its stored definition can be damaged later.
    // Changing schema_version makes the open connection load the schema again at its next
    // statement, where it meets the truncated text.
    QTest::newRow("schema broken while open")
        << shot << "CREATE TABLE probe(v);"
        << "PRAGMA writable_schema=ON;"
           "UPDATE sqlite_schema SET sql='CREATE TABLE probe(' WHERE name='probe';"
           "PRAGMA schema_version=999;"
        << false << QString() << QStringList()
        << "Cannot inspect Evidence detail columns: malformed database schema (probe) - "
           "incomplete input Unable to fetch row";
    // The column list is read without trouble; it is the statement that looks the row up by ID
    // that can no longer be prepared.
    QTest::newRow("ID renamed while open")
        << shot << QString() << "ALTER TABLE Evidence RENAME COLUMN ID TO Ident;" << false
        << QString() << QStringList()
        << "Cannot prepare evidence detail 'evidence:1': no such column: ID Unable to execute "
           "statement";
    // The evidence row is intact, but two custody rows answer to its Event_ID. The detail fails as
    // a whole rather than choosing one of them.
    QTest::newRow("custody row duplicated while open")
        << shot << QString()
        << ReviewArtifactCopy::withRowTwice("ChainOfCustody",
                                            "ID=(SELECT Event_ID FROM Evidence WHERE ID=1)")
        << false << QString() << QStringList()
        << "Chain-of-custody event for 'evidence:1' is not unique";
    QTest::newRow("custody table gone while open")
        << shot << QString() << "DROP TABLE ChainOfCustody;" << false << QString() << QStringList()
        << "Cannot read chain-of-custody event for 'evidence:1': no such table: ChainOfCustody "
           "Unable to execute statement";
}

void TestTimelineEventDetails::evidenceDetails()
{
    QFETCH(QString, stableId);
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(bool, custody);
    QFETCH(QString, displayName);
    QFETCH(QStringList, fragments);
    QFETCH(QString, error);
    QString path;
    const auto timeline = openTimeline(AcquisitionDb, before, after, {}, &path);
    QVERIFY(timeline);
    const QVariantMap detail = timeline->detail(stableId);
    checkEventPart(detail, *timeline, stableId, error);
    if (QTest::currentTestFailed() || !error.isEmpty())
        return;
    const qint64 rowId = timeline->event(stableId)->evidenceRowId;
    // Read from the file the timeline has open, the copy if there is one, so changes made by the
    // data row are part of the expectation.
    const QJsonObject evidence = sqliteRow(path, "Evidence", rowId);
    QCOMPARE(rowDifferences(detail.value("evidence").toMap(), evidence), QString());
    const qint64 custodyId = evidence.value("Event_ID").toInteger();
    const QJsonObject custodyRow = custody ? sqliteRow(path, "ChainOfCustody", custodyId)
                                           : QJsonObject();
    // Guards the table itself: a row marked true must really have its custody entry, or the
    // comparison below would match two empty maps.
    QCOMPARE(custodyRow.isEmpty(), !custody);
    QCOMPARE(rowDifferences(detail.value("chainOfCustody").toMap(), custodyRow), QString());
    QCOMPARE(detail.value("record").toMap(),
             (QVariantMap{{"evidence", detail.value("evidence")},
                          {"chainOfCustody", detail.value("chainOfCustody")}}));
    // An absent custody row stays in the text as an empty object, not as a left-out member.
    checkFormatted(detail,
                   {{"evidence", formattedRow(evidence)},
                    {"chainOfCustody", formattedRow(custodyRow)}},
                   fragments);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(detail.value("displayName").toString(), displayName);
    const QVariantMap row = detail.value("evidence").toMap();
    for (const auto &[key, column] :
         QList<QPair<QString, QString>>{{"evidenceId", "Evidence_ID"},
                                        {"eventId", "Event_ID"},
                                        {"description", "Description"},
                                        {"fileName", "FileName"},
                                        {"filePath", "FilePath"},
                                        {"md5", "MD5"},
                                        {"sha2_256", "SHA2_256"},
                                        {"sha3_256", "SHA3_256"},
                                        {"url", "URL"},
                                        {"url2", "URL2"},
                                        {"ua", "UA"},
                                        {"ua2", "UA2"},
                                        {"pageTitle", "Page_Title"},
                                        {"pageTitle2", "Page_Title2"},
                                        {"parentType", "Parent_Type"}}) {
        // Needed before the validity check below, because a key that is not in the map also yields
        // an invalid value.
        QVERIFY2(detail.contains(key), qPrintable(key));
        // A column the table lacks is an empty value, undefined for QML.
        QCOMPARE(detail.value(key), row.value(column));
        // A NULL in an existing column is a valid null value, so it passes as present; a dropped
        // column such as Page_Title2 gives an invalid one.
        QCOMPARE(detail.value(key).isValid(), evidence.contains(column));
    }
}

void TestTimelineEventDetails::videoDetails_data()
{
    QTest::addColumn<QString>("stableId");
    QTest::addColumn<RecordingMapping>("mapping");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QVariantMap>("recording");
    QTest::addColumn<QString>("error");

    const RecordingMapping mapped = mappedRecording(m_recordingPath);
    // The end is start plus duration, 100 ms + 120000 ms, hence 00:02:00.100. The start event lies
    // at position 0 of the recording.
    const QVariantMap placed{{"available", true},
                             {"error", QString()},
                             {"filePath", m_recordingPath},
                             {"fileName", "A1-Video.mp4"},
                             {"durationMs", RecordingLength},
                             {"mappingQuality", "legacy-estimated"},
                             {"recordingStartUtcMs", RecordingStart},
                             {"recordingStartUtc", "2026-01-01T00:00:00.100Z"},
                             {"recordingEndUtcMs", RecordingStart + RecordingLength},
                             {"recordingEndUtc", "2026-01-01T00:02:00.100Z"},
                             {"boundaryPositionMs", qint64(0)}};
    // The end event differs in its position alone, which equals the full duration.
    QVariantMap atEnd = placed;
    atEnd.insert("boundaryPositionMs", RecordingLength);

    RecordingMapping notFound;
    notFound.recordingError = "No desktop recording was found for this acquisition";
    // With nothing found the keys are still there, holding zeros and empty strings, so a reader
    // does not have to test for their presence.
    const QVariantMap nothing{{"available", false},
                              {"error", notFound.recordingError},
                              {"filePath", QString()},
                              {"fileName", QString()},
                              {"durationMs", qint64(0)},
                              {"mappingQuality", QString()},
                              {"recordingStartUtcMs", qint64(0)},
                              {"recordingStartUtc", QString()},
                              {"recordingEndUtcMs", qint64(0)},
                              {"recordingEndUtc", QString()},
                              {"boundaryPositionMs", qint64(0)}};

    RecordingMapping ambiguous;
    ambiguous.recordingPath = m_recordingPath;
    ambiguous.recordingDurationMs = RecordingLength;
    ambiguous.recordingError = "Multiple desktop recording starts are ambiguous";
    // Path, name and duration are shown because they were found before the mapping failed. The
    // position stays 0 even for the end event, although the duration is known.
    QVariantMap found = nothing;
    found.insert("error", ambiguous.recordingError);
    found.insert("filePath", m_recordingPath);
    found.insert("fileName", "A1-Video.mp4");
    found.insert("durationMs", RecordingLength);

    // Not mapped, though a start is kept: the start is shown, no end.
    RecordingMapping startKept = ambiguous;
    startKept.recordingStartUtcMs = RecordingStart;
    QVariantMap started = found;
    started.insert("recordingStartUtcMs", RecordingStart);
    started.insert("recordingStartUtc", "2026-01-01T00:00:00.100Z");

    QTest::newRow("start, mapped") << "video:coc:4" << mapped << QString() << placed << QString();
    QTest::newRow("end, mapped") << "video:coc:5" << mapped << QString() << atEnd << QString();
    QTest::newRow("end, no recording")
        << "video:coc:5" << notFound << QString() << nothing << QString();
    QTest::newRow("end, failed after the duration")
        << "video:coc:5" << ambiguous << QString() << found << QString();
    QTest::newRow("end, start kept, not mapped")
        << "video:coc:5" << startKept << QString() << started << QString();
    // The empty map is a filler: a row with an expected error returns before the recording is
    // compared.
    QTest::newRow("row deleted while open")
        << "video:coc:5" << mapped << "DELETE FROM ChainOfCustody WHERE ID=5;" << QVariantMap()
        << "Cannot read video lifecycle event 'video:coc:5': unknown SQLite error";
    QTest::newRow("row duplicated while open")
        << "video:coc:4" << mapped << ReviewArtifactCopy::withRowTwice("ChainOfCustody", "ID=4")
        << QVariantMap() << "Video lifecycle event 'video:coc:4' is not unique";
    QTest::newRow("table gone while open")
        << "video:coc:4" << mapped << "DROP TABLE ChainOfCustody;" << QVariantMap()
        << "Cannot read video lifecycle event 'video:coc:4': no such table: ChainOfCustody "
           "Unable to fetch row";
}

void TestTimelineEventDetails::videoDetails()
{
    QFETCH(QString, stableId);
    QFETCH(RecordingMapping, mapping);
    QFETCH(QString, after);
    QFETCH(QVariantMap, recording);
    QFETCH(QString, error);
    QString path;
    const auto timeline = openTimeline(AcquisitionDb, {}, after, mapping, &path);
    QVERIFY(timeline);
    const QVariantMap detail = timeline->detail(stableId);
    checkEventPart(detail, *timeline, stableId, error);
    if (QTest::currentTestFailed() || !error.isEmpty())
        return;
    // The custody row is found through the event's own row number, so this also confirms that the
    // event points to the right entry.
    const QJsonObject custody =
        sqliteRow(path, "ChainOfCustody", timeline->event(stableId)->cocEventId);
    QCOMPARE(rowDifferences(detail.value("chainOfCustody").toMap(), custody), QString());
    QCOMPARE(detail.value("description"), QVariant(custody.value("Event_Description").toString()));
    QCOMPARE(detail.value("desktopRecording").toMap(), recording);
    // The recording part is compared with the expected map and not with the detail's own copy, so
    // the nested record is checked independently.
    QCOMPARE(detail.value("record").toMap(),
             (QVariantMap{{"chainOfCustody", detail.value("chainOfCustody")},
                          {"desktopRecording", recording}}));
    checkFormatted(detail,
                   {{"chainOfCustody", formattedRow(custody)},
                    {"desktopRecording", QJsonObject::fromVariantMap(recording)}},
                   {});
    if (QTest::currentTestFailed())
        return;
    // The recording's values are repeated at the top level of the detail, four of them under other
    // names, such as videoAvailable for available. Both places must agree.
    for (const auto &[key, recordingKey] :
         QList<QPair<QString, QString>>{{"videoAvailable", "available"},
                                        {"videoError", "error"},
                                        {"recordingFilePath", "filePath"},
                                        {"recordingFileName", "fileName"},
                                        {"durationMs", "durationMs"},
                                        {"mappingQuality", "mappingQuality"},
                                        {"recordingStartUtcMs", "recordingStartUtcMs"},
                                        {"recordingStartUtc", "recordingStartUtc"},
                                        {"recordingEndUtcMs", "recordingEndUtcMs"},
                                        {"recordingEndUtc", "recordingEndUtc"},
                                        {"boundaryPositionMs", "boundaryPositionMs"}})
        QCOMPARE(detail.value(key), recording.value(recordingKey));
}

ENGINE_TEST_MAIN(TestTimelineEventDetails)
#include "tst_timelineeventdetails.moc"
