#pragma once

#include "mixedpage.h"

#include <QByteArray>
#include <QString>

class LocalHttpServer;

// The page of an acquisition's interception check: MixedPage's 200 resources
// (a 50 MiB body among them) and, fetched after them in this order, JSON APIs
// with query strings, a cookie set and sent back, a preflighted cross-origin
// PUT to a second server, an image again from the memory cache, a blob upload
// and an answer of a service worker that never reaches a server.
namespace CaptureSite {

// Served by the page's server (its log keeps every request and answer).
constexpr int JsonApis = 4;
constexpr char CookieSetPath[] = "/cookie/set";
constexpr char CookieCheckPath[] = "/cookie/check";
constexpr char BlobPath[] = "/blob";
constexpr char ServiceWorkerScriptPath[] = "/sw.js";
// Answered by the service worker; the server answers 404 if it ever sees it.
constexpr char ServiceWorkerAnswerPath[] = "/sw/answer";
// Served by the cross-origin server, preflight and PUT.
constexpr char CrossOriginPath[] = "/cors/put";
// The image the page shows first and asks for again.
constexpr char MemoryCachedImagePath[] = "/i0.png";

MixedPage::Options options();
// The page is at "/" of page; crossOriginBase is how the page reaches the
// second server ("http://cross.localhost:PORT").
void serve(LocalHttpServer &page, LocalHttpServer &crossOrigin, const QString &crossOriginBase);
QByteArray doneTitle();
// "/api/item/N?lang=de&n=N" for N from 1 to JsonApis.
QByteArray jsonApiTarget(int n);
QByteArray jsonApiBody(int n);
QByteArray blobBytes();

} // namespace CaptureSite
