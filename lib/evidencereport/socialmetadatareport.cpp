/*
 * Works in two stages: compactSocialMetadata shrinks captured documents into report forms, and
 * buildSocialMetadataRows turns one such form into label and value rows. The second stage expects
 * the output of the first, where field values are already text, texts are cut and omitted items
 * are counted. Both stages ask whether the target is a profile, and that answer selects the
 * collection shown; the first also uses it to select the fields. Field filtering and shortening
 * are left to SocialMetadataFields, whose tables also give the rows their labels and order. No
 * state is kept between calls.
 */
#include "evidencereport/socialmetadatareport.h"

#include "evidencereport/localevidencereport.h"
#include "evidencereport/socialmetadatafields.h"

#include <QStringList>

#include <cmath>

namespace {

// Limits in UTF-16 units. The first three shorten a text, but a path over ArtifactPathLimit is
// refused whole, since a shortened path would name something else.
const int TextLimit = 1024;
const int IdentityLimit = 256;
const int CodeLimit = 64;
const int ArtifactPathLimit = 512;

const char *const DocumentTexts[] = {"platform",      "side",        "status",      "ruleVersion",
                                     "observedAtUtc", "documentUrl", "sourceStatus"};
// The type must stay in this list: buildSocialMetadataRows reads it from the compact target to
// decide between post and profile.
const char *const TargetTexts[] = {"id", "shortcode", "type", "url"};
const char *const ArtifactKeys[] = {"snapshot", "rules", "metadata"};
const char *const DiagnosticNumbers[] = {"scriptIndex", "segmentIndex", "segmentByteOffset"};

// The collection a target kind shows, with its item rows and row labels.
struct ShownCollection
{
    // The names point to literals and rows refers to a static table, so a returned copy stays
    // valid. Do not bind rows to a temporary vector.
    const char *name;
    const QVector<SocialMetadataField> &rows;
    const char *itemLabel;
    const char *omittedItemsLabel;
    const char *omittedObservationsLabel;
};

// Used both to write the form and to read it back, so the collection name cannot differ between
// the two stages.
ShownCollection shownCollection(const bool profile)
{
    if (profile)
        return {"profileDetails", SocialMetadataFields::profileDetailFields(), "Profile detail",
                "Profile details omitted", "Profile detail observations omitted"};
    return {"reactions", SocialMetadataFields::reactionFields(), "Reaction",
            "Reaction items omitted", "Reaction observations omitted"};
}

QString key(const char *name)
{
    return QString::fromLatin1(name);
}

bool isBlank(const QString &text)
{
    return text.trimmed().isEmpty();
}

// Gives an empty text for a missing member and also for a number or any other non-string, so
// callers treat all of these as absent.
QString textOf(const QJsonObject &object, const char *name)
{
    return object.value(key(name)).toString();
}

// The comparison is exact. A missing type, or one written "Profile", is handled as a post.
bool isProfileTarget(const QJsonObject &target)
{
    return textOf(target, "type") == QLatin1String("profile");
}

// A whole JSON number that fits in 64 bits; anything else is no integer.
bool integerOf(const QJsonValue &value, qint64 *integer)
{
    const double number = value.toDouble();
    if (!value.isDouble() || std::trunc(number) != number || number < -9223372036854775808.0
        || number >= 9223372036854775808.0)
        return false;
    *integer = static_cast<qint64>(number);
    return true;
}

// A blank or non-string member is left out of the form altogether. Spaces count only for that
// test; the stored text is not trimmed.
void insertCutText(QJsonObject *object, const QJsonObject &source, const char *name)
{
    const QString text = textOf(source, name);
    if (!isBlank(text))
        object->insert(key(name), SocialMetadataFields::truncateText(text, TextLimit));
}

// Callers pass an empty value for a field that has nothing to show instead of testing it
// themselves, so new rows should be added through this helper too.
void appendRow(SocialMetadataReport::Rows *rows, const QString &label, const QString &value)
{
    LocalEvidenceReport::appendNonBlankRow(rows, label, value);
}

// A single entry of another kind, or one without a kind, makes this false. An empty list is false
// as well, because no recorded source does not mean that the URL was the source.
bool isFromUrlOnly(const QJsonArray &provenance)
{
    for (const QJsonValue &entry : provenance) {
        if (textOf(entry.toObject(), "kind") != QLatin1String("url"))
            return false;
    }
    return !provenance.isEmpty();
}

} // namespace

QJsonArray SocialMetadataReport::compactSocialMetadata(const QJsonArray &documents)
{
    QJsonArray forms;
    // The first documents win. An element that is not an object still takes a place and yields a
    // form with empty target, fields and artifacts.
    for (int i = 0; i < documents.size() && i < MaxDocuments; ++i)
        forms.append(compactDocument(documents.at(i).toObject()));
    return forms;
}

QJsonObject SocialMetadataReport::compactDocument(const QJsonObject &document)
{
    QJsonObject form{{QStringLiteral("schemaVersion"), 1}};
    for (const char *name : DocumentTexts)
        insertCutText(&form, document, name);
    const QJsonObject target = document.value(QStringLiteral("target")).toObject();
    // Taken from the raw target, yet the compact one gives the same answer later: "profile" is far
    // below the text limit, and a longer type that is cut ends in the marker and cannot match.
    const bool profile = isProfileTarget(target);
    form.insert(QStringLiteral("target"), compactTarget(target));
    form.insert(QStringLiteral("fields"),
                compactFields(document.value(QStringLiteral("fields")).toObject(), profile));
    // Collections and diagnostics appear in the form only when there is something to record,
    // whereas target, fields and artifacts are present even when empty.
    addCollection(document, profile, &form);
    form.insert(QStringLiteral("artifacts"),
                compactArtifacts(document.value(QStringLiteral("artifacts"))));
    addDiagnostics(document, QStringLiteral("diagnostics"), &form);
    addDiagnostics(document, QStringLiteral("captureDiagnostics"), &form);
    return form;
}

QJsonObject SocialMetadataReport::compactTarget(const QJsonObject &target)
{
    QJsonObject compact;
    for (const char *name : TargetTexts)
        insertCutText(&compact, target, name);
    if (isProfileTarget(target))
        insertCutText(&compact, target, "username");
    compact.insert(QStringLiteral("provenance"),
                   SocialMetadataFields::compactProvenance(
                       target.value(QStringLiteral("provenance")).toArray()));
    return compact;
}

QJsonObject SocialMetadataReport::compactFields(const QJsonObject &fields, const bool profile)
{
    QJsonObject shown =
        SocialMetadataFields::normalize(SocialMetadataFields::targetFields(), fields);
    // The call to keys() returns a separate list, so removing members does not disturb the loop. A
    // post loses profileCity here and a profile loses likeCount; media keys were already dropped
    // by normalize.
    for (const QString &name : shown.keys()) {
        if (!SocialMetadataFields::isDocumentField(name, profile))
            shown.remove(name);
    }
    return shown;
}

void SocialMetadataReport::addCollection(const QJsonObject &document, const bool profile,
                                         QJsonObject *form)
{
    const ShownCollection collection = shownCollection(profile);
    const QString name = key(collection.name);
    const QJsonArray items =
        document.value(QStringLiteral("collections")).toObject().value(name).toArray();
    QJsonArray kept;
    // The limit applies to positions in the source, so items skipped below use up places and later
    // ones do not move up to replace them.
    for (int i = 0; i < items.size() && i < MaxCollectionItems; ++i) {
        const QJsonObject item = items.at(i).toObject();
        const QString identity =
            SocialMetadataFields::truncate(item.value(QStringLiteral("identity")), IdentityLimit);
        // A number or other non-string identity also ends up here, since truncate turns it into an
        // empty text.
        if (isBlank(identity))
            continue;
        const QJsonObject fields = SocialMetadataFields::normalize(
            collection.rows, item.value(QStringLiteral("fields")).toObject());
        // An item whose fields were all rejected would print no row and only take up a number in
        // the report.
        if (!fields.isEmpty())
            kept.append(QJsonObject{{QStringLiteral("identity"), identity},
                                    {QStringLiteral("fields"), fields}});
    }
    if (!kept.isEmpty())
        form->insert(QStringLiteral("collections"), QJsonObject{{name, kept}});
    // Counts the items beyond the limit, not those skipped above: 3 items past the limit give 3,
    // however many of the earlier ones were dropped.
    if (items.size() > MaxCollectionItems)
        form->insert(QStringLiteral("collectionOmittedItemCount"),
                     QJsonObject{{name, items.size() - MaxCollectionItems}});
    // This count comes from the document itself and is independent of the item count above. A
    // missing, fractional, zero or negative number leaves the member out.
    qint64 observations = 0;
    if (integerOf(document.value(QStringLiteral("collectionOmittedObservations"))
                      .toObject()
                      .value(name),
                  &observations)
        && observations > 0)
        form->insert(QStringLiteral("collectionOmittedObservations"),
                     QJsonObject{{name, observations}});
}

QJsonObject SocialMetadataReport::compactArtifacts(const QJsonValue &artifacts)
{
    const QJsonObject source = artifacts.toObject();
    QJsonObject kept;
    for (const char *name : ArtifactKeys) {
        const QString path = textOf(source, name);
        if (isSafeArtifactPath(path))
            kept.insert(key(name), path);
    }
    return kept;
}

// Accepts relative paths with forward slashes only; refusing the colon also rules out drive
// letters and URL schemes. Whole segments are compared with "..", so "a/../b" is refused while
// "a..b/c" passes. A missing path arrives as an empty text and is refused too.
bool SocialMetadataReport::isSafeArtifactPath(const QString &path)
{
    if (path.isEmpty() || path.size() > ArtifactPathLimit || path.startsWith(QLatin1Char('/'))
        || path.contains(QLatin1Char('\\')) || path.contains(QLatin1Char(':')))
        return false;
    return !path.split(QLatin1Char('/')).contains(QStringLiteral(".."));
}

void SocialMetadataReport::addDiagnostics(const QJsonObject &document, const QString &name,
                                          QJsonObject *form)
{
    const QJsonArray source = document.value(name).toArray();
    if (source.isEmpty())
        return;
    QJsonArray kept;
    for (int i = 0; i < source.size() && i < MaxDiagnostics; ++i) {
        const QJsonObject entry = source.at(i).toObject();
        // The code is written even when it is empty, so each examined entry keeps its place in the
        // list.
        QJsonObject compact{{QStringLiteral("code"),
                             SocialMetadataFields::truncate(entry.value(QStringLiteral("code")),
                                                            CodeLimit)}};
        for (const char *number : DiagnosticNumbers) {
            qint64 integer = 0;
            // The return value decides, not the number, so index 0 is recorded while a missing
            // index stays absent.
            if (integerOf(entry.value(key(number)), &integer))
                compact.insert(key(number), integer);
        }
        kept.append(compact);
    }
    form->insert(name, kept);
    // The name is extended, giving diagnosticsOmittedCount or captureDiagnosticsOmittedCount, so
    // the two lists keep separate counts.
    if (source.size() > MaxDiagnostics)
        form->insert(name + QStringLiteral("OmittedCount"), source.size() - MaxDiagnostics);
}

// The order of the calls is the order of the rows: where the data came from, then fields and
// collection, then the rule version and observation time.
SocialMetadataReport::Rows SocialMetadataReport::buildSocialMetadataRows(
    const QJsonObject &reportForm)
{
    Rows rows;
    const QJsonObject target = reportForm.value(QStringLiteral("target")).toObject();
    appendRow(&rows, QStringLiteral("Platform"), textOf(reportForm, "platform"));
    appendRow(&rows, QStringLiteral("Document URL"), textOf(reportForm, "documentUrl"));
    appendRow(&rows, QStringLiteral("Target URL"), textOf(target, "url"));
    appendFieldRows(reportForm.value(QStringLiteral("fields")).toObject(), &rows);
    appendCollectionRows(reportForm, isProfileTarget(target), &rows);
    appendRow(&rows, QStringLiteral("Rule version"), textOf(reportForm, "ruleVersion"));
    appendRow(&rows, QStringLiteral("Observed at UTC"), textOf(reportForm, "observedAtUtc"));
    return rows;
}

void SocialMetadataReport::appendFieldRows(const QJsonObject &fields, Rows *rows)
{
    // Walks the table and not the form, whose keys are sorted by name. A field missing from the
    // form gives an empty entry and therefore an empty text.
    for (const SocialMetadataField &field : SocialMetadataFields::targetFields()) {
        const QString name = key(field.key);
        if (SocialMetadataFields::isMediaField(name))
            continue;
        const QJsonObject entry = fields.value(name).toObject();
        appendRow(rows, key(field.label), fieldReportText(entry));
        // The raw value follows its publication time directly, so a reader can compare the UTC
        // time with what was captured.
        if (name == QLatin1String("publishedAt"))
            appendRow(rows, QStringLiteral("Publication raw value"), publicationRawText(entry));
    }
}

// A candidate with raw value "1700000000", status "found", unit "seconds" and precision
// "whole_second" reads "1700000000 (found, seconds, whole second)". With 3 fractional digits, ", 3
// fractional digits" is added before the bracket.
QString SocialMetadataReport::publicationRawText(const QJsonObject &entry)
{
    QStringList texts;
    for (const QJsonValue &value : entry.value(QStringLiteral("candidates")).toArray()) {
        const QJsonObject candidate = value.toObject();
        const QString raw = textOf(candidate, "rawValue");
        if (isBlank(raw))
            continue;
        // Joined, not filled in with arg(): page text may hold "%1".
        QString text = raw + QStringLiteral(" (") + textOf(candidate, "status")
                       + QStringLiteral(", ") + textOf(candidate, "unit") + QStringLiteral(", ")
                       + textOf(candidate, "precision").replace(QLatin1Char('_'),
                                                                QLatin1Char(' '));
        if (candidate.contains(QStringLiteral("fractionalDigits")))
            text += QStringLiteral(", %1 fractional digits")
                        .arg(candidate.value(QStringLiteral("fractionalDigits")).toInteger());
        texts.append(text + QLatin1Char(')'));
    }
    // The field's own raw value is only a fallback for when no candidate had one, so the same text
    // is not printed twice.
    const QString ownRaw = textOf(entry, "rawValue");
    if (texts.isEmpty() && !isBlank(ownRaw))
        texts.append(ownRaw);
    return texts.join(QStringLiteral(" | "));
}

void SocialMetadataReport::appendCollectionRows(const QJsonObject &form, const bool profile,
                                                Rows *rows)
{
    const ShownCollection collection = shownCollection(profile);
    const QString name = key(collection.name);
    const QJsonArray items =
        form.value(QStringLiteral("collections")).toObject().value(name).toArray();
    for (int i = 0; i < items.size(); ++i) {
        // Numbers start at 1 and count the items kept in the form, giving labels such as "Reaction
        // 1 - Name". If the second source item was dropped, the third is shown as number 2.
        const QString prefix =
            QStringLiteral("%1 %2 - ").arg(key(collection.itemLabel), QString::number(i + 1));
        const QJsonObject fields =
            items.at(i).toObject().value(QStringLiteral("fields")).toObject();
        for (const SocialMetadataField &row : collection.rows)
            appendRow(rows, prefix + key(row.label),
                      fieldReportText(fields.value(key(row.key)).toObject()));
    }
    // A missing count reads as 0 through toInteger, so the test below also covers forms in which
    // nothing was omitted.
    const qint64 omittedItems =
        form.value(QStringLiteral("collectionOmittedItemCount")).toObject().value(name).toInteger();
    if (omittedItems > 0)
        appendRow(rows, key(collection.omittedItemsLabel), QString::number(omittedItems));
    const qint64 omittedObservations = form.value(QStringLiteral("collectionOmittedObservations"))
                                           .toObject()
                                           .value(name)
                                           .toInteger();
    if (omittedObservations > 0)
        appendRow(rows, key(collection.omittedObservationsLabel),
                  QString::number(omittedObservations));
}

// Disputed fields show their candidates and found fields show their value. Any other status,
// including the empty one of a missing field, gives an empty text.
QString SocialMetadataReport::fieldReportText(const QJsonObject &field)
{
    const QString status = textOf(field, "status");
    if (status == QLatin1String("conflict") || status == QLatin1String("unresolved"))
        return candidatesText(field);
    if (status != QLatin1String("found"))
        return QString();
    const QString value = SocialMetadataFields::scalarText(field.value(QStringLiteral("value")));
    if (isBlank(value))
        return QString();
    // The note tells the reader that the value was read from the address alone and not confirmed
    // by another recorded source.
    if (isFromUrlOnly(field.value(QStringLiteral("provenance")).toArray()))
        return value + QStringLiteral(" (from URL)");
    return value;
}

QString SocialMetadataReport::candidatesText(const QJsonObject &field)
{
    QStringList texts;
    for (const QJsonValue &value : field.value(QStringLiteral("candidates")).toArray()) {
        const QJsonObject candidate = value.toObject();
        QString text =
            SocialMetadataFields::scalarText(candidate.value(QStringLiteral("value")));
        // The raw value stands in when a candidate has no usable value, so an uninterpreted
        // observation still reaches the report.
        if (isBlank(text))
            text = SocialMetadataFields::scalarText(candidate.value(QStringLiteral("rawValue")));
        if (!isBlank(text))
            texts.append(text);
    }
    const QString ownRaw =
        SocialMetadataFields::scalarText(field.value(QStringLiteral("rawValue")));
    if (texts.isEmpty() && !isBlank(ownRaw))
        texts.append(ownRaw);
    if (texts.isEmpty())
        return QString();
    // Two candidates "12" and "15" in conflict, with 2 more omitted, read "Conflict: 12 | 15 | 2
    // further candidates; see metadata artifact". Equal candidates are not merged.
    const bool conflict = textOf(field, "status") == QLatin1String("conflict");
    QString text = (conflict ? QStringLiteral("Conflict: ") : QStringLiteral("Unresolved: "))
                   + texts.join(QStringLiteral(" | "));
    const qint64 omitted = field.value(QStringLiteral("omittedCandidateCount")).toInteger();
    if (omitted != 0)
        text += QStringLiteral(" | %1 further candidates; see metadata artifact").arg(omitted);
    return text;
}
