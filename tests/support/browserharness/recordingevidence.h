/*
 * Overrides the saving, finalising and baseline calls of AcquisitionEvidence, so code that holds
 * the base type reaches the test's harness through virtual dispatch. The class has no fields of
 * its own, and two instances therefore see the same state.
 */
#pragma once

#include "evidence/recorder/acquisitionevidence.h"

// The evidence recorder as a controller test sees it: the saves and
// finalisations asked are recorded in BrowserHarness and answered as it says,
// its baselines are the harness's and its social-metadata rules too. Nothing
// is written.
class RecordingEvidence final : public AcquisitionEvidence
{
public:
    explicit RecordingEvidence(EvidenceController *controller);

    // The split address, user agents and titles are accepted but not logged here; FinalizeEvidence
    // is the call that records such values.
    bool SaveScreenshot(QImage &image, const QString &url, const QString &splitUrl,
                        const QString &userAgent, const QString &splitUserAgent,
                        const QString &title, const QString &splitTitle,
                        const Enums::EvidenceType &type, const int &index,
                        const bool &finalize) override;
    bool SaveEncodedScreenshot(const EncodedScreenshot &encoded, const QString &url,
                               const QString &splitUrl, const QString &userAgent,
                               const QString &splitUserAgent, const QString &title,
                               const QString &splitTitle, const Enums::EvidenceType &type,
                               const int &index, const bool &finalize) override;
    // Index and finalize are not logged, so a save that ends the evidence looks like one that does
    // not.
    bool SaveMailScreenshot(const QString &summaryBase, const QString &imagePath,
                            const Enums::EvidenceType &type, const int &index,
                            const bool &finalize) override;
    bool SaveMobileScreenshot(const QString &summaryBase, const QString &imagePath,
                              const Enums::EvidenceType &type, const int &index,
                              const bool &finalize) override;
    // Returns the harness's finalizeEvidenceResult as it stands at the time of the call, so a test
    // can change the answer between two finalisations.
    bool FinalizeEvidence(const QString &url, const QString &splitUrl, const QString &userAgent,
                          const QString &splitUserAgent, const QString &title,
                          const QString &splitTitle, const Enums::EvidenceType &type) override;
    // Callers must check for null, which is the answer for an id that was not stored or was
    // removed.
    QSharedPointer<const EvidenceBaseline> GetEvidenceBaseline(
        const QString &evidenceId) const override;
    void StoreEvidenceBaseline(QSharedPointer<const EvidenceBaseline> baseline) override;
    void RemoveEvidenceBaseline(const QString &evidenceId) override;
};
