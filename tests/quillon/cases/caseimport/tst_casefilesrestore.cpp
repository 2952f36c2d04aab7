/*
 * Restores case files from archives built in memory and checks what reaches the case folder. The
 * two packages come from CaseFileStore itself, once for all tests, so their hashes, sizes and
 * inner summaries agree. A test then adds or alters entries, writes the archive beside a fresh
 * case folder and calls restoreCaseFiles. Success is judged by the files and their bytes, refusal
 * by the exact message and by a picture of the folder that must not change.
 */
#include "cases/caseimport/casefilesrestore.h"

#include "cases/casefiles/casefileslock.h"
#include "cases/casefiles/casefilestore.h"

#include "casefilesfixture.h"
#include "folderstate.h"
#include "lockholder.h"
#include "testarchive.h"
#include "testfiles.h"

#include "archive/bit7zwrapper.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <functional>

using Member = TestArchive::Member;
using Members = QList<Member>;
// Lets a list of members be a column of a test table. It has to stand outside any namespace and
// before the first use with addColumn or QFETCH.
Q_DECLARE_METATYPE(Members)

namespace {

// Serves as the folder name as well as the case ID in the summaries, and the two have to agree for
// a restore to succeed.
const QString CaseId = QStringLiteral("C-1");

// A summary with one change, as bytes.
QByteArray edited(const QByteArray &summary, const std::function<void(QJsonObject *)> &change)
{
    QJsonObject root = QJsonDocument::fromJson(summary).object();
    change(&root);
    return QJsonDocument(root).toJson();
}

void setInObject(QJsonObject *root, const QString &object, const QString &key,
                 const QJsonValue &value)
{
    // A nested QJsonObject is handed out as a copy, so the change has to be inserted into the root
    // again or it would be lost.
    QJsonObject inner = root->value(object).toObject();
    inner.insert(key, value);
    root->insert(object, inner);
}

// Every file below the folder with its bytes, and every entry of the folder
// and of the case folder, links and empty folders included.
struct Snapshot
{
    QMap<QString, QByteArray> files;
    QMap<QString, QByteArray> top;
    QMap<QString, QByteArray> caseFolder;
    bool operator==(const Snapshot &other) const
    {
        return files == other.files && top == other.top && caseFolder == other.caseFolder;
    }
};

Snapshot snapshot(const QString &folder)
{
    // The case folder lies inside the given folder, so a restore folder or lock left beside it
    // shows up in top, and anything moved in shows up in caseFolder.
    return {filesBelow(folder), folderState(folder), folderState(folder + "/" + CaseId)};
}

} // namespace

// Restoring the case files of an imported case archive: real case-file
// packages made by the store, laid into hand-made archives with the entries a
// hostile archive may hold, restored into a case folder of the test's own.
class TestCaseFilesRestore : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void restoresVerifiedFiles_data();
    void restoresVerifiedFiles();
    void nothingToRestore();
    void refusesArchives_data();
    void refusesArchives();
    void neverReplacesExistingFile();
    void heldLockFailsAtOnce();

private:
    QString archiveOf(const QTemporaryDir &dir, const Members &members) const;
    Members memoEntries() const;

    // Filled once by initTestCase. The tests take the bytes below and alter copies of them, so no
    // test can disturb the next.
    CaseFilesFixture m_source;
    QByteArray m_memoZip;
    QByteArray m_memoSummary;
    QByteArray m_notesZip;
    QByteArray m_notesSummary;
};

// QtTest calls this before the other slots, and if it fails they are not run. The originals lie in
// the root, outside the case files folder, and addFile makes the package and summary from them.
void TestCaseFilesRestore::initTestCase()
{
    QVERIFY(m_source.isValid());
    for (const QString &name : {QStringLiteral("memo.txt"), QStringLiteral("notes.txt")}) {
        const QString original = m_source.root() + QLatin1Char('/') + name;
        QVERIFY(putFile(original, name.toUtf8() + " content"));
        const CaseFileStore::Result result =
            CaseFileStore::addFile(m_source.context(), QUrl::fromLocalFile(original),
                                   QStringLiteral("seized"), false, {});
        QVERIFY2(result.success, qPrintable(result.error));
    }
    m_memoZip = readFile(m_source.filePath("memo.txt.zip"));
    m_memoSummary = readFile(m_source.filePath("memo.txt-summary.json"));
    m_notesZip = readFile(m_source.filePath("notes.txt.zip"));
    m_notesSummary = readFile(m_source.filePath("notes.txt-summary.json"));
    QVERIFY(!m_memoZip.isEmpty() && !m_notesSummary.isEmpty());
}

// The name is fixed, so a folder holds one archive at a time. It lies beside the case folder and
// therefore appears in the snapshots and in the listing of what is left behind.
QString TestCaseFilesRestore::archiveOf(const QTemporaryDir &dir, const Members &members) const
{
    const QString path = dir.filePath(QStringLiteral("C-1-archive.zip"));
    writeFile(path, TestArchive::zip(members));
    return path;
}

Members TestCaseFilesRestore::memoEntries() const
{
    return {Member::file("files/memo.txt.zip", m_memoZip),
            Member::file("files/memo.txt-summary.json", m_memoSummary)};
}

// The expected names have to be in the order QDir sorts them: "-summary.json" comes before
// ".bchain.json" and ".zip", since the hyphen sorts before the dot.
void TestCaseFilesRestore::restoresVerifiedFiles_data()
{
    QTest::addColumn<Members>("members");
    QTest::addColumn<bool>("filesFolderPresent");
    QTest::addColumn<QStringList>("expected");

    // The directory entry and the database are there to be passed over: the first holds no data,
    // and the second lies outside files/.
    const Members both = memoEntries()
                         + Members{Member::directory("files/"),
                                   Member::file("files/notes.txt.zip", m_notesZip),
                                   Member::file("files/notes.txt-summary.json", m_notesSummary),
                                   Member::file("C-1-DB.sqlite", "not a case file")};
    const QStringList bothNames{"memo.txt-summary.json", "memo.txt.zip", "notes.txt-summary.json",
                                "notes.txt.zip"};
    QTest::newRow("one rename into an absent folder") << both << false << bothNames;
    QTest::newRow("file by file into a present folder")
        << both << true << QStringList{"earlier.txt.zip"} + bothNames;
    // Capitals in the hash are the same hash, so the comparison with the archive must ignore
    // letter case. The changed summary is restored with the bytes it has in the archive.
    const QByteArray upper = edited(m_memoSummary, [](QJsonObject *root) {
        const QString digest = root->value("File information")["SHA2_256 HASH"].toString();
        setInObject(root, "File information", "SHA2_256 HASH", digest.toUpper());
    });
    QTest::newRow("upper-case hash")
        << Members{Member::file("files/memo.txt.zip", m_memoZip),
                   Member::file("files/memo.txt-summary.json", upper)}
        << false << QStringList{"memo.txt-summary.json", "memo.txt.zip"};
    // The receipt holds no transaction and would not count as a timestamp, but it is still
    // restored. Its content is not a condition for the restore.
    QTest::newRow("with its receipt")
        << memoEntries() + Members{Member::file("files/memo.txt.bchain.json", "{\"receipt\":1}")}
        << false << QStringList{"memo.txt-summary.json", "memo.txt.bchain.json", "memo.txt.zip"};
}

void TestCaseFilesRestore::restoresVerifiedFiles()
{
    QFETCH(Members, members);
    QFETCH(bool, filesFolderPresent);
    QFETCH(QStringList, expected);
    QTemporaryDir dir;
    const QString caseFolder = dir.filePath(CaseId);
    QVERIFY(QDir().mkpath(caseFolder));
    if (filesFolderPresent)
        QVERIFY(putFile(caseFolder + "/files/earlier.txt.zip", "earlier"));
    Bit7zWrapper wrapper(QStringLiteral("7z.dll"));
    QString error = QStringLiteral("stale");
    QVERIFY2(restoreCaseFiles(&wrapper, archiveOf(dir, members), caseFolder, &error),
             qPrintable(error));
    // Success has to clear the text of an earlier failure.
    QCOMPARE(error, QString());
    QCOMPARE(QDir(caseFolder + "/files").entryList(QDir::Files | QDir::Hidden), expected);
    for (const Member &member : members) {
        // The directory entry also begins with files/ but has no bytes to compare, hence the check
        // of the type.
        if (member.name.startsWith("files/") && member.type == TestArchive::Type::File)
            QCOMPARE(readFile(caseFolder + "/" + member.name), member.data);
    }
    if (filesFolderPresent)
        QCOMPARE(readFile(caseFolder + "/files/earlier.txt.zip"), QByteArray("earlier"));
    // Neither the restore folder nor the lock stays behind.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList({"C-1", "C-1-archive.zip"}));
}

// An archive without case files is a success and not an error, and it must not leave an empty
// files folder or a lock. "A-1/filesystem.txt" merely contains the word.
void TestCaseFilesRestore::nothingToRestore()
{
    QTemporaryDir dir;
    const QString caseFolder = dir.filePath(CaseId);
    QVERIFY(QDir().mkpath(caseFolder));
    Bit7zWrapper wrapper(QStringLiteral("7z.dll"));
    const QString archive = archiveOf(dir, {Member::file("C-1-DB.sqlite", "database"),
                                            Member::file("A-1/filesystem.txt", "not files")});
    QString error;
    QVERIFY(restoreCaseFiles(&wrapper, archive, caseFolder, &error));
    QCOMPARE(folderState(caseFolder), (QMap<QString, QByteArray>()));
    QVERIFY(!QFileInfo::exists(CaseFilesLock::pathFor(caseFolder)));
}

// Most rows add one bad entry to a package that is in order. The refusal therefore shows that one
// bad entry stops the whole restore, good files included.
void TestCaseFilesRestore::refusesArchives_data()
{
    QTest::addColumn<Members>("members");
    QTest::addColumn<QString>("error");

    const auto withMemo = [this](const Members &more) { return memoEntries() + more; };
    // The folder is recognised in any letter case but accepted only as files/. Skipping this entry
    // would silently leave a case file behind, so it is refused.
    QTest::newRow("Files/a.zip") << withMemo({Member::file("Files/a.zip", "x")})
                                 << "Unsafe case files archive entry: Files/a.zip";
    // Case files lie directly in the folder, so an entry one level deeper has no place there.
    QTest::newRow("files/sub/a.zip") << withMemo({Member::file("files/sub/a.zip", "x")})
                                     << "Unsafe case files archive entry: files/sub/a.zip";
    QTest::newRow("files//a.zip") << withMemo({Member::file("files//a.zip", "x")})
                                  << "Unsafe case files archive entry: files//a.zip";
    // The path begins with files/ but resolves to a.zip in the case folder itself.
    QTest::newRow("..") << withMemo({Member::file("files/../a.zip", "x")})
                        << "Unsafe case files archive entry: files/../a.zip";
    QTest::newRow("absolute") << withMemo({Member::file("/files/a.zip", "x")})
                              << "Unsafe case files archive entry: /files/a.zip";
    QTest::newRow(":") << withMemo({Member::file("files/a:b.zip", "x")})
                       << "Unsafe case files archive entry: files/a:b.zip";
    QTest::newRow("link") << withMemo({Member::symbolicLink("files/link.zip", "/etc/passwd")})
                          << "Unsafe case files archive entry: files/link.zip";
    // The bytes are the same as those of memo.txt.zip, yet the entry is refused: where letter case
    // is ignored, the second would overwrite the first.
    QTest::newRow("case-folded duplicate")
        << withMemo({Member::file("files/memo.txt.ZIP", m_memoZip)})
        << "Duplicate case files archive entry: files/memo.txt.ZIP";
    // The full names differ in their suffix, so the check for duplicates does not see them. The
    // stems memo.txt and MEMO.txt have to be compared separately.
    QTest::newRow("a.zip with A-summary.json")
        << Members{Member::file("files/memo.txt.zip", m_memoZip),
                   Member::file("files/MEMO.txt-summary.json", m_memoSummary)}
        << "Case-insensitive case file name collision: files/MEMO.txt-summary.json";
    QTest::newRow("another suffix") << withMemo({Member::file("files/memo.txt.rar", "x")})
                                    << "Unexpected case files archive entry: files/memo.txt.rar";
    // A file of this name would take the place of the folder that the case files go into.
    QTest::newRow("a file named files")
        << withMemo({Member::file("files", "x")}) << "Unexpected case files archive entry: files";
    // 4 × 1024 × 1024 = 4194304, so this is one byte over the limit.
    QTest::newRow("summary over 4 MiB")
        << withMemo({Member::file("files/big-summary.json", QByteArray(4194305, ' '))})
        << "Case file summary is too large: files/big-summary.json";
    QTest::newRow("receipt without package")
        << Members{Member::file("files/memo.txt.bchain.json", "{}")}
        << "Case file package or summary is missing: memo.txt";
    QTest::newRow("hash mismatch") << Members{
        Member::file("files/memo.txt.zip", m_memoZip),
        Member::file("files/memo.txt-summary.json", edited(m_memoSummary, [](QJsonObject *root) {
                         // Well formed with 64 hex digits, so it fails on the comparison with the
                         // archive and not on the format.
                         setInObject(root, "File information", "SHA2_256 HASH", QString(64, 'a'));
                     }))} << "Case file archive hash does not match its summary: memo.txt";
    QTest::newRow("size as a number") << Members{
        Member::file("files/memo.txt.zip", m_memoZip),
        Member::file("files/memo.txt-summary.json",
                     edited(m_memoSummary, [this](QJsonObject *root) {
                         // The number is right, but the summary has to hold the size as a string.
                         // The type is checked as well as the value.
                         setInObject(root, "File information", "File Size (in bytes)",
                                     double(m_memoZip.size()));
                     }))} << "Invalid case file summary: memo.txt";
    QTest::newRow("summary of another case") << Members{
        Member::file("files/memo.txt.zip", m_memoZip),
        Member::file("files/memo.txt-summary.json", edited(m_memoSummary, [](QJsonObject *root) {
                         setInObject(root, "Case Information", "Case ID", "C-2");
                     }))} << "Invalid case file summary: memo.txt";
    QTest::newRow("inner summary differs") << Members{
        Member::file("files/memo.txt.zip", m_memoZip),
        Member::file("files/memo.txt-summary.json", edited(m_memoSummary, [](QJsonObject *root) {
                         // The archive and its hash are untouched, so only the comparison with the
                         // summary kept inside the package can find this change.
                         root->insert("Comment", "rewritten");
                     }))} << "Original case file summary does not match its package: memo.txt";
    QTest::newRow("package of another file") << Members{
        Member::file("files/memo.txt.zip", m_notesZip),
        Member::file("files/memo.txt-summary.json", edited(m_notesSummary, [](QJsonObject *root) {
                         // Hash and size describe the notes package correctly, and the outer names
                         // are changed to memo.txt. What is left to notice it is the name of the
                         // original inside the package.
                         setInObject(root, "Case Information", "File ID", "memo.txt");
                         setInObject(root, "File information", "File Name", "memo.txt.zip");
                     }))} << "Invalid original case file name: memo.txt";
}

void TestCaseFilesRestore::refusesArchives()
{
    QFETCH(Members, members);
    QFETCH(QString, error);
    QTemporaryDir dir;
    const QString caseFolder = dir.filePath(CaseId);
    // The case folder is not empty, so the snapshot also proves that a refused restore leaves
    // other files of the case alone.
    QVERIFY(putFile(caseFolder + "/C-1-DB.sqlite", "database"));
    const QString archive = archiveOf(dir, members);
    // Taken after the archive is written, or the archive itself would count as a change.
    const Snapshot before = snapshot(dir.path());
    Bit7zWrapper wrapper(QStringLiteral("7z.dll"));
    QString message;
    QVERIFY(!restoreCaseFiles(&wrapper, archive, caseFolder, &message));
    QCOMPARE(message, error);
    // Nothing moved in, nothing staged or locked left over, the archive kept.
    QCOMPARE(snapshot(dir.path()), before);
}

void TestCaseFilesRestore::neverReplacesExistingFile()
{
    QTemporaryDir dir;
    const QString caseFolder = dir.filePath(CaseId);
    // The letter case differs from the archive's memo.txt.zip. Where case matters both could exist
    // side by side, yet the file counts as already there. The message names the path that was to
    // be written.
    QVERIFY(putFile(caseFolder + "/files/MEMO.TXT.ZIP", "earlier import"));
    const QString archive = archiveOf(dir, memoEntries());
    const Snapshot before = snapshot(dir.path());
    Bit7zWrapper wrapper(QStringLiteral("7z.dll"));
    QString message;
    QVERIFY(!restoreCaseFiles(&wrapper, archive, caseFolder, &message));
    QCOMPARE(message,
             "Case file already exists (possibly from an earlier partial import). No files were "
             "overwritten. Preserve or move the existing file before retrying the import: "
                 + caseFolder + "/files/memo.txt.zip");
    QCOMPARE(snapshot(dir.path()), before);
}

// The restore takes the same lock as the store, so it cannot run while files of the case are added
// or removed. It reports the case as busy and does not wait.
void TestCaseFilesRestore::heldLockFailsAtOnce()
{
    QTemporaryDir dir;
    const QString caseFolder = dir.filePath(CaseId);
    QVERIFY(QDir().mkpath(caseFolder));
    const QString archive = archiveOf(dir, memoEntries());
    LockHolder holder;
    QVERIFY(holder.hold(CaseFilesLock::pathFor(caseFolder)));
    Bit7zWrapper wrapper(QStringLiteral("7z.dll"));
    QString message;
    QVERIFY(!restoreCaseFiles(&wrapper, archive, caseFolder, &message));
    QCOMPARE(message, "Case files are busy in another operation: " + caseFolder);
    // Refused before the folder was made, so the later attempt starts from the same state.
    QVERIFY(!QFileInfo::exists(caseFolder + "/files"));
    QVERIFY(holder.release());
    // The same archive and folder succeed once the lock is free, so the refused attempt left
    // nothing in the way.
    QVERIFY(restoreCaseFiles(&wrapper, archive, caseFolder, &message));
}

int main(int argc, char *argv[])
{
    // The lock test starts this program a second time as the holder, so the arguments are looked
    // at before any test runs.
    const int held = runLockHolder(argc, argv);
    if (held >= 0)
        return held;
    QCoreApplication app(argc, argv);
    TestCaseFilesRestore test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_casefilesrestore.moc"
