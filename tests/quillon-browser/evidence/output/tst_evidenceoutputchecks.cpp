/*
 * Drives the evidence output checks and the archive publication against real paths, and compares
 * return values, exact error texts and the bytes left on disk. The data tables name a kind of
 * fixture, make() lays it out and returns its path, and the test hands that path to the function
 * under test. A refusal names the offending path, while a success leaves the error text alone. The
 * publication cases also look at both ends afterwards, because a refused publication has to leave
 * the candidate and whatever sits at the final path as they were.
 */
#include "evidence/output/evidencearchivepublication.h"
#include "evidence/output/evidenceoutputchecks.h"
#include "logcapture.h"
#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// The created-file check, the no-overwrite rule and publication by rename,
// on real files, folders and links.
class TestEvidenceOutputChecks : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void requireCreatedEvidenceFile_data();
    void requireCreatedEvidenceFile();
    void refuseExistingOutputs_data();
    void refuseExistingOutputs();
    void refusalWithoutErrorText();

    void publishMovesCandidate();
    void publishRefusesBadCandidate_data();
    void publishRefusesBadCandidate();
    void publishOntoExistingPathTouchesNothing_data();
    void publishOntoExistingPathTouchesNothing();
    void publishFailureNamesFileSystemError();
    void publishOrLogLogsTheError();

private:
    QString path(const QString &name) const { return m_dir->filePath(name); }
    // Lays out the fixture a case names: "file", "empty", "folder", "link"
    // (to a file), "dangling" or "missing".
    QString make(const QString &kind, const QString &name);

    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestEvidenceOutputChecks::init()
{
    // Qt Test calls init() before each data row as well as each plain case, so a row starts in an
    // empty folder; the assignment deletes the previous folder with its fixtures.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

// A kind without a branch, such as "missing", creates nothing, so the returned path is free. The
// link kinds derive their target from the name: "link" with mail.eml writes mail.eml.target and
// links to it, while "dangling" points at mail.eml.gone, which is not written.
QString TestEvidenceOutputChecks::make(const QString &kind, const QString &name)
{
    const QString target = path(name);
    if (kind == "file")
        writeTestFile(*m_dir, name, "evidence");
    else if (kind == "empty")
        writeTestFile(*m_dir, name, {});
    else if (kind == "folder")
        QDir().mkpath(target);
    else if (kind == "link")
        QFile::link(writeTestFile(*m_dir, name + ".target", "evidence"), target);
    else if (kind == "dangling")
        QFile::link(path(name + ".gone"), target);
    return target;
}

void TestEvidenceOutputChecks::requireCreatedEvidenceFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("file") << "file" << true;
    // This check follows links and accepts one whose target has content, whereas
    // publishEvidenceArchive() refuses the same fixture as a candidate.
    QTest::newRow("link to a file") << "link" << true;
    QTest::newRow("0 bytes") << "empty" << false;
    QTest::newRow("folder") << "folder" << false;
    QTest::newRow("missing") << "missing" << false;
    QTest::newRow("dangling link") << "dangling" << false;
}

void TestEvidenceOutputChecks::requireCreatedEvidenceFile()
{
    QFETCH(QString, kind);
    QFETCH(bool, accepted);
    const QString file = make(kind, "mail.eml");
    LogCapture log;
    // The leading :: is needed because the test slot has the same name and would hide the free
    // function.
    QCOMPARE(::requireCreatedEvidenceFile(file, "mail evidence"), accepted);
    const QStringList lines = log.messagesContaining("AcquisitionEvidence failed to create");
    // Comparing the whole list demands exactly one line on refusal and silence on acceptance.
    QCOMPARE(lines, accepted ? QStringList()
                             : QStringList{"AcquisitionEvidence failed to create mail evidence: "
                                           + file});
}

void TestEvidenceOutputChecks::refuseExistingOutputs_data()
{
    QTest::addColumn<QStringList>("kinds"); // one fixture per output path
    QTest::addColumn<int>("refused");       // index of the refused path, -1: none
    QTest::newRow("empty list") << QStringList{} << -1;
    QTest::newRow("all free") << QStringList{"missing", "missing"} << -1;
    // The empty kind is not a fixture: the test turns it into an empty path, which is refused like
    // an occupied one.
    QTest::newRow("empty path") << QStringList{"missing", ""} << 1;
    QTest::newRow("file") << QStringList{"file"} << 0;
    QTest::newRow("0-byte file") << QStringList{"empty"} << 0;
    QTest::newRow("folder") << QStringList{"missing", "folder"} << 1;
    QTest::newRow("link") << QStringList{"link"} << 0;
    // An existence test that follows links reports this path as free, so the row holds the check
    // to looking at the link itself.
    QTest::newRow("dangling link") << QStringList{"dangling"} << 0;
    QTest::newRow("first refusal wins") << QStringList{"file", "folder"} << 0;
}

void TestEvidenceOutputChecks::refuseExistingOutputs()
{
    QFETCH(QStringList, kinds);
    QFETCH(int, refused);
    QStringList outputs;
    // Fixtures are named by index to keep the paths distinct: {"missing", "folder"} gives paths 0
    // and 1, with only 1 on disk.
    for (qsizetype i = 0; i < kinds.size(); ++i)
        outputs.append(kinds.at(i).isEmpty() ? QString() : make(kinds.at(i), QString::number(i)));
    // The preset text shows that a successful check neither fills nor clears the caller's error.
    QString error = "untouched";
    QCOMPARE(::refuseExistingOutputs(outputs, &error), refused < 0);
    // For the empty-path row the expected message simply ends after the colon and space, as there
    // is no path to append.
    QCOMPARE(error, refused < 0 ? QString("untouched")
                                : "Evidence output already exists or its path is invalid; it "
                                  "will not be overwritten: "
                                      + outputs.at(refused));
    for (qsizetype i = 0; i < kinds.size(); ++i) {
        if (kinds.at(i) == "file")
            QCOMPARE(readFile(outputs.at(i)), QByteArray("evidence"));
    }
}

void TestEvidenceOutputChecks::refusalWithoutErrorText()
{
    // Callers may pass a null error pointer; the verdict has to come back the same way, refused or
    // free.
    QVERIFY(!::refuseExistingOutputs({make("file", "taken")}, nullptr));
    QVERIFY(::refuseExistingOutputs({path("free")}, nullptr));
}

void TestEvidenceOutputChecks::publishMovesCandidate()
{
    const QString candidate = writeTestFile(*m_dir, "package.zip.creating-x", "zip bytes");
    QString error;
    QVERIFY(publishEvidenceArchive(candidate, path("package.zip"), &error));
    QVERIFY(error.isEmpty());
    QVERIFY(!QFile::exists(candidate));
    QCOMPARE(readFile(path("package.zip")), QByteArray("zip bytes"));
}

void TestEvidenceOutputChecks::publishRefusesBadCandidate_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("0 bytes") << "empty";
    QTest::newRow("missing") << "missing";
    QTest::newRow("folder") << "folder";
    // The target holds valid bytes, yet a link is no candidate: renaming it would publish the link
    // and not the archive.
    QTest::newRow("link to a file") << "link";
    QTest::newRow("dangling link") << "dangling";
}

void TestEvidenceOutputChecks::publishRefusesBadCandidate()
{
    QFETCH(QString, kind);
    const QString candidate = make(kind, "candidate");
    QString error;
    QVERIFY(!publishEvidenceArchive(candidate, path("package.zip"), &error));
    QCOMPARE(error, "Evidence archive candidate is missing or empty: " + candidate);
    QVERIFY(!QFileInfo(path("package.zip")).exists());
    // exists() follows links and is false for a dangling one, so isSymLink() is asked too; the
    // refused candidate must still be there in each row but "missing".
    QCOMPARE(QFileInfo(candidate).isSymLink() || QFileInfo(candidate).exists(), kind != "missing");
}

void TestEvidenceOutputChecks::publishOntoExistingPathTouchesNothing_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("file") << "file";
    QTest::newRow("0-byte file") << "empty";
    QTest::newRow("dangling link") << "dangling";
}

void TestEvidenceOutputChecks::publishOntoExistingPathTouchesNothing()
{
    QFETCH(QString, kind);
    const QString planted = make(kind, "package.zip");
    // Read before the attempt, so that the later comparison shows whether the planted file was
    // altered.
    const QByteArray plantedBytes = readFile(planted);
    const QString candidate = writeTestFile(*m_dir, "candidate", "new package");
    QString error;
    QVERIFY(!publishEvidenceArchive(candidate, planted, &error));
    QCOMPARE(error, "Evidence output already exists or its path is invalid; it will not be "
                    "overwritten: "
                        + planted);
    QCOMPARE(readFile(candidate), QByteArray("new package"));
    QCOMPARE(readFile(planted), plantedBytes);
    // A plain POSIX rename would replace the dangling link without complaint, so the link itself
    // must still be there.
    QVERIFY(QFileInfo(planted).isSymLink() == (kind == "dangling"));
}

void TestEvidenceOutputChecks::publishFailureNamesFileSystemError()
{
    const QString candidate = writeTestFile(*m_dir, "candidate", "new package");
    // The final path is free, so the no-overwrite rule lets it pass and the failure comes from the
    // move itself; the bracketed text is the system's wording for the missing parent folder.
    const QString finalPath = path("no such folder/package.zip");
    QString error;
    QVERIFY(!publishEvidenceArchive(candidate, finalPath, &error));
    QCOMPARE(error, "Evidence archive publication failed: " + finalPath
                 + " (No such file or directory)");
    QCOMPARE(readFile(candidate), QByteArray("new package"));
}

void TestEvidenceOutputChecks::publishOrLogLogsTheError()
{
    const QString candidate = writeTestFile(*m_dir, "candidate", {});
    LogCapture log;
    QVERIFY(!publishEvidenceArchiveOrLog(candidate, path("package.zip")));
    // This variant takes no error pointer, so the log is where the reason has to appear, once and
    // with the candidate's path.
    QCOMPARE(log.messagesContaining("Evidence archive candidate"),
             QStringList{"Evidence archive candidate is missing or empty: " + candidate});
}

QTEST_GUILESS_MAIN(TestEvidenceOutputChecks)
#include "tst_evidenceoutputchecks.moc"
