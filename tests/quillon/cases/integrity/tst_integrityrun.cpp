/*
 * Exercises the integrity run end to end against real archives, stamps and receipts. A typical
 * test seals an acquisition into a fresh case folder, changes one thing, wraps the recorded sizes
 * and digests in a Request and compares the records that run returns with the expected codes,
 * paths and states. For a closed case the sealed archive is packed once more into a case archive
 * and then into a package beside the folder. The time-stamp services last for the whole class,
 * while the folder and the cancel flag are renewed before every test row. The steps of sealing
 * depend on each other: archive, summary, stamp, receipt.
 */
#include "cases/integrity/check/integrityrun.h"

#include "sevenzip/sevenzipprocess.h"
#include "timestamping/blockchain.h"
#include "timestamping/blockchainreceipt.h"
#include "timestamping/timestampauthority.h"

#include "acquisitionfixture.h"
#include "fullfilesystem.h"
#include "sealedacquisition.h"
#include "sealedpackages.h"
#include "testfiles.h"
#include "testtsa.h"
#include "timestampservers.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <functional>

#include <sys/mount.h>

using namespace IntegrityCheck;

namespace {

// The default payload of a sealed acquisition. Both the number of files and the text "pdf bytes"
// are relied on below: the count of checked files and the rows that rebuild a single hash-list
// line would have to change with it.
const SealedPackages::Files Content{{"Evidences/E-1.png", "png bytes"},
                                    {"Report.pdf", "pdf bytes"}};

// One value per data row of openCaseAcquisition, whose switch performs the change. The Resealed
// values differ from the rest in that the recorded size and digests are renewed too, so the
// archive itself agrees with its record.
enum class Tamper {
    None,
    FileByte,
    FileShortened,
    FileRemoved,
    FileAdded,
    RowDigest,
    RowDeleted,
    RowRepeated,
    RecordedDigest,
    SummaryDigest,
    OtherReply,
    OtherPair,
    ForeignReply,
    ResealedStampsKept,
    ResealedReplyRemoved,
    ResealedUnstamped,
    SealedWithoutAuthority, // no stamp, the summary saying no authority was named
    ReceiptOtherDigest
};

// A detail that a row expects. The path is compared by its end only, because its beginning is a
// temporary folder whose name changes from run to run.
struct Finding
{
    QString code;
    QString pathEnd;
};

} // namespace

// Lets QTest::addColumn and QFETCH carry these types through QVariant. The macro specializes a Qt
// template, so it has to stand at global scope, outside the anonymous namespace.
Q_DECLARE_METATYPE(Tamper)
Q_DECLARE_METATYPE(QList<Finding>)

class TestIntegrityRun : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void openCaseAcquisition_data();
    void openCaseAcquisition();
    void cancelInTheSecondOfThree();
    void evidencePackages_data();
    void evidencePackages();
    void closedCase_data();
    void closedCase();
    void closedCaseReceipt_data();
    void closedCaseReceipt();
    void sealedByThePackaging_data();
    void sealedByThePackaging();
    void runFolderNotRemovable();
    void sevenZipMissing();
    void linkedTemporaryFolder();

private:
    // Gives an empty record when a step fails. An empty list means one computed from files; a list
    // passed in lets the archive's content and its list disagree on purpose.
    PackageRecord seal(const QString &id, const SealedPackages::Files &files,
                       const QString &list = QString(), bool stamped = true);
    Request request(const QList<PackageRecord> &acquisitions) const;
    Request closedRequest(const PackageRecord &acquisition,
                          const SealedPackages::ArchiveIdentity &casePackage,
                          bool wholeCase) const;
    // A served receipt naming digest, beside the library's placeholder.
    static QByteArray receipt(const QString &id, const QString &digest);
    bool writeReceipt(const QString &id, const QString &digest);
    // The closed case's package beside its folder: the case archive holding
    // the acquisition's, the stamped summary and, when given, the receipt
    // made for the summary's digest.
    SealedPackages::ArchiveIdentity sealClosedCase(
        const QString &password,
        const std::function<QByteArray(const QString &digest)> &receiptFor = {});
    // The same for any case folder, its case archive holding these files.
    SealedPackages::ArchiveIdentity sealClosedPackage(
        const QString &caseId, const QString &folder, const SealedPackages::Files &inner,
        const QString &password,
        const std::function<QByteArray(const QString &digest)> &receiptFor = {});
    // Lies inside m_dir, so it is valid only after init. A closed case's package goes beside it,
    // as C-1.zip next to C-1.
    QString caseFolder() const { return m_dir->filePath("C-1"); }
    QString inCase(const QString &name) const { return QDir(caseFolder()).filePath(name); }

    // Held by pointer, so it is entered in initTestCase and not when the test object is
    // constructed.
    std::unique_ptr<FullFileSystem> m_namespace; // a private mount namespace
    // Declared before m_services and therefore destroyed after it, so the folder outlives the
    // services that were set up in it.
    QTemporaryDir m_work;        // the authority's tools in "ts", the current folder
    TimestampServers m_services; // the default authority and blockchain service
    // Refers into m_services, so it must stay declared below it: members are initialized in order
    // of declaration.
    TestTsa &m_tsa = m_services.tsa();
    // A second authority, set up apart from the services. Its replies are well formed but come
    // from the wrong signer.
    TestTsa m_foreignTsa;
    // Replaced before each test function and each data row; replacing it deletes the previous
    // folder with everything sealed there.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Handed to every run. It stays set once a test raises it, hence the reset in init.
    CancelFlag m_cancel{false};
};

void TestIntegrityRun::initTestCase()
{
    // Entered before any thread starts.
    m_namespace = std::make_unique<FullFileSystem>();
    // A failure here or in the next line keeps Qt Test from running any test function, so the
    // tests may take both authorities for granted.
    QVERIFY(m_services.setUp(m_work.path()));
    QVERIFY(m_foreignTsa.setUp());
}

void TestIntegrityRun::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // Only the case folder is made. "tmp" stays absent: the run has to create it, and
    // linkedTemporaryFolder puts a link under that name, which would fail if it existed.
    QVERIFY(QDir().mkpath(caseFolder()));
    // cancelInTheSecondOfThree leaves the flag raised; without this line the tests after it would
    // start out cancelled.
    m_cancel = false;
}

void TestIntegrityRun::cleanup()
{
    // The program name is static and sevenZipMissing points it at a path that does not exist. Qt
    // Test calls cleanup after a failed test as well, so the next test gets the working name back
    // either way.
    SevenZipProcess::Program = QStringLiteral("7zz");
}

// Seals in the order the evidence depends on: the summary records the identity of the finished
// archive, the stamp covers the bytes of the finished summary, and the receipt names that
// summary's digest. Changing an earlier link afterwards makes the later ones disagree, which is
// what the tamper rows use.
PackageRecord TestIntegrityRun::seal(const QString &id, const SealedPackages::Files &files,
                                     const QString &list, bool stamped)
{
    const QString archive = inCase(id + "-archive.zip");
    if (!SealedPackages::pack(archive, files, id,
                              list.isEmpty() ? SealedPackages::hashList(files) : list))
        return {};
    const SealedPackages::ArchiveIdentity identity = SealedPackages::identity(archive);
    if (!SealedPackages::writeSummary(caseFolder(), id, identity))
        return {};
    const QString summary = inCase(id + "-summary.json");
    // Matters when the same id is sealed again: the stamps of the earlier summary would otherwise
    // stay beside the new one. On a first sealing there is nothing to remove, so the results are
    // ignored.
    QFile::remove(summary + ".tsq");
    QFile::remove(summary + ".tsr");
    if (stamped && !SealedPackages::stamp(summary, m_tsa))
        return {};
    // Written even when no stamp is wanted, so that an unstamped acquisition still has a receipt
    // that matches its summary and the missing stamp is the only thing to be found.
    if (!writeReceipt(id, sha256sum(summary)))
        return {};
    // This is what the case would have on record: the run compares the archive on disk with these
    // values, so a test that repacks the archive without taking a new record leaves them out of
    // step.
    return {id, identity.size, identity.digests};
}

QByteArray TestIntegrityRun::receipt(const QString &id, const QString &digest)
{
    // As the service answers, kept whole: its status beside the transactions.
    const QJsonObject served{{"BlockchainName", "Chain"},
                             {"TransactionID", "0xab"},
                             {"EvidenceID", id},
                             {"SubmittedHash", digest}};
    // The second entry has an empty hash. Since the intact row expects no finding, such an entry
    // must not count as naming another digest.
    const QJsonObject placeholder{{"BlockchainName", "Blockchain"},
                                  {"TransactionID", "off"},
                                  {"EvidenceID", ""},
                                  {"SubmittedHash", ""}};
    return QJsonDocument(QJsonObject{{"Status", "ok"}, {"res0", served}, {"res1", placeholder}})
        .toJson();
}

bool TestIntegrityRun::writeReceipt(const QString &id, const QString &digest)
{
    // The digest is not checked against the summary, so a caller can write a receipt for any
    // digest. Calling it again replaces the one that seal wrote.
    return writeFile(inCase(id + BlockChain::RawFileSuffix), receipt(id, digest));
}

SealedPackages::ArchiveIdentity TestIntegrityRun::sealClosedCase(
    const QString &password, const std::function<QByteArray(const QString &)> &receiptFor)
{
    // Reads the archive from the case folder, so seal("A-1", ...) has to come first. The archive
    // is copied into the package; the loose one stays where it was.
    return sealClosedPackage("C-1", caseFolder(),
                             {{"A-1-archive.zip", readFile(inCase("A-1-archive.zip"))}}, password,
                             receiptFor);
}

// Builds two layers: inner files with their hash list become the case archive, and that archive
// with its summary and stamps becomes the package. The identity returned is that of the case
// archive, not of the outer zip, because the request's case record is compared with the former.
SealedPackages::ArchiveIdentity TestIntegrityRun::sealClosedPackage(
    const QString &caseId, const QString &folder, const SealedPackages::Files &inner,
    const QString &password, const std::function<QByteArray(const QString &)> &receiptFor)
{
    // Outside the case folder, so the loose case archive, summary and stamps cannot be met there;
    // the run can reach them only through the package.
    const QString staging = m_dir->filePath("closed");
    const QString caseArchive = QDir(staging).filePath(caseId + "-archive.zip");
    if (!SealedPackages::pack(caseArchive, inner, caseId, SealedPackages::hashList(inner)))
        return {};
    const SealedPackages::ArchiveIdentity identity = SealedPackages::identity(caseArchive);
    const QString summary = QDir(staging).filePath(caseId + "-summary.json");
    if (!SealedPackages::writeSummary(staging, caseId, identity)
        || !SealedPackages::stamp(summary, m_tsa))
        return {};
    SealedPackages::Files package;
    for (const QString &name : {caseId + "-archive.zip", caseId + "-summary.json",
                                caseId + "-summary.json.tsq", caseId + "-summary.json.tsr"})
        package.insert(name, readFile(QDir(staging).filePath(name)));
    // The receipt can be made only now, since it has to name the digest of the summary just
    // written. An empty function leaves the receipt out.
    if (receiptFor)
        package.insert(caseId + BlockChain::RawFileSuffix, receiptFor(sha256sum(summary)));
    // The outer zip gets no hash list, and only this layer gets the password. It is written last,
    // once all its members exist.
    if (!SealedPackages::pack(folder + ".zip", package, caseId, {}, password))
        return {};
    return identity;
}

// A closed case with a single acquisition. wholeCase drives two switches together; when it is
// false the case gets a record of its own only if something about its package is found, as the
// rows of closedCase show.
Request TestIntegrityRun::closedRequest(const PackageRecord &acquisition,
                                        const SealedPackages::ArchiveIdentity &casePackage,
                                        bool wholeCase) const
{
    Request closed = request({acquisition});
    closed.caseClosed = true;
    closed.checkCasePackage = wholeCase;
    closed.wholeCase = wholeCase;
    closed.casePackage = {"C-1", casePackage.size, casePackage.digests};
    return closed;
}

// An open case with fixed id and folders. Tests that seal elsewhere overwrite caseId and
// caseDirectory but keep the temporary folder, so a run works below m_dir in either case.
Request TestIntegrityRun::request(const QList<PackageRecord> &acquisitions) const
{
    Request request;
    request.caseId = "C-1";
    request.caseDirectory = caseFolder();
    request.tempDirectory = m_dir->filePath("tmp");
    request.acquisitions = acquisitions;
    return request;
}

void TestIntegrityRun::openCaseAcquisition_data()
{
    // Values in the rows follow the order of the columns. The state is an int because Record holds
    // it as one, and a row lists findings that must be present, not all that may appear.
    QTest::addColumn<Tamper>("tamper");
    QTest::addColumn<QList<Finding>>("findings");
    QTest::addColumn<int>("state");
    using F = QList<Finding>;
    QTest::newRow("intact") << Tamper::None << F{} << int(Verified);
    // Two findings from one byte: the re-made archive no longer has the recorded digest, and the
    // file inside no longer has the digest of its row.
    QTest::newRow("a byte of a file, archive re-made")
        << Tamper::FileByte
        << F{{"hash-mismatch", "A-1-archive.zip"}, {"hash-mismatch", "Report.pdf"}}
        << int(Altered);
    // "pdf bytes" goes from 9 bytes to 8, so the size already gives it away; the row above keeps
    // the length and is found by digest.
    QTest::newRow("file shortened")
        << Tamper::FileShortened << F{{"size-mismatch", "Report.pdf"}} << int(Altered);
    QTest::newRow("file removed") << Tamper::FileRemoved << F{{"missing-file", "Report.pdf"}}
                                  << int(Altered);
    QTest::newRow("file added") << Tamper::FileAdded << F{{"unrecorded-file", "extra.txt"}}
                                << int(Altered);
    QTest::newRow("a row's digest")
        << Tamper::RowDigest << F{{"hash-mismatch", "Report.pdf"}} << int(Altered);
    QTest::newRow("a row deleted")
        << Tamper::RowDeleted << F{{"unrecorded-file", "Report.pdf"}} << int(Altered);
    // Names that differ only in case count as the same file, so the list as a whole is refused
    // instead of one row being reported.
    QTest::newRow("a row repeated in other case")
        << Tamper::RowRepeated << F{{"invalid-manifest", "A-1-hashlist.txt"}} << int(Altered);
    QTest::newRow("recorded archive digest")
        << Tamper::RecordedDigest << F{{"hash-mismatch", "A-1-archive.zip"}} << int(Altered);
    // The summary is what changed, but the finding names the reply, because it is the stamp that
    // no longer fits the summary's bytes.
    QTest::newRow("summary digest")
        << Tamper::SummaryDigest << F{{"hash-mismatch", ".tsr"}} << int(Altered);
    QTest::newRow("reply of another summary")
        << Tamper::OtherReply << F{{"hash-mismatch", ".tsr"}} << int(Altered);
    QTest::newRow("both stamp files of another")
        << Tamper::OtherPair << F{{"hash-mismatch", ".tsr"}} << int(Altered);
    QTest::newRow("a second authority's reply")
        << Tamper::ForeignReply << F{{"hash-mismatch", ".tsr"}} << int(Altered);
    QTest::newRow("re-sealed, summary rewritten, stamps kept")
        << Tamper::ResealedStampsKept << F{{"hash-mismatch", ".tsr"}} << int(Altered);
    // The query left behind shows that a stamp was asked for, so a missing reply reads as altered.
    // With both files gone, as in the next row, nothing contradicts the archive and the state is
    // only incomplete.
    QTest::newRow("re-sealed, reply removed")
        << Tamper::ResealedReplyRemoved << F{{"missing-file", ".tsr"}} << int(Altered);
    QTest::newRow("re-sealed, both stamp files removed")
        << Tamper::ResealedUnstamped << F{{"missing-hash", "A-1-summary.json"}} << int(Incomplete);
    QTest::newRow("sealed while no authority was named")
        << Tamper::SealedWithoutAuthority << F{{"not-timestamped", "A-1-summary.json"}}
        << int(Incomplete);
    QTest::newRow("a receipt naming another digest")
        << Tamper::ReceiptOtherDigest << F{{"hash-mismatch", "A-1-summary-json-timestamp.json"}}
        << int(Altered);
}

// One change per copy of a sealed acquisition, each found on its record.
void TestIntegrityRun::openCaseAcquisition()
{
    QFETCH(Tamper, tamper);
    QFETCH(QList<Finding>, findings);
    QFETCH(int, state);
    // The record of the untouched acquisition. Most cases below change the files on disk and leave
    // this as it is; the re-sealing ones replace it.
    PackageRecord expected = seal("A-1", Content);
    QVERIFY(expected.size > 0);
    const QString summary = inCase("A-1-summary.json");
    SealedPackages::Files files = Content;
    // The list of the original content. It is passed on unchanged where only files change, so
    // archive and list disagree.
    QString list = SealedPackages::hashList(Content);
    switch (tamper) {
    case Tamper::FileByte:
        // Same length as before, so only the digest can differ, not the size.
        files["Report.pdf"][0] = 'P';
        QVERIFY(SealedPackages::pack(inCase("A-1-archive.zip"), files, "A-1", list));
        break;
    case Tamper::FileShortened:
        files["Report.pdf"].chop(1);
        QVERIFY(SealedPackages::pack(inCase("A-1-archive.zip"), files, "A-1", list));
        break;
    case Tamper::FileRemoved:
        files.remove("Report.pdf");
        QVERIFY(SealedPackages::pack(inCase("A-1-archive.zip"), files, "A-1", list));
        break;
    case Tamper::FileAdded:
        files["extra.txt"] = "x";
        QVERIFY(SealedPackages::pack(inCase("A-1-archive.zip"), files, "A-1", list));
        break;
    case Tamper::RowDigest:
        list.replace(SealedPackages::hashList({{"Report.pdf", "pdf bytes"}})
                         .section('\n', 1, 1)
                         .section('\t', 5, 5),
                     QString(64, 'a'));
        QVERIFY(SealedPackages::pack(inCase("A-1-archive.zip"), files, "A-1", list));
        break;
    case Tamper::RowDeleted:
        list = SealedPackages::hashList({{"Evidences/E-1.png", "png bytes"}});
        QVERIFY(SealedPackages::pack(inCase("A-1-archive.zip"), files, "A-1", list));
        break;
    case Tamper::RowRepeated:
        // The added row describes the right content, so its digest is no reason for a finding;
        // only the repeated name is.
        list += SealedPackages::hashList({{"report.PDF", "pdf bytes"}}).section('\n', 1, 1) + '\n';
        QVERIFY(SealedPackages::pack(inCase("A-1-archive.zip"), files, "A-1", list));
        break;
    case Tamper::RecordedDigest:
        // Nothing on disk changes here. The archive is intact and the record is wrong, which the
        // run cannot tell apart from the reverse.
        expected.hashes["SHA3-256"] = QString(64, 'b');
        break;
    case Tamper::SummaryDigest: {
        QByteArray text = readFile(summary);
        // 32 characters replace 32, so the summary stays readable JSON with a wrong MD5 while its
        // stamp still covers the old bytes.
        text.replace(expected.hashes["MD5"].toLatin1(), QByteArray(32, 'c'));
        QVERIFY(writeFile(summary, text));
        break;
    }
    case Tamper::OtherReply:
    case Tamper::OtherPair: {
        // A valid stamp for a different document. With OtherReply the query still fits the summary
        // and the reply does not; with OtherPair the two fit each other but not the summary, so
        // comparing them with one another would not be enough.
        const QString other = m_dir->filePath("other-summary.json");
        QVERIFY(writeFile(other, "{\"File information\": {}}"));
        QVERIFY(SealedPackages::stamp(other, m_tsa));
        QFile::remove(summary + ".tsr");
        QVERIFY(QFile::copy(other + ".tsr", summary + ".tsr"));
        if (tamper == Tamper::OtherPair) {
            QFile::remove(summary + ".tsq");
            QVERIFY(QFile::copy(other + ".tsq", summary + ".tsq"));
        }
        break;
    }
    case Tamper::ForeignReply: {
        // The copy has the same bytes, so the foreign reply covers the right digest and differs
        // only in who signed it. Stamping beside the copy keeps the acquisition's own stamp files
        // in place until they are swapped.
        const QString copy = m_dir->filePath("copy-summary.json");
        QVERIFY(QFile::copy(summary, copy));
        QVERIFY(SealedPackages::stamp(copy, m_foreignTsa));
        QFile::remove(summary + ".tsr");
        QFile::remove(summary + ".tsq");
        QVERIFY(QFile::copy(copy + ".tsr", summary + ".tsr"));
        QVERIFY(QFile::copy(copy + ".tsq", summary + ".tsq"));
        break;
    }
    case Tamper::ResealedStampsKept:
    case Tamper::ResealedReplyRemoved:
    case Tamper::ResealedUnstamped: {
        // Both have to be read before sealing again, because seal removes them.
        const QByteArray tsq = readFile(summary + ".tsq");
        const QByteArray tsr = readFile(summary + ".tsr");
        files["Report.pdf"] = "forged pdf";
        // The new record matches the forged archive, list and summary, and the receipt is renewed
        // as well, so what happened to the stamp files is all that can show the change.
        expected = seal("A-1", files, {}, false);
        // ResealedStampsKept puts back query and reply, ResealedReplyRemoved the query alone, and
        // ResealedUnstamped neither.
        if (tamper != Tamper::ResealedUnstamped)
            QVERIFY(writeFile(summary + ".tsq", tsq));
        if (tamper == Tamper::ResealedStampsKept)
            QVERIFY(writeFile(summary + ".tsr", tsr));
        break;
    }
    case Tamper::SealedWithoutAuthority: {
        // Differs from ResealedUnstamped by the note in the summary, which turns the missing stamp
        // from "missing-hash" into "not-timestamped".
        expected = seal("A-1", files, {}, false);
        QJsonObject document = QJsonDocument::fromJson(readFile(summary)).object();
        document.insert(TimestampAuthority::SummaryNoteKey, TimestampAuthority::noAuthorityText());
        QVERIFY(writeFile(summary, QJsonDocument(document).toJson()));
        // As sealed: the note is written before the summary goes to the chain.
        QVERIFY(writeReceipt("A-1", sha256sum(summary)));
        break;
    }
    case Tamper::ReceiptOtherDigest:
        // Archive, summary and stamp stay as sealed; the receipt alone is about something else.
        QVERIFY(writeReceipt("A-1", QString(64, 'd')));
        break;
    case Tamper::None:
        break;
    }
    QList<AcquisitionProgress> reports;
    const Result result = run(request({expected}), m_cancel, {}, {},
                              [&](const AcquisitionProgress &p) { reports << p; }, {});
    QCOMPARE(result.records.size(), 1);
    const Record &record = result.records[0];
    QCOMPARE(record.id, QString("A-1"));
    QStringList found;
    for (const Detail &detail : record.details)
        found << detail.code + " " + detail.path;
    // Further details are allowed: repacking also changes the archive's digest, for instance,
    // though most rows name only the finding that matters. The collected list serves the failure
    // message.
    for (const Finding &finding : findings) {
        QVERIFY2(std::any_of(record.details.begin(), record.details.end(),
                             [&](const Detail &d) {
                                 return d.code == finding.code && d.path.endsWith(finding.pathEnd);
                             }),
                 qPrintable(found.join("; ")));
    }
    // Closes the gap left by the loop above: a row without findings must have no details
    // whatsoever.
    QCOMPARE(record.details.isEmpty(), findings.isEmpty());
    QCOMPARE(record.state, state);
    if (tamper == Tamper::SealedWithoutAuthority)
        QCOMPARE(record.details.constFirst().message,
                 QString("not time-stamped: no authority configured"));
    QVERIFY(result.leftoverTemporaryDirectory.isEmpty());
    QVERIFY(!result.cancelled);
    // Nothing of the run stays behind.
    QCOMPARE(QDir(m_dir->filePath("tmp")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList());
    if (tamper == Tamper::None) {
        QCOMPARE(record.checkedFiles, 4); // archive, two files, archive again by its summary
        QCOMPARE(reports.size(), 3);
        // A run reports once before the first acquisition, with an empty id, then when an
        // acquisition starts and when it is done. The index counts from 1 and the completed number
        // from 0, so one acquisition gives 1 and 0, then 1.
        QCOMPARE(reports[0].acquisitionId, QString());
        QCOMPARE(reports[1].acquisitionIndex, 1);
        QCOMPARE(reports[1].completedAcquisitions, 0);
        QCOMPARE(reports[2].completedAcquisitions, 1);
    }
}

void TestIntegrityRun::cancelInTheSecondOfThree()
{
    const QList<PackageRecord> acquisitions{seal("A-1", Content), seal("A-2", Content),
                                            seal("A-3", Content)};
    QList<AcquisitionProgress> reports;
    const ProgressCallback progress = [&](const QString &id, const QString &, int) {
        // Raised on the first progress for A-2, while that acquisition is being checked, so A-1 is
        // already complete.
        if (id == "A-2")
            m_cancel = true;
    };
    const Result result = run(request(acquisitions), m_cancel, progress, {},
                              [&](const AcquisitionProgress &p) { reports << p; }, {});
    QVERIFY(result.cancelled);
    // A-3 gets no record, while the interrupted A-2 keeps one that ends in "cancelled" and does
    // not count as completed.
    QCOMPARE(result.records.size(), 2);
    QCOMPARE(result.records[0].state, int(Verified));
    QCOMPARE(result.records[1].id, QString("A-2"));
    QCOMPARE(result.records[1].details.last().code, QString("cancelled"));
    QCOMPARE(reports.last().completedAcquisitions, 1);
}

void TestIntegrityRun::evidencePackages_data()
{
    QTest::addColumn<bool>("alteredInBundle");
    QTest::newRow("intact") << false;
    QTest::newRow("a bundle's file altered") << true;
}

// The acquisition's evidence in both package forms: a bundle (files, summary,
// inner archive with its list) and an archive with its own list; rows of the
// acquisition's list that name bundle files reach the files already extracted.
void TestIntegrityRun::evidencePackages()
{
    QFETCH(bool, alteredInBundle);
    const QString staging = m_dir->filePath("evidence");
    const SealedPackages::Files shot{{"E-1.png", "screen shot"}};
    const QString innerArchive = QDir(staging).filePath("E-1-archive.zip");
    // The file is packed under E-1.png while the list's row says E-1/E-1.png; the intact row
    // expects no finding from that difference. The mail archive below is made the same way.
    QVERIFY(SealedPackages::pack(innerArchive, shot, "E-1",
                                 SealedPackages::hashList({{"E-1/E-1.png", "screen shot"}})));
    QVERIFY(SealedPackages::writeSummary(staging, "E-1", SealedPackages::identity(innerArchive)));
    // Only the copy lying loose in the bundle changes, by one letter and at the same length; the
    // inner archive keeps the true picture and still matches its summary.
    const SealedPackages::Files bundle{
        {"E-1.png", alteredInBundle ? "screen shoT" : "screen shot"},
        {"E-1-summary.json", readFile(QDir(staging).filePath("E-1-summary.json"))},
        {"E-1-archive.zip", readFile(innerArchive)}};
    const QString bundlePath = QDir(staging).filePath("E-1.zip");
    QVERIFY(SealedPackages::pack(bundlePath, bundle, "E-1", {}));
    const SealedPackages::Files mail{{"E-2-Mail.eml", "mail"}};
    const QString mailArchive = QDir(staging).filePath("E-2-archive.zip");
    QVERIFY(SealedPackages::pack(mailArchive, mail, "E-2",
                                 SealedPackages::hashList({{"E-2/E-2-Mail.eml", "mail"}})));
    const SealedPackages::Files acquisition{{"Evidences/E-1.zip", readFile(bundlePath)},
                                            {"Evidences/E-2-archive.zip", readFile(mailArchive)},
                                            {"Report.pdf", "pdf bytes"}};
    SealedPackages::Files listed = acquisition;
    // This fourth row names a file that is not in the acquisition's archive as such, only inside
    // E-1.zip. It always carries the digest of the unaltered picture.
    listed.insert("Evidences/E-1.png", "screen shot");
    const PackageRecord expected = seal("A-1", acquisition, SealedPackages::hashList(listed));
    const Result result = run(request({expected}), m_cancel, {}, {}, {}, {});
    QCOMPARE(result.records.size(), 1);
    const Record &record = result.records[0];
    QStringList found;
    for (const Detail &detail : record.details)
        found << detail.code + " " + QFileInfo(detail.path).fileName();
    // Exactly these three details and no others. The bundle itself is not among them, because its
    // row in the acquisition's list was computed after the change.
    const QStringList mismatch(3, "hash-mismatch E-1.png");
    QCOMPARE(found, alteredInBundle ? mismatch : QStringList());
    // The archive twice (recorded, summary), the bundle's inner archive by its
    // summary, the shot in it, the mail, and the acquisition list's four rows:
    // the bundle's shot is read where the bundle was extracted.
    QCOMPARE(record.checkedFiles, 9);
}

void TestIntegrityRun::closedCase_data()
{
    QTest::addColumn<bool>("wholeCase");
    QTest::addColumn<QString>("packagePassword");
    QTest::addColumn<QString>("givenPassword");
    QTest::addColumn<bool>("wrongCaseDigest");
    QTest::addColumn<QStringList>("records"); // id and state
    QTest::newRow("one acquisition: no case record") << false << ""
                                                     << "" << false << QStringList{"A-1 0"};
    // Without wholeCase a case record appears only because there is something to report; it
    // precedes the acquisition's, which is still verified on its own.
    QTest::newRow("one acquisition, case digest wrong")
        << false << ""
        << "" << true << QStringList{"C-1 2", "A-1 0"};
    QTest::newRow("whole case: case record always")
        << true << ""
        << "" << false << QStringList{"C-1 0", "A-1 0"};
    QTest::newRow("with password") << true << "pw"
                                   << "pw" << false << QStringList{"C-1 0", "A-1 0"};
    // When the package cannot be opened, the run ends with the case's record alone. The next row
    // shows the same for a single acquisition.
    QTest::newRow("password not given") << true << "pw"
                                        << "" << false << QStringList{"C-1 1"};
    QTest::newRow("wrong password") << false << "pw"
                                    << "nope" << false << QStringList{"C-1 1"};
}

// The closed case's package holds the case archive with its list and the
// acquisitions' archives, and its stamped summary.
void TestIntegrityRun::closedCase()
{
    QFETCH(bool, wholeCase);
    QFETCH(QString, packagePassword);
    QFETCH(QString, givenPassword);
    QFETCH(bool, wrongCaseDigest);
    QFETCH(QStringList, records);
    const PackageRecord acquisition = seal("A-1", Content);
    const SealedPackages::ArchiveIdentity identity = sealClosedCase(packagePassword);
    QVERIFY(identity.size > 0);
    Request closed = closedRequest(acquisition, identity, wholeCase);
    closed.password = givenPassword;
    // Alters the request only; the package on disk stays as it was sealed.
    if (wrongCaseDigest)
        closed.casePackage.hashes["MD5"] = QString(32, 'e');
    const Result result = run(closed, m_cancel, {}, {}, {}, {});
    QStringList published;
    for (const Record &record : result.records)
        published << record.id + " " + QString::number(record.state);
    QCOMPARE(published, records);
    // Applies to the "nope" row. A password that was not given at all is covered by its state and
    // not by its code.
    if (!givenPassword.isEmpty() && givenPassword != packagePassword)
        QCOMPARE(result.records[0].details[0].code, QString("password"));
}

void TestIntegrityRun::closedCaseReceipt_data()
{
    // The summary does not exist yet when the rows are built, so a marker holds the place of its
    // digest until the test has sealed the case.
    QTest::addColumn<QByteArray>("receipt"); // "DIGEST" stands for the summary's
    QTest::addColumn<bool>("altered");
    QTest::newRow("none") << QByteArray() << false;
    QTest::newRow("served for the summary") << receipt("C-1", "DIGEST") << false;
    // Passes although its digest, 64 times "f", is not the summary's: a failure form claims no
    // transaction, so it is not held against the case.
    QTest::newRow("the library's failure form")
        << BlockChainReceipt::failure("timeout", "no answer", "C-1", QString(64, 'f')).toUtf8()
        << false;
    QTest::newRow("naming another digest") << receipt("C-1", QString(64, 'd')) << true;
    // Cut off before the marker is complete, so nothing is replaced and the text stays unreadable
    // as JSON.
    QTest::newRow("not JSON") << QByteArray("{\"res0\": {\"SubmittedHash\": \"DIG") << true;
    // The right digest is there, but as a bare string in place of an object with a SubmittedHash,
    // and that is not accepted as a receipt.
    QTest::newRow("a transaction that is no object")
        << QByteArray("{\"res0\": \"DIGEST\"}") << true;
}

// The receipt beside the closed case's summary inside its package must be
// about that summary; the service's failure leaves it out or in failure form.
void TestIntegrityRun::closedCaseReceipt()
{
    // From here on the name means the row's bytes and hides the static receipt function.
    QFETCH(QByteArray, receipt);
    QFETCH(bool, altered);
    const PackageRecord acquisition = seal("A-1", Content);
    std::function<QByteArray(const QString &)> receiptFor;
    if (!receipt.isEmpty())
        receiptFor = [&](const QString &digest) {
            // Works on a copy, since replace changes its array in place and the row's value is
            // only referenced. The reference is good for the call below, which runs before this
            // function returns.
            return QByteArray(receipt).replace("DIGEST", digest.toLatin1());
        };
    const SealedPackages::ArchiveIdentity identity = sealClosedCase({}, receiptFor);
    QVERIFY(identity.size > 0);
    const Result result =
        run(closedRequest(acquisition, identity, true), m_cancel, {}, {}, {}, {});
    QCOMPARE(result.records.size(), 2);
    const Record &record = result.records[0];
    QCOMPARE(record.id, QString("C-1"));
    QStringList found;
    for (const Detail &detail : record.details)
        found << detail.code + " " + QFileInfo(detail.path).fileName() + " " + detail.message;
    QCOMPARE(found, altered
                        ? QStringList{"hash-mismatch C-1-summary-json-timestamp.json blockchain"}
                        : QStringList());
    QCOMPARE(record.state, altered ? int(Altered) : int(Verified));
    // The receipt belongs to the case's summary, so a bad one leaves the acquisition's record
    // untouched.
    QCOMPARE(result.records[1].state, int(Verified));
}

void TestIntegrityRun::sealedByThePackaging_data()
{
    QTest::addColumn<bool>("closed"); // the case closed into its package first
    QTest::addColumn<bool>("kept");   // the packaging kept every source in the folder
    QTest::addColumn<QString>("altered"); // below the case folder; "" for none
    QTest::addColumn<QString>("change");  // "byte", "hash" (one recorded digest) or "remove"
    QTest::addColumn<QString>("finding"); // code and file name
    // These names are literal and must match the ids the fixture hands out; if they drift apart,
    // changeFile finds no file and the row fails.
    const QString folder = "A-20261216-101600000UTC/";
    const QString keptStamp = folder + "Evidences/E-20261216-101800000UTC-summary.json.tsr";
    const QString report = "Evidences/E-20261216-101700000UTC-Evidence-Report.pdf";
    const QString list = "A-20261216-101600000UTC-hashlist.txt";
    for (const bool closed : {false, true}) {
        const QString state = closed ? "closed, " : "open, ";
        QTest::newRow(qPrintable(state + "intact")) << closed << false << ""
                                                    << ""
                                                    << "";
        // The second package holds only its required members: its stamps
        // are kept beside it, named by the acquisition's list, and stay in
        // the folder of a closed case.
        QTest::newRow(qPrintable(state + "a kept stamp of an evidence"))
            << closed << false << keptStamp << "byte"
            << "hash-mismatch E-20261216-101800000UTC-summary.json.tsr";
        // Sources kept beside the archive are copies of what it sealed.
        QTest::newRow(qPrintable(state + "sources kept, intact")) << closed << true << ""
                                                                  << ""
                                                                  << "";
        // The altered path is relative to the case folder while the finding gives a code and a
        // bare file name, since the test checks the full path separately.
        QTest::newRow(qPrintable(state + "sources kept, a byte of an evidence report"))
            << closed << true << folder + report << "byte"
            << "hash-mismatch " + QFileInfo(report).fileName();
        QTest::newRow(qPrintable(state + "sources kept, a hash of the list"))
            << closed << true << folder + list << "hash"
            << "hash-mismatch " + list;
        // A kept copy may be missing, because the archive still holds what was sealed. Only a copy
        // that is present and differs is a finding.
        QTest::newRow(qPrintable(state + "sources kept, an evidence report removed"))
            << closed << true << folder + report << "remove"
            << "";
        QTest::newRow(qPrintable(state + "sources kept, the list removed"))
            << closed << true << folder + list << "remove"
            << "";
    }
    // Has no closed counterpart: closing moves the archive into the package, and no loose file is
    // left to change.
    QTest::newRow("open, a byte of the archive")
        << false << false << "A-20261216-101600000UTC-archive.zip"
        << "byte"
        << "hash-mismatch A-20261216-101600000UTC-archive.zip";
}

namespace {

// One recorded digest of a hash list's second line turned to zeros.
QByteArray withOneHashEdited(const QByteArray &list)
{
    QList<QByteArray> lines = list.split('\n');
    if (lines.size() < 2)
        return {};
    QList<QByteArray> fields = lines[1].split('\t');
    if (fields.size() < 6 || fields[5].size() != 64)
        return {};
    fields[5] = QByteArray(64, '0');
    lines[1] = fields.join('\t');
    return lines.join('\n');
}

// Gives false for a file that is missing or empty, so a row cannot succeed without its change
// having been made.
bool changeFile(const QString &path, const QString &change)
{
    if (change == "remove")
        return QFile::remove(path);
    QByteArray bytes = readFile(path);
    if (bytes.isEmpty())
        return false;
    // Otherwise the lowest bit of the middle byte is flipped, which always changes the content and
    // never the size: in "pdf bytes", 9 / 2 = 4 picks "b" and makes it "c".
    if (change == "hash")
        bytes = withOneHashEdited(bytes);
    else
        bytes[bytes.size() / 2] = char(bytes.at(bytes.size() / 2) ^ 1);
    return !bytes.isEmpty() && writeFile(path, bytes);
}

} // namespace

// An acquisition with its evidence packages and receipt, packaged, sealed
// and stamped by the landed packaging, verifies clean; a changed byte of what
// it sealed, or of a copy of it the acquisition folder keeps, reads altered
// and names that file; a copy the folder does not keep is no finding.
void TestIntegrityRun::sealedByThePackaging()
{
    QFETCH(bool, closed);
    QFETCH(bool, kept);
    QFETCH(QString, altered);
    QFETCH(QString, change);
    QFETCH(QString, finding);
    SealedAcquisition sealed;
    QVERIFY2(sealed.failure().isEmpty(), qPrintable(sealed.failure()));
    // A non-empty text makes the packaging keep its sources in the acquisition's folder; the check
    // on the hash list's presence below confirms that it did.
    QVERIFY(sealed.seal(kept ? "a source could not be read" : QString()));
    const QString caseFolder = sealed.fixture.storage->CaseDirecotry();
    const QString id = sealed.fixture.acquisition.uid();
    const QString archive = QDir(caseFolder).filePath(id + "-archive.zip");
    QVERIFY2(QFileInfo::exists(archive), qPrintable(QDir(caseFolder).entryList().join(", ")));
    QVERIFY(QFileInfo(sealed.fixture.folder() + BlockChain::RawFileSuffix).size() > 0);
    QCOMPARE(QFileInfo::exists(QDir(caseFolder).filePath(id + "/" + id + "-hashlist.txt")), kept);
    const SealedPackages::ArchiveIdentity identity = SealedPackages::identity(archive);
    // The identity is taken from the archive as packaged, before any change. The helper fills in
    // the default case, so id and folder are replaced by the fixture's.
    Request sealedRequest = request({{id, identity.size, identity.digests}});
    sealedRequest.caseId = AcquisitionFixture::CaseId;
    sealedRequest.caseDirectory = caseFolder;
    if (closed) {
        // As the closure leaves it: the archive in the package, not beside it.
        const SealedPackages::ArchiveIdentity casePackage = sealClosedPackage(
            AcquisitionFixture::CaseId, caseFolder,
            {{id + "-archive.zip", readFile(archive)}}, QString());
        QVERIFY(casePackage.size > 0);
        // Only after the package holds a copy. From here the archive can be reached through the
        // package alone, so the run has to find it there.
        QVERIFY(QFile::remove(archive));
        sealedRequest.caseClosed = true;
        sealedRequest.checkCasePackage = true;
        sealedRequest.wholeCase = true;
        sealedRequest.casePackage = {AcquisitionFixture::CaseId, casePackage.size,
                                     casePackage.digests};
    }
    // The change comes last, after sealing, identity and closure, so that none of them takes the
    // altered bytes for the original.
    if (!altered.isEmpty())
        QVERIFY(changeFile(QDir(caseFolder).filePath(altered), change));
    const Result result = run(sealedRequest, m_cancel, {}, {}, {}, {});
    // A closed case's own record comes first.
    QCOMPARE(result.records.size(), closed ? 2 : 1);
    if (closed)
        QCOMPARE(result.records.first().state, int(Verified));
    const Record &acquisitionRecord = result.records.last();
    QStringList found;
    for (const Detail &detail : acquisitionRecord.details)
        found << detail.code + " " + QFileInfo(detail.path).fileName();
    // Other details may accompany the expected one, but a row without a finding must come out with
    // none.
    QVERIFY2(finding.isEmpty() ? found.isEmpty() : found.contains(finding),
             qPrintable(found.join("; ")));
    // A copy in the folder is named where it lies.
    if (!finding.isEmpty())
        QVERIFY2(std::any_of(acquisitionRecord.details.cbegin(), acquisitionRecord.details.cend(),
                             [&](const Detail &detail) {
                                 // The whole path is compared here, so a finding about the file of
                                 // the same name extracted from the archive would not do.
                                 return detail.path == QDir(caseFolder).filePath(altered);
                             }),
                 qPrintable(found.join("; ")));
    QCOMPARE(acquisitionRecord.state, finding.isEmpty() ? int(Verified) : int(Altered));
}

// A mount inside the run's folder keeps it from being removed; the records
// stay as they were and the result names the folder.
void TestIntegrityRun::runFolderNotRemovable()
{
    // Mounting needs the private namespace; where it could not be entered the test is skipped, not
    // failed.
    if (!m_namespace->available())
        QSKIP(qPrintable(m_namespace->reason()));
    const PackageRecord acquisition = seal("A-1", Content);
    QString busy;
    // Progress is the moment when the run's folder surely exists and is still in use, so the mount
    // is made from inside the callback.
    const ProgressCallback mountInside = [&](const QString &, const QString &, int) {
        const QStringList runs =
            QDir(m_dir->filePath("tmp")).entryList({"integrity-*"}, QDir::Dirs);
        // Mounts once only: busy is set by the first attempt, even a failed one, and later calls
        // return here.
        if (!busy.isEmpty() || runs.size() != 1)
            return;
        busy = QDir(m_dir->filePath("tmp")).filePath(runs[0] + "/busy");
        if (!QDir().mkpath(busy)
            || mount("tmpfs", QFile::encodeName(busy).constData(), "tmpfs", 0, "size=64k") != 0)
            busy = "failed";
    };
    const Result result = run(request({acquisition}), m_cancel, mountInside, {}, {}, {});
    QVERIFY(busy != "failed" && !busy.isEmpty());
    // Detached before the results are compared, so that a failing comparison does not leave a
    // mount that keeps the test's own folder from being deleted.
    QVERIFY(umount2(QFile::encodeName(busy).constData(), MNT_DETACH) == 0);
    // busy is tmp/integrity-.../busy, so its parent is the run's folder, the one the result has to
    // name.
    QCOMPARE(result.leftoverTemporaryDirectory, QFileInfo(busy).absolutePath());
    QCOMPARE(result.records.size(), 1);
    QCOMPARE(result.records[0].state, int(Verified));
}

void TestIntegrityRun::sevenZipMissing()
{
    SevenZipProcess::Program = m_dir->filePath("no-7zz");
    const Result result = run(request({seal("A-1", Content)}), m_cancel, {}, {}, {}, {});
    QCOMPARE(result.records.size(), 1);
    // Without the tool no archive can be opened, so the one record is the case's and not the
    // acquisition's, and it reads incomplete since nothing was shown to be altered.
    QCOMPARE(result.records[0].id, QString("C-1"));
    QCOMPARE(result.records[0].details.size(), 1);
    QCOMPARE(result.records[0].details[0].code, QString("archive-error"));
    QCOMPARE(result.records[0].state, int(Incomplete));
}

void TestIntegrityRun::linkedTemporaryFolder()
{
    QVERIFY(QDir().mkpath(m_dir->filePath("real")));
    // The run's temporary folder is now a link to another place. It must be refused, and the check
    // at the end makes sure that nothing was written through it.
    QVERIFY(QFile::link(m_dir->filePath("real"), m_dir->filePath("tmp")));
    const Result result = run(request({seal("A-1", Content)}), m_cancel, {}, {}, {}, {});
    QCOMPARE(result.records.size(), 1);
    QCOMPARE(result.records[0].details[0].code, QString("write-error"));
    QCOMPARE(QDir(m_dir->filePath("real")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList());
}

// The test class is defined in a .cpp, so its moc output has to be included after it; without that
// the meta-object would be undefined at link time.
QTEST_MAIN(TestIntegrityRun)

#include "tst_integrityrun.moc"
