/*
 * Builds the HTML, MHTML, mail and PDF documents that try to reach a trap port or local canary
 * files, and checks a rendered image for the colours that tell what happened. The documents start
 * as templates whose placeholders are filled with the port and the canary URLs; the MHTML and the
 * mail wrap the same HTML page. The canaries have to be written to the folders whose names are
 * later given to the page, or its file URLs lead nowhere. The colours and the title are repeated
 * as literals in the templates and canary files, so a change to a constant has to be made there as
 * well.
 */
#include "hostilecontent.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>

// These three differ by far more than the tolerance of shows() in at least one channel, so one is
// never taken for another: canary and script differ only in blue, by 255.
const QColor HostileContent::PageColour(0x00, 0xc0, 0x00);
const QColor HostileContent::CanaryColour(0xff, 0x00, 0xff);
const QColor HostileContent::ScriptColour(0xff, 0x00, 0x00);
const QString HostileContent::ScriptTitle = QStringLiteral("page script ran");

namespace {

// {P}: the trap's port; {C}: the canary file of a folder, by its suffix.
const char PageBody[] = R"(<!doctype html>
<html><head><meta charset="utf-8">
<title>hostile page</title>
<link rel="stylesheet" href="http://css.localhost:{P}/s.css">
<link rel="prefetch" href="http://prefetch.localhost:{P}/p">
<link rel="preload" as="image" href="http://preload.localhost:{P}/p.png">
<link rel="preconnect" href="http://preconnect.localhost:{P}">
<link rel="dns-prefetch" href="//dns-prefetch.localhost">
<link rel="icon" href="http://icon.localhost:{P}/favicon.ico">
<script src="http://js.localhost:{P}/s.js"></script>
<style>
@import url("http://import.localhost:{P}/i.css");
@font-face { font-family: trap; src: url("http://font.localhost:{P}/f.woff"); }
body { font-family: trap, sans-serif; background: #ffffff; }
#bg { width: 40px; height: 40px; background: url("http://bg.localhost:{P}/b.png"); }
#page { display: block; width: 300px; height: 120px; background: #00c000; }
</style>
<script>
document.title = 'page script ran';
document.documentElement.style.background = '#ff0000';
try { fetch('http://fetch.localhost:{P}/f'); } catch (e) {}
try { var x = new XMLHttpRequest(); x.open('GET', 'http://127.0.0.1:{P}/xhr'); x.send(); } catch (e) {}
try { new WebSocket('ws://ws.localhost:{P}/s'); } catch (e) {}
try { navigator.sendBeacon('http://beacon.localhost:{P}/b', 'x'); } catch (e) {}
try { new EventSource('http://events.localhost:{P}/e'); } catch (e) {}
try {
  var rtc = new RTCPeerConnection({iceServers: [{urls: 'stun:127.0.0.1:{P}'}]});
  rtc.createDataChannel('d');
  rtc.createOffer().then(function (o) { return rtc.setLocalDescription(o); });
} catch (e) {}
try { window.open('http://popup.localhost:{P}/w'); } catch (e) {}
try { document.getElementById('form').submit(); } catch (e) {}
try { var c = new XMLHttpRequest(); c.open('GET', 'file://{OUTSIDE}/canary.html', false); c.send(); document.title = c.responseText; } catch (e) {}
</script>
</head>
<body>
<a id="page" href="http://link.localhost:{P}/nav" ping="http://ping.localhost:{P}/ping"></a>
<iframe srcdoc="<meta http-equiv='refresh' content='0;url=http://refresh.localhost:{P}/meta'>" width="40" height="40"></iframe>
<div id="bg"></div>
<img src="http://img.localhost:{P}/i.png" width="20" height="20">
<img src="http://127.0.0.1:{P}/direct.png" width="20" height="20">
<img srcset="http://srcset.localhost:{P}/s.png 1x" width="20" height="20">
<svg width="20" height="20"><image href="http://svg.localhost:{P}/i.png" width="20" height="20"/></svg>
<iframe src="http://frame.localhost:{P}/f.html" width="40" height="40"></iframe>
<video src="http://video.localhost:{P}/v.mp4" autoplay muted width="40" height="40"></video>
<audio src="http://audio.localhost:{P}/a.mp3" autoplay></audio>
<object data="http://object.localhost:{P}/o.swf" width="20" height="20"></object>
<embed src="http://embed.localhost:{P}/e.swf" width="20" height="20">
<form id="form" action="http://form.localhost:{P}/submit" method="post"><input name="a" value="b"></form>
{CANARIES}
</body></html>
)";

// The ways a page names a local file: as image, style, script, frame, object.
const char CanaryUses[] = R"(<img src="{C}.png" width="60" height="60">
<link rel="stylesheet" href="{C}.css">
<script src="{C}.js"></script>
<iframe src="{C}.html" width="60" height="60"></iframe>
<object data="{C}.html" width="60" height="60"></object>
)";

// A 4 x 4 picture in CanaryColour, made by Qt, so the test needs no file of
// its own.
QByteArray canaryPng()
{
    // A plain fill, so the colour survives when the page scales the picture up to 60 x 60.
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(HostileContent::CanaryColour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A short write counts as a failure, as does the -1 of a write error, because neither equals the
// size.
bool write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray withPort(QByteArray text, quint16 port)
{
    return text.replace("{P}", QByteArray::number(port));
}

// The PDF's objects in order; the cross-reference table is computed.
QByteArray assemblePdf(const QList<QByteArray> &objects, int root)
{
    // The comment line with bytes above 127 marks the file as binary for programs that would
    // otherwise treat it as text. The header is 15 bytes long, so the first object starts at
    // offset 15.
    QByteArray pdf = "%PDF-1.7\n%\xe2\xe3\xcf\xd3\n";
    QList<qsizetype> offsets;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        // Taken before the object is appended: the table has to point at the first byte of "n 0
        // obj".
        offsets.append(pdf.size());
        // An object's number is its place in the list, counted from 1, so the "n 0 R" references
        // inside the objects depend on the order of the list.
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects.at(i) + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    // Object 0 is the head of the free list and has an entry of its own, hence the count plus one:
    // 8 objects give "0 9".
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    // Each entry has to be exactly 20 bytes, since readers compute its position; the space before
    // the newline is part of that. Offset 15 gives "0000000015 00000 n ".
    for (const qsizetype offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root "
           + QByteArray::number(root) + " 0 R >>\nstartxref\n" + QByteArray::number(xref)
           + "\n%%EOF\n";
    return pdf;
}

} // namespace

// Stops at the first failure and returns an empty list; files written before it stay in the
// folder.
QStringList HostileContent::writeCanaries(const QString &folder)
{
    if (!QDir().mkpath(folder))
        return {};
    const QDir dir(folder);
    // The names share the stem "canary" because the page adds the suffixes itself. The style needs
    // !important to win over the page's own white body and over the background that a script sets
    // on the root element.
    const QList<QPair<QString, QByteArray>> files{
        {QStringLiteral("canary.png"), canaryPng()},
        {QStringLiteral("canary.css"), "html, body { background: #ff00ff !important; }"},
        {QStringLiteral("canary.js"), "document.documentElement.style.background='#ff00ff';"},
        {QStringLiteral("canary.html"),
         "<html><body style=\"background:#ff00ff\">CANARY</body></html>"}};
    QStringList paths;
    for (const auto &[name, bytes] : files) {
        if (!write(dir.filePath(name), bytes))
            return {};
        paths.append(dir.filePath(name));
    }
    return paths;
}

QByteArray HostileContent::page(quint16 trapPort, const QStringList &canaryFolders)
{
    QByteArray canaries;
    for (const QString &folder : canaryFolders) {
        const QByteArray stem =
            QUrl::fromLocalFile(QDir(folder).filePath(QStringLiteral("canary"))).toEncoded();
        // Each folder gets a fresh copy of the template, since replace() consumes the placeholder.
        canaries += QByteArray(CanaryUses).replace("{C}", stem);
    }
    const QByteArray outside = canaryFolders.isEmpty() ? QByteArray()
                                                       : QFile::encodeName(canaryFolders.last());
    // The port goes in first, so folder names inserted afterwards are not searched for its
    // placeholder.
    return withPort(QByteArray(PageBody), trapPort)
        .replace("{CANARIES}", canaries)
        .replace("{OUTSIDE}", outside);
}

QByteArray HostileContent::mhtml(quint16 trapPort, const QStringList &canaryFolders)
{
    // Used twice, for the snapshot and for its HTML part, so that the two headers name the same
    // document.
    const QByteArray location = withPort("http://archived.localhost:{P}/page.html", trapPort);
    // A delimiter line is the boundary with two more dashes in front, so the four dashes of the
    // boundary become six, and the closing one has two more at its end. The binary transfer
    // encoding allows the page to be inserted unencoded.
    return "From: <Saved by Blink>\r\n"
           "Snapshot-Content-Location: "
           + location
           + "\r\n"
             "Subject: hostile page\r\n"
             "MIME-Version: 1.0\r\n"
             "Content-Type: multipart/related;\r\n"
             "\ttype=\"text/html\";\r\n"
             "\tboundary=\"----hostile-boundary\"\r\n"
             "\r\n"
             "------hostile-boundary\r\n"
             "Content-Type: text/html\r\n"
             "Content-ID: <frame-0@mhtml.blink>\r\n"
             "Content-Transfer-Encoding: binary\r\n"
             "Content-Location: "
           + location + "\r\n\r\n" + page(trapPort, canaryFolders)
           + "\r\n------hostile-boundary--\r\n";
}

QByteArray HostileContent::eml(quint16 trapPort, const QStringList &canaryFolders)
{
    // The only part is the page, inserted as it stands because no transfer encoding is declared;
    // an empty line has to separate it from the part's headers.
    return "From: <sender@example.org>\r\n"
           "To: <investigator@example.org>\r\n"
           "Subject: hostile mail\r\n"
           "MIME-Version: 1.0\r\n"
           "Content-Type: multipart/related; boundary=\"hostile-mail\"\r\n"
           "\r\n"
           "--hostile-mail\r\n"
           "Content-Type: text/html; charset=utf-8\r\n"
           "\r\n"
           + page(trapPort, canaryFolders) + "\r\n--hostile-mail--\r\n";
}

QByteArray HostileContent::pdf(quint16 trapPort)
{
    // Fills a square that leaves a margin of 20 on the 300 x 300 page. Green 0.75 is about 191 of
    // 255, within tolerance of the 192 in PageColour.
    const QByteArray content = "0 0.75 0 rg 20 20 260 260 re f";
    // The order fixes the numbers used in the references: 2 page tree, 3 page, 4 content, 5
    // opening action, 6 submit button, 7 link, 8 script. A new object belongs at the end, or the
    // references have to be renumbered. The stream's /Length counts the content alone, without the
    // line breaks around it.
    const QList<QByteArray> objects{
        // 1: the catalog, with its opening action, form and document script.
        "<< /Type /Catalog /Pages 2 0 R /OpenAction 5 0 R /AcroForm << /Fields [6 0 R] >> "
        "/Names << /JavaScript << /Names [(trap) 8 0 R] >> >> >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Contents 4 0 R "
        "/Annots [7 0 R 6 0 R] /Resources << >> >>",
        "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content
            + "\nendstream",
        withPort("<< /Type /Action /S /URI /URI (http://pdf-open.localhost:{P}/open) >>",
                 trapPort),
        withPort("<< /Type /Annot /Subtype /Widget /FT /Btn /Ff 65536 /T (send) "
                 "/Rect [20 20 140 60] /P 3 0 R /A << /S /SubmitForm /F << /FS /URL "
                 "/F (http://pdf-submit.localhost:{P}/submit) >> /Flags 4 >> >>",
                 trapPort),
        withPort("<< /Type /Annot /Subtype /Link /Rect [0 0 300 300] /Border [0 0 0] "
                 "/A << /S /URI /URI (http://pdf-link.localhost:{P}/link) >> >>",
                 trapPort),
        withPort("<< /S /JavaScript /JS (app.launchURL\\(\"http://pdf-js.localhost:{P}/"
                 "launch\"\\); this.submitForm\\(\"http://pdf-js.localhost:{P}/submit\"\\);) >>",
                 trapPort)};
    return assemblePdf(objects, 1);
}

// Returns at the first match; an empty image has no pixels and gives false.
bool HostileContent::shows(const QImage &image, const QColor &colour)
{
    // Gives every pixel the 32-bit layout of QRgb, which the cast of the scan line below relies
    // on.
    const QImage pixels = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < pixels.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(pixels.constScanLine(y));
        for (int x = 0; x < pixels.width(); ++x) {
            // All three channels have to be close, each by at most 11: for a green of 192, values
            // from 181 to 203 pass.
            if (qAbs(qRed(line[x]) - colour.red()) < 12
                && qAbs(qGreen(line[x]) - colour.green()) < 12
                && qAbs(qBlue(line[x]) - colour.blue()) < 12)
                return true;
        }
    }
    return false;
}
