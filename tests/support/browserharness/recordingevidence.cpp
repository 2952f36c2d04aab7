/*
 * Answers evidence calls from BrowserHarness. Image saves pass through one of two helpers that log
 * them and return true, while finalisations are collected whole and get the result the harness
 * holds. Baselines live in the harness under their evidence id, so they are shared between
 * instances and outlast this object.
 */
#include "recordingevidence.h"

#include "browserharness.h"

namespace {

// Page-shot images, encoded or not, are one save to the tests: recorded with
// their page, type, index and whether they finish the evidence; always taken.
bool recordScreenshot(const QString &url, Enums::EvidenceType type, int index, bool finalize)
{
    // The fourth argument is present in both cases, so positions stay fixed: index 2 with finalize
    // set ends in "2", "finalize", and without it in "2" and an empty string.
    BrowserHarness::instance().record(QStringLiteral("AcquisitionEvidence::SaveScreenshot"),
                                      {url, QString::number(int(type)), QString::number(index),
                                       finalize ? QStringLiteral("finalize") : QString()});
    return true;
}

// Images the mail or mobile window wrote, under the save's name.
bool recordWindowImage(const QString &call, const QString &summaryBase, const QString &imagePath,
                       Enums::EvidenceType type)
{
    // The image path is logged as text and the file is not opened, so a save succeeds whether or
    // not the image exists.
    BrowserHarness::instance().record(call, {summaryBase, imagePath, QString::number(int(type))});
    return true;
}

} // namespace

RecordingEvidence::RecordingEvidence(EvidenceController *controller)
    : AcquisitionEvidence(controller, BrowserHarness::instance().socialMetadataRules)
{
    // Logged without arguments once the base class is built, so one entry stands for one recorder
    // created.
    BrowserHarness::instance().record(QStringLiteral("AcquisitionEvidence"));
}

bool RecordingEvidence::SaveScreenshot(QImage &, const QString &url, const QString &,
                                       const QString &, const QString &, const QString &,
                                       const QString &, const Enums::EvidenceType &type,
                                       const int &index, const bool &finalize)
{
    // The image is left unchanged although it comes as a non-const reference. The entry has the
    // same name as for an encoded save, so the log does not tell the two apart.
    return recordScreenshot(url, type, index, finalize);
}

bool RecordingEvidence::SaveEncodedScreenshot(const EncodedScreenshot &, const QString &url,
                                              const QString &, const QString &, const QString &,
                                              const QString &, const QString &,
                                              const Enums::EvidenceType &type, const int &index,
                                              const bool &finalize)
{
    // The encoded data is not looked at, so an empty encoding is reported as saved too.
    return recordScreenshot(url, type, index, finalize);
}

bool RecordingEvidence::SaveMailScreenshot(const QString &summaryBase, const QString &imagePath,
                                           const Enums::EvidenceType &type, const int &,
                                           const bool &)
{
    return recordWindowImage(QStringLiteral("AcquisitionEvidence::SaveMailScreenshot"),
                             summaryBase, imagePath, type);
}

bool RecordingEvidence::SaveMobileScreenshot(const QString &summaryBase, const QString &imagePath,
                                             const Enums::EvidenceType &type, const int &,
                                             const bool &)
{
    return recordWindowImage(QStringLiteral("AcquisitionEvidence::SaveMobileScreenshot"),
                             summaryBase, imagePath, type);
}

bool RecordingEvidence::FinalizeEvidence(const QString &url, const QString &splitUrl,
                                         const QString &userAgent, const QString &splitUserAgent,
                                         const QString &title, const QString &splitTitle,
                                         const Enums::EvidenceType &type)
{
    BrowserHarness &harness = BrowserHarness::instance();
    // Appended before the result is returned, so a finalisation that the harness answers with
    // false is still listed. The seven values keep the order of the parameters.
    harness.evidenceFinalizes.append({url, splitUrl, userAgent, splitUserAgent, title, splitTitle,
                                      type});
    return harness.finalizeEvidenceResult;
}

QSharedPointer<const EvidenceBaseline> RecordingEvidence::GetEvidenceBaseline(
    const QString &evidenceId) const
{
    // An unknown id gives a null pointer. A baseline that was handed out stays alive for its
    // holder even after RemoveEvidenceBaseline, because ownership is shared.
    return BrowserHarness::instance().baselines.value(evidenceId);
}

void RecordingEvidence::StoreEvidenceBaseline(QSharedPointer<const EvidenceBaseline> baseline)
{
    // A null baseline or one without an id is ignored, as there is no key to find it by. Storing a
    // second baseline under the same id replaces the first.
    if (baseline && !baseline->evidenceId.isEmpty())
        BrowserHarness::instance().baselines.insert(baseline->evidenceId, baseline);
}

void RecordingEvidence::RemoveEvidenceBaseline(const QString &evidenceId)
{
    // Removing an id that is not stored changes nothing.
    BrowserHarness::instance().baselines.remove(evidenceId);
}
