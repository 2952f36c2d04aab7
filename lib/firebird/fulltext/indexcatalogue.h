#pragma once

#include "indexdefinition.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class SqlSession;

// The module's own tables: index declarations, their fields and the queue of
// changed rows, read and written in the session's transaction.
class IndexCatalogue
{
public:
    explicit IndexCatalogue(SqlSession &session);

    std::optional<IndexDefinition> find(const std::string &indexName);
    // Like find, FulltextError naming the index when it is not declared.
    IndexDefinition get(const std::string &indexName);
    std::vector<IndexDefinition> all();
    void setGeneration(const std::string &indexName, std::int64_t generation);

    std::vector<LoggedChange> changes();
    void removeChange(std::int64_t logId);

private:
    std::vector<std::string> fieldsOf(const std::string &indexName);
    std::vector<IndexDefinition> select(const std::string &where, const std::string &indexName);

    SqlSession &m_session;
};
