#pragma once

#include "norvalib_global.h"

#include <QString>

// The investigator's name where no account service names one: the system
// account running the program, as the password database describes it.
class NORVALIB_EXPORT AccountName
{
public:
    // The name field up to its first comma (the rest is room, telephones and
    // such), else the login name.
    static QString fullName(const QString &nameField, const QString &login);
    // fullName of the account of the real user id; empty when the password
    // database has no entry for it.
    static QString ofCurrentUser();
    // The last word is the surname, the words before it the first names; a
    // single word is a first name.
    static QString firstNames(const QString &fullName);
    static QString surname(const QString &fullName);
};
