/*
 * Checks when a CaseFilesModel allows writing and what it keeps of the context it is given. Each
 * test passes setContext a CaseFileStore::Context and a flag, then reads the outcome back through
 * canWrite and context. The table test gives a fresh model one context per row; the other gives a
 * single model two in turn, so that anything left over from the first would show.
 */
#include "casefiles/casefilesmodel.h"

#include <QSignalSpy>
#include <QTest>

class TestCaseFilesModel : public QObject
{
    Q_OBJECT

private slots:
    void writableOnlyWithAllowedCase_data();
    void writableOnlyWithAllowedCase();
    void laterContextReplacesEarlier();
};

void TestCaseFilesModel::writableOnlyWithAllowedCase_data()
{
    QTest::addColumn<QString>("caseDirectory");
    QTest::addColumn<QString>("caseId");
    QTest::addColumn<bool>("allowed");
    QTest::addColumn<bool>("canWrite");
    // Nothing here creates this folder: the first row expects canWrite to be true from the two
    // strings and the flag alone.
    const QString folder = QStringLiteral("/data/user/C-20240101-100000000UTC");
    const QString id = QStringLiteral("C-20240101-100000000UTC");
    QTest::newRow("case allowed") << folder << id << true << true;
    QTest::newRow("case not allowed") << folder << id << false << false;
    // The flag is true in the last three rows, so the missing folder or identifier alone has to
    // deny writing.
    QTest::newRow("no folder") << QString() << id << true << false;
    QTest::newRow("no identifier") << folder << QString() << true << false;
    QTest::newRow("no case") << QString() << QString() << true << false;
}

// The change signal comes with every context, so a binding reads the
// allowance again even when it stays the same.
void TestCaseFilesModel::writableOnlyWithAllowedCase()
{
    QFETCH(QString, caseDirectory);
    QFETCH(QString, caseId);
    QFETCH(bool, allowed);
    QFETCH(bool, canWrite);
    CaseFilesModel model;
    QVERIFY(!model.canWrite());
    QVERIFY(!model.busy());
    // Set up just before setContext, so the count of 1 below covers that call alone; a second
    // emission would fail too.
    QSignalSpy changed(&model, &CaseFilesModel::canWriteChanged);
    CaseFileStore::Context context;
    context.caseDirectory = caseDirectory;
    context.caseId = caseId;
    context.investigator = QStringLiteral("Ada Investigator");
    model.setContext(context, allowed);
    QCOMPARE(model.canWrite(), canWrite);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(model.context().caseDirectory, caseDirectory);
    QCOMPARE(model.context().caseId, caseId);
    QCOMPARE(model.context().investigator, QStringLiteral("Ada Investigator"));
}

// Selecting another case, then none: the rights follow the last context, and
// its receipt callback is the one kept.
void TestCaseFilesModel::laterContextReplacesEarlier()
{
    CaseFilesModel model;
    // The braces fill the fields by position. The first three are all strings, so reordering them
    // in Context would still compile and put the values in the wrong fields.
    CaseFileStore::Context first{QStringLiteral("/data/user/C-1"), QStringLiteral("C-1"),
                                 QStringLiteral("Ada"),
                                 [](const QString &, const QString &, const QString &,
                                    const QString &) { return QByteArray("first"); }};
    model.setContext(first, true);
    QVERIFY(model.canWrite());
    CaseFileStore::Context none;
    none.submitBlockchain = [](const QString &, const QString &, const QString &,
                               const QString &) { return QByteArray("second"); };
    // The flag stays true, so a false canWrite can only come from the empty folder and identifier.
    model.setContext(none, true);
    QVERIFY(!model.canWrite());
    QVERIFY(model.context().caseId.isEmpty());
    QCOMPARE(model.context().submitBlockchain({}, {}, {}, {}), QByteArray("second"));
}

QTEST_GUILESS_MAIN(TestCaseFilesModel)

#include "tst_casefilesmodel.moc"
