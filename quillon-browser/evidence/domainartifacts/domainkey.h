#pragma once

#include <QString>

// The keys a captured page's domain is cached under.

// The trimmed URL text without a leading "blob:" (in any letter case).
QString urlWithoutBlobPrefix(const QString &url);
// Trimmed, lower case, without trailing dots, in its ASCII (punycode) form.
QString normalizeDomainKey(const QString &domain);
// The normalised host of the URL text, a leading "blob:" removed; empty when
// it has none.
QString hostKeyOfUrl(const QString &url);
// The domain a WHOIS lookup asks for: the host key, else the normalised
// domain Util::getDomain finds in the text; empty when neither.
QString whoisDomainOfUrl(const QString &url);
// The cache key: whoisDomainOfUrl, else "no-domain-" and the lower-case hex
// SHA-256 of the trimmed URL text in UTF-8.
QString domainKeyOfUrl(const QString &url);

// A name that is safe as a folder on every file system the acquisition may
// be copied to (no device names, labels of at most 63 characters).
bool isSafeDomainFolderName(const QString &name);
// The normalised key when it is a safe folder name, else "_domain-" and the
// lower-case hex SHA-256 of it.
QString domainCacheFolderName(const QString &domainKey);
