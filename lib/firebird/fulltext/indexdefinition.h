#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One full-text index as the database declares it.
struct IndexDefinition
{
    std::string name;
    std::string relation;
    // Names the index's folder: made at creation, so it follows the database
    // file through renames and differs between databases of one folder.
    std::string key;
    // Raised by every committed update; an index folder recording less is stale.
    std::int64_t generation = 0;
    std::vector<std::string> fields;
};

// One queued change of a row.
struct LoggedChange
{
    std::int64_t logId = 0;
    std::string relation;
    std::int64_t rowId = 0;
};
