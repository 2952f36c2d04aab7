#pragma once

#include <QByteArray>
#include <QtGlobal>

class LocalHttpServer;

// A page with one exchange of every kind the bridge records: scripts (UTF-8),
// PNG images, an image behind two redirects (/r1 -> /r2 -> /r3), a binary
// upload (TestBodies::pattern), an ISO-8859-1 text, a gzip text and one large
// body, fetched in that order. When all of them came, the title is
// "done <large size>".
namespace MixedPage {

struct Options
{
    int scripts = 20;
    int images = 20;
    int uploadSize = 1024 * 1024;
    qint64 largeSize = 20 * 1024 * 1024;
    int largeSeed = 7;
    int gzipRepeats = 2000;
    QByteArray latin = "caf\xe9 na\xefve \xa9 \xff\x80\x9f end";
    // Statements of the page's async script, run after the large body and
    // before the title is set; their resources are the caller's to serve.
    QByteArray extraScript;
};

// The resources a page of these options asks for, the page itself included.
int resources(const Options &options);
// Serves the page at "/" and its resources.
void serve(LocalHttpServer &server, const Options &options);
QByteArray doneTitle(const Options &options);

} // namespace MixedPage
