#pragma once

#include <QString>

// Failure is reported through an optional message pointer; a null one is
// always allowed.
inline void setError(QString *error, const QString &message)
{
    if (error)
        *error = message;
}

// The same, giving false, so that a check fails in one statement.
inline bool failWith(QString *error, const QString &message)
{
    setError(error, message);
    return false;
}
