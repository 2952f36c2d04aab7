#pragma once

#include <QString>

// The X11 selections ("clipboard", "primary") of the display in DISPLAY as
// another client sees them, through xclip. Reading keeps this process's
// events flowing, so a selection this process owns is answered meanwhile.
namespace XSelections {

// What xclip read says the selection holds; XSelections::failed() when it did not finish.
QString read(const QString &selection);
QString failed();
// xclip takes the selection and keeps serving it from a child of its own,
// until another owner takes it or the display ends; true once it reads back.
bool write(const QString &selection, const QString &value);

} // namespace XSelections
