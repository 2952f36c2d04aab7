#pragma once

#include "database/bodystore/bodystoreschema.h"
#include "database/bodystore/requestresponsebodystore.h"

#include <QString>

class BodyStoreAttachment;
class QSqlQuery;

// Statements shared by the body store's write, read and link paths, together with
// what the schema of the open database allows. They run on the store's own attachment,
// in its open transaction when there is one.
// Thread: used only on the body-store worker thread that owns the connection.
class BodyStoreQueries
{
public:
    using Store = RequestResponseBodyStore;

    struct LatestBody
    {
        bool found = false;
        qint64 id = -1;
        qint64 attempt = -1;
        qint64 capturedSize = 0;
    };

    explicit BodyStoreQueries(BodyStoreAttachment &attachment);

    void setSchema(bool normalizedValid, const BodyStoreSchema::Capabilities &caps);
    bool normalizedValid() const { return m_normalizedValid; }
    const BodyStoreSchema::Capabilities &caps() const { return m_caps; }
    bool linkingAvailable() const;

    static Store::Result failure(Store::ErrorCode code, const QString &message);
    // The result carries the body's id, sequence and sizes.
    static Store::Result withBody(Store::Result result, const Store::BodyInfo &info);
    static Store::Result dbFailure(const QString &step, const QSqlQuery &query);
    // The attachment's last failure under the step's name.
    Store::Result attachmentFailure(const QString &step) const;
    static qint64 now();
    static QVariant nullable(qint64 value);
    static QVariant nullable(const QString &text);
    static QString lengthColumn(int direction);
    static QString dataColumn(int direction);

    // The RRBody row of the key; NotFound when there is none.
    Store::Result loadBody(const Store::BodyKey &key, Store::BodyInfo *info,
                           const QString &failStep = QStringLiteral("select logical body"));
    // The new "open" RRBody row of the key, linked to its segment's rows; AlreadyExists with
    // the stored body when there is one. Runs in the caller's transaction.
    Store::Result insertBody(const Store::BodyKey &key, qint64 expectedSize,
                             const QString &delivery);
    Store::Result selectLatestBody(const QString &captureId, int direction, qint64 redirectIndex,
                                   LatestBody *latest);
    Store::Result upsertLink(qint64 rowId, int direction, qint64 bodyId);
    Store::Result updateLinkedLength(qint64 rowId, int direction, qint64 length);
    // Links the row unless another row already shows the body (one row per body).
    Store::Result attachRow(qint64 rowId, int direction, qint64 bodyId);
    Store::Result linkCaptureRows(qint64 bodyId, const Store::BodyKey &key, qint64 length);
    // The highest decimal capture id of the stored bodies and rows; 0 when there is none.
    Store::Result lastCaptureId(quint64 *captureId);

private:
    Store::Result lastCaptureIdOf(const QString &table, const QString &column,
                                  quint64 *captureId);
    Store::Result linkSegmentRows(qint64 bodyId, const Store::BodyKey &key);

    BodyStoreAttachment &m_fb;
    bool m_normalizedValid = false;
    BodyStoreSchema::Capabilities m_caps;
};
