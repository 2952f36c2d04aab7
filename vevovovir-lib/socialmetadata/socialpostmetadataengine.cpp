#include "socialmetadata/socialpostmetadata.h"

#include <QJsonDocument>
#include <QJsonParseError>

#include <algorithm>

namespace {

const QString ProfileText = QStringLiteral("profile");
const QString DirectText = QStringLiteral("direct");

QString text(const QJsonObject &object, const char *key)
{
    return object.value(QLatin1String(key)).toString();
}

} // namespace

QJsonObject SocialPostMetadata::extractSnapshot(const QJsonObject &rules,
                                                const QByteArray &snapshot)
{
    QString code;
    QJsonParseError error;
    QJsonDocument parsed;
    if (snapshot.size() > MaximumSnapshotBytes) {
        code = QStringLiteral("snapshot_too_large");
    } else if (!jsonNestingWithin(snapshot, MaximumDepth)) {
        code = QStringLiteral("snapshot_too_deep");
    } else {
        parsed = QJsonDocument::fromJson(snapshot, &error);
        if (error.error != QJsonParseError::NoError || !parsed.isObject())
            code = QStringLiteral("snapshot_malformed");
    }
    if (code.isEmpty())
        return extract(rules, parsed.object());
    QJsonObject document = emptyDocument(QStringLiteral("invalid_snapshot"), false);
    QJsonArray diagnostics;
    appendDiagnostic(&diagnostics, code, -1);
    document.insert(QLatin1String("diagnostics"), diagnostics);
    return document;
}

QJsonObject SocialPostMetadata::extract(const QJsonObject &rules, const QJsonObject &snapshot)
{
    ExtractionCall call;
    const QString documentUrl = text(snapshot, "url");
    call.page = classifyUrl(documentUrl);
    call.profile = text(call.page, "status") == ProfileText;
    call.document = emptyDocument(QStringLiteral("invalid_rules"), call.profile);
    if (!isRulesObjectWithinLimits(rules) || !validateRulesDocument(rules))
        return endedDocument(&call, QStringLiteral("rules_invalid"));
    call.document.insert(QLatin1String("ruleVersion"), rules.value(QLatin1String("version")));
    call.document.insert(QLatin1String("status"), QLatin1String("invalid_snapshot"));
    const QString refusal = checkSnapshot(snapshot, &call.nodeBudget);
    if (!refusal.isEmpty())
        return endedDocument(&call, refusal);
    call.document.insert(QLatin1String("documentUrl"), normalizeUrl(documentUrl, true));
    const QString observedAt = normalizeIsoUtc(text(snapshot, "observedAtUtc"));
    call.document.insert(QLatin1String("observedAtUtc"), observedAt);
    if (observedAt.isEmpty())
        appendDiagnostic(&call.diagnostics, QStringLiteral("observed_time_not_exact"), -1);
    if (!chooseTarget(snapshot, &call))
        return endedDocument(&call, QString());
    setTarget(snapshot, &call);
    extractTarget(rules, snapshot, &call);
    return call.document;
}

void SocialPostMetadata::extractTarget(const QJsonObject &rules, const QJsonObject &snapshot,
                                       ExtractionCall *call)
{
    ExtractionState state;
    state.adapterList = applicableAdapters(rules.value(QLatin1String("adapters")).toArray(),
                                           call->target);
    state.documentTarget = call->target;
    state.snapshot = snapshot;
    addUrlCandidates(*call, &state);
    if (!intakeScripts(snapshot, text(call->target, "platform"), &call->diagnostics,
                       &call->segments, &call->nodeBudget))
        call->partial = true;
    scanSegments(call, &state);
    const QJsonValue dom = snapshot.value(QLatin1String("dom"));
    if (dom.isArray() && !dom.toArray().isEmpty())
        appendDiagnostic(&call->diagnostics, QStringLiteral("dom_fallback_not_enabled"), -1);
    reportStateFlags(state, call);
    // A post identifier read from page data always takes precedence; the URL's
    // is a fallback only, so that it never makes a conflict with the page.
    if (!call->profile
        && state.fieldCandidates.value(QLatin1String("postId")).toArray().isEmpty())
        addUrlCandidate(&state.fieldCandidates, call->urlProvenance, QStringLiteral("postId"),
                        call->target.value(QLatin1String("id")));
    finishDocument(state, call);
}

QJsonObject SocialPostMetadata::endedDocument(ExtractionCall *call, const QString &code)
{
    if (!code.isEmpty())
        appendDiagnostic(&call->diagnostics, code, -1);
    call->document.insert(QLatin1String("diagnostics"), call->diagnostics);
    return call->document;
}

bool SocialPostMetadata::chooseTarget(const QJsonObject &snapshot, ExtractionCall *call)
{
    call->target = call->page;
    call->targetSource = QStringLiteral("url");
    collectCanonicalCandidates(snapshot, call);
    const bool share = text(call->page, "status") == QLatin1String("share");
    if (share && !call->canonicalCandidates.isEmpty()) {
        // A share link names no post itself: the page's canonical URLs do, and
        // they must all name the same one.
        const QJsonObject first = call->canonicalCandidates.first().toObject();
        call->target = first.value(QLatin1String("target")).toObject();
        call->targetSource = text(first, "source");
        for (const QJsonValue &candidate : std::as_const(call->canonicalCandidates)) {
            const QJsonValue named = candidate.toObject().value(QLatin1String("target"));
            if (!sameTarget(call->target, named.toObject()))
                return endWithTargetConflict(call);
        }
    }
    const QString status = text(call->target, "status");
    if (status == DirectText || status == ProfileText)
        return true;
    call->document.insert(QLatin1String("status"), QLatin1String("unsupported"));
    setFromValue(&call->document, QStringLiteral("platform"),
                 call->page.value(QLatin1String("platform")));
    appendDiagnostic(&call->diagnostics, QStringLiteral("unsupported_document_url"), -1);
    return false;
}

bool SocialPostMetadata::endWithTargetConflict(ExtractionCall *call)
{
    call->document.insert(QLatin1String("status"), QLatin1String("conflict"));
    setFromValue(&call->document, QStringLiteral("platform"),
                 call->page.value(QLatin1String("platform")));
    call->document.insert(QLatin1String("targetCandidates"), call->canonicalCandidates);
    appendDiagnostic(&call->diagnostics, QStringLiteral("canonical_target_conflict"), -1);
    return false;
}

void SocialPostMetadata::collectCanonicalCandidates(const QJsonObject &snapshot,
                                                    ExtractionCall *call)
{
    for (const char *key : {"canonicalUrl", "ogUrl"})
        weighCanonicalUrl(QLatin1String(key), classifyUrl(text(snapshot, key)), call);
}

void SocialPostMetadata::weighCanonicalUrl(const QString &key, const QJsonObject &canonical,
                                           ExtractionCall *call)
{
    const QString status = text(canonical, "status");
    const bool samePlatform = call->page.value(QLatin1String("platform"))
                              == canonical.value(QLatin1String("platform"));
    if (call->profile) {
        if (status != ProfileText && status != DirectText)
            return;
        if (!samePlatform)
            appendDiagnostic(&call->diagnostics, QStringLiteral("canonical_platform_mismatch"), -1);
        else if (!sameTarget(call->page, canonical))
            appendDiagnostic(&call->diagnostics, QStringLiteral("canonical_target_conflict"), -1);
        return;
    }
    if (status != DirectText)
        return;
    if (!samePlatform) {
        appendDiagnostic(&call->diagnostics, QStringLiteral("canonical_platform_mismatch"), -1);
        return;
    }
    if (text(call->page, "status") == DirectText && !sameTarget(call->page, canonical))
        appendDiagnostic(&call->diagnostics, QStringLiteral("canonical_target_conflict"), -1);
    call->canonicalCandidates.append(
        QJsonObject{{QLatin1String("source"), key}, {QLatin1String("target"), canonical}});
}

void SocialPostMetadata::setTarget(const QJsonObject &snapshot, ExtractionCall *call)
{
    if (!call->canonicalCandidates.isEmpty())
        call->document.insert(QLatin1String("canonicalCandidates"), call->canonicalCandidates);
    const QJsonValue url = call->target.value(QLatin1String("url"));
    call->urlProvenance = QJsonObject{{QLatin1String("kind"), QLatin1String("url")},
                                      {QLatin1String("snapshotProperty"), call->targetSource},
                                      {QLatin1String("url"), url}};
    const QString snapshotFile = safeRelativeName(snapshot.value(QLatin1String("snapshotFile")));
    if (!snapshotFile.isEmpty())
        call->urlProvenance.insert(QLatin1String("snapshotFile"), snapshotFile);
    QJsonObject target{{QLatin1String("url"), url},
                       {QLatin1String("type"), call->target.value(QLatin1String("type"))},
                       {QLatin1String("source"), call->targetSource},
                       {QLatin1String("provenance"), QJsonArray{call->urlProvenance}}};
    QStringList keys{QStringLiteral("id"), QStringLiteral("shortcode")};
    if (call->profile)
        keys.append(QStringLiteral("username"));
    for (const QString &key : std::as_const(keys)) {
        if (call->target.contains(key))
            target.insert(key, call->target.value(key));
    }
    call->document.insert(QLatin1String("platform"), call->target.value(QLatin1String("platform")));
    call->document.insert(QLatin1String("target"), target);
}

QJsonArray SocialPostMetadata::applicableAdapters(const QJsonArray &adapters,
                                                  const QJsonObject &target)
{
    // The scan tests kind and platform again at every object; leaving the other
    // adapters out here only spares it that work.
    const bool profile = text(target, "status") == ProfileText;
    QJsonArray applicable;
    for (const QJsonValue &value : adapters) {
        const QJsonObject adapter = value.toObject();
        if ((text(adapter, "targetType") == ProfileText) == profile
            && adapter.value(QLatin1String("platform")) == target.value(QLatin1String("platform")))
            applicable.append(adapter);
    }
    return applicable;
}

void SocialPostMetadata::addUrlCandidates(const ExtractionCall &call, ExtractionState *state)
{
    addUrlCandidate(&state->fieldCandidates, call.urlProvenance, QStringLiteral("postShortcode"),
                    call.target.value(QLatin1String("shortcode")));
    addUrlCandidate(&state->fieldCandidates, call.urlProvenance, QStringLiteral("username"),
                    call.target.value(QLatin1String("username")));
}

void SocialPostMetadata::scanSegments(ExtractionCall *call, ExtractionState *state)
{
    for (const Segment &segment : std::as_const(call->segments)) {
        // Copies share their data until written, so a segment that changes
        // nothing costs no copy.
        ExtractionState trial = *state;
        scanAdapters(segment.root, QJsonArray(), segment.scriptIndex, segment.descriptor, &trial);
        if (trial.abortFlag) {
            appendDiagnostic(&call->diagnostics, QStringLiteral("candidate_limit"),
                             segment.scriptIndex);
            call->partial = true;
        } else {
            *state = std::move(trial);
        }
    }
}

void SocialPostMetadata::reportStateFlags(const ExtractionState &state, ExtractionCall *call)
{
    const std::pair<bool, const char *> flags[] = {
        {state.skippedKeyFlag, "source_path_limit"},
        {state.pathLimitFlag, "field_path_limit"},
        {state.collectionLimitFlag, "collection_limit"},
    };
    for (const auto &[set, code] : flags) {
        if (!set)
            continue;
        appendDiagnostic(&call->diagnostics, QLatin1String(code), -1);
        call->partial = true;
    }
}

QJsonObject SocialPostMetadata::resolvedFields(const QJsonObject &candidates,
                                               ExtractionCall *call)
{
    QJsonObject fields;
    for (const QString &name : catalogueNames()) {
        if (!isDocumentField(name, call->profile))
            continue;
        const QJsonObject entry = resolveField(candidates.value(name).toArray());
        if (text(entry, "status") == QLatin1String("conflict"))
            call->conflict = true;
        fields.insert(name, entry);
    }
    return fields;
}

QJsonObject SocialPostMetadata::resolvedItemFields(const QJsonObject &candidates,
                                                   ExtractionCall *call)
{
    QJsonObject fields;
    for (auto field = candidates.constBegin(); field != candidates.constEnd(); ++field) {
        const QJsonObject entry = resolveField(field.value().toArray());
        if (text(entry, "status") == QLatin1String("conflict"))
            call->conflict = true;
        fields.insert(field.key(), entry);
    }
    return fields;
}

QJsonObject SocialPostMetadata::resolvedCollections(const QJsonObject &collections,
                                                    ExtractionCall *call)
{
    QStringList names = collections.keys();
    std::sort(names.begin(), names.end());
    QJsonObject resolved;
    for (const QString &name : std::as_const(names)) {
        if (name == QLatin1String("media"))
            continue;
        QJsonArray items;
        for (const QJsonValue &value : collections.value(name).toArray()) {
            const QJsonObject item = value.toObject();
            items.append(QJsonObject{
                {QLatin1String("identity"), item.value(QLatin1String("identity"))},
                {QLatin1String("fields"),
                 resolvedItemFields(item.value(QLatin1String("fields")).toObject(), call)}});
        }
        if (!items.isEmpty())
            resolved.insert(name, items);
    }
    return resolved;
}

void SocialPostMetadata::finishDocument(const ExtractionState &state, ExtractionCall *call)
{
    QJsonObject &document = call->document;
    document.insert(QLatin1String("fields"), resolvedFields(state.fieldCandidates, call));
    document.insert(QLatin1String("matchedSources"), state.matchList);
    const QJsonObject collections = resolvedCollections(state.collections, call);
    if (!collections.isEmpty())
        document.insert(QLatin1String("collections"), collections);
    if (!state.collectionOmissions.isEmpty())
        document.insert(QLatin1String("collectionOmittedObservations"),
                        state.collectionOmissions);
    document.insert(QLatin1String("identityEvidence"), state.identityEvidence);
    document.insert(QLatin1String("sourceStatus"),
                    call->partial ? QLatin1String("partial") : QLatin1String("complete"));
    QString status = QStringLiteral("not_found");
    if (call->conflict)
        status = QStringLiteral("conflict");
    else if (call->partial)
        status = QStringLiteral("partial");
    else if (state.matchCount > 0)
        status = QStringLiteral("matched");
    document.insert(QLatin1String("status"), status);
    document.insert(QLatin1String("diagnostics"), call->diagnostics);
}

void SocialPostMetadata::setFromValue(QJsonObject *object, const QString &key,
                                      const QJsonValue &value)
{
    if (value.isUndefined())
        object->remove(key);
    else
        object->insert(key, value);
}
