/*
 * Reads a number from the start of a string through the C library, under a fixed "C" locale. The
 * end pointer shows whether anything was read, and errno, cleared before and restored after by
 * ErrnoKeeper, shows whether it was out of range.
 */
#include "numberreading.h"

#include <cerrno>
#include <climits>
#include <clocale>
#include <cstdlib>
#include <stdexcept>

#include <locale.h>

namespace json_logic {

namespace {

// strtod and strtol follow LC_NUMERIC, which QCoreApplication takes from the
// environment: under a decimal comma "1.5" would read as 1.
locale_t cLocale()
{
    // Created on the first call and shared by all later ones, so it is never freed.
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

// Leaves errno as the caller had it.
class ErrnoKeeper
{
public:
    ErrnoKeeper()
        : saved(errno)
    {
        // The C functions set errno on failure but do not clear it on success, so an old ERANGE
        // would look like a new one.
        errno = 0;
    }
    ~ErrnoKeeper() { errno = saved; }
    ErrnoKeeper(const ErrnoKeeper &) = delete;
    ErrnoKeeper &operator=(const ErrnoKeeper &) = delete;

    bool outOfRange() const { return errno == ERANGE; }

private:
    int saved;
};

}

std::optional<int> readLeadingInt(const std::string &text)
{
    const ErrnoKeeper errors;
    char *end = nullptr;
    const long value = strtol_l(text.c_str(), &end, 10, cLocale());
    if (end == text.c_str())
        return std::nullopt;
    // Where long has 64 bits, 3000000000 is read without ERANGE, so the int limits need their own
    // test.
    if (errors.outOfRange() || value < INT_MIN || value > INT_MAX)
        throw std::out_of_range("stoi argument out of range");
    return static_cast<int>(value);
}

double readLeadingDouble(const std::string &text)
{
    const ErrnoKeeper errors;
    char *end = nullptr;
    const double value = strtod_l(text.c_str(), &end, cLocale());
    if (end == text.c_str())
        throw std::invalid_argument("invalid stod argument");
    if (errors.outOfRange())
        throw std::out_of_range("stod argument out of range");
    return value;
}

}
