#pragma once

#include "traffic/har/harstreamhandler.h"
#include "traffic/har/harstreamstate.h"
#include "traffic/har/harsummaryfields.h"

#include <boost/json/error.hpp>
#include <boost/json/string_view.hpp>

#include <cstddef>
#include <cstdint>

// The push parser's handler: turns its events into the HAR structure checks
// and summaries of a HarStreamHandler. A false result stops the parser; the
// reason is the handler's error.
class HarJsonEvents
{
public:
    // Bodies of many MiB arrive as string parts; no size is refused here.
    static constexpr std::size_t max_object_size = std::size_t(-1);
    static constexpr std::size_t max_array_size = std::size_t(-1);
    static constexpr std::size_t max_key_size = std::size_t(-1);
    static constexpr std::size_t max_string_size = std::size_t(-1);

    using ErrorCode = boost::json::error_code;
    using StringView = boost::json::string_view;

    explicit HarJsonEvents(HarStreamHandler &handler);

    bool on_document_begin(ErrorCode &ec);
    bool on_document_end(ErrorCode &ec);
    bool on_object_begin(ErrorCode &ec);
    bool on_object_end(std::size_t n, ErrorCode &ec);
    bool on_array_begin(ErrorCode &ec);
    bool on_array_end(std::size_t n, ErrorCode &ec);
    bool on_key_part(StringView s, std::size_t n, ErrorCode &ec);
    bool on_key(StringView s, std::size_t n, ErrorCode &ec);
    bool on_string_part(StringView s, std::size_t n, ErrorCode &ec);
    bool on_string(StringView s, std::size_t n, ErrorCode &ec);
    bool on_number_part(StringView s, ErrorCode &ec);
    bool on_int64(std::int64_t i, StringView s, ErrorCode &ec);
    bool on_uint64(std::uint64_t u, StringView s, ErrorCode &ec);
    bool on_double(double d, StringView s, ErrorCode &ec);
    bool on_bool(bool b, ErrorCode &ec);
    bool on_null(ErrorCode &ec);
    bool on_comment_part(StringView s, ErrorCode &ec);
    bool on_comment(StringView s, ErrorCode &ec);

private:
    using State = HarStreamHandler::State;

    // A message marked for translation, or one made already.
    bool fail(ErrorCode &ec, const char *message);
    bool fail(ErrorCode &ec, const QString &message);
    void push(HarFrame kind);
    HarEntrySummary *summary();
    bool beginEntry(ErrorCode &ec);
    HarFrame entryMember(const QByteArray &key);
    bool beginObjectIn(State::Container &top, ErrorCode &ec);
    void closeHeader(HarFrame kind);
    bool scalarAllowed(ErrorCode &ec);
    void scalarDone();
    void appendKey(StringView s);
    bool beginString(ErrorCode &ec);
    bool beginText(ErrorCode &ec);
    bool takeStringPart(StringView s, ErrorCode &ec);
    bool endString(ErrorCode &ec);
    bool number(const HarSummaryFields::Number &value, ErrorCode &ec);

    State &m_state;
};
