/*
 * Opens the Xapian folder of one index and judges by the generation in its metadata whether it can
 * serve. A current folder gives a writer with its content; any other gives an empty writer and a
 * reason, and the caller then has to fill it. Filling and committing are separate steps: a new
 * folder counts as unfinished until commit() has recorded a generation.
 */
#include "indexstore.h"

#include "fulltexterror.h"
#include "indexeddocument.h"
#include "relationrows.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>

namespace {

const std::string generationKey = "generation";

// The key comes from the database; it must name a folder of the ftsDirectory
// and nothing else.
bool isKey(const std::string &key)
{
    if (key.size() != 36)
        return false;
    for (const char c : key) {
        if (!std::isxdigit(static_cast<unsigned char>(c)) && c != '-')
            return false;
    }
    return true;
}

} // namespace

IndexStore::IndexStore(const std::string &ftsDirectory, const IndexDefinition &index)
    : m_index(index)
{
    // Checked before the path is built, since the key becomes the name of a folder that
    // emptyWriter() may remove with all it holds.
    if (!isKey(index.key))
        throw FulltextError("Full-text index " + index.name + " has no valid key");
    m_path = ftsDirectory + "/" + index.key + ".fts";
}

std::string IndexStore::staleness() const
{
    try {
        return stalenessOf(Xapian::Database(m_path));
    } catch (const Xapian::DatabaseNotFoundError &) {
        return "its folder is missing";
    } catch (const Xapian::Error &error) {
        return "its folder is unreadable (" + error.get_description() + ")";
    }
}

std::string IndexStore::stalenessOf(const Xapian::Database &database) const
{
    const std::int64_t generation = generationOf(database);
    if (generation < 0)
        return "its folder holds no finished build";
    // The folder is committed before the catalogue, so it may be ahead: with 5 in the catalogue, a
    // folder at 4 is stale while 5 or 6 will do.
    if (generation < m_index.generation)
        return "its folder is older than the database";
    return std::string();
}

Xapian::Database IndexStore::reader() const
{
    return Xapian::Database(m_path);
}

Xapian::WritableDatabase IndexStore::open(const int action) const
{
    try {
        std::filesystem::create_directories(std::filesystem::path(m_path).parent_path());
        return Xapian::WritableDatabase(m_path, action | Xapian::DB_NO_SYNC);
    } catch (const Xapian::DatabaseLockError &) {
        throw FulltextError("Full-text index " + m_index.name
                            + " is being updated by another process; its changes stay queued");
    }
}

Xapian::WritableDatabase IndexStore::writer(std::string *reason) const
{
    try {
        Xapian::WritableDatabase database = open(Xapian::DB_OPEN);
        *reason = stalenessOf(database);
        if (reason->empty())
            return database;
        // Closed first, because emptyWriter() has to take the same write lock.
        database.close();
    } catch (const FulltextError &) {
        // A lock held elsewhere must reach the caller; it is no reason to build the index anew.
        throw;
    } catch (const Xapian::DatabaseNotFoundError &) {
        *reason = "its folder is missing";
    } catch (const Xapian::Error &error) {
        *reason = "its folder is unreadable (" + error.get_description() + ")";
    }
    return emptyWriter();
}

Xapian::WritableDatabase IndexStore::emptyWriter() const
{
    try {
        return open(Xapian::DB_CREATE_OR_OVERWRITE);
    } catch (const FulltextError &) {
        throw;
    } catch (const Xapian::Error &) {
        // A folder Xapian cannot even overwrite is derived data: start afresh.
        std::filesystem::remove_all(m_path);
        return open(Xapian::DB_CREATE);
    }
}

void IndexStore::fill(Xapian::WritableDatabase &database, RelationRows &rows)
{
    rows.forEach([&database](std::int64_t id, const std::string &text) {
        // Replacing by the id term keeps one document per row, even when the id is already
        // present.
        database.replace_document(IndexedDocument::idTerm(id), IndexedDocument::make(id, text));
    });
}

std::int64_t IndexStore::generationOf(const Xapian::Database &database)
{
    const std::string recorded = database.get_metadata(generationKey);
    char *end = nullptr;
    const long long generation = std::strtoll(recorded.c_str(), &end, 10);
    // Only a record that is a number to its end counts: "12" gives 12, while "12x" or a missing
    // record gives -1.
    return recorded.empty() || *end != '\0' ? -1 : generation;
}

void IndexStore::commit(Xapian::WritableDatabase &database, std::int64_t generation)
{
    // Goes into the same Xapian commit as the documents, so a reader sees both or neither.
    database.set_metadata(generationKey, std::to_string(generation));
    database.commit();
}
