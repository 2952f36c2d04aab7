/*
 * Exercises EvidenceReviewModel against files and records held by one shared ReviewAcquisition,
 * checking its rows, messages and text previews through its public calls. A typical test writes
 * files, builds a model over its own records with model(), selects an evidence and waits for
 * loading() to turn false, because the listing runs on the global thread pool while the test
 * serves events. The acquisition keeps its files from one test to the next, so the listing tests
 * use evidence ids that do not collide. Two tests hold the download summary cache's mutex to stop
 * a listing half way, and must release it before they wait for the pool.
 */
#include "review/models/evidencereviewmodel.h"

#include "evidence/downloadsummaries/downloadsummarycache.h"

#include "bindmount.h"
#include "reviewableacquisition.h"
#include "reviewacquisition.h"

#include <QMutexLocker>
#include <QSignalSpy>
#include <QThreadPool>
#include <QTest>
#include <QUrl>

#include <sys/stat.h>

// The evidence browser of a review over an acquisition the real parts wrote:
// the evidence rows with their comments, the files listed for the selected
// evidence (what is listed, what is refused, how it is named and ordered), the
// text preview of a listed file, and a selection superseded while its listing
// waits.
using Records = QList<ReviewAcquisition::Record>;
// Lets a list of records travel through the QVariant behind QTest::addColumn and QFETCH, which
// evidenceRows needs for its first column.
Q_DECLARE_METATYPE(Records)

class TestEvidenceReviewModel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void evidenceRows_data();
    void evidenceRows();
    void missingAcquisitionFolder();
    void selectionMessages();

    void listsTheEvidencesFiles();
    void storedPaths_data();
    void storedPaths();
    void knownFileOutsideAMissingFolder();
    void linksAndMountPointsAreNeitherListedNorEntered();
    void packageFiles();
    void order();

    void textPreview_data();
    void textPreview();
    void previewOfAFileMadeALink();
    void selectingAgainSupersedesAWaitingScan();
    void destroyedDuringAScan();

private:
    // The model over the fixture's acquisition with these records.
    std::unique_ptr<EvidenceReviewModel> model(const Records &records,
                                               const QHash<QString, QString> &comments = {});
    // Selects id and waits for its listing; rows by relative path.
    static QMap<QString, QVariantMap> listed(EvidenceReviewModel &model, const QString &id);

    // Shared by the whole run: files and records added by one test are still there for the next. A
    // new test that lists a folder should take an id no other test writes to, or expect the extra
    // rows.
    ReviewAcquisition m_acquisition;
    // Declared after m_acquisition, so it is destroyed before the acquisition whose folders it was
    // given. Set once in initTestCase and read in linksAndMountPointsAreNeitherListedNorEntered.
    std::unique_ptr<BindMount> m_mount;
};

namespace {

constexpr qint64 MiB = 1048576;
// The times in the three ids rise from A through B to Other, so a newest-first list shows Other,
// B, A. The evidenceRows cases rely on that order.
const QString A = QStringLiteral("E-20261216-101700000UTC");
const QString B = QStringLiteral("E-20261216-101800000UTC");
const QString Other = QStringLiteral("E-20261216-101900000UTC");

ReviewAcquisition::Record record(const QString &id, const QString &type,
                                 const QString &filePath = QString(),
                                 const QString &parentType = QString(),
                                 const QString &url = QString())
{
    // The argument order differs from the field order: parentType comes before filePath in the
    // record, but after it in the parameters. In record(A, "Archive", "", "", s) the two empty
    // strings are the file path and the parent type, and s is the URL.
    return {id, type, parentType, filePath, url};
}

// uid|type|domain|comment|commentAvailable of every row.
QStringList rowTexts(const QVariantList &rows)
{
    // Flattens rows to strings so that a failed QCOMPARE prints the differing row readably. The
    // yes or no at the end keeps an empty comment apart from one that was not available, which
    // would both print as nothing.
    QStringList texts;
    for (const QVariant &value : rows) {
        const QVariantMap row = value.toMap();
        texts << QStringList{row.value("uid").toString(), row.value("type").toString(),
                             row.value("domain").toString(), row.value("comment").toString(),
                             row.value("commentAvailable").toBool() ? "yes" : "no"}
                     .join('|');
    }
    return texts;
}

QStringList relativePaths(const QVariantList &rows)
{
    QStringList paths;
    for (const QVariant &row : rows)
        paths << row.toMap().value("relativePath").toString();
    return paths;
}

QString evidencePath(const QString &id, const QString &name)
{
    return "Evidences/" + id + "/" + name;
}

} // namespace

void TestEvidenceReviewModel::initTestCase()
{
    // Before any pool thread exists: they must see the mount.
    const QString outside = m_acquisition.path("Artifacts-Network/bound");
    // The file gives the mount something to betray itself with: a scan that entered B's "mounted"
    // folder would list Evidences/<B>/mounted/through-mount.txt.
    QVERIFY(putFile(outside + "/through-mount.txt", "x"));
    const QString target = m_acquisition.evidenceFolder(B) + "/mounted";
    QVERIFY(QDir().mkpath(target));
    // A system may refuse the mount; the object then reports available() as false with a reason,
    // and the test that needs it skips its mount part instead of failing here.
    m_mount = std::make_unique<BindMount>(outside, target);
}

std::unique_ptr<EvidenceReviewModel> TestEvidenceReviewModel::model(
    const Records &records, const QHash<QString, QString> &comments)
{
    // The records join those that earlier tests left in the fixture, so the model must not simply
    // be given the whole list.
    for (const ReviewAcquisition::Record &r : records)
        m_acquisition.addRecord(r);
    auto created = std::make_unique<EvidenceReviewModel>();
    QList<QObject *> objects = m_acquisition.records();
    // Takes the tail of the list, which relies on addRecord appending. With five records held
    // before and two added now, mid(7 - 2) starts at index 5 and yields just the two new ones.
    created->setAcquisition(m_acquisition.folder(), objects.mid(objects.size() - records.size()),
                            comments);
    return created;
}

QMap<QString, QVariantMap> TestEvidenceReviewModel::listed(EvidenceReviewModel &model,
                                                           const QString &id)
{
    // The map sorts by relative path and folds equal paths into one entry, so keys() says nothing
    // about the order in which the model lists files. order() reads files() itself for that
    // reason.
    QMap<QString, QVariantMap> rows;
    model.selectEvidence(id);
    // selectEvidence returns before the rows are there. qWaitFor serves events while it polls, for
    // at most 30 seconds, and a listing that has not ended by then gives an empty map.
    if (!QTest::qWaitFor([&model] { return !model.loading(); }, 30000))
        return rows;
    for (const QVariant &row : model.files())
        rows.insert(row.toMap().value("relativePath").toString(), row.toMap());
    return rows;
}

void TestEvidenceReviewModel::evidenceRows_data()
{
    QTest::addColumn<Records>("records");
    QTest::addColumn<QStringList>("rows");
    const QString s = "https://shop.test/a";
    QTest::newRow("main record wins, package fills its domain")
        << Records{record(A, "Screenshot"), record(A, "Archive", "", "", s)}
        << QStringList{A + "|Screenshot|shop.test|comment of A|yes"};
    QTest::newRow("package first, main record after")
        << Records{record(A, "Archive", "", "", s), record(A, "Screenshot")}
        << QStringList{A + "|Screenshot|shop.test|comment of A|yes"};
    // With no other record to name a type, the row falls back to "Evidence" instead of showing
    // "Archive".
    QTest::newRow("package alone") << Records{record(A, "Archive")}
                                   << QStringList{A + "|Evidence||comment of A|yes"};
    // A download made as part of an evidence shows its parent's type, here Pageshot. Without a
    // parent type, as in the next case, its own long type name stays.
    QTest::newRow("download of a page shot")
        << Records{record(A, "FileDownloadAsPartOfEvidence", "", "Pageshot")}
        << QStringList{A + "|Pageshot||comment of A|yes"};
    // The losing record still contributes: the row takes its type from the download and its domain
    // from the URL of the Unknown record.
    QTest::newRow("unknown type loses against a download")
        << Records{record(A, "Unknown", "", "", s), record(A, "FileDownloadAsPartOfEvidence")}
        << QStringList{A + "|FileDownloadAsPartOfEvidence|shop.test|comment of A|yes"};
    // B has an empty comment and Other has no entry at all. Both show no text, but B ends in yes
    // and Other in no, so a comment left blank can be told from one that is missing.
    QTest::newRow("newest first, empty and missing comments")
        << Records{record(A, "Screenshot"), record(Other, "Video"), record(B, "Pageshot")}
        << QStringList{Other + "|Video|||no", B + "|Pageshot|||yes",
                       A + "|Screenshot||comment of A|yes"};
    // The longest id accepted is 256 characters: one E and 255 x. One more x makes 257 and the
    // record gets no row, just like an empty id, a leading dot or dash, a double dot, a trailing
    // dot or a slash.
    const QString longest = "E" + QString(255, 'x');
    QTest::newRow("id rule")
        << Records{record("", "Screenshot"), record(".E", "Screenshot"), record("-E", "Screenshot"),
                   record("E..1", "Screenshot"), record("E.", "Screenshot"),
                   record("E/1", "Screenshot"), record(longest + "x", "Screenshot"),
                   record(longest, "Screenshot"), record("E.1_a-b", "Screenshot")}
        << QStringList{longest + "|Screenshot|||no", "E.1_a-b|Screenshot|||no"};
}

void TestEvidenceReviewModel::evidenceRows()
{
    QFETCH(Records, records);
    QFETCH(QStringList, rows);
    // Other is left out of the comments on purpose; the case with all three ids depends on it.
    const auto reviewed = model(records, {{A, "comment of A"}, {B, ""}});
    QCOMPARE(rowTexts(reviewed->evidences()), rows);
    // rowTexts covers five of the values. The size check catches a key that is added or lost
    // without this test being adapted.
    for (const QVariant &row : reviewed->evidences())
        QCOMPARE(row.toMap().size(), 7);
    QVERIFY(reviewed->lastError().isEmpty());
    QVERIFY(reviewed->files().isEmpty());
}

void TestEvidenceReviewModel::missingAcquisitionFolder()
{
    EvidenceReviewModel reviewed;
    QSignalSpy errors(&reviewed, &EvidenceReviewModel::lastErrorChanged);
    // The records are valid and only the folder is missing, so the rows must still appear beside
    // the message.
    reviewed.setAcquisition(m_acquisition.path("not-there"), m_acquisition.records(), {});
    const QString message = QStringLiteral("The unpacked acquisition folder is not available.");
    QCOMPARE(reviewed.lastError(), message);
    QVERIFY(!reviewed.evidences().isEmpty());
    // Selecting a real row must not start a scan when there is no folder to read: loading stays
    // false, and the message about the folder is neither cleared nor replaced by the selection.
    reviewed.selectEvidence(reviewed.evidences().first().toMap().value("uid").toString());
    QVERIFY(!reviewed.loading());
    QVERIFY(reviewed.files().isEmpty());
    QCOMPARE(reviewed.lastError(), message);
}

void TestEvidenceReviewModel::selectionMessages()
{
    const auto reviewed = model({record(A, "Screenshot")});
    // An id that is not among the rows leaves the selection empty and sets a message. It must not
    // be kept as a selection whose listing could never match.
    reviewed->selectEvidence(QStringLiteral("E-not-a-row"));
    QVERIFY(reviewed->selectedEvidenceId().isEmpty());
    QCOMPARE(reviewed->lastError(), QStringLiteral("The selected evidence is not available."));
    // Attached after the failed selection, so that it counts the empty selection alone. Clearing
    // removes the message without starting a listing, hence no loading signal.
    QSignalSpy loading(reviewed.get(), &EvidenceReviewModel::loadingChanged);
    reviewed->selectEvidence(QString());
    QVERIFY(reviewed->lastError().isEmpty());
    QVERIFY(reviewed->selectedEvidenceId().isEmpty());
    QCOMPARE(loading.count(), 0);
}

void TestEvidenceReviewModel::listsTheEvidencesFiles()
{
    const QString download = m_acquisition.addDownload(A, "report final.pdf", "%PDF-1.7");
    QVERIFY(!download.isEmpty());
    const QStringList social = m_acquisition.addSocialMetadata(A);
    QVERIFY(!social.isEmpty());
    QVERIFY(!m_acquisition.addFile(A, "social-metadata/post.json", "{}").isEmpty());
    QVERIFY(!m_acquisition.addFile(A, A + "-Screenshot.png", "png").isEmpty());
    QVERIFY(!m_acquisition.addFile(A, "deep/er/.hidden.txt", QByteArray(1536, 'h')).isEmpty());
    QVERIFY(!m_acquisition.addFile(A, "deep/A.png", "upper").isEmpty());
    QVERIFY(!m_acquisition.addFile(A, "deep/a.png", "lower").isEmpty());
    // A FIFO carries a text file's name but is not a regular file, and opening one for reading can
    // block until a writer comes. The listing must leave it out.
    QVERIFY(mkfifo(QFile::encodeName(m_acquisition.evidenceFolder(A) + "/pipe.txt").constData(),
                   0600) == 0);
    // Taken after the last file is written and before the model exists, so the comparison near the
    // end shows that building the model and listing change nothing in the folder.
    const QHash<QString, QString> before = folderDigests(m_acquisition.folder());
    // The record names a file that does not exist. It gets a row all the same, marked unavailable,
    // so that a reviewer sees that something is missing.
    const auto reviewed = model({record(A, "Screenshot", evidencePath(A, "missing.png"))});

    const QMap<QString, QVariantMap> rows = listed(*reviewed, A);
    QVERIFY2(reviewed->lastError().isEmpty(), qPrintable(reviewed->lastError()));
    const QString stored = QFileInfo(download).fileName();
    const QString stem = QFileInfo(download).completeBaseName();
    // Expected display names by relative path. The evidence id in front is dropped: A has 23
    // characters, so mid(24) also skips the dash after it and leaves "Screenshot.png" of the
    // screenshot. Downloads show the name they were offered under behind their stored stem, and
    // social-metadata/post.json gains "social-media-".
    const QMap<QString, QString> names{
        {evidencePath(A, stored), stem + "-report final.pdf"},
        {evidencePath(A, stored + "-summary.json"), stem + "-report final.pdf-summary.json"},
        {evidencePath(A, A + "-Screenshot.png"), "Screenshot.png"},
        {evidencePath(A, "social-metadata/post.json"), "social-media-post.json"},
        {evidencePath(A, "social-metadata/" + QFileInfo(social.first()).fileName()),
         QFileInfo(social.first()).fileName().mid(A.size() + 1)},
        {evidencePath(A, "deep/er/.hidden.txt"), ".hidden.txt"},
        {evidencePath(A, "deep/A.png"), "A.png"},
        {evidencePath(A, "deep/a.png"), "a.png"},
        {evidencePath(A, "missing.png"), "missing.png"},
    };
    // Checks that the named rows are present, not that they are the only ones, because the social
    // metadata helper may have written more than its first file.
    for (auto name = names.cbegin(); name != names.cend(); ++name) {
        QVERIFY2(rows.contains(name.key()), qPrintable(name.key()));
        QCOMPARE(rows.value(name.key()).value("displayName").toString(), name.value());
    }
    QVERIFY(!rows.contains(evidencePath(A, "pipe.txt")));
    const QVariantMap hidden = rows.value(evidencePath(A, "deep/er/.hidden.txt"));
    QCOMPARE(hidden.size(), 9);
    // 1536 / 1024 is 1.5, shown with two decimals as 1.50 KiB. The second check fixes the literal
    // text, so the two together also need a default locale that writes a decimal point.
    QCOMPARE(hidden.value("sizeDisplay").toString(), QLocale().formattedDataSize(1536, 2, QLocale::DataSizeIecFormat));
    QCOMPARE(hidden.value("sizeDisplay").toString(), QStringLiteral("1.50 KiB"));
    // The type is checked apart from the value because toLongLong would convert a string or an int
    // as well, and an int could not hold the size of a large file.
    QCOMPARE(hidden.value("sizeBytes").userType(), QMetaType::LongLong);
    QCOMPARE(hidden.value("sizeBytes").toLongLong(), 1536);
    QCOMPARE(hidden.value("kind").toString(), QStringLiteral("text"));
    QCOMPARE(hidden.value("url").toString(),
             QUrl::fromLocalFile(hidden.value("path").toString()).toString(QUrl::FullyEncoded));
    const QVariantMap pdf = rows.value(evidencePath(A, stored));
    QCOMPARE(pdf.value("kind").toString(), QStringLiteral("pdf"));
    QVERIFY(!pdf.value("url").toString().contains(' '));
    // The kind comes from the name, since there is no content to look at, while size and URL stay
    // empty so that nothing can be opened from the row.
    const QVariantMap missing = rows.value(evidencePath(A, "missing.png"));
    QCOMPARE(missing.value("available").toBool(), false);
    QCOMPARE(missing.value("sizeDisplay").toString(), QStringLiteral("Unavailable"));
    QCOMPARE(missing.value("sizeBytes").toLongLong(), 0);
    QVERIFY(missing.value("url").toString().isEmpty());
    QCOMPARE(missing.value("kind").toString(), QStringLiteral("image"));
    QCOMPARE(folderDigests(m_acquisition.folder()), before);
    // Removed after the digest comparison, which needs the folder as it was, and because later
    // tests share the acquisition.
    QFile::remove(m_acquisition.evidenceFolder(A) + "/pipe.txt");
}

void TestEvidenceReviewModel::storedPaths_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("resolved"); // the row's relative path; empty for no row
    const QString id = QStringLiteral("E-20261216-103000000UTC");
    const QString own = evidencePath(id, "stored.png");
    QTest::newRow("relative") << own << own;
    // Paths stored with backslashes resolve to the same row as those with slashes.
    QTest::newRow("backslashes") << QString(own).replace('/', '\\') << own;
    QTest::newRow("leading /Evidences/") << "/" + own << own;
    // A marker, not a path: storedPaths replaces it with the URL of the file it writes. The file
    // lies outside Evidences but inside the acquisition, which is enough for a row.
    QTest::newRow("file URL") << "file-url" << "Artifacts-Network/stored.png";
    QTest::newRow("file URL with a host") << "file-url-host" << "";
    QTest::newRow("web URL") << "https://site.test/" + own << "";
    QTest::newRow("network share") << "//server/share/stored.png" << "";
    QTest::newRow("network share, backslashes") << "\\\\server\\share\\stored.png" << "";
    // Refused although it would normalise to the evidence's own stored.png: a dot-dot part is
    // enough to reject the path, wherever it leads.
    QTest::newRow("dot-dot") << "Evidences/" + id + "/../" + id + "/stored.png" << "";
    QTest::newRow("drive") << "C:/" + own << "";
    QTest::newRow("another tree") << "/srv/other/stored.png" << "";
    // storedPaths creates this file, so the missing row comes from the path belonging to another
    // evidence and not from the file being absent.
    QTest::newRow("another evidence's folder") << evidencePath(Other, "stored.png") << "";
}

// The evidence has no folder: a row is its known file, existing or not.
void TestEvidenceReviewModel::storedPaths()
{
    QFETCH(QString, stored);
    QFETCH(QString, resolved);
    const QString id = QStringLiteral("E-20261216-103000000UTC");
    const QString file = m_acquisition.path("Artifacts-Network/stored.png");
    QVERIFY(putFile(file, "png"));
    QVERIFY(putFile(m_acquisition.path(evidencePath(Other, "stored.png")), "png"));
    if (stored == "file-url")
        stored = QUrl::fromLocalFile(file).toString();
    // The same path as in the previous case, now with a host in front, so the host alone makes the
    // difference between a row and none.
    if (stored == "file-url-host")
        stored = "file://server" + file;
    const auto reviewed = model({record(id, "Screenshot", stored)});
    const QMap<QString, QVariantMap> rows = listed(*reviewed, id);
    QCOMPARE(rows.keys(), resolved.isEmpty() ? QStringList() : QStringList{resolved});
}

void TestEvidenceReviewModel::knownFileOutsideAMissingFolder()
{
    const QString id = QStringLiteral("E-20261216-102000000UTC");
    QVERIFY(m_acquisition.write("Artifacts-Network/known.pcapng", "capture"));
    QVERIFY(m_acquisition.write("Evidences/" + id + ".zip", "package"));
    const auto reviewed = model({record(id, "Screenshot", "Artifacts-Network/known.pcapng")});
    const QMap<QString, QVariantMap> rows = listed(*reviewed, id);
    // The known file and the package beside the missing folder are both listed. An incomplete
    // listing still gives its rows and sets a message next to them.
    QCOMPARE(rows.keys(),
             (QStringList{"Artifacts-Network/known.pcapng", "Evidences/" + id + ".zip"}));
    QCOMPARE(reviewed->lastError(),
             QStringLiteral("The unpacked evidence folder is not available. Only known files and "
                            "existing package metadata can be listed."));
}

void TestEvidenceReviewModel::linksAndMountPointsAreNeitherListedNorEntered()
{
    const QString folder = m_acquisition.evidenceFolder(B);
    QVERIFY(putFile(folder + "/real.txt", "real"));
    QVERIFY(putFile(m_acquisition.dataFolder() + "/outside/secret.txt", "outside"));
    // Three kinds of link: one to a listed file, one to a folder outside the evidence, and one
    // back to the folder itself, which a scan that followed links would enter again and again.
    QVERIFY(QFile::link(folder + "/real.txt", folder + "/link.txt"));
    QVERIFY(QFile::link(m_acquisition.dataFolder() + "/outside", folder + "/outside-link"));
    QVERIFY(QFile::link(folder, folder + "/loop"));
    // The record points at the link itself. Being named by a record must not give a link a row
    // that the folder scan would refuse.
    const auto reviewed = model({record(B, "Screenshot", evidencePath(B, "link.txt"))});
    const QMap<QString, QVariantMap> rows = listed(*reviewed, B);
    QVERIFY(rows.contains(evidencePath(B, "real.txt")));
    for (const QString &path : rows.keys()) {
        QVERIFY2(!path.contains("link") && !path.contains("loop"), qPrintable(path));
        if (m_mount->available())
            QVERIFY2(!path.contains("mounted"), qPrintable(path));
    }
    // Comes last so that the link checks have run even where no mount could be made; the skip then
    // tells why the mount part is missing.
    if (!m_mount->available())
        QSKIP(qPrintable(m_mount->reason()));
}

void TestEvidenceReviewModel::packageFiles()
{
    const QString id = QStringLiteral("E-20261216-102100000UTC");
    // Packages lie beside the evidence folder and are matched by id, whatever the letter case,
    // followed by a dot or by a dash with a name. A bare trailing dash, an x directly after the id
    // and the files of Other must not match.
    for (const QString &name : {id + ".zip", id + "-archive.zip", id + ".Summary.json",
                                id.toLower() + "-lower.zip", id + "-", id + "x.zip",
                                Other + ".zip", Other + "-archive.zip"})
        QVERIFY(m_acquisition.write("Evidences/" + name, "package"));
    QVERIFY(putFile(m_acquisition.evidenceFolder(id) + "/own.txt", "own"));
    const auto reviewed = model({record(id, "Screenshot")});
    const QMap<QString, QVariantMap> rows = listed(*reviewed, id);
    // In the map's code unit order a dash sorts before a dot and a dot before a slash, which puts
    // -archive.zip first and own.txt after .zip. The lower-case id comes last because e sorts
    // after E.
    QCOMPARE(rows.keys(),
             (QStringList{"Evidences/" + id + "-archive.zip", "Evidences/" + id + ".Summary.json",
                          "Evidences/" + id + ".zip", "Evidences/" + id + "/own.txt",
                          "Evidences/" + id.toLower() + "-lower.zip"}));
}

void TestEvidenceReviewModel::order()
{
    const QString id = QStringLiteral("E-20261216-102200000UTC");
    // The initials run against the expected order: b.PNG before a.pdf shows that the kind ranks
    // above the name and that the extension's letter case does not count. z.png leads in spite of
    // its name because the record names it.
    for (const char *name : {"b.PNG", "a.pdf", "c.json", "d.mhtml", "e.zip", "z.png"})
        QVERIFY(putFile(m_acquisition.evidenceFolder(id) + "/" + QLatin1String(name), "x"));
    const auto reviewed = model({record(id, "Screenshot", evidencePath(id, "z.png"))});
    reviewed->selectEvidence(id);
    QTRY_VERIFY(!reviewed->loading());
    QCOMPARE(relativePaths(reviewed->files()),
             (QStringList{evidencePath(id, "z.png"), evidencePath(id, "b.PNG"),
                          evidencePath(id, "a.pdf"), evidencePath(id, "c.json"),
                          evidencePath(id, "d.mhtml"), evidencePath(id, "e.zip")}));
}

void TestEvidenceReviewModel::textPreview_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("truncated");
    QTest::addColumn<bool>("backslashes");
    const QByteArray mebibyte(MiB, 'm');
    QTest::newRow("1 MiB") << mebibyte << QString(mebibyte) << false << false;
    // One byte past the limit: the text is cut to the first 1048576 bytes, the final n is lost and
    // truncated is set. The case above, exactly at the limit, must not be flagged.
    QTest::newRow("1 MiB and one byte") << mebibyte + "n" << QString(mebibyte) << true << false;
    // Five UTF-16 units make 10 bytes. They are copied in the host's byte order, so the FF FE mark
    // in front fits a little-endian host. The length 2 is given because the mark is raw bytes, not
    // text.
    QTest::newRow("UTF-16 with its mark")
        << QByteArray("\xFF\xFE", 2) + QByteArray(reinterpret_cast<const char *>(u"Grüße"), 10)
        << QStringLiteral("Grüße") << false << false;
    // The literal is split before the e because a hex escape takes as many hex digits as follow,
    // and \x9Fe would be read as one escape.
    QTest::newRow("UTF-8 without a mark") << QByteArray("Gr\xC3\xBC\xC3\x9F" "e")
                                          << QStringLiteral("Grüße") << false << false;
    QTest::newRow("backslash path") << QByteArray("by backslashes") << "by backslashes" << false
                                    << true;
}

void TestEvidenceReviewModel::textPreview()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, expected);
    QFETCH(bool, truncated);
    QFETCH(bool, backslashes);
    const QString id = QStringLiteral("E-20261216-102300000UTC");
    // The data tag names the file, so the cases share one folder without overwriting each other.
    const QString file = m_acquisition.evidenceFolder(id) + "/" + QTest::currentDataTag() + ".txt";
    QVERIFY(putFile(file, bytes));
    const auto reviewed = model({record(id, "Screenshot")});
    const QMap<QString, QVariantMap> rows = listed(*reviewed, id);
    // The preview takes a path from the listing, so the test uses the row's own value and alters
    // nothing but the slashes.
    QString path = rows.value(evidencePath(id, QFileInfo(file).fileName())).value("path").toString();
    QVERIFY(!path.isEmpty());
    if (backslashes)
        path.replace('/', '\\');
    const QVariantMap preview = reviewed->readTextPreview(path);
    QCOMPARE(preview.size(), 3);
    QCOMPARE(preview.value("error").toString(), QString());
    QCOMPARE(preview.value("truncated").toBool(), truncated);
    QCOMPARE(preview.value("text").toString(), expected);
}

void TestEvidenceReviewModel::previewOfAFileMadeALink()
{
    const QString id = QStringLiteral("E-20261216-102400000UTC");
    const QString file = m_acquisition.evidenceFolder(id) + "/note.txt";
    QVERIFY(putFile(file, "note"));
    QVERIFY(putFile(m_acquisition.evidenceFolder(id) + "/other.txt", "other"));
    const auto reviewed = model({record(id, "Screenshot")});
    // The rows are not needed here; the call makes note.txt a listed file, without which the first
    // preview would be refused too.
    listed(*reviewed, id);
    QCOMPARE(reviewed->readTextPreview(file).value("text").toString(), QStringLiteral("note"));
    // The path stays in the listing while the file under it is replaced by a link to another
    // listed file. The refusal shows that the file is examined again at each read and not just
    // when it was listed.
    QVERIFY(QFile::remove(file));
    QVERIFY(QFile::link(m_acquisition.evidenceFolder(id) + "/other.txt", file));
    QCOMPARE(reviewed->readTextPreview(file).value("error").toString(),
             QStringLiteral("The file is not an available text file of the selected evidence."));
    QVERIFY(reviewed->readTextPreview(m_acquisition.evidenceFolder(id) + "/nowhere.txt")
                .value("error")
                .toString()
                .startsWith("The file is not an available text file"));
}

// Both listings wait in the display-name lookup while the test holds the
// cache's mutex; only the second one's rows ever reach files.
void TestEvidenceReviewModel::selectingAgainSupersedesAWaitingScan()
{
    const QString first = QStringLiteral("E-20261216-102500000UTC");
    const QString second = QStringLiteral("E-20261216-102600000UTC");
    // The downloads bring a listing to the display-name lookup, where the held mutex stops it.
    QVERIFY(!m_acquisition.addDownload(first, "first.pdf", "1").isEmpty());
    QVERIFY(!m_acquisition.addDownload(second, "second.pdf", "2").isEmpty());
    QVERIFY(putFile(m_acquisition.evidenceFolder(first) + "/first.txt", "first"));
    const auto reviewed = model({record(first, "Screenshot"), record(second, "Screenshot")});
    QList<QStringList> shown;
    connect(reviewed.get(), &EvidenceReviewModel::filesChanged, reviewed.get(),
            [&] { shown << relativePaths(reviewed->files()); });
    {
        // Held in a block of its own: the wait for loading further down could not succeed while
        // this thread still had the mutex.
        QMutexLocker locker(&downloadSummaryCacheMutex());
        reviewed->selectEvidence(first);
        QVERIFY(reviewed->loading());
        // The file exists and belongs to the selected evidence, but its row has not arrived, so it
        // cannot be previewed yet.
        QVERIFY(reviewed->readTextPreview(m_acquisition.evidenceFolder(first) + "/first.txt")
                    .value("error")
                    .toString()
                    .startsWith("The file is not an available text file"));
        reviewed->selectEvidence(second);
        QVERIFY(reviewed->loading());
        QVERIFY(reviewed->files().isEmpty());
        // Both scans are blocked: loading holds while events are served.
        QCoreApplication::processEvents();
        QVERIFY(reviewed->loading());
    }
    QTRY_VERIFY(!reviewed->loading());
    QCOMPARE(reviewed->selectedEvidenceId(), second);
    // Emptied by each selection, then the second listing and nothing else.
    QCOMPARE(shown.size(), 3);
    QVERIFY(shown.at(0).isEmpty() && shown.at(1).isEmpty());
    // The download and its summary. The first evidence would have shown three rows because of
    // first.txt, so a mix-up would also be seen in the count.
    QCOMPARE(shown.at(2).size(), 2);
    for (const QString &path : shown.at(2))
        QVERIFY2(path.contains(second), qPrintable(path));
    QCOMPARE(reviewed->files().size(), 2);
}

// The listing stops on the pool after its model is gone and touches nothing.
void TestEvidenceReviewModel::destroyedDuringAScan()
{
    const QString id = QStringLiteral("E-20261216-102700000UTC");
    QVERIFY(!m_acquisition.addDownload(id, "orphan.pdf", "1").isEmpty());
    auto reviewed = model({record(id, "Screenshot")});
    {
        QMutexLocker locker(&downloadSummaryCacheMutex());
        reviewed->selectEvidence(id);
        QVERIFY(reviewed->loading());
        // Destroys the model while the scan waits for the mutex this thread holds. A destructor
        // that waited for the scan would never return here.
        reviewed.reset();
    }
    // Lets the orphaned scan run to its end, then serves events, so that a result still queued for
    // the destroyed model would be delivered within this test and not during a later one.
    QVERIFY(QThreadPool::globalInstance()->waitForDone(30000));
    QCoreApplication::processEvents();
}

QTEST_GUILESS_MAIN(TestEvidenceReviewModel)
#include "tst_evidencereviewmodel.moc"
