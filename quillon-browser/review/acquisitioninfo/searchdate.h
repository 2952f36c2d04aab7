#pragma once

#include <QDate>
#include <QString>

// One end of a search's date range, written "yyyy-MM-dd" with its leading
// zeros; a blank text leaves that end open (an invalid date). On failure the
// message names the field by its label and date is left as it was.
bool parseSearchDate(const QString &text, const QString &label, QDate &date,
                     QString *error = nullptr);
