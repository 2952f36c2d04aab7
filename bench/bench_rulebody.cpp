// The rule engine's streamed body inspection and its evaluation cost, in one run:
//   bench_rulebody [folder]
// 1. A 1 GiB request body fed in 64 KiB chunks through an inspection of 16
//    "in" literals, 4 regular expressions and prefix and suffix windows, beside
//    grep -c -F (the literals) and grep -c -E (the expressions) over the same
//    bytes in a file of the folder (default: the temporary folder), with the
//    resident size's growth over the body.
// 2. evaluateRequest with 500 loaded rules against 500 bare evaluator applies
//    per event.
// 3. The longest evaluateRequest while eight threads finish 1 MiB inspections,
//    beside the 100 ms bound of the GUI thread.
// Exit code 0 when the inspection's growth stays under 8 MiB and no
// evaluation outlasts the bound.

#include "benchtools.h"

#include "jsonlogic/jsonlogic.h"
#include "loadedruleengine.h"
#include "rulecontextrecords.h"
#include "rules/xaptbodyevaluationresult.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

namespace {

constexpr qint64 MiB = 1024 * 1024;
constexpr qint64 BodyBytes = 1024 * MiB;
constexpr qsizetype Chunk = 64 * 1024;
constexpr int LoadedRules = 500;
constexpr int Events = 2000;
constexpr int Workers = 8;
constexpr int InspectionsPerWorker = 8;
constexpr double GuiBoundMs = 100;
constexpr qint64 GrowthGoal = 8 * MiB;

const QStringList Literals{"password=",     "Authorization:", "credit_card",  "ssn=",
                           "BEGIN PRIVATE", "api_key",        "secret-token", "session_id=",
                           "X-Forwarded",   "<script>",       "DROP TABLE",   "../../etc",
                           "wp-login",      "base64,",        "eval(atob",    "document.cookie"};
const QStringList Expressions{"tok[0-9]{8}", "[A-Z]{12}", "sess=[a-f0-9]{32}",
                              "card [0-9]{4} [0-9]{4}"};

QJsonObject var(const QString &field)
{
    return {{"var", field}};
}

QJsonObject op(const QString &name, const QJsonValue &first, const QJsonValue &second)
{
    return {{name, QJsonArray{first, second}}};
}

// One RequestBody rule asking everything of the body, and headers-time rules
// that never match, so no batch is posted.
QJsonArray benchRules()
{
    QJsonArray anyOf;
    for (const QString &literal : Literals)
        anyOf.append(op("in", literal, var("request_body")));
    for (const QString &pattern : Expressions)
        anyOf.append(op("regex", var("request_body"), pattern));
    anyOf.append(op("starts_with", var("request_body"), "%PDF-1.7"));
    anyOf.append(op("ends_with", var("request_body"), "--boundary--"));
    QJsonArray rules{ruleObject("body", "RequestBody", "Outbound",
                                {{"conditions", QJsonObject{{"or", anyOf}}}})};
    for (int i = 0; i < LoadedRules; ++i)
        rules.append(ruleObject(QStringLiteral("r%1").arg(i), "Request", "Outbound",
                                {{"conditions", fieldEquals("request_method", "PUT")}}));
    return rules;
}

// Lower-case words and line breaks, in which no literal or expression occurs.
QByteArray textBlock(qint64 bytes)
{
    QRandomGenerator generator(7);
    QByteArray block(bytes, Qt::Uninitialized);
    for (qint64 at = 0; at < bytes; ++at) {
        const quint32 draw = generator.bounded(64);
        block[at] = draw < 52 ? char('a' + draw % 26) : (draw < 63 ? ' ' : '\n');
    }
    return block;
}

qint64 statusKiB(const char *key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(qstrlen(key)).trimmed().split(' ').first().toLongLong();
    }
    return 0;
}

// The peak resident size starts again from the current one.
void resetPeakResident()
{
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    if (clearRefs.open(QIODevice::WriteOnly))
        clearRefs.write("5");
}

double mbPerSecond(qint64 bytes, qint64 nanoseconds)
{
    return (double(bytes) / 1e6) / (double(nanoseconds) / 1e9);
}

std::unique_ptr<RequestResponse> postRecord()
{
    CapturedExchange request;
    request.method = QStringLiteral("POST");
    return capturedRecord(request);
}

bool inspectionFigures(XAPTRuleEngine &engine, const QByteArray &block, const QString &folder)
{
    const auto record = postRecord();
    resetPeakResident();
    const qint64 before = statusKiB("VmRSS:");
    QElapsedTimer timer;
    timer.start();
    engine.beginRequestBodyInspection(1, record.get());
    for (qint64 at = 0; at < BodyBytes; at += Chunk)
        engine.consumeRequestBodyInspection(1, block.constData() + at % block.size(), Chunk);
    const XAPTBodyEvaluationResult result = engine.finishRequestBodyInspection(1, true);
    const qint64 elapsed = timer.nsecsElapsed();
    const qint64 growth = (statusKiB("VmHWM:") - before) * 1024;

    const QString path = QDir(folder).filePath(QStringLiteral("bench_rulebody.body"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        for (qint64 at = 0; at < BodyBytes; at += block.size())
            file.write(block);
    }
    warmPageCache({path});
    QStringList fixed{"-c", "-F"};
    for (const QString &literal : Literals)
        fixed << "-e" << literal;
    QStringList extended{"-c", "-E"};
    for (const QString &pattern : Expressions)
        extended << "-e" << pattern;
    timer.restart();
    runTool("grep", fixed << path);
    const qint64 grepFixed = timer.nsecsElapsed();
    timer.restart();
    runTool("grep", extended << path);
    const qint64 grepExtended = timer.nsecsElapsed();
    QFile::remove(path);

    const double rate = mbPerSecond(BodyBytes, elapsed);
    out() << "1 GiB inspection: " << qRound(rate) << " MB/s, " << result.matches.size()
          << " matches, kept " << result.body.size() << " of " << result.bodySize << " bytes\n"
          << "  grep -c -F: " << qRound(mbPerSecond(BodyBytes, grepFixed)) << " MB/s ("
          << QString::number(double(elapsed) / grepFixed, 'f', 2) << "x its time)\n"
          << "  grep -c -E: " << qRound(mbPerSecond(BodyBytes, grepExtended)) << " MB/s ("
          << QString::number(double(elapsed) / grepExtended, 'f', 2) << "x its time)\n"
          << "  resident growth: " << QString::number(double(growth) / MiB, 'f', 2)
          << " MiB (goal under 8 MiB)\n";
    return growth < GrowthGoal;
}

void evaluationFigures(XAPTRuleEngine &engine)
{
    const auto record = postRecord();
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < Events; ++i)
        engine.evaluateRequest(record.get(), false);
    const double engineRate = Events / (double(timer.nsecsElapsed()) / 1e9);

    const nlohmann::json rule = nlohmann::json::parse(
        QJsonDocument(fieldEquals("request_method", "PUT")).toJson().toStdString());
    const nlohmann::json data = {{"request_method", "POST"}};
    json_logic::JsonLogic *logic = json_logic::JsonLogic::GetInstance();
    bool held = false;
    timer.restart();
    for (int i = 0; i < Events; ++i) {
        for (int r = 0; r < LoadedRules; ++r)
            held = logic->apply(rule, data) == true || held;
    }
    const double bareRate = Events / (double(timer.nsecsElapsed()) / 1e9);
    out() << "evaluateRequest, 500 rules: " << qRound(engineRate) << " events/s\n"
          << "  500 bare applies: " << qRound(bareRate) << " events/s ("
          << QString::number(bareRate / engineRate, 'f', 2) << "x faster)"
          << (held ? " (a condition held)" : "") << "\n";
}

bool lockWaitFigures(XAPTRuleEngine &engine, const QByteArray &block)
{
    std::atomic<int> finished{0};
    std::vector<std::unique_ptr<QThread>> workers;
    for (int w = 0; w < Workers; ++w) {
        workers.emplace_back(QThread::create([&, w] {
            const auto record = postRecord();
            for (int i = 0; i < InspectionsPerWorker; ++i) {
                const quint32 id = quint32(100 + w * InspectionsPerWorker + i);
                engine.beginRequestBodyInspection(id, record.get());
                for (qint64 at = 0; at < MiB; at += Chunk)
                    engine.consumeRequestBodyInspection(id, block.constData() + at, Chunk);
                engine.finishRequestBodyInspection(id, true);
            }
            ++finished;
        }));
        workers.back()->start();
    }
    const auto record = postRecord();
    qint64 longest = 0;
    int evaluations = 0;
    QElapsedTimer timer;
    while (finished < Workers) {
        timer.start();
        engine.evaluateRequest(record.get(), false);
        longest = std::max(longest, timer.nsecsElapsed());
        ++evaluations;
    }
    for (const auto &worker : workers)
        worker->wait();
    const double longestMs = double(longest) / 1e6;
    out() << "longest evaluateRequest of " << evaluations << " beside " << Workers
          << " threads finishing 1 MiB inspections: " << QString::number(longestMs, 'f', 2)
          << " ms (bound " << GuiBoundMs << " ms, "
          << QString::number(longestMs / GuiBoundMs, 'f', 3) << "x)\n";
    return longestMs < GuiBoundMs;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::tempPath();
    if (!hasRoom(folder, BodyBytes / MiB + 64))
        return 1;
    RulesFileFolder rulesFolder;
    const auto engine = loadedRuleEngine(rulesFolder, benchRules());
    if (!engine) {
        out() << "the rules did not load\n";
        return 1;
    }
    const QByteArray block = textBlock(MiB);
    const bool bounded = inspectionFigures(*engine, block, folder);
    evaluationFigures(*engine);
    const bool quick = lockWaitFigures(*engine, block);
    return bounded && quick ? 0 : 1;
}
