/*
 * Starts copies of a program in two sessions and checks which of them SessionRecorders::kill()
 * ends. A process has to match both the session id and the full program path. The first session
 * therefore mixes two matches with a program of the same name elsewhere and another from the same
 * folder, while the second holds a match by path alone.
 */
#include "acquisitions/packaging/sessionrecorders.h"

#include "leadersession.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

// The recorders a browser leaves behind, over real processes: only the build's
// own recorder program in the browser's own session is ended.
class TestSessionRecorders : public QObject
{
    Q_OBJECT

private slots:
    void endsOnlyTheSessionsOwnRecorders();
};

void TestSessionRecorders::endsOnlyTheSessionsOwnRecorders()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString recorder = dir.filePath(QStringLiteral("bin/sablonet-recorder"));
    const QString sameName = dir.filePath(QStringLiteral("elsewhere/sablonet-recorder"));
    const QString other = dir.filePath(QStringLiteral("bin/sablonet-other"));
    for (const QString &program : {recorder, sameName, other})
        QVERIFY(LeaderSession::copyProgram(program));
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("browser"))));
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("another"))));
    // pid(n) follows this list: 0 and 1 are to be ended, 2 has the name but another folder, 3 the
    // folder but another name.
    LeaderSession browser(dir.filePath(QStringLiteral("browser")),
                          {recorder, recorder, sameName, other});
    LeaderSession another(dir.filePath(QStringLiteral("another")), {recorder});
    QVERIFY(browser.started());
    QVERIFY(another.started());
    QTRY_VERIFY_WITH_TIMEOUT(browser.allRunning() && another.allRunning(), 10000);

    // Two processes are ended and yet 0 is expected, as for the calls below that match nothing, so
    // the result is not a count of kills.
    QCOMPARE(SessionRecorders::kill(browser.id(), recorder, 5000), 0);

    // Killed, then reaped by their shell.
    QTRY_VERIFY(LeaderSession::stateOf(browser.pid(0)).isEmpty()
                && LeaderSession::stateOf(browser.pid(1)).isEmpty());
    QVERIFY(LeaderSession::running(browser.pid(2)));
    QVERIFY(LeaderSession::running(browser.pid(3)));
    QVERIFY(LeaderSession::running(another.pid(0)));
    // No session or no program: nothing to end.
    QCOMPARE(SessionRecorders::kill(0, recorder, 5000), 0);
    QCOMPARE(SessionRecorders::kill(another.id(), dir.filePath("bin/none"), 5000), 0);
    QVERIFY(LeaderSession::running(another.pid(0)));
}

QTEST_GUILESS_MAIN(TestSessionRecorders)
#include "tst_sessionrecorders.moc"
