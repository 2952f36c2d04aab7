#pragma once

#include <xapian.h>

#include <cstdint>
#include <string>

// How a row is held in an index: its words as written (lower-cased, never
// stemmed) with their positions, for phrases, and a unique term of its "ID",
// so that applying a change twice replaces the same document.
class IndexedDocument
{
public:
    static Xapian::Document make(std::int64_t id, const std::string &text);
    static std::string idTerm(std::int64_t id);
    static std::int64_t idOf(const Xapian::Document &document);
};
