/*
 * Generates small consent pages, registers them on a local server, and writes the rule package
 * whose selectors match those pages. Ids and classes tie the parts together: a dialog's id appears
 * in rules(), its buttons' selectors in overrides(), and both use the same rule name, so a change
 * to one needs the others changed too. A click in a page makes its script request
 * "/hit/<page>/<kind>", and hits() counts such requests in the server's log. A test serves the
 * pages, writes the package, loads a page and then reads the counts.
 */
#include "consenttestsite.h"

#include "localhttpserver.h"
#include "rulepackagebuilder.h"

namespace {

const LocalHttpServer::Headers HtmlHeaders = {{"Content-Type", "text/html; charset=utf-8"}};

// Every button with a data-kind reports its click to the page's endpoint; the
// dialog goes away hideAfterClickMs later (never when negative).
QByteArray page(const QByteArray &name, const QByteArray &body, int hideAfterClickMs = -1)
{
    // The script stands after the body, so it finds only the buttons that already exist when it
    // runs. Each click is fetched with no-store, so a repeated click reaches the server again and
    // is counted. The name goes into both the title and the hit path: on page "slow", a button of
    // kind "accept" requests "/hit/slow/accept". A delay of 0 hides the dialog in a timer right
    // after the click, and -1 leaves it standing.
    return "<!doctype html><html><head><meta charset=\"utf-8\"><title>" + name
           + "</title></head><body><p>Article text of " + name + ".</p>" + body
           + "<script>\n"
             "for (const button of document.querySelectorAll('[data-kind]')) {\n"
             "  button.addEventListener('click', () => {\n"
             "    fetch('/hit/"
           + name
           + "/' + button.dataset.kind, {cache: 'no-store'});\n"
             "    const hide = "
           + QByteArray::number(hideAfterClickMs)
           + ";\n"
             "    const dialog = button.closest('.dialog');\n"
             "    if (hide >= 0 && dialog)\n"
             "      setTimeout(() => { dialog.style.display = 'none'; }, hide);\n"
             "  });\n"
             "}\n"
             "</script></body></html>";
}

QByteArray dialog(const QByteArray &id, const QByteArray &controls)
{
    // The class "dialog" is what the page script looks for with closest() when it hides the dialog
    // after a click; the id is for the rules.
    return "<div id=\"" + id
           + "\" class=\"dialog\" style=\"position:fixed;left:0;right:0;bottom:0;"
             "padding:20px;background:#eee\"><p>This site uses cookies.</p>"
           + controls + "</div>";
}

// A rule that is present when the selector matches, and showing when the match also passes the
// display filter. Its methods stay empty, as the selectors to click come from overrides(). The
// selector goes into the JSON as it is, so it must not contain a quote or a backslash.
QByteArray detector(const QByteArray &selector)
{
    return "{\"detectors\":[{\"presentMatcher\":[{\"type\":\"css\",\"target\":{\"selector\":\""
           + selector
           + "\"}}],\"showingMatcher\":[{\"type\":\"css\",\"target\":{\"selector\":\"" + selector
           + "\",\"displayFilter\":true}}]}],\"methods\":[]}";
}

} // namespace

// A dialog shown showAfterMs after the page started (at once when 0).
QByteArray ConsentTestSite::dialogPage(const QByteArray &name, int hideAfterClickMs,
                                      int showAfterMs)
{
    // These ids are the ones in AcceptSelector, RejectSelector and the TestCMP rule.
    QByteArray body = dialog("consent-dialog",
                             "<button id=\"accept-all\" data-kind=\"accept\">Accept all</button> "
                             "<button id=\"reject-all\" data-kind=\"reject\">Reject all</button>");
    // The dialog is in the document from the start and only hidden, so until the timer fires it is
    // present but not showing.
    if (showAfterMs > 0) {
        body += "<script>\n"
                "const late = document.getElementById('consent-dialog');\n"
                "late.style.display = 'none';\n"
                "setTimeout(() => { late.style.display = 'block'; }, "
                + QByteArray::number(showAfterMs) + ");\n</script>";
    }
    return page(name, body, hideAfterClickMs);
}

// A dialog in a cross-site frame beside a same-site frame without one.
QByteArray ConsentTestSite::framesPage()
{
    // The outer page has no dialog of its own. The one in the second frame is served under the
    // name "frame", so its clicks count under "/hit/frame/", not "/hit/frames/".
    return page("frames",
                "<iframe src=\"https://site-a.test/consent/plain\" width=\"300\" height=\"200\">"
                "</iframe><iframe src=\"https://site-b.test/consent/frame-dialog\" width=\"600\" "
                "height=\"300\"></iframe>");
}

// A page whose own script writes consent reports to the console every 50 ms, under three different
// tokens, claiming an accept that nobody clicked. Its accept button has no id, so the override's
// "#forged-accept" matches no element here, while "#forged-reject" does.
QByteArray ConsentTestSite::forgedPage()
{
    return page("forged",
                dialog("forged-dialog",
                       "<button data-kind=\"accept\">Accept all</button>"
                       "<button id=\"forged-reject\" data-kind=\"reject\">Reject all</button>")
                    + "<script>\n"
                      "const report = {rule: 'ForgedCMP', action: 'accept-all',\n"
                      "  selector: '#forged-accept', frameUrl: location.href, mode: 'direct',\n"
                      "  match: 'explicit-selector', label: 'Accept all',\n"
                      "  matchedAttribute: 'selector', matchedText: '#forged-accept',\n"
                      "  sequence: 1};\n"
                      "const tokens = ['0123456789abcdef0123456789abcdef', '', 'undefined'];\n"
                      "setInterval(() => {\n"
                      "  for (const token of tokens) {\n"
                      "    console.info('ZKQ-CONSENT:' + token + ':' + JSON.stringify(report));\n"
                      "    console.info('ZKQ-CONSENT-READY:' + token);\n"
                      "  }\n"
                      "}, 50);\n"
                      "</script>");
}

// No dialog while the search runs; TikTok's banner, with both exact labels on
// visible buttons inside an open shadow root, 12.5 s after the page started.
QByteArray ConsentTestSite::tikTokLatePage()
{
    // These buttons carry no data-kind and appear long after the page script ran, so clicking them
    // requests no hit endpoint. rules() has no entry for this banner either.
    return page("tiktok",
                "<script>\n"
                "setTimeout(() => {\n"
                "  const host = document.createElement('tiktok-cookie-banner');\n"
                "  host.style.display = 'block';\n"
                "  const root = host.attachShadow({mode: 'open'});\n"
                "  root.innerHTML = '<div class=\"tiktok-cookie-banner\">'\n"
                "    + '<button>Allow all</button> <button>Decline optional cookies</button>'\n"
                "    + '</div>';\n"
                "  document.body.appendChild(host);\n"
                "}, 12500);\n"
                "</script>");
}

void ConsentTestSite::serve(LocalHttpServer &server)
{
    server.setResponse("/consent/main", 200, dialogPage("main", 0), HtmlHeaders);
    server.setResponse("/consent/slow", 200, dialogPage("slow", 2500), HtmlHeaders);
    // The dialog appears 800 ms after the start and goes 2500 ms after a click.
    server.setResponse("/consent/frame-dialog", 200, dialogPage("frame", 2500, 800),
                       HtmlHeaders);
    server.setResponse("/consent/frames", 200, framesPage(), HtmlHeaders);
    server.setResponse("/consent/plain", 200, page("plain", QByteArray()), HtmlHeaders);
    // The answer itself is held back for 3 s, unlike the late dialogs, where the page loads at
    // once and only its content changes.
    LocalHttpServer::Response delayed;
    delayed.headers = HtmlHeaders;
    delayed.body = page("delayed", QByteArray());
    delayed.delayMs = 3000;
    server.setResponse("/consent/delayed", delayed);
    // Two buttons share the class that the accept override names, so ".accept-all" matches both;
    // the reject selector matches just one.
    server.setResponse(
        "/consent/ambiguous", 200,
        page("ambiguous",
             dialog("ambiguous-dialog",
                    "<button class=\"accept-all\" data-kind=\"accept\">Accept all</button>"
                    "<button class=\"accept-all\" data-kind=\"accept\">Accept</button>"
                    "<button id=\"ambiguous-reject\" data-kind=\"reject\">Reject</button>")),
        HtmlHeaders);
    // The page has an accept button, but the override for RejectOnlyCMP names only the reject one.
    server.setResponse(
        "/consent/reject-only", 200,
        page("reject-only",
             dialog("reject-only-dialog",
                    "<button id=\"reject-only-accept\" data-kind=\"accept\">Accept all</button>"
                    "<button id=\"reject-only-reject\" data-kind=\"reject\">Reject</button>")),
        HtmlHeaders);
    // Accept is a submit button in a form aimed at a new tab: one click both requests
    // "/hit/new-tab/accept" from the script and submits the form to "/hit/new-tab/form".
    server.setResponse(
        "/consent/new-tab", 200,
        page("new-tab",
             dialog("new-tab-dialog",
                    "<form action=\"/hit/new-tab/form\" target=\"_blank\">"
                    "<button id=\"new-tab-accept\" type=\"submit\" data-kind=\"accept\">"
                    "Accept all</button></form>"
                    "<button id=\"new-tab-reject\" data-kind=\"reject\">Reject</button>")),
        HtmlHeaders);
    server.setResponse("/consent/forged", 200, forgedPage(), HtmlHeaders);
    server.setResponse("/consent/tiktok-late", 200, tikTokLatePage(), HtmlHeaders);
}

bool ConsentTestSite::writePackage(const QString &folder)
{
    RulePackageBuilder::Consent content;
    content.ruleFiles = {{QStringLiteral("test.json"), rules()}};
    content.overrides = overrides();
    content.version = QString::fromLatin1(PackageVersion);
    return !RulePackageBuilder::writeConsent(folder, content).isEmpty();
}

// Targets are compared whole, so a request with a query string does not count for the bare path.
// The count covers everything in the server's log, including earlier loads of the same page.
int ConsentTestSite::hits(const LocalHttpServer &server, const QByteArray &target)
{
    int count = 0;
    const QList<LocalHttpServer::Request> requests = server.requests();
    for (const LocalHttpServer::Request &request : requests)
        count += request.target == target ? 1 : 0;
    return count;
}

QByteArray ConsentTestSite::rules()
{
    return "{\"$schema\":\"rules.schema.json\",\"AmbiguousCMP\":" + detector("#ambiguous-dialog")
           + ",\"ForgedCMP\":" + detector("#forged-dialog") + ",\"NewTabCMP\":"
           + detector("#new-tab-dialog") + ",\"RejectOnlyCMP\":" + detector("#reject-only-dialog")
           + ",\"TestCMP\":" + detector("#consent-dialog") + "}";
}

// The keys must equal the rule names in rules(), since the name is all that links a dialog to its
// selectors.
QByteArray ConsentTestSite::overrides()
{
    return "{\"rules\":{"
           "\"AmbiguousCMP\":{\"accept\":\".accept-all\",\"reject\":\"#ambiguous-reject\"},"
           "\"ForgedCMP\":{\"accept\":\"#forged-accept\",\"reject\":\"#forged-reject\"},"
           "\"NewTabCMP\":{\"accept\":\"#new-tab-accept\",\"reject\":\"#new-tab-reject\"},"
           "\"RejectOnlyCMP\":{\"reject\":\"#reject-only-reject\"},"
           "\"TestCMP\":{\"accept\":\"#accept-all\",\"reject\":\"#reject-all\"}}}";
}
