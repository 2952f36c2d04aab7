#pragma once

#include "norvalib_global.h"

#include <QString>
#include <QVariantMap>

// The spreadsheet-safe CSV of extracted indicators: field quoting, formula
// neutralising and the atomic UTF-8 save. Stateless; callable from any thread.
namespace SecurityIndicatorsExport {

// The text between double quotes, each inner double quote doubled; commas and
// line breaks stay inside the quotes.
NORVALIB_EXPORT QString csvField(const QString &text);
// The text behind an apostrophe when its first character would start a formula
// or a cell break ("=", "+", "-", "@", tab, CR, LF); otherwise unchanged.
NORVALIB_EXPORT QString spreadsheetSafeValue(const QString &text);
// Replaces the file at the absolute path by the byte order mark and the UTF-8
// of csv, whole or not at all. Result map: "valid", "result" (the native
// absolute path), "error", and on success "bytes" (the byte order mark counted).
NORVALIB_EXPORT QVariantMap saveUtf8Csv(const QString &csv, const QString &path);

} // namespace SecurityIndicatorsExport
