#pragma once

#include <QString>

// Text rules of the raw response view: which bodies are text, their charset,
// a safe preview and the file name proposed for an export.

// True for text/*, JSON, XML, JavaScript, form data, GraphQL, YAML and SVG.
// An empty type is not textual.
bool isTextualMimeType(const QString &mimeType);
// The first charset parameter, unquoted, at most 256 characters with control
// characters made visible; empty without one.
QString charsetFromMimeType(const QString &mimeType);
// The file extension (without dot) for a MIME type; "bin" when unknown.
QString extensionForMimeType(const QString &mimeType);
// A file name from the URL's last segment that is safe on every file system,
// at most 180 characters; ".captured-prefix" is appended for a partial body.
QString suggestedResponseFileName(const QString &url, const QString &mimeType,
                                  bool capturedPrefix);
// At most 131072 UTF-16 units (sets truncated when cut), with control and
// bidirectional formatting characters replaced by U+FFFD.
QString sanitizePreviewText(const QString &text, bool *truncated);
// A bracketed header naming the type, then as much base64 as fits in the
// preview limit; sets truncated when not all of it fits.
QString binaryBase64Preview(const QString &base64, const QString &mimeType, bool *truncated);
