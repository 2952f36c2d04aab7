/*
 * Holds the data of one piece of evidence and reads its image or mail from SQLite only when asked.
 * setDatabase() remembers the path of the file, not the connection, and each later read opens a
 * private connection of its own. The loaded content is a cache tied to rowId: a different row id
 * or database path empties it, so content of one row is not shown for another. The getters load
 * silently, while loadImage() and loadMail() also signal. Failed reads are logged and leave the
 * cache unloaded, so the next call tries again.
 */
#include "database/evidence.h"

#include "database/evidencereadconnection.h"
#include "database/tableevidence.h"
#include "foundation/sqlcolumns.h"
#include "foundation/timestamp.h"
#include "foundation/uniquestamp.h"

#include <QBuffer>
#include <QDebug>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

const QString Evidence::Prefix = QStringLiteral("E-");

namespace {

// In-memory and URI names have no file a private connection could open later.
bool isPersistentName(const QString &name)
{
    // An empty name is refused too, since SQLite opens a private temporary database for it.
    return !name.trimmed().isEmpty() && name != QLatin1String(":memory:")
           && !name.startsWith(QLatin1String("file:"), Qt::CaseInsensitive);
}

QString contentStatement()
{
    const TableEvidence table;
    // Names cannot be bound as values, so they are put into the text, while the row id stays a
    // bound parameter. Images and mails are read from this same column.
    return QStringLiteral("SELECT `%1` FROM `%2` WHERE `%3` = ?")
        .arg(table.Image, table.TableName, SqlColumns::Id);
}

// Empty when the image cannot be encoded.
QByteArray encodePng(const QImage &image)
{
    QByteArray png;
    // A null image is an ordinary case, used to clear the picture, and gives empty bytes.
    if (image.isNull())
        return png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG"))
        return QByteArray();
    return png;
}

} // namespace

Evidence::Evidence(QObject *parent)
    : QObject(parent)
{
    // A new object gets a fresh uid at once; setUid() can replace it later, for example with a
    // stored one.
    setUid(UniqueStamp::ForFileName(Prefix));
}

QString Evidence::uid() const { return m_uid; }
QString Evidence::url() const { return m_url; }
QString Evidence::url2() const { return m_url2; }
QString Evidence::ua() const { return m_ua; }
QString Evidence::ua2() const { return m_ua2; }
QString Evidence::domain() const { return m_domain; }
QString Evidence::fileName() const { return m_fileName; }
QString Evidence::filePath() const { return m_filePath; }
QString Evidence::description() const { return m_description; }
QString Evidence::type() const { return m_type; }
QString Evidence::parentType() const { return m_parentType; }
QString Evidence::pageTitle() const { return m_pageTitle; }
QString Evidence::pageTitle2() const { return m_pageTitle2; }
QString Evidence::sha2_256() const { return m_sha2_256; }
QDateTime Evidence::timeStamp() const { return m_timeStamp; }
QString Evidence::timeStampString() const { return TimeStamp::ForGrid(m_timeStamp); }
FileInfo *Evidence::archive() const { return m_archive; }
FileInfo *Evidence::summary() const { return m_summary; }

// Can open the database and block on the first call; later calls return the cached image. It sends
// no signal, since the caller receives the new value anyway and a signal from a getter could make
// a binding read it again.
QImage Evidence::image()
{
    loadImageContent(false);
    return m_image;
}

QString Evidence::imageBase64()
{
    loadImageContent(false);
    return m_imageBase64;
}

QString Evidence::mail()
{
    loadMailContent(false);
    return m_mail;
}

// Shared body of the text setters: an equal value neither writes nor signals. A null and an empty
// QString compare equal, so setting an empty text on an unset field does nothing.
void Evidence::storeText(QString &member, const QString &value, void (Evidence::*changed)())
{
    if (member == value)
        return;
    member = value;
    emit(this->*changed)();
}

void Evidence::setUid(const QString &uid) { storeText(m_uid, uid, &Evidence::uidChanged); }
void Evidence::setURL(const QString &url) { storeText(m_url, url, &Evidence::urlChanged); }
void Evidence::setURL2(const QString &url2) { storeText(m_url2, url2, &Evidence::url2Changed); }
void Evidence::setUA(const QString &ua) { storeText(m_ua, ua, &Evidence::uaChanged); }
void Evidence::setUA2(const QString &ua2) { storeText(m_ua2, ua2, &Evidence::ua2Changed); }

void Evidence::setDomain(const QString &domain)
{
    storeText(m_domain, domain, &Evidence::domainChanged);
}

void Evidence::setFileName(const QString &fileName)
{
    storeText(m_fileName, fileName, &Evidence::fileNameChanged);
}

void Evidence::setFilePath(const QString &filePath)
{
    storeText(m_filePath, filePath, &Evidence::filePathChanged);
}

void Evidence::setDescription(const QString &description)
{
    storeText(m_description, description, &Evidence::descriptionChanged);
}

void Evidence::setType(const QString &type) { storeText(m_type, type, &Evidence::typeChanged); }

void Evidence::setParentType(const QString &parentType)
{
    storeText(m_parentType, parentType, &Evidence::parentTypeChanged);
}

void Evidence::setPageTitle(const QString &pageTitle)
{
    storeText(m_pageTitle, pageTitle, &Evidence::pageTitleChanged);
}

void Evidence::setPageTitle2(const QString &pageTitle2)
{
    storeText(m_pageTitle2, pageTitle2, &Evidence::pageTitle2Changed);
}

void Evidence::setTimeStamp(const QDateTime &timeStamp)
{
    if (m_timeStamp == timeStamp)
        return;
    m_timeStamp = timeStamp;
    emit timeStampChanged();
}

// The text is derived from the time stamp, so a written value is ignored; use setTimeStamp().
void Evidence::setTimeStampString(const QString &text)
{
    Q_UNUSED(text)
}

void Evidence::setSha2_256(const QString &sha2_256)
{
    m_sha2_256 = sha2_256;
}

void Evidence::setImageBase64(const QString &imageBase64)
{
    m_imageBase64 = imageBase64;
    emit imageBase64Changed();
}

void Evidence::setArchive(FileInfo *archive)
{
    m_archive = archive;
    emit archiveChanged();
}

void Evidence::setSummary(FileInfo *summary)
{
    m_summary = summary;
    emit summaryChanged();
}

void Evidence::setImage(const QImage &image)
{
    // Must run before the new image is stored. Otherwise the next getter would notice the changed
    // row id and wipe the image just set.
    resetCacheIfStale();
    m_image = image;
    const QByteArray png = encodePng(image);
    // A null image, or one that cannot be encoded, leaves the flag false, so the next getter tries
    // the database again.
    m_imageLoaded = !png.isEmpty();
    m_imageBase64 = QString::fromLatin1(png.toBase64());
    emit imageBase64Changed();
    emit imageChanged();
}

void Evidence::setImageByteArray(const QByteArray &bytes)
{
    // Bytes that do not decode give a null image, which replaces the present one instead of being
    // ignored.
    setImage(QImage::fromData(bytes));
}

void Evidence::setMail(const QString &mail)
{
    resetCacheIfStale();
    m_mail = mail;
    // Set even for an empty text, so a mail set by hand is not replaced by the stored one while
    // the row id stays the same.
    m_mailLoaded = true;
    emit mailChanged();
}

// Takes only the file path from the connection, so the caller may close it afterwards. A null,
// non-SQLite or in-memory database leaves the source empty; null does so without a warning.
void Evidence::setDatabase(QSqlDatabase *db)
{
    QString source;
    if (db && db->isValid() && db->driverName() == QLatin1String("QSQLITE")) {
        const QString name = db->databaseName();
        // Made absolute so that a later change of the working directory does not point the reads
        // at another file.
        if (isPersistentName(name))
            source = QFileInfo(name).absoluteFilePath();
        else
            qWarning() << "Evidence::setDatabase requires a persistent SQLite file" << m_uid;
    } else if (db) {
        qWarning() << "Evidence::setDatabase requires a valid SQLite connection" << m_uid;
    }
    // Setting the same file again for the same row keeps the loaded content; anything else drops
    // it, including content set by hand.
    if (source != m_databasePath || m_cacheRowId != rowId) {
        m_databasePath = source;
        resetCache();
    }
}

void Evidence::loadImage()
{
    loadImageContent(true);
}

void Evidence::loadMail()
{
    loadMailContent(true);
}

// Records the row id the cache now belongs to, then empties it. No signal is sent, so views keep
// their old content until a load or a setter signals.
void Evidence::resetCache()
{
    m_cacheRowId = rowId;
    m_imageLoaded = false;
    m_mailLoaded = false;
    m_image = QImage();
    m_imageBase64.clear();
    m_mail.clear();
}

// rowId can change without this class being told, so the methods that use the cache compare it
// first. For example, content loaded for row 4 is dropped on the next access after rowId becomes
// 5.
void Evidence::resetCacheIfStale()
{
    if (m_cacheRowId != rowId)
        resetCache();
}

bool Evidence::readStoredContent(const char *label, QByteArray *content) const
{
    // A negative row id means there is no row to read, so no connection is opened.
    if (rowId < 0 || m_databasePath.isEmpty()) {
        qWarning() << label << "Evidence has no persistent database source" << m_uid << rowId;
        return false;
    }
    // The connection outlives the query below and is removed when it goes out of scope.
    EvidenceReadConnection connection(m_databasePath);
    if (!connection.isOpen()) {
        qWarning() << label << m_uid << rowId << connection.error();
        return false;
    }
    return queryStoredContent(connection.database(), label, content);
}

bool Evidence::queryStoredContent(const QSqlDatabase &db, const char *label,
                                  QByteArray *content) const
{
    // Local to this method, so each return destroys the query while the caller's connection still
    // exists. The output is written only on success.
    QSqlQuery query(db);
    if (!query.prepare(contentStatement())) {
        qWarning() << label << m_uid << rowId << query.lastError().text();
        return false;
    }
    query.addBindValue(rowId);
    if (!query.exec()) {
        qWarning() << label << m_uid << rowId << query.lastError().text();
        return false;
    }
    // Reached both when no row has this id and when stepping to it fails; in the first case the
    // error text in the log can be empty.
    if (!query.next()) {
        qWarning() << label << "Evidence row could not be read" << m_uid << rowId
                   << query.lastError().text();
        return false;
    }
    *content = query.value(0).toByteArray();
    return true;
}

void Evidence::loadImageContent(const bool notify)
{
    resetCacheIfStale();
    QByteArray bytes;
    // The order matters: the flag is tested first, so loaded content costs no connection and
    // loadImage() on it sends no signal.
    if (m_imageLoaded || !readStoredContent("Evidence::loadImage", &bytes))
        return;
    const QImage decoded = QImage::fromData(bytes);
    if (decoded.isNull()) {
        qWarning() << "Evidence::loadImage image data is empty or invalid" << m_uid << rowId;
        return;
    }
    // Encoded again as PNG whatever the stored format was, so the base64 text is in one format.
    // The members are assigned only after decoding and encoding have both worked, which keeps
    // image and text in step.
    const QByteArray png = encodePng(decoded);
    if (png.isEmpty()) {
        qWarning() << "Evidence::loadImage could not encode the preview" << m_uid << rowId;
        return;
    }
    m_image = decoded;
    m_imageBase64 = QString::fromLatin1(png.toBase64());
    m_imageLoaded = true;
    if (!notify)
        return;
    emit imageBase64Changed();
    emit imageChanged();
}

void Evidence::loadMailContent(const bool notify)
{
    resetCacheIfStale();
    QByteArray bytes;
    if (m_mailLoaded || !readStoredContent("Evidence::loadMail", &bytes))
        return;
    // Empty data counts as a failed read: the flag stays false and a later call asks the database
    // again.
    if (bytes.isEmpty()) {
        qWarning() << "Evidence::loadMail mail data is empty" << m_uid << rowId;
        return;
    }
    m_mail = QString::fromUtf8(bytes);
    m_mailLoaded = true;
    if (notify)
        emit mailChanged();
}
