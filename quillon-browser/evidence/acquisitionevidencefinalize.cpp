/*
 * Defines FinalizeEvidence as a plain false: nothing is logged and no argument is read.
 */
#include "acquisitionevidence.h"

bool AcquisitionEvidence::FinalizeEvidence(const QString &, const QString &, const QString &,
                                           const QString &, const QString &, const QString &,
                                           const Enums::EvidenceType &)
{
    return false;
}
