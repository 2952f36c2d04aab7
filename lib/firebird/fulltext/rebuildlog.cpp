/*
 * Appends one line with a UTC time per call, opening the log anew each time and ignoring a failure
 * to write.
 */
#include "rebuildlog.h"

#include <ctime>
#include <fstream>

const char *RebuildLog::FileName = "fulltext.log";

RebuildLog::RebuildLog(const std::string &rootDirectory)
    : m_path(rootDirectory + "/" + FileName)
{
}

void RebuildLog::write(const std::string &indexName, const std::string &databaseFile,
                       const std::string &reason) const
{
    char stamp[32] = {};
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    // The stamp takes 20 characters, so it fits the buffer with its terminating zero.
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &utc);
    // A log that cannot be written must not fail the rebuild itself.
    std::ofstream(m_path, std::ios::app)
        << stamp << " Full-text index " << indexName << " of " << databaseFile
        << " rebuilt from its rows: " << reason << '\n';
}
