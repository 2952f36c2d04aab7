/*
 * Converts between a row and its document: id 42 gives the term "Q42" and the data "42", which
 * idOf() parses back.
 */
#include "indexeddocument.h"

Xapian::Document IndexedDocument::make(std::int64_t id, const std::string &text)
{
    Xapian::Document document;
    Xapian::TermGenerator generator;
    generator.set_document(document);
    generator.index_text(text);
    // A boolean term adds nothing to the word counts used for ranking.
    document.add_boolean_term(idTerm(id));
    document.set_data(std::to_string(id));
    return document;
}

std::string IndexedDocument::idTerm(std::int64_t id)
{
    return "Q" + std::to_string(id);
}

std::int64_t IndexedDocument::idOf(const Xapian::Document &document)
{
    return std::stoll(document.get_data());
}
