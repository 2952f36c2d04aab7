#pragma once

#include "controller/review/acquisitionreview.h"
#include "controller/review/reviewdialogs.h"
#include "controller/review/reviewvideodurationprobe.h"
#include "controller/review/securearchiveexport.h"

#include <QSharedPointer>

#include <memory>

class BrowserNeighbours;
class Storage;

// What a review session works with beside the reviewed acquisition: the
// dialogs of its save operations, the duration probe of its videos and the
// unencrypted export of its secure download archives. The export asks the
// dialogs current at each question. GUI thread.
class ReviewServices
{
public:
    ReviewServices(QSharedPointer<Storage> storage, const BrowserNeighbours &neighbours);
    ~ReviewServices();

    AcquisitionReview &review() { return m_review; }
    const AcquisitionReview &review() const { return m_review; }
    ReviewDialogs &dialogs() const { return *m_dialogs; }
    // Null keeps the dialogs in place.
    void setDialogs(std::unique_ptr<ReviewDialogs> dialogs);
    ReviewVideoDurationProbe &durationProbe() { return m_durationProbe; }
    SecureArchiveExport &secureExport() { return m_secureExport; }
    const SecureArchiveExport &secureExport() const { return m_secureExport; }

private:
    std::unique_ptr<ReviewDialogs> m_dialogs;
    AcquisitionReview m_review;
    ReviewVideoDurationProbe m_durationProbe;
    SecureArchiveExport m_secureExport;
};
