#include "socialmetadata/socialpostmetadata.h"

namespace {

const QString ProfileStatus = QStringLiteral("profile");

QString targetPlatform(const QJsonObject &target)
{
    return target.value(QLatin1String("platform")).toString();
}

bool isProfileTarget(const QJsonObject &target)
{
    return target.value(QLatin1String("status")).toString() == ProfileStatus;
}

} // namespace

void SocialPostMetadata::evaluateFieldRules(const QJsonObject &object,
                                            const QJsonArray &objectPath,
                                            const QJsonArray &fieldRules, int scriptIndex,
                                            const QJsonObject &descriptor,
                                            const QString &adapterName, QJsonObject *candidates,
                                            ExtractionState *state, bool adapterFields)
{
    for (const QJsonValue &rule : fieldRules) {
        evaluateFieldRule(object, objectPath, rule.toObject(), scriptIndex, descriptor,
                          adapterName, candidates, state, adapterFields);
        if (state->abortFlag)
            return;
    }
}

void SocialPostMetadata::evaluateFieldRule(const QJsonObject &object,
                                           const QJsonArray &objectPath,
                                           const QJsonObject &rule, int scriptIndex,
                                           const QJsonObject &descriptor,
                                           const QString &adapterName, QJsonObject *candidates,
                                           ExtractionState *state, bool adapterFields)
{
    const QString name = rule.value(QLatin1String("name")).toString();
    const QJsonArray rulePath = rule.value(QLatin1String("path")).toArray();
    const bool profile = isProfileTarget(state->documentTarget);
    // Rules that cannot apply are left before any path is resolved.
    if (adapterFields && isMediaField(name))
        return;
    if (profile && !profileDetailsOwnedBy(object, rulePath))
        return;
    const QString platform = targetPlatform(state->documentTarget);
    const bool suppressed = fallbackSuppressed(object, rule, platform);
    const bool evidence = adapterFields
                          && rule.value(QLatin1String("format")).toString()
                                 == QLatin1String("instagramMediaId");
    const unsigned int sourceIndex = static_cast<unsigned int>(qMax(scriptIndex, 0));
    for (const PathValue &found : expandPath(object, rulePath, &state->pathLimitFlag)) {
        const QJsonObject provenance = pageProvenance(state->snapshot, sourceIndex, descriptor,
                                                      adapterName,
                                                      concatenatedPath(objectPath, found.path));
        if (evidence && !addIdentityEvidence(found.value, provenance, state)) {
            state->abortFlag = true;
            return;
        }
        if (suppressed)
            continue;
        QJsonObject candidate = typedCandidate(found.value, rule, provenance, platform);
        if (candidate.isEmpty())
            continue;
        if (profile && name == QLatin1String("username"))
            candidate.insert(QLatin1String("value"),
                             candidate.value(QLatin1String("value")).toString().toLower());
        if (++state->fieldCandidateCount > m_maximumFieldCandidates) {
            state->abortFlag = true;
            return;
        }
        addFieldCandidate(candidates, name, candidate);
    }
}

bool SocialPostMetadata::fallbackSuppressed(const QJsonObject &object, const QJsonObject &rule,
                                            const QString &platform)
{
    const QJsonValue fallbackPath = rule.value(QLatin1String("fallbackUnless"));
    if (fallbackPath.isUndefined())
        return false;
    // Only the format decides here: under the rule's own name a publication time
    // would turn any text into an (unresolved) candidate.
    const QJsonObject numericRule{{QLatin1String("format"), QLatin1String("numericId")}};
    return !typedCandidate(valueAtPath(object, fallbackPath.toArray()), numericRule,
                           QJsonObject(), platform)
                .isEmpty();
}

bool SocialPostMetadata::addIdentityEvidence(const QJsonValue &value,
                                             const QJsonObject &provenance,
                                             ExtractionState *state)
{
    const QString text = scalarText(value);
    if (text.isEmpty() || text.size() > 4096)
        return true;
    QJsonObject entry{{QLatin1String("kind"), QLatin1String("instagram_id")},
                      {QLatin1String("rawValue"), text},
                      {QLatin1String("provenance"), QJsonArray{provenance}}};
    if (text.contains(QLatin1Char('_')))
        entry.insert(QLatin1String("interpretation"),
                     QLatin1String("composite_not_numeric_media_id"));
    if (state->identityEvidence.contains(entry))
        return true;
    if (state->identityEvidence.size() >= m_maximumIdentityEvidence)
        return false;
    state->identityEvidence.append(entry);
    return true;
}

void SocialPostMetadata::evaluateCollections(const QJsonObject &object,
                                             const QJsonArray &objectPath,
                                             const QJsonObject &adapter, int scriptIndex,
                                             const QJsonObject &descriptor,
                                             ExtractionState *state)
{
    const QString adapterName = adapter.value(QLatin1String("name")).toString();
    const bool profile = isProfileTarget(state->documentTarget);
    for (const QJsonValue &value : adapter.value(QLatin1String("collections")).toArray()) {
        const QJsonObject collection = value.toObject();
        if (collection.value(QLatin1String("name")).toString() == QLatin1String("media"))
            continue;
        if (profile
            && !profileDetailsOwnedBy(object,
                                      collection.value(QLatin1String("path")).toArray()))
            continue;
        evaluateCollection(object, objectPath, collection, adapterName, scriptIndex,
                           descriptor, state);
        if (state->abortFlag)
            return;
    }
}

void SocialPostMetadata::evaluateCollection(const QJsonObject &object,
                                            const QJsonArray &objectPath,
                                            const QJsonObject &collection,
                                            const QString &adapterName, int scriptIndex,
                                            const QJsonObject &descriptor,
                                            ExtractionState *state)
{
    const QString name = collection.value(QLatin1String("name")).toString();
    const QJsonArray identityPath = collection.value(QLatin1String("identityPath")).toArray();
    const QJsonArray itemRules = collection.value(QLatin1String("fields")).toArray();
    const QString platform = targetPlatform(state->documentTarget);
    QJsonArray items = state->collections.value(name).toArray();
    const QJsonArray path = collection.value(QLatin1String("path")).toArray();
    for (const PathValue &found : expandPath(object, path, &state->pathLimitFlag)) {
        if (!found.value.isObject())
            continue;
        const QJsonObject item = found.value.toObject();
        const QString identity = collectionItemIdentity(item, identityPath, platform);
        if (identity.isEmpty())
            continue;
        qsizetype index = 0;
        while (index < items.size()
               && items.at(index).toObject().value(QLatin1String("identity")).toString()
                      != identity)
            ++index;
        if (index == items.size() && items.size() >= m_maximumCollectionItems) {
            state->collectionLimitFlag = true;
            state->collectionOmissions.insert(name,
                                             state->collectionOmissions.value(name).toInt() + 1);
            continue;
        }
        QJsonObject fields = index < items.size()
                                 ? items.at(index).toObject().value(QLatin1String("fields"))
                                       .toObject()
                                 : QJsonObject();
        evaluateFieldRules(item, concatenatedPath(objectPath, found.path), itemRules,
                           scriptIndex, descriptor, adapterName, &fields, state, false);
        if (state->abortFlag)
            return;
        const QJsonObject stored{{QLatin1String("identity"), identity},
                                 {QLatin1String("fields"), fields}};
        if (index < items.size())
            items.replace(index, stored);
        else
            items.append(stored);
    }
    state->collections.insert(name, items);
}

QString SocialPostMetadata::collectionItemIdentity(const QJsonObject &item,
                                                   const QJsonArray &identityPath,
                                                   const QString &platform)
{
    const QJsonObject identityRule{{QLatin1String("format"), QLatin1String("stringId")}};
    return typedCandidate(valueAtPath(item, identityPath), identityRule, QJsonObject(),
                          platform)
        .value(QLatin1String("value"))
        .toString();
}

bool SocialPostMetadata::profileDetailsOwnedBy(const QJsonObject &object,
                                               const QJsonArray &rulePath)
{
    if (rulePath.size() < 2 || rulePath.at(0) != QLatin1String("header_top_row")
        || rulePath.at(1) != QLatin1String("profile_user"))
        return true;
    const QJsonValue owner = valueAtPath(
        object, QJsonArray{QLatin1String("header_top_row"), QLatin1String("profile_user"),
                           QLatin1String("id")});
    return owner.isString() && owner == object.value(QLatin1String("id"));
}

QJsonArray SocialPostMetadata::concatenatedPath(const QJsonArray &head, const QJsonArray &tail)
{
    QJsonArray path = head;
    for (const QJsonValue &step : tail)
        path.append(step);
    return path;
}
