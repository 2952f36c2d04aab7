#pragma once

#include "vevovovirlib_global.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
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

private:
    // --- document, catalogue and typed values (private) ---

    // --- URL classification (private) ---

    // --- rules document, parser and validation (private) ---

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
    static QString checkSnapshot(const QJsonObject &snapshot, int &nodeBudget);
    // Cuts every acceptable source of the snapshot's scripts into segments,
    // charging their values to nodeBudget. A source from another platform than
    // the target's is left out. Returns false when a source was skipped or
    // cut short, or gave a warning that makes the result partial.
    static bool intakeScripts(const QJsonObject &snapshot, const QString &platform,
                              QJsonArray &diagnostics, SegmentList &segments,
                              int &nodeBudget);
    // One source's text, whole or as JSON lines for captured responses.
    // Returns true when the whole source became segments.
    static bool splitScriptSegments(const QByteArray &text, const QJsonObject &entry,
                                    int scriptIndex, SegmentList &segments,
                                    int &nodeBudget, QJsonArray &diagnostics);
    // Parses one segment's text and adds it to the list when it is an object
    // or an array within the depth limit and the node budget.
    static bool acceptSegment(const QByteArray &text, quint64 byteOffset,
                              unsigned int segmentIndex, const QJsonObject &entry,
                              int scriptIndex, SegmentList &segments, int &nodeBudget,
                              QJsonArray &diagnostics);
    // The string unchanged when it is a relative name that stays below its
    // folder (1 to 512 UTF-16 units, no leading "/", no "..", no "\", ":",
    // "?", "#" or control characters); otherwise, and for non-strings, "".
    static QString safeRelativeName(const QJsonValue &value);
    // A captured response's URL without query and fragment, normalised
    // without identifier items; empty when it is no supported platform URL.
    static QString capturedSourceUrl(const QJsonValue &sourceUrl);
    // One entry of scripts: checked, then cut; false when partial.
    static bool intakeScript(const QJsonValue &value, int scriptIndex, const QString &platform,
                             QJsonArray &diagnostics, SegmentList &segments, int &nodeBudget);
    // The code that makes the intake skip an entry (shape, kind, origin), or "".
    static QString sourceRefusal(const QJsonValue &value, const QString &platform);
    // A captured response's body from byte 'start' on, read as JSON lines.
    static bool splitJsonLines(const QByteArray &text, qsizetype start, const QJsonObject &entry,
                               int scriptIndex, SegmentList &segments, int &nodeBudget,
                               QJsonArray &diagnostics);
    // Charges a parsed segment to the node budget and adds it to the list.
    static bool admitSegment(const QJsonDocument &document, quint64 byteOffset,
                             unsigned int segmentIndex, const QJsonObject &entry,
                             int scriptIndex, SegmentList &segments, int &nodeBudget,
                             QJsonArray &diagnostics);
    static void appendSegmentDiagnostic(QJsonArray &diagnostics, const QString &code,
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
                                    bool &pathLimitFlag);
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

    // --- extraction engine (private) ---
};
