#include "bodystoredatabase.h"

#include "database/acquisitiondatabase.h"
#include "firebird/firebirdruntime.h"
#include "foundation/filesystemutil.h"

#include <QCoreApplication>
#include <QDebug>
#include <QSettings>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

namespace {

const QString AcquisitionId = QStringLiteral("A-1");

bool flipFirstByteIn(QSqlDatabase &db, const QString &captureId, int direction)
{
    QSqlQuery query(db);
    query.prepare(QStringLiteral(
        "SELECT c.\"Data\", c.\"BodyId\" FROM \"RRBodyChunk\" c JOIN \"RRBody\" b ON "
        "b.\"ID\" = c.\"BodyId\" WHERE b.\"CaptureId\" = ? AND b.\"Direction\" = ? AND "
        "c.\"SequenceNo\" = 0"));
    query.addBindValue(captureId);
    query.addBindValue(direction);
    if (!query.exec() || !query.next())
        return false;
    QByteArray data = query.value(0).toByteArray();
    data[0] = char(data.at(0) ^ 0x01);
    QSqlQuery update(db);
    update.prepare(QStringLiteral("UPDATE \"RRBodyChunk\" SET \"Data\" = ? WHERE "
                                  "\"BodyId\" = ? AND \"SequenceNo\" = 0"));
    update.addBindValue(data);
    update.addBindValue(query.value(1));
    return update.exec() && update.numRowsAffected() == 1;
}

} // namespace

BodyStoreDatabase::BodyStoreDatabase() = default;

BodyStoreDatabase::~BodyStoreDatabase()
{
    close();
}

bool BodyStoreDatabase::open(QString *error)
{
    if (!m_appData.isValid() || !m_dir.isValid()) {
        *error = QStringLiteral("no temporary folder");
        return false;
    }
    FileSystemUtil::AppDataDir = m_appData.path();
    QCoreApplication::setOrganizationName(QStringLiteral("norva-tests"));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_appData.path());
    if (!FirebirdRuntime::prepareDefault(error))
        return false;
    m_database = AcquisitionDatabase::create(filePath(AcquisitionId + "-DB.sqlite"), AcquisitionId,
                                             2, false);
    if (!m_database->isReady()) {
        *error = m_database->lastError();
        return false;
    }
    return true;
}

void BodyStoreDatabase::close()
{
    if (m_database)
        m_database->Close();
    m_database.reset();
}

QString BodyStoreDatabase::storePath() const
{
    return m_dir.filePath(AcquisitionId + "-DB.FDB");
}

bool BodyStoreDatabase::flipFirstByte(const QString &captureId,
                                      RequestResponseBodyStore::Direction direction)
{
    // The store's batch must reach the file before another connection sees it.
    m_database->flushRequestResponseBodies();
    const QString name = QUuid::createUuid().toString();
    bool done = false;
    {
        QSqlDatabase db = FirebirdRuntime::addConnection(name, storePath());
        done = db.open() && flipFirstByteIn(db, captureId, int(direction));
        if (!done)
            qWarning() << "tampering failed:" << db.lastError().text();
    }
    QSqlDatabase::removeDatabase(name);
    return done;
}
