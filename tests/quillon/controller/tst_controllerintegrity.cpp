/*
 * Runs a controller against a prepared data folder and checks what its models, its case files and
 * its verifier report. One harness, with one controller, serves all the tests, so a selection made
 * in one test is still there when the next begins. Each test therefore selects its own case
 * through caseChanged() before it looks at anything that depends on the selection. Rows are found
 * by identifier, not by a fixed position.
 */
#include "cases/casefiles/casefilesmodel.h"
#include "controller/quilloncontroller.h"
#include "cases/integrity/integrityverifier.h"
#include "cases/tables/tablemodel.h"

#include "casedatafolder.h"
#include "casemanagerharness.h"
#include "logcapture.h"
#include "tablerows.h"
#include "testfiles.h"

#include "database/case.h"
#include "session/acquisition.h"

#include <QApplication>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

const QString OpenCase = QStringLiteral("C-20240401-100000000UTC");
const QString ClosedCase = QStringLiteral("C-20240402-100000000UTC");
const QString Altered = QStringLiteral("A-20240401-110000000UTC");
const QString Intact = QStringLiteral("A-20240401-120000000UTC");

} // namespace

// The controller's side of integrity verification and of the case files:
// the verdicts of a status file of the test's own on the table rows, the
// identifiers a request may carry, and when the case files may be written.
class TestControllerIntegrity : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void alteredRowsFromTheStatusFile();
    void caseFilesWritable_data();
    void caseFilesWritable();
    void requestIdentifiers_data();
    void requestIdentifiers();

private:
    QuillonController *controller() const { return m_harness->controller(); }
    QObject *caseRow(const QString &id) const;
    QObject *acquisitionRow(const QString &id) const;

    // Set in initTestCase() and released in cleanupTestCase(); controller() dereferences it
    // unchecked, so it may be called only between the two.
    std::unique_ptr<CaseManagerHarness> m_harness;
};

void TestControllerIntegrity::initTestCase()
{
    m_harness = std::make_unique<CaseManagerHarness>();
    QVERIFY(m_harness->prepare());
    CaseDataFolder *folder = m_harness->folder();
    QVERIFY(folder->addCase({OpenCase, "EXT-1", "Open", "open case", {}}));
    QVERIFY(folder->addCase({ClosedCase, "EXT-2", "Closed", "closed case", {}}));
    QVERIFY(folder->addAcquisition(OpenCase, {Altered, "Altered", 0, 1, 1000}));
    QVERIFY(folder->addAcquisition(OpenCase, {Intact, "Intact", 0, 1, 1000}));
    // Written as a verification leaves it, the case folder named another way.
    const QString openFolder = folder->caseFolder(OpenCase) + "/./";
    // ClosedCase has no entry, yet its row is expected to read false, just as Intact does with an
    // explicit false.
    const QJsonObject status{
        {IntegrityVerifier::statusKey(openFolder, OpenCase), QJsonObject{{"altered", true}}},
        {IntegrityVerifier::statusKey(openFolder, Altered), QJsonObject{{"altered", true}}},
        {IntegrityVerifier::statusKey(openFolder, Intact), QJsonObject{{"altered", false}}}};
    QVERIFY(QDir().mkpath(m_harness->appDataDir()));
    QVERIFY(putFile(QDir(m_harness->appDataDir()).filePath("integrity-status.json"),
                    QJsonDocument(status).toJson()));
    // Started last: the first test expects the verdicts on the case rows without asking for a
    // load, so the cases and the status file must be there already.
    QVERIFY(m_harness->start());
}

void TestControllerIntegrity::cleanupTestCase()
{
    m_harness.reset();
}

QObject *TestControllerIntegrity::caseRow(const QString &id) const
{
    // Looked up anew on each call, so no test keeps a row pointer across a reload. An unknown id
    // gives nullptr.
    const int row = rowOf(controller()->caseModel(), "internalId", id);
    return row < 0 ? nullptr : controller()->caseModel()->tableModel()->rows.value(row);
}

QObject *TestControllerIntegrity::acquisitionRow(const QString &id) const
{
    const int row = rowOf(controller()->acquisitionModel(), "uid", id);
    return row < 0 ? nullptr : controller()->acquisitionModel()->tableModel()->rows.value(row);
}

void TestControllerIntegrity::alteredRowsFromTheStatusFile()
{
    // Stops the test here if the row is missing, before the next line dereferences it.
    QVERIFY(caseRow(OpenCase));
    QCOMPARE(caseRow(OpenCase)->property("integrityAltered"), QVariant(true));
    QCOMPARE(caseRow(ClosedCase)->property("integrityAltered"), QVariant(false));
    // The acquisitions get theirs once the case's are read.
    controller()->caseChanged(rowOf(controller()->caseModel(), "internalId", OpenCase));
    QCOMPARE(acquisitionRow(Altered)->property("integrityAltered"), QVariant(true));
    QCOMPARE(acquisitionRow(Intact)->property("integrityAltered"), QVariant(false));
    // A new load reads them back the same.
    controller()->LoadDataFolder(false);
    QCOMPARE(caseRow(OpenCase)->property("integrityAltered"), QVariant(true));
}

void TestControllerIntegrity::caseFilesWritable_data()
{
    QTest::addColumn<QString>("caseId");
    QTest::addColumn<bool>("writable");
    QTest::addColumn<QString>("contextCase");
    // The empty id belongs to neither case, so caseChanged() gets the row number of a failed
    // lookup and the whole context must come back empty.
    QTest::newRow("no case selected") << QString() << false << QString();
    QTest::newRow("open case") << OpenCase << true << OpenCase;
    // A closed case loses only the writing: its context still carries the id and the folder.
    QTest::newRow("closed case") << ClosedCase << false << ClosedCase;
}

void TestControllerIntegrity::caseFilesWritable()
{
    QFETCH(QString, caseId);
    QFETCH(bool, writable);
    QFETCH(QString, contextCase);
    controller()->caseChanged(rowOf(controller()->caseModel(), "internalId", caseId));
    const CaseFilesModel *files = controller()->caseFiles();
    QCOMPARE(files->canWrite(), writable);
    QCOMPARE(files->context().caseId, contextCase);
    QCOMPARE(files->context().caseDirectory,
             caseId.isEmpty() ? QString() : m_harness->folder()->caseFolder(caseId));
    // Compares only whether submitBlockchain is set, which is expected for the closed case too,
    // although canWrite() is false there.
    QCOMPARE(bool(files->context().submitBlockchain), !caseId.isEmpty());
}

void TestControllerIntegrity::requestIdentifiers_data()
{
    QTest::addColumn<QString>("uid");
    QTest::addColumn<bool>("refused");
    QTest::newRow("an acquisition id") << Intact << false;
    QTest::newRow("empty") << "" << true;
    QTest::newRow("parent folder") << ".." << true;
    QTest::newRow("with a slash") << "A/B" << true;
    QTest::newRow("with a backslash") << "A\\B" << true;
    // Windows reserves such names in any letter case and with any extension, hence the lower-case
    // com1.txt in the next row.
    QTest::newRow("device name") << "NUL" << true;
    QTest::newRow("device name with a suffix") << "com1.txt" << true;
}

void TestControllerIntegrity::requestIdentifiers()
{
    QFETCH(QString, uid);
    QFETCH(bool, refused);
    controller()->caseChanged(rowOf(controller()->caseModel(), "internalId", OpenCase));
    controller()->acquisitionChanged(rowOf(controller()->acquisitionModel(), "uid", Intact));
    // Overwrites the uid of a validly selected acquisition, so the identifier under test reaches
    // the request by way of the selection.
    controller()->selectedAcquisition()->setUid(uid);
    LogCapture log;
    IntegrityVerifier *verifier = controller()->integrity();
    QSignalSpy finished(verifier, &IntegrityVerifier::finished);
    // A safe request starts a run of the verifier for that acquisition.
    QCOMPARE(controller()->verifyIntegrity(false, QString()), !refused);
    // Put back at once, as the next data row finds this acquisition by its uid again.
    controller()->selectedAcquisition()->setUid(Intact);
    QCOMPARE(log.messagesContaining("rejected an unsafe package identifier").size(),
             refused ? 1 : 0);
    // The run goes on after verifyIntegrity() has returned, so an accepted request leaves the
    // verifier busy here.
    QCOMPARE(verifier->busy(), !refused);
    if (refused)
        return;
    QCOMPARE(verifier->lastRequest().acquisitions.size(), 1);
    QCOMPARE(verifier->lastRequest().acquisitions[0].id, Intact);
    // wait() counts only a signal that arrives while it waits; the busy() check above shows that
    // the run had not ended yet.
    QVERIFY(finished.wait(60000));
    QCOMPARE(verifier->results().size(), 1);
    QCOMPARE(verifier->results()[0].toMap().value("id"), QVariant(Intact));
}

int main(int argc, char *argv[])
{
    // Declared before the test object and so destroyed after it; the signal waits need its event
    // handling.
    QApplication app(argc, argv);
    TestControllerIntegrity test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_controllerintegrity.moc"
