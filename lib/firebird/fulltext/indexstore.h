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

    std::string path() const { return m_path; }
    // Why the folder cannot serve the index; empty when it can.
    std::string staleness() const;
    Xapian::Database reader() const;
    // FulltextError when another writer holds the index.
    Xapian::WritableDatabase writer() const;
    // Replaces the folder's content by the rows' and commits it with the given
    // generation.
    Xapian::WritableDatabase rebuild(RelationRows &rows, std::int64_t generation) const;

    static std::int64_t generationOf(const Xapian::Database &database);
    static void commit(Xapian::WritableDatabase &database, std::int64_t generation);

private:
    Xapian::WritableDatabase open(int action) const;
    Xapian::WritableDatabase openEmpty() const;

    const IndexDefinition &m_index;
    std::string m_path;
};
