#include "review/models/acquisitiontimelinemodel.h"
#include "review/models/timelinepreview.h"
#include "review/models/timelinevideo.h"

#include "bindmount.h"
#include "enginetestsupport.h"
#include "fileaccessoverride.h"
#include "pngbytes.h"
#include "reviewableacquisition.h"
#include "reviewacquisition.h"
#include "reviewartifactcopy.h"
#include "sqlite3program.h"
#include "testfiles.h"
#include "timelineartifacts.h"
#include "timelineinspection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>

// The previews of timeline events' evidence, over an acquisition the real database layer
// wrote (stored images are the PNG files' own bytes, as the browser stores them), PNGs Qt
// wrote, artifacts the real cookie and TLS certificate recorders sealed, and copies the
// sqlite3 program changed.
class TestTimelinePreview : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void previewKinds_data();
    void previewKinds();
    void pngHeaders_data();
    void pngHeaders();
    void artifactReads();
    void preview_data();
    void preview();
    void videoRows_data();
    void videoRows();
    void throughTheModel();

private:
    void addImages();
    void addTexts();
    void addLinks();
    void stageFiles();
    QString database() const { return m_acquisition->path(QStringLiteral("A1-DB.sqlite")); }
    QString stableId(const QString &evidenceId) const;
    QString evidence(const QString &relative) const;

    QTemporaryDir m_data;
    std::unique_ptr<ReviewAcquisition> m_acquisition;
    TimelineArtifacts m_artifacts;
    std::unique_ptr<BindMount> m_changing;
    QByteArray m_shot;
    QHash<QString, QByteArray> m_texts;
    QHash<QString, QString> m_digests;
};

namespace {

constexpr qint64 T0 = 1767225600000; // 2026-01-01T00:00:00Z
constexpr qint64 MiB = 1048576;
constexpr qint64 Limit = 33554432;

enum Stage { InPlace, WithoutReadOverride, ChangingFile };

const QStringList PreviewKeys{"stableId",          "available", "kind",      "mimeType",
                              "dataUrl",           "text",      "fileName",  "byteCount",
                              "returnedByteCount", "truncated", "integrity", "error"};

QString dataUrl(const QByteArray &png)
{
    return QString::fromLatin1("data:image/png;base64," + png.toBase64());
}

QVariantMap refused(const QString &error, const QVariantMap &more = {})
{
    QVariantMap expected{
        {"available", false}, {"error", error}, {"dataUrl", QString()}, {"text", QString()}};
    expected.insert(more);
    return expected;
}

QVariantMap image(const QString &name, const QByteArray &png, const QVariantMap &more = {})
{
    QVariantMap expected{{"available", true},
                         {"error", QString()},
                         {"kind", "image"},
                         {"mimeType", "image/png"},
                         {"fileName", name},
                         {"displayName", name},
                         {"dataUrl", dataUrl(png)},
                         {"text", QString()},
                         {"byteCount", qint64(png.size())},
                         {"returnedByteCount", qint64(png.size())},
                         {"truncated", false},
                         {"integrity", "verified"}};
    expected.insert(more);
    return expected;
}

QVariantMap text(const QString &name, const QString &shown, qint64 returned, qint64 total,
                 const QVariantMap &more = {})
{
    QVariantMap expected{{"available", true},
                         {"error", QString()},
                         {"kind", "text"},
                         {"mimeType", "text/plain; charset=utf-8"},
                         {"fileName", name},
                         {"displayName", name},
                         {"dataUrl", QString()},
                         {"text", shown},
                         {"byteCount", total},
                         {"returnedByteCount", returned},
                         {"truncated", returned < total},
                         {"integrity", "verified"}};
    expected.insert(more);
    return expected;
}

QVariantMap imageKind(const QString &name, const QVariantMap &more = {})
{
    QVariantMap expected{
        {"kind", "image"}, {"mimeType", "image/png"}, {"fileName", name}, {"displayName", name}};
    expected.insert(more);
    return expected;
}

QVariantMap textKind(const QString &name, const QVariantMap &more = {})
{
    QVariantMap expected{{"kind", "text"},
                         {"mimeType", "text/plain; charset=utf-8"},
                         {"fileName", name},
                         {"displayName", name},
                         {"byteCount", qint64(0)}};
    expected.insert(more);
    return expected;
}

// Printable text of the size, every line different.
QByteArray textOf(qint64 size)
{
    QByteArray bytes;
    for (int line = 0; bytes.size() < size; ++line)
        bytes += "line " + QByteArray::number(line) + " of the page source\n";
    return bytes.left(size);
}

} // namespace

QString TestTimelinePreview::stableId(const QString &evidenceId) const
{
    return evidenceStableId(database(), evidenceId);
}

QString TestTimelinePreview::evidence(const QString &relative) const
{
    return m_acquisition->path(Storage::evidencesDir + '/' + relative);
}

void TestTimelinePreview::addImages()
{
    m_shot = PngBytes::written(PngBytes::pattern({64, 48}));
    QVERIFY(!m_shot.isEmpty());
    const QList<QPair<QString, QByteArray>> images{
        {"P1/shot.png", m_shot},
        {"P6/wide.png", PngBytes::withDimensions(m_shot, 16384, 2441)},
        {"P7/wider.png", PngBytes::withDimensions(m_shot, 16384, 2442)},
        {"P8/zero.png", PngBytes::withDimensions(m_shot, 0, 48)},
        {"P9/short.png", m_shot.left(32)},
        {"P10/scrolled.PNG", m_shot}};
    for (const auto &[relative, bytes] : images) {
        const QString id = relative.section('/', 0, 0);
        QVERIFY(putFile(evidence(relative), bytes));
        const QString type = id == "P10" ? "AutoScrollPageSourcePageshot" : "Screenshot";
        m_acquisition->addRecord({id, type, {}, "Evidences/" + relative, {}, T0 + 10});
    }
    // Stored by sqlite3 where the acquisition would hold a 32 MiB screenshot.
    QVERIFY(writeFile(m_data.filePath("limit.png"), PngBytes::paddedTo(m_shot, Limit)));
    QVERIFY(writeFile(m_data.filePath("over.png"), PngBytes::paddedTo(m_shot, Limit + 1)));
    QByteArray changed = m_shot;
    changed[40] = char(changed.at(40) ^ 0x01);
    QVERIFY(writeFile(m_data.filePath("changed.png"), changed));
}

void TestTimelinePreview::addTexts()
{
    m_texts = {{"P2/page.html", "<html>h\xC3\xA9llo</html>"},
               {"P3/exact.html", textOf(MiB)},
               {"P4/over.html", textOf(MiB + 1)},
               {"P5/bom.html", "\xEF\xBB\xBF<p>mark \xC3\xA9</p>"},
               {"P11/scrolled.html", "<html>scrolled</html>"},
               {"P16/huge.html", {}},
               {"P17/folder.html", "a folder soon"},
               {"P18/gone.html", "gone soon"},
               {"P20/locked.html", "locked soon"},
               {"P21/changing.html", "bound over soon"}};
    for (auto text = m_texts.cbegin(); text != m_texts.cend(); ++text) {
        const QString id = text.key().section('/', 0, 0);
        QVERIFY(putFile(evidence(text.key()), text.value()));
        const QString type = id == "P11" ? "AutoScrollPageSourcePageshot" : "PageSource";
        m_acquisition->addRecord({id, type, {}, "Evidences/" + text.key(), {}, T0 + 20});
    }
    // Larger than any preview reads, without taking the room.
    QVERIFY(QFile::resize(evidence("P16/huge.html"), Limit + 1));
    QVERIFY(writeTestVideo(m_data.filePath("clip.mp4")));
    QVERIFY(QDir().mkpath(evidence("P13")));
    QVERIFY(QFile::rename(m_data.filePath("clip.mp4"), evidence("P13/clip.mp4")));
    m_acquisition->addRecord({"P13", "Video", {}, "Evidences/P13/clip.mp4", {}, T0 + 30});
}

// A link to a download outside the acquisition, whose summary would name it if the link
// were followed, and a link whose target is gone.
void TestTimelinePreview::addLinks()
{
    const QString download = m_acquisition->addDownload("X", "secret.html", "<p>secret</p>");
    QVERIFY(!download.isEmpty());
    const QString outside = m_data.filePath("outside");
    QVERIFY(QDir().rename(m_acquisition->evidenceFolder("X"), outside));
    QVERIFY(QDir().mkpath(evidence("P12")) && QDir().mkpath(evidence("P19")));
    QVERIFY(QFile::link(outside + '/' + QFileInfo(download).fileName(),
                        evidence("P12/linked.html")));
    QVERIFY(putFile(m_data.filePath("vanishing.html"), "soon gone"));
    QVERIFY(QFile::link(m_data.filePath("vanishing.html"), evidence("P19/dangling.html")));
    m_acquisition->addRecord({"P12", "PageSource", {}, "Evidences/P12/linked.html", {}, T0 + 40});
    m_acquisition->addRecord(
        {"P19", "PageSource", {}, "Evidences/P19/dangling.html", {}, T0 + 40});
}

void TestTimelinePreview::stageFiles()
{
    QVERIFY(QFile::remove(m_data.filePath("vanishing.html")));
    QVERIFY(QFile::remove(evidence("P17/folder.html"))
            && QDir().mkpath(evidence("P17/folder.html")));
    QVERIFY(QFile::remove(evidence("P18/gone.html")));
    QVERIFY(QFile::setPermissions(evidence("P20/locked.html"), {}));
}

void TestTimelinePreview::initTestCase()
{
    QVERIFY(m_data.isValid());
    m_acquisition = std::make_unique<ReviewAcquisition>(m_data.path(), QStringLiteral("C1"),
                                                        QStringLiteral("A1"));
    addImages();
    addTexts();
    addLinks();
    m_acquisition->addCustodyEvent(T0 + 50, "Recording Started");
    QVERIFY(m_acquisition->writeDatabase(database(), {}));
    stageFiles();
    m_digests = folderDigests(m_acquisition->folder());
    QVERIFY(!m_digests.isEmpty());
    const QString source = sizeMisreportingFile();
    if (!source.isEmpty())
        m_changing = std::make_unique<BindMount>(source, evidence("P21/changing.html"));
    QVERIFY(m_artifacts.record({{"https://a.localhost/", "alpha"}}));
}

void TestTimelinePreview::cleanupTestCase()
{
    m_changing.reset();
    QCOMPARE(QSqlDatabase::connectionNames(), QStringList());
    QCOMPARE(changedBesideInspectionCopies(m_acquisition->folder(), m_digests).join(", "),
             QString());
}

void TestTimelinePreview::previewKinds_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<int>("kind");
    const int none = int(PreviewKind::None);
    const int image = int(PreviewKind::Image);
    const int text = int(PreviewKind::Text);
    QTest::newRow("screenshot") << "Screenshot"
                                << "a.txt" << image;
    QTest::newRow("region shot, capitals") << "REGIONSHOT"
                                           << "" << image;
    QTest::newRow("scrolled shot in a div") << "divAutoScrollPageshot"
                                            << "a" << image;
    QTest::newRow("page source, lower case, blank") << "pagesource "
                                                    << "a.png" << text;
    QTest::newRow("robots") << "Robots"
                            << "robots.txt" << text;
    QTest::newRow("whois") << " WhoIs"
                           << "" << text;
    QTest::newRow("source with shot, .PNG") << "AUTOSCROLLPAGESOURCEPAGESHOT"
                                            << "a.PNG" << image;
    QTest::newRow("source with shot, .html") << "AutoScrollPageSourcePageshot"
                                             << "a.html" << text;
    QTest::newRow("source with shot in a div, .png.txt") << "DivAutoScrollPageSourcePageshot"
                                                         << "a.png.txt" << text;
    QTest::newRow("video") << "Video"
                           << "a.png" << none;
    QTest::newRow("download") << "FileDownload"
                              << "a.png" << none;
    QTest::newRow("no type") << ""
                             << "a.png" << none;
}

void TestTimelinePreview::previewKinds()
{
    QFETCH(QString, type);
    QFETCH(QString, fileName);
    QFETCH(int, kind);
    QCOMPARE(int(evidencePreviewKind(type, fileName)), kind);
}

void TestTimelinePreview::pngHeaders_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("acceptable");
    QByteArray otherSignature = m_shot;
    otherSignature[1] = 'p';
    QByteArray longerHeader = m_shot;
    longerHeader[11] = 14;
    QByteArray otherChunk = m_shot;
    otherChunk.replace(12, 4, "IDAT");
    QTest::newRow("Qt's PNG") << m_shot << true;
    QTest::newRow("its first 33 bytes") << m_shot.left(33) << true;
    QTest::newRow("its first 32 bytes") << m_shot.left(32) << false;
    QTest::newRow("another signature") << otherSignature << false;
    QTest::newRow("header of 14 bytes") << longerHeader << false;
    QTest::newRow("another first chunk") << otherChunk << false;
    QTest::newRow("16384 x 2441") << PngBytes::withDimensions(m_shot, 16384, 2441) << true;
    QTest::newRow("16384 x 2442") << PngBytes::withDimensions(m_shot, 16384, 2442) << false;
    QTest::newRow("2441 x 16384") << PngBytes::withDimensions(m_shot, 2441, 16384) << true;
    QTest::newRow("16385 x 1") << PngBytes::withDimensions(m_shot, 16385, 1) << false;
    QTest::newRow("1 x 1") << PngBytes::withDimensions(m_shot, 1, 1) << true;
    QTest::newRow("width 0") << PngBytes::withDimensions(m_shot, 0, 48) << false;
    QTest::newRow("height 0") << PngBytes::withDimensions(m_shot, 64, 0) << false;
    QTest::newRow("largest unsigned sides")
        << PngBytes::withDimensions(m_shot, 0xFFFFFFFF, 0xFFFFFFFF) << false;
}

void TestTimelinePreview::pngHeaders()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, acceptable);
    QCOMPARE(isAcceptablePngImage(bytes), acceptable);
}

// Whatever a failed read leaves, the caller's bytes hold nothing of it.
void TestTimelinePreview::artifactReads()
{
    QByteArray bytes = "stale";
    QString error;
    QCOMPARE(readEvidencePreviewArtifact(database(), "Evidences/P18/gone.html", &bytes, &error),
             ArtifactReadResult::Missing);
    QCOMPARE(bytes, QByteArray());
    QCOMPARE(error, QString());
    bytes = "stale";
    QCOMPARE(readEvidencePreviewArtifact(database(), "Evidences/P16/huge.html", &bytes, &error),
             ArtifactReadResult::Failed);
    QCOMPARE(bytes, QByteArray());
    QCOMPARE(error, "Evidence preview artifact exceeds the 33554432 byte limit");
    QCOMPARE(readEvidencePreviewArtifact(database(), "Evidences/P2/page.html", &bytes, &error),
             ArtifactReadResult::Read);
    QCOMPARE(bytes, m_texts.value("P2/page.html"));
    QCOMPARE(readBigEndian32(m_shot, 16), quint32(64));
    QCOMPARE(readBigEndian32(m_shot, m_shot.size() - 3), quint32(0));
}

// "expected" holds the keys to compare; "displayName" is there exactly when the answer has
// it (once the evidence row was read).
void TestTimelinePreview::preview_data()
{
    QTest::addColumn<QString>("stableId");
    QTest::addColumn<QString>("statements");
    QTest::addColumn<int>("stage");
    QTest::addColumn<QVariantMap>("expected");

    const QString p1 = stableId("P1");
    const QString p2 = stableId("P2");
    const QString cookie = "cookie:"
                           + runSqlite3(m_artifacts.cookiePath(),
                                        "SELECT run_id || ':' || sequence FROM timeline_records "
                                        "WHERE record_type='SEMANTIC_COOKIE_EVENT' LIMIT 1;")
                                 .value(0);
    const QString certificate =
        "certificate:"
        + runSqlite3(m_artifacts.certificatePath(),
                     "SELECT run_id || ':' || sequence FROM timeline_records "
                     "WHERE record_type='TLS_CERTIFICATE_OBSERVATION' LIMIT 1;")
              .value(0);
    const QVariantMap defaults{{"available", false},
                               {"kind", "none"},
                               {"integrity", "unverified"},
                               {"error", QString()},
                               {"fileName", QString()}};
    const QString pageText = QString::fromUtf8(m_texts.value("P2/page.html"));
    const qint64 pageSize = m_texts.value("P2/page.html").size();
    const QVariantMap page = text("page.html", pageText, pageSize, pageSize);
    QVariantMap unverifiedPage = page;
    unverifiedPage.insert("integrity", "unverified");
    const auto forP1 = [](const QString &change) {
        return "UPDATE Evidence SET " + change + " WHERE Evidence_ID='P1';";
    };
    const auto forP2 = [](const QString &change) {
        return "UPDATE Evidence SET " + change + " WHERE Evidence_ID='P2';";
    };
    const auto stored = [this](const QString &file, const QString &hash) {
        return "UPDATE Evidence SET Image=readfile('" + m_data.filePath(file) + "'), SHA2_256='"
               + hash + "' WHERE Evidence_ID='P1';";
    };

    QTest::newRow("cookie event") << cookie << "" << int(InPlace) << defaults;
    QTest::newRow("certificate event") << certificate << "" << int(InPlace) << defaults;
    QTest::newRow("recording entry")
        << custodyStableId(database(), "Recording Started") << "" << int(InPlace) << defaults;
    QTest::newRow("no such event")
        << "evidence:999"
        << "" << int(InPlace)
        << refused("Timeline event 'evidence:999' is not available", {{"kind", "none"}});

    QTest::newRow("no evidence table")
        << p1 << "ALTER TABLE Evidence RENAME TO Gone;" << int(InPlace)
        << refused("Required table 'Evidence' is missing or has no columns");
    QTest::newRow("a column gone")
        << p1 << "ALTER TABLE Evidence RENAME COLUMN FilePath TO Path;" << int(InPlace)
        << refused("Cannot prepare evidence preview '" + p1
                   + "': no such column: FilePath Unable to execute statement");
    QTest::newRow("row deleted") << p1 << "DELETE FROM Evidence WHERE Evidence_ID='P1';"
                                 << int(InPlace)
                                 << refused("Cannot read evidence preview '" + p1
                                            + "': unknown SQLite error");
    QTest::newRow("row twice") << p1
                               << ReviewArtifactCopy::withRowTwice("Evidence", "Evidence_ID='P1'")
                               << int(InPlace)
                               << refused("Evidence preview '" + p1 + "' is not unique",
                                          {{"fileName", QString()}});

    QTest::newRow("stored screenshot") << p1 << "" << int(InPlace) << image("shot.png", m_shot);
    QTest::newRow("stored image NULL, the file read")
        << p1 << forP1("Image=NULL") << int(InPlace) << image("shot.png", m_shot);
    QTest::newRow("no Image column, the file read")
        << p1 << "ALTER TABLE Evidence DROP COLUMN Image;" << int(InPlace)
        << image("shot.png", m_shot);
    // Read as the bytes of its text, as SQLite measures it.
    QTest::newRow("image stored as text")
        << p1 << forP1("Image='\u00e9\u00e9\u00e9'") << int(InPlace)
        << refused("Evidence preview SHA2-256 integrity check failed",
                   imageKind("shot.png", {{"integrity", "mismatch"}, {"byteCount", qint64(6)}}));
    const QByteArray wide = PngBytes::withDimensions(m_shot, 16384, 2441);
    QTest::newRow("16384 x 2441") << stableId("P6") << "" << int(InPlace)
                                  << image("wide.png", wide);
    const QString badPng = "Evidence image preview has an invalid PNG header or dimensions";
    const auto badImage = [&badPng](const QString &name, qint64 size) {
        return refused(badPng, imageKind(name, {{"integrity", "verified"}, {"byteCount", size}}));
    };
    QTest::newRow("16384 x 2442") << stableId("P7") << "" << int(InPlace)
                                  << badImage("wider.png", m_shot.size());
    QTest::newRow("width 0") << stableId("P8") << "" << int(InPlace)
                             << badImage("zero.png", m_shot.size());
    QTest::newRow("32 bytes") << stableId("P9") << "" << int(InPlace) << badImage("short.png", 32);
    QTest::newRow("scrolled source shot .PNG")
        << stableId("P10") << "" << int(InPlace) << image("scrolled.PNG", m_shot);
    const QByteArray scrolled = m_texts.value("P11/scrolled.html");
    QTest::newRow("scrolled source shot .html")
        << stableId("P11") << "" << int(InPlace)
        << text("scrolled.html", QString::fromUtf8(scrolled), scrolled.size(), scrolled.size());
    const QByteArray limit = readFile(m_data.filePath("limit.png"));
    QTest::newRow("stored image at the limit")
        << p1 << stored("limit.png", sha256sum(m_data.filePath("limit.png"))) << int(InPlace)
        << image("shot.png", limit);
    QTest::newRow("stored image a byte over")
        << p1 << stored("over.png", "") << int(InPlace)
        << refused("Evidence image preview exceeds the 33554432 byte limit",
                   imageKind("shot.png", {{"byteCount", Limit + 1}, {"integrity", "unverified"}}));

    // Fewer characters than the limit, more bytes: refused before it is loaded.
    QTest::newRow("stored text over the limit in bytes")
        << p1 << forP1("Image=replace(printf('%.*c', 16777217, 'x'), 'x', '\u00e9'), SHA2_256=''")
        << int(InPlace)
        << refused("Evidence image preview exceeds the 33554432 byte limit",
                   imageKind("shot.png",
                             {{"byteCount", 2 * 16777217LL}, {"integrity", "unverified"}}));

    QTest::newRow("no hash column")
        << p2 << "ALTER TABLE Evidence DROP COLUMN SHA2_256;" << int(InPlace) << unverifiedPage;
    QTest::newRow("63 digits") << p2 << forP2("SHA2_256=substr(SHA2_256,2)") << int(InPlace)
                               << unverifiedPage;
    QTest::newRow("65 digits") << p2 << forP2("SHA2_256=SHA2_256||'0'") << int(InPlace)
                               << unverifiedPage;
    QTest::newRow("a blank inside")
        << p2 << forP2("SHA2_256=substr(SHA2_256,1,32)||' '||substr(SHA2_256,33)") << int(InPlace)
        << unverifiedPage;
    QTest::newRow("blanks around")
        << p2 << forP2("SHA2_256=' '||SHA2_256||'  '") << int(InPlace) << page;
    QTest::newRow("capitals") << p2 << forP2("SHA2_256=UPPER(SHA2_256)") << int(InPlace) << page;
    QTest::newRow("one byte of the image changed")
        << p1 << forP1("Image=readfile('" + m_data.filePath("changed.png") + "')") << int(InPlace)
        << refused("Evidence preview SHA2-256 integrity check failed",
                   imageKind("shot.png",
                             {{"integrity", "mismatch"}, {"byteCount", qint64(m_shot.size())}}));

    QTest::newRow("page source") << p2 << "" << int(InPlace) << page;
    const QByteArray exact = m_texts.value("P3/exact.html");
    QTest::newRow("exactly 1 MiB") << stableId("P3") << "" << int(InPlace)
                                   << text("exact.html", QString::fromUtf8(exact), MiB, MiB);
    QTest::newRow("a byte over 1 MiB")
        << stableId("P4") << "" << int(InPlace)
        << text("over.html", QString::fromUtf8(exact), MiB, MiB + 1);
    const QByteArray bom = m_texts.value("P5/bom.html");
    QTest::newRow("byte-order mark")
        << stableId("P5") << "" << int(InPlace)
        << text("bom.html", QString::fromUtf8(bom.mid(3)), bom.size(), bom.size());
    QTest::newRow("pagesource, a blank after")
        << p2 << forP2("Type='pagesource '") << int(InPlace) << page;
    QTest::newRow("no preview for its type")
        << p2 << forP2("Type='Mail'") << int(InPlace)
        << QVariantMap{{"available", false},      {"kind", "none"},
                       {"error", QString()},      {"text", QString()},
                       {"fileName", "page.html"}, {"displayName", "page.html"},
                       {"mimeType", QString()}};

    QTest::newRow("path into another evidence")
        << p2 << forP2("FilePath='Evidences/P2/../P3/exact.html'") << int(InPlace)
        << refused("Evidence preview file path does not match its evidence identifier",
                   textKind("page.html"));
    QTest::newRow("link to a file outside")
        << stableId("P12") << "" << int(InPlace)
        << refused("Evidence preview artifact resolves outside the acquisition",
                   textKind("linked.html"));
    const QString absent = "Evidence preview artifact is not present in the extracted acquisition";
    QTest::newRow("dangling link")
        << stableId("P19") << "" << int(InPlace) << refused(absent, textKind("dangling.html"));
    QTest::newRow("file gone") << stableId("P18") << "" << int(InPlace)
                               << refused(absent, textKind("gone.html"));
    QTest::newRow("a folder") << stableId("P17") << "" << int(InPlace)
                              << refused("Evidence preview artifact is not a regular file",
                                         textKind("folder.html"));
    QTest::newRow("over 32 MiB")
        << stableId("P16") << "" << int(InPlace)
        << refused("Evidence preview artifact exceeds the 33554432 byte limit",
                   textKind("huge.html"));
    QTest::newRow("mode 000")
        << stableId("P20") << "" << int(WithoutReadOverride)
        << refused("Cannot open evidence preview artifact read-only: Permission denied",
                   textKind("locked.html"));
    QTest::newRow("smaller than its size says")
        << stableId("P21") << "" << int(ChangingFile)
        << refused("Evidence preview artifact changed or exceeded its read limit",
                   textKind("changing.html"));
}

void TestTimelinePreview::preview()
{
    QFETCH(QString, stableId);
    QFETCH(QString, statements);
    QFETCH(int, stage);
    QFETCH(QVariantMap, expected);
    if (stage == ChangingFile && !m_changing)
        QSKIP("No sysfs attribute to bind over the artifact");
    if (stage == ChangingFile && !m_changing->available())
        QSKIP(qPrintable(m_changing->reason()));
    QVERIFY(!stableId.isEmpty());
    const QString path = statements.isEmpty() ? database() : inspectionCopy(database());
    TimelineInspection inspection;
    QString error;
    QVERIFY2(inspection.open(path, m_artifacts.cookiePath(), m_artifacts.certificatePath(),
                             &error),
             qPrintable(error));
    if (!statements.isEmpty())
        QVERIFY(inspection.change(statements));
    std::optional<WithoutFileAccessOverride> override;
    if (stage == WithoutReadOverride) {
        override.emplace();
        if (!override->isActive())
            QSKIP(qPrintable(override->reason()));
    }
    const QVariantMap result =
        timelineEvidencePreview(stableId, inspection.event(stableId), inspection.context());
    override.reset();
    QStringList keys = PreviewKeys;
    if (expected.contains("displayName"))
        keys << "displayName";
    keys.sort();
    QCOMPARE(result.keys(), keys);
    QCOMPARE(result.value("stableId"), QVariant(stableId));
    const QString unmet = unmetExpectations(result, expected);
    QVERIFY2(unmet.isEmpty(), qPrintable(unmet));
    if (!statements.isEmpty())
        QVERIFY(QFile::remove(path));
}

// A video evidence is answered by the video operation alone, whatever it answers.
void TestTimelinePreview::videoRows_data()
{
    QTest::addColumn<QString>("statements");
    QTest::addColumn<QString>("errorCode");
    QTest::newRow("verified") << ""
                              << "";
    QTest::newRow("one digit of its hash changed")
        << "UPDATE Evidence SET SHA2_256=substr(SHA2_256,1,63)||"
           "CASE substr(SHA2_256,64) WHEN '0' THEN '1' ELSE '0' END WHERE Evidence_ID='P13';"
        << "integrity-mismatch";
    QTest::newRow("a download stored as .mkv")
        << "UPDATE Evidence SET Type='FileDownload', FileName='clip.mkv' WHERE Evidence_ID='P13';"
        << "";
}

void TestTimelinePreview::videoRows()
{
    QFETCH(QString, statements);
    QFETCH(QString, errorCode);
    const QString id = stableId("P13");
    const QString path = statements.isEmpty() ? database() : inspectionCopy(database());
    TimelineInspection inspection;
    QString error;
    QVERIFY2(inspection.open(path, {}, {}, &error), qPrintable(error));
    if (!statements.isEmpty())
        QVERIFY(inspection.change(statements));
    const QVariantMap preview =
        timelineEvidencePreview(id, inspection.event(id), inspection.context());
    const QVariantMap video =
        timelineArtifactVideo(id, inspection.event(id), inspection.context());
    QCOMPARE(preview, video);
    QCOMPARE(preview.value("errorCode"), QVariant(errorCode));
    QCOMPARE(preview.value("kind"), QVariant("video"));
}

// The timeline model answers as the operation does over the same files.
void TestTimelinePreview::throughTheModel()
{
    AcquisitionTimelineModel model;
    QVERIFY(model.open(database(), m_artifacts.cookiePath(), m_artifacts.certificatePath()));
    TimelineInspection inspection;
    QString error;
    QVERIFY2(inspection.open(database(), m_artifacts.cookiePath(), m_artifacts.certificatePath(),
                             &error),
             qPrintable(error));
    for (const QString &id : {stableId("P1"), stableId("P5"), stableId("P12"), stableId("P13")}) {
        QCOMPARE(model.preview(id),
                 timelineEvidencePreview(id, inspection.event(id), inspection.context()));
    }
    QCOMPARE(model.preview(stableId("P1")).value("available"), QVariant(true));
    model.close();
    QCOMPARE(model.preview(stableId("P1")).value("error"),
             QVariant("Timeline event '" + stableId("P1") + "' is not available"));
}

ENGINE_TEST_MAIN(TestTimelinePreview)
#include "tst_timelinepreview.moc"
