/*
 * Waits for automatic test runs and reads back their results from the evidence database, the tab's
 * properties, the log and the chain of custody. endOfBatch checks in steps and returns at the
 * first difference.
 */
#include "automatictestrun.h"

#include "capturesession.h"
#include "logcapture.h"
#include "sessionloop.h"
#include "sqlite3program.h"

#include <QObject>
#include <QVariant>

namespace AutomaticTestRun {

QStringList evidenceTypes(CaptureSession &session)
{
    return runSqlite3(session.fixture().databasePath(),
                      QStringLiteral("SELECT Type FROM Evidence ORDER BY ID;"));
}

bool waitUntilWalked(QObject *tab, const QString &startTitle, int timeoutMs)
{
    return CaptureSession::waitFor(
        [&] {
            // A tab without this property reads as 0, not -1, so it runs into the timeout instead
            // of passing.
            return tab->property("test_index").toInt() == -1
                   && tab->property("title").toString() == startTitle;
        },
        timeoutMs);
}

QString endOfBatch(CaptureSession &session, int timeoutMs)
{
    // Has to exist before the loop runs, because the end request is logged while it does.
    LogCapture log;
    const int exitCode = runSessionLoop(timeoutMs);
    if (exitCode != 0)
        return QStringLiteral("the session loop returned %1").arg(exitCode);
    const QStringList ends = log.messagesContaining(QStringLiteral("acquisition_end_requested"));
    if (ends.size() != 1 || !ends.constFirst().contains(QLatin1String("\"reasonCode\":1")))
        return QStringLiteral("ends requested: ") + ends.join(QLatin1Char('|'));
    const QString closed = QStringLiteral(
        "Auto-Close Post-Acquisition: The system automatically closed the session after "
        "completing the acquisition.");
    // Polled for up to 30 seconds, so the row may still arrive after the loop has returned.
    if (!CaptureSession::waitFor([&] { return session.custodyDescriptions().contains(closed); },
                                 30000))
        return QStringLiteral("no chain-of-custody row of the automatic close");
    return QString();
}

} // namespace AutomaticTestRun
