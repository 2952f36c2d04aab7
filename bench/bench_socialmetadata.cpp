// Social metadata extraction from captured post snapshots of about 1, 4 and just
// under 8 MiB, beside a plain QJsonDocument parse of the same snapshot bytes.
//   bench_socialmetadata
// Reports segments per second, the time ratio to the plain parse and the peak
// memory of each. Exit code 0 when every extraction is within 5 times its parse,
// time per byte stays within 2 times across the sizes (linear), and every
// document is the expected match.

#include "benchtools.h"

#include "socialmetadata/socialpostmetadata.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>
#include <limits>

namespace {

constexpr int Rounds = 5;
constexpr double TargetRatio = 5.0;
constexpr double LinearSpread = 2.0;
constexpr qint64 MiB = 1024 * 1024;
const QString TargetId = QStringLiteral("1234567890");

const char *RulesText = R"({"schemaVersion": 1, "version": "1.0.0.0", "adapters": [{
    "name": "facebook.story", "platform": "facebook",
    "identities": [{"path": ["post_id"], "kind": "id"}],
    "guards": [{"path": ["__typename"], "op": "equals", "value": "Story"}],
    "fields": [
        {"name": "postId", "path": ["post_id"], "format": "id"},
        {"name": "authorId", "path": ["actors", 0, "id"], "format": "numericId"},
        {"name": "postText", "path": ["message", "text"], "format": "text"},
        {"name": "publishedAt", "path": ["creation_time"], "format": "unixSeconds"},
        {"name": "reactionCount", "path": ["feedback", "reaction_count", "count"],
         "format": "unsignedInteger"}],
    "collections": [{"name": "reactions", "path": ["feedback", "top_reactions", "edges", "*"],
        "identityPath": ["node", "id"],
        "fields": [{"name": "count", "path": ["reaction_count"], "format": "unsignedInteger"}]}]
}]})";

// One story of a page feed: about 2.7 KB and 30 values, so that a snapshot just
// under 8 MiB stays within the node budget. Every 50th is the captured post
// itself, so that matches and candidates grow with the size too.
QJsonObject story(int index)
{
    const bool target = index % 50 == 0;
    QJsonArray edges;
    for (int reaction = 0; reaction < 3; ++reaction)
        edges.append(QJsonObject{
            {"node", QJsonObject{{"id", QString::number(1635855486666999LL + reaction)},
                                 {"localized_name", "Like"}}},
            {"reaction_count", 40 - reaction}});
    return QJsonObject{
        {"__typename", "Story"},
        {"post_id", target ? TargetId : QString::number(9000000000LL + index)},
        {"actors", QJsonArray{QJsonObject{{"id", "100000000000001"}, {"name", "Some Page"}}}},
        {"message", QJsonObject{{"text", QString("Post \"text\" \u00e9\u20ac with some "
                                                 "length to it, as page texts have; ")
                                             .repeated(30)}}},
        {"creation_time", 1714557600},
        {"feedback", QJsonObject{{"reaction_count", QJsonObject{{"count", 42}}},
                                 {"top_reactions", QJsonObject{{"edges", edges}}}}}};
}

// Page scripts of about 140 KB, every fourth one a captured response of JSON
// lines, until the snapshot is just under `size` bytes.
struct Snapshot
{
    QByteArray bytes;
    int segments = 0;
};

QByteArray compact(const QJsonValue &value)
{
    return value.isObject() ? QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact)
                            : QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
}

QJsonObject source(int scriptIndex, int *storyIndex, int *segments)
{
    if (scriptIndex % 4 == 3) {
        QByteArray lines;
        for (int line = 0; line < 50; ++line)
            lines += compact(QJsonObject{{"data", QJsonObject{{"node", story((*storyIndex)++)}}}})
                     + '\n';
        *segments += 50;
        return QJsonObject{{"id", QString("responses/%1.json").arg(scriptIndex)},
                           {"type", "application/json"},
                           {"sourceKind", "captured_response"},
                           {"sourceUrl", "https://www.facebook.com/api/graphql/"},
                           {"capturedAtUtc", "2024-05-01T10:00:01Z"},
                           {"text", QString::fromUtf8(lines)}};
    }
    QJsonArray feed;
    for (int item = 0; item < 50; ++item)
        feed.append(story((*storyIndex)++));
    *segments += 1;
    return QJsonObject{{"id", QString("feed%1").arg(scriptIndex)},
                       {"type", "application/json"},
                       {"text", QString::fromUtf8(compact(QJsonObject{
                                    {"require", QJsonArray{QJsonObject{{"feed", feed}}}}}))}};
}

Snapshot makeSnapshot(qint64 size)
{
    QJsonObject snapshot{{"url", "https://www.facebook.com/SomePage/posts/" + TargetId},
                         {"observedAtUtc", "2024-05-01T10:00:00Z"},
                         {"scripts", QJsonArray()}};
    Snapshot made;
    QJsonArray scripts;
    int storyIndex = 0;
    for (int index = 0; index < SocialPostMetadata::MaximumScripts; ++index) {
        int segments = 0;
        scripts.append(source(index, &storyIndex, &segments));
        snapshot.insert("scripts", scripts);
        const QByteArray bytes = QJsonDocument(snapshot).toJson(QJsonDocument::Compact);
        if (bytes.size() > size)
            break;
        made.bytes = bytes;
        made.segments += segments;
    }
    return made;
}

qint64 statusKib(const char *key)
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(qstrlen(key)).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

double bestSeconds(const std::function<void()> &work)
{
    double best = std::numeric_limits<double>::max();
    for (int round = 0; round < Rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        work();
        best = std::min(best, timer.nsecsElapsed() / 1e9);
    }
    return best;
}

// Runs one parse or extraction of the snapshot file in a process of its own and
// prints how far its resident size rose above what it held before, in KiB: a
// fresh process, so that memory freed by earlier work cannot hide the peak.
int peakChild(const QString &kind, const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    const QByteArray bytes = file.readAll();
    QJsonObject rules;
    SocialPostMetadata::parseRules(RulesText, &rules, nullptr);
    const qint64 before = statusKib("VmRSS:");
    if (kind == QLatin1String("extract"))
        SocialPostMetadata::extractSnapshot(rules, bytes);
    else
        QJsonDocument::fromJson(bytes);
    out() << statusKib("VmHWM:") - before << '\n';
    return 0;
}

double peakMib(const QString &kind, const QString &path)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {"--peak", kind, path});
    if (!child.waitForFinished(120000) || child.exitCode() != 0)
        return -1;
    return child.readAllStandardOutput().trimmed().toLongLong() / 1024.0;
}

bool expected(const QJsonObject &document)
{
    const QJsonObject fields = document.value("fields").toObject();
    return document.value("status") == QLatin1String("matched")
           && fields.value("postId").toObject().value("value") == TargetId
           && fields.value("reactionCount").toObject().value("value") == QLatin1String("42");
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() == 4 && arguments.at(1) == QLatin1String("--peak"))
        return peakChild(arguments.at(2), arguments.at(3));
    QJsonObject rules;
    QTemporaryDir folder;
    if (!SocialPostMetadata::parseRules(RulesText, &rules, nullptr) || !folder.isValid()) {
        out() << "rules refused or no temporary folder\n";
        return 1;
    }
    bool met = true;
    double fastestPerByte = std::numeric_limits<double>::max();
    double slowestPerByte = 0;
    out() << "size_MiB scripts segments parse_ms extract_ms ratio segments_per_s "
             "parse_peak_MiB extract_peak_MiB status\n";
    for (const qint64 size : {1 * MiB, 4 * MiB, SocialPostMetadata::MaximumSnapshotBytes - 1}) {
        const Snapshot snapshot = makeSnapshot(size);
        const QString path = folder.filePath(QString("snapshot-%1.json").arg(size));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(snapshot.bytes) != snapshot.bytes.size())
            return 1;
        file.close();
        const int scripts = QJsonDocument::fromJson(snapshot.bytes)
                                .object().value("scripts").toArray().size();
        QJsonObject document;
        const double parse = bestSeconds([&] { QJsonDocument::fromJson(snapshot.bytes); });
        const double extraction = bestSeconds(
            [&] { document = SocialPostMetadata::extractSnapshot(rules, snapshot.bytes); });
        const double ratio = extraction / parse;
        const double perByte = extraction / double(snapshot.bytes.size());
        fastestPerByte = std::min(fastestPerByte, perByte);
        slowestPerByte = std::max(slowestPerByte, perByte);
        met = met && ratio <= TargetRatio && expected(document);
        out() << QString::asprintf("%.2f %d %d %.1f %.1f %.2f %.0f %.1f %.1f %s\n",
                                   snapshot.bytes.size() / double(MiB), scripts,
                                   snapshot.segments, parse * 1e3, extraction * 1e3, ratio,
                                   snapshot.segments / extraction, peakMib("parse", path),
                                   peakMib("extract", path),
                                   qPrintable(document.value("status").toString()));
        out().flush();
    }
    const double spread = slowestPerByte / fastestPerByte;
    met = met && spread <= LinearSpread;
    out() << QString::asprintf("time per byte spread %.2f (target %.1f); ratio target %.1f: %s\n",
                               spread, LinearSpread, TargetRatio, met ? "met" : "NOT met");
    out().flush();
    return met ? 0 : 1;
}
