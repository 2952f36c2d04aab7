/*
 * Counts a case's acquisitions and their evidence by distinct uid, with -1 for a number that
 * cannot be told. The walk visits each acquisition uid once and adds what evidenceOf reports for
 * it, so evidence is distinct within one acquisition, not across the case.
 */
#include "cases/casepackage/caseclosurecounts.h"

#include "database/case.h"
#include "database/evidence.h"
#include "session/acquisition.h"

#include <QDebug>
#include <QSet>

namespace {

// Distinct evidence identifiers of one acquisition; -1 when one has none.
qint64 evidenceOf(Acquisition *acquisition)
{
    QSet<QString> ids;
    for (QObject *object : acquisition->evidencesArchive()) {
        auto *evidence = qobject_cast<Evidence *>(object);
        if (!evidence || evidence->uid().isEmpty())
            return -1;
        ids.insert(evidence->uid());
    }
    // An empty set means 0 for an intact acquisition but unknown for a corrupted one.
    if (acquisition->corrupted() && ids.isEmpty()) {
        qWarning().noquote() << "Case ZIP comment evidence count unavailable for corrupted acquisition"
                             << acquisition->uid();
        return -1;
    }
    return ids.size();
}

} // namespace

CaseClosureCounts CaseClosureCounts::of(Case *item)
{
    CaseClosureCounts counts;
    QSet<QString> seen;
    for (QObject *object : item->acquisitions()) {
        auto *acquisition = qobject_cast<Acquisition *>(object);
        if (!acquisition || acquisition->uid().isEmpty())
            return {-1, -1};
        if (seen.contains(acquisition->uid()))
            continue;
        seen.insert(acquisition->uid());
        const qint64 evidence = evidenceOf(acquisition);
        // Unknown is sticky: results of 3, -1 and 4 leave the sum at 3, then -1, then -1.
        counts.evidence = evidence < 0 || counts.evidence < 0 ? -1 : counts.evidence + evidence;
    }
    counts.acquisitions = seen.size();
    return counts;
}
