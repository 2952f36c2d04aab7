#include "ftsconfig.h"

#include "fulltexterror.h"

#include <xapian.h>

#include <filesystem>
#include <fstream>
#include <system_error>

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

// The engine names a database by its real path, links resolved, while the
// program names the section after the path it opened. A section whose
// ftsDirectory is the database's folder (as the program writes it) also
// matches when that folder, links resolved, holds the section's file name.
bool namesFileIn(const std::string &section, const std::string &directory,
                 const std::string &wanted)
{
    std::error_code failure;
    const std::filesystem::path real = std::filesystem::canonical(directory, failure);
    const size_t slash = section.find_last_of('\\');
    if (failure || slash == std::string::npos)
        return false;
    return folded(FtsConfig::sectionOf(real.string() + "/" + section.substr(slash + 1))) == wanted;
}

} // namespace

FtsConfig::FtsConfig(std::string iniPath)
    : m_iniPath(std::move(iniPath))
{
}

std::string FtsConfig::sectionOf(const std::string &databaseFile)
{
    std::string section;
    for (Xapian::Utf8Iterator it(databaseFile); it != Xapian::Utf8Iterator(); ++it)
        Xapian::Unicode::append_utf8(section, *it == '/' ? '\\' : Xapian::Unicode::toupper(*it));
    return section;
}

std::string FtsConfig::directoryFor(const std::string &databaseFile) const
{
    const std::string wanted = folded(sectionOf(databaseFile));
    std::string byFolder;
    std::ifstream file(m_iniPath);
    std::string section;
    std::string line;
    while (std::getline(file, line)) {
        line = trimmed(line);
        if (!line.empty() && line.front() == '[' && line.back() == ']') {
            section = line.substr(1, line.size() - 2);
            continue;
        }
        const size_t equals = line.find('=');
        if (section.empty() || equals == std::string::npos
            || folded(trimmed(line.substr(0, equals))) != directoryKey)
            continue;
        const std::string directory = trimmed(line.substr(equals + 1));
        if (directory.empty())
            continue;
        if (folded(section) == wanted)
            return directory;
        if (byFolder.empty() && namesFileIn(section, directory, wanted))
            byFolder = directory;
    }
    if (!byFolder.empty())
        return byFolder;
    throw FulltextError("No full-text configuration for database " + databaseFile + " in "
                        + m_iniPath);
}
