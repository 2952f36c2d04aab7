/*
 * Checks how IntegrityVerifier names a package's entry in the status file, how it reads the
 * altered flag back, and that it refuses to start a check. One status file, written before the
 * first test, serves the lookup and start tests; the tests of unreadable files use paths of their
 * own beside it. Where a verifier is needed it is built anew for the row, so only the files in the
 * temporary folder outlast a test.
 */
#include "integrity/integrityverifier.h"

#include "testfiles.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The keys worked out by hand (sha256sum) for these folders and packages.
const QString CaseKey = QStringLiteral(
    "a7c50e20746a86ef80ce86518bc6e190da33e090523e4b895a51bc950939408c"); // /data/cases/c-1, A-1
// Lower-casing alone keeps the ß, so "/data/Straße" reaches this key only if the ß is folded to
// "ss".
const QString SharpSKey = QStringLiteral(
    "8ac9516c8a923b2bbc56c4b3fe3ef8f8f4889b2553021ab8299f32cc4ca8c5e4"); // /data/strasse, C-1

} // namespace

class TestIntegrityVerifier : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void keyOfFolderAndPackage_data();
    void keyOfFolderAndPackage();
    void alteredFromStatusFile_data();
    void alteredFromStatusFile();
    void unreadableStatusFileCountsAsEmpty_data();
    void unreadableStatusFileCountsAsEmpty();
    void startRefusedWithoutCheck();

private:
    QTemporaryDir m_dir;
    QString m_statusFile;
};

void TestIntegrityVerifier::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_statusFile = m_dir.filePath("integrity-status.json");
    // A-1 is entered under the literal key, which ties the lookup to the digest worked out by
    // hand; the others go through statusKey. Only A-1 holds a true flag inside an object. A-3 to
    // A-5 are malformed in one way each: a string as flag, no flag, and a bare true instead of an
    // object.
    const QJsonObject status{
        {CaseKey, QJsonObject{{"altered", true}, {"checkedAt", "2026-12-15T20:47:30.123Z"}}},
        {IntegrityVerifier::statusKey("/data/cases/C-1", "A-2"),
         QJsonObject{{"altered", false}, {"checkedAt", "2026-12-15T20:47:30.123Z"}}},
        {IntegrityVerifier::statusKey("/data/cases/C-1", "A-3"),
         QJsonObject{{"altered", "yes"}}},
        {IntegrityVerifier::statusKey("/data/cases/C-1", "A-4"),
         QJsonObject{{"checkedAt", "2026-12-15T20:47:30.123Z"}}},
        {IntegrityVerifier::statusKey("/data/cases/C-1", "A-5"), true}};
    QVERIFY(writeFile(m_statusFile, QJsonDocument(status).toJson()));
}

void TestIntegrityVerifier::keyOfFolderAndPackage_data()
{
    QTest::addColumn<QString>("caseDirectory");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("key");
    QTest::newRow("as written") << "/data/cases/c-1" << "A-1" << CaseKey;
    QTest::newRow("other case of letters") << "/DATA/Cases/C-1" << "A-1" << CaseKey;
    // "." and "other/.." drop out and the spare slashes go, which leaves /data/cases/C-1; folding
    // the letters then gives /data/cases/c-1, the folder of CaseKey.
    QTest::newRow("dot, dot-dot, doubled and trailing separators")
        << "/data/./other/..//cases/C-1/" << "A-1" << CaseKey;
    QTest::newRow("full case folding") << "/DATA/STRASSE" << "C-1" << SharpSKey;
    QTest::newRow("sharp s folds to two letters") << "/data/Straße" << "C-1" << SharpSKey;
}

// Folders written differently meet under one key; the identifier is taken as
// it is.
void TestIntegrityVerifier::keyOfFolderAndPackage()
{
    QFETCH(QString, caseDirectory);
    QFETCH(QString, id);
    QFETCH(QString, key);
    QCOMPARE(IntegrityVerifier::statusKey(caseDirectory, id), key);
    // "A-1" and "a-1" must not share an entry. A row's identifier therefore needs a capital
    // letter, or toLower would return it unchanged and this line would fail.
    QVERIFY(IntegrityVerifier::statusKey(caseDirectory, id.toLower()) != key);
}

void TestIntegrityVerifier::alteredFromStatusFile_data()
{
    QTest::addColumn<QString>("caseDirectory");
    QTest::addColumn<QString>("id");
    QTest::addColumn<bool>("altered");
    QTest::newRow("altered") << "/data/cases/C-1" << "A-1" << true;
    QTest::newRow("altered, folder written otherwise") << "/data/CASES/c-1/." << "A-1" << true;
    QTest::newRow("verified") << "/data/cases/C-1" << "A-2" << false;
    // The string "yes" is not converted: only a JSON true marks a package as altered.
    QTest::newRow("flag not a bool") << "/data/cases/C-1" << "A-3" << false;
    QTest::newRow("no flag") << "/data/cases/C-1" << "A-4" << false;
    QTest::newRow("entry not an object") << "/data/cases/C-1" << "A-5" << false;
    QTest::newRow("never verified") << "/data/cases/C-1" << "A-6" << false;
    // The folder is part of the key, so the flag of A-1 in C-1 does not reach an A-1 in another
    // case.
    QTest::newRow("other case folder") << "/data/cases/C-2" << "A-1" << false;
}

void TestIntegrityVerifier::alteredFromStatusFile()
{
    QFETCH(QString, caseDirectory);
    QFETCH(QString, id);
    QFETCH(bool, altered);
    IntegrityVerifier verifier(m_statusFile);
    QCOMPARE(verifier.isAltered(caseDirectory, id), altered);
}

void TestIntegrityVerifier::unreadableStatusFileCountsAsEmpty_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<bool>("present");
    QTest::newRow("missing") << QByteArray() << false;
    // Cut off within "true", but with the right key in front: a reader that kept the part before
    // the break, or searched the text, could report A-1 as altered.
    QTest::newRow("not JSON") << QByteArray("{\"" + CaseKey.toLatin1() + "\": {\"altered\": tr")
                              << true;
    QTest::newRow("array") << QByteArray("[{\"altered\": true}]") << true;
}

void TestIntegrityVerifier::unreadableStatusFileCountsAsEmpty()
{
    QFETCH(QByteArray, contents);
    QFETCH(bool, present);
    // The row's name goes into the file name, as in "status-array.json". The folder is shared by
    // the rows, so a common name would let the file of one row turn up in another.
    const QString path = m_dir.filePath(QString("status-%1.json").arg(QTest::currentDataTag()));
    if (present)
        QVERIFY(writeFile(path, contents));
    // Building the verifier and asking it must neither create a missing file nor rewrite one it
    // cannot use; the checks below compare presence and bytes.
    IntegrityVerifier verifier(path);
    QVERIFY(!verifier.isAltered("/data/cases/C-1", "A-1"));
    QVERIFY(!verifier.busy());
    // Left as it was.
    QCOMPARE(QFile::exists(path), present);
    if (present)
        QCOMPARE(readFile(path), contents);
}

// Until there is a check to run, a request is refused aloud and the verifier
// stays idle.
void TestIntegrityVerifier::startRefusedWithoutCheck()
{
    IntegrityVerifier verifier(m_statusFile);
    QSignalSpy busy(&verifier, &IntegrityVerifier::busyChanged);
    QSignalSpy finished(&verifier, &IntegrityVerifier::finished);
    // The request names a case, a folder and an acquisition with a digest of 64 hex digits, the
    // length of a SHA-256, so the refusal is not just the answer to an empty request.
    IntegrityCheck::Request request;
    request.caseId = "C-1";
    request.caseDirectory = "/data/cases/C-1";
    request.wholeCase = true;
    request.acquisitions = {{"A-1", 1024, {{"SHA2-256", QString(64, 'a')}}}};
    // Has to come before start: it registers the warning expected next, and the test fails if that
    // exact text is never logged.
    QTest::ignoreMessage(QtWarningMsg, "Integrity verification is not available yet");
    QVERIFY(!verifier.start(request));
    QVERIFY(!verifier.busy());
    QCOMPARE(busy.size(), 0);
    QCOMPARE(finished.size(), 0);
}

QTEST_GUILESS_MAIN(TestIntegrityVerifier)

#include "tst_integrityverifier.moc"
