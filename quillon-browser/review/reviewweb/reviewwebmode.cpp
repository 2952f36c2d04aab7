/*
 * Ties a URL policy and a network access factory to one QML engine through a child object, which
 * owns the factory and is also the mark that of() looks for.
 */
#include "review/reviewweb/reviewwebmode.h"

#include "review/reviewweb/reviewnetworkaccessfactory.h"
#include "review/reviewweb/reviewwebprofile.h"

#include <QQmlEngine>

ReviewWebMode::ReviewWebMode(QQmlEngine *engine, const ReviewUrlPolicy &policy)
    : QObject(engine)
    , m_policy(policy)
    , m_networkAccess(std::make_unique<ReviewNetworkAccessFactory>())
{
    engine->setNetworkAccessManagerFactory(m_networkAccess.get());
}

ReviewWebMode::~ReviewWebMode() = default;

void ReviewWebMode::install(QQmlEngine *engine, const ReviewUrlPolicy &policy)
{
    if (!engine)
        return;
    ReviewWebProfile::registerQmlType();
    if (auto *mode = const_cast<ReviewWebMode *>(of(engine))) {
        // Changed in place, so the engine keeps its factory and never gets a second child of this
        // type.
        mode->m_policy = policy;
        return;
    }
    // The engine, as the QObject parent, deletes it.
    new ReviewWebMode(engine, policy);
}

const ReviewWebMode *ReviewWebMode::of(const QQmlEngine *engine)
{
    return engine ? engine->findChild<ReviewWebMode *>(QString(), Qt::FindDirectChildrenOnly)
                  : nullptr;
}

const ReviewUrlPolicy &ReviewWebMode::policy() const
{
    return m_policy;
}
