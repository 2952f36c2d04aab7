#include "controller/quilloncontroller.h"

#include "controller/browserrun.h"
#include "controller/reviewcleanup.h"

ReviewWindowControl *QuillonController::reviewControl() const
{
    // Made here rather than as a member initializer: the browser's run is
    // declared after this one.
    if (!m_reviewWindowControl) {
        m_reviewWindowControl = std::make_unique<ReviewWindowControl>(
            &m_run->process(), ReviewWindowControl::DefaultCloseTimeoutMs);
    }
    return m_reviewWindowControl.get();
}

bool QuillonController::reviewCleanupInProgress() const
{
    return m_reviewCleanup->inProgress();
}

void QuillonController::cleanUpAfterReview()
{
    m_reviewCleanup->schedule(m_services.storage.data());
}

void QuillonController::reportReviewCleanupFailure()
{
    setStatus(tr("Acquisition Review Cleanup Failed"));
    callWindow("showMessage",
               {tr("CLEANUP ERROR"),
                tr("Acquisition review files could not be cleaned up. Please close the "
                   "application and try again.")});
}
