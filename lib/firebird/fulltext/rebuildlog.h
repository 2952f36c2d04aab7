#pragma once

#include <string>

// The line written when an index is rebuilt from its rows because its folder
// was missing, unreadable or stale: appended to "fulltext.log" of the runtime
// root, which the engine's user may write both embedded and in the server.
class RebuildLog
{
public:
    explicit RebuildLog(const std::string &rootDirectory);

    static const char *FileName; // "fulltext.log"

    void write(const std::string &indexName, const std::string &databaseFile,
               const std::string &reason) const;

private:
    std::string m_path;
};
