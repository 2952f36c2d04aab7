/*
 * Walks one parsed JSON value depth first and tries the state's adapters at each object it
 * reaches, recording a match and reading fields and collections where one holds. One path array is
 * lengthened and shortened along the walk, so at any moment it names the place of the value being
 * scanned. An adapter must pass its location, guard, profile and identity tests, in that order,
 * before the match is counted. Candidates, match records and limit flags gather in the shared
 * extraction state, whose abort flag unwinds the whole recursion.
 */
#include "socialmetadata/socialpostmetadata.h"

namespace {

const QString ProfileText = QStringLiteral("profile");

const QJsonArray &itemListLocation()
{
    static const QJsonArray location{QLatin1String("itemList"), QLatin1String("*")};
    return location;
}

// True only for a single location equal to the item list pattern; an adapter that lists a second
// location is not held to the string id test in tryAdapter.
bool isItemListLocation(const QJsonArray &locations)
{
    return locations.size() == 1 && locations.at(0).toArray() == itemListLocation();
}

} // namespace

void SocialPostMetadata::scanAdapters(const QJsonValue &value, const QJsonArray &path,
                                      int scriptIndex, const QJsonObject &descriptor,
                                      ExtractionState *state)
{
    // The walk changes its path in place, so it gets a copy and the caller's path stays as it was.
    QJsonArray walked = path;
    scanValue(value, &walked, scriptIndex, descriptor, state);
}

void SocialPostMetadata::scanValue(const QJsonValue &value, QJsonArray *path, int scriptIndex,
                                   const QJsonObject &descriptor, ExtractionState *state)
{
    if (state->abortFlag)
        return;
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (const QJsonValue &adapter : std::as_const(state->adapterList)) {
            tryAdapter(object, *path, adapter.toObject(), scriptIndex, descriptor, state);
            if (state->abortFlag)
                return;
        }
        // Members are walked even when an adapter matched the object itself, so a nested object
        // can give a further match.
        for (auto member = object.constBegin(); member != object.constEnd(); ++member) {
            const QString key = member.key();
            if (!isScannableKey(key)) {
                // The whole subtree under a refused key is left out; its sibling members are still
                // scanned.
                state->skippedKeyFlag = true;
                continue;
            }
            scanChild(member.value(), key, path, scriptIndex, descriptor, state);
            if (state->abortFlag)
                return;
        }
    } else if (value.isArray()) {
        const QJsonArray array = value.toArray();
        for (qsizetype index = 0; index < array.size(); ++index) {
            // The index enters the path as a number while member keys enter as strings, which lets
            // locationPatternMatches tell elements from members.
            scanChild(array.at(index), index, path, scriptIndex, descriptor, state);
            if (state->abortFlag)
                return;
        }
    }
}

void SocialPostMetadata::scanChild(const QJsonValue &child, const QJsonValue &step,
                                   QJsonArray *path, int scriptIndex,
                                   const QJsonObject &descriptor, ExtractionState *state)
{
    // Strings, numbers, booleans and null end the walk: no path is made for them.
    if (!child.isObject() && !child.isArray())
        return;
    // One path for the whole walk, one step longer while a child is scanned;
    // records that keep it share it until the next change copies it.
    path->append(step);
    scanValue(child, path, scriptIndex, descriptor, state);
    // Reached after an abort too, since scanValue simply returns; each append is thus undone and
    // siblings start from the parent's path.
    path->removeLast();
}

void SocialPostMetadata::tryAdapter(const QJsonObject &object, const QJsonArray &path,
                                    const QJsonObject &adapter, int scriptIndex,
                                    const QJsonObject &descriptor, ExtractionState *state)
{
    const QJsonObject &target = state->documentTarget;
    if (!adapterApplies(path, adapter, target))
        return;
    for (const QJsonValue &guard : adapter.value(QLatin1String("guards")).toArray()) {
        if (!guardHolds(object, guard.toObject()))
            return;
    }
    if (adapter.value(QLatin1String("targetType")) == ProfileText
        && !profileUserMatchesTarget(object, target))
        return;
    // On item list elements a numeric or absent id rules the match out before identities are read.
    if (isItemListLocation(adapter.value(QLatin1String("locations")).toArray())
        && !object.value(QLatin1String("id")).isString())
        return;
    // Guards must all hold, but one identity that holds is enough; an adapter without identities
    // never matches.
    const QJsonArray identityPaths = heldIdentityPaths(object, path, adapter, target);
    if (identityPaths.isEmpty())
        return;
    // The 256th match is still recorded; the 257th raises the abort flag and leaves no record.
    if (++state->matchCount > m_maximumMatches) {
        state->abortFlag = true;
        return;
    }
    const QString name = adapter.value(QLatin1String("name")).toString();
    // A negative index is raised to 0 before the cast, as -1 would otherwise become a huge
    // unsigned number.
    QJsonObject record = pageProvenance(state->snapshot,
                                        static_cast<unsigned int>(qMax(scriptIndex, 0)),
                                        descriptor, name, path);
    record.insert(QLatin1String("identityPaths"), identityPaths);
    state->matchList.append(record);
    evaluateFieldRules(object, path, adapter.value(QLatin1String("fields")).toArray(),
                       scriptIndex, descriptor, name, &state->fieldCandidates, state, true);
    if (state->abortFlag)
        return;
    evaluateCollections(object, path, adapter, scriptIndex, descriptor, state);
}

bool SocialPostMetadata::adapterApplies(const QJsonArray &path, const QJsonObject &adapter,
                                        const QJsonObject &target)
{
    const bool profileDocument = target.value(QLatin1String("status")) == ProfileText;
    const bool profileAdapter = adapter.value(QLatin1String("targetType")) == ProfileText;
    if (profileDocument != profileAdapter
        || adapter.value(QLatin1String("platform")) != target.value(QLatin1String("platform")))
        return false;
    const QJsonArray locations = adapter.value(QLatin1String("locations")).toArray();
    // Profile locations must equal the whole path: ["user"] accepts the path ["user"] but not
    // ["data", "user"]. With no locations a profile adapter never applies, whereas a post adapter
    // then applies at any path.
    if (profileDocument)
        return locations.contains(path);
    if (locations.isEmpty())
        return true;
    for (const QJsonValue &location : locations) {
        if (locationPatternMatches(path, location.toArray()))
            return true;
    }
    return false;
}

bool SocialPostMetadata::locationPatternMatches(const QJsonArray &path,
                                                const QJsonArray &pattern)
{
    // The pattern is a suffix of the path, "*" standing for any one step; the
    // item list's "*" stands for its elements only, not for an object's members.
    const qsizetype offset = path.size() - pattern.size();
    if (offset < 0)
        return false;
    // The offset test has already ensured at least two steps, so last() has an element to read.
    // The path ["data", "itemList", 3] passes with offset 1, while ["itemList", "x"] is refused
    // because its last step is a key.
    if (pattern == itemListLocation() && !path.last().isDouble())
        return false;
    for (qsizetype index = 0; index < pattern.size(); ++index) {
        const QJsonValue step = pattern.at(index);
        if (step != QLatin1String("*") && step != path.at(offset + index))
            return false;
    }
    return true;
}

QJsonArray SocialPostMetadata::heldIdentityPaths(const QJsonObject &object,
                                                 const QJsonArray &path,
                                                 const QJsonObject &adapter,
                                                 const QJsonObject &target)
{
    QJsonArray paths;
    for (const QJsonValue &value : adapter.value(QLatin1String("identities")).toArray()) {
        const QJsonObject identity = value.toObject();
        // The object's path is put in front, so the recorded path leads to the identity from where
        // the walk's path starts, not from the object.
        if (identityHolds(object, identity, target))
            paths.append(concatenatedPath(path, identity.value(QLatin1String("path")).toArray()));
    }
    return paths;
}

bool SocialPostMetadata::isScannableKey(const QString &key)
{
    // A key of exactly 256 UTF-16 units still passes, and so does an empty one.
    if (key.size() > m_maximumScannedKeyLength)
        return false;
    for (const QChar character : key) {
        if (character.unicode() < 0x20 || character.unicode() == 0x7F)
            return false;
    }
    return true;
}
