#pragma once

#include "vevovovirlib_global.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

class QRegularExpression;
class QUrlQuery;

// The metadata of one social-media post or profile, read from the data the page
// itself loaded, under a versioned and validated rule set. Static members only:
// no state, safe on any thread, several extractions at once. Never throws: every
// refusal or limit becomes data with a diagnostic code.
class VEVOVOVIRLIB_EXPORT SocialPostMetadata
{
public:
    // --- document, catalogue and typed values ---

    SocialPostMetadata() = delete;

    static constexpr qint64 MaximumSnapshotBytes = 8388608;
    static constexpr qint64 MaximumScriptBytes = 2097152;
    static constexpr int MaximumScripts = 128;
    static constexpr int MaximumNodes = 100000;
    static constexpr int MaximumDepth = 64;

    // The kind of a catalogue field, stored in the catalogue as its code; it fixes
    // the formats a field rule may give.
    enum class FieldKind : int { Identity = 0, Time, Text, Identifier, Count, Flag };

    // --- URL classification ---

    // Whether the URL names one post ("direct"), a share link ("share") or a
    // profile ("profile") of a supported site, with the identifiers it carries;
    // anything else is "unsupported". Never fails.
    static QJsonObject classifyUrl(const QString &url);

    // --- rules document, parser and validation ---

    // Reads a rules document: true when it is within its limits, is a JSON object and
    // passes validation. `rules`, when given, receives the object, or an empty object
    // on refusal; `diagnostics`, when given, is replaced by this call's entries: none
    // on success, else one {code} of "rules_limit", "rules_malformed" or
    // "rules_invalid", naming the first stage that failed.
    static bool parseRules(const QByteArray &document, QJsonObject *rules,
                           QJsonArray *diagnostics);

    // --- extraction engine ---

    // The metadata document of one page snapshot under a rules object (as
    // parseRules gives it; it is checked here again with the same limits).
    // Never fails: refusals, limits and skipped page data become the document's
    // status and diagnostics.
    static QJsonObject extract(const QJsonObject &rules, const QJsonObject &snapshot);
    // The same for a serialised snapshot, bounded in size and nesting before it
    // is parsed.
    static QJsonObject extractSnapshot(const QJsonObject &rules, const QByteArray &snapshot);

private:
    // Tests reach the internal operations through a derived probe of their own
    // (tests/support/socialpostmetadataprobe.h).
    friend struct SocialPostMetadataProbe;

    // --- document, catalogue and typed values (private) ---

    // Catalogue field names in catalogue order, built once.
    static const QStringList &catalogueNames();
    static bool isMediaField(const QString &name);
    // Starts with "profile" and is not "profileUrl".
    static bool isProfileField(const QString &name);
    // Whether a post document (profile false) or a profile document carries it.
    static bool isDocumentField(const QString &name, bool profile);
    // The kind of a field of the catalogue (empty collection) or of a
    // collection's item catalogue; false when the name or collection is unknown.
    static bool catalogueKind(const QString &collection, const QString &name, FieldKind *kind);
    // Whether a field rule of that kind may give the format.
    static bool isFormatAdmitted(FieldKind kind, const QString &format);

    // The document with every field of its field set "not_found".
    static QJsonObject emptyDocument(const QString &status, bool profile);
    // The typed candidate of a raw page value under a field rule ({name, format});
    // empty when the value does not qualify. platform: the document target's.
    static QJsonObject typedCandidate(const QJsonValue &raw, const QJsonObject &rule,
                                      const QJsonObject &provenance, const QString &platform);
    // A string's text or an integral number in decimal; else empty.
    static QString scalarText(const QJsonValue &value);
    // ISO-8601 with an explicit offset to "yyyy-MM-ddTHH:mm:ss.fffZ" (longer
    // fractions kept); empty when not an exact time.
    static QString normalizeIsoUtc(const QString &text);
    // Adds a candidate to the field's array of the map, merged into an equal one.
    static void addFieldCandidate(QJsonObject *candidates, const QString &field,
                                  const QJsonObject &candidate);
    static void addUrlCandidate(QJsonObject *candidates, const QJsonObject &provenance,
                                const QString &field, const QJsonValue &value);
    static QJsonObject resolveField(const QJsonArray &candidates);
    // scriptIndex -1: a diagnostic of the whole snapshot.
    static void appendDiagnostic(QJsonArray *diagnostics, const QString &code, int scriptIndex);
    // One pass over the raw bytes, before any parse: arrays and objects nest at
    // most limit deep (brackets inside strings do not count).
    static bool jsonNestingWithin(const QByteArray &json, int limit);
    // At most MaximumDepth levels and, with the count carried in, at most
    // MaximumNodes values; call with depth 0.
    static bool countJsonNodes(const QJsonValue &value, int depth, int *count);

    static bool passesFormatGate(const QJsonValue &raw, const QString &format, QString *text);
    static QJsonObject publicationCandidate(const QString &text, const QString &format,
                                            const QJsonObject &provenance);
    static void addIsoPrecision(const QString &text, QJsonObject *candidate);
    static QString unixSecondsUtc(const QString &text);
    static bool qualifiesAsIdentifier(const QString &text, const QString &format);
    static QString profileUrlText(const QString &url, const QString &platform);
    static bool sameCandidate(const QJsonObject &a, const QJsonObject &b);
    static void appendNewProvenance(QJsonArray *target, const QJsonArray &source);
    static void copyTimeDetails(const QJsonObject &candidate, QJsonObject *entry);

    // --- URL classification (private) ---

    // The URL parsed strictly, on a supported host with a web scheme and port,
    // without user info or fragment, its query reduced to the Facebook
    // identifier items (keepIdentifiers) or dropped; empty when refused.
    static QString normalizeUrl(const QString &url, bool keepIdentifiers);
    // "facebook", "instagram", "tiktok" for the main web domain or a subdomain.
    static QString platformForHost(const QString &host);
    static bool isValidUsername(const QString &name, const QString &platform);
    static bool isSafeToken(const QString &text);
    static bool isDigits(const QString &text);
    static bool isPositiveDecimal(const QString &text);
    // Whether two classifications name the same post or profile.
    static bool sameTarget(const QJsonObject &a, const QJsonObject &b);
    // The pattern anchored at both ends of the whole text (a final line break
    // included) and compiled now. Keep the result in a function-local static:
    // threads then only read it.
    static QRegularExpression anchoredPattern(const char *pattern);

    // The Facebook identifier items of the query, each written once and encoded;
    // false when one of them repeats with different values.
    static bool facebookIdentifierQuery(const QUrlQuery &source, QString *query);
    // The direct-URL patterns: on a match with a surviving identifier, writes
    // "direct", `type` and the identifiers and returns true.
    static bool classifyDirect(const QString &platform, const QStringList &segments,
                               const QUrlQuery &query, QJsonObject *classification);
    // The id and type of a Facebook post URL; an empty id when none matches.
    static QString facebookDirectId(const QStringList &segments, const QUrlQuery &query,
                                    QString *type);
    static bool isFacebookPostId(const QString &id);
    // "share" and the profile patterns, for a URL that names no post.
    static void classifyShareOrProfile(const QString &platform, const QString &path,
                                       const QStringList &segments, const QUrlQuery &query,
                                       QJsonObject *classification);
    static bool isNamedProfile(const QString &segment, const QString &platform,
                               const QUrlQuery &query);
    static bool isReservedFirstSegment(const QString &first, const QString &platform);

    // --- rules document, parser and validation (private) ---

    // Bounds of a serialised rules document, tested before it is parsed.
    static constexpr qint64 m_maximumRulesBytes = 262144;
    static constexpr int m_maximumRulesDepth = 20;

    // The first refusal of parseRules' stages, or empty with `rules` set.
    static QString rulesRefusal(const QByteArray &document, QJsonObject *rules);
    // The bounds a rules object is held to wherever it comes from: at most
    // MaximumNodes values within MaximumDepth, and a compact serialisation within
    // the byte and nesting bounds of a rules document. The parser applies them
    // too, so that nothing it accepts is refused by the extraction.
    static bool isRulesObjectWithinLimits(const QJsonObject &rules);
    // An array of 1 to 16 steps: keys of 1 to 128 UTF-16 units, indexes 0 to 100000,
    // and, only when allowed, at most two "*" steps.
    static bool isValidRulePath(const QJsonValue &path, bool allowWildcards);
    // A {name, path, format, fallbackUnless} entry whose name suits the adapter (or
    // the named collection's item catalogue) and whose format suits the name's kind.
    static bool isValidFieldDefinition(const QJsonValue &definition, const QString &platform,
                                       const QString &collection, bool profile);
    static bool isFieldNameForAdapter(const QString &name, bool profile);
    static bool areValidFieldDefinitions(const QJsonValue &fields, int minimum, int maximum,
                                         const QString &platform, const QString &collection,
                                         bool profile);
    // An object whose every key is one of `allowed`.
    static bool hasOnlyKeys(const QJsonObject &object,
                            std::initializer_list<const char *> allowed);
    static bool isArrayWithin(const QJsonValue &value, int minimum, int maximum);

    // True when the whole rules document is acceptable; gives no reason.
    static bool validateRulesDocument(const QJsonObject &document);
    static bool isValidRulesVersion(const QJsonValue &version);
    // names: those of the adapters before it, which it joins.
    static bool validateAdapter(const QJsonValue &value, QStringList *names);
    // Post adapters: anchored by a native identity, a type guard or TikTok item
    // locations, so that an adapter cannot match any object of a page.
    static bool validatePostAdapter(const QJsonObject &adapter);
    static bool validatePostIdentities(const QJsonArray &identities, const QString &platform,
                                       bool *native);
    static bool validatePostGuards(const QJsonArray &guards, bool *typeGuard);
    static bool validatePostLocations(const QJsonObject &adapter, bool *itemLocations);
    static bool isValidItemListAdapter(const QJsonObject &adapter, const QJsonArray &location);
    static bool validatePostCollections(const QJsonValue &collections,
                                        const QString &platform);
    // Profile adapters: only the fixed locations, identities and guards of their
    // platform.
    static bool validateProfileAdapter(const QJsonObject &adapter);
    static bool validateProfileIdentities(const QJsonArray &identities,
                                          const QString &platform);
    static bool validateProfileGuards(const QJsonArray &guards, const QString &platform);
    static bool validateProfileCollections(const QJsonObject &adapter);

    // --- snapshot intake (private) ---

    // One JSON value cut from a source of the snapshot: the unit the adapter
    // scan walks. The descriptor is the source entry plus segmentIndex and
    // segmentByteOffset (offset of the JSON in the UTF-8 text, after any
    // removed anti-hijacking prefix).
    struct Segment
    {
        QJsonValue root; // an object or an array
        QJsonObject descriptor;
        int scriptIndex = 0;
    };
    using SegmentList = QList<Segment>;

    // Checks the parsed snapshot object: its node count (charged to
    // nodeBudget, which starts at 0 and stays charged), its compact size and
    // its url and scripts members. Returns "snapshot_limit", "snapshot_shape"
    // or an empty string when the snapshot may be read.
    static QString checkSnapshot(const QJsonObject &snapshot, int *nodeBudget);
    // Cuts every acceptable source of the snapshot's scripts into segments,
    // charging their values to nodeBudget; a captured response loaded from
    // another platform than the target's (platform) is left out. Returns false
    // when a source was skipped or cut short, or its capture time is inexact:
    // the result is then partial.
    static bool intakeScripts(const QJsonObject &snapshot, const QString &platform,
                              QJsonArray *diagnostics, SegmentList *segments,
                              int *nodeBudget);
    // One source's text, whole or as JSON lines for captured responses.
    // Returns true when the whole source became segments.
    static bool splitScriptSegments(const QByteArray &text, const QJsonObject &entry,
                                    int scriptIndex, SegmentList *segments,
                                    int *nodeBudget, QJsonArray *diagnostics);
    // Parses one segment's text and adds it to the list when it is an object
    // or an array within the depth limit and the node budget.
    static bool acceptSegment(const QByteArray &text, quint64 byteOffset,
                              unsigned int segmentIndex, const QJsonObject &entry,
                              int scriptIndex, SegmentList *segments, int *nodeBudget,
                              QJsonArray *diagnostics);
    // The string unchanged when it is a relative name that stays below its
    // folder (1 to 512 UTF-16 units, no leading "/", no "..", no "\", ":",
    // "?", "#" or control characters); otherwise, and for non-strings, "".
    static QString safeRelativeName(const QJsonValue &value);
    // A captured response's URL without query and fragment, normalised
    // without identifier items; empty when it is no supported platform URL.
    static QString capturedSourceUrl(const QJsonValue &sourceUrl);
    // One entry of scripts: checked, then cut; false when partial.
    static bool intakeScript(const QJsonValue &value, int scriptIndex, const QString &platform,
                             QJsonArray *diagnostics, SegmentList *segments, int *nodeBudget);
    // The code that makes the intake skip an entry (shape, kind, origin), or "".
    static QString sourceRefusal(const QJsonValue &value, const QString &platform);
    // A captured response's body from byte 'start' on, read as JSON lines.
    static bool splitJsonLines(const QByteArray &text, qsizetype start, const QJsonObject &entry,
                               int scriptIndex, SegmentList *segments, int *nodeBudget,
                               QJsonArray *diagnostics);
    // Charges a parsed segment to the node budget and adds it to the list.
    static bool admitSegment(const QJsonDocument &document, quint64 byteOffset,
                             unsigned int segmentIndex, const QJsonObject &entry,
                             int scriptIndex, SegmentList *segments, int *nodeBudget,
                             QJsonArray *diagnostics);
    static void appendSegmentDiagnostic(QJsonArray *diagnostics, const QString &code,
                                        int scriptIndex, unsigned int segmentIndex,
                                        quint64 byteOffset);

    // --- extraction state, field and collection extraction, adapter scan (private) ---

    // The working record of one extraction. The engine runs each segment's
    // scan on a copy, so that a segment over the limits leaves no trace.
    struct ExtractionState
    {
        QJsonObject fieldCandidates;     // field name -> array of candidates
        QJsonObject collections;         // name -> array of {identity, fields}
        QJsonObject collectionOmissions; // name -> sightings left out of a full one
        QJsonArray matchList;            // match records, in scan order
        QJsonArray identityEvidence;
        QJsonArray adapterList;          // the rules document's adapters
        QJsonObject documentTarget;      // the chosen URL classification
        QJsonObject snapshot;
        int matchCount = 0;
        int fieldCandidateCount = 0;
        bool abortFlag = false;          // a match or candidate limit was passed
        bool skippedKeyFlag = false;     // a member key was too long or held controls
        bool pathLimitFlag = false;      // a wildcard expansion was cut
        bool collectionLimitFlag = false; // an item was left out of a full collection
    };
    // A value that a rule path reached, with the concrete path taken to it.
    struct PathValue
    {
        QJsonValue value;
        QJsonArray path;
    };
    using PathValueList = QList<PathValue>;

    // The value at a concrete path of member keys and array indexes; an
    // undefined value when a step does not resolve. JSON null is a value.
    static QJsonValue valueAtPath(const QJsonValue &value, const QJsonArray &path);
    // Every value a rule path reaches, "*" standing for each element of an
    // array. One call takes at most 128 elements through its wildcards in
    // all; an expansion cut there sets pathLimitFlag.
    static PathValueList expandPath(const QJsonValue &value, const QJsonArray &rulePath,
                                    bool *pathLimitFlag);
    // Whether one guard of an adapter ("object", "equals", "oneOf") holds.
    static bool guardHolds(const QJsonObject &object, const QJsonObject &guard);
    // Whether one identity of an adapter names the document target.
    static bool identityHolds(const QJsonObject &object, const QJsonObject &identity,
                              const QJsonObject &target);
    // The provenance entry of a value read from page data.
    static QJsonObject pageProvenance(const QJsonObject &snapshot, unsigned int scriptIndex,
                                      const QJsonObject &descriptor, const QString &adapter,
                                      const QJsonArray &path);
    // One step of a concrete path, as valueAtPath takes it.
    static QJsonValue valueAtStep(const QJsonValue &value, const QJsonValue &step);
    static bool postIdentityHolds(const QJsonValue &value, const QString &kind,
                                  const QJsonObject &target);
    static bool profileIdentityHolds(const QJsonValue &value, const QString &kind,
                                     const QJsonObject &target);

    // Field and collection extraction, adapter scan.

    // Reads the values that field rules point to in the object into typed
    // candidates of `candidates`: the adapter's own fields (adapterFields) or a
    // collection's item fields. objectPath: the object's path from the segment's
    // root. Sets the abort flag and stops at once past the candidate limit.
    static void evaluateFieldRules(const QJsonObject &object, const QJsonArray &objectPath,
                                   const QJsonArray &fieldRules, int scriptIndex,
                                   const QJsonObject &descriptor, const QString &adapterName,
                                   QJsonObject *candidates, ExtractionState *state,
                                   bool adapterFields);
    // Reads the adapter's collections (never "media") into the state's items, in
    // first-seen order and at most 64 per collection; returns at once when an
    // item's fields set the abort flag.
    static void evaluateCollections(const QJsonObject &object, const QJsonArray &objectPath,
                                    const QJsonObject &adapter, int scriptIndex,
                                    const QJsonObject &descriptor, ExtractionState *state);
    // Whether the object is the very profile that the document target names.
    static bool profileUserMatchesTarget(const QJsonObject &object, const QJsonObject &target);
    // False for a rule path under header_top_row.profile_user when that user is
    // not the object itself: details shown for another user stay out.
    static bool profileDetailsOwnedBy(const QJsonObject &object, const QJsonArray &rulePath);
    // Tries every adapter at every object of the value, depth first and before
    // the object's members, and extracts what each match yields. Returns at once
    // when the abort flag is set.
    static void scanAdapters(const QJsonValue &value, const QJsonArray &path, int scriptIndex,
                             const QJsonObject &descriptor, ExtractionState *state);

    static constexpr int m_maximumMatches = 256;
    static constexpr int m_maximumFieldCandidates = 2048;
    // Composite media identifiers are no candidates, so the candidate limit does
    // not bound their evidence entries: they have a bound of their own.
    static constexpr int m_maximumIdentityEvidence = 2048;
    static constexpr int m_maximumCollectionItems = 64;
    static constexpr int m_maximumScannedKeyLength = 256;

    static void evaluateFieldRule(const QJsonObject &object, const QJsonArray &objectPath,
                                  const QJsonObject &rule, int scriptIndex,
                                  const QJsonObject &descriptor, const QString &adapterName,
                                  QJsonObject *candidates, ExtractionState *state,
                                  bool adapterFields);
    // Whether a numeric identifier stands at the rule's fallbackUnless path.
    static bool fallbackSuppressed(const QJsonObject &object, const QJsonObject &rule,
                                   const QString &platform);
    // Records a value of an "instagramMediaId" rule once; false past the limit.
    static bool addIdentityEvidence(const QJsonValue &value, const QJsonObject &provenance,
                                    ExtractionState *state);
    static void evaluateCollection(const QJsonObject &object, const QJsonArray &objectPath,
                                   const QJsonObject &collection, const QString &adapterName,
                                   int scriptIndex, const QJsonObject &descriptor,
                                   ExtractionState *state);
    // The item's identifier text at identityPath, or empty.
    static QString collectionItemIdentity(const QJsonObject &item, const QJsonArray &identityPath,
                                          const QString &platform);
    static bool tiktokUserMatchesTarget(const QJsonObject &object, const QJsonObject &target);
    // The agreeing numeric identifiers of a Facebook or Instagram user object.
    static QString profileNumericId(const QJsonObject &object, const QString &platform);
    // The user name of a Facebook or Instagram user object, lower-cased, or empty
    // when it has none; false when it is not valid or not the target's.
    static bool profileUserName(const QJsonObject &object, const QJsonObject &target,
                                QString *userName);
    static bool facebookUserMatchesTarget(const QJsonObject &object, const QJsonObject &target,
                                          const QString &id, const QString &userName);
    static QJsonArray concatenatedPath(const QJsonArray &head, const QJsonArray &tail);

    static void scanValue(const QJsonValue &value, QJsonArray *path, int scriptIndex,
                          const QJsonObject &descriptor, ExtractionState *state);
    static void scanChild(const QJsonValue &child, const QJsonValue &step, QJsonArray *path,
                          int scriptIndex, const QJsonObject &descriptor,
                          ExtractionState *state);
    static void tryAdapter(const QJsonObject &object, const QJsonArray &path,
                           const QJsonObject &adapter, int scriptIndex,
                           const QJsonObject &descriptor, ExtractionState *state);
    // Kind, platform and location: the cheap tests, before guards and identities.
    static bool adapterApplies(const QJsonArray &path, const QJsonObject &adapter,
                               const QJsonObject &target);
    static bool locationPatternMatches(const QJsonArray &path, const QJsonArray &pattern);
    // The concrete paths of the adapter's identities that hold on the object.
    static QJsonArray heldIdentityPaths(const QJsonObject &object, const QJsonArray &path,
                                        const QJsonObject &adapter, const QJsonObject &target);
    static bool isScannableKey(const QString &key);

    // --- extraction engine (private) ---

    // The values of one call of extract beside its extraction state.
    struct ExtractionCall
    {
        QJsonObject document;
        QJsonArray diagnostics;
        bool profile = false;
        bool partial = false;
        bool conflict = false;
        QJsonObject page;     // the classification of the document URL
        QJsonObject target;   // the chosen classification
        QString targetSource; // "url", "canonicalUrl" or "ogUrl"
        QJsonArray canonicalCandidates;
        QJsonObject urlProvenance;
        SegmentList segments;
        int nodeBudget = 0;
    };

    // The document with the diagnostics so far, as a refusal returns it.
    static QJsonObject endedDocument(ExtractionCall *call, const QString &code);
    // Chooses the target from the page URL and its canonical URLs; false when
    // the extraction ends there ("conflict" or "unsupported").
    static bool chooseTarget(const QJsonObject &snapshot, ExtractionCall *call);
    // Ends the extraction of a share link whose canonical URLs name two targets.
    static bool endWithTargetConflict(ExtractionCall *call);
    static void collectCanonicalCandidates(const QJsonObject &snapshot, ExtractionCall *call);
    static void weighCanonicalUrl(const QString &key, const QJsonObject &canonical,
                                  ExtractionCall *call);
    static void setTarget(const QJsonObject &snapshot, ExtractionCall *call);
    // Reads the chosen target's fields and collections out of the snapshot's
    // segments and completes the document.
    static void extractTarget(const QJsonObject &rules, const QJsonObject &snapshot,
                              ExtractionCall *call);
    // The adapters that can run for the target, in document order.
    static QJsonArray applicableAdapters(const QJsonArray &adapters, const QJsonObject &target);
    static void addUrlCandidates(const ExtractionCall &call, ExtractionState *state);
    // Runs each segment's scan on a copy of the state, kept only below the limits.
    static void scanSegments(ExtractionCall *call, ExtractionState *state);
    static void reportStateFlags(const ExtractionState &state, ExtractionCall *call);
    static QJsonObject resolvedFields(const QJsonObject &candidates, ExtractionCall *call);
    static QJsonObject resolvedItemFields(const QJsonObject &candidates, ExtractionCall *call);
    static QJsonObject resolvedCollections(const QJsonObject &collections, ExtractionCall *call);
    static void finishDocument(const ExtractionState &state, ExtractionCall *call);
    static void setFromValue(QJsonObject *object, const QString &key, const QJsonValue &value);
};
