#pragma once

#include <QString>

// The local path of a text that the review window hands over: a plain path is
// kept as it is (a backslash is an ordinary name character here), a valid
// local-file URL gives its file, any other URL an empty text.
QString reviewLocalPath(const QString &text);

// The fully encoded file URL of the text's local path; empty when it has none.
QString reviewLocalFileUrl(const QString &text);
