#pragma once

#include <QString>

namespace qsc {

// The forms of values that reach the device's shell when a connection starts
// the server there: none of them may read as more than one word, as an option
// or as a shell operator.
class ShellValueForm
{
public:
    // Letters, digits, dots, dashes and underscores, not led by a dash.
    static bool isWord(const QString &value);
    // "key[:type]=value" pairs joined by commas, as the server takes them.
    static bool isCodecOptionList(const QString &value);
    // An absolute device path of plain names, one slash between them.
    static bool isDevicePath(const QString &value);
};

} // namespace qsc
