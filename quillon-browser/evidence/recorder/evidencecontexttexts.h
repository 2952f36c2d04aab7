#pragma once

#include <QString>

// The six texts every event of a capture or a finalisation carries, in this
// order.
struct EvidenceContextTexts
{
    QString url;
    QString splitUrl;
    QString userAgent;
    QString splitUserAgent;
    QString title;
    QString splitTitle;
};
