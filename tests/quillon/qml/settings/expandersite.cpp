/*
 * Serves the fixed pages over a local HTTP server owned by the object. The constructor starts
 * listening and registers every reply up front. QML cases then take addresses from url() and
 * afterwards ask requestsFor() how often a path was hit.
 */
#include "expandersite.h"

namespace {

// Every input and change that reaches a field, in order, as "id:type:inputType:data".
const QByteArray EventLog = QByteArrayLiteral(
    "<script>window.events = [];"
    "['input', 'change'].forEach(function (type) {"
    "  document.addEventListener(type, function (e) {"
    "    events.push([e.target.id, e.type, e.inputType || '', e.data || ''].join(':'));"
    "  }, true);"
    "});</script>");

} // namespace

ExpanderSite::ExpanderSite(QObject *parent)
    : QObject(parent)
{
    m_listening = m_server.listen();
    // Fixed boxes at known places, so that cases can point at each one.
    m_server.setPage("/elements", "elements",
            "<div id=\"first\" class=\"more\" style=\"position:absolute;left:10px;top:10px;"
            "width:200px;height:40px\"><b>Show</b> More</div>"
            "<p id=\"second\" style=\"position:absolute;left:10px;top:80px;width:200px;"
            "height:40px\"><i>Read</i> all</p>"
            "<p id=\"plain\" style=\"position:absolute;left:10px;top:150px;width:200px;"
            "height:40px\">Plain text</p>"
            "<div style=\"height:3000px\"></div>");
    // The log script comes before the fields and listens in the capture phase, so a handler on a
    // field cannot hide an event from it. Typing x into the input logs "field:input:insertText:x";
    // a change logs "field:change::".
    m_server.setPage("/fields", "fields",
            EventLog
                + "<input id=\"field\" value=\"abcdef\" style=\"position:absolute;left:10px;"
                  "top:10px;width:200px;height:30px\">"
                  "<textarea id=\"area\" style=\"position:absolute;left:10px;top:60px;"
                  "width:200px;height:60px\">note</textarea>"
                  "<div id=\"editable\" contenteditable=\"true\" style=\"position:absolute;"
                  "left:10px;top:140px;width:200px;height:40px\"><span id=\"inner\">"
                  "text</span></div>");
    m_server.setPage("/second", "second", "<p>second page</p>");
    // No page here refers to this path, so its count stays 0 unless content a case brings in
    // fetches it.
    m_server.setResponse("/tracker.png", 404, "", {});
    LocalHttpServer::Response never;
    never.delayMs = -1;
    m_server.setResponse("/never", never);
}

QString ExpanderSite::url(const QString &path) const
{
    return m_listening ? m_server.url(path) : QString();
}

int ExpanderSite::requestsFor(const QString &path) const
{
    int count = 0;
    // The whole target must match: "/fields?a=1" does not count for "/fields".
    for (const LocalHttpServer::Request &request : m_server.requests())
        count += request.target == path.toUtf8() ? 1 : 0;
    return count;
}

