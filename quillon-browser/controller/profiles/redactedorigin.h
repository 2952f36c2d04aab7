#pragma once

#include <QString>
#include <QUrl>

// The form in which an address may appear in the start-up records: the scheme,
// host and port of a web address, otherwise only what kind of address it was.
// Paths, queries, fragments, user names and passwords never appear.
QString redactedOrigin(const QUrl &url);
