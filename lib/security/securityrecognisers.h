#pragma once

#include "norvalib_global.h"

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <QVariantMap>

// Recognisers shared by the analysis operations of lib/security. Not part of
// the library's public API: exported only so that the tests can reach them.
// Stateless and callable from any thread.
namespace SecurityAnalyzer {

// "valid" false, "result" and "error" empty: where every analysis starts.
NORVALIB_EXPORT QVariantMap baseResult();

// The candidate without trailing ".,;!?" and then without closing brackets
// that have no opening partner in it.
NORVALIB_EXPORT QString trimUrlTail(const QString &candidate);

// Whether the candidate, trimmed, refanged and without its tail, is a strictly
// parsed http or https address with a host. On success gives the encoded
// address and the decoded, lower-case host (an IPv6 host without brackets).
NORVALIB_EXPORT bool extractWebUrl(const QString &candidate, QString *url = nullptr,
                                   QString *host = nullptr);

// Whether the whole text is labels joined by dots, at least two of them, each
// of 1 to 63 ASCII letters, digits and hyphens with a letter or digit at both
// ends, the last label beginning with a letter: the domain body of the domain
// and e-mail patterns.
NORVALIB_EXPORT bool isDomainBody(QStringView text);

// Whether the text, trimmed and refanged, is a name of two or more labels of
// at most 253 characters whose last label begins with a letter, and no IP
// address. No list of top-level domains is consulted.
NORVALIB_EXPORT bool isDomainName(const QString &text);

// Whether the text is canonical Base64 of at least four characters (padding
// optional, spare bits zero); on success the decoded bytes go to bytes.
NORVALIB_EXPORT bool decodeStrictBase64(const QString &text, QByteArray *bytes = nullptr);

// The same for unpadded Base64URL of any non-zero length.
NORVALIB_EXPORT bool decodeStrictBase64Url(const QString &text, QByteArray *bytes = nullptr);

// "MD5", "SHA-1", "SHA-256" or "SHA-512" for a digest of that many
// hexadecimal digits; empty for any other length.
NORVALIB_EXPORT QString hashAlgorithmName(qsizetype length);

// An ASCII letter or digit, the dot, or one of the other atext characters of
// RFC 5322: the characters of an e-mail address's local part.
NORVALIB_EXPORT bool isLocalPartCharacter(QChar character);

// An ASCII letter, digit or hyphen: the characters of a domain label.
NORVALIB_EXPORT bool isLabelCharacter(QChar character);

} // namespace SecurityAnalyzer
