/*
 * Finds a database's index folder by scanning the ini file from the top on each call, so an edit
 * counts at the next lookup. directoryFor() turns the database path into a section name and
 * compares it with each header after folding both to lower case. The first non-empty value of the
 * key inside a matching section wins.
 */
#include "ftsconfig.h"

#include "fulltexterror.h"

#include <xapian.h>

#include <fstream>

namespace {

const std::string directoryKey = "ftsdirectory";

// Unicode lower case, so that names written in upper case by the program
// match paths with letters beyond ASCII.
std::string folded(const std::string &text)
{
    std::string result;
    for (Xapian::Utf8Iterator it(text); it != Xapian::Utf8Iterator(); ++it)
        Xapian::Unicode::append_utf8(result, Xapian::Unicode::tolower(*it));
    return result;
}

std::string trimmed(const std::string &text)
{
    const char *space = " \t\r\n";
    const size_t first = text.find_first_not_of(space);
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(space) - first + 1);
}

} // namespace

FtsConfig::FtsConfig(std::string iniPath)
    : m_iniPath(std::move(iniPath))
{
}

std::string FtsConfig::sectionOf(const std::string &databaseFile)
{
    std::string section;
    // The path "/data/Base.fdb" becomes "\DATA\BASE.FDB".
    for (Xapian::Utf8Iterator it(databaseFile); it != Xapian::Utf8Iterator(); ++it)
        Xapian::Unicode::append_utf8(section, *it == '/' ? '\\' : Xapian::Unicode::toupper(*it));
    return section;
}

std::string FtsConfig::directoryFor(const std::string &databaseFile) const
{
    const std::string wanted = folded(sectionOf(databaseFile));
    std::ifstream file(m_iniPath);
    bool inSection = false;
    std::string line;
    while (std::getline(file, line)) {
        line = trimmed(line);
        if (!line.empty() && line.front() == '[' && line.back() == ']') {
            inSection = folded(line.substr(1, line.size() - 2)) == wanted;
            continue;
        }
        // Splitting at the first "=" lets the folder name itself contain that sign.
        const size_t equals = line.find('=');
        if (inSection && equals != std::string::npos
            && folded(trimmed(line.substr(0, equals))) == directoryKey) {
            const std::string directory = trimmed(line.substr(equals + 1));
            if (!directory.empty())
                return directory;
        }
    }
    // A file that cannot be opened yields no lines, so it ends here as well.
    throw FulltextError("No full-text configuration for database " + databaseFile + " in "
                        + m_iniPath);
}
