#include "evidence/acquisitionevidence.h"

#include "browserharness.h"

#include <QImage>
#include <QVariant>

AcquisitionEvidence::AcquisitionEvidence(Quillon *)
    : m_socialMetadataRules(BrowserHarness::instance().socialMetadataRules)
{
    BrowserHarness::instance().record(QStringLiteral("AcquisitionEvidence"));
}

AcquisitionEvidence::~AcquisitionEvidence() = default;

bool AcquisitionEvidence::FinalizeEvidence(const QString &urlLeft, const QString &urlRight,
                                           const QString &userAgentLeft,
                                           const QString &userAgentRight,
                                           const QString &titleLeft, const QString &titleRight,
                                           const Enums::EvidenceType &type)
{
    BrowserHarness &harness = BrowserHarness::instance();
    harness.evidenceFinalizes.append(
        {urlLeft, urlRight, userAgentLeft, userAgentRight, titleLeft, titleRight, type});
    return harness.finalizeEvidenceResult;
}

QSharedPointer<const EvidenceBaseline> AcquisitionEvidence::GetEvidenceBaseline(
    const QString &evidenceId) const
{
    return BrowserHarness::instance().baselines.value(evidenceId);
}

void AcquisitionEvidence::StoreEvidenceBaseline(QSharedPointer<const EvidenceBaseline> baseline)
{
    if (baseline && !baseline->evidenceId.isEmpty())
        BrowserHarness::instance().baselines.insert(baseline->evidenceId, baseline);
}

void AcquisitionEvidence::RemoveEvidenceBaseline(const QString &evidenceId)
{
    BrowserHarness::instance().baselines.remove(evidenceId);
}

// Saved evidence files come with the evidence recorder: the harness only notes the call.
bool AcquisitionEvidence::SaveScreenshot(QImage &, const QString &urlLeft, const QString &urlRight,
                                         const QString &, const QString &, const QString &,
                                         const QString &, const Enums::EvidenceType &type,
                                         const int &index, const bool &last)
{
    BrowserHarness::instance().record(QStringLiteral("AcquisitionEvidence::SaveScreenshot"),
                                      {urlLeft, urlRight, QString::number(static_cast<int>(type)),
                                       QString::number(index), QVariant(last).toString()});
    return true;
}

bool AcquisitionEvidence::SaveMailScreenshot(const QString &path, const QString &file, int, int,
                                             bool)
{
    BrowserHarness::instance().record(QStringLiteral("AcquisitionEvidence::SaveMailScreenshot"),
                                      {path, file});
    return true;
}

bool AcquisitionEvidence::SaveMobileScreenshot(const QString &path, const QString &file, int, int,
                                               bool)
{
    BrowserHarness::instance().record(QStringLiteral("AcquisitionEvidence::SaveMobileScreenshot"),
                                      {path, file});
    return true;
}

SocialMetadataRules AcquisitionEvidence::socialMetadataRules() const
{
    return m_socialMetadataRules;
}
