/*
 * Runs the timeline's readers against SQLite files and compares each result with expected text.
 * initTestCase builds one acquisition database and two recorded artifacts, keeps their paths in
 * m_originals and has their digests taken. Most rows then apply SQL statements to a fresh copy,
 * and readFile opens it, checks it and passes it to the reader under test. Events are flattened by
 * described() into one line each, so a row can state its result as plain strings. cleanupTestCase
 * compares the digests again, which makes it the check that reading left the originals alone. Two
 * tests stand apart: timestamps() parses plain strings, and markersCoverEveryTranslation() reads
 * the translation sources.
 */
#include "review/models/reviewartifactconnection.h"
#include "review/models/timelinedatabasevalidation.h"
#include "review/models/timelineeventsources.h"

#include "enginetestsupport.h"
#include "reviewacquisition.h"
#include "reviewartifactcopy.h"
#include "reviewartifactfolder.h"
#include "testfiles.h"
#include "timelineartifacts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

#include <functional>
#include <memory>

using Reader =
    std::function<bool(const QSqlDatabase &, const QString &, QList<TimelineEvent> *, QString *)>;

// The four readers of the timeline and the acquisition's bounds, over an acquisition
// database the real database layer wrote, artifacts the real cookie and TLS certificate
// recorders sealed, and copies the sqlite3 program changed. No reader changes a byte.
class TestTimelineEventSources : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void evidences_data();
    void evidences();
    void recordingMarkers_data();
    void recordingMarkers();
    void artifacts_data();
    void artifacts();
    void bounds_data();
    void bounds();
    void timestamps_data();
    void timestamps();
    void markersCoverEveryTranslation();

private:
    // Returns the path of a changed copy named after the current data row, or an empty string on
    // failure; callable only while a row is running.
    QString copy(const QString &kind, const QString &statements);
    // Beside the acquisition database, whose folder the evidence paths resolve in.
    QString acquisitionCopy(const QString &statements);
    // The current row's statements, lines and error over a copy of the acquisition database;
    // more lines follow every successful reading.
    void checkAcquisitionReader(const Reader &read, const QStringList &more);

    // Declared before m_acquisition, which works inside this folder: members are destroyed in
    // reverse order, so the folder goes last.
    QTemporaryDir m_data;
    std::unique_ptr<ReviewAcquisition> m_acquisition;
    ReviewArtifactFolder m_folder;
    TimelineArtifacts m_artifacts;
    // Path of each unchanged database by kind; rows derive their copies from these and must not
    // write to them.
    QHash<QString, QString> m_originals;
    // The file name addDownload chose for E6. initTestCase sets it before evidences_data() builds
    // rows from it.
    QString m_downloadName;
    // Expected line of evidence 6, which no row of evidences_data() changes and which therefore
    // ends every successful reading there.
    QString m_downloadLine;
};

namespace {

// The cookie and certificate kinds are more than map keys: artifacts() expects them as the event's
// source and as the first part of its stable ID, so their spelling must match the readers.
const QString AcquisitionDb = QStringLiteral("acquisition");
const QString Cookie = QStringLiteral("cookie");
const QString Certificate = QStringLiteral("certificate");
constexpr qint64 T0 = 1767225600000; // 2026-01-01T00:00:00Z

// Any kind other than the two artifacts falls through to the evidence reader.
Reader reader(const QString &kind)
{
    if (kind == Cookie)
        return readCookieEvents;
    if (kind == Certificate)
        return readCertificateEvents;
    return readEvidenceEvents;
}

struct Reading
{
    // Stays false when opening or the quick check fails, in which case the reader was not called.
    bool ok = false;
    QList<TimelineEvent> events;
    QString error;
};

// The file opened and checked as the timeline does, then read by read.
Reading readFile(const QString &path, const Reader &read)
{
    Reading reading;
    ReviewArtifactConnection connection;
    // Either step writes its message to the same error string, so a row sees the first failure
    // whether it came from opening, checking or reading.
    if (!openReadOnlyDatabase(path, QStringLiteral("TimelineSourcesTest"), &connection,
                              &reading.error)
        || !quickCheckDatabase(connection, path, &reading.error))
        return reading;
    reading.ok = read(connection.database(), path, &reading.events, &reading.error);
    // The events are held in the result by value, so the connection can go now; cleanupTestCase
    // expects no connection name to be left.
    connection.close();
    return reading;
}

// stableId, subtype, title, secondary, domainOrHost, iconKey, timestampUtc of each event.
QStringList described(const QList<TimelineEvent> &events)
{
    // An empty field still takes its place between two separators, so a missing host shows as two
    // blanks in the expected line.
    QStringList lines;
    for (const TimelineEvent &event : events)
        lines << QStringList{event.stableId,     event.subtype, event.title,       event.secondary,
                             event.domainOrHost, event.iconKey, event.timestampUtc}
                     .join(QLatin1String(" | "));
    return lines;
}

QString withPath(QString text, const QString &path)
{
    // Plain replacement leaves an empty expected error empty and keeps "%2" for artifacts() to
    // fill in.
    return text.replace(QLatin1String("%1"), path);
}

// The translations of the controller's messages in context "Quillon" of a .ts file, by
// source text; an unfinished one is empty, a vanished or obsolete one absent.
QHash<QString, QString> controllerTranslations(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Stays empty if the file cannot be opened or parsed; the caller then fails on the first
    // marker it looks up.
    QHash<QString, QString> translations;
    QXmlStreamReader xml(&file);
    // Context and source are remembered while reading on, since in a .ts file the name precedes
    // its messages and the source precedes its translation.
    QString context;
    QString source;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("name")) {
            context = xml.readElementText();
        } else if (xml.name() == QLatin1String("source")) {
            source = xml.readElementText();
        } else if (xml.name() == QLatin1String("translation") && context == "Quillon") {
            // The attributes must be taken before readElementText(), which moves the reader on to
            // the end tag.
            const QString type = xml.attributes().value("type").toString();
            const QString text = xml.readElementText();
            if (type != "vanished" && type != "obsolete")
                translations.insert(source, type == "unfinished" ? QString() : text);
        }
    }
    // A parse error discards what was gathered so far, so a half-read file cannot pass as a
    // complete one.
    return xml.hasError() ? QHash<QString, QString>() : translations;
}


} // namespace

QString TestTimelineEventSources::copy(const QString &kind, const QString &statements)
{
    // Blanks become underscores: the row "cookie twice" gives cookie_twice.sqlite. Tags within a
    // test must therefore differ by more than that.
    const QString name = QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_')
                         + QStringLiteral(".sqlite");
    return m_folder.copy(m_originals.value(kind), name, statements);
}

QString TestTimelineEventSources::acquisitionCopy(const QString &statements)
{
    // Without statements the original itself is read in place, which also puts it under the digest
    // comparison at the end.
    if (statements.isEmpty())
        return m_originals.value(AcquisitionDb);
    // The test function is part of the name, so equal tags in two tests get separate files: "no
    // row" in bounds() becomes bounds-no_row.sqlite.
    const QString target = m_acquisition->path(
        QString::fromLatin1(QTest::currentTestFunction()) + QLatin1Char('-')
        + QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_') + ".sqlite");
    return ReviewArtifactCopy::make(m_originals.value(AcquisitionDb), target, statements)
               ? target
               : QString();
}

void TestTimelineEventSources::checkAcquisitionReader(const Reader &read, const QStringList &more)
{
    QFETCH(QString, statements);
    QFETCH(QStringList, lines);
    QFETCH(QString, error);
    const QString path = acquisitionCopy(statements);
    QVERIFY(!path.isEmpty());
    const Reading reading = readFile(path, read);
    // Compared before the flag, so a failing row prints the reader's message and not just a false
    // that should be true.
    QCOMPARE(reading.error, withPath(error, path));
    // A reader must report success exactly when it leaves no error text.
    QCOMPARE(reading.ok, error.isEmpty());
    // The order counts: the row's own lines come first, then those shared by all rows. After an
    // expected failure the events are not looked at.
    if (reading.ok)
        QCOMPARE(described(reading.events), lines + more);
}

void TestTimelineEventSources::initTestCase()
{
    QVERIFY(m_data.isValid());
    QVERIFY(m_folder.isValid());
    m_acquisition = std::make_unique<ReviewAcquisition>(m_data.path(), QStringLiteral("C1"),
                                                        QStringLiteral("A1"));
    for (const auto &[id, name] : QList<QPair<QString, QString>>{{"E1", "shot.png"},
                                                                 {"E2", "page.html"},
                                                                 {"E3", "log.txt"},
                                                                 {"E4", "report.pdf"},
                                                                 {"E5", "a.zip"}})
        QVERIFY(!m_acquisition->addFile(id, name, name.toUtf8()).isEmpty());
    const QString download = m_acquisition->addDownload("E6", "report.pdf", "%PDF-1.7");
    QVERIFY(!download.isEmpty());
    // The table holds paths relative to the acquisition folder, like the literal "Evidences/..."
    // paths below.
    const QString downloadPath = QDir(m_acquisition->folder()).relativeFilePath(download);
    // These become evidence IDs 1 to 6. The Log, Report and Archive records are there to be left
    // out: the expected lines name only 1, 2 and 6. "Shop.Test" and "not a url" check that a host
    // is lower-cased and that a text without one gives an empty field.
    const QList<ReviewAcquisition::Record> records{
        {"E1", "Screenshot", {}, "Evidences/E1/shot.png", "https://Shop.Test/a", T0 + 10},
        {"E2", "PageSource", {}, "Evidences/E2/page.html", "not a url", T0 + 20},
        {"E3", "Log", {}, "Evidences/E3/log.txt", {}, T0 + 30},
        {"E4", "Report", {}, "Evidences/E4/report.pdf", {}, T0 + 40},
        {"E5", "Archive", {}, "Evidences/E5/a.zip", {}, T0 + 50},
        {"E6", "FileDownload", {}, downloadPath, "https://files.test/report.pdf", T0 + 60}};
    // The records have to go in before the custody events, because the marker rows address custody
    // IDs 7, 8 and 9 by number.
    for (const ReviewAcquisition::Record &record : records)
        m_acquisition->addRecord(record);
    // Chain-of-custody rows 7 to 9, after the records' own.
    m_acquisition->addCustodyEvent(T0 + 100, "Recording Started");
    // A row between the two markers that marks nothing; recordingMarkers_data() breaks its time to
    // show that it is not validated.
    m_acquisition->addCustodyEvent(T0 + 200, "Page loaded");
    m_acquisition->addCustodyEvent(T0 + 300, "Recording Ended");
    const QString database = m_acquisition->path(QStringLiteral("acquisition.db"));
    QVERIFY(m_acquisition->writeDatabase(database, {}));

    // The counts in artifacts_data() rest on these two visits: three cookie events and two
    // certificate observations. Another visit here would change them.
    QVERIFY(m_artifacts.record({{"https://a.localhost/", "alpha"},
                                {"https://b.localhost/", "beta"}}));

    m_originals = {{AcquisitionDb, database},
                   {Cookie, m_artifacts.cookiePath()},
                   {Certificate, m_artifacts.certificatePath()}};
    // Taken once all three databases are complete, since any later write would count as a change
    // in cleanupTestCase.
    m_folder.keepDigests(m_originals.values());
    // Named from its summary, not as stored.
    const QString stored = QFileInfo(download).fileName();
    m_downloadName = stored;
    // A link in E1's folder to the file of E6, used by the row that points evidence 1 at it.
    QVERIFY(QFile::link(download, m_acquisition->evidenceFolder("E1") + "/linked.pdf"));
    // The expected title file is the stored name without its suffix, then "-report.pdf": a file
    // stored as x.pdf shows as x-report.pdf. The time is T0 + 60 ms, hence .060Z.
    m_downloadLine = "evidence:6 | FileDownload | FileDownload | "
                     + stored.left(stored.lastIndexOf('.')) + "-report.pdf | files.test | "
                     + "download | 2026-01-01T00:00:00.060Z";
}

void TestTimelineEventSources::cleanupTestCase()
{
    // Joining the changed paths makes a failure name the files instead of giving a number.
    QCOMPARE(m_folder.changedOriginals().join(QLatin1String(", ")), QString());
    QCOMPARE(QSqlDatabase::connectionNames(), QStringList());
}

// Copies of the acquisition database; an empty error: the reader succeeds with the lines.
void TestTimelineEventSources::evidences_data()
{
    QTest::addColumn<QString>("statements");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("error");

    // T0 + 10 ms gives .010Z. The fields follow the order of described().
    const QString shot = "evidence:1 | Screenshot | Screenshot | shot.png | shop.test | "
                         "screenshot | 2026-01-01T00:00:00.010Z";
    const QString page = "evidence:2 | PageSource | PageSource | page.html |  | page-source | "
                         "2026-01-01T00:00:00.020Z";
    const QString invalid = "Evidence timeline in '%1' contains an invalid ID or UTC timestamp";
    QTest::newRow("as written") << QString() << QStringList{shot, page} << QString();
    // The type is matched exactly, so one trailing blank drops evidence 1 without an error.
    QTest::newRow("type with a trailing blank")
        << "UPDATE Evidence SET Type='Screenshot ' WHERE ID=1;" << QStringList{page} << QString();
    // One invalid row fails the whole reading; the other evidence is not returned as a partial
    // list.
    QTest::newRow("ID 0") << "UPDATE Evidence SET ID=0 WHERE ID=1;" << QStringList() << invalid;
    // The column holds milliseconds since the epoch, so even a well-formed ISO text is refused.
    QTest::newRow("ISO time")
        << "UPDATE Evidence SET TimeStamp_UTC='2026-01-01T00:00:00Z' WHERE ID=2;" << QStringList()
        << invalid;
    QTest::newRow("no time") << "UPDATE Evidence SET TimeStamp_UTC=NULL WHERE ID=2;"
                             << QStringList() << invalid;
    // A time before the epoch is valid: -1 ms is 23:59:59.999 on the last day of 1969. The event
    // still follows evidence 1, so the order is not by time. With the description empty the title
    // comes from the custody row, and with no file name the path is shown.
    QTest::newRow("negative time, custody title, no file name")
        << "UPDATE Evidence SET TimeStamp_UTC=-1, Description='', FileName='' WHERE ID=2;"
           "UPDATE ChainOfCustody SET Event_Description='Saved the source' WHERE ID=2;"
        << QStringList{shot, "evidence:2 | PageSource | Saved the source | "
                             "Evidences/E2/page.html |  | page-source | "
                             "1969-12-31T23:59:59.999Z"}
        << QString();
    // The last fallbacks: the title becomes the type, and the URL text is shown in place of the
    // path.
    QTest::newRow("no custody row, no description, no path")
        << "UPDATE Evidence SET Event_ID=NULL, Description='', FileName='', FilePath='' "
           "WHERE ID=2;"
        << QStringList{shot, "evidence:2 | PageSource | PageSource | not a url |  | "
                             "page-source | 2026-01-01T00:00:00.020Z"}
        << QString();
    // The path is shown as stored, without the naming a download gets from its target.
    QTest::newRow("a link to the download is not followed")
        << "UPDATE Evidence SET FilePath='Evidences/E1/linked.pdf', FileName='' WHERE ID=1;"
        << QStringList{QString(shot).replace("shot.png", "Evidences/E1/linked.pdf"), page}
        << QString();
    QTest::newRow("a path out of the folder")
        << "UPDATE Evidence SET FilePath='Evidences/E1/../E6/" + m_downloadName
               + "', FileName='' WHERE ID=1;"
        << QStringList{QString(shot).replace("shot.png", "Evidences/E1/../E6/" + m_downloadName),
                       page}
        << QString();
    // The subtype keeps the stored spelling and the icon follows the new type, while the title
    // stays as it was because it does not come from the type here.
    QTest::newRow("every shown type in stored case")
        << "UPDATE Evidence SET Type='autoScrollPageSourcePageShot' WHERE ID=2;"
        << QStringList{shot, "evidence:2 | autoScrollPageSourcePageShot | PageSource | "
                             "page.html |  | screenshot | 2026-01-01T00:00:00.020Z"}
        << QString();
    // The tail is QSqlError's text, the database's message followed by the driver's, so it depends
    // on the wording of SQLite and Qt.
    QTest::newRow("no Evidence table") << "DROP TABLE Evidence;" << QStringList()
                                       << "Cannot prepare evidence timeline query for '%1': "
                                          "no such table: Evidence Unable to execute statement";
}

void TestTimelineEventSources::evidences()
{
    checkAcquisitionReader(readEvidenceEvents, {m_downloadLine});
}

void TestTimelineEventSources::recordingMarkers_data()
{
    QTest::addColumn<QString>("statements");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("error");

    // Builds the expected line in the field order of described(). For event(7, "STARTED",
    // "Recording Started", T0 + 100) it starts with video:coc:7, has "Chain of custody #7" as
    // secondary and an empty host, and ends with video-start and a time of .100Z.
    const auto event = [](int id, const char *subtype, const QString &title, qint64 at) {
        const bool started = QByteArray(subtype) == "STARTED";
        return QStringList{
            QStringLiteral("video:coc:%1").arg(id),
            subtype,
            title,
            QStringLiteral("Chain of custody #%1").arg(id),
            QString(),
            started ? "video-start" : "video-end",
            QDateTime::fromMSecsSinceEpoch(at, Qt::UTC).toString("yyyy-MM-ddTHH:mm:ss.zzzZ")}
            .join(" | ");
    };
    const QString start = event(7, "STARTED", "Recording Started", T0 + 100);
    const QString end = event(9, "ENDED", "Recording Ended", T0 + 300);
    const QString invalid =
        "Video lifecycle timeline in '%1' contains an invalid COC ID or UTC timestamp";
    // The text goes into the SQL literal as it stands, so it must not contain a single quote or a
    // place marker such as %2.
    const auto describe = [](int id, const char *text) {
        return QStringLiteral("UPDATE ChainOfCustody SET Event_Description='%1' WHERE ID=%2;")
            .arg(QString::fromUtf8(text))
            .arg(id);
    };

    QTest::newRow("as written") << QString() << QStringList{start, end} << QString();
    // Case and outer blanks do not matter for the match, but the title keeps the stored text with
    // both.
    QTest::newRow("lower case with blanks")
        << describe(7, "  recording started ")
        << QStringList{event(7, "STARTED", "  recording started ", T0 + 100), end} << QString();
    // The whole text has to match; one that merely begins with a marker is no event.
    QTest::newRow("added words") << describe(7, "Recording Started again") << QStringList{end}
                                 << QString();
    QTest::newRow("German and Chinese")
        << describe(7, "Aufnahme gestartet") + describe(9, "录制已结束")
        << QStringList{event(7, "STARTED", "Aufnahme gestartet", T0 + 100),
                       event(9, "ENDED", "录制已结束", T0 + 300)}
        << QString();
    // Needs Unicode case folding: SQLite's built-in lower() changes ASCII letters only and would
    // leave Î and Ă as they are.
    QTest::newRow("Romanian in upper case")
        << describe(9, "ÎNREGISTRARE ÎNCHEIATĂ")
        << QStringList{start, event(9, "ENDED", "ÎNREGISTRARE ÎNCHEIATĂ", T0 + 300)} << QString();
    // An unknown text is skipped silently, which is why markersCoverEveryTranslation() checks the
    // shipped languages.
    QTest::newRow("a language without markers")
        << describe(7, "Nagrywanie rozpoczęte") << QStringList{end} << QString();
    QTest::newRow("no marker rows")
        << describe(7, "a") + describe(9, "b") << QStringList() << QString();
    // Zero is refused for a marker, whereas the evidence reader accepts even -1.
    QTest::newRow("a start at 0") << "UPDATE ChainOfCustody SET TimeStamp_UTC=0 WHERE ID=7;"
                                  << QStringList() << invalid;
    // Only rows recognised as markers have their time checked, so a bad time in row 8 does no
    // harm.
    QTest::newRow("a broken row that marks nothing")
        << "UPDATE ChainOfCustody SET TimeStamp_UTC='later' WHERE ID=8;" << QStringList{start, end}
        << QString();
    // Both rows now carry T0 + 100 and their texts are swapped. The end marker has the lower ID
    // and must come first, so a reader that put starts before ends would fail here.
    QTest::newRow("equal times by ID")
        << "UPDATE ChainOfCustody SET TimeStamp_UTC=" + QString::number(T0 + 100) + " WHERE ID=9;"
               + describe(7, "Recording Ended") + describe(9, "Recording Started")
        << QStringList{event(7, "ENDED", "Recording Ended", T0 + 100),
                       event(9, "STARTED", "Recording Started", T0 + 100)}
        << QString();
    // The primary key would refuse a second row 9, so the table is rebuilt without it before the
    // row is inserted again.
    QTest::newRow("duplicate identity")
        << ReviewArtifactCopy::rebuiltWithoutKey("ChainOfCustody")
               + "INSERT INTO ChainOfCustody SELECT * FROM ChainOfCustody WHERE ID=9;"
        << QStringList() << "Video lifecycle timeline in '%1' contains duplicate COC identity '9'";
    // SQLite ignores case in column names, but the reader's check of the columns does not.
    QTest::newRow("description column in another case")
        << "ALTER TABLE ChainOfCustody RENAME COLUMN Event_Description TO event_description;"
        << QStringList() << "ChainOfCustody lacks the columns required for video lifecycle events";
    QTest::newRow("no time column")
        << "ALTER TABLE ChainOfCustody DROP COLUMN TimeStamp_UTC;" << QStringList()
        << "ChainOfCustody lacks the columns required for video lifecycle events";
}

void TestTimelineEventSources::recordingMarkers()
{
    checkAcquisitionReader(readVideoLifecycleEvents, {});
}

// The first record of the kind, changed; its line (stable id left out) or the error.
void TestTimelineEventSources::artifacts_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("statements");
    // The number of events expected on success. An empty line means that only the count and the
    // identities are checked.
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("error");

    // Picks the record with the lowest rowid of its type. The closing semicolon is included, so
    // this has to end a statement.
    const QString firstCookie = "WHERE rowid=(SELECT min(rowid) FROM timeline_records "
                                "WHERE record_type='SEMANTIC_COOKIE_EVENT');";
    const QString firstCertificate = "WHERE rowid=(SELECT min(rowid) FROM timeline_records "
                                     "WHERE record_type='TLS_CERTIFICATE_OBSERVATION');";
    const auto cookie = [&](const QString &set) {
        return "UPDATE timeline_records SET " + set + ' ' + firstCookie;
    };
    // The fixed time comes first so that a row can override it: when an UPDATE assigns a column
    // twice, SQLite uses the rightmost value. "certificate without offset" relies on this.
    const auto certificate = [&](const QString &set) {
        return "UPDATE timeline_records SET observed_at_utc='2026-01-01T00:00:00Z', " + set + ' '
               + firstCertificate;
    };
    const QString badCookie = "Cookie timeline '%1' contains an invalid identity or UTC timestamp";
    const QString badCertificate =
        "TLS certificate timeline '%1' contains an invalid identity or UTC timestamp";

    // 12:00 at +02:00 is 10:00 UTC. The secondary text joins domain, path and cause; the next two
    // rows show that empty parts leave no stray separator.
    QTest::newRow("cookie at +02:00, every part")
        << Cookie
        << cookie("observed_at_utc='2024-05-01T12:00:00+02:00', cookie_name='sid', "
                  "cookie_domain='Shop.test', cookie_path='/', chromium_change_cause='EXPLICIT'")
        << 3 << "sid | Shop.test · / · EXPLICIT | Shop.test | cookie | 2024-05-01T10:00:00.000Z"
        << QString();
    QTest::newRow("cookie in Z, nothing to name")
        << Cookie
        << cookie("observed_at_utc='2024-05-01T10:00:00Z', cookie_name='', cookie_domain='', "
                  "cookie_path='', chromium_change_cause=''")
        << 3 << "Cookie |  |  | cookie | 2024-05-01T10:00:00.000Z" << QString();
    QTest::newRow("cookie with domain and cause")
        << Cookie
        << cookie("observed_at_utc='2024-05-01T10:00:00.250Z', cookie_name='', "
                  "cookie_domain='shop.test', cookie_path='', chromium_change_cause='OVERWRITE'")
        << 3 << "Cookie | shop.test · OVERWRITE | shop.test | cookie | 2024-05-01T10:00:00.250Z"
        << QString();
    QTest::newRow("cookie without offset")
        << Cookie << cookie("observed_at_utc='2024-05-01T10:00:00'") << 0 << QString()
        << badCookie;
    // The run ID is part of the stable ID, so without it the record has no identity and the
    // reading fails.
    QTest::newRow("cookie with an empty run id")
        << Cookie << cookie("run_id=''") << 0 << QString() << badCookie;
    // A record of another type is left out without an error, so three events become two.
    QTest::newRow("cookie of another record type")
        << Cookie << cookie("record_type='COOKIE_SNAPSHOT'") << 2 << QString() << QString();
    // The key has to go before the record can be stored twice. The duplicate is still expected to
    // be found with the view cookie_events dropped, so the reader cannot depend on that view.
    QTest::newRow("cookie twice")
        << Cookie
        << "DROP VIEW cookie_events;" + ReviewArtifactCopy::rebuiltWithoutKey("timeline_records")
               + "INSERT INTO timeline_records SELECT * FROM timeline_records " + firstCookie
        << 0 << QString() << "Cookie timeline '%1' contains duplicate identity '%2'";

    // Port 0 is a value and is shown; a NULL port, as in the next row, is left out.
    QTest::newRow("certificate at port 0")
        << Certificate
        << certificate("host='a.localhost', port=0, tls_protocol='TLS 1.3', "
                       "leaf_subject='CN=a', certificate_has_error=1")
        << 2
        << "a.localhost | 0 · TLS 1.3 · CN=a | a.localhost | certificate-error | "
           "2026-01-01T00:00:00.000Z"
        << QString();
    // The host is taken from the URL and lower-cased, but the URL's 8443 does not stand in for the
    // missing port.
    QTest::newRow("certificate without port, host from the URL")
        << Certificate
        << certificate("host=NULL, url='https://UPPER.Localhost:8443/x', port=NULL, "
                       "tls_protocol='', leaf_subject='CN=a', certificate_has_error=0")
        << 2
        << "upper.localhost | CN=a | upper.localhost | certificate | "
           "2026-01-01T00:00:00.000Z"
        << QString();
    QTest::newRow("certificate with nothing to name")
        << Certificate
        << certificate("host='', url='no url', port=NULL, tls_protocol='', leaf_subject=''") << 2
        << "TLS certificate |  |  | certificate | 2026-01-01T00:00:00.000Z" << QString();
    QTest::newRow("certificate without offset")
        << Certificate << certificate("observed_at_utc='2026-01-01T00:00:00'") << 0 << QString()
        << badCertificate;
    QTest::newRow("certificate of another record type")
        << Certificate << certificate("record_type='SEMANTIC_COOKIE_EVENT'") << 1 << QString()
        << QString();
    QTest::newRow("certificate twice")
        << Certificate
        << "DROP VIEW certificate_events;"
               + ReviewArtifactCopy::rebuiltWithoutKey("timeline_records")
               + "INSERT INTO timeline_records SELECT * FROM timeline_records " + firstCertificate
        << 0 << QString() << "TLS certificate timeline '%1' contains duplicate identity '%2'";
}

void TestTimelineEventSources::artifacts()
{
    QFETCH(QString, kind);
    QFETCH(QString, statements);
    QFETCH(int, count);
    QFETCH(QString, line);
    QFETCH(QString, error);
    // Read again for each row, because its first stable ID is what the duplicate error names and
    // what the changed record must keep.
    const Reading original = readFile(m_originals.value(kind), reader(kind));
    QVERIFY2(original.ok, qPrintable(original.error));
    QVERIFY(!original.events.isEmpty());
    const QString path = copy(kind, statements);
    QVERIFY(!path.isEmpty());
    const Reading reading = readFile(path, reader(kind));
    // Relies on the changed record, the one with the lowest rowid, being the reader's first event.
    QCOMPARE(reading.error, withPath(error, path).replace("%2", original.events.first().stableId));
    QCOMPARE(reading.ok, error.isEmpty());
    if (!reading.ok)
        return;
    QCOMPARE(reading.events.size(), count);
    QSet<QString> ids;
    for (const TimelineEvent &event : reading.events) {
        QCOMPARE(event.source, kind);
        // The identity is kind, run and sequence joined by colons, so sequence 4 of run r gives
        // cookie:r:4.
        QCOMPARE(event.stableId,
                 QStringLiteral("%1:%2:%3").arg(kind, event.runId).arg(event.sequence));
        ids.insert(event.stableId);
    }
    // As many different IDs as events means that no two events share one.
    QCOMPARE(ids.size(), count);
    if (line.isEmpty())
        return;
    // Changing names, hosts or times must not change the identity of a record.
    QCOMPARE(reading.events.first().stableId, original.events.first().stableId);
    // Sections count from 0, so starting at 2 drops the stable ID and also the subtype, which no
    // row here checks.
    QCOMPARE(described(reading.events.mid(0, 1)).first().section(" | ", 2), line);
}

void TestTimelineEventSources::bounds_data()
{
    QTest::addColumn<QString>("statements");
    QTest::addColumn<qint64>("start");
    QTest::addColumn<qint64>("end");
    // Takes one or more value tuples and replaces all rows of the table with them.
    const auto meta = [](const QString &rows) {
        return "DELETE FROM AcquisitionMeta; INSERT INTO AcquisitionMeta "
               "(AcquisitionID, CreationTime, ClosureTime) VALUES "
               + rows + ';';
    };
    QTest::newRow("in order") << meta("('A1', 1000, 2000)") << qint64(1000) << qint64(2000);
    // Bounds stored the wrong way round come back in ascending order.
    QTest::newRow("reversed") << meta("('A1', 2000, 1000)") << qint64(1000) << qint64(2000);
    // A closure of 0 means there is no end, so it is not swapped with the start although it is
    // smaller.
    QTest::newRow("closure 0") << meta("('A1', 2000, 0)") << qint64(2000) << qint64(0);
    QTest::newRow("closure not a number")
        << meta("('A1', 2000, 'soon')") << qint64(2000) << qint64(0);
    // The second row would widen the range to 1 and is ignored.
    QTest::newRow("first row counts")
        << meta("('A1', 5, 6), ('A2', 1, 2)") << qint64(5) << qint64(6);
    QTest::newRow("no row") << "DELETE FROM AcquisitionMeta;" << qint64(0) << qint64(0);
    QTest::newRow("no table") << "DROP TABLE AcquisitionMeta;" << qint64(0) << qint64(0);
    // Without the closure column the start is lost too: both bounds are 0, not just the end.
    QTest::newRow("no closure column")
        << "ALTER TABLE AcquisitionMeta RENAME COLUMN ClosureTime TO closed;" << qint64(0)
        << qint64(0);
}

void TestTimelineEventSources::bounds()
{
    QFETCH(QString, statements);
    QFETCH(qint64, start);
    QFETCH(qint64, end);
    const QString path = acquisitionCopy(statements);
    QVERIFY(!path.isEmpty());
    // Starting from -1, a value no row expects, shows that both outputs are written even when the
    // table is absent.
    qint64 gotStart = -1;
    qint64 gotEnd = -1;
    // Adapts the bounds reader, which reports no error, to the common signature. With a constant
    // true, the result tells only whether the file could be opened and checked.
    const Reading reading = readFile(path, [&](const QSqlDatabase &database, const QString &,
                                               QList<TimelineEvent> *, QString *) {
        readAcquisitionBounds(database, &gotStart, &gotEnd);
        return true;
    });
    QVERIFY2(reading.ok, qPrintable(reading.error));
    QCOMPARE(gotStart, start);
    QCOMPARE(gotEnd, end);
}

void TestTimelineEventSources::timestamps_data()
{
    QTest::addColumn<QString>("text");
    // An empty value means that the text must be refused.
    QTest::addColumn<QString>("utc");
    QTest::newRow("offset") << "2024-05-01T12:00:00+02:00"
                            << "2024-05-01T10:00:00.000Z";
    QTest::newRow("Z") << "2024-05-01T10:00:00Z"
                       << "2024-05-01T10:00:00.000Z";
    // 05:30 at -04:30 is 10:00 UTC; the offset is subtracted and the milliseconds are kept.
    QTest::newRow("milliseconds, negative offset") << "2024-05-01T05:30:00.125-04:30"
                                                   << "2024-05-01T10:00:00.125Z";
    QTest::newRow("as the recorders write") << "2024-05-01T10:00:00.125Z"
                                            << "2024-05-01T10:00:00.125Z";
    QTest::newRow("before the epoch") << "1969-12-31T23:59:59.999Z"
                                      << "1969-12-31T23:59:59.999Z";
    QTest::newRow("a leap day") << "2024-02-29T23:59:59.999Z"
                                << "2024-02-29T23:59:59.999Z";
    QTest::newRow("no such day") << "2023-02-29T10:00:00.000Z" << QString();
    QTest::newRow("no such minute") << "2024-05-01T10:60:00.000Z" << QString();
    // In ASCII "x" lies above the digits and the quote in the next row below them, so the two rows
    // try both ends of a digit check.
    QTest::newRow("a letter among the digits") << "2024-05-0xT10:00:00.000Z" << QString();
    QTest::newRow("a quote for the year's first digit")
        << "\"024-05-01T10:00:00.125Z" << QString();
    // A time without an offset is refused, not taken as the local time of the machine.
    QTest::newRow("local time") << "2024-05-01T10:00:00" << QString();
    QTest::newRow("a date only") << "2024-05-01" << QString();
    QTest::newRow("not a time") << "yesterday" << QString();
    QTest::newRow("empty") << QString() << QString();
}

void TestTimelineEventSources::timestamps()
{
    QFETCH(QString, text);
    QFETCH(QString, utc);
    // Values that no row expects, so a successful parse that left either output unwritten would be
    // noticed.
    qint64 utcMs = -7;
    QString utcText = QStringLiteral("untouched");
    QCOMPARE(parseUtcTimestamp(text, &utcMs, &utcText), !utc.isEmpty());
    if (utc.isEmpty())
        return;
    QCOMPARE(utcText, utc);
    // The number is checked against Qt's own parsing of the expected text; the row before the
    // epoch gives -1.
    QCOMPARE(utcMs, QDateTime::fromString(utc, Qt::ISODateWithMs).toMSecsSinceEpoch());
}

// The controller records the marker texts in the interface language: every shipped
// translation must be one the timeline knows, or that language's recording would vanish
// from the review. An unfinished one records the English text.
void TestTimelineEventSources::markersCoverEveryTranslation()
{
    const QFileInfoList files =
        QDir(QStringLiteral(TRANSLATIONS_DIR)).entryInfoList({"browser_*.ts"}, QDir::Files);
    // A wrong folder would give an empty list and the loop below would pass without checking
    // anything.
    QVERIFY(files.size() > 1);
    // The known sets hold case-folded texts, so each lookup below has to fold its text first.
    const QList<QPair<QString, QSet<QString>>> markers{
        {"Recording Started", recordingStartedMarkers()},
        {"Recording Ended", recordingEndedMarkers()}};
    for (const QFileInfo &file : files) {
        const QHash<QString, QString> translations = controllerTranslations(file.filePath());
        for (const auto &[source, known] : markers) {
            QVERIFY2(known.contains(source.toCaseFolded()), qPrintable(source));
            // Also catches a file that could not be read, since its map is empty.
            QVERIFY2(translations.contains(source), qPrintable(file.fileName() + ": " + source));
            const QString translation = translations.value(source);
            // An empty translation passes because the English text is recorded instead, and that
            // was checked above. Others are trimmed and folded, in line with the blanks and case
            // the marker reader tolerates.
            QVERIFY2(translation.isEmpty() || known.contains(translation.trimmed().toCaseFolded()),
                     qPrintable(file.fileName() + ": " + translation));
        }
    }
}

// The class has Q_OBJECT and is defined in a .cpp, so the .moc include after this line has to stay
// for its meta-object code to be built.
ENGINE_TEST_MAIN(TestTimelineEventSources)
#include "tst_timelineeventsources.moc"
