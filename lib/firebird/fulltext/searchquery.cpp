/*
 * Parses a query text and returns the row ids and weights of its best matches. run() refuses a
 * limit below 1 before it parses, and a query that does not parse surfaces as FulltextError
 * instead of Xapian's own exception.
 */
#include "searchquery.h"

#include "fulltexterror.h"
#include "indexeddocument.h"

SearchQuery::SearchQuery(std::string text)
    : m_text(std::move(text))
{
}

Xapian::Query SearchQuery::parse(const Xapian::Database &database) const
{
    Xapian::QueryParser parser;
    parser.set_database(database);
    parser.set_default_op(Xapian::Query::OP_AND);
    const unsigned flags = Xapian::QueryParser::FLAG_PHRASE | Xapian::QueryParser::FLAG_BOOLEAN
                           | Xapian::QueryParser::FLAG_LOVEHATE
                           | Xapian::QueryParser::FLAG_WILDCARD;
    Xapian::Query query;
    try {
        query = parser.parse_query(m_text, flags);
    } catch (const Xapian::QueryParserError &error) {
        throw FulltextError("Full-text query does not parse: " + error.get_msg());
    }
    // A text of blanks alone parses without an error to an empty query, which would silently match
    // nothing.
    if (query.empty())
        throw FulltextError("Full-text query holds no word: " + m_text);
    return query;
}

std::vector<SearchQuery::Match> SearchQuery::run(const Xapian::Database &database,
                                                 const int limit) const
{
    if (limit <= 0)
        throw FulltextError("Full-text search limit must be positive");
    Xapian::Enquire enquire(database);
    enquire.set_query(parse(database));
    // Takes at most limit matches by falling weight, and the loop below keeps that order.
    const Xapian::MSet matches = enquire.get_mset(0, static_cast<Xapian::doccount>(limit));
    std::vector<Match> result;
    for (Xapian::MSetIterator it = matches.begin(); it != matches.end(); ++it)
        result.push_back({IndexedDocument::idOf(it.get_document()), it.get_weight()});
    return result;
}
