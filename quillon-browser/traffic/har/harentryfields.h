#pragma once

#include "harheaderblock.h"
#include "harrecorderprivate.h"

#include <QJsonObject>
#include <QString>

// The members of one HAR entry that are built in memory: everything but the
// streamed bodies. Both header blocks are parsed once per entry.
class HarEntryFields
{
public:
    explicit HarEntryFields(const HarRecorder::Private::Entry &entry);

    // "_sablonet", "cache", "serverIPAddress", "startedDateTime", "time", "timings".
    QJsonObject entryMembers() const;
    QJsonObject requestMembers() const;
    // "bodySize" is the response body as received (content-coded), -1 unknown;
    // the content's "size" is the stored, decoded one.
    QJsonObject responseMembers() const;
    QJsonObject postDataBase() const;
    // "mimeType" and "size", with "_captureState" "not-observed" without a body.
    QJsonObject contentBase() const;
    bool postDataWanted() const;

    // The address of "serverIPAddress": brackets and port removed.
    static QString serverAddress(const QString &remoteAddress);
    // Request or response body size: -1 unless the body is complete.
    static qint64 bodySize(const std::optional<HarRecorder::BodyReference> &body);

private:
    QJsonObject sablonetMembers() const;
    double latencyMs() const;
    QJsonObject timings() const;

    const HarRecorder::Private::Entry &m_entry;
    const HarHeaderBlock m_request;
    const HarHeaderBlock m_response;
};
