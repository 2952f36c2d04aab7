#pragma once

#include <QString>
#include <QtGlobal>

// The public web archives the search knows.
enum class WebArchiveProvider : qint32 {
    Wayback = 0,
    PortugueseArchive = 1,
};

// The archive of a key ("wayback", "portuguese-archive", "portuguese"), ignoring
// blanks and case; false, leaving provider as it was, for any other key.
bool parseProviderId(const QString &key, WebArchiveProvider &provider);
// The archive's own name; never translated.
QString webArchiveDisplayName(WebArchiveProvider provider);
// The archive's address of its captures, to which the timestamp digits, "/"
// and the page's address are appended.
QString webArchiveReplayPrefix(WebArchiveProvider provider);
// The Portuguese archive's host name, or the same with "www." in front.
bool isPortugueseArchiveHost(const QString &host);
