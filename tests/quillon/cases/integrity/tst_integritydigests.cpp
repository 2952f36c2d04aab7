/*
 * Builds small file trees in a temporary folder and checks what the integrity check reports about
 * them: single files, an archive's summary JSON and whole hash lists. QtTest calls init() before
 * each data row, which replaces the folder, the record and the log, so no row sees another's
 * findings. A test writes its files with put(), calls one check function with the shared record,
 * cancel flag and progress callback, then compares the record's details and the log lines.
 * Expected digests are computed here from the bytes a test chooses, so a recorded value can be
 * made to disagree with the file on purpose.
 */
#include "cases/integrity/check/hashlistcheck.h"
#include "cases/integrity/check/packagedigests.h"

#include "testfiles.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using namespace IntegrityCheck;

namespace {

// The eight titles stand in the order in which row() writes its fields. header_data() makes its
// variants by replacing parts of this text, so a title changed here must be changed there too, or
// the replacement silently does nothing and the row tests the full header.
const QString Header = QStringLiteral(
    "Full Path & Filename\tCreated Time UTC\tLast Modified Time UTC\tFile Size Bytes\t"
    "Acquisition Hash Timestamp UTC\tSHA2-256 At The Time Of Acquisition (from DB)\t"
    "SHA3-256 At The Time Of Acquisition (from DB)\tMD5 At The Time Of Acquisition (from DB)");

// The result is lower-case, which is why the upper-case row of recordedValues_data() has to
// convert it to show that case is ignored.
QString hex(const QByteArray &bytes, QCryptographicHash::Algorithm algorithm)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, algorithm).toHex());
}

// These keys are also the names that findings print, as in "SHA3-256: recorded / computed". The
// order here does not carry over to findings: looseCopies_data() expects MD5 first, then SHA2-256
// and SHA3-256.
Digests digestsOf(const QByteArray &bytes)
{
    return {{"SHA2-256", hex(bytes, QCryptographicHash::Sha256)},
            {"SHA3-256", hex(bytes, QCryptographicHash::Sha3_256)},
            {"MD5", hex(bytes, QCryptographicHash::Md5)}};
}

// One hash-list line as the acquisition packaging writes it.
QString row(const QString &path, const QByteArray &bytes)
{
    // Size and digests come from the bytes passed in, never from the disk. A test can therefore
    // list "y" for a file that holds "x", or a file that does not exist.
    const Digests d = digestsOf(bytes);
    return QStringList{path,
                       "2026-12-01 10:00:00",
                       "2026-12-01 10:00:00",
                       QString::number(bytes.size()),
                       "2026-12-01 10:00:01",
                       d["SHA2-256"],
                       d["SHA3-256"],
                       d["MD5"]}
        .join('\t');
}

} // namespace

// One object serves all tests and rows, so whatever a test changes in the members below lasts
// until init() resets it.
class TestIntegrityDigests : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void recordedValues_data();
    void recordedValues();
    void emptyFile();
    void changedWhileHashed();
    void cancelledWhileHashed();
    void summary_data();
    void summary();
    void header_data();
    void header();
    void rows_data();
    void rows();
    void cancelledWithinAList();
    void listThatIsNoFile();
    void looseCopies_data();
    void looseCopies();

private:
    // Writes a file below the temporary folder and returns its full path, or an empty string if
    // the write failed. The name may contain folders, as in "root/Evidences/A.png"; callers do not
    // create them first.
    QString put(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_dir->filePath(name);
        return putFile(path, bytes) ? path : QString();
    }
    // Flattens each finding to "code path message". An empty message still leaves its separating
    // blank, so expected strings such as "missing-file ROOT/gone.txt " end in a blank that must
    // stay.
    QStringList codes() const
    {
        QStringList list;
        for (const Detail &detail : m_record.details)
            list << detail.code + " " + detail.path + " " + detail.message;
        return list;
    }
    QStringList loggedCodes() const { return m_logged; }

    // Assigning a new folder destroys the previous QTemporaryDir, which deletes its files.
    std::unique_ptr<QTemporaryDir> m_dir;
    Record m_record;
    // One "code label" entry for each line the record logs, findings and plain progress lines
    // alike.
    QStringList m_logged;
    QList<int> m_percents;
    // Tests of cancelling set this from inside a progress callback, the one point where they gain
    // control while a file is being hashed.
    CancelFlag m_cancel{false};
    ProgressCallback m_progress;
};

void TestIntegrityDigests::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_logged.clear();
    m_percents.clear();
    m_cancel = false;
    // The callback captures this object and appends to m_logged, so a line logged during a check
    // can be compared as soon as the check returns.
    m_record =
        Record("A-1", [this](const QString &, const QString &label, Status, const QString &code,
                             const QString &) { m_logged << code + " " + label; });
    m_progress = [this](const QString &, const QString &, int percent) { m_percents << percent; };
}

void TestIntegrityDigests::recordedValues_data()
{
    // The file always holds "content", 7 bytes, so 7 is the matching size and 8 the wrong one.
    // Each row changes at most one recorded value, which ties its finding to that value.
    QTest::addColumn<qint64>("recordedSize");
    QTest::addColumn<QString>("digest");
    QTest::addColumn<QString>("value"); // replaces that digest; "" keeps it
    QTest::addColumn<QStringList>("findings");
    const QString sha2 = hex("content", QCryptographicHash::Sha256);
    QTest::newRow("intact") << qint64(7) << "MD5"
                            << "" << QStringList();
    // A recorded size of -1 means that none is known; the size is then not compared and its
    // absence is no finding.
    QTest::newRow("size not recorded") << qint64(-1) << "MD5"
                                       << "" << QStringList();
    QTest::newRow("upper-case SHA2-256")
        << qint64(7) << "SHA2-256" << sha2.toUpper() << QStringList();
    // 64 hexadecimal characters are a well-formed SHA3-256 value, so this one is compared and
    // found to differ.
    QTest::newRow("other SHA3-256")
        << qint64(7) << "SHA3-256" << QString(64, 'a') << QStringList{"hash-mismatch"};
    // An MD5 value has 32 hexadecimal characters. One of 64 cannot be an MD5 at all, so it counts
    // as missing and not as a mismatch, and the file is not called altered because of it.
    QTest::newRow("64-character MD5")
        << qint64(7) << "MD5" << QString(64, 'a') << QStringList{"missing-hash"};
    // Here the length is right but "g" is no hexadecimal digit, so the length alone does not make
    // a value usable.
    QTest::newRow("MD5 not hexadecimal")
        << qint64(7) << "MD5" << QString(32, 'g') << QStringList{"missing-hash"};
    QTest::newRow("other size") << qint64(8) << "MD5"
                                << "" << QStringList{"size-mismatch"};
}

// A finding of any kind suppresses the "hashes" line.
void TestIntegrityDigests::recordedValues()
{
    QFETCH(qint64, recordedSize);
    QFETCH(QString, digest);
    QFETCH(QString, value);
    QFETCH(QStringList, findings);
    const QString path = put("x.txt", "content");
    // Starts from the correct digests and replaces one, so the other two still match and cannot
    // add findings.
    Digests recorded = digestsOf("content");
    if (!value.isEmpty())
        recorded[digest] = value;
    checkFile(path, recordedSize, recorded, m_record, m_cancel, m_progress);
    QStringList found;
    for (const Detail &detail : m_record.details)
        found << detail.code;
    QCOMPARE(found, findings);
    // A file that was read to its end counts as checked even if its values disagree.
    QCOMPARE(m_record.checkedFiles, 1);
    QCOMPARE(m_logged.contains("hashes x.txt"), findings.isEmpty());
    QCOMPARE(m_logged.first(), QString("checking-hash x.txt"));
    // The message names the algorithm, then the recorded value before the computed one. The size
    // message keeps the same order: "8 / 7" is 8 recorded and 7 found.
    if (findings == QStringList{"hash-mismatch"}) {
        QCOMPARE(m_record.state, int(Altered));
        QCOMPARE(m_record.details[0].message,
                 "SHA3-256: " + value + " / " + hex("content", QCryptographicHash::Sha3_256));
    }
    // A value that cannot be used proves nothing about the file, so the state is Incomplete and
    // the message only names the digest.
    if (findings == QStringList{"missing-hash"}) {
        QCOMPARE(m_record.state, int(Incomplete));
        QCOMPARE(m_record.details[0].message, QString("MD5"));
    }
    if (findings == QStringList{"size-mismatch"})
        QCOMPARE(m_record.details[0].message, QString("8 / 7"));
}

void TestIntegrityDigests::emptyFile()
{
    const std::optional<Digests> digests =
        computeDigests(put("empty", {}), m_record, m_cancel, m_progress);
    // An empty file is a valid input: it yields the digests of zero bytes and counts as checked,
    // but no percentage is reported for it.
    QVERIFY(digests);
    QCOMPARE(*digests, digestsOf({}));
    QVERIFY(m_percents.isEmpty());
    QCOMPARE(m_record.checkedFiles, 1);
    // Missing: Altered, counted nowhere.
    QVERIFY(!computeDigests(m_dir->filePath("none"), m_record, m_cancel, m_progress));
    QCOMPARE(codes(), QStringList{"missing-file " + m_dir->filePath("none") + " "});
}

void TestIntegrityDigests::changedWhileHashed()
{
    // The file must be large enough for progress to be reported before hashing ends, because the
    // append happens inside that callback. With a few bytes the change could come too late or not
    // at all.
    const QString path = put("growing.bin", QByteArray(3 * 1048576, 'g'));
    bool appended = false;
    const ProgressCallback append = [&](const QString &, const QString &, int) {
        QFile file(path);
        // The flag limits the append to one success; later calls leave the file alone.
        if (!appended && file.open(QIODevice::Append))
            appended = file.write("more") == 4;
    };
    QVERIFY(!computeDigests(path, m_record, m_cancel, append));
    // Confirms that all four bytes were written during hashing, so the refusal above is due to the
    // change.
    QVERIFY(appended);
    QCOMPARE(codes(), QStringList{"changed-during-check " + path + " "});
    // A file that grows under the check gives no reliable digest. That is Incomplete, not Altered,
    // and the file is not counted as checked.
    QCOMPARE(m_record.state, int(Incomplete));
    QCOMPARE(m_record.checkedFiles, 0);
}

void TestIntegrityDigests::cancelledWhileHashed()
{
    const QString path = put("big.bin", QByteArray(4 * 1048576, 'b'));
    const ProgressCallback cancel = [&](const QString &, const QString &, int) {
        m_cancel = true;
    };
    // The digests are correct and the size is given as unknown, so a finding could only come from
    // the cancelling itself.
    checkFile(path, -1, digestsOf(QByteArray(4 * 1048576, 'b')), m_record, m_cancel, cancel);
    QCOMPARE(m_record.issueCount, 0);
    QCOMPARE(m_record.checkedFiles, 0);
    // Cancelling shows in the log but not as an issue, and no "hashes" line follows, since the
    // file was never confirmed.
    QCOMPARE(m_logged, (QStringList{"checking-hash big.bin", "cancelled big.bin"}));
}

void TestIntegrityDigests::summary_data()
{
    // "drop" names the JSON key to leave out. Two values are special: "*" writes a JSON text that
    // breaks off, and "-" writes no summary file at all.
    QTest::addColumn<QString>("drop");
    QTest::addColumn<QStringList>("findings");
    QTest::newRow("complete") << "" << QStringList();
    QTest::newRow("size missing: not checked") << "File Size (in bytes)" << QStringList();
    QTest::newRow("MD5 missing") << "MD5 HASH" << QStringList{"missing-hash"};
    QTest::newRow("not JSON") << "*" << QStringList{"invalid-manifest"};
    // Without a summary there is nothing to compare the archive with, so this reports
    // missing-hash, while a summary that cannot be parsed reports invalid-manifest.
    QTest::newRow("no summary") << "-" << QStringList{"missing-hash"};
}

void TestIntegrityDigests::summary()
{
    QFETCH(QString, drop);
    QFETCH(QStringList, findings);
    const QByteArray archive = "archive bytes";
    // The archive and summary names both begin with "A-1", the prefix handed to checkSummary()
    // along with the folder.
    put("A-1-archive.zip", archive);
    const Digests d = digestsOf(archive);
    QJsonObject information{{"File Size (in bytes)", archive.size() + 1},
                            {"SHA2_256 HASH", d["SHA2-256"]},
                            {"SHA3_256 HASH", d["SHA3-256"]},
                            {"MD5 HASH", d["MD5"]}};
    // Only a wrong size would tell a checked size from an unchecked one.
    if (drop != "File Size (in bytes)")
        information["File Size (in bytes)"] = archive.size();
    // For "", "*" and "-" this removes nothing, as no key has such a name.
    information.remove(drop);
    if (drop == "*")
        put("A-1-summary.json", "{\"File information\": ");
    else if (drop != "-")
        put("A-1-summary.json",
            QJsonDocument(QJsonObject{{"File information", information}}).toJson());
    checkSummary(m_dir->path(), "A-1", m_record, m_cancel, m_progress);
    QStringList found;
    for (const Detail &detail : m_record.details)
        found << detail.code;
    QCOMPARE(found, findings);
}

void TestIntegrityDigests::header_data()
{
    QTest::addColumn<QString>("header");
    // Used as a flag: 0 for an accepted header, 1 for a refused one.
    QTest::addColumn<int>("findings");
    QTest::newRow("full") << Header << 0;
    // "Path & Filename" is an accepted second spelling of the first column; any other title there,
    // such as "Name" below, is refused.
    QTest::newRow("short first column")
        << QString(Header).replace("Full Path & Filename", "Path & Filename") << 0;
    QTest::newRow("no SHA3-256") << QString(Header).replace("SHA3-256 At", "SHA3 At") << 1;
    // Turns the created-time title into a second size title. It would be unclear which column
    // holds the size, so the whole list is refused.
    QTest::newRow("size twice") << QString(Header).replace("Created Time UTC", "File Size Bytes")
                                << 1;
    QTest::newRow("other first column")
        << QString(Header).replace("Full Path & Filename", "Name") << 1;
}

void TestIntegrityDigests::header()
{
    QFETCH(QString, header);
    QFETCH(int, findings);
    put("root/x.txt", "x");
    // The file holds "x" and the row describes "y". Both are one byte long, so the size agrees and
    // exactly the three digests differ.
    put("root/A-1-hashlist.txt", (header + "\n" + row("x.txt", "y") + "\n").toUtf8());
    checkHashList(m_dir->filePath("root"), "A-1-hashlist.txt", {}, m_record, m_cancel, m_progress);
    // A refused header checks no row; an accepted one finds the row's three
    // mismatching digests.
    QCOMPARE(m_record.details.size(), findings ? 1 : 3);
    QCOMPARE(m_record.details[0].code, QString(findings ? "invalid-manifest" : "hash-mismatch"));
}

void TestIntegrityDigests::rows_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<bool>("reportUnrecorded");
    QTest::addColumn<QStringList>("findings");
    // The record's state as a number: 0 without findings, 1 for a row that cannot be read, 2 for a
    // repeated or network path, an unlisted file or a missing one.
    QTest::addColumn<int>("state");
    const QString a = row("Evidences/A.png", "png");
    // With the line feed that rows() joins with, the added "\r" makes Windows line ends. The "\r"
    // must not become part of the MD5, the last field.
    QTest::newRow("intact, CR LF")
        << QStringList{row("Evidences/A.png", "png") + "\r", row("Report.pdf", "pdf") + "\r"}
        << true << QStringList() << 0;
    // One leading slash is ignored and the path taken below the root; the two slashes of a network
    // path are refused.
    QTest::newRow("leading slash")
        << QStringList{a, row("/Report.pdf", "pdf")} << true << QStringList() << 0;
    // Paths are compared without regard to case, so this is a second row for A.png. Report.pdf
    // after it is still matched, otherwise it would show up as unrecorded: a refused row does not
    // end the list.
    QTest::newRow("repeated in other case")
        << QStringList{a, row("evidences/a.png", "png"), row("Report.pdf", "pdf")} << true
        << QStringList{"invalid-manifest A-1-hashlist.txt evidences/a.png"} << 2;
    QTest::newRow("network path") << QStringList{a, row("//server/x", "x"),
                                                 row("Report.pdf", "pdf")}
                                  << true
                                  << QStringList{"invalid-manifest A-1-hashlist.txt //server/x"}
                                  << 2;
    QTest::newRow("row deleted") << QStringList{a} << true
                                 << QStringList{"unrecorded-file Report.pdf "} << 2;
    QTest::newRow("row deleted, not reported") << QStringList{a} << false << QStringList() << 0;
    QTest::newRow("file of a row missing")
        << QStringList{a, row("Report.pdf", "pdf"), row("gone.txt", "g")} << true
        << QStringList{"missing-file ROOT/gone.txt "} << 2;
    // "pdf" has three bytes, so the size field is the text "3" between tabs. Replacing it with
    // "-3" spoils that field alone.
    QTest::newRow("bad size") << QStringList{a, QString(row("Report.pdf", "pdf"))
                                                    .replace("\t3\t", "\t-3\t")}
                              << false
                              << QStringList{"invalid-manifest A-1-hashlist.txt Report.pdf"} << 1;
    // With too few fields no path is taken from the row, so the message stays empty.
    QTest::newRow("too few fields") << QStringList{a, "Report.pdf\t3"} << false
                                    << QStringList{"invalid-manifest A-1-hashlist.txt "} << 1;
}

// The list, its own packaging-error file and every row are matched; what it
// does not name is unrecorded.
void TestIntegrityDigests::rows()
{
    QFETCH(QStringList, lines);
    QFETCH(bool, reportUnrecorded);
    QFETCH(QStringList, findings);
    const QString root = m_dir->filePath("root");
    put("root/Evidences/A.png", "png");
    put("root/Report.pdf", "pdf");
    put("root/acquisition-packaging-errors.json", "[]");
    // The header line ends in "\r" in every row of this test, also where the lines after it end in
    // a plain line feed.
    put("root/A-1-hashlist.txt", (QStringList{Header + "\r"} + lines).join('\n').toUtf8());
    HashListMode mode;
    mode.reportUnrecorded = reportUnrecorded;
    checkHashList(root, "A-1-hashlist.txt", mode, m_record, m_cancel, m_progress);
    QFETCH(int, state);
    // The temporary folder has a new name each run, so it is replaced by a fixed word before
    // comparing.
    QCOMPARE(codes().replaceInStrings(root, "ROOT"), findings);
    QCOMPARE(m_record.state, state);
}

void TestIntegrityDigests::cancelledWithinAList()
{
    const QString root = m_dir->filePath("root");
    // Two MiB make sure that progress is reported, and the flag thereby set, while the first row
    // is being hashed.
    put("root/a.bin", QByteArray(2 * 1048576, 'a'));
    put("root/b.bin", "b");
    put("root/unlisted", "u");
    put("root/A-1-hashlist.txt",
        (QStringList{Header, row("a.bin", QByteArray(2 * 1048576, 'a')), row("b.bin", "b")})
            .join('\n')
            .toUtf8());
    const ProgressCallback cancel = [&](const QString &, const QString &, int) {
        m_cancel = true;
    };
    HashListMode mode;
    mode.reportUnrecorded = true;
    checkHashList(root, "A-1-hashlist.txt", mode, m_record, m_cancel, cancel);
    // Neither the second row nor the unlisted file is looked at.
    QCOMPARE(m_record.issueCount, 0);
    QCOMPARE(m_logged, (QStringList{"checking-hash a.bin", "cancelled a.bin"}));
}

// A linked list is refused as altered; a missing one leaves the check incomplete.
void TestIntegrityDigests::listThatIsNoFile()
{
    const QString root = m_dir->filePath("root");
    put("elsewhere.txt", (Header + "\n").toUtf8());
    QVERIFY(QDir().mkpath(root));
    // The link points to a list with a valid header, so it is refused for being a link and not for
    // its content.
    QVERIFY(QFile::link(m_dir->filePath("elsewhere.txt"), root + "/A-1-hashlist.txt"));
    checkHashList(root, "A-1-hashlist.txt", {}, m_record, m_cancel, m_progress);
    checkHashList(root, "A-2-hashlist.txt", {}, m_record, m_cancel, m_progress);
    QCOMPARE(codes(), (QStringList{"invalid-manifest A-1-hashlist.txt ",
                                   "missing-manifest A-2-hashlist.txt "}));
    // The missing second list does not lower the state that the refused first one set.
    QCOMPARE(m_record.state, int(Altered));
}

void TestIntegrityDigests::looseCopies_data()
{
    // The folder's Report.pdf: "same", "other", "link", "folder" or "" for none.
    QTest::addColumn<QString>("copy");
    QTest::addColumn<QStringList>("findings");
    QTest::newRow("none kept") << "" << QStringList();
    QTest::newRow("the sealed bytes") << "same" << QStringList();
    // "pdf" and "PDF" have the same length, so there is no size finding, only one mismatch for
    // each algorithm.
    QTest::newRow("other bytes") << "other"
                                 << QStringList{
                                        "hash-mismatch LOOSE/Report.pdf MD5: "
                                            + hex("pdf", QCryptographicHash::Md5) + " / "
                                            + hex("PDF", QCryptographicHash::Md5),
                                        "hash-mismatch LOOSE/Report.pdf SHA2-256: "
                                            + hex("pdf", QCryptographicHash::Sha256) + " / "
                                            + hex("PDF", QCryptographicHash::Sha256),
                                        "hash-mismatch LOOSE/Report.pdf SHA3-256: "
                                            + hex("pdf", QCryptographicHash::Sha3_256) + " / "
                                            + hex("PDF", QCryptographicHash::Sha3_256)};
    // The link leads to the right bytes, yet it counts as missing: only a regular file is accepted
    // as a kept copy.
    QTest::newRow("a link to the sealed bytes")
        << "link" << QStringList{"missing-file LOOSE/Report.pdf "};
    QTest::newRow("a folder") << "folder" << QStringList{"missing-file LOOSE/Report.pdf "};
}

// A copy the source folder keeps of a listed file is checked as the sealed
// one; the evidence file kept there, already the row's own, only once.
void TestIntegrityDigests::looseCopies()
{
    QFETCH(QString, copy);
    const QString root = m_dir->filePath("root");
    const QString loose = m_dir->filePath("A-1");
    put("root/Report.pdf", "pdf");
    // This file exists in the source folder only. Its row is satisfied through the last argument
    // of checkHashList(), which maps the listed path to the place where the file really lies.
    put("A-1/Evidences/E-1-summary.json", "{}");
    put("root/A-1-hashlist.txt",
        (QStringList{Header, row("Report.pdf", "pdf"), row("Evidences/E-1-summary.json", "{}")})
            .join('\n')
            .toUtf8());
    if (copy == "same" || copy == "other")
        put("A-1/Report.pdf", copy == "same" ? "pdf" : "PDF");
    else if (copy == "link")
        QVERIFY(QFile::link(root + "/Report.pdf", loose + "/Report.pdf"));
    else if (copy == "folder")
        QVERIFY(QDir().mkpath(loose + "/Report.pdf"));
    HashListMode mode;
    mode.looseFolder = loose;
    checkHashList(root, "A-1-hashlist.txt", mode, m_record, m_cancel, m_progress,
                  {{"Evidences/E-1-summary.json", loose + "/Evidences/E-1-summary.json"}});
    QFETCH(QStringList, findings);
    QCOMPARE(codes().replaceInStrings(loose, "LOOSE"), findings);
    QCOMPARE(m_record.state, findings.isEmpty() ? int(Verified) : int(Altered));
    // The file could be logged under either label, with or without the folder name. The two counts
    // must add up to 1, so hashing it both as the row's file and as a loose copy fails here.
    QCOMPARE(m_logged.count("checking-hash A-1/Evidences/E-1-summary.json")
                 + m_logged.count("checking-hash Evidences/E-1-summary.json"),
             1);
}

// Runs the tests with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestIntegrityDigests)

#include "tst_integritydigests.moc"
