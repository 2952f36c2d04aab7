/*
 * Builds the scripts and canned answers that lead a web page through a fixed chain of requests,
 * and puts them on two local servers. serve() adds the script from extraScript() to the base
 * options, hands them to MixedPage, then registers the answers the script will ask for. Script and
 * routes take most paths from the same constants; the JSON targets are spelled out on both sides
 * and have to stay equal.
 */
#include "capturesite.h"

#include "localhttpserver.h"

namespace {

// The worker answers its own path and nothing else, and is unregistered after
// the answer, so that later pages of the origin reach the server again.
QByteArray serviceWorkerStep()
{
    // The ready promise only means that a worker is active; the page stays uncontrolled until the
    // worker claims it, and its fetch would then go to the server. Hence the wait for
    // controllerchange, ended after 5 seconds at the latest. The final catch swallows a failure of
    // this step, so the surrounding script goes on.
    return "  await (async () => {\n"
           "    const registration = await navigator.serviceWorker.register('"
           + QByteArray(CaptureSite::ServiceWorkerScriptPath) + "');\n"
           "    await navigator.serviceWorker.ready;\n"
           "    if (!navigator.serviceWorker.controller)\n"
           "      await new Promise(ok => { navigator.serviceWorker.oncontrollerchange = ok;\n"
           "                                setTimeout(ok, 5000); });\n"
           "    try { await (await fetch('" + CaptureSite::ServiceWorkerAnswerPath
           + "')).text(); }\n"
           "    finally { await registration.unregister(); }\n"
           "  })().catch(() => {});\n";
}

// Each step waits for the one before, so that the server's log and the
// engine's records follow the script's order.
QByteArray extraScript(const QString &crossOriginBase)
{
    // The loop must produce exactly what jsonApiTarget() returns, such as
    // "/api/item/2?lang=de&n=2" for n = 2. Reading each body to its end finishes one exchange
    // before the next begins. PUT, the JSON content type and X-Evidence each force a preflight.
    return "  for (let n = 1; n <= " + QByteArray::number(CaptureSite::JsonApis)
           + "; ++n)\n"
             "    await (await fetch('/api/item/' + n + '?lang=de&n=' + n)).json();\n"
             "  await (await fetch('" + CaptureSite::CookieSetPath + "')).text();\n"
             "  await (await fetch('" + CaptureSite::CookieCheckPath + "')).text();\n"
             "  await (await fetch('" + crossOriginBase.toLatin1() + CaptureSite::CrossOriginPath
           + "', {method: 'PUT', body: '{\"cross\":true}',\n"
             "    headers: {'Content-Type': 'application/json', 'X-Evidence': 'yes'}})).text();\n"
             "  await new Promise((ok, fail) => { const again = new Image();\n"
             "    again.onload = ok; again.onerror = fail; again.src = '"
           + CaptureSite::MemoryCachedImagePath + "'; });\n"
             "  await (await fetch('" + CaptureSite::BlobPath
           + "', {method: 'POST', body: new Blob(['blob upload ', new Uint8Array([0, 1, 254, "
             "255])])})).text();\n"
             + serviceWorkerStep();
}

// skipWaiting() and clients.claim() let the worker take over the page that registered it without a
// reload. Requests for which respondWith() is not called take their normal way to the network.
QByteArray serviceWorkerScript()
{
    return "self.addEventListener('install', () => self.skipWaiting());\n"
           "self.addEventListener('activate', event => event.waitUntil(clients.claim()));\n"
           "self.addEventListener('fetch', event => {\n"
           "  if (new URL(event.request.url).pathname === '"
           + QByteArray(CaptureSite::ServiceWorkerAnswerPath) + "')\n"
           "    event.respondWith(new Response('from the service worker',\n"
           "      {headers: {'Content-Type': 'text/plain'}}));\n"
           "});\n";
}

void serveCookies(LocalHttpServer &page)
{
    // The second cookie is HttpOnly, so page scripts cannot read it, yet the same-origin fetch of
    // CookieCheckPath still sends it.
    page.setResponse(CaptureSite::CookieSetPath, 200, "set",
                     {{"Content-Type", "text/plain"},
                      {"Set-Cookie", "evidence=kept; Path=/; Max-Age=3600; SameSite=Lax"},
                      {"Set-Cookie", "strict=1; Path=/; HttpOnly; SameSite=Strict"}});
    page.setResponse(CaptureSite::CookieCheckPath, 200, "checked",
                     {{"Content-Type", "text/plain"}});
}

// The same answer for the preflight and the PUT: the engine needs the grants
// on both.
void serveCrossOrigin(LocalHttpServer &crossOrigin, const QString &pageOrigin)
{
    // The browser compares the allowed origin literally with its own, so pageOrigin must be
    // scheme, host and port without a trailing slash.
    crossOrigin.setResponse(CaptureSite::CrossOriginPath, 200, "{\"cross\":\"answered\"}",
                            {{"Content-Type", "application/json"},
                             {"Access-Control-Allow-Origin", pageOrigin.toLatin1()},
                             {"Access-Control-Allow-Methods", "PUT"},
                             {"Access-Control-Allow-Headers", "Content-Type, X-Evidence"}});
}

} // namespace

MixedPage::Options CaptureSite::options()
{
    MixedPage::Options options;
    options.scripts = 92;
    options.images = 90;
    options.largeSize = 50LL * 1024 * 1024;
    options.largeSeed = 26;
    options.gzipRepeats = 4000;
    return options;
}

QByteArray CaptureSite::jsonApiTarget(int n)
{
    return "/api/item/" + QByteArray::number(n) + "?lang=de&n=" + QByteArray::number(n);
}

QByteArray CaptureSite::jsonApiBody(int n)
{
    // The literal is split before the "e" because a hex escape takes in every hex digit that
    // follows, and "e" is one.
    return "{\"item\":" + QByteArray::number(n) + ",\"text\":\"Gr\xc3\xbc\xc3\x9f" "e\"}";
}

QByteArray CaptureSite::blobBytes()
{
    // The length is given because the first byte is zero, where a plain C string would end. The
    // result is 12 + 4 = 16 bytes, the same as the script's Blob.
    return QByteArray("blob upload ") + QByteArray("\x00\x01\xfe\xff", 4);
}

QByteArray CaptureSite::doneTitle()
{
    return MixedPage::doneTitle(options());
}

void CaptureSite::serve(LocalHttpServer &page, LocalHttpServer &crossOrigin,
                        const QString &crossOriginBase)
{
    MixedPage::Options pageOptions = options();
    // Only this copy carries the script; doneTitle() works from the plain options.
    pageOptions.extraScript = extraScript(crossOriginBase);
    MixedPage::serve(page, pageOptions);
    const LocalHttpServer::Headers json{{"Content-Type", "application/json"}};
    for (int n = 1; n <= JsonApis; ++n)
        page.setResponse(jsonApiTarget(n), 200, jsonApiBody(n), json);
    serveCookies(page);
    serveCrossOrigin(crossOrigin, page.url(QString()));
    page.setResponse(BlobPath, 200, "blob stored", {{"Content-Type", "text/plain"}});
    // A worker's default scope is the folder of its script, so a path at the root covers the page
    // at "/". Browsers refuse to register a worker without a JavaScript content type.
    page.setResponse(ServiceWorkerScriptPath, 200, serviceWorkerScript(),
                     {{"Content-Type", "application/javascript"}});
}
