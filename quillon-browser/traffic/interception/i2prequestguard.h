#pragma once

class QString;
class QUrl;

// What a page may request while the I2P route is on. The route resolves named
// public hosts inside I2P; an address, a loopback or local-network name, a
// name of another overlay network or another scheme would reach the network
// beside the route (or unmask the machine), so such requests are refused.
// Any thread.

// The engine's own schemes, which never touch the network: "about", "qrc",
// "data" and "blob" (exact comparison).
bool isEngineLocalScheme(const QString &scheme);

// A file of this machine: "file" without host, a path starting with one slash
// (backslashes read as slashes). "//" would name a network share.
bool isLocalFileUrl(const QUrl &url);

// http, https, ws or wss to a dotted host name that is not a loopback, local
// network or onion name and not an IPv4 or IPv6 address.
bool isPublicNamedWebUrl(const QUrl &url);

// Whether the request may go out while I2P is on.
bool isAllowedOnI2pRoute(const QUrl &url);
