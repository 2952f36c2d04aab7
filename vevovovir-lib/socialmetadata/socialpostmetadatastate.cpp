// What the adapter scan and the field extraction share on a segment's JSON:
// paths, the guard and identity tests and the provenance of page values.
#include "socialmetadata/socialpostmetadata.h"

#include <cmath>

namespace {

// Compared as a whole JSON string, so in expandPath a step "*" means every array element and can't
// name a member called "*".
const QString Wildcard = QStringLiteral("*");
// Elements that one rule path may take through its wildcards, in all.
constexpr int MaximumWildcardElements = 128;
// Longer script ids are left out of the provenance entry whole. They are not cut, since a
// shortened id could no longer be matched to its script.
constexpr qsizetype MaximumScriptIdLength = 256;
constexpr qsizetype MaximumCapturedIdLength = 512;

// Works on a copy, so that several matches branching off the same parent each keep their own path.
QJsonArray extended(const QJsonArray &path, const QJsonValue &step)
{
    QJsonArray longer = path;
    longer.append(step);
    return longer;
}

} // namespace

// A string step reads an object member and a numeric step an array element. Any other pairing
// gives undefined, so the string "0" doesn't index an array. A member that exists with the value
// null comes back as null, which callers can tell apart from a missing one.
QJsonValue SocialPostMetadata::valueAtStep(const QJsonValue &value, const QJsonValue &step)
{
    if (step.isString()) {
        return value.isObject() ? value.toObject().value(step.toString())
                                : QJsonValue(QJsonValue::Undefined);
    }
    if (!step.isDouble() || !value.isArray())
        return QJsonValue(QJsonValue::Undefined);
    const double index = step.toDouble();
    const QJsonArray array = value.toArray();
    // Tested on the double before the cast, so that the cast only sees a whole number in range.
    // For an array of 3, the step 2 passes, while 3, -1 and 1.5 give undefined.
    if (index < 0 || index >= double(array.size()) || std::floor(index) != index)
        return QJsonValue(QJsonValue::Undefined);
    return array.at(qsizetype(index));
}

// Follows one concrete path, and an empty path returns the value itself. Wildcards are not
// expanded here: "*" would be looked up as a plain member name.
QJsonValue SocialPostMetadata::valueAtPath(const QJsonValue &value, const QJsonArray &path)
{
    QJsonValue current = value;
    for (const QJsonValue &step : path) {
        current = valueAtStep(current, step);
        if (current.isUndefined())
            break;
    }
    return current;
}

// Walks the rule path level by level, keeping every value reached so far with its concrete path,
// in document order. The path ["a", "*", "b"] on {"a": [{"b": 1}, {}, {"b": 2}]} gives 1 at ["a",
// 0, "b"] and 2 at ["a", 2, "b"]. The flag is only ever set to true, so the caller has to
// initialize it and can share it between calls.
SocialPostMetadata::PathValueList SocialPostMetadata::expandPath(const QJsonValue &value,
                                                                 const QJsonArray &rulePath,
                                                                 bool *pathLimitFlag)
{
    PathValueList current{PathValue{value, QJsonArray()}};
    // Counted over the whole call and not per wildcard: if the first one takes 100 elements, 28
    // remain for the second. Elements that a later step drops still count.
    int wildcardElements = 0;
    for (const QJsonValue &step : rulePath) {
        const bool wildcard = step == QJsonValue(Wildcard);
        PathValueList next;
        for (const PathValue &pair : current) {
            if (!wildcard) {
                const QJsonValue reached = valueAtStep(pair.value, step);
                if (!reached.isUndefined())
                    next.append(PathValue{reached, extended(pair.path, step)});
                continue;
            }
            // toArray gives an empty array for anything else, so a wildcard over an object or a
            // scalar drops that branch without an error.
            const QJsonArray elements = pair.value.toArray();
            for (qsizetype index = 0; index < elements.size(); ++index) {
                // Tested before an element is taken, so exactly 128 elements leave the flag alone
                // and the 129th raises it. What was gathered up to then still goes through the
                // remaining steps, so a limited result is partial and not empty.
                if (wildcardElements == MaximumWildcardElements) {
                    *pathLimitFlag = true;
                    break;
                }
                ++wildcardElements;
                next.append(PathValue{elements.at(index), extended(pair.path, int(index))});
            }
        }
        current = std::move(next);
        if (current.isEmpty())
            break;
    }
    return current;
}

// Tests one condition on the object. Any op other than "object" and "equals" is handled as a list
// of allowed values.
bool SocialPostMetadata::guardHolds(const QJsonObject &object, const QJsonObject &guard)
{
    const QJsonValue value = valueAtPath(object, guard.value(QLatin1String("path")).toArray());
    const QString op = guard.value(QLatin1String("op")).toString();
    if (op == QLatin1String("object"))
        return value.isObject();
    // The undefined test is needed because a guard without a "value" also reads as undefined, and
    // the two would compare equal.
    if (op == QLatin1String("equals"))
        return !value.isUndefined() && value == guard.value(QLatin1String("value"));
    const QJsonArray allowed = guard.value(QLatin1String("value")).toArray();
    if (!value.isArray())
        return allowed.contains(value);
    // For an array, one shared element is enough: ["A", "B"] passes when the list holds "B". An
    // empty array never passes.
    for (const QJsonValue &element : value.toArray()) {
        if (allowed.contains(element))
            return true;
    }
    return false;
}

// The target's status picks the set of rules. Any status but "profile" is compared as a post.
bool SocialPostMetadata::identityHolds(const QJsonObject &object, const QJsonObject &identity,
                                       const QJsonObject &target)
{
    const QJsonValue value = valueAtPath(object, identity.value(QLatin1String("path")).toArray());
    const QString kind = identity.value(QLatin1String("kind")).toString();
    if (target.value(QLatin1String("status")).toString() == QLatin1String("profile"))
        return profileIdentityHolds(value, kind, target);
    return postIdentityHolds(value, kind, target);
}

bool SocialPostMetadata::postIdentityHolds(const QJsonValue &value, const QString &kind,
                                           const QJsonObject &target)
{
    // The page's link is classified like the target's own, so differences in the query or fragment
    // that normalization removes don't prevent a match.
    if (kind == QLatin1String("permalink"))
        return value.isString() && sameTarget(classifyUrl(value.toString()), target);
    // Every kind other than "shortcode" falls back to the id.
    const QString expected =
        target.value(kind == QLatin1String("shortcode") ? QLatin1String("shortcode")
                                                         : QLatin1String("id"))
            .toString();
    // A target lacking the key gives an empty text, which must not count as equal to an empty page
    // value.
    return !expected.isEmpty() && scalarText(value) == expected;
}

// Only strings are accepted, so a numeric id in the JSON doesn't match here, and an unknown kind
// fails instead of falling back as it does for posts.
bool SocialPostMetadata::profileIdentityHolds(const QJsonValue &value, const QString &kind,
                                              const QJsonObject &target)
{
    if (!value.isString())
        return false;
    if (kind == QLatin1String("profileUrl"))
        return sameTarget(classifyUrl(value.toString()), target);
    if (kind == QLatin1String("profileId"))
        return target.contains(QLatin1String("id")) && value == target.value(QLatin1String("id"));
    // Letter case is ignored because classification stores profile names in lower case, while the
    // page may show them as the user wrote them.
    if (kind == QLatin1String("username")) {
        const QJsonValue username = target.value(QLatin1String("username"));
        return username.isString()
            && value.toString().compare(username.toString(), Qt::CaseInsensitive) == 0;
    }
    return false;
}

// Records where a page value came from. Kind, script index, adapter and path are always present;
// the other fields are added only when usable, so a reader has to expect them to be absent.
QJsonObject SocialPostMetadata::pageProvenance(const QJsonObject &snapshot,
                                               unsigned int scriptIndex,
                                               const QJsonObject &descriptor,
                                               const QString &adapter, const QJsonArray &path)
{
    const bool captured = descriptor.value(QLatin1String("sourceKind")).toString()
        == QLatin1String("captured_response");
    QJsonObject entry{
        {QLatin1String("kind"), captured ? QLatin1String("captured_response_json")
                                         : QLatin1String("script_json")},
        {QLatin1String("scriptIndex"), qint64(scriptIndex)},
        {QLatin1String("adapter"), adapter},
        {QLatin1String("jsonPath"), path},
    };
    const QString scriptId = descriptor.value(QLatin1String("id")).toString();
    // The ternary picks the cap by source: an id of 300 characters is kept for a captured response
    // and omitted for a script.
    if (!scriptId.isEmpty()
        && scriptId.size() <= (captured ? MaximumCapturedIdLength : MaximumScriptIdLength)) {
        entry.insert(QLatin1String("scriptId"), scriptId);
    }
    const QString snapshotFile = safeRelativeName(snapshot.value(QLatin1String("snapshotFile")));
    if (!snapshotFile.isEmpty())
        entry.insert(QLatin1String("snapshotFile"), snapshotFile);
    // Copied with their JSON type unchanged, and tested by presence so that an index or offset of
    // 0 is kept.
    for (const QLatin1String key : {QLatin1String("segmentIndex"),
                                    QLatin1String("segmentByteOffset")}) {
        if (descriptor.contains(key))
            entry.insert(key, descriptor.value(key));
    }
    // The remaining fields describe a captured response and must not appear on script entries.
    if (!captured)
        return entry;
    entry.insert(QLatin1String("sourceKind"), QLatin1String("captured_response"));
    const QString sourceUrl = capturedSourceUrl(descriptor.value(QLatin1String("sourceUrl")));
    if (!sourceUrl.isEmpty())
        entry.insert(QLatin1String("sourceUrl"), sourceUrl);
    const QString capturedAt =
        normalizeIsoUtc(descriptor.value(QLatin1String("capturedAtUtc")).toString());
    if (!capturedAt.isEmpty())
        entry.insert(QLatin1String("capturedAtUtc"), capturedAt);
    return entry;
}
