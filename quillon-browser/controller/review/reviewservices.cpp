/*
 * Builds the services of a review session and lets their dialogs be replaced; the export gets a
 * lambda, not a reference to one dialogs object, so a replacement reaches its next question.
 */
#include "controller/review/reviewservices.h"

#include "controller/review/widgetreviewdialogs.h"

ReviewServices::ReviewServices(QSharedPointer<Storage> storage,
                               const BrowserNeighbours &neighbours)
    : m_dialogs(std::make_unique<WidgetReviewDialogs>())
    , m_review(std::move(storage), neighbours)
    , m_secureExport([this]() -> ReviewDialogs & { return *m_dialogs; })
{
}

ReviewServices::~ReviewServices() = default;

void ReviewServices::setDialogs(std::unique_ptr<ReviewDialogs> dialogs)
{
    if (dialogs)
        m_dialogs = std::move(dialogs);
}
