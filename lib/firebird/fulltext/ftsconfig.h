#pragma once

#include <string>

// The index folder of a database from the file fts.ini of the runtime root:
// the key ftsDirectory of the section named after the database file, in upper
// case with "/" turned into "\", matched without regard to case.
class FtsConfig
{
public:
    explicit FtsConfig(std::string iniPath);

    // The section name of a database file.
    static std::string sectionOf(const std::string &databaseFile);
    // The ftsDirectory of the database's section; FulltextError naming the
    // database and the file when there is none.
    std::string directoryFor(const std::string &databaseFile) const;

private:
    std::string m_iniPath;
};
