// A rule condition of 20 evaluated nodes (and, or, var, in, ==, <) evaluated one
// million times over a rule context holding a 1 MiB string member, and over the
// same context without it.
//   bench_jsonlogic
// Reports evaluations per second of both and their ratio. Exit code 0 when the
// condition holds in every evaluation and the large context keeps at least 0.9
// of the small one's rate: no operation copies the data it is given.

#include "benchtools.h"

#include "jsonlogic/jsonlogic.h"

#include <QElapsedTimer>

#include <string>

namespace {

constexpr int Evaluations = 1000000;
constexpr double TargetRatio = 0.9;
constexpr std::size_t MiB = 1024 * 1024;

// 20 evaluations a pass: each operation, each "var" and each literal once.
const char *const Condition = R"({"and":[
    {"==":[{"var":"request_method"},"GET"]},
    {"<":[{"var":"response_status_code"},400]},
    {"in":["example",{"var":"request_host"}]},
    {"or":[{"==":[{"var":"resource_type"},"script"]},
           {"in":[{"var":"resource_type"},["document","xhr","fetch"]]}]}]})";

nlohmann::json context(bool withBody)
{
    nlohmann::json data = {{"request_method", "GET"},
                           {"response_status_code", 200},
                           {"request_host", "www.example.com"},
                           {"resource_type", "fetch"}};
    if (withBody)
        data["request_body"] = std::string(MiB, 'x');
    return data;
}

struct Run
{
    double perSecond = 0;
    bool allTrue = true;
};

Run evaluate(const nlohmann::json &rule, const nlohmann::json &data)
{
    json_logic::JsonLogic *logic = json_logic::JsonLogic::GetInstance();
    Run run;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < Evaluations; ++i)
        run.allTrue = logic->apply(rule, data) == true && run.allTrue;
    run.perSecond = Evaluations / (double(timer.nsecsElapsed()) / 1e9);
    return run;
}

}

int main()
{
    const nlohmann::json rule = nlohmann::json::parse(Condition);
    const Run small = evaluate(rule, context(false));
    const Run large = evaluate(rule, context(true));
    const double ratio = large.perSecond / small.perSecond;

    out() << "context without the 1 MiB member: " << qRound64(small.perSecond)
          << " evaluations/s\n"
          << "context with the 1 MiB member:    " << qRound64(large.perSecond)
          << " evaluations/s\n"
          << "ratio: " << QString::number(ratio, 'f', 2) << "x (target " << TargetRatio << "x)\n";
    if (!small.allTrue || !large.allTrue) {
        out() << "the condition did not hold in every evaluation\n";
        return 1;
    }
    return ratio >= TargetRatio ? 0 : 1;
}
