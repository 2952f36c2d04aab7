/*
 * Binds the generic FirebirdFileCreation to the captured-traffic store by handing it the store's
 * labels, schema step and exempt table. The public static methods forward to that one shared
 * object, apart from the staging path, which needs no configuration.
 */
#include "firebirdstorecreation.h"

#include "database/capturedtraffic/firebirdstorefile.h"
#include "database/capturedtraffic/requestresponseschema.h"
#include "firebirdfile/firebirdfilecreation.h"

namespace {

// The captured-traffic store's kind; its log lines and audit records as before.
const FirebirdFileCreation &storeCreation()
{
    // Built on the first call rather than at load, when LogLabel, a static of another source file,
    // might not be constructed yet. C++ makes this initialisation thread-safe.
    static const FirebirdFileCreation creation(
        {FirebirdStoreFile::LogLabel,
         QStringLiteral("FirebirdStoreCreation"),
         QStringLiteral("rr_store_staging_leftover"),
         QStringLiteral("rr_store_schema_incomplete"),
         QStringLiteral("norva-rr-store"),
         [](const QSqlDatabase &connection) {
             // The schema step needs a non-const handle; the copy still refers to the same
             // connection.
             QSqlDatabase store = connection;
             return RequestResponseSchema::completeStore(store);
         },
         // Holds the schema version only, written by the migration itself.
         {QStringLiteral("RRBodySchema")}});
    return creation;
}

} // namespace

QString FirebirdStoreCreation::stagingPathFor(const QString &target)
{
    return FirebirdFileCreation::stagingPathFor(target);
}

bool FirebirdStoreCreation::create(const QString &target, const QString &seed, QString *failure)
{
    return storeCreation().create(target, seed, failure);
}

bool FirebirdStoreCreation::removeStaging(const QString &target)
{
    return storeCreation().removeStaging(target);
}

bool FirebirdStoreCreation::holdsNoRows(const QSqlDatabase &connection)
{
    return storeCreation().holdsNoRows(connection);
}

bool FirebirdStoreCreation::setAside(const QString &target)
{
    return storeCreation().setAside(target);
}
