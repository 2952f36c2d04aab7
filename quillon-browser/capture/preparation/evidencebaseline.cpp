/*
 * Looks a recorded side up by its name, where the first matching entry wins. An unknown name gives
 * an empty string, except that "left" then takes its URL from fallbackUrl.
 */
#include "evidencebaseline.h"

#include "enginebridge/webviewadapter.h"

// The pointer leads into sides and holds only until that list changes.
const BaselineSide *EvidenceBaseline::sideNamed(const QString &side) const
{
    for (const BaselineSide &entry : sides) {
        if (entry.side == side)
            return &entry;
    }
    return nullptr;
}

QString EvidenceBaseline::titleFor(const QString &side) const
{
    const BaselineSide *entry = sideNamed(side);
    return entry ? entry->title : QString();
}

QString EvidenceBaseline::urlFor(const QString &side) const
{
    if (const BaselineSide *entry = sideNamed(side))
        return entry->url.toString();
    return side == QLatin1String("left") ? fallbackUrl : QString();
}

QString EvidenceBaseline::userAgentFor(const QString &side) const
{
    const BaselineSide *entry = sideNamed(side);
    return entry ? entry->userAgent : QString();
}
