/*
 * Writes a set of evidence files, records them in a database and then alters some of them. write()
 * fixes that order: the add methods create each file and its record, the database is written from
 * the records, and only then does changeAfterRecording() make files and rows differ from what was
 * recorded. The single-letter ids, the times and the path table all come from addEvidence(), which
 * each file passes through.
 */
#include "previewacquisition.h"

#include "pngbytes.h"
#include "sqlite3program.h"
#include "testfiles.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>

namespace {

// Shared by the PNG, the JPEG and the replacement picture, so that they differ in content or
// format and not in size.
constexpr QSize ShotSize(48, 32);

QByteArray shot()
{
    return PngBytes::written(PngBytes::pattern(ShotSize));
}

// A picture that is no PNG, as Qt's JPEG writer writes it.
QByteArray jpeg()
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    return buffer.open(QIODevice::WriteOnly) && PngBytes::pattern(ShotSize).save(&buffer, "JPEG")
               ? bytes
               : QByteArray();
}

// Printable lines of the size, every line different.
QByteArray linesOf(qint64 size)
{
    QByteArray bytes;
    // The loop may run past the size by part of a line; the cut below makes the length exact, so
    // the last line can be incomplete.
    for (int line = 0; bytes.size() < size; ++line)
        bytes += "line " + QByteArray::number(line) + " of the page source\n";
    return bytes.left(size);
}

} // namespace

QByteArray PreviewAcquisition::whoisText()
{
    QByteArray text;
    for (int line = 0; line < 24; ++line)
        text += "Registrar field " + QByteArray::number(line) + ": shop.test\n";
    // The last line has no line break at its end, and whoever compares the text must expect it so.
    return text + "Registry Expiry Date: 2030-01-01T00:00:00Z";
}

bool PreviewAcquisition::write()
{
    // The first group that fails ends the run, and no database is written then.
    if (!addImages() || !addTexts() || !addVideos())
        return false;
    return writeDatabase(databasePath(), {}) && changeAfterRecording();
}

// The next evidence "E<n>" of the type, one millisecond after the one before, with its folder;
// the path its file is to be written to.
QString PreviewAcquisition::addEvidence(const QString &type, const QString &fileName)
{
    // The number goes up before use, so the first evidence is E1 with the time T0 + 1, the second
    // E2 with T0 + 2.
    const QString id = QStringLiteral("E%1").arg(++m_count);
    if (!QDir().mkpath(evidenceFolder(id)))
        return {};
    // The record holds the path relative to the acquisition, while m_files keeps the absolute one
    // for writing and later changes.
    addRecord({id,
               type,
               {},
               QStringLiteral("Evidences/%1/%2").arg(id, fileName),
               QStringLiteral("https://shop.test/"),
               T0 + m_count});
    // The file name is the key, so a name used twice would leave only the later path here.
    m_files.insert(fileName, evidenceFolder(id) + QLatin1Char('/') + fileName);
    return m_files.value(fileName);
}

bool PreviewAcquisition::addEvidence(const QString &type, const QString &fileName,
                                     const QByteArray &bytes)
{
    // An empty path means that the evidence folder could not be made.
    const QString file = addEvidence(type, fileName);
    return !file.isEmpty() && writeFile(file, bytes);
}

bool PreviewAcquisition::addImages()
{
    const QByteArray png = shot();
    const QByteArray picture = jpeg();
    // Checked before the first record is added: an empty picture would still be written as a file
    // and spoil the cases built on it.
    if (png.isEmpty() || picture.isEmpty())
        return false;
    const QString screenshot = QStringLiteral("Screenshot");
    // The order of the calls sets the ids and times: "shot.png" is E1 and the name with markup E8,
    // the texts follow as E9 to E13 and the videos as E14 to E16. A new case put in between shifts
    // all the later ones.
    return addEvidence(screenshot, QStringLiteral("shot.png"), png)
           && addEvidence(screenshot, QStringLiteral("unverified.png"), png)
           && addEvidence(screenshot, QStringLiteral("changed.png"), png)
           && addEvidence(screenshot, QStringLiteral("stored.png"), png)
           && addEvidence(screenshot, QStringLiteral("picture.png"), picture)
           && addEvidence(screenshot, QStringLiteral("broken.png"),
                          PngBytes::withUndecodablePixels(png))
           && addEvidence(screenshot, QStringLiteral("large.png"),
                          PngBytes::paddedTo(png, LargeImageBytes))
           && addEvidence(screenshot, QStringLiteral("<b>bold&lt;.png"), png);
}

bool PreviewAcquisition::addTexts()
{
    const QString pageSource = QStringLiteral("PageSource");
    // The three bytes EF BB BF are the UTF-8 byte-order mark, and C3 A9 is one accented letter, so
    // a reader that takes bytes for characters shows itself. The large page is 1048576 + 4096 =
    // 1052672 bytes, just above the limit.
    return addEvidence(pageSource, QStringLiteral("bom.html"),
                       "\xEF\xBB\xBF<p>marked \xC3\xA9</p>")
           && addEvidence(pageSource, QStringLiteral("empty.html"), {})
           && addEvidence(pageSource, QStringLiteral("large.html"), linesOf(TextLimit + 4096))
           && addEvidence(pageSource, QStringLiteral("edited.html"), "<p>as recorded</p>")
           && addEvidence(QStringLiteral("WhoIs"), QStringLiteral("whois.txt"), whoisText());
}

bool PreviewAcquisition::addVideos()
{
    const QString video = QStringLiteral("Video");
    for (const QString &name : {QStringLiteral("clip.mp4"), QStringLiteral("clip.webm")}) {
        // The video is written by its own helper, so only the path is asked for here; the record
        // already exists when the file is made.
        const QString file = addEvidence(video, name);
        if (file.isEmpty() || !writeTestVideo(file))
            return false;
    }
    // 4096 equal letters under a video's name: there is a file to open, but no container in it.
    return addEvidence(video, QStringLiteral("unplayable.mp4"), QByteArray(4096, 'x'));
}

// The stored image of "changed.png" replaced by another picture, no digest recorded for
// "unverified.png" and "clip.webm", the file of "stored.png" gone so that only its evidence row
// holds it, and "edited.html" rewritten.
bool PreviewAcquisition::changeAfterRecording() const
{
    QImage other = PngBytes::pattern(ShotSize);
    // The pattern's first pixel is black, so white there makes the pictures differ in exactly this
    // one pixel.
    other.setPixel(0, 0, qRgb(255, 255, 255));
    const QByteArray changed = PngBytes::written(other);
    bool updated = false;
    // The new image goes in as an SQL blob literal, X'...' around hex digits, so its bytes need no
    // escaping.
    runSqlite3(databasePath(),
               QStringLiteral("UPDATE Evidence SET Image=X'%1' WHERE FileName='changed.png';"
                              "UPDATE Evidence SET SHA2_256='' "
                              "WHERE FileName IN ('unverified.png', 'clip.webm');")
                   .arg(QString::fromLatin1(changed.toHex())),
               &updated, false);
    // The files are touched only after the update has succeeded. Both paths come from m_files, so
    // addImages() and addTexts() must have run on this object before.
    return updated && QFile::remove(m_files.value(QStringLiteral("stored.png")))
           && writeFile(m_files.value(QStringLiteral("edited.html")), "<p>edited since</p>");
}
