/*
 * Checks text against fixed patterns of plain characters, and the whole value must match, so "a;b"
 * fails although it begins with a valid word.
 */
#include "mirroringkit/shellvalueform.h"

#include <QRegularExpression>

namespace qsc {

namespace {

const QString Word = QStringLiteral("[A-Za-z0-9][A-Za-z0-9._-]*");

bool matchesWhole(const QString &pattern, const QString &value)
{
    return QRegularExpression(QRegularExpression::anchoredPattern(pattern)).match(value).hasMatch();
}

} // namespace

bool ShellValueForm::isWord(const QString &value)
{
    return matchesWhole(Word, value);
}

bool ShellValueForm::isCodecOptionList(const QString &value)
{
    // Accepts "profile=8,level:int=1", but no empty list, trailing comma or space.
    const QString option =
        Word + QStringLiteral("(:(int|long|float|string))?=[A-Za-z0-9._-]+");
    return matchesWhole(option + QStringLiteral("(,") + option + QStringLiteral(")*"), value);
}

bool ShellValueForm::isDevicePath(const QString &value)
{
    // "/" alone and a trailing slash pass; "/data//x" does not.
    return matchesWhole(QStringLiteral("/([A-Za-z0-9._-]+/?)*"), value);
}

} // namespace qsc
