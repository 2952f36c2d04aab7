#pragma once

#include "indexdefinition.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

class SqlSession;

// The text an index holds of each row of its relation: its fields joined by
// line feeds, keyed by the row's "ID". Relation and field names were checked
// against the catalogue when declared and are quoted here, never pasted.
class RelationRows
{
public:
    RelationRows(SqlSession &session, const IndexDefinition &index);

    static std::string quoted(const std::string &identifier);

    void forEach(const std::function<void(std::int64_t id, const std::string &text)> &visit);
    // Empty when the row is gone.
    std::optional<std::string> text(std::int64_t id);

private:
    std::string selectText() const;

    SqlSession &m_session;
    const IndexDefinition &m_index;
};
