#pragma once

#include "norvalib_global.h"

#include "evidencereport/socialmetadatafield.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QVector>

// Reduces captured social-post and profile metadata fields to the bounded form
// the reports print: only established or genuinely disputed fields, long texts
// cut with a visible marker, at most four candidates and provenance entries.
// Static members only; safe on any thread.
class NORVALIB_EXPORT SocialMetadataFields
{
public:
    SocialMetadataFields() = delete;

    static const QString TruncationMarker;
    static constexpr int MaxEntries = 4;

    // The tables in the order the reports use them. The item rows of the
    // collections "profileDetails", "reactions" and "media" come first.
    static const QVector<SocialMetadataField> &profileDetailFields(); // 2 rows
    static const QVector<SocialMetadataField> &reactionFields();      // 3 rows
    static const QVector<SocialMetadataField> &mediaItemFields();     // 9 rows
    static const QVector<SocialMetadataField> &targetFields();        // 84 rows

    // The item rows of a collection by its name; null for any other name.
    static const QVector<SocialMetadataField> *collectionFields(const QString &collection);
    // The row of that key, compared exactly; null when the table has none.
    static const SocialMetadataField *find(const QVector<SocialMetadataField> &specs,
                                           const QString &key);

    static QJsonObject normalize(const QVector<SocialMetadataField> &specs,
                                 const QJsonObject &fields);

    // The 24 media keys printed in their own section, never among the fields.
    static bool isMediaField(const QString &key);
    // Starts with "profile" and is not "profileUrl" (case-sensitive).
    static bool isProfileField(const QString &key);
    // Which documents carry a catalogue field: a post document (profile false)
    // every field that is neither a media nor a profile field; a profile document
    // the profile fields, "username", "displayName" and "profileUrl".
    static bool isDocumentField(const QString &key, const bool profile);
    // "true"/"false", an exact 64-bit integer's digits, a string; else empty.
    static QString scalarText(const QJsonValue &value);
    // The value's string (non-strings: empty) cut to maximum UTF-16 units,
    // never splitting a surrogate pair, followed by the marker when cut.
    static QString truncate(const QJsonValue &value, const int maximum);
    static QString truncateText(const QString &text, const int maximum);
    // The first four entries reduced to their known members, texts cut.
    static QJsonArray compactProvenance(const QJsonArray &provenance);

private:
    static bool isKeptCandidate(const QJsonObject &candidate);
    static bool isKeptField(const QJsonObject &field, const QJsonArray &kept);
    static QJsonObject normalizeField(const QJsonObject &field, const QJsonArray &kept);
    static QJsonObject normalizeCandidate(const QJsonObject &candidate);
    static void addCommonCounts(const QJsonObject &source, QJsonObject *target);
    static QJsonObject compactProvenanceEntry(const QJsonObject &entry);
};
