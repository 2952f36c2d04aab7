#include "controller/screenlaunch.h"

#include "session/acquisition.h"

#include <QTest>

// A screen acquisition's start-up: its end hands the acquisition back where it
// came from when it failed, and leaves it in the case it went to when it
// started; an acquisition deleted meanwhile ends nothing.
class TestScreenLaunch : public QObject
{
    Q_OBJECT

private slots:
    void finishGivesBackTheEarlierParentOnFailure_data();
    void finishGivesBackTheEarlierParentOnFailure();
    void deletedPendingEndsNothing();
};

void TestScreenLaunch::finishGivesBackTheEarlierParentOnFailure_data()
{
    QTest::addColumn<bool>("started");
    QTest::addColumn<bool>("backWithForm");

    QTest::newRow("started") << true << false;
    QTest::newRow("failed") << false << true;
}

void TestScreenLaunch::finishGivesBackTheEarlierParentOnFailure()
{
    QFETCH(bool, started);
    QFETCH(bool, backWithForm);
    QObject form;
    QObject caseItem;
    auto *acquisition = new Acquisition(&form);
    ScreenLaunch launch;
    launch.begin(acquisition);
    QVERIFY(launch.isPending(acquisition));
    QVERIFY(!launch.isPending(nullptr));
    // The launch makes it a child of the selected case.
    acquisition->setParent(&caseItem);

    QCOMPARE(launch.finish(started), acquisition);
    QCOMPARE(acquisition->parent(), backWithForm ? &form : &caseItem);
    QVERIFY(!launch.pending());
    // Ended once: a second end finds nothing and moves nothing.
    acquisition->setParent(&caseItem);
    QCOMPARE(launch.finish(false), nullptr);
    QCOMPARE(acquisition->parent(), &caseItem);
}

void TestScreenLaunch::deletedPendingEndsNothing()
{
    ScreenLaunch launch;
    auto *acquisition = new Acquisition;
    launch.begin(acquisition);
    delete acquisition;
    QVERIFY(!launch.pending());
    QCOMPARE(launch.finish(false), nullptr);
    // Nothing was reserved: nothing stands in the way of the next start.
    QVERIFY(launch.removeReserved());
}

QTEST_GUILESS_MAIN(TestScreenLaunch)
#include "tst_screenlaunch.moc"
