/*
 * Builds a browser test's page and registers it, with what it asks for, on a local HTTP server.
 * Markup brings the scripts, the images and a redirected image; an inline async script then posts
 * the upload and fetches the two texts and the large body one after another. The page reports
 * through its title, which doneTitle() predicts from the same options. Options given to serve(),
 * resources() and doneTitle() must therefore agree, and a request added to the markup needs both a
 * response in serve() and a place in the count.
 */
#include "mixedpage.h"

#include "localhttpserver.h"
#include "testbodies.h"

namespace {

QByteArray html(const MixedPage::Options &options)
{
    QByteArray page = "<!DOCTYPE html><html><head><meta charset=\"utf-8\">";
    for (int i = 0; i < options.scripts; ++i)
        page += "<script src=\"/s" + QByteArray::number(i) + ".js\"></script>";
    page += "</head><body>";
    for (int i = 0; i < options.images; ++i)
        page += "<img src=\"/i" + QByteArray::number(i) + ".png\">";
    // The awaits run the exchanges in sequence, each body read to its end before the next request.
    // The ISO-8859-1 body is read as an ArrayBuffer because text() decodes as UTF-8 and would
    // replace bytes such as 0xff. A rejected step sets an "error" title, so a waiting test sees
    // the cause.
    page += "<img src=\"/r1\"><script>\n"
            "async function run() {\n"
            "  const post = " + TestBodies::patternScript(options.uploadSize) + ";\n"
            "  await (await fetch('/post', {method: 'POST', body: post.buffer,\n"
            "    headers: {'Content-Type': 'application/octet-stream'}})).text();\n"
            "  await (await fetch('/latin.txt')).arrayBuffer();\n"
            "  await (await fetch('/gzip.txt')).text();\n"
            "  const large = await (await fetch('/large.bin')).arrayBuffer();\n"
            + options.extraScript +
            "  document.title = 'done ' + large.byteLength;\n"
            "}\n"
            "run().catch(e => { document.title = 'error ' + e; });\n"
            "</script></body></html>";
    return page;
}

} // namespace

// The default options give 1 + 20 + 20 + 3 + 1 + 3 = 48. Requests made by extraScript are not
// counted.
int MixedPage::resources(const Options &options)
{
    // The page, its scripts and images, three redirect hops, the upload, the
    // ISO-8859-1 text, the gzip text and the large body.
    return 1 + options.scripts + options.images + 3 + 1 + 3;
}

QByteArray MixedPage::doneTitle(const Options &options)
{
    // The script appends the byte length it received, so a body cut short gives another title; the
    // default size gives "done 20971520".
    return "done " + QByteArray::number(options.largeSize);
}

void MixedPage::serve(LocalHttpServer &server, const Options &options)
{
    const LocalHttpServer::Headers js{{"Content-Type", "application/javascript"}};
    const LocalHttpServer::Headers png{{"Content-Type", "image/png"}};
    server.setResponse("/", 200, html(options), {{"Content-Type", "text/html; charset=utf-8"}});
    for (int i = 0; i < options.scripts; ++i) {
        const QByteArray n = QByteArray::number(i);
        // The header names no charset, so the browser decodes the script by the page's own, UTF-8,
        // in which c3 a9 is one character.
        server.setResponse("/s" + n + ".js", 200, "var s" + n + " = '\xc3\xa9" + n + "';", js);
    }
    for (int i = 0; i < options.images; ++i)
        server.setResponse("/i" + QByteArray::number(i) + ".png", 200, TestBodies::png(i), png);
    server.setRedirect("/r1", server.url("/r2"));
    server.setRedirect("/r2", server.url("/r3"));
    // The loop above used 0 to images - 1, so this index is the next one.
    server.setResponse("/r3", 200, TestBodies::png(options.images), png);
    server.setResponse("/post", 200, "ok", {{"Content-Type", "text/plain"}});
    server.setResponse("/latin.txt", 200, options.latin,
                       {{"Content-Type", "text/plain; charset=iso-8859-1"}});
    LocalHttpServer::Response gzip;
    // The body is set as plain text of 21 bytes a repeat, 42000 bytes by default; the flag below
    // asks for gzip.
    gzip.body = QByteArray("gzip text, repeated. ").repeated(options.gzipRepeats);
    gzip.gzip = true;
    gzip.headers = {{"Content-Type", "text/plain; charset=utf-8"}};
    server.setResponse("/gzip.txt", gzip);
    LocalHttpServer::Response large =
        LocalHttpServer::Response::generated(options.largeSize, options.largeSeed);
    large.headers = {{"Content-Type", "application/octet-stream"}};
    server.setResponse("/large.bin", large);
}
