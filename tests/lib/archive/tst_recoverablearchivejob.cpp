/*
 * Packs a small folder into a zip with compressDirectoryRecoverable() and checks that sources
 * which cannot be read are left out and recorded, not fatal to the whole archive. Each test spoils
 * a source at a chosen moment, through the progress callback or through a script that runs in
 * place of 7-Zip, and the stage in the report shows when the loss was noticed. The results are
 * then read back with the real program and compared with the report. SevenZipProcess::Program is
 * shared by all the tests, so it is set before and after each one.
 */
#include "archive/bit7zwrapper.h"
#include "archive/archiverecoveryreport.h"
#include "sevenzip/sevenziplisting.h"
#include "sevenzip/sevenzipprocess.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <sys/stat.h>
#include <unistd.h>

// stage, file name of the source, action
using Issue = std::tuple<QString, QString, QString>;
using Issues = QList<Issue>;

class TestRecoverableArchiveJob : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void cleanFolderHasNoReport();
    void unreadableSourcesAreRecorded();
    void sourceVanishedBeforeOpening();
    void sourceVanishedBefore7Zip();
    void sourceUnreadableWhileWriting();
    void deniedFileAndFolderWhenNotRoot();
    void noReadableSourceLeft();
    void refusals_data();
    void refusals();
    void cancellation_data();
    void cancellation();

private:
    QString path(const QString &name) const { return m_dir->filePath(name); }
    QString writeFile(const QString &name, const QByteArray &content);
    QByteArray readFile(const QString &name) const;
    QMap<QString, QByteArray> readZip(const QString &zip) const;
    static Issues issuesOf(const ArchiveRecoveryReport &report);
    QString scriptedProgram(const QByteArray &before);

    // Replaced by init() for each test, which also deletes the folder of the test before.
    std::unique_ptr<QTemporaryDir> m_dir;
};

// Qt Test calls this before each test function and each data row, so every case starts from the
// same two files, a.txt and sub/b.txt.
void TestRecoverableArchiveJob::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    SevenZipProcess::Program = "7zz";
    writeFile("acq/a.txt", "alpha");
    writeFile("acq/sub/b.txt", "bravo");
}

// Runs even when a test has failed and returned early. Without it a scripted program inside a
// temporary folder would stay set after its test.
void TestRecoverableArchiveJob::cleanup()
{
    SevenZipProcess::Program = "7zz";
}

// Creates the parent folders first, because QFile::open() does not. An empty result means that the
// file could not be opened or was not written in full.
QString TestRecoverableArchiveJob::writeFile(const QString &name, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path(name)).absolutePath());
    QFile out(path(name));
    if (!out.open(QIODevice::WriteOnly) || out.write(content) != content.size())
        return {};
    return path(name);
}

QByteArray TestRecoverableArchiveJob::readFile(const QString &name) const
{
    QFile in(path(name));
    // The marker text lets a comparison tell an absent file from an empty one.
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray("<missing>");
}

// Every entry with its content, read by the real 7-Zip program.
QMap<QString, QByteArray> TestRecoverableArchiveJob::readZip(const QString &zip) const
{
    QProcess list;
    // The full path is used instead of SevenZipProcess::Program, so a script set by the test is
    // not run again while its result is being checked.
    list.start("/usr/bin/7zz", {"l", "-slt", "-tzip", "--", zip});
    list.waitForFinished();
    QMap<QString, QByteArray> entries;
    for (const SevenZipListing::Entry &entry :
         SevenZipListing::parse(SevenZipProcess::splitLines(list.readAllStandardOutput()))) {
        QProcess extract;
        // With -so the content goes to standard output and nothing is unpacked to disk. The -spd
        // switch turns off wildcard matching, so an entry name with such characters selects just
        // itself.
        extract.start("/usr/bin/7zz", {"e", "-so", "-tzip", "-spd", "--", zip, entry.path});
        extract.waitForFinished();
        // The map sorts by name, so the expected lists do not depend on the order of the entries
        // in the archive.
        entries.insert(entry.path, extract.readAllStandardOutput());
    }
    return entries;
}

Issues TestRecoverableArchiveJob::issuesOf(const ArchiveRecoveryReport &report)
{
    Issues issues;
    // Keeps just the three fields that are the same on each run. The full source path holds the
    // random name of the temporary folder, so it is cut down to the file name.
    for (const QJsonValue &value : report.issues) {
        const QJsonObject issue = value.toObject();
        issues.append({issue["stage"].toString(),
                       QFileInfo(issue["sourcePath"].toString()).fileName(),
                       issue["action"].toString()});
    }
    return issues;
}

// A stand-in for 7-Zip that runs a shell snippet first.
QString TestRecoverableArchiveJob::scriptedProgram(const QByteArray &before)
{
    // The final exec hands all arguments on unchanged and gives the caller the exit code of 7-Zip.
    // A snippet that ends in its own exec replaces the shell, and that last line is then not
    // reached.
    const QString script = writeFile("tool/7zz", "#!/bin/sh\n" + before + "\n"
                                                 "exec /usr/bin/7zz \"$@\"\n");
    // The shell has to read the script as well as execute it, so both rights are set.
    QFile::setPermissions(script, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther
                                      | QFile::ExeOther);
    return script;
}

void TestRecoverableArchiveJob::cleanFolderHasNoReport()
{
    ArchiveRecoveryReport report;
    QList<quint64> seen;
    Bit7zWrapper wrapper("test");
    // An expected message that does not appear fails the test, so this also checks the counts: two
    // sources, none omitted and no issues.
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression("^Acquisition recovery archive created .*"
                                            "sourceFiles 2 omittedFiles 0 issues 0$"));
    QVERIFY(wrapper.compressDirectoryRecoverable(path("acq"), path("out.zip"), &report, QString(),
                                                 [&seen](quint64 percent) {
                                                     // Collects each progress value and answers true,
                                                     // which lets the packing go on.
                                                     seen.append(percent);
                                                     return true;
                                                 },
                                                 {}));
    // The extra parentheses keep the commas inside the braces from being taken as separate macro
    // arguments.
    QCOMPARE(readZip(path("out.zip")),
             (QMap<QString, QByteArray>{{"a.txt", "alpha"}, {"sub/b.txt", "bravo"}}));
    QCOMPARE(report.root, path("acq"));
    QVERIFY(!report.hasEntries());
    QVERIFY(!QFileInfo::exists(path("acq/acquisition-packaging-errors.json")));
    // Progress may repeat a value but must not go back, and it has to run from 0 to 100.
    QVERIFY(std::is_sorted(seen.cbegin(), seen.cend()));
    QCOMPARE(seen.first(), 0u);
    QCOMPARE(seen.last(), 100u);
}

void TestRecoverableArchiveJob::unreadableSourcesAreRecorded()
{
    const QByteArray earlier = "{\"earlier\": true}\n";
    // A report left by an earlier run in the top folder is carried into the new report. The file
    // of the same name in sub is ordinary evidence and has to be packed as it stands.
    writeFile("acq/acquisition-packaging-errors.json", earlier);
    writeFile("acq/sub/acquisition-packaging-errors.json", "not ours");
    writeFile("outside/secret.txt", "outside");
    // The link leads out of the folder. It must be recorded as omitted and not followed, or
    // outside content would get into the archive.
    QVERIFY(QFile::link(path("outside/secret.txt"), path("acq/link.txt")));
    // A plain blocking open of a fifo for reading waits until a writer comes, and none does here.
    // The call has to get past it and record it at the source-open stage.
    QCOMPARE(::mkfifo(QFile::encodeName(path("acq/fifo")).constData(), 0600), 0);
    // The archive is written inside the folder it packs.
    const QString zip = path("acq/out.zip");
    ArchiveRecoveryReport report;
    Bit7zWrapper wrapper("test");
    QVERIFY(wrapper.compressDirectoryRecoverable(path("acq"), zip, &report, QString(), {}, {}));

    Issues issues = issuesOf(report);
    // The order in which a folder is walked is not fixed. Tuples compare by their first field
    // first, so "enumeration" sorts before "source-open".
    std::sort(issues.begin(), issues.end());
    QCOMPARE(issues, (Issues{{"enumeration", "link.txt", "omitted"},
                             {"source-open", "fifo", "omitted"}}));
    QCOMPARE(report.previousAttempts.size(), 1);
    const QJsonObject previous = report.previousAttempts.first().toObject();
    // Base64 keeps the exact bytes of the earlier report, including its line break, whatever they
    // hold.
    QCOMPARE(previous["contentBase64"].toString(), QString(earlier.toBase64()));
    QCOMPARE(previous["sourcePath"].toString(), path("acq/acquisition-packaging-errors.json"));

    const QMap<QString, QByteArray> entries = readZip(zip);
    // out.zip is not in this list, although it was written inside the packed folder.
    QCOMPARE(entries.keys(), (QStringList{"a.txt", "acquisition-packaging-errors.json",
                                          "sub/acquisition-packaging-errors.json", "sub/b.txt"}));
    const QByteArray local = readFile("acq/acquisition-packaging-errors.json");
    // The copy in the archive, the copy in the folder and the report object must give the same
    // bytes.
    QCOMPARE(entries["acquisition-packaging-errors.json"], local);
    QCOMPARE(local, report.toJson());
    const QJsonObject document = QJsonDocument::fromJson(local).object();
    QCOMPARE(document["schemaVersion"].toInt(), 1);
    QCOMPARE(document["issues"].toArray().size(), 2);
    QCOMPARE(readFile("outside/secret.txt"), QByteArray("outside"));
}

void TestRecoverableArchiveJob::sourceVanishedBeforeOpening()
{
    // Calls before b.txt is opened: start, the two folders, three entries, a.txt or b.txt.
    int calls = 0;
    ArchiveRecoveryReport report;
    Bit7zWrapper wrapper("test");
    QVERIFY(wrapper.compressDirectoryRecoverable(path("acq"), path("out.zip"), &report, QString(),
                                                 [&](quint64) {
                                                     // 1 + 2 + 3 = 6 calls end with the walk, so at the
                                                     // seventh b.txt is already listed but not yet
                                                     // opened, whichever file comes first. The loss
                                                     // therefore shows at source-open and not as a file
                                                     // that was never seen.
                                                     if (++calls == 7)
                                                         QFile::remove(path("acq/sub/b.txt"));
                                                     return true;
                                                 },
                                                 {}));
    QCOMPARE(issuesOf(report), (Issues{{"source-open", "b.txt", "omitted"}}));
    // The reason is the system's own text for a missing file.
    QCOMPARE(report.issues.first().toObject()["reason"].toString(),
             QString("No such file or directory"));
    QCOMPARE(report.issues.first().toObject()["archivePath"].toString(), QString("sub/b.txt"));
    QCOMPARE(readZip(path("out.zip")).keys(),
             (QStringList{"a.txt", "acquisition-packaging-errors.json"}));
}

void TestRecoverableArchiveJob::sourceVanishedBefore7Zip()
{
    // The script deletes b.txt when the 7-Zip program is started, after the file has passed the
    // opening stage. With -f a repeated run does not complain that the file is already gone.
    SevenZipProcess::Program = scriptedProgram("rm -f '" + path("acq/sub/b.txt").toUtf8() + "'");
    ArchiveRecoveryReport report;
    Bit7zWrapper wrapper("test");
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("^Acquisition archive compression "
                                                           "failedPath .*b.txt"));
    // The failure of one path is logged as critical, yet the call must still succeed with what is
    // left.
    QVERIFY(wrapper.compressDirectoryRecoverable(path("acq"), path("out.zip"), &report, QString(),
                                                 {}, {}));
    QCOMPARE(issuesOf(report), (Issues{{"source-properties", "b.txt", "omitted"}}));
    QCOMPARE(readZip(path("out.zip")).keys(),
             (QStringList{"a.txt", "acquisition-packaging-errors.json"}));
}

void TestRecoverableArchiveJob::sourceUnreadableWhileWriting()
{
    // 7-Zip runs as nobody and finds b.txt locked only when it reads it.
    QVERIFY(QFile::setPermissions(m_dir->path(), QFileDevice::Permissions(0x7777)));
    for (const char *folder : {"acq", "acq/sub"})
        QVERIFY(QFile::setPermissions(path(folder), QFileDevice::Permissions(0x7777)));
    // The private list of names and the staged report must stay readable for nobody.
    const QByteArray lock = "chmod 000 '" + path("acq/sub/b.txt").toUtf8() + "'\n"
                            "for a in \"$@\"; do case \"$a\" in -i@*) f=\"${a#-i@}\"; "
                            "chmod a+rx \"$(dirname \"$f\")\"; chmod a+r \"$f\";; esac; done\n"
                            "chmod -R a+rX '" + m_dir->path().toUtf8() + "'/.sevenzip-staging-*";
    SevenZipProcess::Program = scriptedProgram(
        ::geteuid() == 0 ? lock + "\nexec setpriv --reuid=nobody --regid=nogroup --clear-groups "
                                  "/usr/bin/7zz \"$@\""
                         : lock);
    ArchiveRecoveryReport report;
    Bit7zWrapper wrapper("test");
    QVERIFY(wrapper.compressDirectoryRecoverable(path("acq"), path("out.zip"), &report, QString(),
                                                 {}, {}));
    // The stage is source-read and not source-open, because the file failed only once its content
    // was needed.
    QCOMPARE(issuesOf(report), (Issues{{"source-read", "b.txt", "omitted"}}));
    QCOMPARE(report.issues.first().toObject()["reason"].toString(), QString("Permission denied"));
    QCOMPARE(readZip(path("out.zip")).keys(),
             (QStringList{"a.txt", "acquisition-packaging-errors.json"}));
}

void TestRecoverableArchiveJob::deniedFileAndFolderWhenNotRoot()
{
    if (::geteuid() == 0)
        QSKIP("Permissions do not stop root; the other tests make sources unreadable");
    writeFile("acq/locked.txt", "locked");
    writeFile("acq/closed/inner.txt", "inner");
    QVERIFY(QFile::setPermissions(path("acq/locked.txt"), QFileDevice::Permissions()));
    // A folder that cannot be entered counts as one issue for the folder itself. Its inner.txt
    // cannot be seen and so gets no issue of its own.
    QVERIFY(QFile::setPermissions(path("acq/closed"), QFileDevice::Permissions()));
    ArchiveRecoveryReport report;
    Bit7zWrapper wrapper("test");
    const bool packed = wrapper.compressDirectoryRecoverable(path("acq"), path("out.zip"),
                                                             &report, QString(), {}, {});
    // The rights come back before the first check, because a failed check returns at once. The
    // temporary folder could then not be removed, since closed still holds a file.
    QFile::setPermissions(path("acq/closed"), QFile::ReadOwner | QFile::WriteOwner
                                                  | QFile::ExeOwner);
    QVERIFY(packed);
    Issues issues = issuesOf(report);
    std::sort(issues.begin(), issues.end());
    QCOMPARE(issues, (Issues{{"enumeration", "closed", "omitted"},
                             {"source-open", "locked.txt", "omitted"}}));
}

void TestRecoverableArchiveJob::noReadableSourceLeft()
{
    // Takes away the two readable files from init(), so the fifo is the only source.
    QVERIFY(QDir(path("acq")).removeRecursively());
    QDir().mkpath(path("acq"));
    QCOMPARE(::mkfifo(QFile::encodeName(path("acq/fifo")).constData(), 0600), 0);
    ArchiveRecoveryReport report;
    Bit7zWrapper wrapper("test");
    QVERIFY(!wrapper.compressDirectoryRecoverable(path("acq"), path("out.zip"), &report,
                                                  QString(), {}, {}));
    // No sorting is needed: there is a single source issue, and the fatal one for the whole
    // archive must follow it.
    QCOMPARE(issuesOf(report), (Issues{{"source-open", "fifo", "omitted"},
                                       {"archive", "acq", "fatal"}}));
    QCOMPARE(report.issues.last().toObject()["reason"].toString(),
             QString("No readable source files remain; refusing a report-only archive."));
    QVERIFY(!QFileInfo::exists(path("out.zip")));
    // The report is still written into the folder, although there is no archive to hold a copy.
    QCOMPARE(readFile("acq/acquisition-packaging-errors.json"), report.toJson());
}

void TestRecoverableArchiveJob::refusals_data()
{
    QTest::addColumn<QString>("kind");

    QTest::newRow("existing output") << "existing";
    QTest::newRow("dangling link as output") << "output link";
    QTest::newRow("no report") << "no report";
    QTest::newRow("linked folder") << "folder link";
    QTest::newRow("missing folder") << "missing";
}

void TestRecoverableArchiveJob::refusals()
{
    QFETCH(QString, kind);

    QString folder = path("acq");
    const QString zip = path("out.zip");
    // "no report" matches no branch and keeps the valid folder and output. Its refusal comes from
    // the null report pointer passed below.
    if (kind == "existing")
        writeFile("out.zip", "older");
    else if (kind == "output link")
        QVERIFY(QFile::link(path("nowhere.zip"), zip));
    else if (kind == "folder link")
        QVERIFY(QFile::link(folder, folder = path("linked")));
    else if (kind == "missing")
        folder = path("missing");
    ArchiveRecoveryReport report;
    Bit7zWrapper wrapper("test");
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("^Acquisition recovery archive refused "
                                                           "invalid input or existing output"));
    QVERIFY(!wrapper.compressDirectoryRecoverable(folder, zip,
                                                  kind == "no report" ? nullptr : &report,
                                                  QString(), {}, {}));
    // A refusal must come before the report is touched, so even its root stays empty.
    QVERIFY(report.root.isEmpty());
    QVERIFY(!report.hasEntries());
    // Reading follows links. For the dangling link "<missing>" therefore also shows that nothing
    // was written through it to nowhere.zip.
    QCOMPARE(readFile("out.zip"), QByteArray(kind == "existing" ? "older" : "<missing>"));
}

void TestRecoverableArchiveJob::cancellation_data()
{
    QTest::addColumn<int>("refuseAt");  // call number that answers false
    QTest::addColumn<bool>("withLink"); // an issue exists before the refusal
    QTest::addColumn<Issues>("issues");
    QTest::addColumn<bool>("localCopy");

    // The very first call is refused, so the walk does not reach the link and there is nothing to
    // report.
    QTest::newRow("at the start") << 1 << true << Issues{} << false;
    // Stopping without any recorded issue leaves no report in the folder.
    QTest::newRow("during the walk, no issue") << 3 << false << Issues{} << false;
    // Start, two folders, five entries: the ninth call comes before the first file is added.
    QTest::newRow("before writing, with an issue")
        << 9 << true << Issues{{"enumeration", "link.txt", "omitted"}} << true;
    // The high call number leaves the stop to the percent limit in cancellation(), which is met
    // once data is being written.
    QTest::newRow("while writing")
        << 1000 << false << Issues{{"archive", "out.zip", "fatal"}} << true;
}

void TestRecoverableArchiveJob::cancellation()
{
    QFETCH(int, refuseAt);
    QFETCH(bool, withLink);
    QFETCH(Issues, issues);
    QFETCH(bool, localCopy);

    if (withLink)
        QVERIFY(QFile::link(path("acq/a.txt"), path("acq/link.txt")));
    // Makes up nearly all of the data, so that progress passes through values between 0 and 100
    // while 7-Zip works. It is also one of the five entries counted in the data rows.
    writeFile("acq/big.bin", QByteArray(128 * 1024 * 1024, 'b'));
    int calls = 0;
    ArchiveRecoveryReport report;
    Bit7zWrapper wrapper("test");
    QVERIFY(!wrapper.compressDirectoryRecoverable(path("acq"), path("out.zip"), &report,
                                                  QString(),
                                                  [&](quint64 percent) {
                                                      ++calls;
                                                      // The counter is raised first, so refuseAt 9 gives
                                                      // at most eight true answers. It only grows, so
                                                      // later calls are refused as well.
                                                      return calls < refuseAt && percent < 30;
                                                  },
                                                  {}));
    QCOMPARE(issuesOf(report), issues);
    QVERIFY(!QFileInfo::exists(path("out.zip")));
    // A local report is expected in just those rows that also expect an issue.
    QCOMPARE(QFileInfo::exists(path("acq/acquisition-packaging-errors.json")), localCopy);
}

QTEST_GUILESS_MAIN(TestRecoverableArchiveJob)
#include "tst_recoverablearchivejob.moc"
