#pragma once

#include "traffic/timelines/canonicalcookierecord.h"

#include <QByteArray>
#include <QString>

// One semantic cookie event as the live list shows it.
struct CookieTimelineRow
{
    quint64 sequence = 0;
    QString eventType;
    QString profileId;
    QString observedAtUtc;
    CanonicalCookieRecord cookie;
    QByteArray previousValue;
    QString chromiumChangeCause;
    QString details;
    QString evidenceRecordJson;
};
