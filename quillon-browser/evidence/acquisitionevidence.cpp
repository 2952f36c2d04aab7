#include "acquisitionevidence.h"

#include <QDebug>
#include <QImage>

namespace {
void refuse(const char *what)
{
    qWarning().noquote() << what << "is not available in this build";
}
} // namespace

AcquisitionEvidence::AcquisitionEvidence(Quillon *)
{
    refuse("Evidence finalisation");
}

AcquisitionEvidence::~AcquisitionEvidence() = default;

bool AcquisitionEvidence::FinalizeEvidence(const QString &, const QString &, const QString &,
                                           const QString &, const QString &, const QString &,
                                           const Enums::EvidenceType &)
{
    refuse("Evidence finalisation");
    return false;
}

// No baseline is kept: nothing could finalise it.
QSharedPointer<const EvidenceBaseline> AcquisitionEvidence::GetEvidenceBaseline(const QString &) const
{
    return {};
}

void AcquisitionEvidence::StoreEvidenceBaseline(QSharedPointer<const EvidenceBaseline>) {}

void AcquisitionEvidence::RemoveEvidenceBaseline(const QString &) {}

bool AcquisitionEvidence::SaveScreenshot(QImage &, const QString &, const QString &,
                                         const QString &, const QString &, const QString &,
                                         const QString &, const Enums::EvidenceType &,
                                         const int &, const bool &)
{
    refuse("Saving an evidence image");
    return false;
}

bool AcquisitionEvidence::SaveMailScreenshot(const QString &, const QString &, int, int, bool)
{
    refuse("Saving a mail screenshot");
    return false;
}

bool AcquisitionEvidence::SaveMobileScreenshot(const QString &, const QString &, int, int, bool)
{
    refuse("Saving a mobile screenshot");
    return false;
}

QSharedPointer<const SocialMetadataRules> AcquisitionEvidence::socialMetadataRules() const
{
    return {};
}
