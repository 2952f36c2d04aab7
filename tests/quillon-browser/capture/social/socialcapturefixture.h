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
// the run's rules, snapshots shaped as the page script writes them, and data
// islands the rules recognise.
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

// A ticket completed with the page's answer, as the script callback does.
QSharedPointer<SocialPostCapture::Ticket> answeredTicket(const QUrl &url, const QByteArray &json);
QByteArray compact(const QJsonObject &object);

// The codes of an array of {code} objects, in order.
QStringList codes(const QJsonValue &diagnostics);
// The "id" members of a snapshot's scripts, in order.
QStringList scriptIds(const QJsonObject &snapshot);

} // namespace SocialCaptureFixture
