#include "harsummaryfields.h"

#include "traffic/har/hartextlimit.h"

#include <cmath>
#include <limits>

namespace {

struct StringRule
{
    HarFrame frame;
    const char *key;
    HarStringField field;
    qsizetype byteCap;
    qsizetype characterLimit; // 0: a decimal integer, not a text
};

constexpr StringRule kStringRules[] = {
    {HarFrame::Entry, "startedDateTime", HarStringField::StartedDateTime, 1024, 256},
    {HarFrame::Request, "method", HarStringField::Method, 256, 64},
    {HarFrame::Request, "url", HarStringField::Url, 32768, 8192},
    {HarFrame::Response, "status", HarStringField::Status, 128, 0},
    {HarFrame::Response, "statusText", HarStringField::StatusText, 16384, 4096},
    {HarFrame::Response, "bodySize", HarStringField::BodySize, 128, 0},
    {HarFrame::Content, "mimeType", HarStringField::MimeType, 16384, 4096},
    {HarFrame::Content, "_capturedSize", HarStringField::CapturedSize, 128, 0},
    {HarFrame::Content, "size", HarStringField::Size, 128, 0},
    {HarFrame::Content, "encoding", HarStringField::Encoding, 1024, 256},
    {HarFrame::Content, "_captureState", HarStringField::CaptureState, 1024, 256},
    {HarFrame::Content, "_omittedBytes", HarStringField::OmittedBytes, 128, 0},
    {HarFrame::Content, "_truncationReason", HarStringField::TruncationReason, 4096, 1024},
    {HarFrame::Content, "text", HarStringField::Text, 0, 0},
    {HarFrame::RequestHeader, "name", HarStringField::HeaderName, 16384, 0},
    {HarFrame::ResponseHeader, "name", HarStringField::HeaderName, 16384, 0},
    {HarFrame::RequestHeader, "value", HarStringField::HeaderValue, 65536, 0},
    {HarFrame::ResponseHeader, "value", HarStringField::HeaderValue, 65536, 0},
};

const StringRule *ruleOf(HarStringField field)
{
    for (const StringRule &rule : kStringRules) {
        if (rule.field == field)
            return &rule;
    }
    return nullptr;
}

// A whole text of an optional minus and decimal digits within the signed 64-bit range.
bool decimalInteger(const QByteArray &text, qint64 *value)
{
    const bool negative = text.startsWith('-');
    const QByteArray digits = negative ? text.mid(1) : text;
    if (digits.isEmpty())
        return false;
    quint64 magnitude = 0;
    const quint64 bound = negative ? quint64(1) << 63 : (quint64(1) << 63) - 1;
    for (const char c : digits) {
        if (c < '0' || c > '9')
            return false;
        const auto digit = static_cast<quint64>(c - '0');
        if (magnitude > (bound - digit) / 10)
            return false;
        magnitude = magnitude * 10 + digit;
    }
    *value = negative ? static_cast<qint64>(0 - magnitude) : static_cast<qint64>(magnitude);
    return true;
}

HarNumberField numberFromText(const QByteArray &bytes, bool cut)
{
    HarNumberField number;
    number.present = true;
    number.integer = !cut && decimalInteger(bytes, &number.value);
    if (!number.integer)
        number.value = 0;
    return number;
}

HarNumberField *numberField(HarEntrySummary *summary, HarStringField field)
{
    switch (field) {
    case HarStringField::Status: return &summary->status;
    case HarStringField::BodySize: return &summary->bodySize;
    case HarStringField::CapturedSize: return &summary->capturedSize;
    case HarStringField::Size: return &summary->size;
    case HarStringField::OmittedBytes: return &summary->omittedBytes;
    default: return nullptr;
    }
}

QString *textField(HarEntrySummary *summary, HarStringField field)
{
    switch (field) {
    case HarStringField::StartedDateTime: return &summary->startedDateTime;
    case HarStringField::Method: return &summary->method;
    case HarStringField::Url: return &summary->url;
    case HarStringField::StatusText: return &summary->statusText;
    case HarStringField::MimeType: return &summary->mimeType;
    case HarStringField::Encoding: return &summary->encoding;
    case HarStringField::CaptureState: return &summary->captureState;
    case HarStringField::TruncationReason: return &summary->truncationReason;
    default: return nullptr;
    }
}

HarNumberField *numberField(HarEntrySummary *summary, HarFrame frame, const QByteArray &key)
{
    const HarStringField field = HarSummaryFields::classifyString(frame, key);
    return field == HarStringField::Text ? nullptr : numberField(summary, field);
}

double *timingField(HarEntrySummary *summary, const QByteArray &key)
{
    const std::pair<const char *, double *> timings[] = {
        {"blocked", &summary->blocked}, {"dns", &summary->dns},
        {"connect", &summary->connect}, {"send", &summary->send},
        {"wait", &summary->wait},       {"receive", &summary->receive},
        {"ssl", &summary->ssl},
    };
    for (const auto &[name, field] : timings) {
        if (key == name)
            return field;
    }
    return nullptr;
}

} // namespace

namespace HarSummaryFields {

Number fromInt64(qint64 value)
{
    return {static_cast<double>(value), true, value};
}

Number fromUint64(quint64 value)
{
    if (value <= quint64(std::numeric_limits<qint64>::max()))
        return fromInt64(static_cast<qint64>(value));
    return {static_cast<double>(value), false, 0};
}

Number fromDouble(double value)
{
    // 2^63 is exact as a double; every integral double below it fits.
    constexpr double kBound = 9223372036854775808.0;
    if (std::isfinite(value) && std::trunc(value) == value && value >= -kBound && value < kBound)
        return {value, true, static_cast<qint64>(value)};
    return {value, false, 0};
}

HarStringField classifyString(HarFrame frame, const QByteArray &key)
{
    for (const StringRule &rule : kStringRules) {
        if (rule.frame == frame && key == rule.key)
            return rule.field;
    }
    return HarStringField::None;
}

qsizetype byteCap(HarStringField field)
{
    const StringRule *rule = ruleOf(field);
    return rule ? rule->byteCap : 0;
}

void storeString(HarEntrySummary *summary, HarStringField field, const QByteArray &bytes,
                 bool cut)
{
    if (HarNumberField *number = numberField(summary, field)) {
        *number = numberFromText(bytes, cut);
        return;
    }
    QString *text = textField(summary, field);
    if (!text)
        return;
    *text = HarTextLimit::limited(HarTextLimit::decodeUtf8(bytes, cut),
                                  ruleOf(field)->characterLimit, &summary->valueCut);
}

void storeNumber(HarEntrySummary *summary, HarFrame frame, const QByteArray &key,
                 const Number &number)
{
    if (frame == HarFrame::Entry && key == "time") {
        summary->time = number.asDouble;
        summary->timePresent = true;
    } else if (frame == HarFrame::Timings) {
        if (double *timing = timingField(summary, key))
            *timing = number.asDouble;
    } else if (HarNumberField *field = numberField(summary, frame, key)) {
        *field = {true, number.integer, number.value};
    }
}

void storeBool(HarEntrySummary *summary, HarFrame frame, const QByteArray &key, bool value)
{
    if (frame == HarFrame::Extension && key == "incomplete")
        summary->incomplete = value;
    else if (frame == HarFrame::Extension && key == "correlationAmbiguous")
        summary->correlationAmbiguous = value;
    else if (frame == HarFrame::Content && key == "_truncated")
        summary->truncatedFlag = value;
}

} // namespace HarSummaryFields
