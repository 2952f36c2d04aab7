#pragma once

#include "capture/social/socialmetadatarules.h"
#include "capture/social/socialpostcapture.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

// Shared by the social capture tests: the rule engine's own rules fixture as
// the run's rules or as a package, snapshots shaped as the page script writes
// them, and data islands the rules recognise.
namespace SocialCaptureFixture {

// The rules of tests/vevovovir-lib/socialmetadata/data/extraction-rules.json,
// accepted by the rule engine, with status "valid".
SocialMetadataRules validRules();

// A page snapshot of the URL holding these scripts, observed at a fixed time.
QJsonObject pageSnapshot(const QString &url, const QJsonArray &scripts = QJsonArray());
// A page script entry {id, type "application/json", text}.
QJsonObject island(const QString &id, const QString &text);
// A captured response entry for that page.
QJsonObject response(const QString &id, const QString &text);
// A TikTok item list naming the post and its author.
QString tiktokItemList(const QString &postId, const QString &author);
// The data island a TikTok post page holds, as a script element of its head.
QByteArray tiktokIsland(const QString &postId, const QString &author);

// A valid social-metadata rule package of these rules at that version, laid
// out in the folder as the program finds it in its data folders.
void writeRulePackage(const QString &directory, const QString &version);

// A ticket completed with the page's answer, as the script callback does.
QSharedPointer<SocialPostCapture::Ticket> answeredTicket(const QUrl &url, const QByteArray &json);
QByteArray compact(const QJsonObject &object);

// The codes of an array of {code} objects, in order.
QStringList codes(const QJsonValue &diagnostics);
// The "id" members of a snapshot's scripts, in order.
QStringList scriptIds(const QJsonObject &snapshot);

} // namespace SocialCaptureFixture
