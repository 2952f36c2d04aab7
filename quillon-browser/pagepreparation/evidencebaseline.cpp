/*
 * Finds what was recorded for a captured side through one linear, case-sensitive search that the
 * text getters share.
 */
#include "evidencebaseline.h"

#include "enginebridge/webviewadapter.h"

namespace {
const QString LeftSide = QStringLiteral("left");
} // namespace

const EvidenceBaseline::SideEntry *EvidenceBaseline::entryFor(const QString &side) const
{
    // The first match wins; the returned pointer goes into the list and is valid only until sides
    // changes.
    for (const SideEntry &entry : sides) {
        if (entry.side == side)
            return &entry;
    }
    return nullptr;
}

QString EvidenceBaseline::urlFor(const QString &side) const
{
    if (const SideEntry *entry = entryFor(side))
        return entry->url;
    // A recorded left side with an empty URL never gets here.
    return side == LeftSide ? targetText : QString();
}

QString EvidenceBaseline::titleFor(const QString &side) const
{
    const SideEntry *entry = entryFor(side);
    return entry ? entry->title : QString();
}

QString EvidenceBaseline::userAgentFor(const QString &side) const
{
    const SideEntry *entry = entryFor(side);
    return entry ? entry->userAgent : QString();
}
