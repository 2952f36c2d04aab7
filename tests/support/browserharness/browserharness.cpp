#include "browserharness.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include <utility>

namespace {
// A real SQLite file with one row, so the session finds a finished artifact.
bool writeDatabase(const QString &path, QString *error)
{
    const QString name = QUuid::createUuid().toString(QUuid::WithoutBraces);
    bool written = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        QSqlQuery query(db);
        written = db.open()
                  && query.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS harness_session "
                                               "(finalized_at TEXT NOT NULL)"))
                  && query.exec(QStringLiteral("INSERT INTO harness_session VALUES "
                                               "(strftime('%Y-%m-%dT%H:%M:%fZ','now'))"));
        if (!written)
            *error = db.isOpen() ? query.lastError().text() : db.lastError().text();
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return written;
}
} // namespace

BrowserHarness &BrowserHarness::instance()
{
    static BrowserHarness harness;
    return harness;
}

void BrowserHarness::reset()
{
    *this = BrowserHarness();
}

void BrowserHarness::record(const QString &call, const QStringList &arguments)
{
    calls.append(QStringList{call} + arguments);
}

QList<QStringList> BrowserHarness::callsOf(const QString &call) const
{
    QList<QStringList> found;
    for (const QStringList &entry : calls) {
        if (entry.value(0) == call)
            found.append(entry.mid(1));
    }
    return found;
}

bool BrowserHarness::finishRecorder(const QString &recorder, const QString &path, QString *error)
{
    error->clear();
    bool finalized = false;
    if (recorderFinalizeSucceeds)
        finalized = writeDatabase(path, error);
    else
        *error = recorderFinalizeError;
    recorderFinalizes.append({recorder, path, finalized});
    return finalized;
}

void BrowserHarness::queueWhileSealing(QObject *recorder)
{
    if (std::function<void()> action = std::exchange(whileSealing, {}))
        QMetaObject::invokeMethod(recorder, action, Qt::QueuedConnection);
}
