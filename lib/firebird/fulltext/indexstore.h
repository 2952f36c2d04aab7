#pragma once

#include "indexdefinition.h"

#include <xapian.h>

#include <cstdint>
#include <string>

class RelationRows;

// The Xapian folder of one index: "<ftsDirectory>/<key>.fts". Only one writer
// may hold it; the generation it records tells whether it is as new as the
// catalogue says (commits skip fsync, so after a crash of the machine a folder
// may hold less than the database committed).
class IndexStore
{
public:
    IndexStore(const std::string &ftsDirectory, const IndexDefinition &index);

    const std::string &path() const { return m_path; }
    // Why the folder cannot serve the index; empty when it can.
    std::string staleness() const;
    Xapian::Database reader() const;
    // The index's single writer, FulltextError when another holds it. When the
    // folder cannot serve the index, reason says why and the writer is empty.
    Xapian::WritableDatabase writer(std::string *reason) const;
    // An empty writer, whatever the folder held.
    Xapian::WritableDatabase emptyWriter() const;

    // Adds every row (not committed).
    static void fill(Xapian::WritableDatabase &database, RelationRows &rows);
    static std::int64_t generationOf(const Xapian::Database &database);
    static void commit(Xapian::WritableDatabase &database, std::int64_t generation);

private:
    Xapian::WritableDatabase open(int action) const;
    std::string stalenessOf(const Xapian::Database &database) const;

    const IndexDefinition &m_index;
    std::string m_path;
};
