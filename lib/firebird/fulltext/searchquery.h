#pragma once

#include <xapian.h>

#include <cstdint>
#include <string>
#include <vector>

// A query in the index's language, run against an index folder: words as
// written (any letter case), "phrases", AND, OR, NOT and brackets (operators
// in capitals), +word and -word, prefix* ; words without an operator must all
// appear. Best matches first, weighted by BM25.
class SearchQuery
{
public:
    struct Match
    {
        std::int64_t id = 0;
        double score = 0;
    };

    explicit SearchQuery(std::string text);

    // FulltextError for a query that does not parse or holds no word.
    std::vector<Match> run(const Xapian::Database &database, int limit) const;

private:
    Xapian::Query parse(const Xapian::Database &database) const;

    std::string m_text;
};
