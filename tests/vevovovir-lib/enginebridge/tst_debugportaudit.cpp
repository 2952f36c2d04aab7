#include "enginebridge/debugportaudit.h"
#include "enginebridge/devtoolsclient.h"
#include "enginebridge/devtoolsendpoint.h"
#include "enginebridge/devtoolsportwatcher.h"
#include "acquisitionfixture.h"
#include "enginetestsupport.h"
#include "foreignportclient.h"
#include "signalwait.h"
#include "sqlite3program.h"

#include "database/acquisitiondatabase.h"
#include "session/sessioninfo.h"

#include <QRegularExpression>
#include <QTest>

namespace {

const QString SourceAddress = QStringLiteral("198.51.100.7");

// "Event_Type|Source_IP|Event_Description" of every chain-of-custody row, in order;
// line breaks of a description (a command line may have them) as "\n".
QStringList custodyRows(const QString &databaseFile)
{
    bool ok = false;
    const QStringList rows = runSqlite3(
        databaseFile,
        QStringLiteral("SELECT Event_Type, Source_IP, replace(Event_Description, char(10), "
                       "'\\n') FROM ChainOfCustody ORDER BY ID;"),
        &ok);
    return ok ? rows : QStringList{QStringLiteral("sqlite3 failed")};
}

} // namespace

// Other clients of the DevTools endpoint end up in the acquisition's own SQLite
// database, against the real engine and real processes connected to its port.
class TestDebugPortAudit : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(DevToolsEndpoint::port());
        auto *client = DevToolsClient::instance();
        SignalWait::until(client, &DevToolsClient::availabilityChanged,
                          [client] { return client->isAvailable(); }, 15000);
        QVERIFY(client->isAvailable());
    }

    // A client connected before the audit began is recorded when it begins, a later one
    // when it is seen; each once, and never this process's own connection.
    void everyForeignClientIsRecordedOnce()
    {
        AcquisitionFixture fixture;
        const QString file = fixture.storage->AcquisitionDbFile();
        const auto database = AcquisitionDatabase::create(
            file, QString::fromLatin1(AcquisitionFixture::AcquisitionId), 0, false);
        QVERIFY2(database->isReady(), qPrintable(database->lastError()));
        QSharedPointer<SessionInfo> session(
            new SessionInfo(QStringLiteral("6.4.1"), QStringLiteral("2026.12.16")));
        session->setCaseId(QString::fromLatin1(AcquisitionFixture::CaseId));
        session->setAcquisitionId(QString::fromLatin1(AcquisitionFixture::AcquisitionId));
        auto *watcher = DevToolsPortWatcher::instance();

        ForeignPortClient early;
        QVERIFY(early.connectTo(DevToolsEndpoint::port(), QStringLiteral("early-client-marker")));
        SignalWait::until(watcher, &DevToolsPortWatcher::foreignClientDetected,
                          [watcher] { return !watcher->clients().isEmpty(); }, 5000);
        QVERIFY(!watcher->clients().isEmpty());
        DebugPortAudit audit(watcher, database, session, SourceAddress);
        QCOMPARE(audit.recorded(), 1);

        ForeignPortClient late;
        QVERIFY(late.connectTo(DevToolsEndpoint::port(), QStringLiteral("late-client-marker")));
        SignalWait::until(watcher, &DevToolsPortWatcher::foreignClientDetected,
                          [&audit] { return audit.recorded() >= 2; }, 5000);
        QCOMPARE(audit.recorded(), 2);
        QTest::qWait(3 * DevToolsPortWatcher::IntervalMs);
        QCOMPARE(audit.recorded(), 2);
        QCOMPARE(audit.failed(), 0);

        const QStringList rows = custodyRows(file);
        QCOMPARE(rows.size(), 2);
        const QList<QPair<qint64, QString>> clients = {
            {early.processId(), QStringLiteral("early-client-marker")},
            {late.processId(), QStringLiteral("late-client-marker")}};
        for (int i = 0; i < clients.size(); ++i) {
            const QString &row = rows.at(i);
            QVERIFY2(row.startsWith("System|" + SourceAddress + '|'), qPrintable(row));
            QVERIFY2(row.contains(QStringLiteral("process %1 ").arg(clients.at(i).first)),
                     qPrintable(row));
            QVERIFY2(row.contains(clients.at(i).second), qPrintable(row));
            QVERIFY2(row.contains(QString::number(DevToolsEndpoint::port())), qPrintable(row));
        }
    }

    // A database that refuses the event loses nothing silently: each client is counted
    // and logged as not recorded, those seen before the audit began and a new one.
    void refusedEventIsReported()
    {
        AcquisitionFixture fixture;
        QTest::ignoreMessage(QtCriticalMsg,
                             QRegularExpression("^AcquisitionDatabase initialization failed"));
        const auto missing = AcquisitionDatabase::create(
            fixture.path(QStringLiteral("absent/none-DB.sqlite")),
            QString::fromLatin1(AcquisitionFixture::AcquisitionId), 0, true);
        QVERIFY(!missing->isReady());
        auto *watcher = DevToolsPortWatcher::instance();
        const int known = watcher->clients().size();
        for (int i = 0; i <= known; ++i) {
            QTest::ignoreMessage(QtCriticalMsg,
                                 QRegularExpression("^AcquisitionDatabase::AddEvent"));
            // The command line of the client may span lines.
            QTest::ignoreMessage(
                QtCriticalMsg,
                QRegularExpression("^DebugPortAudit: .*could not be recorded.*acquisition "
                                   "database is not ready",
                                   QRegularExpression::DotMatchesEverythingOption));
        }
        DebugPortAudit audit(watcher, missing, {}, SourceAddress);
        QCOMPARE(audit.failed(), known);
        ForeignPortClient client;
        QVERIFY(client.connectTo(DevToolsEndpoint::port(), QStringLiteral("refused-marker")));
        SignalWait::until(watcher, &DevToolsPortWatcher::foreignClientDetected,
                          [&] { return audit.failed() >= known + 1; }, 5000);
        QCOMPARE(audit.failed(), known + 1);
        QCOMPARE(audit.recorded(), 0);
    }
};

ENGINE_TEST_MAIN(TestDebugPortAudit)
#include "tst_debugportaudit.moc"
