// The page facts a host sets on XAPTRuleEngine, merged into every context
// before any rule sees it.
#include "rules/xaptruleengine.h"

#include <QMutexLocker>

QJsonObject XAPTRuleEngine::pageContext() const
{
    const QMutexLocker locker(&m_pageContextMutex);
    return m_pageContext;
}

void XAPTRuleEngine::setPageContext(const QJsonObject &context)
{
    QJsonObject replaced = context;
    {
        const QMutexLocker locker(&m_pageContextMutex);
        m_pageContext.swap(replaced);
    }
    // The old object is released here, after the lock.
}

QJsonObject XAPTRuleEngine::contextWithPageContext(const QJsonObject &context) const
{
    const QJsonObject page = pageContext();
    if (page.isEmpty())
        return context;
    QJsonObject merged = context;
    for (auto member = page.constBegin(); member != page.constEnd(); ++member) {
        // The event's own facts win over the page's.
        if (!merged.contains(member.key()))
            merged.insert(member.key(), member.value());
    }
    merged.insert(QLatin1String("page_context"), page);
    return merged;
}
