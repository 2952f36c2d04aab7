/*
 * Drives the class that renders report previews to PDF, hands them to the desktop and saves copies
 * of them, and also the function that turns an image file into a report logo. Each test gets a
 * fresh ReportPreviews, while the recording opener and the two temporary folders live for the
 * whole run. TMPDIR has to point at the test's own folder before the first preview is rendered,
 * because workspaces are looked for there. A typical test renders a category, keeps the returned
 * URL as the key to that preview, and passes it back to open, save or resolve. Save dialogs are
 * answered through answerSave(), which also checks what the dialog offered.
 */
#include "cases/reportpreview/reportlogo.h"
#include "cases/reportpreview/reportpreviews.h"

#include "filedialoganswer.h"
#include "logcapture.h"
#include "pdftools.h"
#include "recordingxdgopen.h"
#include "screengrab.h"
#include "testfiles.h"
#include "xvfbtestmain.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <unistd.h>
#include <zlib.h>

namespace {

// These texts are compared word for word with what open() and save() return; an empty string
// stands for no complaint.
const QString Unavailable = QStringLiteral("The report preview is no longer available.");
const QString SaveFailed = QStringLiteral("Could not save the report preview.");
const QString Artifacts = QStringLiteral(TEST_ARTIFACTS);

// What pdfinfo says of one field ("Pages", "Page size").
QString pdfInfo(const QString &pdf, const QString &field)
{
    // The colon belongs to the match, so "Pages" does not pick up a "Page size:" line. For "Pages:
    // 1" the text after the sixth character is trimmed to "1".
    for (const QString &line : pdfToolOutput("pdfinfo", {pdf}).split('\n')) {
        if (line.startsWith(field + ":"))
            return line.mid(field.size() + 1).trimmed();
    }
    // A missing field, like a tool that printed nothing, gives an empty string, which fails the
    // caller's comparison.
    return {};
}

// The first page as pdftoppm draws it, kept for a person to look at.
QImage firstPage(const QString &pdf, const QString &name)
{
    // The tool is handed a file name inside this folder, so the folder has to exist first.
    QDir().mkpath(Artifacts);
    const QString stem = Artifacts + "/" + name;
    // With -singlefile pdftoppm adds only ".png" to the stem and no page number, which is why the
    // name read back below is known in advance. At 60 dpi an A4 page comes out at about 496 x 702
    // pixels.
    pdfToolOutput("pdftoppm", {"-png", "-r", "60", "-f", "1", "-l", "1", "-singlefile", pdf, stem});
    // If no file was written or it cannot be read, the image is null, and the caller checks for
    // that.
    return QImage(stem + ".png");
}

// Encodes in memory, the buffer writing straight into the returned array, so a test can take the
// bytes as Base64, as a file's content or cut short.
QByteArray pngOf(const QImage &image)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// One flat colour over the whole area lets a test recognise the picture after scaling or printing
// by looking at any of its pixels.
QImage band(int width, int height, const QColor &colour)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// Adds one PNG chunk: length, type, data and checksum. The type must be four ASCII characters, and
// the data may be empty, as it is for IEND.
void appendChunk(QByteArray &png, const char *type, const QByteArray &data)
{
    // The length counts the data alone, without type and checksum. It is written high byte first:
    // 13 bytes of header become 00 00 00 0d.
    const auto length = quint32(data.size());
    for (int shift = 24; shift >= 0; shift -= 8)
        png.append(char((length >> shift) & 0xff));
    // Type and data are joined because the PNG checksum covers both of them but not the length in
    // front.
    const QByteArray body = QByteArray(type) + data;
    png.append(body);
    const quint32 crc =
        crc32(0, reinterpret_cast<const Bytef *>(body.constData()), uInt(body.size()));
    for (int shift = 24; shift >= 0; shift -= 8)
        png.append(char((crc >> shift) & 0xff));
}

// A sound grey PNG of the given edge, small on disk but far larger decoded
// than an image reader may allocate.
QByteArray hugePng(int edge)
{
    // Zeroed fields leave zlib with its default allocator, which deflateInit expects to find
    // settled.
    z_stream stream{};
    deflateInit(&stream, Z_BEST_SPEED);
    // One row serves for the whole picture: filter type 0 followed by black pixels. For an edge of
    // 20000 it has 20001 bytes, and 20000 such rows unpack to about 400 million bytes while
    // deflating to very little.
    const QByteArray row(edge + 1, '\0'); // filter byte, then the pixels
    QByteArray deflated;
    QByteArray out(1 << 16, '\0');
    for (int y = 0; y < edge; ++y) {
        stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(row.constData()));
        stream.avail_in = uInt(row.size());
        // The stream may be finished only with the last row; finishing earlier would end the image
        // data before its height is reached.
        const int flush = y + 1 == edge ? Z_FINISH : Z_NO_FLUSH;
        // A completely filled output buffer means deflate may hold more, so it is called again
        // with the buffer emptied. Space left over means this row's input has been taken in.
        do {
            stream.next_out = reinterpret_cast<Bytef *>(out.data());
            stream.avail_out = uInt(out.size());
            deflate(&stream, flush);
            // Just the part written in this round is appended: the buffer's size less what deflate
            // left unused.
            deflated.append(out.constData(), out.size() - int(stream.avail_out));
        } while (stream.avail_out == 0);
    }
    deflateEnd(&stream);
    QByteArray header;
    // Width and height are the same edge, so the same four bytes go in twice; with the five below
    // the header reaches its fixed 13 bytes.
    for (int i = 0; i < 2; ++i) {
        for (int shift = 24; shift >= 0; shift -= 8)
            header.append(char((quint32(edge) >> shift) & 0xff));
    }
    header.append(QByteArray::fromHex("0800000000")); // 8-bit grey, no interlace
    QByteArray png = QByteArray::fromHex("89504e470d0a1a0a");
    appendChunk(png, "IHDR", header);
    appendChunk(png, "IDAT", deflated);
    appendChunk(png, "IEND", {});
    return png;
}

} // namespace

// The previews of the report customisation, rendered by the real report
// generator and read back with pdfinfo, pdftotext and pdftoppm; the desktop's
// opener replaced by one that records its calls; Qt's save dialog answered
// on a display of the test's own; the system temporary folder the test's own.
class TestReportPreviews : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this once before all tests, and init() and cleanup() around each test and each
    // data row.
    void initTestCase();
    void init();
    void cleanup();

    void rendersBothCategories_data();
    void rendersBothCategories();
    void failedRenderingKeepsTheCurrentPreview();
    void otherCategoriesMakeNothing_data();
    void otherCategoriesMakeNothing();
    void onlyTheCurrentPreviewOpens_data();
    void onlyTheCurrentPreviewOpens();
    void savesOutsideTheWorkspace();
    void refusedAndEmptySaves_data();
    void refusedAndEmptySaves();
    void clearedDuringTheSaveDialog();
    void clearRemovesTheWorkspace();
    void workspaceThatCannotGo();
    void logoFromFile_data();
    void logoFromFile();

private:
    QStringList workspaces() const;
    // Runs save() with a dialog answered by the given path and returns its message, or a text in
    // angle brackets when the dialog was not as expected. The optional callback is given the
    // dialog while save() is still running.
    QString answerSave(int category, const QUrl &url, const QString &path,
                       std::function<void(QFileDialog *)> shown = {});

    // Shared by all tests, so its recorded calls add up; a test notes the count before it opens
    // anything.
    std::unique_ptr<RecordingXdgOpen> m_opener;
    // Both folders are created with the test object, before TMPDIR is changed, so m_work does not
    // lie inside m_temp and can stand for a place outside the workspaces.
    QTemporaryDir m_temp;
    QTemporaryDir m_work;
    // Declared after the folders and therefore destroyed before them, so a workspace is given up
    // while its parent folder still exists.
    std::unique_ptr<ReportPreviews> m_previews;
    QVariantMap m_values;
    // What the last save dialog asked before replacing a file.
    QString m_replaceQuestion;
};

void TestReportPreviews::initTestCase()
{
    m_opener = std::make_unique<RecordingXdgOpen>();
    QVERIFY(m_opener->isValid());
    // Must come before any preview is rendered, since the temporary path is read from the
    // environment. The comparison below stops the run if Qt would still use another folder.
    qputenv("TMPDIR", QFile::encodeName(m_temp.path()));
    QCOMPARE(QDir::tempPath(), QDir(m_temp.path()).canonicalPath());
    // Title and subtitle carry tags and an ampersand, so a report that treated them as markup
    // would lose characters in the extracted text. The logo is pure red, a colour that can be
    // counted on the page.
    m_values = {{"enabled", true},
                {"logo", QString::fromLatin1(pngOf(band(400, 100, Qt::red)).toBase64())},
                {"title", "Forensic <b>Unit</b> & Co"},
                {"subtitle", "<i>case desk</i>"}};
}

void TestReportPreviews::init()
{
    m_previews = std::make_unique<ReportPreviews>();
}

void TestReportPreviews::cleanup()
{
    // Runs after a failed test too, so the next one does not inherit its previews.
    m_previews.reset();
}

// Gives folder names without their path, taken from the test's own temporary folder, so workspaces
// of other programs cannot appear here.
QStringList TestReportPreviews::workspaces() const
{
    return QDir(m_temp.path()).entryList({"sablonet-report-preview-*"}, QDir::Dirs);
}

QString TestReportPreviews::answerSave(int category, const QUrl &url, const QString &path,
                                       std::function<void(QFileDialog *)> shown)
{
    // Has to exist before save() is called, because save() returns only after its dialog has been
    // dealt with.
    FileDialogAnswer answer(path, std::move(shown));
    const QString message = m_previews->save(category, url);
    m_replaceQuestion = answer.replaceQuestion();
    // The dialog is judged before the message. Each mismatch returns a text that no test expects,
    // so one QCOMPARE at the caller both fails and shows what was different.
    if (!answer.answered())
        return "<no dialog>";
    if (answer.title() != "Save Report Preview"
        || answer.nameFilters() != QStringList{"PDF (*.pdf)"})
        return "<dialog " + answer.title() + " " + answer.nameFilters().join(',') + ">";
    const QString proposed = category == 0 ? "Acquisition-Report-Preview.pdf"
                                           : "Evidence-Report-Preview.pdf";
    if (answer.proposedName() != proposed)
        return "<proposed " + answer.proposedName() + ">";
    return message;
}

void TestReportPreviews::rendersBothCategories_data()
{
    QTest::addColumn<int>("category");
    QTest::newRow("acquisition report") << 0;
    QTest::newRow("evidence report") << 1;
}

// A one-page PDF in the workspace, its title and subtitle shown as the text
// typed (markup included), its logo in the header band.
void TestReportPreviews::rendersBothCategories()
{
    // value(0) gives an empty name when there is no workspace, so the path comparison below fails
    // instead of reading past an empty list.
    QFETCH(int, category);
    const QUrl url = m_previews->render(category, m_values, "preview test");
    QVERIFY(url.isLocalFile());
    const QString pdf = url.toLocalFile();
    QCOMPARE(QFileInfo(pdf).path(),
             QDir(m_temp.path()).canonicalPath() + "/" + workspaces().value(0));
    QCOMPARE(pdfInfo(pdf, "Pages"), QString("1"));
    // The "-" sends the text to standard output, and simplified() joins lines, so a title broken
    // across lines or spaced out is still found.
    const QString text = pdfToolOutput("pdftotext", {pdf, "-"}).simplified();
    QVERIFY2(text.contains("Forensic <b>Unit</b> & Co"), qPrintable(text));
    QVERIFY2(text.contains("<i>case desk</i>"), qPrintable(text));
    const QImage page = firstPage(pdf, QString("preview-category-%1").arg(category));
    QVERIFY(!page.isNull());
    // Looks only at the top fifth of the page, where the header belongs. The limits leave room for
    // blended edges, and more than 100 matching pixels are needed, so a patch of 20 x 5 would just
    // fall short.
    int red = 0;
    for (int y = 0; y < page.height() / 5; ++y) {
        for (int x = 0; x < page.width(); ++x) {
            const QColor c = page.pixelColor(x, y);
            red += c.red() > 200 && c.green() < 60 && c.blue() < 60;
        }
    }
    QVERIFY2(red > 100, qPrintable(QString::number(red)));
    QCOMPARE(m_previews->resolve(category, url), pdf);
    // 1 - category is the other of the two categories: the URL is tied to the one it was rendered
    // for.
    QCOMPARE(m_previews->resolve(1 - category, url), QString());
}

// A workspace that takes no new file (immutable, as root): no URL, the
// attempt's removal audited, the earlier preview still the current one.
void TestReportPreviews::failedRenderingKeepsTheCurrentPreview()
{
    const QUrl url = m_previews->render(0, m_values, "preview test");
    const QString folder = QFileInfo(url.toLocalFile()).path();
    // execute() also returns a value other than 0 when chattr is not installed, so the test is
    // skipped in that case as well.
    if (QProcess::execute("chattr", {"+i", folder}) != 0)
        QSKIP("the workspace cannot be made immutable here");
    LogCapture log;
    const QUrl failed = m_previews->render(0, m_values, "preview test");
    // The flag is lifted before anything else is checked. A failing check leaves the function at
    // once, and an immutable folder could not be removed by cleanup().
    QCOMPARE(QProcess::execute("chattr", {"-i", folder}), 0);
    QCOMPARE(failed, QUrl());
    const QStringList audit = log.messagesContaining("storage_remove_requested");
    QCOMPARE(audit.size(), 1);
    QVERIFY2(audit.first().contains("preview test"), qPrintable(audit.first()));
    QCOMPARE(m_previews->resolve(0, url), url.toLocalFile());
    // The earlier preview is the only file left, so the failed attempt has put nothing beside it.
    QCOMPARE(QDir(folder).entryList(QDir::Files),
             QStringList{QFileInfo(url.toLocalFile()).fileName()});
}

void TestReportPreviews::otherCategoriesMakeNothing_data()
{
    QTest::addColumn<int>("category");
    QTest::newRow("2") << 2;
    QTest::newRow("-1") << -1;
}

void TestReportPreviews::otherCategoriesMakeNothing()
{
    QFETCH(int, category);
    const QStringList before = workspaces();
    QCOMPARE(m_previews->render(category, m_values, "preview test"), QUrl());
    QCOMPARE(workspaces(), before);
    // The URL names a folder that does exist, so the refusal has to come from the category or from
    // there being no preview.
    QCOMPARE(m_previews->open(category, QUrl::fromLocalFile(m_temp.path())), Unavailable);
}

void TestReportPreviews::onlyTheCurrentPreviewOpens_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("current") << "current";
    QTest::newRow("an earlier preview") << "stale";
    QTest::newRow("with a query") << "query";
    QTest::newRow("with a fragment") << "fragment";
    QTest::newRow("with a host") << "host";
    QTest::newRow("a link to the preview") << "link";
    QTest::newRow("not a file address") << "http";
    QTest::newRow("another category") << "category";
}

// Only the URL of the category's last preview, exactly, reaches the desktop.
void TestReportPreviews::onlyTheCurrentPreviewOpens()
{
    QFETCH(QString, kind);
    // Rendering the same category twice makes the first URL stale; the two have to differ, or the
    // "stale" row would test nothing.
    const QUrl earlier = m_previews->render(0, m_values, "preview test");
    const QUrl current = m_previews->render(0, m_values, "preview test");
    QVERIFY(!earlier.isEmpty() && !current.isEmpty() && earlier != current);
    QUrl url = current;
    int category = 0;
    if (kind == "stale")
        url = earlier;
    else if (kind == "query")
        url.setQuery("page=2");
    else if (kind == "fragment")
        url.setFragment("page=2");
    else if (kind == "host")
        url.setHost("example.org");
    else if (kind == "http")
        url.setScheme("http");
    else if (kind == "category")
        category = 1;
    else if (kind == "link") {
        // QFile::link fails when the name is already taken, hence the removal first.
        const QString link = m_work.filePath("preview-link.pdf");
        QFile::remove(link);
        QVERIFY(QFile::link(current.toLocalFile(), link));
        url = QUrl::fromLocalFile(link);
    }
    const int calls = m_opener->calls().size();
    // A link is followed to the preview it names.
    const bool opens = kind == "current" || kind == "link";
    QCOMPARE(m_previews->open(category, url), opens ? QString() : Unavailable);
    if (opens) {
        // The opener's record may arrive after open() has returned, so the test waits for the
        // count to grow by one. What arrives must be the preview's own URL, for a link too.
        QVERIFY(m_opener->waitForCalls(calls + 1));
        QCOMPARE(m_opener->calls().last(), QStringList{current.toString()});
    } else {
        // Save applies the same rule. No dialog answer is prepared here, as the refusal is
        // expected before a dialog appears.
        QCOMPARE(m_previews->save(category, url), Unavailable);
    }
}

// The copy lands whole through a temporary file beside it; an existing file
// is replaced once the dialog's question is answered.
void TestReportPreviews::savesOutsideTheWorkspace()
{
    const QUrl url = m_previews->render(1, m_values, "preview test");
    const QString target = m_work.filePath("saved/Evidence-Report-Preview.pdf");
    QVERIFY(putFile(target, "an older file"));
    QCOMPARE(answerSave(1, url, target,
                        [](QFileDialog *dialog) {
                            // The dialog must be painted and the display server must have caught
                            // up before the screen is grabbed, otherwise the picture could show it
                            // half drawn.
                            dialog->repaint();
                            QGuiApplication::sync();
                            // QVERIFY leaves only this callback when it fails; the save goes on,
                            // but the test is still marked as failed.
                            QVERIFY(
                                !grabScreenTo(Artifacts, "save-report-preview-dialog").isNull());
                        }),
             QString());
    QVERIFY2(m_replaceQuestion.contains("already exists"), qPrintable(m_replaceQuestion));
    QCOMPARE(readFile(target), readFile(url.toLocalFile()));
    // Hidden files are listed too, so a temporary file left beside the target would show.
    QCOMPARE(QDir(m_work.filePath("saved")).entryList(QDir::Files | QDir::Hidden),
             QStringList{"Evidence-Report-Preview.pdf"});
}

void TestReportPreviews::refusedAndEmptySaves_data()
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<QString>("message");
    QTest::newRow("inside the workspace") << "workspace" << SaveFailed;
    // Choosing the preview itself counts as success with nothing to do; the file must come out
    // unchanged, not emptied by a copy onto itself.
    QTest::newRow("onto the preview itself") << "preview" << QString();
    QTest::newRow("into a missing folder") << "missing" << SaveFailed;
    QTest::newRow("dialog cancelled") << "" << QString();
}

void TestReportPreviews::refusedAndEmptySaves()
{
    QFETCH(QString, where);
    QFETCH(QString, message);
    const QUrl url = m_previews->render(0, m_values, "preview test");
    const QString preview = url.toLocalFile();
    const QByteArray rendered = readFile(preview);
    const QString workspace = QFileInfo(preview).path();
    QString path;
    if (where == "workspace")
        path = workspace + "/copy.pdf";
    else if (where == "preview")
        path = preview;
    else if (where == "missing")
        path = m_work.filePath("no/such/folder/copy.pdf");
    const QStringList before = QDir(workspace).entryList(QDir::Files | QDir::Hidden);
    // The row for the cancelled dialog passes an empty path. In every row the workspace listing
    // and the preview's bytes must be the same as before.
    QCOMPARE(answerSave(0, url, path), message);
    QCOMPARE(QDir(workspace).entryList(QDir::Files | QDir::Hidden), before);
    QCOMPARE(readFile(preview), rendered);
    // A save into a missing folder must not create the folders on its way.
    QVERIFY(!QFileInfo::exists(m_work.filePath("no")));
}

// The investigator's other window closes the settings while the dialog is up.
void TestReportPreviews::clearedDuringTheSaveDialog()
{
    const QUrl url = m_previews->render(0, m_values, "preview test");
    const QString target = m_work.filePath("after-clear.pdf");
    // clear() runs from inside save(), so the preview that was valid when the dialog opened is
    // gone when the path comes back. Save has to look again before it copies.
    QCOMPARE(answerSave(0, url, target, [this](QFileDialog *) { m_previews->clear(); }),
             Unavailable);
    QVERIFY(!QFileInfo::exists(target));
}

void TestReportPreviews::clearRemovesTheWorkspace()
{
    const QUrl first = m_previews->render(0, m_values, "preview test");
    const QUrl second = m_previews->render(1, m_values, "preview test");
    const QString folder = QFileInfo(first.toLocalFile()).path();
    m_previews->clear();
    QCOMPARE(m_previews->open(0, first), Unavailable);
    QCOMPARE(m_previews->open(1, second), Unavailable);
    // The folder may go only some time after clear(), so this polls, whereas both URLs are refused
    // at once.
    QTRY_VERIFY(!QFileInfo::exists(folder));
    // The next preview gets a workspace of its own.
    const QUrl next = m_previews->render(0, m_values, "preview test");
    QVERIFY(QFileInfo(next.toLocalFile()).path() != folder);
    QCOMPARE(m_previews->open(0, next), QString());
    m_previews.reset();
    // No polling here: when the destructor returns, no workspace may be left.
    QCOMPARE(workspaces(), QStringList());
}

// A mount inside keeps the folder through all six tries; the warning names it.
void TestReportPreviews::workspaceThatCannotGo()
{
    if (geteuid() != 0)
        QSKIP("bind mounts need root");
    const QUrl url = m_previews->render(0, m_values, "preview test");
    const QString folder = QFileInfo(url.toLocalFile()).path();
    const QString mountPoint = folder + "/mounted";
    QVERIFY(QDir().mkpath(mountPoint));
    // The bind mount makes the mount point busy, so the folder around it cannot be deleted, not
    // even by root.
    QCOMPARE(QProcess::execute("mount", {"--bind", m_work.path(), mountPoint}), 0);
    LogCapture log;
    m_previews->clear();
    QTRY_COMPARE(log.messagesContaining("Could not remove report preview workspace").size(), 1);
    QVERIFY(log.messagesContaining("Could not remove report preview workspace")
                .first()
                .contains(folder));
    // Unmounting has to come before the removal at the end, which would otherwise descend through
    // the mount into m_work.
    QCOMPARE(QProcess::execute("umount", {mountPoint}), 0);
    QVERIFY(QFileInfo(m_work.path()).isDir());
    QVERIFY(QFileInfo::exists(folder));
    QVERIFY(QDir(folder).removeRecursively());
}

void TestReportPreviews::logoFromFile_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("logged");
    // The longer side becomes 512 and the other follows: 2000 x 1000 scales by 0.256 to 512 x 256,
    // and 600 x 1200 becomes 256 x 512. A 300 x 200 logo fits already and is not enlarged.
    QTest::newRow("wide logo fitted")
        << pngOf(band(2000, 1000, Qt::blue)) << "wide.png" << QSize(512, 256) << "";
    QTest::newRow("tall logo fitted")
        << pngOf(band(600, 1200, Qt::blue)) << "tall.png" << QSize(256, 512) << "";
    QTest::newRow("small logo kept")
        << pngOf(band(300, 200, Qt::blue)) << "small.png" << QSize(300, 200) << "";
    QTest::newRow("named for another format")
        << pngOf(band(300, 200, Qt::blue)) << "logo.jpg" << QSize(300, 200) << "";
    // An invalid QSize marks the rows that must be refused; the last column is then the message
    // expected in the log.
    QTest::newRow("not an image") << QByteArray("plain text, no picture") << "notes.png" << QSize()
                                  << "Report logo refused: not an image";
    // 120 bytes keep the PNG signature and the whole header chunk, 8 + 25 = 33 bytes, so the
    // format is still recognised and the failure comes later, while reading the pixels.
    QTest::newRow("cut short") << pngOf(band(300, 200, Qt::blue)).left(120) << "cut.png" << QSize()
                               << "Report logo refused: the image could not be read";
    QTest::newRow("too large to decode") << hugePng(20000) << "huge.png" << QSize()
                                         << "Report logo refused: the image could not be read";
    QTest::newRow("missing file") << QByteArray() << "" << QSize()
                                  << "Report logo refused: not an image";
}

// The logo becomes a PNG of at most 512 x 512 as Base64; what is no usable
// image gives the empty text and its reason in the log.
void TestReportPreviews::logoFromFile()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, name);
    QFETCH(QSize, size);
    QFETCH(QString, logged);
    // Stays the path for the row without a name, and no file is ever written there.
    QString path = m_work.filePath("missing.png");
    if (!name.isEmpty()) {
        path = m_work.filePath(name);
        QVERIFY(writeFile(path, content));
    }
    LogCapture log;
    const QString logo = reportLogoFromFile(QUrl::fromLocalFile(path));
    if (size.isValid()) {
        // Naming the format makes decoding fail if the result is anything but a PNG, even where
        // the source was named .jpg.
        const QImage image = QImage::fromData(QByteArray::fromBase64(logo.toLatin1()), "PNG");
        QCOMPARE(image.size(), size);
        QCOMPARE(image.pixelColor(image.width() / 2, image.height() / 2), QColor(Qt::blue));
    } else {
        QCOMPARE(logo, QString());
        QCOMPARE(log.messagesContaining(logged).size(), 1);
    }
    // An address that is not a local file gives the empty text whatever name it ends in, so this
    // holds for every row.
    QCOMPARE(reportLogoFromFile(QUrl("https://example.org/" + name)), QString());
}

// The save dialog is a widget, so a QApplication is needed. The .moc file is included below
// because the Q_OBJECT class is declared in this source file and not in a header.
int main(int argc, char *argv[])
{
    return runOnOwnXvfb<TestReportPreviews, QApplication>(argc, argv, QSize(1280, 1024));
}

#include "tst_reportpreviews.moc"
