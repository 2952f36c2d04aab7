#include "killdriver.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

// A browser recording the application HAR, killed with SIGKILL before the end
// of its acquisition and in the middle of writing the HAR, leaves no HAR under
// its final name: the file appears only when it is whole. The run that is not
// killed shows that the same browser does publish it.
class tst_HarKill : public QObject
{
    Q_OBJECT

private slots:
    void killedBrowserLeavesNoHar_data();
    void killedBrowserLeavesNoHar();
};

namespace {

enum class Moment { BeforeTheEnd, DuringFinalisation, Never };

// Files of the HAR's folder other than the HAR itself (on Linux the save
// file's copy has no name while it is written).
QStringList partialFiles(const QString &harPath)
{
    QStringList names = QFileInfo(harPath).dir().entryList(QDir::Files | QDir::Hidden);
    names.removeAll(QFileInfo(harPath).fileName());
    return names;
}

} // namespace

Q_DECLARE_METATYPE(Moment)

void tst_HarKill::killedBrowserLeavesNoHar_data()
{
    QTest::addColumn<Moment>("moment");
    QTest::newRow("before the end") << Moment::BeforeTheEnd;
    QTest::newRow("during finalisation") << Moment::DuringFinalisation;
    QTest::newRow("not killed") << Moment::Never;
}

void tst_HarKill::killedBrowserLeavesNoHar()
{
    QFETCH(Moment, moment);
    QTemporaryDir work;
    QVERIFY(work.isValid());
    QVERIFY(QDir(work.path()).mkpath(QStringLiteral("tmp")));
    const QString harPath = work.filePath(QStringLiteral("har/A-kill.har"));
    const QDir markers(work.path());
    ChildCommand command;
    command.program = QStringLiteral(HAR_KILL_CHILD_PATH);
    command.arguments = {harPath, work.path(),
                         moment == Moment::BeforeTheEnd ? QStringLiteral("hold")
                                                        : QStringLiteral("finalize")};
    // What a killed child leaves behind goes with the test's folder.
    command.environment.insert(QStringLiteral("TMPDIR"), work.filePath(QStringLiteral("tmp")));
    command.environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    command.timeoutMs = 240000;
    const KilledRun run = runAndKillWhen(command, [&] {
        switch (moment) {
        case Moment::BeforeTheEnd:
            return markers.exists(QStringLiteral("loaded"));
        case Moment::DuringFinalisation:
            // Finalisation makes the HAR's folder, then streams the bodies.
            return markers.exists(QStringLiteral("finalizing"))
                   && QFileInfo::exists(QFileInfo(harPath).path());
        case Moment::Never:
            break;
        }
        return false;
    });
    QVERIFY2(!run.timedOut, run.output.right(4000).constData());
    if (moment == Moment::Never) {
        QVERIFY2(run.finished && run.exitCode == 0, run.output.right(4000).constData());
        QVERIFY(QFileInfo(harPath).size() > 4LL * 1024 * 1024);
        QCOMPARE(partialFiles(harPath), QStringList());
        return;
    }
    QVERIFY2(run.killed, qPrintable(QStringLiteral("exit code %1: ").arg(run.exitCode)
                                    + QString::fromLocal8Bit(run.output.right(2000))));
    QVERIFY(!QFileInfo::exists(harPath));
    if (moment == Moment::DuringFinalisation)
        QCOMPARE(partialFiles(harPath), QStringList());
}

QTEST_GUILESS_MAIN(tst_HarKill)

#include "tst_harkill.moc"
