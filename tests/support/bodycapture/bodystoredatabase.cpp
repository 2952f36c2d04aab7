#include "bodystoredatabase.h"

#include "database/acquisitiondatabase.h"
#include "firebird/firebirdruntime.h"
#include "foundation/filesystemutil.h"

#include "storedbodytamper.h"

#include <QCoreApplication>
#include <QSettings>

namespace {

const QString AcquisitionId = QStringLiteral("A-1");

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
                                      RequestResponseBodyStore::Direction direction,
                                      qint64 sequence)
{
    // The store's batch must reach the file before another connection sees it.
    m_database->flushRequestResponseBodies();
    return flipFirstStoredByte(storePath(), captureId,
                               direction == RequestResponseBodyStore::Direction::Response,
                               sequence);
}
