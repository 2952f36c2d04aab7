#include "socialmetadata/socialpostmetadata.h"

#include <QSet>

void SocialPostMetadata::addFieldCandidate(QJsonObject *candidates, const QString &field,
                                           const QJsonObject &candidate)
{
    if (candidate.isEmpty())
        return;
    QJsonArray list = candidates->value(field).toArray();
    for (int i = 0; i < list.size(); ++i) {
        QJsonObject existing = list.at(i).toObject();
        if (!sameCandidate(existing, candidate))
            continue;
        QJsonArray provenance = existing.value(QStringLiteral("provenance")).toArray();
        appendNewProvenance(&provenance, candidate.value(QStringLiteral("provenance")).toArray());
        existing.insert(QStringLiteral("provenance"), provenance);
        list.replace(i, existing);
        candidates->insert(field, list);
        return;
    }
    list.append(candidate);
    candidates->insert(field, list);
}

bool SocialPostMetadata::sameCandidate(const QJsonObject &a, const QJsonObject &b)
{
    // A key missing on both sides reads as undefined on both and so compares equal.
    for (const char *key : {"value", "rawValue", "unit", "status"}) {
        if (a.value(QLatin1String(key)) != b.value(QLatin1String(key)))
            return false;
    }
    return true;
}

void SocialPostMetadata::appendNewProvenance(QJsonArray *target, const QJsonArray &source)
{
    for (const QJsonValue &entry : source) {
        if (!target->contains(entry))
            target->append(entry);
    }
}

void SocialPostMetadata::addUrlCandidate(QJsonObject *candidates, const QJsonObject &provenance,
                                         const QString &field, const QJsonValue &value)
{
    if (!value.isString() || value.toString().isEmpty())
        return;
    addFieldCandidate(candidates, field,
                      QJsonObject{{"status", "found"},
                                  {"value", value},
                                  {"provenance", QJsonArray{provenance}}});
}

QJsonObject SocialPostMetadata::resolveField(const QJsonArray &candidates)
{
    QJsonObject entry{{"status", "not_found"}, {"value", QString()}};
    QJsonArray provenance;
    QSet<QJsonValue> seen; // the union stays linear in the number of entries
    QSet<QString> values;
    bool unresolved = false;
    for (const QJsonValue &item : candidates) {
        const QJsonObject candidate = item.toObject();
        if (candidate.value(QStringLiteral("status")).toString() == QLatin1String("found")) {
            values.insert(candidate.value(QStringLiteral("value")).toString());
        } else {
            unresolved = true;
        }
        for (const QJsonValue &source : candidate.value(QStringLiteral("provenance")).toArray()) {
            if (!seen.contains(source)) {
                seen.insert(source);
                provenance.append(source);
            }
        }
    }
    entry.insert(QStringLiteral("provenance"), provenance);
    if (candidates.isEmpty())
        return entry;
    entry.insert(QStringLiteral("candidates"), candidates);
    if (values.size() > 1 || (values.size() == 1 && unresolved)) {
        entry.insert(QStringLiteral("status"), QStringLiteral("conflict"));
    } else if (values.isEmpty()) {
        entry.insert(QStringLiteral("status"), QStringLiteral("unresolved"));
    } else {
        entry.insert(QStringLiteral("status"), QStringLiteral("found"));
        entry.insert(QStringLiteral("value"), *values.constBegin());
        if (candidates.size() == 1)
            copyTimeDetails(candidates.first().toObject(), &entry);
    }
    return entry;
}

void SocialPostMetadata::copyTimeDetails(const QJsonObject &candidate, QJsonObject *entry)
{
    for (const char *key : {"rawValue", "unit", "precision", "fractionalDigits", "utc"}) {
        const QString name = QLatin1String(key);
        if (candidate.contains(name))
            entry->insert(name, candidate.value(name));
    }
}
