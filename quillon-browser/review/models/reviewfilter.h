#pragma once

#include "review/models/reviewartifactconnection.h"

#include <QString>
#include <QStringList>

// The condition a review model's filtered count and page statements share, with the values
// its placeholders take: the record type's own condition, then each filter that is set, in
// the order they are added.
class ReviewFilter
{
public:
    explicit ReviewFilter(const QString &recordCondition);

    // Adds the condition when value is set; its placeholder, if it has one, takes value.
    ReviewFilter &where(const QString &value, const QString &condition,
                        const QString &placeholder = QString());
    QString condition() const;
    ReviewBindings bindings() const;

private:
    QStringList m_parts;
    ReviewBindings m_bindings;
};
