/*
 * Checks how a stored evidence path is normalised, tied to its evidence id and kept inside the
 * acquisition. The table for acquisitionRelativeEvidencePath works on text alone, while
 * displayNames puts real files and links into the shared m_acquisition and asks for the name to
 * show. The containment cases compare plain paths with a root, and previewDefaults pins the map a
 * preview starts from. No test depends on another having run first.
 */
#include "review/models/evidenceartifactpaths.h"

#include "reviewacquisition.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

// The rules that turn an evidence row's stored path into a file of the acquisition, over a
// review acquisition the real parts wrote: a download with its summary, whose display name
// differs from the fallback each case passes.
class TestEvidenceArtifactPaths : public QObject
{
    Q_OBJECT

private slots:
    void relativePaths_data();
    void relativePaths();
    void displayNames();
    void containment_data();
    void containment();
    void previewDefaults();

private:
    // The evidence is looked for relative to this file's folder, as the "gone" case in
    // displayNames shows.
    QString databasePath() const { return m_acquisition.path("acquisition.db"); }

    ReviewAcquisition m_acquisition;
};

namespace {

const QString E1 = QStringLiteral("E1");
// The exact texts are part of what is checked: they show which rule refused a path, and so the
// order in which the rules apply.
const QString NotRelative =
    QStringLiteral("Evidence preview file path is not acquisition-relative");
const QString Mismatch =
    QStringLiteral("Evidence preview file path does not match its evidence identifier");
const QString Escapes =
    QStringLiteral("Evidence preview file path escapes its evidence directory");
const QString Invalid = QStringLiteral("Evidence preview file path is empty or invalid");
const QString BadId = QStringLiteral("Evidence preview has an invalid evidence identifier");

} // namespace

void TestEvidenceArtifactPaths::relativePaths_data()
{
    QTest::addColumn<QString>("filePath");
    QTest::addColumn<QString>("evidenceId");
    QTest::addColumn<QString>("relative");
    QTest::addColumn<QString>("error");
    // A drive also holds a colon, but it is reported as not relative, while a colon further in, as
    // in "a:b", counts as an escape.
    QTest::newRow("drive, slash") << "C:/x" << E1 << QString() << NotRelative;
    QTest::newRow("drive, backslash") << "c:\\x" << E1 << QString() << NotRelative;
    QTest::newRow("share") << "//server/share/x" << E1 << QString() << NotRelative;
    // Dot-dot is resolved before the id is compared: this becomes Evidences/E2/x, which isn't
    // E1's.
    QTest::newRow("into a sibling") << "Evidences/E1/../E2/x" << E1 << QString() << Mismatch;
    // One leading slash is tolerated and case is ignored, but the result carries the spelling of
    // the id passed in, so "e1" comes back as "E1".
    QTest::newRow("leading slash, other case")
        << "/Evidences/e1/shot.png" << E1 << "Evidences/E1/shot.png" << QString();
    QTest::newRow("backslashes, blanks")
        << "  Evidences\\E1\\sub\\a.txt " << E1 << "Evidences/E1/sub/a.txt" << QString();
    QTest::newRow("the folder alone") << "Evidences/E1/" << E1 << QString() << Mismatch;
    // Resolves to ../x, above the acquisition, which is told apart from merely landing in another
    // item's folder.
    QTest::newRow("climbs out") << "Evidences/../../x" << E1 << QString() << Escapes;
    QTest::newRow("a colon") << "Evidences/E1/a:b" << E1 << QString() << Escapes;
    // Two slashes at the front read as a share, hence a different error from the single slash in
    // the next row, which passes that check and fails later.
    QTest::newRow("only slashes") << "///" << E1 << QString() << NotRelative;
    QTest::newRow("one slash") << "/" << E1 << QString() << Escapes;
    QTest::newRow("blank") << "  " << E1 << QString() << Invalid;
    // The NUL is appended as a QChar because a string literal would end at it.
    QTest::newRow("nul") << QString("Evidences/E1/a") + QChar(0) << E1 << QString() << Invalid;
    // In these rows the path does begin with the folder the id would give, so comparing the two
    // would not be enough. With "..", Evidences/../y would match its id and still leave Evidences;
    // the id is refused first.
    QTest::newRow("id with slash") << "Evidences/E1/x/y"
                                   << "E1/x" << QString() << BadId;
    QTest::newRow("id dot-dot") << "Evidences/../y"
                                << ".." << QString() << BadId;
    QTest::newRow("id with colon") << "Evidences/E:1/y"
                                   << "E:1" << QString() << BadId;
    QTest::newRow("id empty") << "Evidences/y" << QString() << QString() << BadId;
}

void TestEvidenceArtifactPaths::relativePaths()
{
    QFETCH(QString, filePath);
    QFETCH(QString, evidenceId);
    QFETCH(QString, relative);
    QFETCH(QString, error);
    // A refused path must clear the output, so that a caller can't go on with an earlier value.
    QString gotRelative = QStringLiteral("stale");
    QString gotError;
    QCOMPARE(acquisitionRelativeEvidencePath(filePath, evidenceId, &gotRelative, &gotError),
             error.isEmpty());
    QCOMPARE(gotRelative, relative);
    QCOMPARE(gotError, error);
}

void TestEvidenceArtifactPaths::displayNames()
{
    const QString stored = m_acquisition.addDownload(E1, "invoice.pdf", "%PDF-1.7");
    QVERIFY(!stored.isEmpty());
    const QString storedName = QFileInfo(stored).fileName();
    const QString relative = "Evidences/" + E1 + '/' + storedName;
    // Named from its summary: neither the stored name nor the fallback.
    const QString named = evidenceArtifactDisplayName(databasePath(), relative, E1, "fallback");
    QVERIFY2(named.endsWith("-invoice.pdf") && named != storedName, qPrintable(named));
    // Gives the same name for the stored path in another spelling: it is normalised before the
    // file is looked up, which matters where file names are case-sensitive.
    QCOMPARE(evidenceArtifactDisplayName(databasePath(), "/evidences/e1/" + storedName, E1,
                                         "fallback"),
             named);

    // A link inside the folder to the very same file, and one to a copy outside the
    // acquisition: neither is followed.
    const QString inside = m_acquisition.evidenceFolder(E1) + "/inside-link.pdf";
    QVERIFY(QFile::link(stored, inside));
    QCOMPARE(evidenceArtifactDisplayName(databasePath(), "Evidences/E1/inside-link.pdf", E1,
                                         "fallback"),
             QStringLiteral("fallback"));
    const QString outsideFolder = QFileInfo(m_acquisition.folder()).absolutePath();
    const QString outside = outsideFolder + "/outside.pdf";
    QVERIFY(QFile::copy(stored, outside));
    QVERIFY(QDir().mkpath(m_acquisition.evidenceFolder("E2")));
    // Here the link is a folder on the way and outside.pdf itself is a regular file, so looking
    // only at the last part of the path would miss it.
    QVERIFY(QFile::link(outsideFolder, m_acquisition.evidenceFolder("E2") + "/up"));
    QCOMPARE(evidenceArtifactDisplayName(databasePath(), "Evidences/E2/up/outside.pdf", "E2",
                                         "fallback"),
             QStringLiteral("fallback"));

    QCOMPARE(evidenceArtifactDisplayName(databasePath(), "Evidences/E1/missing.pdf", E1, "fb"),
             QStringLiteral("fb"));
    // The file exists, but it lies in E1's folder and the id says E3, so its summary isn't used.
    QCOMPARE(evidenceArtifactDisplayName(databasePath(), relative, "E3", "fb"),
             QStringLiteral("fb"));
    QCOMPARE(evidenceArtifactDisplayName(m_acquisition.path("gone/acquisition.db"), relative, E1,
                                         "fb"),
             QStringLiteral("fb"));
}

void TestEvidenceArtifactPaths::containment_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("within");
    QTest::newRow("the root") << "/data/acq" << true;
    QTest::newRow("the root, trailing slash") << "/data/acq/" << true;
    QTest::newRow("below") << "/data/acq/Evidences/E1/a.png" << true;
    QTest::newRow("below, through dot-dot") << "/data/acq/x/../a.png" << true;
    QTest::newRow("out through dot-dot") << "/data/acq/../b/a.png" << false;
    // Begins with the same characters as the root, so a bare prefix comparison would accept it;
    // the match has to end at a slash.
    QTest::newRow("sibling with the root's name") << "/data/acqX/a.png" << false;
    // Case counts here, unlike in the Evidences part of a stored path.
    QTest::newRow("below, another case") << "/data/ACQ/a.png" << false;
    QTest::newRow("parent") << "/data" << false;
    QTest::newRow("empty") << QString() << false;
}

void TestEvidenceArtifactPaths::containment()
{
    QFETCH(QString, path);
    QFETCH(bool, within);
    QCOMPARE(isPathWithinRoot(path, "/data/acq"), within);
    // The root is normalised as well: a doubled or trailing slash in it changes no answer.
    QCOMPARE(isPathWithinRoot(path, "/data//acq/"), within);
    // An empty root contains nothing, rather than everything.
    QVERIFY(!isPathWithinRoot("/data/acq", QString()));
}

void TestEvidenceArtifactPaths::previewDefaults()
{
    // The maps are compared whole, so a key added to or dropped from the defaults fails the test.
    const QVariantMap result = defaultPreviewResult("evidence:7");
    const QVariantMap expected{
        {"stableId", "evidence:7"}, {"available", false},        {"kind", "none"},
        {"mimeType", QString()},    {"dataUrl", QString()},      {"text", QString()},
        {"fileName", QString()},    {"byteCount", qint64(0)},    {"returnedByteCount", qint64(0)},
        {"truncated", false},       {"integrity", "unverified"}, {"error", QString()}};
    QCOMPARE(result, expected);
    // Needed beside the comparison above, since QVariant compares numbers by value and an int 0
    // would equal a qint64 0.
    QCOMPARE(result.value("byteCount").metaType(), QMetaType::fromType<qint64>());
}

QTEST_GUILESS_MAIN(TestEvidenceArtifactPaths)
#include "tst_evidenceartifactpaths.moc"
