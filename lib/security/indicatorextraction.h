#pragma once

#include <QString>
#include <QVariantMap>

namespace SecurityAnalyzer {

// Analysis operation 0: the web addresses, domains, IP addresses, e-mail
// addresses and hash digests of the text, each kind listed once per value in
// the order of first discovery, with the listing, the plain and defanged copy
// lists and the CSV document built from them. The caller has applied the size
// limit; every scan is linear in the text's length.
QVariantMap extractIndicators(const QString &text);

} // namespace SecurityAnalyzer
