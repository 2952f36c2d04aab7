// Snapshot intake: the checks under which a page snapshot is taken in and the
// cutting of its scripts and captured responses into JSON segments.
#include "socialmetadata/socialpostmetadata.h"

#include <QByteArrayView>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QUrl>

namespace {

// Bytes a page may put before its JSON so that the JSON cannot run as a script.
const QByteArrayView AntiHijackingPrefixes[] = {"for (;;);", "while(1);", ")]}',"};
constexpr int MaximumLineSegments = 128;
constexpr qsizetype MaximumRelativeNameLength = 512;

const QString CapturedResponse = QStringLiteral("captured_response");

// Length of the first anti-hijacking prefix the text starts with, or 0.
qsizetype prefixLength(QByteArrayView text)
{
    for (const QByteArrayView prefix : AntiHijackingPrefixes) {
        if (text.startsWith(prefix))
            return prefix.size();
    }
    return 0;
}

bool isWhiteSpace(char byte)
{
    return byte == ' ' || byte == '\t' || byte == '\n' || byte == '\v' || byte == '\f'
        || byte == '\r';
}

// Index of the first byte from 'from' on that is not white space, or the size.
qsizetype firstNonBlank(QByteArrayView text, qsizetype from)
{
    while (from < text.size() && isWhiteSpace(text.at(from)))
        ++from;
    return from;
}

// A view of part of the text as a QByteArray, without copying it; valid while
// the text lives, which covers every parse of it.
QByteArray rawSlice(const QByteArray &text, qsizetype from, qsizetype to)
{
    return QByteArray::fromRawData(text.constData() + from, to - from);
}

bool isCapturedResponse(const QJsonObject &entry)
{
    return entry.value(QLatin1String("sourceKind")).toString() == CapturedResponse;
}

// A lower bound of the compact JSON size of a value: every UTF-16 unit of a
// key or string takes at least one byte. Lets a huge in-memory object be
// refused before it is serialised.
qint64 textLengthBound(const QJsonValue &value)
{
    qint64 length = 0;
    if (value.isString()) {
        length = value.toString().size();
    } else if (value.isArray()) {
        for (const QJsonValue &element : value.toArray())
            length += textLengthBound(element);
    } else if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            length += it.key().size() + textLengthBound(it.value());
    }
    return length;
}

bool isControlCharacter(QChar character)
{
    return character.unicode() < 0x20 || character.unicode() == 0x7F;
}

} // namespace

QString SocialPostMetadata::checkSnapshot(const QJsonObject &snapshot, int *nodeBudget)
{
    *nodeBudget = 0;
    if (!countJsonNodes(snapshot, 0, nodeBudget)
        || textLengthBound(snapshot) > MaximumSnapshotBytes
        || QJsonDocument(snapshot).toJson(QJsonDocument::Compact).size()
               > MaximumSnapshotBytes) {
        return QStringLiteral("snapshot_limit");
    }
    const QJsonValue scripts = snapshot.value(QLatin1String("scripts"));
    if (!snapshot.value(QLatin1String("url")).isString() || !scripts.isArray()
        || scripts.toArray().size() > MaximumScripts) {
        return QStringLiteral("snapshot_shape");
    }
    return {};
}

bool SocialPostMetadata::intakeScripts(const QJsonObject &snapshot, const QString &platform,
                                       QJsonArray *diagnostics, SegmentList *segments,
                                       int *nodeBudget)
{
    const QJsonArray scripts = snapshot.value(QLatin1String("scripts")).toArray();
    bool complete = true;
    for (int index = 0; index < scripts.size(); ++index) {
        if (!intakeScript(scripts.at(index), index, platform, diagnostics, segments, nodeBudget))
            complete = false;
    }
    return complete;
}

bool SocialPostMetadata::intakeScript(const QJsonValue &value, int scriptIndex,
                                      const QString &platform, QJsonArray *diagnostics,
                                      SegmentList *segments, int *nodeBudget)
{
    const QString refusal = sourceRefusal(value, platform);
    if (!refusal.isEmpty()) {
        appendDiagnostic(diagnostics, refusal, scriptIndex);
        return false;
    }
    const QJsonObject entry = value.toObject();
    bool complete = true;
    if (isCapturedResponse(entry)
        && normalizeIsoUtc(entry.value(QLatin1String("capturedAtUtc")).toString()).isEmpty()) {
        appendDiagnostic(diagnostics, QStringLiteral("captured_time_not_exact"), scriptIndex);
        complete = false;
    }
    // A text of more UTF-16 units than the limit has more UTF-8 bytes as well:
    // it is refused before it is converted.
    const QString text = entry.value(QLatin1String("text")).toString();
    QByteArray utf8;
    if (text.size() <= MaximumScriptBytes)
        utf8 = text.toUtf8();
    if (text.size() > MaximumScriptBytes || utf8.size() > MaximumScriptBytes) {
        appendDiagnostic(diagnostics, QStringLiteral("script_limit"), scriptIndex);
        return false;
    }
    return splitScriptSegments(utf8, entry, scriptIndex, segments, nodeBudget, diagnostics)
        && complete;
}

QString SocialPostMetadata::sourceRefusal(const QJsonValue &value, const QString &platform)
{
    const QJsonObject entry = value.toObject();
    if (!value.isObject() || !entry.value(QLatin1String("text")).isString()
        || !entry.value(QLatin1String("id")).isString()
        || !entry.value(QLatin1String("type")).isString()) {
        return QStringLiteral("script_shape");
    }
    const QString kind = entry.value(QLatin1String("sourceKind")).toString();
    if (kind.isEmpty() || kind == QLatin1String("page_script"))
        return {};
    if (kind != CapturedResponse
        || safeRelativeName(entry.value(QLatin1String("id"))).isEmpty()
        || entry.value(QLatin1String("type")).toString() != QLatin1String("application/json")) {
        return QStringLiteral("script_source_shape");
    }
    const QString origin = capturedSourceUrl(entry.value(QLatin1String("sourceUrl")));
    if (origin.isEmpty() || platformForHost(QUrl(origin).host()) != platform)
        return QStringLiteral("captured_source_url_invalid");
    return {};
}

bool SocialPostMetadata::splitScriptSegments(const QByteArray &text, const QJsonObject &entry,
                                             int scriptIndex, SegmentList *segments,
                                             int *nodeBudget, QJsonArray *diagnostics)
{
    const qsizetype start = prefixLength(text);
    const QByteArray body = rawSlice(text, start, text.size());
    // The segment members are added once here, so that each segment's copy
    // only changes two numbers and shares the rest of the entry.
    QJsonObject base = entry;
    base.insert(QLatin1String("segmentIndex"), 0);
    base.insert(QLatin1String("segmentByteOffset"), 0);
    if (jsonNestingWithin(body, MaximumDepth)) {
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(body, &error);
        if (error.error == QJsonParseError::NoError && (document.isObject() || document.isArray()))
            return admitSegment(document, quint64(start), 0, base, scriptIndex, segments,
                                nodeBudget, diagnostics);
    }
    if (!isCapturedResponse(entry))
        return acceptSegment(body, quint64(start), 0, base, scriptIndex, segments, nodeBudget,
                             diagnostics);
    return splitJsonLines(text, start, base, scriptIndex, segments, nodeBudget, diagnostics);
}

bool SocialPostMetadata::splitJsonLines(const QByteArray &text, qsizetype start,
                                        const QJsonObject &entry, int scriptIndex,
                                        SegmentList *segments, int *nodeBudget,
                                        QJsonArray *diagnostics)
{
    const qsizetype first = firstNonBlank(text, start);
    if (first == text.size() || (text.at(first) != '{' && text.at(first) != '[')) {
        appendDiagnostic(diagnostics, QStringLiteral("script_framing_unsupported"), scriptIndex);
        return false;
    }
    unsigned int taken = 0;
    bool complete = true;
    for (qsizetype lineStart = start; lineStart <= text.size();) {
        qsizetype lineEnd = text.indexOf('\n', lineStart);
        if (lineEnd < 0)
            lineEnd = text.size();
        const QByteArrayView line(text.constData() + lineStart, lineEnd - lineStart);
        if (firstNonBlank(line, 0) < line.size()) {
            if (taken == MaximumLineSegments) {
                appendDiagnostic(diagnostics, QStringLiteral("segment_count_limit"), scriptIndex);
                return false;
            }
            const qsizetype prefix = prefixLength(line);
            if (!acceptSegment(rawSlice(text, lineStart + prefix, lineEnd),
                               quint64(lineStart + prefix), taken, entry, scriptIndex, segments,
                               nodeBudget, diagnostics)) {
                complete = false;
            }
            ++taken;
        }
        lineStart = lineEnd + 1;
    }
    if (taken == 0) {
        appendDiagnostic(diagnostics, QStringLiteral("script_empty"), scriptIndex);
        return false;
    }
    return complete;
}

bool SocialPostMetadata::acceptSegment(const QByteArray &text, quint64 byteOffset,
                                       unsigned int segmentIndex, const QJsonObject &entry,
                                       int scriptIndex, SegmentList *segments, int *nodeBudget,
                                       QJsonArray *diagnostics)
{
    if (!jsonNestingWithin(text, MaximumDepth)) {
        appendSegmentDiagnostic(diagnostics, QStringLiteral("segment_too_deep"), scriptIndex,
                                segmentIndex, byteOffset);
        return false;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError || !(document.isObject() || document.isArray())) {
        appendSegmentDiagnostic(diagnostics, QStringLiteral("segment_malformed"), scriptIndex,
                                segmentIndex, byteOffset);
        return false;
    }
    return admitSegment(document, byteOffset, segmentIndex, entry, scriptIndex, segments,
                        nodeBudget, diagnostics);
}

bool SocialPostMetadata::admitSegment(const QJsonDocument &document, quint64 byteOffset,
                                      unsigned int segmentIndex, const QJsonObject &entry,
                                      int scriptIndex, SegmentList *segments, int *nodeBudget,
                                      QJsonArray *diagnostics)
{
    const QJsonValue root = document.isObject() ? QJsonValue(document.object())
                                                : QJsonValue(document.array());
    // Counting on from the budget fails exactly when the budget plus the
    // segment's own count would pass the limit, and stops as soon as it does.
    int count = *nodeBudget;
    if (!countJsonNodes(root, 0, &count)) {
        appendDiagnostic(diagnostics, QStringLiteral("segment_node_limit"), scriptIndex);
        return false;
    }
    QJsonObject descriptor = entry;
    descriptor.insert(QLatin1String("segmentIndex"), int(segmentIndex));
    descriptor.insert(QLatin1String("segmentByteOffset"), qint64(byteOffset));
    segments->append(Segment{root, descriptor, scriptIndex});
    *nodeBudget = count;
    return true;
}

void SocialPostMetadata::appendSegmentDiagnostic(QJsonArray *diagnostics, const QString &code,
                                                 int scriptIndex, unsigned int segmentIndex,
                                                 quint64 byteOffset)
{
    appendDiagnostic(diagnostics, code, scriptIndex);
    QJsonObject entry = diagnostics->last().toObject();
    entry.insert(QLatin1String("segmentIndex"), int(segmentIndex));
    entry.insert(QLatin1String("segmentByteOffset"), qint64(byteOffset));
    diagnostics->replace(diagnostics->size() - 1, entry);
}

QString SocialPostMetadata::safeRelativeName(const QJsonValue &value)
{
    const QString name = value.toString();
    if (!value.isString() || name.isEmpty() || name.size() > MaximumRelativeNameLength
        || name.startsWith(QLatin1Char('/'))) {
        return {};
    }
    for (const QChar character : name) {
        if (isControlCharacter(character) || character == QLatin1Char('\\')
            || character == QLatin1Char(':') || character == QLatin1Char('?')
            || character == QLatin1Char('#')) {
            return {};
        }
    }
    if (name.split(QLatin1Char('/')).contains(QLatin1String("..")))
        return {};
    return name;
}

QString SocialPostMetadata::capturedSourceUrl(const QJsonValue &sourceUrl)
{
    QUrl url(sourceUrl.toString(), QUrl::TolerantMode);
    url.setQuery(QString());
    url.setFragment(QString());
    return normalizeUrl(url.toString(QUrl::FullyEncoded), false);
}
