/*
 * Checks the audit functions through the messages they log and the changes they leave on disk.
 * Before each test or data row, init() makes a fresh temporary directory, empties capturedLines
 * and installs captureAudit as the Qt message handler; cleanup() puts the former handler back. A
 * test then calls a function under test, and captureAudit parses each marked message into
 * capturedLines, where the test reads it. Removal tests also look at the file system afterwards,
 * so a record must agree with what really happened.
 */
#include "session/actionaudit.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// The identifiers double as folder names and expected values. Their shape is a capital letter, a
// dash, eight digits, a dash, nine digits and "UTC"; the rows of identifiersFromPath_data() vary
// one part at a time.
const QString caseId = QStringLiteral("C-20240101-120000123UTC");
const QString acquisitionId = QStringLiteral("A-20240101-120500456UTC");
const QString otherAcquisitionId = QStringLiteral("A-20240102-080000001UTC");
const QString evidenceId = QStringLiteral("E-20240101-121000789UTC");

// One captured "ActionAudit" line: its text after the marker, the record it
// parses to, and where the message came from.
struct AuditLine
{
    // Raw text is kept beside the parsed object because QJsonObject sorts its keys, so spacing and
    // member order can be checked only here.
    QString json;
    QJsonObject record;
    QtMsgType type = QtDebugMsg;
    QString category;
    bool hasLocation = false;
};

// These are globals because a Qt message handler is a plain function pointer and has no way to
// receive the test object.
QList<AuditLine> capturedLines;
QtMessageHandler previousHandler = nullptr;

// Diverts marked messages into capturedLines without passing them on. Anything else goes to the
// handler that was active before, so ordinary test output still appears.
void captureAudit(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    static const QString marker = QStringLiteral("ActionAudit ");
    if (!message.startsWith(marker)) {
        if (previousHandler)
            previousHandler(type, context, message);
        return;
    }
    AuditLine line;
    line.json = message.mid(marker.size());
    // Text that is not a JSON object yields an empty record here instead of an error; the tests
    // notice it later, when expected members are missing.
    line.record = QJsonDocument::fromJson(line.json.toUtf8()).object();
    line.type = type;
    line.category = QString::fromLatin1(context.category);
    // One of file, line or function being set is enough to count as a location.
    line.hasLocation = context.file != nullptr || context.line != 0 || context.function;
    capturedLines.append(line);
}

// Works on its own copy and drops the members that vary by run or by phase. What is left can be
// compared with one expected object for both the requested and the finished record.
QJsonObject withoutStamp(QJsonObject record)
{
    for (const char *key : {"event", "utc", "pid", "result", "remaining"})
        record.remove(QLatin1String(key));
    return record;
}

} // namespace

class TestActionaudit : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void identifiersFromPath_data();
    void identifiersFromPath();
    void recordFormat();
    void recordReplacesReservedMembers();

    void removeOutcome_data();
    void removeOutcome();
    void caseFolderListsContainedAcquisitions();
    void linkToFolderIsRemovedAlone();

private:
    QString makeArtifact(const QString &kind, const QString &name);

    std::unique_ptr<QTemporaryDir> tempDir;
};

void TestActionaudit::init()
{
    // Assigning a new directory destroys the previous one, which deletes whatever the last test or
    // row left behind.
    tempDir = std::make_unique<QTemporaryDir>();
    QVERIFY(tempDir->isValid());
    capturedLines.clear();
    // The returned handler is needed twice: captureAudit forwards to it, and cleanup() restores
    // it.
    previousHandler = qInstallMessageHandler(captureAudit);
}

void TestActionaudit::cleanup()
{
    qInstallMessageHandler(previousHandler);
}

void TestActionaudit::identifiersFromPath_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("caseId");
    QTest::addColumn<QString>("acquisitionId");
    QTest::addColumn<QString>("evidenceId");

    // The three-argument arg() fills both uses of %3, so the evidence identifier occurs as a
    // folder name and again at the start of the file name.
    const QString evidenceFile = QStringLiteral("/data/1a2b3c4d/%1/%2/Evidences/%3/%3-Url.txt")
                                     .arg(caseId, acquisitionId, evidenceId);
    QTest::newRow("full evidence path") << evidenceFile << caseId << acquisitionId << evidenceId;
    QTest::newRow("backslashes")
        << QStringLiteral("D:\\data\\%1\\%2\\debug.txt").arg(caseId, acquisitionId) << caseId
        << acquisitionId << QString();
    QTest::newRow("identifier at the start") << acquisitionId << QString() << acquisitionId
                                             << QString();
    // Text may follow an identifier directly: "-archive.zip" after "UTC" does not spoil the match.
    QTest::newRow("identifier as a file name prefix")
        << QStringLiteral("/data/%1-archive.zip").arg(acquisitionId) << QString()
        << acquisitionId << QString();
    // Two acquisition identifiers are in this path, and the later one, dated 20240102, is
    // expected.
    QTest::newRow("nearest the end wins")
        << QStringLiteral("/%1/copy/%2/x").arg(acquisitionId, otherAcquisitionId) << QString()
        << otherAcquisitionId << QString();
    // Covers two characters in front of an identifier: the letter "x" and the underscore in "y_".
    // Both prevent a match, whereas a slash, a backslash or the start of the string does not.
    QTest::newRow("preceded by a letter")
        << QStringLiteral("/data/x%1/y_%2").arg(caseId, acquisitionId) << QString() << QString()
        << QString();
    QTest::newRow("seven digits") << QStringLiteral("/C-2024010-120000123UTC") << QString()
                                  << QString() << QString();
    QTest::newRow("ten digits") << QStringLiteral("/C-2024010100-120000123UTC") << QString()
                                << QString() << QString();
    // The time part "12000012" has eight digits where nine are needed.
    QTest::newRow("eight digits in the time")
        << QStringLiteral("/A-20240101-12000012UTC") << QString() << QString() << QString();
    QTest::newRow("lower-case prefix") << QStringLiteral("/a-20240101-120500456UTC")
                                       << QString() << QString() << QString();
    QTest::newRow("no UTC marker") << QStringLiteral("/A-20240101-120500456") << QString()
                                   << QString() << QString();
    QTest::newRow("empty") << QString() << QString() << QString() << QString();
}

void TestActionaudit::identifiersFromPath()
{
    QFETCH(QString, path);
    QFETCH(QString, caseId);
    QFETCH(QString, acquisitionId);
    QFETCH(QString, evidenceId);

    // An empty column means the key must be absent, not present with an empty value. As whole
    // objects are compared, an unexpected extra key fails too.
    QJsonObject expected;
    if (!caseId.isEmpty())
        expected.insert(QStringLiteral("caseId"), caseId);
    if (!acquisitionId.isEmpty())
        expected.insert(QStringLiteral("acquisitionId"), acquisitionId);
    if (!evidenceId.isEmpty())
        expected.insert(QStringLiteral("evidenceId"), evidenceId);
    // The leading :: is required, since the test method of the same name hides the free function.
    QCOMPARE(::identifiersFromPath(path), expected);
}

void TestActionaudit::recordFormat()
{
    // Taken before and after the call so that the logged time can be checked against a known
    // interval.
    const QDateTime before = QDateTime::currentDateTimeUtc();
    const QString path = QStringLiteral("/%1/%2").arg(caseId, acquisitionId);
    QJsonObject object = ::identifiersFromPath(path);
    // The umlaut and the quotes test that UTF-8 encoding and JSON escaping survive the trip
    // through the message handler.
    object.insert(QStringLiteral("note"), QStringLiteral("Müller \"quoted\""));
    writeActionAudit(QStringLiteral("test_event"), object);
    const QDateTime after = QDateTime::currentDateTimeUtc();

    QCOMPARE(capturedLines.size(), 1);
    const AuditLine &line = capturedLines.first();
    QCOMPARE(line.type, QtInfoMsg);
    QCOMPARE(line.category, QStringLiteral("default"));
    QVERIFY(!line.hasLocation);
    // Compact and in name order: re-serialising the parsed record gives the same text.
    QCOMPARE(line.json,
             QString::fromUtf8(QJsonDocument(line.record).toJson(QJsonDocument::Compact)));
    QVERIFY(line.json.indexOf(QLatin1String("\"acquisitionId\""))
            < line.json.indexOf(QLatin1String("\"caseId\"")));
    QVERIFY(line.json.indexOf(QLatin1String("\"caseId\""))
            < line.json.indexOf(QLatin1String("\"event\"")));
    QVERIFY(line.json.indexOf(QLatin1String("\"pid\""))
            < line.json.indexOf(QLatin1String("\"utc\"")));

    QCOMPARE(line.record.value("event").toString(), QStringLiteral("test_event"));
    QCOMPARE(line.record.value("note").toString(), QStringLiteral("Müller \"quoted\""));
    QCOMPARE(line.record.value("caseId").toString(), caseId);
    QCOMPARE(line.record.value("pid").toInteger(), QCoreApplication::applicationPid());
    const QString utc = line.record.value("utc").toString();
    // A stamp such as 2024-01-01T12:00:00.123Z has 24 characters: ten for the date, the T, twelve
    // for the time with milliseconds, and the Z.
    QVERIFY2(utc.endsWith(QLatin1Char('Z')) && utc.size() == 24, qPrintable(utc));
    const QDateTime stamp = QDateTime::fromString(utc, Qt::ISODateWithMs);
    QCOMPARE(stamp.timeSpec(), Qt::UTC);
    // One millisecond of slack is allowed at each end of the interval.
    QVERIFY(stamp >= before.addMSecs(-1) && stamp <= after.addMSecs(1));
}

void TestActionaudit::recordReplacesReservedMembers()
{
    // The caller supplies all three reserved names. The size of 3 below shows that their values
    // are replaced and that nothing is kept under another name.
    const QJsonObject object{{"event", "forged"}, {"pid", -1}, {"utc", "yesterday"}};
    writeActionAudit(QStringLiteral("real_event"), object);

    QCOMPARE(capturedLines.size(), 1);
    const QJsonObject record = capturedLines.first().record;
    QCOMPARE(record.size(), 3);
    QCOMPARE(record.value("event").toString(), QStringLiteral("real_event"));
    QCOMPARE(record.value("pid").toInteger(), QCoreApplication::applicationPid());
    QVERIFY(QDateTime::fromString(record.value("utc").toString(), Qt::ISODateWithMs).isValid());
}

// Lays out <tmp>/C/A/<name> as the given kind of artifact; returns its path.
QString TestActionaudit::makeArtifact(const QString &kind, const QString &name)
{
    // The parent folder is created for every kind, so "missing" means that only the last path
    // component is absent. Both folder names are identifiers, which is why removeOutcome() expects
    // caseId and acquisitionId in the records.
    const QString folder = tempDir->filePath(caseId + QLatin1Char('/') + acquisitionId);
    const QString path = folder + QLatin1Char('/') + name;
    if (!QDir().mkpath(folder))
        return QString();
    if (kind == QLatin1String("file") || kind == QLatin1String("folder")) {
        const bool isFolder = kind == QLatin1String("folder");
        if (isFolder && !QDir().mkpath(path))
            return QString();
        // A folder gets a file inside it, so a plain, non-recursive removal meets a directory that
        // is not empty. The QFile closes at the end of this block, before the caller removes
        // anything.
        QFile file(isFolder ? path + QStringLiteral("/content.bin") : path);
        if (!file.open(QIODevice::WriteOnly) || file.write("evidence") != 8)
            return QString();
    } else if (kind == QLatin1String("dangling link")) {
        // The target is never created, so the link exists while QFileInfo::exists() reports false
        // for it.
        if (!QFile::link(tempDir->filePath(QStringLiteral("nowhere")), path))
            return QString();
    }
    return path;
}

void TestActionaudit::removeOutcome_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("recursive");
    QTest::addColumn<bool>("succeeds");
    QTest::addColumn<bool>("existed");
    QTest::addColumn<QString>("result");
    QTest::addColumn<bool>("remaining");

    // A missing artifact makes the call return false, yet the result is "absent", which keeps it
    // distinct from "failed".
    QTest::newRow("missing, plain") << "missing" << false << false << false << "absent" << false;
    QTest::newRow("missing, recursive") << "missing" << true << false << false << "absent"
                                        << false;
    QTest::newRow("file, plain") << "file" << false << true << true << "removed" << false;
    QTest::newRow("file, recursive") << "file" << true << true << true << "removed" << false;
    // The one row where something remains: the folder still holds content.bin, so removal without
    // recursion fails.
    QTest::newRow("folder, plain") << "folder" << false << false << true << "failed" << true;
    QTest::newRow("folder, recursive") << "folder" << true << true << true << "removed" << false;
    // A dangling link counts as having existed, although its target does not, and can be removed
    // with or without recursion.
    QTest::newRow("dangling link, plain")
        << "dangling link" << false << true << true << "removed" << false;
    QTest::newRow("dangling link, recursive")
        << "dangling link" << true << true << true << "removed" << false;
}

void TestActionaudit::removeOutcome()
{
    QFETCH(QString, kind);
    QFETCH(bool, recursive);
    QFETCH(bool, succeeds);
    QFETCH(bool, existed);
    QFETCH(QString, result);
    QFETCH(bool, remaining);

    const QString path = makeArtifact(kind, QStringLiteral("artifact.bin"));
    QVERIFY(!path.isEmpty());
    QCOMPARE(removeStorageArtifact(path, QStringLiteral("test_reason"), recursive,
                                   QStringLiteral("program")),
             succeeds);

    // One record announces the removal and one reports its outcome. QCOMPARE leaves the function
    // on a mismatch, so the two at() calls below stay in range.
    QCOMPARE(capturedLines.size(), 2);
    const QJsonObject requested = capturedLines.at(0).record;
    const QJsonObject finished = capturedLines.at(1).record;
    QCOMPARE(requested.value("event").toString(), QStringLiteral("storage_remove_requested"));
    QCOMPARE(finished.value("event").toString(), QStringLiteral("storage_remove_finished"));

    QJsonObject expected{{"caseId", caseId},          {"acquisitionId", acquisitionId},
                         {"origin", "program"},       {"reason", "test_reason"},
                         {"artifact", "artifact.bin"}, {"recursive", recursive},
                         {"existed", existed}};
    // The list is expected for a recursive removal of something that exists, even a single file,
    // where it is present but empty. In other cases the key must be absent.
    if (recursive && existed)
        expected.insert(QStringLiteral("containedAcquisitions"), QJsonArray());
    QCOMPARE(withoutStamp(requested), expected);
    // The finished record repeats "existed" as it was before the removal: a deleted file has
    // existed true and remaining false.
    QCOMPARE(withoutStamp(finished), expected);
    QVERIFY(!requested.contains("result") && !requested.contains("remaining"));
    QCOMPARE(finished.value("result").toString(), result);
    QCOMPARE(finished.value("remaining").toBool(), remaining);

    const QFileInfo after(path);
    // exists() follows links and would miss a dangling one left behind, so isSymLink() is asked as
    // well.
    QCOMPARE(after.exists() || after.isSymLink(), remaining);
    if (remaining)
        QVERIFY(QFile::exists(path + QStringLiteral("/content.bin")));
}

void TestActionaudit::caseFolderListsContainedAcquisitions()
{
    const QString caseFolder = tempDir->filePath(caseId);
    // Two names are valid identifiers and two are not, including one that merely starts with "A-".
    // Each folder gets a subfolder, so none is empty.
    const QStringList folders = {acquisitionId, otherAcquisitionId, "A-not-an-identifier",
                                 "workspace"};
    for (const QString &name : folders)
        QVERIFY(QDir().mkpath(caseFolder + QLatin1Char('/') + name + QStringLiteral("/sub")));
    // The archive beside an acquisition folder names the same acquisition.
    for (const QString &name : {acquisitionId + QStringLiteral("-archive.zip"),
                                QStringLiteral("a-20240103-080000001UTC")}) {
        // Neither file may add an entry: the archive repeats acquisitionId, which must be listed
        // once, and the other name has a lower-case prefix.
        QFile file(caseFolder + QLatin1Char('/') + name);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }

    QVERIFY(removeStorageArtifact(caseFolder, QStringLiteral("case_cleanup"), true,
                                  QStringLiteral("program")));

    QCOMPARE(capturedLines.size(), 2);
    // Both records must carry the list, though the second reports a folder that is already gone,
    // so the names have to be collected before deletion.
    for (const AuditLine &line : qAsConst(capturedLines)) {
        QCOMPARE(line.record.value("caseId").toString(), caseId);
        // The path ends at the case folder, so the acquisitions inside it appear only in the list,
        // not as the record's own identifier.
        QVERIFY(!line.record.contains("acquisitionId"));
        QStringList listed;
        for (const QJsonValue &id : line.record.value("containedAcquisitions").toArray())
            listed << id.toString();
        // Sorting removes any dependence on directory order, while a duplicate would still show up
        // as a third entry.
        listed.sort();
        QCOMPARE(listed, QStringList({acquisitionId, otherAcquisitionId}));
    }
    QCOMPARE(capturedLines.at(1).record.value("result").toString(), QStringLiteral("removed"));
    QCOMPARE(capturedLines.at(1).record.value("remaining").toBool(), false);
    QVERIFY(!QFileInfo::exists(caseFolder));
}

void TestActionaudit::linkToFolderIsRemovedAlone()
{
    // The link target holds a file and a folder named like an acquisition, so following the link
    // would show both as lost data and as an extra listed identifier.
    const QString outside = tempDir->filePath(QStringLiteral("outside"));
    QVERIFY(QDir().mkpath(outside + QLatin1Char('/') + otherAcquisitionId));
    QFile kept(outside + QStringLiteral("/kept.txt"));
    QVERIFY(kept.open(QIODevice::WriteOnly));
    kept.close();
    const QString link = tempDir->filePath(acquisitionId);
    QVERIFY(QFile::link(outside, link));

    // Recursion is requested on purpose, because that is the mode in which contents could be
    // deleted through the link.
    QVERIFY(removeStorageArtifact(link, QStringLiteral("link_cleanup"), true,
                                  QStringLiteral("program")));

    // Both checks are needed: exists() looks at the target, isSymLink() at the link itself.
    QVERIFY(!QFileInfo(link).isSymLink() && !QFileInfo::exists(link));
    QVERIFY(QFileInfo::exists(outside + QStringLiteral("/kept.txt")));
    QVERIFY(QFileInfo::exists(outside + QLatin1Char('/') + otherAcquisitionId));
    QCOMPARE(capturedLines.size(), 2);
    // Nothing behind the link is affected, so nothing is listed as contained.
    QCOMPARE(capturedLines.at(0).record.value("containedAcquisitions").toArray(), QJsonArray());
    QCOMPARE(capturedLines.at(0).record.value("existed").toBool(), true);
    QCOMPARE(capturedLines.at(1).record.value("result").toString(), QStringLiteral("removed"));
}

// Runs the slots under a QCoreApplication, without a GUI. The moc file is included below because a
// class with Q_OBJECT is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestActionaudit)
#include "tst_actionaudit.moc"
