#pragma once

#include "vevovovirlib_global.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

// The metadata of one social-media post or profile, read from the data the page
// itself loaded, under a versioned and validated rule set. Static members only:
// no state, safe on any thread, several extractions at once. Never throws: every
// refusal or limit becomes data with a diagnostic code.
class VEVOVOVIRLIB_EXPORT SocialPostMetadata
{
public:
    // --- document, catalogue and typed values ---

    // --- URL classification ---

    // --- rules document, parser and validation ---

    // --- snapshot intake ---

    // --- extraction state, field and collection extraction, adapter scan ---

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
    // --- document, catalogue and typed values (private) ---

    // --- URL classification (private) ---

    // --- rules document, parser and validation (private) ---

    // --- snapshot intake (private) ---

    // --- extraction state, field and collection extraction, adapter scan (private) ---

    // Field and collection extraction, adapter scan.

    // Reads the values that field rules point to in the object into typed
    // candidates of `candidates`: the adapter's own fields (adapterFields) or a
    // collection's item fields. objectPath: the object's path from the segment's
    // root. Sets the abort flag and stops at once past the candidate limit.
    static void evaluateFieldRules(const QJsonObject &object, const QJsonArray &objectPath,
                                   const QJsonArray &fieldRules, int scriptIndex,
                                   const QJsonObject &descriptor, const QString &adapterName,
                                   QJsonObject &candidates, ExtractionState &state,
                                   bool adapterFields);
    // Reads the adapter's collections (never "media") into the state's items, in
    // first-seen order and at most 64 per collection; returns at once when an
    // item's fields set the abort flag.
    static void evaluateCollections(const QJsonObject &object, const QJsonArray &objectPath,
                                    const QJsonObject &adapter, int scriptIndex,
                                    const QJsonObject &descriptor, ExtractionState &state);
    // Whether the object is the very profile that the document target names.
    static bool profileUserMatchesTarget(const QJsonObject &object, const QJsonObject &target);
    // False for a rule path under header_top_row.profile_user when that user is
    // not the object itself: details shown for another user stay out.
    static bool profileDetailsOwnedBy(const QJsonObject &object, const QJsonArray &rulePath);
    // Tries every adapter at every object of the value, depth first and before
    // the object's members, and extracts what each match yields. Returns at once
    // when the abort flag is set.
    static void scanAdapters(const QJsonValue &value, const QJsonArray &path, int scriptIndex,
                             const QJsonObject &descriptor, ExtractionState &state);

    static constexpr int m_maximumMatches = 256;
    static constexpr int m_maximumFieldCandidates = 2048;
    static constexpr int m_maximumIdentityEvidence = 2048;
    static constexpr int m_maximumCollectionItems = 64;
    static constexpr int m_maximumScannedKeyLength = 256;

    static void evaluateFieldRule(const QJsonObject &object, const QJsonArray &objectPath,
                                  const QJsonObject &rule, int scriptIndex,
                                  const QJsonObject &descriptor, const QString &adapterName,
                                  QJsonObject &candidates, ExtractionState &state,
                                  bool adapterFields);
    // Whether a numeric identifier stands at the rule's fallbackUnless path.
    static bool fallbackSuppressed(const QJsonObject &object, const QJsonObject &rule,
                                   const QString &platform);
    // Records a value of an "instagramMediaId" rule once; false past the limit.
    static bool addIdentityEvidence(const QJsonValue &value, const QJsonObject &provenance,
                                    ExtractionState &state);
    static void evaluateCollection(const QJsonObject &object, const QJsonArray &objectPath,
                                   const QJsonObject &collection, const QString &adapterName,
                                   int scriptIndex, const QJsonObject &descriptor,
                                   ExtractionState &state);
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

    static void tryAdapter(const QJsonObject &object, const QJsonArray &path,
                           const QJsonObject &adapter, int scriptIndex,
                           const QJsonObject &descriptor, ExtractionState &state);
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
        QJsonObject page;   // the classification of the document URL
        QJsonObject target; // the chosen classification
        QString targetSource; // "url", "canonicalUrl" or "ogUrl"
        QJsonArray canonicalCandidates;
        QJsonObject urlProvenance;
        SegmentList segments;
        int nodeBudget = 0;
    };

    // Node count, compact size, nesting and validation of a rules object.
    static bool rulesAcceptable(const QJsonObject &rules);
    // The document with the diagnostics so far, as a refusal returns it.
    static QJsonObject endedDocument(ExtractionCall &call, const QString &code);
    // Chooses the target from the page URL and its canonical URLs; false when
    // the extraction ends there ("conflict" or "unsupported").
    static bool chooseTarget(const QJsonObject &snapshot, ExtractionCall &call);
    static void collectCanonicalCandidates(const QJsonObject &snapshot, ExtractionCall &call);
    static void weighCanonicalUrl(const QString &key, const QJsonObject &canonical,
                                  ExtractionCall &call);
    static void setTarget(const QJsonObject &snapshot, ExtractionCall &call);
    // The adapters that can run for the target, in document order.
    static QJsonArray applicableAdapters(const QJsonArray &adapters, const QJsonObject &target);
    static void addUrlCandidates(ExtractionCall &call, ExtractionState &state);
    // Runs each segment's scan on a copy of the state, kept only below the limits.
    static void scanSegments(ExtractionCall &call, ExtractionState &state);
    static void reportStateFlags(const ExtractionState &state, ExtractionCall &call);
    static QJsonObject resolvedFields(const QJsonObject &candidates, ExtractionCall &call);
    static QJsonObject resolvedItemFields(const QJsonObject &candidates, ExtractionCall &call);
    static QJsonObject resolvedCollections(const QJsonObject &collections, ExtractionCall &call);
    static void finishDocument(const ExtractionState &state, ExtractionCall &call);
    static void setFromValue(QJsonObject &object, const QString &key, const QJsonValue &value);
};
