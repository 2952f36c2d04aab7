#pragma once

#include "pagepreparation/evidencebaseline.h"
#include "socialcapture/socialmetadatarules.h"

#include "foundation/enums.h"

#include <QHash>
#include <QObject>
#include <QSharedPointer>
#include <QString>

class QImage;
class Quillon;

// The evidence recorder of an acquisition: keeps the baseline of each
// evidence until it is finalised, saves the images of a capture and turns the
// finished evidence into files, summaries, hashes and chain-of-custody rows.
// Held by the controller through a shared pointer.
class AcquisitionEvidence : public QObject
{
    Q_OBJECT

public:
    explicit AcquisitionEvidence(Quillon *controller);
    ~AcquisitionEvidence() override;

    // Finalises the current evidence from its stored baseline; false when it
    // was refused or failed.
    bool FinalizeEvidence(const QString &urlLeft, const QString &urlRight,
                          const QString &userAgentLeft, const QString &userAgentRight,
                          const QString &titleLeft, const QString &titleRight,
                          const Enums::EvidenceType &type);

    // The stored baseline of the evidence; null when none.
    QSharedPointer<const EvidenceBaseline> GetEvidenceBaseline(const QString &evidenceId) const;
    // Stores a prepared baseline under its evidence id (one without id is ignored).
    void StoreEvidenceBaseline(QSharedPointer<const EvidenceBaseline> baseline);
    void RemoveEvidenceBaseline(const QString &evidenceId);

    // Saves one captured image of the current evidence as PNG with its summary
    // and chain-of-custody event.
    bool SaveScreenshot(QImage &image, const QString &urlLeft, const QString &urlRight,
                        const QString &userAgentLeft, const QString &userAgentRight,
                        const QString &titleLeft, const QString &titleRight,
                        const Enums::EvidenceType &type, const int &index, const bool &last);
    // Stores a PNG already written by the mail or mobile front end as evidence.
    bool SaveMailScreenshot(const QString &path, const QString &file, int index, int side,
                            bool last);
    bool SaveMobileScreenshot(const QString &path, const QString &file, int index, int side,
                              bool last);

    // The social-metadata rules selected once at construction, for every
    // baseline and the social information model; status "rules_unavailable"
    // when no package could be loaded.
    SocialMetadataRules socialMetadataRules() const;

private:
    SocialMetadataRules m_socialMetadataRules;
};
