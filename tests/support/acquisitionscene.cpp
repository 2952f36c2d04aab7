/*
 * Builds an acquisition folder with a database and filler files for tests. The constructor makes
 * the folder; createDatabase has to run before addRecords, which inserts into the Evidence table.
 * Both number their rows from one counter, which dates each record a second after the one before.
 */
#include "acquisitionscene.h"

#include "sqlite3program.h"
#include "testfiles.h"

#include "database/acquisitiondatabase.h"

#include <QByteArray>
#include <QDir>
#include <QStringList>

namespace {

// Makes an SQL text literal by doubling the quotes inside: it's becomes 'it''s'.
QString quoted(const QString &text)
{
    return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QLatin1String("''"))
           + QLatin1Char('\'');
}

} // namespace

AcquisitionScene::AcquisitionScene(const QString &folder)
    : m_folder(folder)
{
    QDir().mkpath(m_folder);
}

QString AcquisitionScene::database() const
{
    return m_folder + QLatin1Char('/') + SceneAcquisitionId + QStringLiteral("-DB.sqlite");
}

bool AcquisitionScene::createDatabase(const QList<SceneRecord> &records)
{
    if (!AcquisitionDatabase::create(database(), SceneAcquisitionId, 0, false)->isReady())
        return false;
    return records.isEmpty() || addRecords(records);
}

bool AcquisitionScene::addRecords(const QList<SceneRecord> &records)
{
    QStringList inserts;
    for (const SceneRecord &r : records) {
        // The counter runs on across calls, so a later batch stays newer than an earlier one. A
        // count of 75 gives the time 12:01:15.
        const int second = m_recorded++;
        inserts << QStringLiteral("INSERT INTO Evidence (Evidence_ID, Parent_Type, Type, "
                                  "Acquisition_ID, TimeStamp_UTC) VALUES (%1, %2, %3, %4, "
                                  "'2026-12-29 12:%5:%6');")
                       .arg(quoted(r.id), quoted(r.parentType), quoted(r.type),
                            quoted(r.acquisition))
                       .arg(second / 60, 2, 10, QLatin1Char('0'))
                       .arg(second % 60, 2, 10, QLatin1Char('0'));
    }
    bool ok = false;
    runSqlite3(database(), inserts.join(QLatin1Char('\n')), &ok, false);
    return ok;
}

bool AcquisitionScene::file(const QString &relative, qint64 size) const
{
    return putFile(m_folder + QLatin1Char('/') + relative, QByteArray(size, 'x'));
}
