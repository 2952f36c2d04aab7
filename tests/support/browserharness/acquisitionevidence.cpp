#include "evidence/recorder/acquisitionevidence.h"

#include "browserharness.h"

AcquisitionEvidence::AcquisitionEvidence(EvidenceController *)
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

namespace {

// Page-shot images, encoded or not, are one save to the tests: recorded with
// their page, type, index and whether they finish the evidence; always taken.
bool recordScreenshot(const QString &url, Enums::EvidenceType type, int index, bool finalize)
{
    BrowserHarness::instance().record(
        QStringLiteral("AcquisitionEvidence::SaveScreenshot"),
        {url, QString::number(int(type)), QString::number(index),
         finalize ? QStringLiteral("finalize") : QString()});
    return true;
}

} // namespace

bool AcquisitionEvidence::SaveScreenshot(QImage &, const QString &url, const QString &,
                                         const QString &, const QString &, const QString &,
                                         const QString &, const Enums::EvidenceType &type,
                                         const int &index, const bool &finalize)
{
    return recordScreenshot(url, type, index, finalize);
}

bool AcquisitionEvidence::SaveEncodedScreenshot(const EncodedScreenshot &, const QString &url,
                                                const QString &, const QString &,
                                                const QString &, const QString &,
                                                const QString &, const Enums::EvidenceType &type,
                                                const int &index, const bool &finalize)
{
    return recordScreenshot(url, type, index, finalize);
}

bool AcquisitionEvidence::SaveMailScreenshot(const QString &summaryBase, const QString &imagePath,
                                             const Enums::EvidenceType &type, const int &,
                                             const bool &)
{
    BrowserHarness::instance().record(QStringLiteral("AcquisitionEvidence::SaveMailScreenshot"),
                                      {summaryBase, imagePath, QString::number(int(type))});
    return true;
}

bool AcquisitionEvidence::SaveMobileScreenshot(const QString &summaryBase,
                                               const QString &imagePath,
                                               const Enums::EvidenceType &type, const int &,
                                               const bool &)
{
    BrowserHarness::instance().record(QStringLiteral("AcquisitionEvidence::SaveMobileScreenshot"),
                                      {summaryBase, imagePath, QString::number(int(type))});
    return true;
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

SocialMetadataRules AcquisitionEvidence::socialMetadataRules() const
{
    return m_socialMetadataRules;
}
