/*
 * Merges the responses handed in by the caller with the page's own scripts into one list that fits
 * the snapshot's size limit. Candidates are first sorted into those that mention the page's id,
 * shortcode or username, other responses and other scripts, and are then retained in that order,
 * so the least related sources are the first to lose their place. What is dropped is counted for
 * the log and leaves a diagnostic code in the snapshot, by which the evaluation later marks its
 * record as partial.
 */
#include "capture/social/socialpostcapture.h"

#include "socialmetadata/socialpostmetadata.h"

#include <QDebug>
#include <QJsonDocument>
#include <QList>

namespace {

// Leaves room below the rule engine's own 8 MiB limit for the snapshot's other members.
constexpr qint64 MaximumMergedBytes = SocialPostCapture::MaximumSnapshotBytes - 16384;
// Compared with the UTF-8 length of one source's text, not with its escaped size in JSON. A text
// of exactly this length is still accepted.
constexpr qint64 MaximumSourceTextBytes = 2097152;
constexpr int MaximumSources = 128;

// The text length serves only the drop statistics; the size budget is charged with the compact
// JSON size of the whole object. The response flag picks the diagnostic code.
struct SourceEntry
{
    QJsonObject object;
    qint64 textBytes = 0;
    bool response = false;
};

// What the page's URL names, to tell the sources about it from the others.
struct SourceTarget
{
    bool named = false;
    QString id;
    QString shortcode;
    QString username;

    explicit SourceTarget(const QJsonObject &classification)
    {
        const QString status = classification.value(QLatin1String("status")).toString();
        named = status == QLatin1String("direct") || status == QLatin1String("profile");
        id = classification.value(QLatin1String("id")).toString();
        shortcode = classification.value(QLatin1String("shortcode")).toString();
        // Kept for profiles only: on a post's page, a source that mentions just the author does
        // not count as relevant.
        if (status == QLatin1String("profile"))
            username = classification.value(QLatin1String("username")).toString();
    }

    // Id and shortcode are compared case-sensitively. The username is looked up in lower-cased
    // text, which relies on the classification giving it in lower case.
    bool isNamedIn(const QString &text) const
    {
        if (!named)
            return false;
        return SocialPostCapture::containsToken(text, id)
               || SocialPostCapture::containsToken(text, shortcode)
               || (!username.isEmpty()
                   && SocialPostCapture::containsToken(text.toLower(), username));
    }
};

// The state of one selectSources call. The running size starts at the size of the snapshot with an
// empty script list and grows with each retained entry.
struct Selection
{
    QList<SourceEntry> relevant;
    QList<SourceEntry> otherResponses;
    QList<SourceEntry> otherScripts;
    QJsonArray retained;
    qint64 runningSize = 0;
    int dropped = 0;
    qint64 droppedTextBytes = 0;

    void drop(QJsonObject &snapshot, qint64 textBytes, const QString &code)
    {
        ++dropped;
        droppedTextBytes += textBytes;
        SocialPostCapture::addCaptureDiagnostic(snapshot, code);
    }
};

qint64 compactSize(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact).size();
}

void sortCandidates(QJsonObject &snapshot, const QJsonArray &candidates, bool response,
                    const SourceTarget &target, Selection &selection)
{
    for (const QJsonValue &candidate : candidates) {
        const QJsonValue text = candidate.toObject().value(QLatin1String("text"));
        const qint64 textBytes = text.isString() ? text.toString().toUtf8().size() : 0;
        // A candidate that is no object or has no string as text is dropped under the size code of
        // its kind, with a length of zero.
        if (!candidate.isObject() || !text.isString() || textBytes > MaximumSourceTextBytes) {
            selection.drop(snapshot, textBytes,
                           response ? QStringLiteral("response_size_limit")
                                    : QStringLiteral("script_size_limit"));
            continue;
        }
        const SourceEntry entry{candidate.toObject(), textBytes, response};
        if (target.isNamedIn(text.toString()))
            selection.relevant.append(entry);
        else if (response)
            selection.otherResponses.append(entry);
        else
            selection.otherScripts.append(entry);
    }
}

void retain(QJsonObject &snapshot, const QList<SourceEntry> &entries, Selection &selection)
{
    for (const SourceEntry &entry : entries) {
        // Entries past the limit are still walked through, so that each one is counted as dropped.
        if (selection.retained.size() >= MaximumSources) {
            selection.drop(snapshot, entry.textBytes,
                           entry.response ? QStringLiteral("response_count_limit")
                                          : QStringLiteral("script_count_limit"));
            continue;
        }
        // The extra byte is the comma before every element but the first. Entries of 100 and 50
        // bytes cost 100 and 51; the brackets are already counted with the empty array.
        const qint64 cost = compactSize(entry.object) + (selection.retained.isEmpty() ? 0 : 1);
        // An entry that does not fit is skipped without ending the loop, so a smaller one after it
        // can still be kept.
        if (selection.runningSize + cost > MaximumMergedBytes) {
            selection.drop(snapshot, entry.textBytes,
                           entry.response ? QStringLiteral("response_total_limit")
                                          : QStringLiteral("snapshot_size_limit"));
            continue;
        }
        selection.retained.append(entry.object);
        selection.runningSize += cost;
    }
}

// Underscore and hyphen belong to a token, so abc is not found in abc-1 or in _abc.
bool isTokenCharacter(char32_t character)
{
    return QChar::isLetterOrNumber(character) || character == U'_' || character == U'-';
}

// The code point that ends just before position, a surrogate pair read as one.
char32_t codePointBefore(const QString &text, qsizetype position)
{
    const QChar last = text.at(position - 1);
    if (last.isLowSurrogate() && position >= 2 && text.at(position - 2).isHighSurrogate())
        return QChar::surrogateToUcs4(text.at(position - 2), last);
    return last.unicode();
}

// A surrogate without its partner is returned as it is; being neither letter nor number, it ends a
// token.
char32_t codePointAt(const QString &text, qsizetype position)
{
    const QChar first = text.at(position);
    if (first.isHighSurrogate() && position + 1 < text.size()
        && text.at(position + 1).isLowSurrogate())
        return QChar::surrogateToUcs4(first, text.at(position + 1));
    return first.unicode();
}

// The range runs from the first index up to but not including the second. The start and the end of
// the text count as boundaries.
bool standsAlone(const QString &text, qsizetype from, qsizetype to)
{
    return (from == 0 || !isTokenCharacter(codePointBefore(text, from)))
           && (to >= text.size() || !isTokenCharacter(codePointAt(text, to)));
}

} // namespace

void SocialPostCapture::selectSources(QJsonObject &snapshot, const QJsonArray &responses)
{
    const QJsonArray pageScripts = snapshot.value(QLatin1String("scripts")).toArray();
    const SourceTarget target(SocialPostMetadata::classifyUrl(
        snapshot.value(QLatin1String("url")).toString()));
    Selection selection;
    // Responses are sorted first, so within the relevant group they come before the page's scripts
    // and get their place sooner.
    sortCandidates(snapshot, responses, true, target, selection);
    sortCandidates(snapshot, pageScripts, false, target, selection);
    // The old scripts have to leave the snapshot before it is measured, or they would be charged
    // twice. Diagnostics from the sorting are part of that measure; those that retain adds later
    // come out of the 16384 bytes left free by MaximumMergedBytes.
    snapshot.insert(QStringLiteral("scripts"), QJsonArray());
    selection.runningSize = compactSize(snapshot);
    retain(snapshot, selection.relevant, selection);
    retain(snapshot, selection.otherResponses, selection);
    retain(snapshot, selection.otherScripts, selection);
    snapshot.insert(QStringLiteral("scripts"), selection.retained);
    qInfo() << "Social metadata source selection: page" << pageScripts.size() << "response"
            << responses.size() << "kept" << selection.retained.size() << "dropped"
            << selection.dropped << "droppedTextBytes" << selection.droppedTextBytes;
}

// Each code is listed once: ten oversized scripts give ten drops in the statistics but one
// diagnostic. A missing list reads as empty and is created on the first insert.
void SocialPostCapture::addCaptureDiagnostic(QJsonObject &snapshot, const QString &code)
{
    QJsonArray diagnostics = snapshot.value(QLatin1String("captureDiagnostics")).toArray();
    for (const QJsonValue &entry : qAsConst(diagnostics)) {
        if (entry.toObject().value(QLatin1String("code")).toString() == code)
            return;
    }
    diagnostics.append(QJsonObject{{"code", code}});
    snapshot.insert(QStringLiteral("captureDiagnostics"), diagnostics);
}

bool SocialPostCapture::containsToken(const QString &text, const QString &token)
{
    // An id or shortcode that the classification lacks is empty and must not match every text.
    if (token.isEmpty())
        return false;
    // The search goes on one position after a rejected hit. For the token 123 in "91234 123", the
    // hit at 1 is refused because of the 9 before it, and the hit at 6 stands alone.
    for (qsizetype at = text.indexOf(token); at >= 0; at = text.indexOf(token, at + 1)) {
        if (standsAlone(text, at, at + token.size()))
            return true;
    }
    return false;
}
