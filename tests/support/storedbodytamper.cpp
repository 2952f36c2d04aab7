#include "storedbodytamper.h"

#include "firebird/firebirdruntime.h"

#include <QDebug>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

namespace {

bool flipIn(QSqlDatabase &db, const QString &captureId, bool response, qint64 sequence)
{
    QSqlQuery query(db);
    query.prepare(QStringLiteral(
        "SELECT c.\"Data\", c.\"BodyId\" FROM \"RRBodyChunk\" c JOIN \"RRBody\" b ON "
        "b.\"ID\" = c.\"BodyId\" WHERE b.\"CaptureId\" = ? AND b.\"Direction\" = ? "
        "AND c.\"SequenceNo\" = ?"));
    query.addBindValue(captureId);
    query.addBindValue(response ? 1 : 0);
    query.addBindValue(sequence);
    if (!query.exec() || !query.next())
        return false;
    QByteArray data = query.value(0).toByteArray();
    if (data.isEmpty())
        return false;
    data[0] = char(data.at(0) ^ 0x01);
    QSqlQuery update(db);
    update.prepare(QStringLiteral("UPDATE \"RRBodyChunk\" SET \"Data\" = ? WHERE "
                                  "\"BodyId\" = ? AND \"SequenceNo\" = ?"));
    update.addBindValue(data);
    update.addBindValue(query.value(1));
    update.addBindValue(sequence);
    return update.exec() && update.numRowsAffected() == 1;
}

} // namespace

bool flipFirstStoredByte(const QString &storePath, const QString &captureId, bool response,
                         qint64 sequence)
{
    const QString name = QUuid::createUuid().toString();
    bool done = false;
    {
        QSqlDatabase db = FirebirdRuntime::addConnection(name, storePath);
        done = db.open() && flipIn(db, captureId, response, sequence);
        if (!done)
            qWarning() << "tampering failed:" << db.lastError().text();
    }
    QSqlDatabase::removeDatabase(name);
    return done;
}
