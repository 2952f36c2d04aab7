#pragma once

#include <QUrl>

// An address the package updaters may ask: https with a host, no user
// information, query or fragment (not even empty ones), and a decoded path
// without backslash, percent sign, "." or ".." segment. Any port.
bool isSafeUpdateUrl(const QUrl &url);
