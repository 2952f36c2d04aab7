#include "cases/casepackage/casearchivetask.h"
#include "cases/casepackage/caseclosurecounts.h"

#include "database/case.h"
#include "database/evidence.h"
#include "session/acquisition.h"

#include <QTest>

namespace {

// An acquisition by its identifier with evidence records by theirs; "!" for
// an element that is no evidence record.
struct AcquisitionShape
{
    QString id;
    QStringList evidence;
    bool corrupted = false;
};

} // namespace

Q_DECLARE_METATYPE(QList<AcquisitionShape>)

// The counts a closed case's package states, and what its inner archive
// leaves out, by table.
class tst_CaseClosureCounts : public QObject
{
    Q_OBJECT

private slots:
    void countsDistinctItems_data();
    void countsDistinctItems();
    void innerArchiveLeavesOut_data();
    void innerArchiveLeavesOut();
};

void tst_CaseClosureCounts::countsDistinctItems_data()
{
    QTest::addColumn<QList<AcquisitionShape>>("acquisitions");
    QTest::addColumn<qint64>("acquisitionCount");
    QTest::addColumn<qint64>("evidenceCount");
    QTest::newRow("no acquisitions") << QList<AcquisitionShape>() << qint64(0) << qint64(0);
    QTest::newRow("two, evidence summed")
        << QList<AcquisitionShape>{{"A-1", {"E-1", "E-2"}}, {"A-2", {"E-3"}}} << qint64(2)
        << qint64(3);
    QTest::newRow("acquisition listed twice counts once")
        << QList<AcquisitionShape>{{"A-1", {"E-1"}}, {"A-1", {"E-1"}}} << qint64(1) << qint64(1);
    QTest::newRow("evidence listed twice counts once")
        << QList<AcquisitionShape>{{"A-1", {"E-1", "E-1"}}} << qint64(1) << qint64(1);
    QTest::newRow("acquisition without identifier: both unknown")
        << QList<AcquisitionShape>{{"A-1", {"E-1"}}, {"", {}}} << qint64(-1) << qint64(-1);
    QTest::newRow("evidence without identifier: evidence unknown")
        << QList<AcquisitionShape>{{"A-1", {"E-1", ""}}, {"A-2", {"E-2"}}} << qint64(2)
        << qint64(-1);
    QTest::newRow("no evidence record: evidence unknown")
        << QList<AcquisitionShape>{{"A-1", {"!"}}} << qint64(1) << qint64(-1);
    QTest::newRow("corrupted without evidence: evidence unknown")
        << QList<AcquisitionShape>{{"A-1", {}, true}} << qint64(1) << qint64(-1);
    QTest::newRow("corrupted with evidence counts")
        << QList<AcquisitionShape>{{"A-1", {"E-1"}, true}} << qint64(1) << qint64(1);
}

void tst_CaseClosureCounts::countsDistinctItems()
{
    QFETCH(QList<AcquisitionShape>, acquisitions);
    QFETCH(qint64, acquisitionCount);
    QFETCH(qint64, evidenceCount);
    Case item;
    for (const AcquisitionShape &shape : acquisitions) {
        auto *acquisition = new Acquisition(&item);
        acquisition->setUid(shape.id);
        acquisition->setCorrupted(shape.corrupted);
        QList<QObject *> evidence;
        for (const QString &id : shape.evidence) {
            if (id == QLatin1String("!")) {
                evidence << new QObject(acquisition);
                continue;
            }
            auto *record = new Evidence(acquisition);
            record->setUid(id);
            evidence << record;
        }
        acquisition->setEvidencesArchives(evidence);
        item.acquisitions() << acquisition;
    }
    const CaseClosureCounts counts = CaseClosureCounts::of(&item);
    QCOMPARE(counts.acquisitions, acquisitionCount);
    QCOMPARE(counts.evidence, evidenceCount);
}

void tst_CaseClosureCounts::innerArchiveLeavesOut_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("leftOut");
    const QString a = QStringLiteral("A-20240310-110000000UTC");
    QTest::newRow("domain cache") << a + "/temp/domain" << true;
    QTest::newRow("domain cache, other letter case") << a + "/TEMP/Domain/x" << true;
    QTest::newRow("domain cache with empty parts") << a + "//temp/domain" << true;
    QTest::newRow("temp without domain") << a + "/temp/other" << false;
    QTest::newRow("bare A- folder") << QStringLiteral("A-/temp/domain") << false;
    QTest::newRow("climbing") << "../" + a + "/temp/domain" << false;
    QTest::newRow("evidence summary") << a + "/Evidences/E-1-summary.json" << true;
    QTest::newRow("evidence receipt") << a + "/evidences/E-1-summary-json-timestamp.json" << true;
    QTest::newRow("evidence time-stamp reply") << a + "/Evidences/E-1-summary.json.tsr" << true;
    QTest::newRow("evidence time-stamp query text")
        << a + "/Evidences/E-1-summary.json.tsq_text" << true;
    QTest::newRow("backslashes") << a + "\\Evidences\\E-1-summary.json" << true;
    QTest::newRow("evidence package stays") << a + "/Evidences/E-1.zip" << false;
    QTest::newRow("acquisition summary stays") << a + "-summary.json" << false;
    QTest::newRow("case hash list stays") << QStringLiteral("C-1-hashlist.txt") << false;
}

void tst_CaseClosureCounts::innerArchiveLeavesOut()
{
    QFETCH(QString, path);
    QFETCH(bool, leftOut);
    QCOMPARE(CaseArchiveTask::leavesOut(path), leftOut);
}

QTEST_GUILESS_MAIN(tst_CaseClosureCounts)
#include "tst_caseclosurecounts.moc"
