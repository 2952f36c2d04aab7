/*
 * Checks how PersistedEvidenceReader turns the rows of a SQLite acquisition database, and summary
 * files kept beside or packed with the evidence, into the details, preview, investigator and
 * mobile flag of a PersistedEvidence. One Storage serves the whole run, while init() and cleanup()
 * give every data row a new database file through the connection named "writer". Most tests insert
 * rows through addEvidence() and exec(), call read() on the same file with that connection still
 * open, and compare whole JSON objects, so an extra key fails as surely as a missing one. The two
 * path helpers are tested on plain strings.
 */
#include "archive/bit7zwrapper.h"
#include "evidencereport/persistedevidencereader.h"
#include "session/sessioninfo.h"
#include "session/storage.h"

#include "logcapture.h"

#include <QBuffer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The session and the inserted rows must share these three ids. Ids that stand for other evidence
// differ only in their last digits, for example 530999 or 530124 against 530123, so a loose match
// would show up.
const QString EvidenceId = QStringLiteral("E-20261121-101530123UTC");
const QString CaseId = QStringLiteral("C-20261121-101530123UTC");
const QString AcquisitionId = QStringLiteral("A-20261121-101530123UTC");
// Includes the second set of browser columns (Page_Title2, URL2, UA2) and Image.
// olderSchemaGivesSingleBrowser() builds the table without them.
const QString FullColumns = QStringLiteral(
    "ID INTEGER PRIMARY KEY, Evidence_ID TEXT, Acquisition_ID TEXT, Case_ID TEXT, Type TEXT, "
    "Parent_Type TEXT, Page_Title TEXT, URL TEXT, UA TEXT, Page_Title2 TEXT, URL2 TEXT, "
    "UA2 TEXT, FileName TEXT, FilePath TEXT, SHA2_256 TEXT, Image BLOB");

// The QBuffer writes straight into bytes, so the array holds the complete PNG once save() returns.
QByteArray png(const int width, const int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::green);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The summary holds more than a report may show: the archive password appears in no expected
// object, so the exact comparison in downloadMediaFields() fails if it ever reaches the details.
QJsonObject summary(const QString &fileName, const QString &secureName)
{
    return {{"File information",
             QJsonObject{{"File Name", fileName},
                         {"Original File Name", "C:\\dl\\my.clip.mp4"},
                         {"Secure Archive Name", secureName},
                         {"Archive Password", "secret"}}},
            {"Web Information", QJsonObject{{"Video URL", "https://video.invalid/p"}}},
            {"YT-DLP Information", QJsonObject{{"Metadata", QJsonObject{{"Title", "Clip"}}}}}};
}

void writeJson(const QString &path, const QJsonObject &object)
{
    // QFile::open() does not create missing folders, and callers pass nested paths such as
    // "v/clip.mp4-summary.json".
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(object).toJson());
}

// Packs the payload's summary into the evidence archive, as after closing.
void packSummary(const QString &acquisition, const QString &relative, const QJsonObject &object)
{
    // The temporary folder vanishes when this function returns, so the archive has to be finished
    // before then. The summary keeps its path below the evidence folder, while the archive itself
    // lies next to that folder, as "Evidences/<id>-archive.zip".
    QTemporaryDir content;
    writeJson(content.filePath(relative + "-summary.json"), object);
    Bit7zWrapper wrapper{QString()};
    QVERIFY(wrapper.compressDirectory(
        content.path(), acquisition + "/Evidences/" + EvidenceId + "-archive.zip", QString(),
        {}));
}

} // namespace

class TestPersistedEvidenceReader : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void readsEvidenceInOneSnapshot();
    void acquisitionMetadata_data();
    void acquisitionMetadata();
    void olderSchemaGivesSingleBrowser();
    void missingDatabaseGivesEmptyRecord();
    void downloadMediaFields_data();
    void downloadMediaFields();
    void safeFileName_data();
    void safeFileName();
    void evidenceRelativePath_data();
    void evidenceRelativePath();

private:
    void exec(const QString &sql, const QVariantList &values = {});
    void addEvidence(const QString &type, const QVariantMap &fields,
                     const QString &id = EvidenceId);

    // Declared first, so among the members it is destroyed last, and the folder is removed after
    // the database handle is gone.
    QTemporaryDir m_dir;
    SessionInfo m_session{QStringLiteral("1"), QString()};
    Storage *m_storage = nullptr;
    QSqlDatabase m_db;
};

void TestPersistedEvidenceReader::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // The ids are set before Storage receives the session, so anything it derives from them on
    // construction sees the final values.
    m_session.setCaseId(CaseId);
    m_session.setAcquisitionId(AcquisitionId);
    m_session.setEvidenceId(EvidenceId);
    m_storage = new Storage(&m_session, m_dir.filePath("data"), true, this);
}

void TestPersistedEvidenceReader::init()
{
    // Without this the CREATE TABLE statements below would fail on the tables of the preceding
    // test. On the first run there may be nothing to remove, so the result is ignored.
    QFile::remove(m_storage->AcquisitionDbFile());
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("writer"));
    m_db.setDatabaseName(m_storage->AcquisitionDbFile());
    QVERIFY(m_db.open());
    exec(QStringLiteral("CREATE TABLE Evidence (%1)").arg(FullColumns));
    // There is no key on AcquisitionID, so one acquisition can have several rows. The operator and
    // type tests depend on that.
    exec(QStringLiteral("CREATE TABLE AcquisitionMeta (AcquisitionID TEXT, Operator TEXT, "
                        "Type TEXT)"));
    exec(QStringLiteral("CREATE TABLE EvidenceMeta (Evidence_ID TEXT PRIMARY KEY, Comment TEXT)"));
}

void TestPersistedEvidenceReader::cleanup()
{
    m_db.close();
    // The member must let go of the connection first, because removeDatabase() warns and leaves
    // queries broken while a QSqlDatabase handle still refers to the name.
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("writer"));
}

// Values are bound by position, which lets image blobs and backslashes go in without quoting. A
// failed QVERIFY2 leaves only this helper: the failure is recorded, but the calling test carries
// on with its next statement.
void TestPersistedEvidenceReader::exec(const QString &sql, const QVariantList &values)
{
    QSqlQuery query(m_db);
    QVERIFY2(query.prepare(sql), qPrintable(query.lastError().text()));
    for (const QVariant &value : values)
        query.addBindValue(value);
    QVERIFY2(query.exec(), qPrintable(query.lastError().text()));
}

void TestPersistedEvidenceReader::addEvidence(const QString &type, const QVariantMap &fields,
                                              const QString &id)
{
    // Names and values grow in step, so each "?" meets its own column: one extra field gives five
    // names, five marks and five values. Columns not named stay NULL, and SQLite numbers ID itself
    // in the order of insertion.
    QStringList names{"Evidence_ID", "Acquisition_ID", "Case_ID", "Type"};
    QVariantList values{id, AcquisitionId, CaseId, type};
    for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
        names << it.key();
        values << it.value();
    }
    exec(QStringLiteral("INSERT INTO Evidence (%1) VALUES (%2)")
             .arg(names.join(", "), QStringList(names.size(), "?").join(", ")),
         values);
}

void TestPersistedEvidenceReader::readsEvidenceInOneSnapshot()
{
    // This blob cannot be decoded as an image. It comes before the real screenshot, so the reader
    // has to get past it to deliver a preview.
    addEvidence("Screenshot", {{"Image", QByteArray("not an image")}});
    // The left side has no user agent and the right side no title. The expected objects leave
    // those keys out instead of holding empty strings.
    addEvidence("archive", {{"Page_Title", "L"}, {"URL", "https://l.invalid"},
                            {"URL2", "https://r.invalid"}, {"UA2", "R-UA"}});
    addEvidence("Screenshot", {{"Image", png(4000, 1000)}});
    addEvidence("FileDownloadAsPartOfEvidence",
                {{"FileName", "folder\\clip.mp4"}, {"SHA2_256", "s1"}});
    // ".." yields no usable file name, yet the download is still listed with its hash alone. The
    // next row belongs to another evidence id and must not appear.
    addEvidence("FileDownloadAsPartOfEvidence", {{"FileName", ".."}, {"SHA2_256", "s2"}});
    addEvidence("FileDownloadAsPartOfEvidence", {{"FileName", "other.txt"}},
                QStringLiteral("E-20261121-101530999UTC"));
    // The comment is stored under the lower-case id and must still be found, so this look-up
    // ignores case.
    exec("INSERT INTO EvidenceMeta VALUES (?, ?)", {EvidenceId.toLower(), "a comment"});
    exec("INSERT INTO AcquisitionMeta VALUES (?, ?, ?)", {AcquisitionId, "Ann", "1"});
    // A blank operator does not count as a second name, so "Ann" remains the only investigator.
    // Both rows carry type "1", which makes the acquisition mobile.
    exec("INSERT INTO AcquisitionMeta VALUES (?, ?, ?)", {AcquisitionId, "  ", "1"});
    const PersistedEvidence evidence = PersistedEvidenceReader::read(
        m_storage, &m_session, Enums::EvidenceType::Screenshot);
    const QJsonObject expected{
        {"left", QJsonObject{{"title", "L"}, {"url", "https://l.invalid"}}},
        {"right", QJsonObject{{"url", "https://r.invalid"}, {"userAgent", "R-UA"}}},
        {"comment", "a comment"},
        {"downloads", QJsonArray{QJsonObject{{"fileName", "clip.mp4"}, {"sha256", "s1"}},
                                 QJsonObject{{"sha256", "s2"}}}}};
    QCOMPARE(evidence.details, expected);
    QCOMPARE(evidence.investigator, QStringLiteral("Ann"));
    QVERIFY(evidence.mobileAcquisition);
    // The 4000 x 1000 image is scaled by 0.4 to 1600 x 400, which keeps the 4:1 ratio.
    QCOMPARE(evidence.preview.size(), QSize(1600, 400));
}

void TestPersistedEvidenceReader::acquisitionMetadata_data()
{
    QTest::addColumn<QStringList>("operators");
    QTest::addColumn<QStringList>("types");
    QTest::addColumn<QString>("investigator");
    QTest::addColumn<bool>("mobile");
    // "Ann" and "ann" count as different names, and with two names none is reported. The types "1"
    // and "0" disagree as well, which gives false for mobile.
    QTest::newRow("case conflict") << QStringList{"Ann", "ann"} << QStringList{"1", "0"}
                                   << QString() << false;
    QTest::newRow("one name") << QStringList{"Bob", "Bob"} << QStringList{"0", "0"} << "Bob"
                              << false;
    QTest::newRow("no rows") << QStringList{} << QStringList{} << QString() << false;
}

void TestPersistedEvidenceReader::acquisitionMetadata()
{
    QFETCH(QStringList, operators);
    QFETCH(QStringList, types);
    QFETCH(QString, investigator);
    QFETCH(bool, mobile);
    // The row type is in upper case and still matches Screenshot. Only the first browser's URL is
    // filled, so "url" is expected at the top level and not under "left".
    addEvidence("SCREENSHOT", {{"URL", "https://one.invalid"}});
    // operators and types are parallel lists, so a data row must give both the same length or
    // types.at(i) runs out of range.
    for (int i = 0; i < operators.size(); ++i)
        exec("INSERT INTO AcquisitionMeta VALUES (?, ?, ?)",
             {AcquisitionId, operators.at(i), types.at(i)});
    const PersistedEvidence evidence = PersistedEvidenceReader::read(
        m_storage, &m_session, Enums::EvidenceType::Screenshot);
    QCOMPARE(evidence.investigator, investigator);
    QCOMPARE(evidence.mobileAcquisition, mobile);
    QCOMPARE(evidence.details.value("url").toString(), QStringLiteral("https://one.invalid"));
}

void TestPersistedEvidenceReader::olderSchemaGivesSingleBrowser()
{
    // The table is replaced by one without the second browser, file and Image columns. The reader
    // must still return the URL and user agent, with a null preview.
    exec("DROP TABLE Evidence");
    exec("CREATE TABLE Evidence (ID INTEGER PRIMARY KEY, Evidence_ID TEXT, "
         "Acquisition_ID TEXT, Case_ID TEXT, Type TEXT, URL TEXT, UA TEXT)");
    addEvidence("pageshot", {{"URL", "https://old.invalid"}, {"UA", "Old"}});
    const PersistedEvidence evidence =
        PersistedEvidenceReader::read(m_storage, &m_session, Enums::EvidenceType::Pageshot);
    const QJsonObject expected{{"url", "https://old.invalid"}, {"userAgent", "Old"}};
    QCOMPARE(evidence.details, expected);
    QVERIFY(evidence.preview.isNull());
}

void TestPersistedEvidenceReader::missingDatabaseGivesEmptyRecord()
{
    // The writer connection is closed by hand before the file is deleted, since Windows refuses to
    // remove an open file.
    cleanup();
    QVERIFY(QFile::remove(m_storage->AcquisitionDbFile()));
    LogCapture log;
    const PersistedEvidence evidence =
        PersistedEvidenceReader::read(m_storage, &m_session, Enums::EvidenceType::Screenshot);
    QVERIFY(evidence.details.isEmpty());
    // A missing database counts as an ordinary case: the record is empty and nothing is logged
    // under this text. The capture has to exist before read() runs to see its messages.
    QVERIFY(log.messagesContaining("Local evidence report").isEmpty());
    QVERIFY(PersistedEvidenceReader::read(nullptr, &m_session, Enums::EvidenceType::Screenshot)
                .details.isEmpty());
    // Reopens the database and the "writer" connection, so the cleanup() that Qt Test runs after
    // this function finds the state it expects.
    init();
}

void TestPersistedEvidenceReader::downloadMediaFields_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("rowType");
    QTest::addColumn<QString>("parentType");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("storedPath");
    QTest::addColumn<bool>("packed");
    QTest::addColumn<QJsonObject>("summary");
    QTest::addColumn<QJsonObject>("expected");
    const QString folder = "Evidences/" + EvidenceId + "/";
    const int video = int(Enums::EvidenceType::Video);
    const int download = int(Enums::EvidenceType::FileDownload);
    const QString part = "FileDownloadAsPartOfEvidence";
    const QJsonObject videoEntry{{"fileName", "clip.mp4"}, {"sha256", "h"},
                                 {"videoUrl", "https://video.invalid/p"}, {"videoTitle", "Clip"}};
    // The evidence type Video is enough to add the video fields here. The next row has type
    // Screenshot and gets them through its parent type "video", with the summary read from the
    // archive.
    QTest::newRow("loose video") << video << part << "" << "clip.mp4" << folder + "v/clip.mp4"
                                 << false << summary("clip.mp4", "") << videoEntry;
    QTest::newRow("packed video") << int(Enums::EvidenceType::Screenshot) << part << "video"
                                  << "clip.mp4" << folder + "v/clip.mp4" << true
                                  << summary("clip.mp4", "") << videoEntry;
    // The original name is shown because the row type is "FileDownload" and the summary's secure
    // archive name equals the stored file name.
    QTest::newRow("secure archive")
        << download << "FileDownload" << "" << "a.7z" << folder + "a.7z" << false
        << summary("a.7z", "a.7z")
        << QJsonObject{{"fileName", "a.7z"}, {"sha256", "h"},
                       {"originalFileName", "C:\\dl\\my.clip.mp4"},
                       {"secureArchiveName", "a.7z"}};
    // Same file and same summary as the row above, but the row type marks a part of other
    // evidence, so the archive fields stay out.
    QTest::newRow("part of evidence, no archive look-up")
        << download << part << "" << "a.7z" << folder + "a.7z" << false
        << summary("a.7z", "a.7z") << QJsonObject{{"fileName", "a.7z"}, {"sha256", "h"}};
    QTest::newRow("no metadata") << video << part << "" << "clip.mp4" << folder + "clip.mp4"
                                 << false << QJsonObject()
                                 << QJsonObject{{"fileName", "clip.mp4"}, {"sha256", "h"}};
    // A summary does exist at this path, but in the folder of another evidence id, so it must be
    // ignored and only the name and hash remain.
    QTest::newRow("other folder")
        << video << part << "" << "clip.mp4" << "Evidences/E-20261121-101530124UTC/clip.mp4"
        << false << summary("clip.mp4", "") << QJsonObject{{"fileName", "clip.mp4"},
                                                           {"sha256", "h"}};
}

void TestPersistedEvidenceReader::downloadMediaFields()
{
    QFETCH(int, type);
    QFETCH(QString, rowType);
    QFETCH(QString, parentType);
    QFETCH(QString, fileName);
    QFETCH(QString, storedPath);
    QFETCH(bool, packed);
    QFETCH(QJsonObject, summary);
    QFETCH(QJsonObject, expected);
    const QString acquisition = m_storage->AcquisitionDirecotry();
    // All data rows use the same evidence id, so a summary or archive left by one row would be
    // picked up by the next.
    QDir(acquisition + "/Evidences").removeRecursively();
    const QString prefix = "Evidences/" + EvidenceId + "/";
    // The archive stores paths relative to the evidence folder: "Evidences/<id>/v/clip.mp4"
    // becomes "v/clip.mp4". This works only if a packed row's stored path starts with the prefix.
    if (!summary.isEmpty() && packed)
        packSummary(acquisition, storedPath.mid(prefix.size()), summary);
    else if (!summary.isEmpty())
        writeJson(acquisition + "/" + storedPath + "-summary.json", summary);
    addEvidence(rowType, {{"Parent_Type", parentType}, {"FileName", fileName},
                          {"FilePath", storedPath}, {"SHA2_256", "h"}});
    const PersistedEvidence evidence = PersistedEvidenceReader::read(
        m_storage, &m_session, Enums::EvidenceType(type));
    QCOMPARE(evidence.details.value("downloads").toArray(), QJsonArray{expected});
    QDir(acquisition + "/Evidences").removeRecursively();
}

void TestPersistedEvidenceReader::safeFileName_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shown");
    QTest::newRow("plain") << "a.txt" << "a.txt";
    QTest::newRow("backslashes") << "x\\y\\b.pdf" << "b.pdf";
    // The name is taken after the last separator, which leaves "..", and that is refused. A drive
    // prefix is refused as a whole, not trimmed to "file.txt".
    QTest::newRow("dots") << "dir/.." << "";
    QTest::newRow("drive") << "C:file.txt" << "";
}

void TestPersistedEvidenceReader::safeFileName()
{
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    QCOMPARE(PersistedEvidenceReader::safeFileName(stored), shown);
}

void TestPersistedEvidenceReader::evidenceRelativePath_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("local");
    const QString inside = "Evidences/" + EvidenceId + "/video/clip.mp4";
    QTest::newRow("inside") << inside << inside;
    // Backslashes become slashes and a single leading slash is dropped, while two leading slashes
    // are refused further down.
    QTest::newRow("leading slash, backslashes")
        << "\\Evidences\\" + EvidenceId + "\\clip.mp4" << "Evidences/" + EvidenceId + "/clip.mp4";
    // The id is compared without regard to case, but the result keeps the stored spelling.
    QTest::newRow("case of folder") << "Evidences/" + EvidenceId.toLower() + "/a"
                                    << "Evidences/" + EvidenceId.toLower() + "/a";
    QTest::newRow("other evidence") << "Evidences/E-20261121-101530124UTC/a" << "";
    QTest::newRow("parent step") << "Evidences/" + EvidenceId + "/../x" << "";
    QTest::newRow("drive") << "C:/Evidences/" + EvidenceId + "/a" << "";
    QTest::newRow("two slashes") << "//Evidences/" + EvidenceId + "/a" << "";
    // The folder alone is refused, since a file below it must be named.
    QTest::newRow("too short") << "Evidences/" + EvidenceId << "";
}

void TestPersistedEvidenceReader::evidenceRelativePath()
{
    QFETCH(QString, stored);
    QFETCH(QString, local);
    QCOMPARE(PersistedEvidenceReader::evidenceRelativePath(stored, EvidenceId), local);
}

QTEST_GUILESS_MAIN(TestPersistedEvidenceReader)
#include "tst_persistedevidencereader.moc"
