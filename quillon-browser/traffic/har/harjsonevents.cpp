/*
 * Follows the push parser through a HAR with a stack of typed containers, each remembering its
 * current key, and interprets an event by the container on top. In Index mode it fills one summary
 * per entry and appends it when the entry closes; in Body mode it hands the target entry's
 * content.text to a consumer piece by piece. Keys and strings may come in several part events and
 * are complete only at on_key or on_string. The state lives in the handler, so what was gathered,
 * and the first error, can be read there after parsing.
 */
#include "harjsonevents.h"

#include "traffic/har/hartextlimit.h"
#include "traffic/har/streambodyconsumer.h"

#include <QCoreApplication>

namespace {

// The cap is on the whole key, summed over its parts.
constexpr qsizetype kKeyBytes = 1024;
constexpr qint64 kMaxEntries = 100000;

// The review side's messages; the literals are marked with QT_TRANSLATE_NOOP.
QString translated(const char *text)
{
    return QCoreApplication::translate("HarReview", text);
}

// The position is counted from 1 for the reader of the message, so callers pass entryCount + 1 for
// the element that is just arriving.
QString entryNotObject(qint64 position)
{
    return translated(QT_TRANSLATE_NOOP("HarReview", "Invalid HAR: entry %1 is not an object."))
        .arg(position);
}

QByteArrayView bytesOf(boost::json::string_view s)
{
    return QByteArrayView(s.data(), static_cast<qsizetype>(s.size()));
}

} // namespace

// Only a reference to the handler's state is kept, so the handler has to outlive this object.
HarJsonEvents::HarJsonEvents(HarStreamHandler &handler)
    : m_state(*handler.m_state)
{
}

bool HarJsonEvents::fail(ErrorCode &ec, const char *message)
{
    return fail(ec, translated(message));
}

// The first message is kept, so a later failure cannot hide the original cause. The parser needs
// both signals: the error code set and false returned.
bool HarJsonEvents::fail(ErrorCode &ec, const QString &message)
{
    if (m_state.error.isEmpty())
        m_state.error = message;
    ec = boost::system::errc::make_error_code(boost::system::errc::invalid_argument);
    return false;
}

void HarJsonEvents::push(HarFrame kind)
{
    m_state.stack.append({kind, {}});
}

// Null in Body mode and between entries. Callers use that null as their test for whether there is
// anything to record, so it must be checked before each use.
HarEntrySummary *HarJsonEvents::summary()
{
    const bool inEntry = m_state.currentEntry >= 0;
    return m_state.mode == HarStreamHandler::Mode::Index && inEntry ? &m_state.summary : nullptr;
}

bool HarJsonEvents::on_document_begin(ErrorCode &)
{
    return true;
}

// Checked from the outside in, so the message names the outermost thing that is absent: a root of
// 42 is reported as not an object, {} as lacking log, and {"log":{}} as lacking entries. An
// "entries" value that is not an array also ends up here, since only on_array_begin sets
// entriesSeen.
bool HarJsonEvents::on_document_end(ErrorCode &ec)
{
    if (!m_state.rootSeen)
        return fail(ec, QT_TRANSLATE_NOOP("HarReview",
                                          "Invalid HAR: the root value is not an object."));
    if (!m_state.logSeen)
        return fail(ec, QT_TRANSLATE_NOOP("HarReview", "Invalid HAR: log object is missing."));
    if (!m_state.entriesSeen)
        return fail(ec,
                    QT_TRANSLATE_NOOP("HarReview", "Invalid HAR: log.entries array is missing."));
    return true;
}

bool HarJsonEvents::beginEntry(ErrorCode &ec)
{
    const bool index = m_state.mode == HarStreamHandler::Mode::Index;
    // With 100,000 entries counted the next one is refused, so the highest index is 99,999 and the
    // cast to int below cannot overflow. Body mode keeps no summaries and has no such limit.
    if (index && m_state.entryCount >= kMaxEntries) {
        return fail(ec, QT_TRANSLATE_NOOP("HarReview",
                                          "HAR contains more than 100,000 entries and cannot be "
                                          "reviewed safely."));
    }
    // Takes the count before the increment, so entries are numbered from 0, which is also how
    // targetEntry is compared.
    m_state.currentEntry = m_state.entryCount++;
    if (index) {
        m_state.summary = HarEntrySummary();
        m_state.summary.index = static_cast<int>(m_state.currentEntry);
    } else if (m_state.currentEntry == m_state.targetEntry) {
        m_state.targetSeen = true;
    }
    push(HarFrame::Entry);
    return true;
}

// Reached only when the member's value is an object. A "request" that is null, a string or an
// array therefore leaves hasRequest false.
HarFrame HarJsonEvents::entryMember(const QByteArray &key)
{
    HarEntrySummary *entry = summary();
    if (key == "request") {
        if (entry)
            entry->hasRequest = true;
        return HarFrame::Request;
    }
    if (key == "response") {
        if (entry)
            entry->hasResponse = true;
        return HarFrame::Response;
    }
    if (key == "timings")
        return HarFrame::Timings;
    return key == "_sablonet" ? HarFrame::Extension : HarFrame::OtherObject;
}

// Both top and key refer into the stack, and push() appends to it, which may move its elements.
// Whatever is needed from them has to be read before the push.
bool HarJsonEvents::beginObjectIn(State::Container &top, ErrorCode &ec)
{
    HarEntrySummary *entry = summary();
    const QByteArray &key = top.key;
    switch (top.kind) {
    case HarFrame::Root:
        if (key != "log")
            break;
        if (m_state.logSeen)
            return fail(ec,
                        QT_TRANSLATE_NOOP("HarReview", "Invalid HAR: log object is duplicated."));
        m_state.logSeen = true;
        push(HarFrame::Log);
        return true;
    case HarFrame::Entries:
        return beginEntry(ec);
    case HarFrame::Entry:
        push(entryMember(key));
        return true;
    case HarFrame::Response:
        if (key != "content")
            break;
        if (entry)
            entry->hasContent = true;
        if (m_state.atTarget())
            m_state.targetContentSeen = true;
        push(HarFrame::Content);
        return true;
    case HarFrame::RequestHeaders:
    case HarFrame::ResponseHeaders:
        // Cleared for each header object, so one that lacks a name or value gets an empty string
        // and not the text of the header before it.
        m_state.headerName.clear();
        m_state.headerValue.clear();
        push(top.kind == HarFrame::RequestHeaders ? HarFrame::RequestHeader
                                                  : HarFrame::ResponseHeader);
        return true;
    default:
        break;
    }
    // Objects of no interest still get a frame. It keeps begin and end events paired, and it stops
    // a "headers" or "content" nested deeper from being taken for the one the reader looks for.
    push(HarFrame::OtherObject);
    return true;
}

bool HarJsonEvents::on_object_begin(ErrorCode &ec)
{
    if (m_state.stack.isEmpty()) {
        m_state.rootSeen = true;
        push(HarFrame::Root);
        return true;
    }
    return beginObjectIn(m_state.stack.last(), ec);
}

// Runs when the header object ends because its name and value may come in either order; only then
// are both known. Any shortening along the way is noted in the entry's valueCut.
void HarJsonEvents::closeHeader(HarFrame kind)
{
    HarEntrySummary *entry = summary();
    if (!entry)
        return;
    QString *text = kind == HarFrame::RequestHeader ? &entry->requestHeadersText
                                                    : &entry->responseHeadersText;
    const QString line =
        HarTextLimit::headerLine(m_state.headerName, m_state.headerValue, &entry->valueCut);
    HarTextLimit::appendHeaderLine(text, line, &entry->valueCut);
}

bool HarJsonEvents::on_object_end(std::size_t, ErrorCode &ec)
{
    if (m_state.stack.isEmpty())
        return fail(ec, QT_TRANSLATE_NOOP("HarReview", "Invalid HAR object structure."));
    const HarFrame kind = m_state.stack.last().kind;
    if (kind == HarFrame::RequestHeader || kind == HarFrame::ResponseHeader) {
        closeHeader(kind);
    } else if (kind == HarFrame::Entry) {
        // The summary has to be appended before currentEntry is reset, since summary() returns
        // null once it is -1. The moved-from object is replaced by a fresh one in beginEntry.
        if (HarEntrySummary *entry = summary())
            m_state.summaries.append(std::move(*entry));
        m_state.currentEntry = -1;
    }
    m_state.stack.removeLast();
    return true;
}

bool HarJsonEvents::on_array_begin(ErrorCode &ec)
{
    if (m_state.stack.isEmpty())
        return fail(ec, QT_TRANSLATE_NOOP("HarReview",
                                          "Invalid HAR: the root value is not an object."));
    const State::Container &top = m_state.stack.last();
    // An array directly inside log.entries is an entry of the wrong type; scalarAllowed() refuses
    // strings, numbers, booleans and null in the same place.
    if (top.kind == HarFrame::Entries)
        return fail(ec, entryNotObject(m_state.entryCount + 1));
    if (top.kind == HarFrame::Log && top.key == "entries") {
        if (m_state.entriesSeen)
            return fail(ec,
                        QT_TRANSLATE_NOOP("HarReview", "Invalid HAR: log.entries is duplicated."));
        m_state.entriesSeen = true;
        push(HarFrame::Entries);
    } else if (top.kind == HarFrame::Request && top.key == "headers") {
        push(HarFrame::RequestHeaders);
    } else if (top.kind == HarFrame::Response && top.key == "headers") {
        push(HarFrame::ResponseHeaders);
    } else {
        push(HarFrame::OtherArray);
    }
    return true;
}

bool HarJsonEvents::on_array_end(std::size_t, ErrorCode &)
{
    if (!m_state.stack.isEmpty())
        m_state.stack.removeLast();
    return true;
}

void HarJsonEvents::appendKey(StringView s)
{
    if (m_state.keyTooLong)
        return;
    // Parts of 1000 and 30 bytes make 1030, over the limit of 1024: the collected key is emptied
    // and further parts are ignored until on_key resets the flag. A key of exactly 1024 bytes is
    // kept.
    if (m_state.key.size() + static_cast<qsizetype>(s.size()) > kKeyBytes) {
        // Too long to be any key the reader knows: it matches nothing.
        m_state.keyTooLong = true;
        m_state.key.clear();
        return;
    }
    m_state.key.append(bytesOf(s));
}

bool HarJsonEvents::on_key_part(StringView s, std::size_t, ErrorCode &)
{
    appendKey(s);
    return true;
}

bool HarJsonEvents::on_key(StringView s, std::size_t, ErrorCode &)
{
    appendKey(s);
    // The complete key moves to the container on top, where the events of its value look it up.
    // The collecting buffer is then emptied for the next key, which may belong to a nested object.
    if (!m_state.stack.isEmpty())
        m_state.stack.last().key = m_state.key;
    m_state.key.clear();
    m_state.keyTooLong = false;
    return true;
}

bool HarJsonEvents::scalarAllowed(ErrorCode &ec)
{
    if (!m_state.stack.isEmpty() && m_state.stack.last().kind == HarFrame::Entries)
        return fail(ec, entryNotObject(m_state.entryCount + 1));
    return true;
}

void HarJsonEvents::scalarDone()
{
    if (!m_state.stack.isEmpty())
        m_state.stack.last().key.clear();
}

// Refuses a second content.text. The index pass checks this per entry through the summary, while
// the target's check guards the consumer, which would otherwise receive two bodies as one.
bool HarJsonEvents::beginText(ErrorCode &ec)
{
    const char *duplicated =
        QT_TRANSLATE_NOOP("HarReview", "Invalid HAR: response content.text is duplicated.");
    if (HarEntrySummary *entry = summary()) {
        if (entry->hasText)
            return fail(ec, duplicated);
        entry->hasText = true;
    }
    if (m_state.atTarget()) {
        if (m_state.targetTextSeen)
            return fail(ec, duplicated);
        m_state.targetTextSeen = true;
    }
    return true;
}

// Runs once per string, at its first part or, for a string that comes whole, in on_string. The
// inString flag tells the two cases apart.
bool HarJsonEvents::beginString(ErrorCode &ec)
{
    m_state.inString = true;
    m_state.value.clear();
    m_state.valueCut = false;
    m_state.valueField = HarStringField::None;
    if (m_state.stack.isEmpty())
        return true;
    const State::Container &top = m_state.stack.last();
    const HarStringField field = HarSummaryFields::classifyString(top.kind, top.key);
    if (field == HarStringField::Text) {
        m_state.valueField = field;
        return beginText(ec);
    }
    // Body mode classifies and discards: only the target's text matters.
    if (summary())
        m_state.valueField = field;
    return true;
}

// Body text goes straight to the consumer and is never collected here, so its size does not affect
// memory use in this class. Other fields are buffered up to their byte cap.
bool HarJsonEvents::takeStringPart(StringView s, ErrorCode &ec)
{
    if (m_state.valueField == HarStringField::None || s.empty())
        return true;
    if (m_state.valueField == HarStringField::Text) {
        if (!m_state.atTarget())
            return true;
        QString message;
        // A missing consumer counts as a failure too. The general message is used when the
        // consumer gave no reason of its own.
        if (!m_state.consumer || !m_state.consumer->consume(bytesOf(s), &message)) {
            return message.isEmpty() ? fail(
                       ec, QT_TRANSLATE_NOOP("HarReview",
                                             "Could not process the selected HAR response body."))
                                     : fail(ec, message);
        }
        return true;
    }
    // With room for 5 bytes and 8 arriving, the first 5 are kept and valueCut is set. Later parts
    // then find no room and add nothing. The cut is made by bytes and may split a UTF-8 character,
    // which is why the flag is passed on with the value.
    const qsizetype room = HarSummaryFields::byteCap(m_state.valueField) - m_state.value.size();
    const QByteArrayView part = bytesOf(s);
    if (part.size() > room) {
        m_state.valueCut = true;
        m_state.value.append(part.first(qMax<qsizetype>(room, 0)));
    } else {
        m_state.value.append(part);
    }
    return true;
}

bool HarJsonEvents::endString(ErrorCode &ec)
{
    m_state.inString = false;
    const HarStringField field = m_state.valueField;
    m_state.valueField = HarStringField::None;
    if (field == HarStringField::Text) {
        QString message;
        // An empty text also gets here without consume() having been called, so finish() is the
        // one call a consumer can count on for a target text that was read to its end.
        if (m_state.atTarget() && (!m_state.consumer || !m_state.consumer->finish(&message))) {
            return message.isEmpty()
                       ? fail(ec, QT_TRANSLATE_NOOP("HarReview", "Could not finish processing the "
                                                                 "selected HAR response body."))
                       : fail(ec, message);
        }
        return true;
    }
    HarEntrySummary *entry = summary();
    if (!entry || field == HarStringField::None)
        return true;
    if (m_state.valueCut)
        entry->valueCut = true;
    if (field == HarStringField::HeaderName)
        m_state.headerName = HarTextLimit::decodeUtf8(m_state.value, m_state.valueCut);
    else if (field == HarStringField::HeaderValue)
        m_state.headerValue = HarTextLimit::decodeUtf8(m_state.value, m_state.valueCut);
    else
        HarSummaryFields::storeString(entry, field, m_state.value, m_state.valueCut);
    return true;
}

bool HarJsonEvents::on_string_part(StringView s, std::size_t, ErrorCode &ec)
{
    // The entry check and the setup are skipped for the second and later parts; running
    // beginString again would discard what was collected and report content.text as duplicated.
    if (!m_state.inString && !(scalarAllowed(ec) && beginString(ec)))
        return false;
    return takeStringPart(s, ec);
}

bool HarJsonEvents::on_string(StringView s, std::size_t, ErrorCode &ec)
{
    if (!m_state.inString && !(scalarAllowed(ec) && beginString(ec)))
        return false;
    if (!takeStringPart(s, ec) || !endString(ec))
        return false;
    // Clears the key only after endString, as the value is now complete and its key must not be
    // applied to another one.
    scalarDone();
    return true;
}

// The digits need not be collected: the parser delivers the converted value through on_int64,
// on_uint64 or on_double.
bool HarJsonEvents::on_number_part(StringView, ErrorCode &)
{
    return true;
}

// Common path of the three numeric events. A number directly in log.entries fails; one outside an
// entry, or in Body mode, is accepted and ignored.
bool HarJsonEvents::number(const HarSummaryFields::Number &value, ErrorCode &ec)
{
    if (!scalarAllowed(ec))
        return false;
    HarEntrySummary *entry = summary();
    if (entry && !m_state.stack.isEmpty()) {
        const State::Container &top = m_state.stack.last();
        HarSummaryFields::storeNumber(entry, top.kind, top.key, value);
    }
    scalarDone();
    return true;
}

bool HarJsonEvents::on_int64(std::int64_t i, StringView, ErrorCode &ec)
{
    return number(HarSummaryFields::fromInt64(i), ec);
}

bool HarJsonEvents::on_uint64(std::uint64_t u, StringView, ErrorCode &ec)
{
    return number(HarSummaryFields::fromUint64(u), ec);
}

bool HarJsonEvents::on_double(double d, StringView, ErrorCode &ec)
{
    return number(HarSummaryFields::fromDouble(d), ec);
}

bool HarJsonEvents::on_bool(bool b, ErrorCode &ec)
{
    if (!scalarAllowed(ec))
        return false;
    HarEntrySummary *entry = summary();
    if (entry && !m_state.stack.isEmpty()) {
        const State::Container &top = m_state.stack.last();
        HarSummaryFields::storeBool(entry, top.kind, top.key, b);
    }
    scalarDone();
    return true;
}

bool HarJsonEvents::on_null(ErrorCode &ec)
{
    if (!scalarAllowed(ec))
        return false;
    scalarDone();
    return true;
}

// Comments are refused by the parser's options; these never run.
bool HarJsonEvents::on_comment_part(StringView, ErrorCode &)
{
    return true;
}

bool HarJsonEvents::on_comment(StringView, ErrorCode &)
{
    return true;
}
