/*
 * Collects SQL conditions and their bound values side by side, so one filter yields both the WHERE
 * text and the bindings that go with it.
 */
#include "review/models/reviewfilter.h"

ReviewFilter::ReviewFilter(const QString &recordCondition)
    : m_parts{recordCondition}
{
}

ReviewFilter &ReviewFilter::where(const QString &value, const QString &condition,
                                  const QString &placeholder)
{
    if (value.isEmpty())
        return *this;
    // A condition without a placeholder is still added; value then only decides whether it
    // applies.
    m_parts.append(condition);
    if (!placeholder.isEmpty())
        m_bindings.append({placeholder, value});
    return *this;
}

QString ReviewFilter::condition() const
{
    return m_parts.join(QStringLiteral(" AND "));
}

ReviewBindings ReviewFilter::bindings() const
{
    return m_bindings;
}
