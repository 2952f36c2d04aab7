#pragma once

#include "norvalib_global.h"

#include "foundation/enums.h"

#include <QJsonObject>
#include <QString>

class FileInfo;
class SessionInfo;

// The evidence report data document: identity, parents, time, kind and
// description of the session's evidence and the package file with its hashes.
// Pure reads; safe on any thread that owns the objects it reads.
class NORVALIB_EXPORT EvidenceReportData
{
public:
    EvidenceReportData() = delete;

    // Missing values (also a null session or package) become empty texts.
    static QJsonObject build(const SessionInfo *session, const Enums::EvidenceType type,
                             const FileInfo *package, const bool saveInCloud);
    // Sentence chosen by the evidence type, then "\n" and the screen-capture
    // description when the session has one.
    static QString description(const SessionInfo *session, const Enums::EvidenceType type);

private:
    static QJsonObject summary(const SessionInfo *session, const Enums::EvidenceType type);
    static QJsonObject packageDetail(const FileInfo *package);
};
