#pragma once

#include <QString>
#include <QUrl>

// The exact page URL to search for a typed or archived address: an archive's
// replay address gives the page it replays; only complete http and https
// addresses without user information are taken. Scheme and host are lower-cased,
// the fragment dropped and dot segments resolved; nothing else changes. An empty
// URL on failure, with the message in error when one is given.
QUrl normalizeSearchUrl(const QString &text, QString *error = nullptr);
