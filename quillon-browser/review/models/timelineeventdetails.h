#pragma once

#include "review/models/timelineevent.h"
#include "review/models/timelinereadcontext.h"

#include <QString>
#include <QVariantMap>

// Everything recorded about one selected timeline event, read afresh from the context's
// connections at each call: the event's map with its complete source record (the stored
// JSON of a cookie or certificate, the Evidence and chain-of-custody rows of an evidence,
// the chain-of-custody row and the recording's placement of a video event) and its indented
// JSON. event is null when the model holds no event of stableId: then only "stableId",
// "detailAvailable" false and "detailError". Every failure is "detailAvailable" false with
// "detailError"; nothing is written, cached or logged. The thread that owns the connections.
QVariantMap timelineEventDetail(const QString &stableId, const TimelineEvent *event,
                                const TimelineReadContext &context);
