/*
 * Runs writeSocialMetadataArtifacts() against temporary evidence folders and compares the returned
 * status, records and file list with what is really on disk. Small helpers build evaluations for a
 * named side and derive the expected file names and JSON from the same constants. A _data() method
 * fills a table, and the test of the same name runs once per row. The outcomes fall into three
 * main groups: a saved folder, refused input that gives neither records nor files, and a failed
 * save that gives fallback records but no files. No state is shared, since each test works in a
 * QTemporaryDir of its own.
 */
#include "capture/social/socialmetadataartifacts.h"

#include "filesizelimit.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using Evaluation = SocialPostCapture::Evaluation;
using Evaluations = QList<Evaluation>;

// The social-metadata folder of an evidence: written whole under its fixed
// names or not at all, never merged into an entry that is already there.
class tst_SocialMetadataArtifacts : public QObject
{
    Q_OBJECT

private slots:
    void savedFiles_data();
    void savedFiles();
    void snapshotFileReference_data();
    void snapshotFileReference();
    void captureScope_data();
    void captureScope();
    void snapshotSizeLimit();
    void evidenceIds_data();
    void evidenceIds();
    void existingEntryIsKept_data();
    void existingEntryIsKept();
    void secondCallKeepsFirstFolder();
    void failedWriteLeavesNothing_data();
    void failedWriteLeavesNothing();
    void unusableEvidenceFolder_data();
    void unusableEvidenceFolder();
};

namespace {

// Holds a dash, a dot and an underscore, the punctuation that the accepted rows of
// evidenceIds_data() allow, so the other tests use such a name too.
const QString Id = QStringLiteral("E-2026.12_18");
// Goes into both rules() and fallbackRecords(). The fallback comparisons hold only if the writer
// hands on the version of the rules it was given.
const QString RuleVersion = QStringLiteral("3.1.0.7");

// The side stands in for the account name, so left and right get different addresses and a record
// paired with the wrong evaluation fails its comparison.
QString postUrl(const QString &side)
{
    return QStringLiteral("https://www.tiktok.com/@%1/video/7234567890123456789").arg(side);
}

SocialMetadataRules rules()
{
    SocialMetadataRules rules;
    rules.rules = QJsonObject{{QStringLiteral("version"), RuleVersion}};
    rules.status = QStringLiteral("valid");
    return rules;
}

// A side's evaluation; sideValue undefined leaves the record without side.
Evaluation evaluation(const QString &side, const QJsonValue &sideValue)
{
    // The text holds quotes and a letter outside ASCII, so the stored file has to escape the
    // quotes and encode the letter as UTF-8 before savedFiles() finds the bytes it expects.
    const QJsonObject island{{QStringLiteral("id"), QStringLiteral("__DATA__")},
                             {QStringLiteral("type"), QStringLiteral("application/json")},
                             {QStringLiteral("text"), QStringLiteral("{\"é\":\"%1\"}").arg(side)}};
    const QJsonObject snapshot{{QStringLiteral("url"), postUrl(side)},
                               {QStringLiteral("observedAtUtc"),
                                QStringLiteral("2026-12-18T00:40:00.000Z")},
                               {QStringLiteral("scripts"), QJsonArray{island}},
                               {QStringLiteral("dom"), QJsonObject()},
                               {QStringLiteral("captureStatus"), QStringLiteral("captured")},
                               {QStringLiteral("captureDiagnostics"), QJsonArray()}};
    QJsonObject metadata{{QStringLiteral("schemaVersion"), 1},
                         {QStringLiteral("status"), QStringLiteral("matched")},
                         {QStringLiteral("documentUrl"), postUrl(side)}};
    if (!sideValue.isUndefined())
        metadata.insert(QStringLiteral("side"), sideValue);
    // Filled by position, snapshot first. Both members are JSON objects, so swapping them would
    // still compile.
    return {snapshot, metadata};
}

Evaluation evaluation(const QString &side)
{
    return evaluation(side, side);
}

// Keeps the order of the sides given. Tests rely on this, because the records are expected in that
// order and not in name order.
Evaluations evaluations(const QStringList &sides)
{
    Evaluations list;
    for (const QString &side : sides)
        list.append(evaluation(side));
    return list;
}

// For the left side this gives "E-2026.12_18-social-media-left-snapshot.json".
QString snapshotName(const QString &side)
{
    return Id + QStringLiteral("-social-media-") + side + QStringLiteral("-snapshot.json");
}

// One file for the whole evidence, so no side in its name. By name it sorts between the two
// snapshots ("left" < "metadata" < "right"), which is why the expected lists have it in the
// middle.
QString metadataName()
{
    return Id + QStringLiteral("-social-media-metadata.json");
}

// A file that cannot be opened reads as empty. A comparison therefore proves that the file exists
// only when the expected bytes are not empty.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Everything in the folder, hidden entries included.
QStringList entries(const QString &folder)
{
    // QDir::System is needed for symbolic links whose destination is missing; without it the
    // dangling link of existingEntryIsKept() would not be listed. Sorting by name lets callers
    // compare against a fixed list.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System
                                      | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

// Broken JSON gives an empty object, so the caller's comparison fails, and the warning tells in
// the log which file it was and why.
QJsonObject readObject(const QString &path)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(readAll(path), &error);
    if (error.error != QJsonParseError::NoError)
        qWarning("%s: %s", qPrintable(path), qPrintable(error.errorString()));
    return document.object();
}

// Builds the records expected after a failed save: one per evaluation, in the same order, made
// from the snapshot's address and the rule version, with the side copied over from the metadata.
// Nothing else of the original metadata survives, and no artifacts are named.
QJsonArray fallbackRecords(const Evaluations &list)
{
    QJsonArray records;
    for (const Evaluation &item : list) {
        QJsonObject record = SocialPostCapture::unavailableMetadata(
            QUrl(item.snapshot.value(QLatin1String("url")).toString()),
            QStringLiteral("artifact_save_failed"), RuleVersion);
        record.insert(QStringLiteral("side"), item.metadata.value(QLatin1String("side")));
        records.append(record);
    }
    return records;
}

} // namespace

void tst_SocialMetadataArtifacts::savedFiles_data()
{
    QTest::addColumn<QStringList>("sides");
    QTest::addColumn<QStringList>("names");
    const QString left = snapshotName(QStringLiteral("left"));
    const QString right = snapshotName(QStringLiteral("right"));
    QTest::newRow("left") << QStringList{QStringLiteral("left")}
                          << QStringList{left, metadataName()};
    QTest::newRow("right") << QStringList{QStringLiteral("right")}
                           << QStringList{metadataName(), right};
    QTest::newRow("left and right") << QStringList{QStringLiteral("left"), QStringLiteral("right")}
                                    << QStringList{left, metadataName(), right};
    // The reversed input separates the two orders. The names are the same as in the row before,
    // but record 0 must now be the right side's and record 1 the left's.
    QTest::newRow("right and left") << QStringList{QStringLiteral("right"), QStringLiteral("left")}
                                    << QStringList{left, metadataName(), right};
}

// Files listed in name order, records in the order of the evaluations, and
// every document compact JSON that reads back equal to what was given.
void tst_SocialMetadataArtifacts::savedFiles()
{
    QFETCH(QStringList, sides);
    QFETCH(QStringList, names);
    QTemporaryDir evidence;
    QVERIFY(evidence.isValid());
    const Evaluations given = evaluations(sides);

    const SocialMetadataArtifacts result =
        writeSocialMetadataArtifacts(evidence.path(), Id, rules(), given);

    QCOMPARE(result.status, QStringLiteral("saved"));
    QStringList paths;
    for (const QString &name : names)
        paths.append(evidence.filePath(QStringLiteral("social-metadata/") + name));
    QCOMPARE(result.files, paths);
    // Hidden entries are listed as well, so a temporary folder left beside the final one would
    // fail here.
    QCOMPARE(entries(evidence.path()), QStringList{QStringLiteral("social-metadata")});
    QCOMPARE(entries(evidence.filePath(QStringLiteral("social-metadata"))), names);
    QCOMPARE(result.records.size(), given.size());
    for (int i = 0; i < given.size(); ++i) {
        const QString relative = QStringLiteral("social-metadata/") + snapshotName(sides.at(i));
        QJsonObject snapshot = given.at(i).snapshot;
        // The given snapshot has no snapshotFile; the writer has to add it. The reference is
        // relative to the evidence folder, whereas result.files holds paths that start with that
        // folder.
        snapshot.insert(QStringLiteral("snapshotFile"), relative);
        const QByteArray stored = readAll(evidence.filePath(relative));
        QCOMPARE(QJsonDocument::fromJson(stored).object(), snapshot);
        // Equal objects could still differ in spacing, so the bytes are compared too. QJsonObject
        // keeps its keys sorted, so the order in which they were inserted does not matter here.
        QCOMPARE(stored, QJsonDocument(snapshot).toJson(QJsonDocument::Compact));
        QJsonObject record = given.at(i).metadata;
        // A record names its own side's snapshot and the metadata file shared by all sides.
        record.insert(QStringLiteral("artifacts"),
                      QJsonObject{{QStringLiteral("snapshot"), relative},
                                  {QStringLiteral("metadata"),
                                   QStringLiteral("social-metadata/") + metadataName()}});
        QCOMPARE(result.records.at(i).toObject(), record);
    }
    const QString metadataPath =
        evidence.filePath(QStringLiteral("social-metadata/") + metadataName());
    // The file holds the very records that were returned, artifacts references included, under a
    // schema version of its own.
    const QJsonObject metadata{{QStringLiteral("records"), result.records},
                               {QStringLiteral("schemaVersion"), 1}};
    QCOMPARE(readObject(metadataPath), metadata);
    QCOMPARE(readAll(metadataPath), QJsonDocument(metadata).toJson(QJsonDocument::Compact));
    // A line break inside a string would be stored as an escape, so a raw newline could come only
    // from indentation or a line end after the document.
    QVERIFY(!readAll(metadataPath).contains('\n'));
}

void tst_SocialMetadataArtifacts::snapshotFileReference_data()
{
    QTest::addColumn<QJsonValue>("snapshotFile");
    QTest::addColumn<QString>("status");
    QTest::newRow("its own path")
        << QJsonValue(QStringLiteral("social-metadata/") + snapshotName("left")) << "saved";
    // An empty string counts as naming no file. The stored snapshot must still end up with its own
    // path, which the test reads back.
    QTest::newRow("empty") << QJsonValue(QString()) << "saved";
    // The right side's file is really written by the same call, so a path that is valid for the
    // folder is not enough: it must belong to this very snapshot.
    QTest::newRow("another side's path")
        << QJsonValue(QStringLiteral("social-metadata/") + snapshotName("right"))
        << "snapshot_scope_invalid";
    QTest::newRow("bare file name") << QJsonValue(snapshotName("left")) << "snapshot_scope_invalid";
    QTest::newRow("outside the folder") << QJsonValue(QStringLiteral("../") + snapshotName("left"))
                                        << "snapshot_scope_invalid";
}

// A snapshot may name its own file or none; naming another stores nothing.
void tst_SocialMetadataArtifacts::snapshotFileReference()
{
    QFETCH(QJsonValue, snapshotFile);
    QFETCH(QString, status);
    QTemporaryDir evidence;
    QVERIFY(evidence.isValid());
    Evaluation left = evaluation(QStringLiteral("left"));
    left.snapshot.insert(QStringLiteral("snapshotFile"), snapshotFile);

    // The right evaluation is in order in each row. When the left one is refused, the right one
    // must not be stored either, so the call succeeds or fails as a whole.
    const SocialMetadataArtifacts result = writeSocialMetadataArtifacts(
        evidence.path(), Id, rules(), {left, evaluation(QStringLiteral("right"))});

    QCOMPARE(result.status, status);
    if (status != QLatin1String("saved")) {
        QVERIFY(result.records.isEmpty());
        QVERIFY(result.files.isEmpty());
        QCOMPARE(entries(evidence.path()), QStringList());
        return;
    }
    // Files come in name order, so the first one is the left snapshot.
    const QJsonObject stored = readObject(result.files.constFirst());
    QCOMPARE(stored.value(QLatin1String("snapshotFile")).toString(),
             QStringLiteral("social-metadata/") + snapshotName("left"));
}

// Each row breaks the scope in one way: a side other than exactly "left" or "right", a side given
// twice, a side missing or not a string, or a snapshot that is too large. Three evaluations
// necessarily repeat one of the two sides.
void tst_SocialMetadataArtifacts::captureScope_data()
{
    QTest::addColumn<Evaluations>("given");
    const Evaluation left = evaluation(QStringLiteral("left"));
    const Evaluation right = evaluation(QStringLiteral("right"));
    QTest::newRow("left twice") << Evaluations{left, left};
    QTest::newRow("right twice") << Evaluations{right, right};
    QTest::newRow("three sides") << Evaluations{left, right, left};
    QTest::newRow("other side") << Evaluations{evaluation(QStringLiteral("center"))};
    QTest::newRow("capitalised side") << Evaluations{evaluation(QStringLiteral("Left"))};
    QTest::newRow("missing side")
        << Evaluations{left, evaluation(QStringLiteral("right"), QJsonValue::Undefined)};
    QTest::newRow("side not a string") << Evaluations{evaluation(QStringLiteral("left"), 1)};
    // The dom string alone has as many characters as the limit has bytes, so its quotes and the
    // other keys push the snapshot over. The left evaluation beside it is valid and must not be
    // stored.
    Evaluation oversized = evaluation(QStringLiteral("right"));
    oversized.snapshot.insert(QStringLiteral("dom"),
                              QString(SocialPostCapture::MaximumSnapshotBytes, QLatin1Char('x')));
    QTest::newRow("snapshot above 8 MiB") << Evaluations{left, oversized};
}

void tst_SocialMetadataArtifacts::captureScope()
{
    QFETCH(Evaluations, given);
    QTemporaryDir evidence;
    QVERIFY(evidence.isValid());

    const SocialMetadataArtifacts result =
        writeSocialMetadataArtifacts(evidence.path(), Id, rules(), given);

    // Input out of scope gives no records at all, unlike a failed save, which answers with
    // fallback records.
    QCOMPARE(result.status, QStringLiteral("capture_scope_invalid"));
    QVERIFY(result.records.isEmpty());
    QVERIFY(result.files.isEmpty());
    QCOMPARE(entries(evidence.path()), QStringList());
}

// A snapshot of exactly 8 MiB is in scope, but with its file reference it no
// longer fits the stored file's bound.
void tst_SocialMetadataArtifacts::snapshotSizeLimit()
{
    QTemporaryDir evidence;
    QVERIFY(evidence.isValid());
    Evaluation left = evaluation(QStringLiteral("left"));
    // The key and the empty quotes must be in place before the size is measured. After that each
    // 'x' adds exactly one byte, so filling with the limit minus base lands exactly on the limit.
    left.snapshot.insert(QStringLiteral("dom"), QString());
    const qint64 base = QJsonDocument(left.snapshot).toJson(QJsonDocument::Compact).size();
    left.snapshot.insert(QStringLiteral("dom"),
                         QString(SocialPostCapture::MaximumSnapshotBytes - base, QLatin1Char('x')));
    // Checks the arithmetic above, since one byte more would test the scope check instead.
    QCOMPARE(QJsonDocument(left.snapshot).toJson(QJsonDocument::Compact).size(),
             SocialPostCapture::MaximumSnapshotBytes);

    // The reference the writer adds costs 78 bytes here: 1 for the comma, 15 for the quoted key
    // with its colon and 62 for the quoted path. The stored form is thus 78 bytes over the bound.
    const SocialMetadataArtifacts result =
        writeSocialMetadataArtifacts(evidence.path(), Id, rules(), {left});

    QCOMPARE(result.status, QStringLiteral("snapshot_size_limit"));
    QVERIFY(result.records.isEmpty());
    QVERIFY(result.files.isEmpty());
    QCOMPARE(entries(evidence.path()), QStringList());
}

// Together the rows fix the rule: 1 to 128 characters, a letter or digit first, then also dots,
// dashes and underscores, but no two dots in a row, no dot at the end and nothing outside ASCII.
void tst_SocialMetadataArtifacts::evidenceIds_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<bool>("safe");
    // One letter and 127 digits make 128 characters, the longest identifier accepted; the next row
    // has one digit more and is refused.
    QTest::newRow("128 characters") << (QStringLiteral("a") + QString(127, QLatin1Char('9')))
                                    << true;
    QTest::newRow("129 characters") << (QStringLiteral("a") + QString(128, QLatin1Char('9')))
                                    << false;
    QTest::newRow("one character") << "7" << true;
    QTest::newRow("dots, dashes, underscores") << "Ev_1.2-x.y" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("two dots inside") << "ev..1" << false;
    QTest::newRow("parent folder") << ".." << false;
    QTest::newRow("leading dot") << ".ev1" << false;
    QTest::newRow("leading dash") << "-ev1" << false;
    QTest::newRow("leading underscore") << "_ev1" << false;
    QTest::newRow("trailing dot") << "ev1." << false;
    // A slash would turn part of the identifier into a folder name.
    QTest::newRow("slash") << "ev/1" << false;
    QTest::newRow("space") << "ev 1" << false;
    // In a regular expression, "$" also matches just before a final newline. This row demands that
    // the whole string be matched.
    QTest::newRow("trailing newline") << "ev1\n" << false;
    // The letter counts as one in Unicode, so a check such as QChar::isLetter() would let it
    // through.
    QTest::newRow("letter outside ASCII") << QStringLiteral("évidence") << false;
}

// The identifier becomes part of file names: only a safe one writes anything.
void tst_SocialMetadataArtifacts::evidenceIds()
{
    QFETCH(QString, id);
    QFETCH(bool, safe);
    QTemporaryDir evidence;
    QVERIFY(evidence.isValid());

    // The check is tested alone and again through the writer, and the two must agree on every row.
    QCOMPARE(isSafeEvidenceId(id), safe);
    const SocialMetadataArtifacts result = writeSocialMetadataArtifacts(
        evidence.path(), id, rules(), evaluations({QStringLiteral("left")}));

    QCOMPARE(result.status, safe ? QStringLiteral("saved") : QStringLiteral("evidence_id_invalid"));
    // One snapshot and the metadata file make two.
    QCOMPARE(result.files.size(), safe ? 2 : 0);
    QCOMPARE(entries(evidence.path()),
             safe ? QStringList{QStringLiteral("social-metadata")} : QStringList());
    // Without evaluations there is nothing to check the identifier for.
    QCOMPARE(writeSocialMetadataArtifacts(evidence.path(), id, rules(), {}).status,
             QStringLiteral("not_applicable"));
}

void tst_SocialMetadataArtifacts::existingEntryIsKept_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("empty folder") << "empty folder";
    QTest::newRow("folder with a file") << "folder";
    QTest::newRow("file") << "file";
    QTest::newRow("dangling link") << "link";
}

// rename(2) would replace an empty folder: the existing entry must survive as it was.
void tst_SocialMetadataArtifacts::existingEntryIsKept()
{
    QFETCH(QString, kind);
    QTemporaryDir evidence;
    QVERIFY(evidence.isValid());
    const QString target = evidence.filePath(QStringLiteral("social-metadata"));
    const QString inside = target + QStringLiteral("/kept.txt");
    if (kind == QLatin1String("file")) {
        // The file closes at the end of this block, so its four bytes are on disk before the
        // writer runs.
        QFile file(target);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write("kept"), 4);
    } else if (kind == QLatin1String("link")) {
        // The link's destination does not exist. A check that follows links, as
        // QFileInfo::exists() does, would report that nothing is there.
        QVERIFY(QFile::link(evidence.filePath(QStringLiteral("nowhere")), target));
    } else {
        QVERIFY(QDir().mkdir(target));
        if (kind == QLatin1String("folder")) {
            QFile file(inside);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write("kept"), 4);
        }
    }
    // The right side comes first so that the order of the fallback records can be told from name
    // order.
    const Evaluations given = evaluations({QStringLiteral("right"), QStringLiteral("left")});

    const SocialMetadataArtifacts result =
        writeSocialMetadataArtifacts(evidence.path(), Id, rules(), given);

    QCOMPARE(result.status, QStringLiteral("artifact_save_failed"));
    QVERIFY(result.files.isEmpty());
    QCOMPARE(result.records, fallbackRecords(given));
    // Looks at the records directly as well, independent of fallbackRecords(): the order is kept,
    // and no record points to files that were not written.
    QCOMPARE(result.records.at(0).toObject().value(QLatin1String("side")).toString(),
             QStringLiteral("right"));
    QVERIFY(!result.records.at(0).toObject().contains(QLatin1String("artifacts")));
    // The entry from before is still the only one, so the attempt left no temporary folder next to
    // it.
    QCOMPARE(entries(evidence.path()), QStringList{QStringLiteral("social-metadata")});
    // The survivor is checked by kind: the file by its content, the link by isSymLink(), which
    // looks at the link itself and not at its missing destination, and the folders by their
    // entries.
    if (kind == QLatin1String("file"))
        QCOMPARE(readAll(target), QByteArray("kept"));
    else if (kind == QLatin1String("link"))
        QVERIFY(QFileInfo(target).isSymLink());
    else
        QCOMPARE(entries(target),
                 kind == QLatin1String("folder") ? QStringList{QStringLiteral("kept.txt")}
                                                 : QStringList());
}

// An evidence gets its folder once: a second call changes none of its bytes.
void tst_SocialMetadataArtifacts::secondCallKeepsFirstFolder()
{
    QTemporaryDir evidence;
    QVERIFY(evidence.isValid());
    const SocialMetadataArtifacts first = writeSocialMetadataArtifacts(
        evidence.path(), Id, rules(), evaluations({QStringLiteral("left")}));
    QCOMPARE(first.status, QStringLiteral("saved"));
    QList<QByteArray> bytes;
    for (const QString &path : first.files)
        bytes.append(readAll(path));

    // Asks for one side more than the first call. Merging would add a right snapshot and rewrite
    // the metadata file; instead both records fall back and the two files keep their bytes.
    const SocialMetadataArtifacts second = writeSocialMetadataArtifacts(
        evidence.path(), Id, rules(),
        evaluations({QStringLiteral("left"), QStringLiteral("right")}));

    QCOMPARE(second.status, QStringLiteral("artifact_save_failed"));
    QCOMPARE(second.records.size(), 2);
    QCOMPARE(entries(evidence.path()), QStringList{QStringLiteral("social-metadata")});
    QCOMPARE(entries(evidence.filePath(QStringLiteral("social-metadata"))),
             QStringList({snapshotName("left"), metadataName()}));
    for (int i = 0; i < first.files.size(); ++i)
        QCOMPARE(readAll(first.files.at(i)), bytes.at(i));
}

void tst_SocialMetadataArtifacts::failedWriteLeavesNothing_data()
{
    // True makes the snapshot, which is written first, too large; false leaves it small and makes
    // the metadata file too large, so one complete file already exists when the write fails.
    QTest::addColumn<bool>("largeSnapshot");
    QTest::newRow("first file") << true;
    QTest::newRow("second file, after the first was written") << false;
}

// A write that fails part-way (as on a full disk) removes the temporary folder
// with the files already written into it.
void tst_SocialMetadataArtifacts::failedWriteLeavesNothing()
{
    QFETCH(bool, largeSnapshot);
    QTemporaryDir evidence;
    QVERIFY(evidence.isValid());
    Evaluation left = evaluation(QStringLiteral("left"));
    // 65536 characters, four times the 16384 bytes passed to the limit below, so the file that
    // holds them cannot be written whole.
    const QString large(64 * 1024, QLatin1Char('x'));
    if (largeSnapshot)
        left.snapshot.insert(QStringLiteral("dom"), large);
    else
        left.metadata.insert(QStringLiteral("fields"), large);

    // Declared outside the block so that it outlives the limit object, which exists only around
    // the call under test.
    SocialMetadataArtifacts result;
    {
        FileSizeLimit limit(16 * 1024);
        QVERIFY(limit.active());
        result = writeSocialMetadataArtifacts(evidence.path(), Id, rules(), {left});
    }

    QCOMPARE(result.status, QStringLiteral("artifact_save_failed"));
    QVERIFY(result.files.isEmpty());
    // The large fields value does not come back, because the fallback records take only the
    // address and the side from the evaluation.
    QCOMPARE(result.records, fallbackRecords({left}));
    QCOMPARE(entries(evidence.path()), QStringList());
}

void tst_SocialMetadataArtifacts::unusableEvidenceFolder_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("read-only folder") << "read-only";
    QTest::newRow("missing folder") << "missing";
    QTest::newRow("a file instead of a folder") << "file";
}

// Nothing can be created there: the records fall back and nothing is left behind.
void tst_SocialMetadataArtifacts::unusableEvidenceFolder()
{
    QFETCH(QString, kind);
    const bool readOnly = kind == QLatin1String("read-only");
    // The superuser may write into a read-only folder, so that row would save its files and prove
    // nothing.
    if (readOnly && ::geteuid() == 0)
        QSKIP("Permissions do not bind the superuser");
    QTemporaryDir root;
    QVERIFY(root.isValid());
    // One level below the temporary folder, so that the evidence folder itself can be missing or
    // be a file, and its surroundings can be compared afterwards.
    const QString folder = root.filePath(QStringLiteral("evidence"));
    if (readOnly) {
        QVERIFY(QDir().mkdir(folder));
        // Reading and entering stay allowed, so the folder can be listed, but creating an entry in
        // it is refused.
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
    } else if (kind == QLatin1String("file")) {
        QFile file(folder);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // Empty in the "missing" row and just "evidence" in the others. Comparing it again later also
    // shows that a missing evidence folder is not created.
    const QStringList before = entries(root.path());
    const Evaluations given = evaluations({QStringLiteral("left")});

    const SocialMetadataArtifacts result = writeSocialMetadataArtifacts(folder, Id, rules(), given);

    QCOMPARE(result.status, QStringLiteral("artifact_save_failed"));
    QVERIFY(result.files.isEmpty());
    QCOMPARE(result.records, fallbackRecords(given));
    QCOMPARE(entries(root.path()), before);
    if (readOnly) {
        // Listing works without write permission, so the folder is checked before that permission
        // is given back.
        QCOMPARE(entries(folder), QStringList());
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner
                                                  | QFile::ExeOwner));
    }
}

// No window is needed, so a core application is enough. The class with Q_OBJECT is declared in
// this .cpp, so the generated moc code has to be included after it.
QTEST_GUILESS_MAIN(tst_SocialMetadataArtifacts)
#include "tst_socialmetadataartifacts.moc"
