#pragma once

#include "norvalib_global.h"

#include "timestamping/timestamprequesttiming.h"

#include <QString>

class QJsonObject;

// The RFC 3161 authority the investigator names in the case manager's
// settings: its address and the CA file that verifies its signature, kept as
// "timestampAuthorityUrl" and "timestampAuthorityCaFile" of the "general"
// member of config.json's "configuration" object, which both programs read.
// Empty by default: then nothing is time-stamped and nothing is sent.
class NORVALIB_EXPORT TimestampAuthority
{
public:
    static const QString UrlKey;
    static const QString CaFileKey;
    // The member of a summary sealed while no authority was named, holding
    // noAuthorityText(): verification reads it where no stamp lies beside.
    static const QString SummaryNoteKey;

    // An address that is no http or https address names none, with a warning.
    static TimestampAuthority fromConfiguration(const QJsonObject &configuration);

    // A named authority becomes the process's default; none leaves the
    // default as it is (a deployment's or a test's own).
    void applyWhenNamed() const;
    // The process's default, named or not.
    void apply() const;
    bool isNamed() const { return !url.isEmpty(); }

    // Why the text cannot name an authority (an http or https address with a
    // host) or a CA file (an existing file); empty when it can or is empty.
    static QString urlProblem(const QString &url);
    static QString caFileProblem(const QString &path);

    // "not time-stamped: " and why, for the chain of custody, the reports and
    // the verification.
    static QString notStampedText(const QString &reason);
    static QString notStampedText(const TimestampRequestTiming &timing);
    // "not time-stamped: no authority configured".
    static QString noAuthorityText();
    // Whether the process's default names an authority.
    static bool defaultNamed();
    // While none is named, writes the SummaryNoteKey member into the summary
    // JSON about to be sealed; false when that write failed.
    static bool noteInSummaryWhenNone(const QString &summary);

    QString url;
    QString caFile;
};
