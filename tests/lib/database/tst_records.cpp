/*
 * Checks the record classes EvidenceFile, Event and Evidence, from the values their constructors
 * derive to the signals and properties they publish. For stored content, init() has
 * EvidenceDatabase write a fresh SQLite file, and storedEvidence() points an Evidence at one of
 * its rows. The cases then read through the getters, which load on demand without notifying, or
 * through the slots loadImage and loadMail, which notify. Failed loads are recognised by their
 * exact warnings. cleanup() closes the circle: no read connection may be left over and the file's
 * digest must be unchanged.
 */
#include "database/event.h"
#include "database/evidence.h"
#include "database/evidencefile.h"
#include "foundation/timestamp.h"
#include "foundation/util.h"
#include "session/fileinfo.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QPointer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QtConcurrent>

namespace {

// The accented letters take two bytes each in UTF-8 and the euro sign three, and the line ends are
// CRLF. A wrong decoding or a changed line end therefore shows up when the stored mail is
// compared.
const QString MailText =
    QStringLiteral("Subject: verifica \u00e0\u00e8\u20ac\r\n\r\nbody line\r\n");

// The single green pixel in the bottom row makes the picture asymmetric, so a flipped or shifted
// copy does not compare equal. Width and height differ for the same reason.
QImage sampleImage()
{
    QImage image(4, 3, QImage::Format_ARGB32);
    image.fill(QColor(200, 10, 30));
    image.setPixelColor(1, 2, QColor(0, 255, 0));
    return image;
}

// PNG is lossless, so the decoded bytes can be compared with the source image pixel by pixel.
QByteArray pngBytes(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Returns raw digest bytes, not hex, and an empty array when the file cannot be opened. An empty
// array does not match a stored digest, so an unreadable file fails the comparison.
QByteArray fileSha256(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// Starting at methodOffset() leaves out what QObject contributes. The names come in meta-object
// order, which makes a comparison with a fixed list sensitive to order too.
QStringList signalNames(const QMetaObject &meta)
{
    QStringList names;
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
        if (meta.method(i).methodType() == QMetaMethod::Signal)
            names << QString::fromLatin1(meta.method(i).name());
    }
    return names;
}

// Same walk as signalNames(), filtered for slots; methods marked only as invokable have another
// method type and are left out.
QStringList slotNames(const QMetaObject &meta)
{
    QStringList names;
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
        if (meta.method(i).methodType() == QMetaMethod::Slot)
            names << QString::fromLatin1(meta.method(i).name());
    }
    return names;
}

// "name:type:notify" per property, in index order.
QStringList propertyLayout(const QMetaObject &meta)
{
    QStringList layout;
    for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i) {
        const QMetaProperty property = meta.property(i);
        // A text property gives for example "url:QString:urlChanged". One without a notify signal
        // would end in a bare colon and so fail the comparison.
        layout << QStringLiteral("%1:%2:%3")
                      .arg(QString::fromLatin1(property.name()),
                           QString::fromLatin1(property.typeName()),
                           QString::fromLatin1(property.notifySignal().name()));
    }
    return layout;
}

// The anchors make the pattern cover the whole message, where ignoreMessage would otherwise accept
// a match anywhere inside it. The argument is a regular expression, so literal text with special
// characters has to be escaped by the caller.
QRegularExpression warning(const QString &pattern)
{
    return QRegularExpression(QStringLiteral("^") + pattern + QStringLiteral("$"));
}

} // namespace

// An acquisition database file with an Evidence table of the stored layout and
// rows: 1 a PNG preview, 2 a mail text, 3 bytes that are no image, 4 an empty text.
class EvidenceDatabase
{
public:
    explicit EvidenceDatabase(const QString &path) : m_path(path) {}

    // The chain stops at the first step that fails. The error text is filled by run() alone, so a
    // failure to open, begin or commit gives false with the text unchanged.
    bool create(QString *error) const
    {
        bool ok = false;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), writer());
            db.setDatabaseName(m_path);
            ok = db.open() && db.transaction() && createTable(db, error)
                 && insertRows(db, error) && db.commit();
            db.close();
        }
        // The inner block has ended the handle by now, so the name can be released and the next
        // create() can use it again.
        QSqlDatabase::removeDatabase(writer());
        return ok;
    }

    QString path() const { return m_path; }

private:
    QString writer() const { return QStringLiteral("records-writer"); }

    static bool run(QSqlQuery &query, QString *error)
    {
        if (query.exec())
            return true;
        *error = query.lastError().text();
        return false;
    }

    // There is no IF NOT EXISTS, so the path must not hold an Evidence table yet. init() ensures
    // that with a new folder for each case.
    static bool createTable(QSqlDatabase &db, QString *error)
    {
        QSqlQuery query(db);
        query.prepare(QStringLiteral(
            "CREATE TABLE `Evidence` (`ID` INTEGER PRIMARY KEY, `Evidence_ID` text, "
            "`Case_ID` text, `Acquisition_ID` text, `Event_ID` INTEGER, "
            "`TimeStamp_UTC` INTEGER, `Type` text, `Description` text, `FileName` text, "
            "`FilePath` text, `MD5` text, `SHA2_256` text, `SHA3_256` text, `URL` text, "
            "`Image` BLOB, `Parent_Type` text, `URL2` text, `UA` text, `UA2` text, "
            "`Page_Title` text, `Page_Title2` text)"));
        return run(query, error);
    }

    // The type inside the variant decides how SQLite stores the value: a QByteArray becomes a
    // blob, a QString becomes text. The columns not named here stay NULL.
    static bool insertRow(QSqlDatabase &db, const int id, const QVariant &content,
                          QString *error)
    {
        QSqlQuery query(db);
        query.prepare(QStringLiteral("INSERT INTO `Evidence` (`ID`, `Evidence_ID`, `Type`, "
                                     "`Image`) VALUES (?, ?, ?, ?)"));
        query.addBindValue(id);
        query.addBindValue(QStringLiteral("E-20240102-030405006UTC"));
        query.addBindValue(QStringLiteral("Screenshot"));
        query.addBindValue(content);
        return run(query, error);
    }

    // Pictures and mail share the Image column, so what a row means depends on whether it is read
    // with loadImage or loadMail. The mail goes in as UTF-8 bytes and row 4 as a string, which
    // covers both storage forms.
    static bool insertRows(QSqlDatabase &db, QString *error)
    {
        return insertRow(db, 1, pngBytes(sampleImage()), error)
               && insertRow(db, 2, MailText.toUtf8(), error)
               && insertRow(db, 3, QByteArray("not an image at all"), error)
               && insertRow(db, 4, QString(QLatin1String("")), error);
    }

    QString m_path;
};

// QTest calls init() and cleanup() around each case and around each data row, so no row sees the
// files of another. Evidence objects made by storedEvidence() are children of this object and live
// until the run ends, after their database is gone.
class TestRecords : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void evidenceFileIds_data();
    void evidenceFileIds();
    void evidenceFileRelativePath_data();
    void evidenceFileRelativePath();
    void evidenceFileOfMissingFile();
    void evidenceFileNamesAndDigests();
    void evidenceFileSettersDoNotNotify();

    void eventPlainAndTimed();
    void eventWithPage();
    void eventWithoutUrl();
    void eventMetaObjectIsBare();

    void evidenceDefaults();
    void evidencePublishedInterface();
    void evidenceTextSetters_data();
    void evidenceTextSetters();
    void evidenceAlwaysNotifyingSetters();
    void evidenceTimeStamp();
    void evidenceSetImage();
    void evidenceSetNullImage();

    void loadWithoutDatabase();
    void setDatabaseRefusesNonPersistent_data();
    void setDatabaseRefusesNonPersistent();
    void setDatabaseInvalidOrNull();
    void loadImageFromDatabase();
    void imageGetterLoadsSilently();
    void loadMailFromDatabase();
    void invalidStoredImage();
    void emptyStoredMail();
    void missingRow();
    void missingFileAndTable();
    void cacheFollowsRowId();
    void relativeDatabaseName();
    void loadOnWorkerThread();

private:
    static QString touch(const QString &path);
    Evidence *storedEvidence(const int rowId);
    QSqlDatabase connection();

    // Held by pointer so that each case can have a folder of its own, which a plain member would
    // not give.
    QTemporaryDir *m_dir = nullptr;
    QString m_dbPath;
    // Digest of the database file as init() left it, the reference for the check that reading
    // changes nothing.
    QByteArray m_dbDigest;
};

void TestRecords::init()
{
    m_dir = new QTemporaryDir();
    QVERIFY(m_dir->isValid());
    m_dbPath = m_dir->filePath(QStringLiteral("A-20240102-030405006UTC-DB.sqlite"));
    QString error;
    QVERIFY2(EvidenceDatabase(m_dbPath).create(&error), qPrintable(error));
    // Taken after create() has closed its connection, so the digest covers the finished file.
    m_dbDigest = fileSha256(m_dbPath);
}

void TestRecords::cleanup()
{
    // Works on a copy of the name list, since the loop removes entries from the registry it came
    // from.
    const QStringList names = QSqlDatabase::connectionNames();
    for (const QString &name : names) {
        // A name with this prefix would be a read connection that was not removed after a load,
        // and that fails the case.
        QVERIFY2(!name.startsWith(QLatin1String("evidence-read-")), qPrintable(name));
        QSqlDatabase::removeDatabase(name);
    }
    // Reading evidence never changes the database file.
    if (QFileInfo::exists(m_dbPath))
        QCOMPARE(fileSha256(m_dbPath), m_dbDigest);
    // Destroying a QTemporaryDir deletes the folder from disk by default, so the digest has to be
    // compared before this.
    delete m_dir;
    m_dir = nullptr;
}

// Creates an empty file (and its folders) and returns its path.
QString TestRecords::touch(const QString &path)
{
    // mkpath also succeeds when the folders already exist, so callers need not check.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    return path;
}

// The owner's connection; the evidence only takes the file name from it.
QSqlDatabase TestRecords::connection()
{
    const QString name = QStringLiteral("records-owner");
    // The first call in a case registers the connection and later calls return the same one, until
    // cleanup() removes the name. Passing false keeps the lookup from opening it.
    if (QSqlDatabase::contains(name))
        return QSqlDatabase::database(name, false);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(m_dbPath);
    return db;
}

// The handle is a local that ends with this function, so the returned object must not depend on
// the pointer afterwards. Nothing is read here; loading waits for a getter or a slot.
Evidence *TestRecords::storedEvidence(const int rowId)
{
    auto *evidence = new Evidence(this);
    evidence->rowId = rowId;
    QSqlDatabase db = connection();
    evidence->setDatabase(&db);
    return evidence;
}

void TestRecords::evidenceFileIds_data()
{
    QTest::addColumn<QString>("id");
    QTest::newRow("given") << QStringLiteral("E-20240102-030405006UTC");
    // An empty id asks the constructor to make one from the current time.
    QTest::newRow("empty") << QString();
}

void TestRecords::evidenceFileIds()
{
    QFETCH(QString, id);
    const QString path = m_dir->filePath(QStringLiteral("shot.png"));
    // The temporary QFile creates the empty file and closes it again at the end of the statement.
    QVERIFY(QFile(path).open(QIODevice::WriteOnly));
    EvidenceFile file(path, m_dir->path(), Enums::EvidenceType::Screenshot, id);
    if (id.isEmpty()) {
        QVERIFY(file.evidenceId.startsWith(QLatin1String("E-")));
        QVERIFY(file.evidenceId.endsWith(QLatin1String("UTC")));
        // The generated id must also be readable in reverse: parsing it with the prefix has to
        // give a valid time.
        QVERIFY(TimeStamp::FromFileName(Evidence::Prefix, file.evidenceId).isValid());
    } else {
        QCOMPARE(file.evidenceId, id);
    }
    QCOMPARE(file.evidenceType, Enums::EvidenceType::Screenshot);
    QVERIFY(file.eventId.isEmpty());
}

// "%1" stands for the temporary folder, so that every file exists.
void TestRecords::evidenceFileRelativePath_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("root");
    QTest::addColumn<QString>("relative");
    // The root is cut out of the path as plain text. Removing "%1/acq" from "%1/acq/shots/a.png"
    // leaves the leading slash in "/shots/a.png".
    QTest::newRow("root without separator") << QStringLiteral("%1/acq/shots/a.png")
                                            << QStringLiteral("%1/acq")
                                            << QStringLiteral("/shots/a.png");
    // Here the slash belongs to the root and goes with it, so the result is "shots/a.png" without
    // a leading slash.
    QTest::newRow("root with separator") << QStringLiteral("%1/acq/shots/a.png")
                                         << QStringLiteral("%1/acq/")
                                         << QStringLiteral("shots/a.png");
    // A root that does not occur in the path leaves the full path as the relative one.
    QTest::newRow("root not in path") << QStringLiteral("%1/acq/a.png")
                                      << QStringLiteral("/other")
                                      << QStringLiteral("%1/acq/a.png");
    QTest::newRow("empty root") << QStringLiteral("%1/acq/a.png") << QString()
                                << QStringLiteral("%1/acq/a.png");
    // The match is case sensitive: "acq" is not found in "Acq", so nothing is removed.
    QTest::newRow("case differs") << QStringLiteral("%1/Acq/a.png")
                                  << QStringLiteral("%1/acq")
                                  << QStringLiteral("%1/Acq/a.png");
    // The root is removed wherever it occurs, not just at the start: "/x/y" goes twice from
    // "%1/x/y/x/y/a.png", which leaves "%1/a.png".
    QTest::newRow("every occurrence") << QStringLiteral("%1/x/y/x/y/a.png")
                                      << QStringLiteral("/x/y") << QStringLiteral("%1/a.png");
}

void TestRecords::evidenceFileRelativePath()
{
    QFETCH(QString, path);
    QFETCH(QString, root);
    QFETCH(QString, relative);
    // QFETCH made local copies, so filling in the folder here does not alter the data rows.
    path.replace(QLatin1String("%1"), m_dir->path());
    root.replace(QLatin1String("%1"), m_dir->path());
    relative.replace(QLatin1String("%1"), m_dir->path());
    touch(path);
    EvidenceFile file(path, root, Enums::EvidenceType::Pageshot, QStringLiteral("E-1"));
    QCOMPARE(file.Path(), path);
    QCOMPARE(file.RelativePath(), relative);
}

// A file that is not there still gives a usable record: the relative path is derived and a
// FileInfo exists, but its SHA-256 text is empty. Callers can recognise the case by that empty
// digest and the warning.
void TestRecords::evidenceFileOfMissingFile()
{
    const QString path = m_dir->filePath(QStringLiteral("gone.png"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("cannot open")));
    EvidenceFile file(path, m_dir->path(), Enums::EvidenceType::Screenshot, QString());
    QCOMPARE(file.RelativePath(), QStringLiteral("/gone.png"));
    QVERIFY(file.fileInfo());
    QVERIFY(file.fileInfo()->hashInfo()->sha2_256().isEmpty());
}

void TestRecords::evidenceFileNamesAndDigests()
{
    const QString path = m_dir->filePath(QStringLiteral("page.source.html"));
    QFile out(path);
    QVERIFY(out.open(QIODevice::WriteOnly));
    const QByteArray content("<html>evidence \xc3\xa0</html>\n");
    QCOMPARE(out.write(content), qint64(content.size()));
    // Closing flushes the content to disk before the constructor reads the file for its size and
    // digest.
    out.close();

    EvidenceFile file(path, m_dir->path(), Enums::EvidenceType::PageSource, QString());
    QCOMPARE(file.FileName(), QStringLiteral("page.source.html"));
    // The name is cut at its first dot, so "page.source.html" gives "page" and not "page.source".
    QCOMPARE(file.FileNameWithoutExtension(), QStringLiteral("page"));
    QVERIFY(file.fileInfo());
    QCOMPARE(file.fileInfo()->parent(), &file);
    QCOMPARE(file.fileInfo()->size(), qint64(content.size()));
    // The digest is kept as lowercase hex text, which is what toHex() yields, and covers the bytes
    // as written.
    QCOMPARE(file.fileInfo()->hashInfo()->sha2_256(),
             QString::fromLatin1(
                 QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex()));

    // Replacing the FileInfo leaves the old one alive.
    QPointer<FileInfo> old = file.fileInfo();
    FileInfo replacement;
    file.setFileInfo(&replacement);
    QCOMPARE(file.fileInfo(), &replacement);
    // A QPointer turns null when its object is destroyed, so this shows that setFileInfo did not
    // delete the earlier one. Its parent is still the EvidenceFile.
    QVERIFY(!old.isNull());
}

// Path and RelativePath declare notify signals, but writing them emits nothing. Code that needs to
// follow a change cannot rely on PathChanged or RelativePathChanged.
void TestRecords::evidenceFileSettersDoNotNotify()
{
    EvidenceFile file(touch(m_dir->filePath(QStringLiteral("a.png"))), m_dir->path(),
                      Enums::EvidenceType::Screenshot, QStringLiteral("E-1"));
    QSignalSpy pathSpy(&file, &EvidenceFile::PathChanged);
    QSignalSpy relativeSpy(&file, &EvidenceFile::RelativePathChanged);
    // Goes through the property system, where true means that the property exists and accepted the
    // value. The path need not exist on disk.
    QVERIFY(file.setProperty("Path", QStringLiteral("/elsewhere/b.png")));
    file.SetRelativePath(QStringLiteral("b.png"));
    QCOMPARE(file.Path(), QStringLiteral("/elsewhere/b.png"));
    QCOMPARE(file.property("RelativePath").toString(), QStringLiteral("b.png"));
    // FileName follows the new Path, so it is not a value fixed at construction.
    QCOMPARE(file.FileName(), QStringLiteral("b.png"));
    QCOMPARE(pathSpy.count(), 0);
    QCOMPARE(relativeSpy.count(), 0);

    const QMetaObject &meta = EvidenceFile::staticMetaObject;
    QCOMPARE(propertyLayout(meta),
             QStringList({QStringLiteral("Path:QString:PathChanged"),
                          QStringLiteral("RelativePath:QString:RelativePathChanged")}));
    QCOMPARE(signalNames(meta),
             QStringList({QStringLiteral("PathChanged"), QStringLiteral("RelativePathChanged")}));
}

// Covers the constructors without a page. The default one and the one taking just an evidence type
// leave the time invalid, while the one with event type and description stamps the current UTC
// time.
void TestRecords::eventPlainAndTimed()
{
    Event plain;
    QVERIFY(!plain.time.isValid());
    QVERIFY(plain.timeStamp.isEmpty());
    QCOMPARE(plain.chainOfCustodyId, 0);
    QVERIFY(plain.evidenceFile == nullptr);

    // Taken before the event is made, so its time can be checked to lie between this moment and
    // the one after construction.
    const QDateTime before = QDateTime::currentDateTimeUtc();
    EvidenceFile file(touch(m_dir->filePath(QStringLiteral("v.mp4"))), m_dir->path(),
                      Enums::EvidenceType::Video, QStringLiteral("E-1"));
    Event timed(Enums::EventType::Enviromental, QStringLiteral("video saved"), &file,
                Enums::EvidenceType::Video);
    QVERIFY(timed.time.isValid());
    QCOMPARE(timed.time.timeSpec(), Qt::UTC);
    QVERIFY(timed.time >= before && timed.time <= QDateTime::currentDateTimeUtc());
    QCOMPARE(timed.timeStamp, TimeStamp::ForGUIUTC(timed.time, true));
    // Fixes the shape of the text, for example "2024-01-02 03:04:05.006 UTC", independently of the
    // helper used for the comparison above.
    QVERIFY(QRegularExpression(QStringLiteral(
                                   R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} UTC$)"))
                .match(timed.timeStamp)
                .hasMatch());
    QCOMPARE(timed.eventType, Enums::EventType::Enviromental);
    QCOMPARE(timed.evidenceType, Enums::EvidenceType::Video);
    QCOMPARE(timed.description, QStringLiteral("video saved"));
    QCOMPARE(timed.evidenceFile, &file);
    QVERIFY(timed.url.isEmpty() && timed.domain.isEmpty() && timed.remoteIP.isEmpty());

    Event typeOnly(Enums::EvidenceType::Mail, nullptr);
    QCOMPARE(typeOnly.evidenceType, Enums::EvidenceType::Mail);
    QVERIFY(!typeOnly.time.isValid());
}

void TestRecords::eventWithPage()
{
    // A numeric host gives a known domain and address without a name lookup, so the case does not
    // depend on a network. The port 9 must not appear in either value.
    const QString url = QStringLiteral("http://127.0.0.1:9/path?q=1");
    Event event(Enums::EventType::User, QStringLiteral("screenshot"), url,
                QStringLiteral("http://right.invalid/"), QStringLiteral("UA left"),
                QStringLiteral("UA right"), QStringLiteral("Left"), QStringLiteral("Right"),
                Enums::EvidenceType::Screenshot);
    QCOMPARE(event.url, url);
    QCOMPARE(event.url2, QStringLiteral("http://right.invalid/"));
    QCOMPARE(event.userAgent, QStringLiteral("UA left"));
    QCOMPARE(event.userAgent2, QStringLiteral("UA right"));
    QCOMPARE(event.pageTitle, QStringLiteral("Left"));
    QCOMPARE(event.pageTitle2, QStringLiteral("Right"));
    QCOMPARE(event.domain, Util::getDomain(url));
    QCOMPARE(event.domain, QStringLiteral("127.0.0.1"));
    QCOMPARE(event.remoteIP, QStringLiteral("127.0.0.1"));
    QVERIFY(event.time.isValid());
    QVERIFY(event.evidenceFile == nullptr);

    EvidenceFile file(touch(m_dir->filePath(QStringLiteral("a.png"))), m_dir->path(),
                      Enums::EvidenceType::Screenshot, QStringLiteral("E-1"));
    // The overload with an evidence file has to derive the address in the same way as the one
    // without.
    Event withFile(Enums::EventType::User, QStringLiteral("screenshot"), url, QString(),
                   QString(), QString(), QString(), QString(), &file,
                   Enums::EvidenceType::Screenshot);
    QCOMPARE(withFile.evidenceFile, &file);
    QCOMPARE(withFile.remoteIP, QStringLiteral("127.0.0.1"));
}

void TestRecords::eventWithoutUrl()
{
    // No URL, no host lookup: the right view's URL does not count.
    Event event(Enums::EventType::Browser, QStringLiteral("closed"), QString(),
                QStringLiteral("http://127.0.0.1/"), QString(), QString(), QString(), QString(),
                Enums::EvidenceType::Unknown);
    // The second URL is stored, as the last check shows, but nothing is derived from it.
    QVERIFY(event.domain.isEmpty());
    QVERIFY(event.remoteIP.isEmpty());
    QCOMPARE(event.url2, QStringLiteral("http://127.0.0.1/"));
}

// Each count equals its offset, so Event adds no property, signal, slot or enumerator of its own
// to QObject. Its class name and the qobject_cast still need Q_OBJECT, so the macro cannot be
// dropped just because the meta object is empty.
void TestRecords::eventMetaObjectIsBare()
{
    const QMetaObject &meta = Event::staticMetaObject;
    QCOMPARE(meta.className(), "Event");
    QCOMPARE(meta.propertyCount(), meta.propertyOffset());
    QCOMPARE(meta.methodCount(), meta.methodOffset());
    QCOMPARE(meta.enumeratorCount(), meta.enumeratorOffset());
    Event event;
    QVERIFY(qobject_cast<Event *>(static_cast<QObject *>(&event)));
}

void TestRecords::evidenceDefaults()
{
    Evidence evidence;
    QVERIFY(evidence.uid().startsWith(QLatin1String("E-")));
    QVERIFY(evidence.uid().endsWith(QLatin1String("UTC")));
    // -1 stands for an object that has no database row yet. It also turns up at the end of the
    // load warnings.
    QCOMPARE(evidence.rowId, -1);
    QVERIFY(evidence.url().isEmpty() && evidence.domain().isEmpty());
    QVERIFY(evidence.investigator.isEmpty());
    QVERIFY(!evidence.timeStamp().isValid());
    QVERIFY(evidence.archive() == nullptr && evidence.summary() == nullptr);
    QCOMPARE(Evidence::Prefix, QStringLiteral("E-"));
}

// Compares complete lists, so a renamed, retyped, added or reordered property fails here, and so
// does a signal or slot. Such a change has to be made in these lists on purpose.
void TestRecords::evidencePublishedInterface()
{
    const QMetaObject &meta = Evidence::staticMetaObject;
    QCOMPARE(meta.className(), "Evidence");
    const QStringList properties = {
        "uid:QString:uidChanged",
        "mail:QString:mailChanged",
        "pageTitle:QString:pageTitleChanged",
        "pageTitle2:QString:pageTitle2Changed",
        "timeStampString:QString:timeStampChanged",
        "domain:QString:domainChanged",
        "url:QString:urlChanged",
        "url2:QString:url2Changed",
        "ua:QString:uaChanged",
        "ua2:QString:ua2Changed",
        "image:QImage:imageChanged",
        "imageBase64:QString:imageBase64Changed",
        "fileName:QString:fileNameChanged",
        "filePath:QString:filePathChanged",
        "type:QString:typeChanged",
        "parentType:QString:parentTypeChanged",
        "archive:FileInfo*:archiveChanged",
        "summary:FileInfo*:summaryChanged",
    };
    QCOMPARE(propertyLayout(meta), properties);
    // Even values that ignore a write, such as timeStampString, are declared writable.
    for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i)
        QVERIFY(meta.property(i).isWritable() && !meta.property(i).isConstant());
    // Longer than the property list: blockchainChanged and descriptionChanged belong to no
    // property.
    const QStringList signalList = {
        "mailChanged", "uidChanged", "blockchainChanged", "urlChanged", "url2Changed",
        "uaChanged", "ua2Changed", "domainChanged", "timeStampChanged", "typeChanged",
        "archiveChanged", "descriptionChanged", "imageChanged", "filePathChanged",
        "fileNameChanged", "imageBase64Changed", "summaryChanged", "parentTypeChanged",
        "pageTitleChanged", "pageTitle2Changed",
    };
    QCOMPARE(signalNames(meta), signalList);
    QCOMPARE(slotNames(meta), QStringList({"loadImage", "loadMail"}));
}

// Lists the text properties that notify on a real change. Left out are mail and imageBase64, which
// notify on each write, and timeStampString, which ignores writes.
void TestRecords::evidenceTextSetters_data()
{
    QTest::addColumn<QString>("property");
    for (const char *name : {"uid", "pageTitle", "pageTitle2", "domain", "url", "url2", "ua",
                             "ua2", "fileName", "filePath", "type", "parentType"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

void TestRecords::evidenceTextSetters()
{
    QFETCH(QString, property);
    Evidence evidence;
    const QByteArray name = property.toLatin1();
    // The notify signal is looked up from the property, so one body serves all rows and also
    // proves that each property is tied to the signal it really emits.
    const QMetaProperty meta =
        evidence.metaObject()->property(evidence.metaObject()->indexOfProperty(name));
    QSignalSpy spy(&evidence, meta.notifySignal());
    QVERIFY(spy.isValid());

    // The count goes 1, 1, 2: the first write notifies, the same text again does not, and the
    // change from "Value" to "value" does.
    QVERIFY(evidence.setProperty(name, QStringLiteral("Value")));
    QCOMPARE(evidence.property(name).toString(), QStringLiteral("Value"));
    QCOMPARE(spy.count(), 1);
    QVERIFY(evidence.setProperty(name, QStringLiteral("Value")));
    QCOMPARE(spy.count(), 1);
    // Exact comparison: a change of letter case is a change.
    QVERIFY(evidence.setProperty(name, QStringLiteral("value")));
    QCOMPARE(spy.count(), 2);
}

// Writes the same values twice and counts the signals. The Base64 text, archive, summary and mail
// notify both times, the description just the first time, and the time text not at all.
void TestRecords::evidenceAlwaysNotifyingSetters()
{
    Evidence evidence;
    QSignalSpy base64Spy(&evidence, &Evidence::imageBase64Changed);
    QSignalSpy archiveSpy(&evidence, &Evidence::archiveChanged);
    QSignalSpy summarySpy(&evidence, &Evidence::summaryChanged);
    QSignalSpy mailSpy(&evidence, &Evidence::mailChanged);
    QSignalSpy timeSpy(&evidence, &Evidence::timeStampChanged);
    QSignalSpy descriptionSpy(&evidence, &Evidence::descriptionChanged);
    QSignalSpy imageSpy(&evidence, &Evidence::imageChanged);

    auto *info = new FileInfo(&evidence);
    for (int i = 0; i < 2; ++i) {
        evidence.setImageBase64(QStringLiteral("AAAA"));
        evidence.setArchive(info);
        evidence.setSummary(info);
        evidence.setMail(QStringLiteral("same text"));
        evidence.setDescription(QStringLiteral("described"));
        evidence.setSha2_256(QStringLiteral("abc"));
        // The property system reports success because a setter exists, although the written text
        // has no effect on the time stamp.
        QVERIFY(evidence.setProperty("timeStampString", QStringLiteral("01 Jan 2000")));
    }
    QCOMPARE(base64Spy.count(), 2);
    QCOMPARE(archiveSpy.count(), 2);
    QCOMPARE(summarySpy.count(), 2);
    QCOMPARE(mailSpy.count(), 2);
    QCOMPARE(descriptionSpy.count(), 1);
    QCOMPARE(timeSpy.count(), 0);
    // Setting the Base64 text does not decode an image.
    QCOMPARE(imageSpy.count(), 0);
    QCOMPARE(evidence.archive(), info);
    QCOMPARE(evidence.summary(), info);
    QCOMPARE(evidence.description(), QStringLiteral("described"));
    QCOMPARE(evidence.sha2_256(), QStringLiteral("abc"));
    // A set mail text is in memory: no database is asked.
    QCOMPARE(evidence.mail(), QStringLiteral("same text"));
    QCOMPARE(evidence.property("mail").toString(), QStringLiteral("same text"));
}

void TestRecords::evidenceTimeStamp()
{
    Evidence evidence;
    QSignalSpy spy(&evidence, &Evidence::timeStampChanged);
    // This is 2024-01-02 03:04:05.006 UTC, with a millisecond part so that a loss of precision
    // would show.
    const QDateTime time = QDateTime::fromMSecsSinceEpoch(1704164645006, Qt::UTC);
    evidence.setTimeStamp(time);
    evidence.setTimeStamp(time);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(evidence.timeStamp(), time);
    QCOMPARE(evidence.timeStampString(), TimeStamp::ForGrid(time));
    QVERIFY(evidence.setProperty("timeStampString", QStringLiteral("other")));
    // The time text is derived from timeStamp, so the written "other" leaves no trace.
    QCOMPARE(evidence.property("timeStampString").toString(), TimeStamp::ForGrid(time));
    QCOMPARE(spy.count(), 1);
}

// Fixes the order of the two signals. A listener on imageChanged can count on imageBase64Changed
// having been sent already.
void TestRecords::evidenceSetImage()
{
    Evidence evidence;
    QStringList order;
    connect(&evidence, &Evidence::imageBase64Changed, this,
            [&order] { order << QStringLiteral("imageBase64Changed"); });
    connect(&evidence, &Evidence::imageChanged, this,
            [&order] { order << QStringLiteral("imageChanged"); });

    const QImage image = sampleImage();
    evidence.setImage(image);
    QCOMPARE(order, QStringList({"imageBase64Changed", "imageChanged"}));
    // Loaded from memory: no database is asked, no warning.
    QCOMPARE(evidence.image(), image);
    const QImage decoded =
        QImage::fromData(QByteArray::fromBase64(evidence.imageBase64().toLatin1()), "PNG");
    // QImage comparison takes the pixel format into account, and PNG decoding may choose another
    // one, so the format is aligned first.
    QCOMPARE(decoded.convertToFormat(image.format()), image);

    order.clear();
    evidence.setImageByteArray(pngBytes(image));
    QCOMPARE(order, QStringList({"imageBase64Changed", "imageChanged"}));
    QCOMPARE(evidence.image().convertToFormat(image.format()), image);
}

// Bytes that give no picture still send imageChanged once, but do not count as a loaded preview.
// The next getter therefore goes to the database, which the warning makes visible.
void TestRecords::evidenceSetNullImage()
{
    Evidence evidence;
    QSignalSpy spy(&evidence, &Evidence::imageChanged);
    evidence.setImageByteArray(QByteArray("no image here"));
    QCOMPARE(spy.count(), 1);
    // Not loaded: the getter asks for the stored preview, and there is no database.
    QTest::ignoreMessage(QtWarningMsg,
                         warning(QStringLiteral("Evidence::loadImage Evidence has no "
                                                "persistent database source \".*\" -1")));
    QVERIFY(evidence.imageBase64().isEmpty());
}

void TestRecords::loadWithoutDatabase()
{
    Evidence evidence;
    QSignalSpy spy(&evidence, &Evidence::imageChanged);
    // The uid is escaped because it goes into a regular expression. The final -1 is the row id of
    // a new object.
    const QRegularExpression imageWarning = warning(
        QStringLiteral("Evidence::loadImage Evidence has no persistent database source "
                       "\"%1\" -1")
            .arg(QRegularExpression::escape(evidence.uid())));
    QTest::ignoreMessage(QtWarningMsg, imageWarning);
    // A getter returns a null image on failure, without an exception or a signal, so the warning
    // is the visible sign of the cause.
    QVERIFY(evidence.image().isNull());
    // A later request tries again.
    QTest::ignoreMessage(QtWarningMsg, imageWarning);
    evidence.loadImage();
    QCOMPARE(spy.count(), 0);
    QTest::ignoreMessage(QtWarningMsg,
                         warning(QStringLiteral("Evidence::loadMail Evidence has no persistent "
                                                "database source \".*\" -1")));
    QVERIFY(evidence.mail().isEmpty());

    // A row id without a database is no source either.
    evidence.rowId = 1;
    QTest::ignoreMessage(QtWarningMsg,
                         warning(QStringLiteral("Evidence::loadImage Evidence has no "
                                                "persistent database source \".*\" 1")));
    QVERIFY(evidence.imageBase64().isEmpty());
}

void TestRecords::setDatabaseRefusesNonPersistent_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("memory") << QStringLiteral(":memory:");
    QTest::newRow("uri") << QStringLiteral("file:evidence.db?mode=ro");
    // The "file:" scheme is recognised in any letter case. Without that, this name would be taken
    // for an ordinary relative file name.
    QTest::newRow("uri capitals") << QStringLiteral("FILE:evidence.db");
    // Blanks alone are not accepted as a file name.
    QTest::newRow("blank") << QStringLiteral("   ");
    QTest::newRow("empty") << QString();
}

void TestRecords::setDatabaseRefusesNonPersistent()
{
    QFETCH(QString, name);
    Evidence *evidence = storedEvidence(1);
    // Loads the preview first, so there is a cached picture that the refused call below has to
    // discard.
    QVERIFY(!evidence->image().isNull());

    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"),
                                                    QStringLiteral("records-volatile"));
        // The connection is not opened, so the refusal rests on the name alone.
        db.setDatabaseName(name);
        QTest::ignoreMessage(QtWarningMsg,
                             warning(QStringLiteral("Evidence::setDatabase requires a "
                                                    "persistent SQLite file \".*\"")));
        evidence->setDatabase(&db);
    }
    QSqlDatabase::removeDatabase(QStringLiteral("records-volatile"));
    // The earlier file is forgotten with its cached preview.
    QTest::ignoreMessage(QtWarningMsg,
                         warning(QStringLiteral("Evidence::loadImage Evidence has no "
                                                "persistent database source \".*\" 1")));
    QVERIFY(evidence->image().isNull());
}

// An invalid connection is reported at once by setDatabase. A null pointer clears the source
// instead, and the lack of one is reported when something is loaded.
void TestRecords::setDatabaseInvalidOrNull()
{
    Evidence *evidence = storedEvidence(1);
    QSqlDatabase invalid;
    QTest::ignoreMessage(QtWarningMsg,
                         warning(QStringLiteral("Evidence::setDatabase requires a valid SQLite "
                                                "connection \".*\"")));
    evidence->setDatabase(&invalid);

    Evidence *silent = storedEvidence(1);
    silent->setDatabase(nullptr);
    QTest::ignoreMessage(QtWarningMsg,
                         warning(QStringLiteral("Evidence::loadMail Evidence has no "
                                                "persistent database source \".*\" 1")));
    QVERIFY(silent->mail().isEmpty());
}

// Loading through the slot sends both signals in the same order as setImage(), so listeners need
// not care where a picture comes from.
void TestRecords::loadImageFromDatabase()
{
    Evidence *evidence = storedEvidence(1);
    QStringList order;
    connect(evidence, &Evidence::imageBase64Changed, this,
            [&order] { order << QStringLiteral("imageBase64Changed"); });
    connect(evidence, &Evidence::imageChanged, this,
            [&order] { order << QStringLiteral("imageChanged"); });

    evidence->loadImage();
    QCOMPARE(order, QStringList({"imageBase64Changed", "imageChanged"}));
    const QImage expected = sampleImage();
    QCOMPARE(evidence->image().convertToFormat(expected.format()), expected);
    const QByteArray png = QByteArray::fromBase64(evidence->imageBase64().toLatin1());
    // The Base64 text holds a complete PNG stream with its signature, not raw pixels.
    QVERIFY(png.startsWith("\x89PNG"));
    QCOMPARE(QImage::fromData(png).convertToFormat(expected.format()), expected);

    // Loaded once per row: a second request neither reads nor notifies.
    evidence->loadImage();
    // Both signals came once from the first request, so the size stays at 2 after the second.
    QCOMPARE(order.size(), 2);
}

// A getter that notified while loading could make a bound view read it again from within its own
// read. Here the first getter loads picture and Base64 text together, and both signal counts stay
// at 0.
void TestRecords::imageGetterLoadsSilently()
{
    Evidence *evidence = storedEvidence(1);
    QSignalSpy imageSpy(evidence, &Evidence::imageChanged);
    QSignalSpy base64Spy(evidence, &Evidence::imageBase64Changed);
    QVERIFY(!evidence->imageBase64().isEmpty());
    QVERIFY(!evidence->property("image").value<QImage>().isNull());
    QCOMPARE(imageSpy.count(), 0);
    QCOMPARE(base64Spy.count(), 0);
    // The slot finds it loaded and stays silent too.
    evidence->loadImage();
    QCOMPARE(imageSpy.count(), 0);
}

// Two objects on the same row keep the two ways apart: the getter loads without a signal, while
// the slot notifies on its first call and not on its second.
void TestRecords::loadMailFromDatabase()
{
    Evidence *evidence = storedEvidence(2);
    QSignalSpy spy(evidence, &Evidence::mailChanged);
    QCOMPARE(evidence->mail(), MailText);
    QCOMPARE(spy.count(), 0);

    Evidence *notified = storedEvidence(2);
    QSignalSpy notifiedSpy(notified, &Evidence::mailChanged);
    notified->loadMail();
    notified->loadMail();
    QCOMPARE(notifiedSpy.count(), 1);
    // The text comes back unchanged through the property as well, with its accents and CRLF line
    // ends.
    QCOMPARE(notified->property("mail").toString(), MailText);
}

// Row 3 exists and is read, but its bytes do not decode. The object stays unloaded, so the getter
// reads once more and the same warning appears a second time.
void TestRecords::invalidStoredImage()
{
    Evidence *evidence = storedEvidence(3);
    QSignalSpy spy(evidence, &Evidence::imageChanged);
    const QString uid = QRegularExpression::escape(evidence->uid());
    QTest::ignoreMessage(QtWarningMsg,
                         warning(QStringLiteral("Evidence::loadImage image data is empty or "
                                                "invalid \"%1\" 3")
                                     .arg(uid)));
    evidence->loadImage();
    QCOMPARE(spy.count(), 0);
    QTest::ignoreMessage(QtWarningMsg,
                         warning(QStringLiteral("Evidence::loadImage image data is empty or "
                                                "invalid \"%1\" 3")
                                     .arg(uid)));
    QVERIFY(evidence->imageBase64().isEmpty());
}

// Empty content is treated as a failed load: a warning, no mailChanged and an empty result. The
// file read succeeded, so this message differs from the one for a row that is absent.
void TestRecords::emptyStoredMail()
{
    Evidence *evidence = storedEvidence(4);
    QSignalSpy spy(evidence, &Evidence::mailChanged);
    const QRegularExpression empty =
        warning(QStringLiteral("Evidence::loadMail mail data is empty \".*\" 4"));
    QTest::ignoreMessage(QtWarningMsg, empty);
    evidence->loadMail();
    QCOMPARE(spy.count(), 0);
    // Not marked loaded: asked again, it reads again.
    QTest::ignoreMessage(QtWarningMsg, empty);
    QVERIFY(evidence->mail().isEmpty());
}

// No row has the id 99. Picture and mail report that with the same wording, each under its own
// method name.
void TestRecords::missingRow()
{
    Evidence *evidence = storedEvidence(99);
    QTest::ignoreMessage(QtWarningMsg,
                         warning(QStringLiteral("Evidence::loadImage Evidence row could not be "
                                                "read \".*\" 99 \".*\"")));
    QVERIFY(evidence->image().isNull());
    QTest::ignoreMessage(QtWarningMsg,
                         warning(QStringLiteral("Evidence::loadMail Evidence row could not be "
                                                "read \".*\" 99 \".*\"")));
    evidence->loadMail();
}

void TestRecords::missingFileAndTable()
{
    Evidence *evidence = storedEvidence(1);
    const QByteArray digest = m_dbDigest;
    // Moves the file aside instead of deleting it, since cleanup() will compare its digest.
    QVERIFY(QFile::rename(m_dbPath, m_dbPath + QStringLiteral(".moved")));
    QTest::ignoreMessage(QtWarningMsg,
                         warning(QStringLiteral("Evidence::loadImage \".*\" 1 \"The SQLite "
                                                "database file does not exist\"")));
    QVERIFY(evidence->image().isNull());
    // Nothing was created in place of the missing file.
    QVERIFY(!QFileInfo::exists(m_dbPath));

    // A file without the Evidence table fails at the statement.
    {
        // Opening creates a new file under the old name, which is normal for SQLite. It holds a
        // table Other but no Evidence, so the load finds a database and fails at its query.
        QSqlDatabase db = connection();
        QVERIFY(db.open());
        QSqlQuery query(db);
        QVERIFY(query.exec(QStringLiteral("CREATE TABLE `Other` (`ID` INTEGER)")));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("records-owner"));
    // The last part is the driver's text, which names the table it could not find.
    QTest::ignoreMessage(QtWarningMsg,
                         warning(QStringLiteral("Evidence::loadMail \".*\" 1 \".*Evidence.*\"")));
    QVERIFY(evidence->mail().isEmpty());
    QVERIFY(QFile::remove(m_dbPath));
    // The original has to be back in place before cleanup(), which would otherwise compare the
    // digest of the substitute.
    QVERIFY(QFile::rename(m_dbPath + QStringLiteral(".moved"), m_dbPath));
    QCOMPARE(fileSha256(m_dbPath), digest);
}

// Walks one object through rows 1, 3, 2, 4 and 1. Changing rowId sends no signal and calls no
// method, so the getters themselves have to notice that the cached content belongs to another row.
void TestRecords::cacheFollowsRowId()
{
    Evidence *evidence = storedEvidence(1);
    QVERIFY(!evidence->image().isNull());
    // Another row: the cached preview no longer belongs to it.
    evidence->rowId = 3;
    QTest::ignoreMessage(QtWarningMsg,
                         warning(QStringLiteral("Evidence::loadImage image data is empty or "
                                                "invalid \".*\" 3")));
    QVERIFY(evidence->image().isNull());
    evidence->rowId = 2;
    QCOMPARE(evidence->mail(), MailText);
    // The mail of row 2 is not handed out for row 4, whose content is empty.
    evidence->rowId = 4;
    QTest::ignoreMessage(QtWarningMsg,
                         warning(QStringLiteral("Evidence::loadMail mail data is empty "
                                                "\".*\" 4")));
    QVERIFY(evidence->mail().isEmpty());
    // Back to the first row: read again, not left empty by the reset.
    evidence->rowId = 1;
    QVERIFY(!evidence->imageBase64().isEmpty());
}

void TestRecords::relativeDatabaseName()
{
    const QString previous = QDir::currentPath();
    // The working directory belongs to the whole process, so the previous one is put back below
    // and later cases are not affected.
    QVERIFY(QDir::setCurrent(m_dir->path()));
    auto *evidence = new Evidence(this);
    evidence->rowId = 1;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"),
                                                    QStringLiteral("records-relative"));
        // Just the file name, which resolves to the database while the working directory is the
        // temporary folder.
        db.setDatabaseName(QFileInfo(m_dbPath).fileName());
        evidence->setDatabase(&db);
    }
    QSqlDatabase::removeDatabase(QStringLiteral("records-relative"));
    // The directory changes back before the first load. A name kept in relative form would no
    // longer lead to the file.
    QVERIFY(QDir::setCurrent(previous));
    // The file was recorded by its absolute path.
    QVERIFY(!evidence->image().isNull());
}

void TestRecords::loadOnWorkerThread()
{
    const QString path = m_dbPath;
    // The path is captured by value, so the worker does not touch the members of the test object.
    QFuture<QSize> future = QtConcurrent::run([path] {
        // Qt allows a connection to be used just in the thread that created it, so the object and
        // its connection are made, used and released inside the worker.
        Evidence evidence;
        evidence.rowId = 1;
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"),
                                                    QStringLiteral("records-worker"));
        db.setDatabaseName(path);
        evidence.setDatabase(&db);
        // Lets go of the handle before the name is removed. The load that follows works without
        // this connection, because setDatabase has already taken the file name.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("records-worker"));
        return evidence.image().size();
    });
    // result() waits for the worker to finish. The expected size is 4 by 3, and a failed load
    // would give the size of a null image instead.
    QCOMPARE(future.result(), sampleImage().size());
}

// QImage and QColor work without a GUI application object, so the core application started here is
// enough.
QTEST_GUILESS_MAIN(TestRecords)
#include "tst_records.moc"
