#include "jsonlogic/jsonlogic.h"
#include "jsonlogicoutcome.h"
#include "rules/xaptevaluatorlock.h"
#include "rules/xaptextraoperators.h"
#include "rules/xaptruleengine.h"

#include <QList>
#include <QMutexLocker>
#include <QProcess>
#include <QSemaphore>
#include <QThread>
#include <QtTest>

#include <array>
#include <future>
#include <string>
#include <memory>

namespace {

// Set in the child run that sees the first construction of its process.
const char ChildMarker[] = "XAPT_EXTRA_OPERATORS_CHILD";

// Applies the rule as a rule evaluation does: an engine exists, so the
// operators are in, and the evaluator lock is held around the apply.
QString outcomeUnderLock(const nlohmann::json &rule, const nlohmann::json &data)
{
    const XAPTRuleEngine engine;
    const QMutexLocker locker(&evaluatorLock());
    return jsonLogicOutcome(rule, data);
}

// A "regex" of the field "s" with the pattern.
QString regexOutcome(const QByteArray &subject, const QString &pattern)
{
    const nlohmann::json rule = {{"regex", {{{"var", "s"}}, pattern.toStdString()}}};
    const nlohmann::json data = {{"s", subject.toStdString()}};
    return outcomeUnderLock(rule, data);
}

// Adds "lock_probe", which answers "held" when another thread cannot take the
// evaluator lock at that moment, else "free".
void addLockProbe()
{
    json_logic::JsonLogic::GetInstance()->add_operation("lock_probe", [](const nlohmann::json &,
                                                                         const nlohmann::json &) {
        const bool free = std::async(std::launch::async, [] {
                              if (!evaluatorLock().tryLock())
                                  return false;
                              evaluatorLock().unlock();
                              return true;
                          }).get();
        return nlohmann::json(std::string(free ? "free" : "held"));
    });
}

} // namespace

class TestXAPTExtraOperators : public QObject
{
    Q_OBJECT

private slots:
    // First: it needs the first engine constructions of the process.
    void firstConstructionsOnManyThreadsAddTheOperatorsOnce();
    void earlierOperationOfTheSameNameKeptInFreshProcess();
    void earlierOperationOfTheSameNameIsKept();
    void operators_data();
    void operators();
    void patternLengthCountsUtf8Bytes_data();
    void patternLengthCountsUtf8Bytes();
    void subjectIsCutAfterItsFirst65536Bytes_data();
    void subjectIsCutAfterItsFirst65536Bytes();
    void operandsAreEvaluatedUnderTheEvaluatorLock_data();
    void operandsAreEvaluatedUnderTheEvaluatorLock();
};

void TestXAPTExtraOperators::firstConstructionsOnManyThreadsAddTheOperatorsOnce()
{
    QVERIFY2(XAPTExtraOperators::registrationCount() == 0,
             "no engine may be constructed in this process before this test");
    constexpr int threadCount = 16;
    std::promise<void> start;
    const std::shared_future<void> go = start.get_future().share();
    QSemaphore ready;
    // What each construction saw on its return: the operators must be in by then.
    std::array<int, threadCount> seen{};
    QList<QThread *> threads;
    for (int i = 0; i < threadCount; ++i) {
        threads.append(QThread::create([&, i] {
            ready.release();
            go.wait();
            const auto engine = i % 2 ? std::make_unique<XAPTRuleEngine>()
                                      : std::make_unique<XAPTRuleEngine>("/tmp/rules.json");
            seen[i] = XAPTExtraOperators::registrationCount();
        }));
        threads.last()->start();
    }
    ready.acquire(threadCount);
    start.set_value();
    for (QThread *thread : threads) {
        QVERIFY(thread->wait());
        delete thread;
    }
    for (int count : seen)
        QCOMPARE(count, 1);

    XAPTRuleEngine later;
    XAPTRuleEngine another(QStringLiteral("rules.json"));
    QCOMPARE(XAPTExtraOperators::registrationCount(), 1);
}

void TestXAPTExtraOperators::earlierOperationOfTheSameNameKeptInFreshProcess()
{
    if (qEnvironmentVariableIsSet(ChildMarker))
        QSKIP("runs in the parent only");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(ChildMarker), QStringLiteral("1"));
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("earlierOperationOfTheSameNameIsKept")});
    QVERIFY(child.waitForFinished(60000));
    const QByteArray output = child.readAll();
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
             output.constData());
    QVERIFY2(!output.contains("SKIP"), output.constData());
}

void TestXAPTExtraOperators::earlierOperationOfTheSameNameIsKept()
{
    if (!qEnvironmentVariableIsSet(ChildMarker))
        QSKIP("runs in a child run only, before any engine of its process");
    QCOMPARE(XAPTExtraOperators::registrationCount(), 0);
    json_logic::JsonLogic::GetInstance()->add_operation("ends_with", [](const nlohmann::json &,
                                                                        const nlohmann::json &) {
        return nlohmann::json("earlier");
    });
    const XAPTRuleEngine engine;
    QCOMPARE(XAPTExtraOperators::registrationCount(), 1);
    QCOMPARE(jsonLogicOutcome(QByteArray(R"({"ends_with":["ab","b"]})"), "{}"),
             QStringLiteral(R"("earlier")"));
    // The others were added all the same.
    QCOMPARE(jsonLogicOutcome(QByteArray(R"({"starts_with":["ab","a"]})"), "{}"),
             QStringLiteral("true"));
    QCOMPARE(jsonLogicOutcome(QByteArray(R"({"regex":["ab","b$"]})"), "{}"),
             QStringLiteral("true"));
}

void TestXAPTExtraOperators::operators_data()
{
    addJsonLogicColumns();
    const char *url = R"({"request_url":"https://shop.test/v1/api/items?id=7"})";
    // starts_with
    addJsonLogicRow("starts_with scheme", R"({"starts_with":[{"var":"request_url"},"https://"]})",
                    url, "true");
    addJsonLogicRow("starts_with scheme in upper case",
                    R"({"starts_with":[{"var":"request_url"},"HTTPS://"]})", url, "false");
    addJsonLogicRow("starts_with number field", R"({"starts_with":[{"var":"status_code"},"20"]})",
                    R"({"status_code":200})", "false");
    addJsonLogicRow("starts_with number prefix", R"({"starts_with":["200",2]})", "{}", "false");
    addJsonLogicRow("starts_with empty prefix", R"({"starts_with":["abc",""]})", "{}", "true");
    addJsonLogicRow("starts_with empty both", R"({"starts_with":["",""]})", "{}", "true");
    addJsonLogicRow("starts_with itself", R"({"starts_with":["abc","abc"]})", "{}", "true");
    addJsonLogicRow("starts_with longer prefix", R"({"starts_with":["ab","abc"]})", "{}", "false");
    addJsonLogicRow("starts_with untrimmed", R"({"starts_with":[" abc","abc"]})", "{}", "false");
    addJsonLogicRow("starts_with not lower-cased", R"({"starts_with":["Über","über"]})", "{}",
                    "false");
    addJsonLogicRow("starts_with two-byte letter", R"({"starts_with":["éa","é"]})", "{}", "true");
    addJsonLogicRow("starts_with computed operands",
                    R"({"starts_with":[{"cat":["ab","cd"]},{"substr":["xabc",1]}]})", "{}",
                    "true");
    addJsonLogicRow("starts_with one argument", R"({"starts_with":"abc"})", "{}", "false");
    addJsonLogicRow("starts_with no arguments", R"({"starts_with":[]})", "{}", "false");
    addJsonLogicRow("starts_with three arguments", R"({"starts_with":["abc","a","a"]})", "{}",
                    "false");
    addJsonLogicRow("starts_with null operand", R"({"starts_with":[null,"a"]})", "{}", "false");
    addJsonLogicRow("starts_with missing field", R"({"starts_with":[{"var":"request_url"},"a"]})",
                    "{}",
                    "JsonLogicException: [json_logic::JsonLogic::operation_data_var] "
                    "Data object does not contain specified member request_url");
    addJsonLogicRow("starts_with second not evaluated after a number",
                    R"({"starts_with":[5,{"var":"absent"}]})", "{}", "false");
    // ends_with
    addJsonLogicRow("ends_with empty suffix", R"({"ends_with":["any text",""]})", "{}", "true");
    addJsonLogicRow("ends_with suffix", R"({"ends_with":[{"var":"host"},".test"]})",
                    R"({"host":"shop.test"})", "true");
    addJsonLogicRow("ends_with other case", R"({"ends_with":["shop.test","TEST"]})", "{}",
                    "false");
    addJsonLogicRow("ends_with longer suffix", R"({"ends_with":["st","test"]})", "{}", "false");
    addJsonLogicRow("ends_with itself", R"({"ends_with":["test","test"]})", "{}", "true");
    addJsonLogicRow("ends_with two-byte letter", R"({"ends_with":["café","é"]})", "{}", "true");
    addJsonLogicRow("ends_with not the unaccented letter", R"({"ends_with":["café","e"]})", "{}",
                    "false");
    addJsonLogicRow("ends_with number field", R"({"ends_with":[{"var":"n"},"0"]})", R"({"n":200})",
                    "false");
    addJsonLogicRow("ends_with boolean suffix", R"({"ends_with":["true",true]})", "{}", "false");
    addJsonLogicRow("ends_with three arguments", R"({"ends_with":["a","a","a"]})", "{}", "false");
    // regex
    addJsonLogicRow("regex segment anywhere", R"({"regex":[{"var":"request_url"},"/api/"]})", url,
                    "true");
    addJsonLogicRow("regex anchored segment", R"({"regex":[{"var":"request_url"},"^/api/"]})", url,
                    "false");
    addJsonLogicRow("regex anchored scheme", R"({"regex":[{"var":"request_url"},"^https:"]})", url,
                    "true");
    addJsonLogicRow("regex nested repetition", R"({"regex":["aaaa","(a+)+$"]})", "{}", "false");
    addJsonLogicRow("regex nested star", R"({"regex":["aaaa","(a*)*"]})", "{}", "false");
    addJsonLogicRow("regex counted repetition of a group", R"({"regex":["aa","(a+){2}"]})", "{}",
                    "false");
    addJsonLogicRow("regex open count of a group", R"({"regex":["aaa","(a+){2,}"]})", "{}",
                    "false");
    addJsonLogicRow("regex repetition after blanks", R"({"regex":["aa","(a+) +"]})", "{}",
                    "false");
    addJsonLogicRow("regex repeated non-capturing group", R"({"regex":["aa","(?:a+)+"]})", "{}",
                    "false");
    addJsonLogicRow("regex repeated plain group", R"({"regex":["xabab","(ab)+"]})", "{}", "true");
    addJsonLogicRow("regex inner repetition only", R"({"regex":["aab","(a+)b"]})", "{}", "true");
    addJsonLogicRow("regex case-sensitive", R"({"regex":["shop.test","SHOP"]})", "{}", "false");
    addJsonLogicRow("regex inline case option", R"({"regex":["shop.test","(?i)SHOP"]})", "{}",
                    "true");
    addJsonLogicRow("regex dot stops at a line break", R"({"regex":["a\nb","a.b"]})", "{}",
                    "false");
    addJsonLogicRow("regex inline dot-all", R"({"regex":["a\nb","(?s)a.b"]})", "{}", "true");
    addJsonLogicRow("regex word class is Unicode", R"({"regex":["café","^\\w+$"]})", "{}", "true");
    addJsonLogicRow("regex numbered groups do not capture", R"({"regex":["aa","(a)\\1"]})", "{}",
                    "false");
    addJsonLogicRow("regex named groups capture", R"({"regex":["aa","(?<x>a)\\k<x>"]})", "{}",
                    "true");
    addJsonLogicRow("regex unbalanced parenthesis", R"({"regex":["a(b","a(b"]})", "{}", "false");
    addJsonLogicRow("regex empty pattern", R"({"regex":["abc",""]})", "{}", "true");
    addJsonLogicRow("regex number subject", R"({"regex":[{"var":"n"},"1"]})", R"({"n":1})",
                    "false");
    addJsonLogicRow("regex number pattern", R"({"regex":["1",1]})", "{}", "false");
    addJsonLogicRow("regex three arguments", R"({"regex":["abc","b","c"]})", "{}", "false");
    addJsonLogicRow("regex one argument", R"({"regex":"abc"})", "{}", "false");
    addJsonLogicRow("regex inside a condition",
                    R"({"and":[{"regex":[{"var":"request_url"},"items\\?id=\\d+$"]},)"
                    R"({"starts_with":[{"var":"request_url"},"https"]}]})",
                    url, "true");
}

void TestXAPTExtraOperators::operators()
{
    QFETCH(QByteArray, rule);
    QFETCH(QByteArray, data);
    QFETCH(QString, expected);

    QCOMPARE(outcomeUnderLock(parseJson(rule), parseJson(data)), expected);
}

void TestXAPTExtraOperators::patternLengthCountsUtf8Bytes_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("expected");

    const auto repeated = [](const char *character, int count) {
        return QString::fromUtf8(character).repeated(count);
    };
    QTest::newRow("1,024 ASCII") << repeated("a", 1024) << "true";
    QTest::newRow("1,025 ASCII") << repeated("a", 1025) << "false";
    QTest::newRow("512 two-byte, 1,024 bytes") << repeated("é", 512) << "true";
    QTest::newRow("513 two-byte, 1,026 bytes") << repeated("é", 513) << "false";
    QTest::newRow("600 two-byte, 1,200 bytes") << repeated("é", 600) << "false";
    QTest::newRow("341 three-byte, 1,023 bytes") << repeated("€", 341) << "true";
    QTest::newRow("342 three-byte, 1,026 bytes") << repeated("€", 342) << "false";
    QTest::newRow("256 four-byte, 1,024 bytes") << repeated("😀", 256) << "true";
}

void TestXAPTExtraOperators::patternLengthCountsUtf8Bytes()
{
    QFETCH(QString, pattern);
    QFETCH(QString, expected);

    // The subject is the pattern's own text, which the pattern matches.
    QCOMPARE(regexOutcome(pattern.toUtf8(), pattern), expected);
}

void TestXAPTExtraOperators::subjectIsCutAfterItsFirst65536Bytes_data()
{
    QTest::addColumn<QByteArray>("subject");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("expected");

    const auto as = [](int count) { return QByteArray(count, 'a'); };
    // One replacement character for the cut character, after the whole "a" run.
    const QString oneReplacement = QStringLiteral("^a+\\x{FFFD}$");
    QTest::newRow("match in the last byte") << as(65535) + "Z"
                                            << "Z"
                                            << "true";
    QTest::newRow("match just after the cut") << as(65536) + "Z"
                                              << "Z"
                                              << "false";
    QTest::newRow("match across the cut") << as(65535) + "ZZ"
                                          << "ZZ"
                                          << "false";
    QTest::newRow("match far beyond") << as(70000) + "Z"
                                      << "Z"
                                      << "false";
    QTest::newRow("nothing after the cut is seen") << as(65536) + "b"
                                                   << "^a+$"
                                                   << "true";
    QTest::newRow("whole two-byte character at the end") << as(65534) + "é"
                                                         << "aé$"
                                                         << "true";
    QTest::newRow("two-byte character cut") << as(65535) + "é" << oneReplacement << "true";
    QTest::newRow("cut two-byte character is gone") << as(65535) + "é"
                                                    << "é"
                                                    << "false";
    QTest::newRow("three-byte character cut after one")
        << as(65535) + "€" << oneReplacement << "true";
    QTest::newRow("three-byte character cut after two")
        << as(65534) + "€" << oneReplacement << "true";
    QTest::newRow("four-byte character cut after three")
        << as(65533) + "😀" << oneReplacement << "true";
    QTest::newRow("short subject kept whole") << QByteArray("é€😀") << "^é€😀$"
                                              << "true";
}

void TestXAPTExtraOperators::subjectIsCutAfterItsFirst65536Bytes()
{
    QFETCH(QByteArray, subject);
    QFETCH(QString, pattern);
    QFETCH(QString, expected);

    QCOMPARE(regexOutcome(subject, pattern), expected);
}

void TestXAPTExtraOperators::operandsAreEvaluatedUnderTheEvaluatorLock_data()
{
    addJsonLogicColumns();
    // The probe's own answer outside any operator: the lock is free.
    addJsonLogicRow("probe alone", R"({"lock_probe":[]})", "{}", R"("free")");
    addJsonLogicRow("starts_with text", R"({"starts_with":[{"lock_probe":[]},"held"]})", "{}",
                    "true");
    addJsonLogicRow("starts_with prefix", R"({"starts_with":["held",{"lock_probe":[]}]})", "{}",
                    "true");
    addJsonLogicRow("ends_with text", R"({"ends_with":[{"lock_probe":[]},"held"]})", "{}", "true");
    addJsonLogicRow("ends_with suffix", R"({"ends_with":["held",{"lock_probe":[]}]})", "{}",
                    "true");
    addJsonLogicRow("regex subject", R"({"regex":[{"lock_probe":[]},"^held$"]})", "{}", "true");
    addJsonLogicRow("regex pattern", R"({"regex":["held",{"lock_probe":[]}]})", "{}", "true");
}

void TestXAPTExtraOperators::operandsAreEvaluatedUnderTheEvaluatorLock()
{
    const XAPTRuleEngine engine;
    addLockProbe();
    // Not held here: what the probe sees is the operators' own locking.
    compareJsonLogicRow();
}

QTEST_GUILESS_MAIN(TestXAPTExtraOperators)
#include "tst_xaptextraoperators.moc"
