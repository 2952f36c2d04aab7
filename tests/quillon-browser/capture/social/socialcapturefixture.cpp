/*
 * Builds the inputs the social capture tests feed to the code under test: parsed rules, page
 * snapshots, captured responses, TikTok item lists and finished capture tickets. The builders
 * nest, so an item list becomes the text of an island or a response, those become the scripts of a
 * snapshot, and the compacted snapshot becomes a ticket's answer. The rules come from one fixture
 * file, either as a ready rules value or, under a version the caller picks, as a package on disk.
 * No state is kept between calls.
 */
#include "socialcapturefixture.h"

#include "rulepackagebuilder.h"

#include "socialmetadata/socialpostmetadata.h"

#include <QFile>
#include <QJsonDocument>

namespace SocialCaptureFixture {

SocialMetadataRules validRules()
{
    QFile file(QStringLiteral(SOCIAL_RULES_FILE));
    // This helper returns a value and cannot use QVERIFY, so an unreadable or refused fixture ends
    // the whole test run here instead of surfacing later as a misleading mismatch.
    if (!file.open(QIODevice::ReadOnly))
        qFatal("Cannot read the rules fixture %s", SOCIAL_RULES_FILE);
    SocialMetadataRules rules;
    // The raw bytes are kept beside the parsed object, so both forms describe the same rules.
    rules.rulesBytes = file.readAll();
    QJsonArray diagnostics;
    if (!SocialPostMetadata::parseRules(rules.rulesBytes, &rules.rules, &diagnostics))
        qFatal("The rule engine refuses the rules fixture");
    rules.status = QStringLiteral("valid");
    return rules;
}

QJsonObject pageSnapshot(const QString &url, const QJsonArray &scripts)
{
    return QJsonObject{{"url", url},
                       {"canonicalUrl", QString()},
                       {"ogUrl", QString()},
                       {"observedAtUtc", "2026-12-18T00:40:00.000Z"},
                       {"scripts", scripts},
                       {"dom", QJsonArray()},
                       {"captureStatus", "captured"},
                       {"captureDiagnostics", QJsonArray()}};
}

QJsonObject island(const QString &id, const QString &text)
{
    return QJsonObject{{"id", id}, {"type", "application/json"}, {"text", text}};
}

QJsonObject response(const QString &id, const QString &text)
{
    return QJsonObject{{"id", id},
                       {"type", "application/json"},
                       {"sourceKind", "captured_response"},
                       {"sourceUrl", "https://www.tiktok.com/api/item/detail/"},
                       {"capturedAtUtc", "2026-12-18T00:40:01.000Z"},
                       {"sha256", QString(64, QLatin1Char('0'))},
                       {"text", text}};
}

QString tiktokItemList(const QString &postId, const QString &author)
{
    // The play count of 1234 is the number the model's tests expect to read back as the post's
    // view count, so change both together.
    const QJsonObject item{{"id", postId},
                           {"author", QJsonObject{{"uniqueId", author}}},
                           {"video", QJsonObject()},
                           {"stats", QJsonObject{{"playCount", 1234}}}};
    return QString::fromUtf8(compact(QJsonObject{{"itemList", QJsonArray{item}}}));
}

QByteArray tiktokIsland(const QString &postId, const QString &author)
{
    QString island = tiktokItemList(postId, author);
    // The island is script text: a "</" in it would end the script early.
    island.replace(QLatin1String("</"), QLatin1String("<\\/"));
    // In JSON "<\/" is an escaped "</", so a parser still reads the original text.
    return "<script id=\"__UNIVERSAL_DATA_FOR_REHYDRATION__\" type=\"application/json\">"
           + island.toUtf8() + "</script>";
}

void writeRulePackage(const QString &directory, const QString &version)
{
    RulePackageBuilder::Social content;
    content.version = version;
    // The version goes both into the rules and onto the package around them; only the adapters are
    // taken from the fixture file.
    content.rules = RulePackageBuilder::socialRules(
        version, validRules().rules.value(QLatin1String("adapters")).toArray());
    RulePackageBuilder::writeSocial(directory, content);
}

QSharedPointer<SocialPostCapture::Ticket> answeredTicket(const QUrl &url, const QByteArray &json)
{
    const auto ticket = QSharedPointer<SocialPostCapture::Ticket>::create(url, 2500);
    // The ticket is finished before it is returned, so a test can evaluate it without a web view.
    ticket->finishCaptured(json);
    return ticket;
}

QByteArray compact(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QStringList codes(const QJsonValue &diagnostics)
{
    QStringList list;
    // A value that is not an array yields an empty list, and an entry without a code yields an
    // empty string, so the list keeps one element per entry.
    for (const QJsonValue &entry : diagnostics.toArray())
        list.append(entry.toObject().value(QLatin1String("code")).toString());
    return list;
}

QStringList scriptIds(const QJsonObject &snapshot)
{
    QStringList ids;
    for (const QJsonValue &entry : snapshot.value(QLatin1String("scripts")).toArray())
        ids.append(entry.toObject().value(QLatin1String("id")).toString());
    return ids;
}

} // namespace SocialCaptureFixture
