#include "workspace/trelkdatabase.h"

#include "workspace/target.h"

#include <QDebug>

// The investigation targets, which resources name.

QVariantList TrelkDatabase::loadTargets(QObject *parent)
{
    QSqlQuery query = createQuery(m_tableTarget);
    QVariantList targets;
    while (query.next()) {
        auto *target = new Target(parent);
        target->setId(query.value(m_fieldUid).toString());
        target->setName(query.value(m_fieldName).toString());
        target->setValue(query.value(m_fieldPath).toString());
        target->setSuffix(query.value(m_fieldSuffix).toString());
        // Its database is named after the stored identifier.
        target->init();
        targets.append(QVariant::fromValue(target));
    }
    return targets;
}

void TrelkDatabase::updateTarget(const Target *target)
{
    if (!target) {
        qWarning() << "TrelkDatabase::updateTarget without a target";
        return;
    }
    QSqlQuery query =
        preparedStore(m_tableTarget, target->id(), {m_fieldName, m_fieldPath, m_fieldSuffix});
    query.bindValue(QLatin1Char(':') + m_fieldName, target->name());
    query.bindValue(QLatin1Char(':') + m_fieldPath, target->value());
    query.bindValue(QLatin1Char(':') + m_fieldSuffix, target->suffix());
    exec(query);
}
