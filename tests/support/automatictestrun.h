#pragma once

#include <QString>
#include <QStringList>

class CaptureSession;
class QObject;

// What an automatic test run of the browser leaves, read as the program's caller would: the
// evidence rows it made and, in a batch, the end of the session it asked for.
namespace AutomaticTestRun {

// The type of every evidence of the acquisition, oldest first (sqlite3).
QStringList evidenceTypes(CaptureSession &session);

// Waits until the tab has walked its test addresses: back on the start page (its title given)
// without a test index.
bool waitUntilWalked(QObject *tab, const QString &startTitle, int timeoutMs = 240000);

// Runs the session's loop, as the program does, until the batch ends the session; empty when
// it ended once with reason 1 and the chain of custody says so, otherwise what differed. The
// batch must be started just before: its end exits the event loops running then.
QString endOfBatch(CaptureSession &session, int timeoutMs = 240000);

} // namespace AutomaticTestRun
