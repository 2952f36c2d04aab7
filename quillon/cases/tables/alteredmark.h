#pragma once

#include <QString>

class QObject;

// The mark behind a name or state whose row failed the integrity check.
class AlteredMark
{
public:
    // The text, followed by " (Altered)" translated when the row's
    // "integrityAltered" is true.
    static QString appendTo(const QString &text, const QObject *row);
};
