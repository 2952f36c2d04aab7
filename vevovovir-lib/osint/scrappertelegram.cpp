#include "osint/scrapper.h"

#include <optional>

namespace {

const QString ListHeader = QStringLiteral("counter,href,id,name");
// The web client's address of a chat; the peer identifier follows.
const QString WebClientChat = QStringLiteral("https://web.telegram.org/a/#");
const QString SidePanelMarker = QStringLiteral("<div id=\"RightColumn\">");
const QString ChatListMarker = QStringLiteral("<ul class=\"chatlist\">");
const QString PeerAttribute = QStringLiteral("data-peer-id=\"");
const QString FullNameClass = QStringLiteral("class=\"fullName");

// The text from position up to the next "<"; none when the page ends first,
// as a cut-off name is not the name.
std::optional<QString> textUpToTag(QStringView part, qsizetype position)
{
    const qsizetype end = part.indexOf(QLatin1Char('<'), position);
    if (end < 0)
        return std::nullopt;
    return part.sliced(position, end - position).toString();
}

// A member of the open side panel; an empty name still lists the member.
std::optional<QString> memberName(QStringView part)
{
    const qsizetype nameClass = part.indexOf(FullNameClass);
    if (nameClass < 0)
        return std::nullopt;
    const qsizetype tagEnd = part.indexOf(QLatin1Char('>'), nameClass);
    if (tagEnd < 0)
        return std::nullopt;
    return textUpToTag(part, tagEnd + 1);
}

// An entry of the chat list; one not yet showing its name waits for a later load.
std::optional<QString> chatName(QStringView part)
{
    const qsizetype tagEnd = part.indexOf(QLatin1Char('>'));
    if (tagEnd < 0)
        return std::nullopt;
    std::optional<QString> name = textUpToTag(part, tagEnd + 1);
    if (name && name->isEmpty())
        return std::nullopt;
    return name;
}

// The open side panel of a group lists its members; otherwise the chat list.
QStringView listRegion(QStringView html, bool members)
{
    const QString &marker = members ? SidePanelMarker : ChatListMarker;
    const qsizetype start = html.lastIndexOf(marker);
    return start < 0 ? html : html.sliced(start + marker.size());
}

} // namespace

void Scrapper::scrapTelegram(const QString &html, data &list)
{
    list.header = ListHeader;
    const bool members = html.contains(SidePanelMarker);
    const QList<QStringView> parts = listRegion(html, members).split(PeerAttribute);
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QStringView part = parts.at(i);
        const qsizetype peerEnd = part.indexOf(QLatin1Char('"'));
        // A page cut inside the identifier gives no whole row.
        if (peerEnd < 0)
            continue;
        const QString peer = part.first(peerEnd).toString();
        if (list.ids.contains(peer))
            continue;
        const std::optional<QString> name = members ? memberName(part) : chatName(part);
        if (name)
            list.add(peer, {WebClientChat + peer, peer, *name});
    }
}
