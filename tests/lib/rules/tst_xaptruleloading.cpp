#include "rules/xaptcompiledconditions.h"
#include "rules/xaptrulebodypreview.h"
#include "rules/xaptruleengine.h"
#include "rules/xaptrulesnapshot.h"
#include "foundation/filesystemutil.h"
#include "foundation/systemvars.h"
#include "logcapture.h"
#include "metaobjectlisting.h"
#include "ruleenginesignals.h"
#include "rulesfilefolder.h"

#include <QDir>
#include <QJsonDocument>
#include <QProcess>
#include <QSignalSpy>
#include <QtTest>

#include <exception>
#include <optional>

namespace {

const char ChildMarker[] = "TST_XAPTRULELOADING_CHILD";
const char ExpectedPreviewVariable[] = "TST_XAPTRULELOADING_PREVIEW";
const char PreviewVariable[] = "XAPT_RULE_BODY_PREVIEW_BYTES";
const char MaxBodyVariable[] = "XAPT_RULE_MAX_BODY_BYTES";

const QStringList SuccessSignals{QStringLiteral("rulesChanged"),
                                 QStringLiteral("lastMatchedRuleChanged"),
                                 QStringLiteral("loadStateChanged")};

// Opens the store so that a test sees the compiled conditions a load left.
class StoreEngine : public XAPTRuleEngine
{
public:
    using XAPTRuleEngine::snapshot;
    using XAPTRuleEngine::XAPTRuleEngine;
};

// A rules file whose "rules" array holds the given elements.
QByteArray document(const QByteArray &rules)
{
    return "{\"rules\":[" + rules + "]}";
}

// A rule that loads, with what the row adds to it.
QByteArray requestRule(const QByteArray &id, const QByteArray &extra = {})
{
    const QByteArray more = extra.isEmpty() ? QByteArray() : "," + extra;
    return "{\"id\":\"" + id
           + "\",\"scope\":\"Request\",\"direction\":\"Outbound\",\"actions\":[\"Block\"]" + more
           + "}";
}

// A Request rule of id "a" with only the given actions.
QByteArray ruleWithActions(const QByteArray &actions)
{
    return document(R"({"id":"a","scope":"Request","direction":"Outbound","actions":[)" + actions
                    + "]}");
}

QString parserText(const QByteArray &text)
{
    QJsonParseError error;
    QJsonDocument::fromJson(text, &error);
    return error.errorString();
}

// Why the evaluator's parser refuses the text, which the platform's parser took.
QString evaluatorRefusal(const QByteArray &text)
{
    try {
        const nlohmann::json parsed = nlohmann::json::parse(text.toStdString());
        Q_UNUSED(parsed)
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    }
    return QStringLiteral("accepted");
}

QString folderOpenText()
{
    QFile folder(QDir::tempPath());
    folder.open(QIODevice::ReadOnly);
    return folder.errorString();
}

std::optional<QString> environmentText(const char *name)
{
    if (!qEnvironmentVariableIsSet(name))
        return std::nullopt;
    return qEnvironmentVariable(name);
}

QStringList idsOf(const QList<XAPTRuleDefinition> &rules)
{
    QStringList ids;
    for (const XAPTRuleDefinition &rule : rules)
        ids.append(rule.id);
    return ids;
}

} // namespace

Q_DECLARE_METATYPE(std::optional<QString>)

class TestXaptRuleLoading : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void publishedInterface();
    void rejection_data();
    void rejection();
    void rejectedFileKeepsRules();
    void missingFile();
    void acceptedDocument_data();
    void acceptedDocument();
    void ruleDefaults();
    void readValues_data();
    void readValues();
    void actionEntries_data();
    void actionEntries();
    void cooldownInheritance_data();
    void cooldownInheritance();
    void cooldownLimits_data();
    void cooldownLimits();
    void actionOptions_data();
    void actionOptions();
    void priorityOrder();
    void compiledConditions();
    void defaultPath();

    void previewLimit_data();
    void previewLimit();
    void previewLimitOfProcess();
    void previewLimitInChild_data();
    void previewLimitInChild();

private:
    // Loads the text as the rules file; the message of a refusal, or empty.
    QString loadMessage(const QByteArray &text);

    std::unique_ptr<RulesFileFolder> m_folder;
};

void TestXaptRuleLoading::init()
{
    m_folder = std::make_unique<RulesFileFolder>();
    QVERIFY(m_folder->isValid());
}

QString TestXaptRuleLoading::loadMessage(const QByteArray &text)
{
    if (!m_folder->write(text))
        return QStringLiteral("not written");
    XAPTRuleEngine engine(m_folder->path());
    engine.load();
    const QString error = engine.lastLoadError();
    const QString prefix = m_folder->path() + QStringLiteral(": ");
    return error.startsWith(prefix) ? error.mid(prefix.size()) : error;
}

void TestXaptRuleLoading::publishedInterface()
{
    const QMetaObject &meta = XAPTRuleEngine::staticMetaObject;
    QCOMPARE(ownMethodSignatures(meta),
             QStringList({"rulesChanged()", "lastMatchedRuleChanged()", "loadStateChanged()",
                          "loadFailed(QString)", "load()", "setRuleRuntimeEnabled(QString,bool)",
                          "clearRuleRuntimeOverrides()", "lastMatchedRuleBatch()",
                          "matchedRuleBatchesSince(qulonglong)"}));
    QCOMPARE(ownPropertyNames(meta), QStringList({"rulesFilePath", "ruleCount", "ruleRows",
                                                  "lastMatchedRule", "lastLoadError"}));
    QStringList notifiers;
    for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i) {
        const QMetaProperty property = meta.property(i);
        QVERIFY(!property.isWritable());
        notifiers << (property.isConstant() ? QStringLiteral("constant")
                                            : QString::fromLatin1(property.notifySignal().name()));
    }
    QCOMPARE(notifiers, QStringList({"constant", "rulesChanged", "rulesChanged",
                                     "lastMatchedRuleChanged", "loadStateChanged"}));
}

void TestXaptRuleLoading::rejection_data()
{
    QTest::addColumn<bool>("folder");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("message");

    QTest::newRow("a folder at the path")
        << true << QByteArray() << QStringLiteral("could not be opened: ") + folderOpenText();
    QTest::newRow("broken JSON") << false << QByteArray("{\"rules\":[")
                                 << QStringLiteral("invalid JSON: ") + parserText("{\"rules\":[");
    QTest::newRow("root array") << false << QByteArray("[]")
                                << QStringLiteral("invalid JSON: ") + parserText("{}");
    QTest::newRow("condition the evaluator refuses")
        << false
        << document(requestRule("a", R"("conditions":{"==":[{"var":"request_url"},"\ud800"]})"))
        << QStringLiteral("invalid JSON: ")
               + evaluatorRefusal(R"({"==":[{"var":"request_url"},"\ud800"]})");
    QTest::newRow("no rules") << false << QByteArray("{}")
                              << QStringLiteral("root property 'rules' must be an array");
    QTest::newRow("rules an object") << false << QByteArray(R"({"rules":{}})")
                                     << QStringLiteral("root property 'rules' must be an array");
    QTest::newRow("version 2 without rules")
        << false << QByteArray(R"({"version":2})")
        << QStringLiteral("root property 'rules' must be an array");
    QTest::newRow("version text 1") << false << QByteArray(R"({"version":"1","rules":[]})")
                                    << QStringLiteral("unsupported rules format version");
    QTest::newRow("version 2") << false << QByteArray(R"({"version":2,"rules":[]})")
                               << QStringLiteral("unsupported rules format version");
    QTest::newRow("version 1.5") << false << QByteArray(R"({"version":1.5,"rules":[]})")
                                 << QStringLiteral("unsupported rules format version");
    QTest::newRow("element not an object") << false << document(requestRule("a") + ",5")
                                           << QStringLiteral("rule 2 must be an object");
    QTest::newRow("blank id") << false
                              << document(R"({"id":"  ","scope":"Request","direction":"Outbound",)"
                                          R"("actions":["Block"]})")
                              << QStringLiteral("rule 1 has an empty id");
    QTest::newRow("id a number") << false
                                 << document(R"({"id":7,"scope":"Request","direction":"Outbound",)"
                                             R"("actions":["Block"]})")
                                 << QStringLiteral("rule 1 has an empty id");
    QTest::newRow("duplicate after trimming")
        << false << document(requestRule(" a ") + "," + requestRule("a"))
        << QStringLiteral("duplicate rule id 'a'");
    QTest::newRow("unknown scope")
        << false << document(R"({"id":"a","scope":"Teleport","actions":["Log"]})")
        << QStringLiteral("rule 'a' uses an unsupported scope 'Teleport'");
    QTest::newRow("scope outside the catalogue")
        << false << document(R"({"id":"a","scope":"js_execution","actions":["Log"]})")
        << QStringLiteral("rule 'a' uses an unsupported scope 'js_execution'");
    QTest::newRow("no scope") << false << document(R"({"id":"a","actions":["Log"]})")
                              << QStringLiteral("rule 'a' uses an unsupported scope ''");
    QTest::newRow("no direction for Request")
        << false << document(R"({"id":"a","scope":"Request","actions":["Block"]})")
        << QStringLiteral("rule 'a' has invalid direction '' for scope 'Request'");
    QTest::newRow("outbound response")
        << false
        << document(R"({"id":"a","scope":"response","direction":"Outbound","actions":["Log"]})")
        << QStringLiteral("rule 'a' has invalid direction 'Outbound' for scope 'Response'");
    QTest::newRow("null conditions") << false << document(requestRule("a", R"("conditions":null)"))
                                     << QStringLiteral("rule 'a' conditions must be an object");
    QTest::newRow("array conditions") << false << document(requestRule("a", R"("conditions":[])"))
                                      << QStringLiteral("rule 'a' conditions must be an object");
    QTest::newRow("rule cooldown negative")
        << false << document(requestRule("a", R"("cooldown_seconds":-1)"))
        << QStringLiteral("rule 'a' cooldown_seconds must be a non-negative integer");
    QTest::newRow("empty actions beside an action")
        << false
        << document(
               R"({"id":"a","scope":"Request","direction":"Outbound","actions":[],"action":"Block"})")
        << QStringLiteral("rule 'a' has no actions");
    QTest::newRow("actions a string")
        << false
        << document(R"({"id":"a","scope":"Request","direction":"Outbound","actions":"Block"})")
        << QStringLiteral("rule 'a' has no actions");
    QTest::newRow("no actions") << false
                                << document(
                                       R"({"id":"a","scope":"Request","direction":"Outbound"})")
                                << QStringLiteral("rule 'a' has no actions");
    QTest::newRow("number among actions")
        << false << ruleWithActions(R"("Block",5)")
        << QStringLiteral("rule 'a' has an unknown action at position 2");
    QTest::newRow("unknown type") << false << ruleWithActions(R"({"type":"Teleport"})")
                                  << QStringLiteral(
                                         "rule 'a' has an unknown action at position 1");
    QTest::newRow("block on a click")
        << false
        << document(R"({"id":"a","scope":"Click","direction":"Both","actions":["Block"]})")
        << QStringLiteral("rule 'a' action 'Block' is not supported for scope 'Click'");
    QTest::newRow("redirect on a method condition")
        << false
        << document(R"({"id":"a","scope":"Request","direction":"Outbound",)"
                    R"("conditions":{"==":[{"var":"request_method"},"GET"]},)"
                    R"("actions":[{"type":"RedirectToUrl","url":"https://e.test/"}]})")
        << QStringLiteral(
               "rule 'a' action 'RedirectToUrl' is not supported by all of its condition properties");
    QTest::newRow("cooldown on block")
        << false << ruleWithActions(R"({"type":"Block","cooldown_seconds":0})")
        << QStringLiteral("rule 'a' action 'Block' does not support cooldown_seconds");
    QTest::newRow("action cooldown a text")
        << false << ruleWithActions(R"({"type":"Log","cooldown_seconds":"5"})")
        << QStringLiteral("rule 'a' action 'Log' cooldown_seconds must be a non-negative integer");
    QTest::newRow("redirect to a path")
        << false << ruleWithActions(R"({"type":"RedirectToUrl","url":"/elsewhere"})")
        << QStringLiteral("rule 'a' RedirectToUrl action requires an absolute target URL");
    QTest::newRow("screenshot format")
        << false << ruleWithActions(R"({"type":"TakeScreenshot","format":" GIF "})")
        << QStringLiteral("rule 'a' TakeScreenshot action has unsupported format 'gif'");
    QTest::newRow("log level") << false << ruleWithActions(R"({"type":"Log","level":""})")
                               << QStringLiteral("rule 'a' Log action has unsupported level ''");
    QTest::newRow("alert severity")
        << false << ruleWithActions(R"({"type":"Alert","severity":"Urgent"})")
        << QStringLiteral("rule 'a' Alert action has unsupported severity 'urgent'");
    QTest::newRow("event without name")
        << false << ruleWithActions(R"({"type":"CreateEvent","name":"  "})")
        << QStringLiteral("rule 'a' CreateEvent action requires a name");
    QTest::newRow("event severity")
        << false << ruleWithActions(R"({"type":"CreateEvent","name":"seen","severity":"none"})")
        << QStringLiteral("rule 'a' CreateEvent action has unsupported severity 'none'");
    QTest::newRow("translate options")
        << false << ruleWithActions(R"({"type":"TranslateBeforeUpload","mode":"fuzzy"})")
        << QStringLiteral(
               "rule 'a' action 'TranslateBeforeUpload' is invalid: mode must be exact or "
               "regex");
}

void TestXaptRuleLoading::rejection()
{
    QFETCH(bool, folder);
    QFETCH(QByteArray, text);
    QFETCH(QString, message);
    const QString path = m_folder->path();
    if (folder)
        QVERIFY(QDir().mkdir(path));
    else
        QVERIFY(m_folder->write(text));
    XAPTRuleEngine engine(path);
    RuleEngineSignals order(&engine);
    QSignalSpy failed(&engine, &XAPTRuleEngine::loadFailed);
    const QString expected = path + QStringLiteral(": ") + message;
    const LogCapture log;
    QTest::ignoreMessage(QtCriticalMsg, qPrintable("XAPT rules file rejected: " + expected));

    QVERIFY(!engine.load());

    QCOMPARE(engine.lastLoadError(), expected);
    QVERIFY(engine.hasLoadError());
    QCOMPARE(engine.property("lastLoadError").toString(), expected);
    QCOMPARE(order.names(), QStringList({QStringLiteral("loadStateChanged"),
                                         QStringLiteral("loadFailed=") + expected}));
    QCOMPARE(failed.size(), 1);
    QCOMPARE(failed.at(0).at(0).toString(), expected);
    QCOMPARE(log.messages(), QStringList{"XAPT rules file rejected: " + expected});
    QCOMPARE(engine.ruleCount(), 0);
}

void TestXaptRuleLoading::rejectedFileKeepsRules()
{
    QByteArray five;
    for (const char *id : {"r1", "r2", "r3", "r4", "r5"})
        five += (five.isEmpty() ? "" : ",") + requestRule(id);
    QVERIFY(m_folder->write(document(five)));
    XAPTRuleEngine engine(m_folder->path());
    QTest::ignoreMessage(QtInfoMsg, QRegularExpression(QStringLiteral("^XAPT rules file loaded")));
    QVERIFY(engine.load());
    QVERIFY(engine.setRuleRuntimeEnabled(QStringLiteral("r2"), false));
    const QVariantList rows = engine.ruleRows();

    QVERIFY(m_folder->write(
        document(requestRule("r1") + "," + requestRule("r2")
                 + R"(,{"scope":"Request","direction":"Outbound","actions":["Block"]})")));
    RuleEngineSignals order(&engine);
    const QString expected = m_folder->path() + QStringLiteral(": rule 3 has an empty id");
    QTest::ignoreMessage(QtCriticalMsg, qPrintable("XAPT rules file rejected: " + expected));
    QVERIFY(!engine.load());

    QCOMPARE(engine.lastLoadError(), expected);
    QCOMPARE(engine.ruleCount(), 5);
    QCOMPARE(engine.ruleRows(), rows);
    QCOMPARE(idsOf(engine.rulesForScope(XAPTRuleScope::Request)),
             QStringList({"r1", "r2", "r3", "r4", "r5"}));
    QCOMPARE(engine.ruleRows().at(1).toMap().value("overridden"), QVariant(true));
    QCOMPARE(order.names(), QStringList({QStringLiteral("loadStateChanged"),
                                         QStringLiteral("loadFailed=") + expected}));

    // The next accepted file clears the error and the override.
    QVERIFY(m_folder->write(document(requestRule("r2"))));
    order.clear();
    QTest::ignoreMessage(QtInfoMsg, QRegularExpression(QStringLiteral("^XAPT rules file loaded")));
    QVERIFY(engine.load());
    QVERIFY(!engine.hasLoadError());
    QCOMPARE(engine.lastLoadError(), QString());
    QCOMPARE(engine.ruleRows().at(0).toMap().value("overridden"), QVariant(false));
    QCOMPARE(order.names(), SuccessSignals);
}

void TestXaptRuleLoading::missingFile()
{
    XAPTRuleEngine engine(m_folder->path());
    QVERIFY(m_folder->write(document(requestRule("a") + "," + requestRule("b"))));
    const LogCapture loaded;
    QTest::ignoreMessage(QtInfoMsg,
                         qPrintable("XAPT rules file loaded: 2 rules from " + m_folder->path()));
    QVERIFY(engine.load());
    QCOMPARE(loaded.messages(),
             QStringList{"XAPT rules file loaded: 2 rules from " + m_folder->path()});
    QVERIFY(engine.setRuleRuntimeEnabled(QStringLiteral("a"), false));
    QVERIFY(m_folder->write("{"));
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("^XAPT rules file")));
    QVERIFY(!engine.load());
    QVERIFY(QFile::remove(m_folder->path()));

    RuleEngineSignals order(&engine);
    const LogCapture log;
    const QString line =
        QStringLiteral("XAPT rules file not found; starting without local rules: ")
        + m_folder->path();
    QTest::ignoreMessage(QtInfoMsg, qPrintable(line));
    QVERIFY(engine.load());

    QCOMPARE(engine.ruleCount(), 0);
    QCOMPARE(engine.property("ruleCount").toInt(), 0);
    QCOMPARE(engine.ruleRows(), QVariantList());
    QCOMPARE(engine.lastLoadError(), QString());
    QVERIFY(!engine.hasLoadError());
    QCOMPARE(order.names(), SuccessSignals);
    QCOMPARE(log.messages(), QStringList{line});
    QVERIFY(!QFile::exists(m_folder->path()));
}

void TestXaptRuleLoading::acceptedDocument_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QStringList>("ids");

    QTest::newRow("empty rules") << QByteArray(R"({"rules":[]})") << QStringList();
    QTest::newRow("version 1.0") << QByteArray(R"({"version":1.0,"rules":[]})") << QStringList();
    QTest::newRow("version 1 and other keys")
        << QByteArray(R"({"version":1,"generated_at":"2026-01-01T00:00:00Z","rules":[)"
                      + requestRule("a") + "]}")
        << QStringList{"a"};
    QTest::newRow("ids differing in case")
        << document(requestRule("a") + "," + requestRule("A")) << QStringList{"a", "A"};
    QTest::newRow("id trimmed") << document(requestRule("  spaced ")) << QStringList{"spaced"};
    QTest::newRow("lenient names") << document(
        R"({"id":"h","scope":"request-header","direction":" OUTBOUND ","actions":["block"]})")
                                   << QStringList{"h"};
    QTest::newRow("both-only scope")
        << document(R"({"id":"c","scope":"Click","direction":"Both","actions":["Alert"]})")
        << QStringList{"c"};
}

void TestXaptRuleLoading::acceptedDocument()
{
    QFETCH(QByteArray, text);
    QFETCH(QStringList, ids);
    QVERIFY(m_folder->write(text));
    XAPTRuleEngine engine(m_folder->path());
    RuleEngineSignals order(&engine);
    const LogCapture log;
    const QString line = QStringLiteral("XAPT rules file loaded: %1 rules from %2")
                             .arg(ids.size())
                             .arg(m_folder->path());
    QTest::ignoreMessage(QtInfoMsg, qPrintable(line));

    QVERIFY(engine.load());

    QCOMPARE(engine.ruleCount(), ids.size());
    QStringList rowIds;
    for (const QVariant &row : engine.ruleRows())
        rowIds.append(row.toMap().value("id").toString());
    QCOMPARE(rowIds, ids);
    QCOMPARE(order.names(), SuccessSignals);
    QCOMPARE(log.messages(), QStringList{line});
    QCOMPARE(engine.lastLoadError(), QString());
}

void TestXaptRuleLoading::ruleDefaults()
{
    const QByteArray rule =
        R"({"id":" a ","scope":"Request","direction":"Outbound","actions":["Block"],"x-note":1})";
    QVERIFY(m_folder->write(document(requestRule("first") + "," + rule)));
    XAPTRuleEngine engine(m_folder->path());
    QTest::ignoreMessage(QtInfoMsg, QRegularExpression(QStringLiteral("^XAPT rules file loaded")));
    QVERIFY(engine.load());
    const QList<XAPTRuleDefinition> rules = engine.rulesForScope(XAPTRuleScope::Request);
    QCOMPARE(rules.size(), 2);
    const XAPTRuleDefinition &read = rules.at(1);
    QCOMPARE(read.id, QStringLiteral("a"));
    QCOMPARE(read.name, QString());
    QCOMPARE(read.enabled, true);
    QCOMPARE(read.priority, 100);
    QCOMPARE(read.sourceIndex, 1);
    QCOMPARE(read.scope, XAPTRuleScope::Request);
    QCOMPARE(read.direction, XAPTRuleDirection::Outbound);
    QCOMPARE(read.domain, QStringLiteral("*"));
    QCOMPARE(read.url, QStringLiteral("*"));
    QCOMPARE(read.conditions, QJsonObject());
    QCOMPARE(read.event, QJsonObject());
    QCOMPARE(read.transform, QJsonObject());
    QCOMPARE(read.mapping, QJsonArray());
    // The whole object as written, the untrimmed id and unknown keys included.
    QCOMPARE(read.source, QJsonDocument::fromJson(rule).object());
    QCOMPARE(read.actions.size(), 1);
    QCOMPARE(read.actions.at(0).type, XAPTRuleActionType::Block);
    QCOMPARE(read.actions.at(0).options, QJsonObject());
    QVERIFY(engine.rulesForScope(XAPTRuleScope::Response).isEmpty());
}

void TestXaptRuleLoading::readValues_data()
{
    QTest::addColumn<QByteArray>("extra");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<int>("priority");
    QTest::addColumn<QString>("domain");
    QTest::addColumn<QJsonObject>("event");

    const QJsonObject none;
    QTest::newRow("set") << QByteArray(R"("enabled":false,"priority":-7,"domain":"e.test")")
                         << false << -7 << "e.test" << none;
    QTest::newRow("enabled a text")
        << QByteArray(R"("enabled":"no")") << true << 100 << "*" << none;
    QTest::newRow("enabled zero") << QByteArray(R"("enabled":0)") << true << 100 << "*" << none;
    QTest::newRow("priority fraction")
        << QByteArray(R"("priority":1.5)") << true << 100 << "*" << none;
    QTest::newRow("priority beyond int")
        << QByteArray(R"("priority":2147483648)") << true << 100 << "*" << none;
    QTest::newRow("priority a text")
        << QByteArray(R"("priority":"5")") << true << 100 << "*" << none;
    QTest::newRow("priority at the int edge")
        << QByteArray(R"("priority":-2147483648)") << true << -2147483647 - 1 << "*" << none;
    QTest::newRow("domain a number") << QByteArray(R"("domain":5)") << true << 100 << "*" << none;
    QTest::newRow("event object") << QByteArray(R"("event":{"name":"x"})") << true << 100 << "*"
                                  << QJsonObject{{"name", "x"}};
    QTest::newRow("event a text") << QByteArray(R"("event":"x")") << true << 100 << "*" << none;
}

void TestXaptRuleLoading::readValues()
{
    QFETCH(QByteArray, extra);
    QFETCH(bool, enabled);
    QFETCH(int, priority);
    QFETCH(QString, domain);
    QFETCH(QJsonObject, event);
    QVERIFY(m_folder->write(document(requestRule("a", extra))));
    XAPTRuleEngine engine(m_folder->path());
    QTest::ignoreMessage(QtInfoMsg, QRegularExpression(QStringLiteral("^XAPT rules file loaded")));
    QVERIFY(engine.load());
    const XAPTRuleDefinition read = engine.rulesForScope(XAPTRuleScope::Request).value(0);
    QCOMPARE(read.enabled, enabled);
    QCOMPARE(read.priority, priority);
    QCOMPARE(read.domain, domain);
    QCOMPARE(read.event, event);
}

void TestXaptRuleLoading::actionEntries_data()
{
    QTest::addColumn<QByteArray>("actions");
    QTest::addColumn<QList<int>>("types");
    QTest::addColumn<QJsonObject>("lastOptions");

    QTest::newRow("bare name and object")
        << QByteArray(R"("actions":["Block",{"type":"Log","level":"debug"}])")
        << QList<int>{int(XAPTRuleActionType::Block), int(XAPTRuleActionType::Log)}
        << QJsonObject{{"level", "debug"}};
    QTest::newRow("lenient type names")
        << QByteArray(R"("actions":["take-screenshot",{"type":" redirect_to_url ","url":"x:y"}])")
        << QList<int>{int(XAPTRuleActionType::TakeScreenshot),
                      int(XAPTRuleActionType::RedirectToUrl)}
        << QJsonObject{{"url", "x:y"}};
    QTest::newRow("single action object")
        << QByteArray(R"("action":{"type":"Alert","severity":"high"})")
        << QList<int>{int(XAPTRuleActionType::Alert)} << QJsonObject{{"severity", "high"}};
    QTest::newRow("single bare action")
        << QByteArray(R"("action":"Log")") << QList<int>{int(XAPTRuleActionType::Log)}
        << QJsonObject();
    QTest::newRow("actions before action")
        << QByteArray(R"("actions":["Log"],"action":"Block")")
        << QList<int>{int(XAPTRuleActionType::Log)} << QJsonObject();
}

void TestXaptRuleLoading::actionEntries()
{
    QFETCH(QByteArray, actions);
    QFETCH(QList<int>, types);
    QFETCH(QJsonObject, lastOptions);
    QVERIFY(m_folder->write(document(R"({"id":"a","scope":"Request","direction":"Outbound",)"
                                     + actions + "}")));
    XAPTRuleEngine engine(m_folder->path());
    QTest::ignoreMessage(QtInfoMsg, QRegularExpression(QStringLiteral("^XAPT rules file loaded")));
    QVERIFY2(engine.load(), qPrintable(engine.lastLoadError()));
    const QList<XAPTRuleAction> read =
        engine.rulesForScope(XAPTRuleScope::Request).value(0).actions;
    QList<int> readTypes;
    for (const XAPTRuleAction &action : read)
        readTypes.append(int(action.type));
    QCOMPARE(readTypes, types);
    QCOMPARE(read.last().options, lastOptions);
}

void TestXaptRuleLoading::cooldownInheritance_data()
{
    QTest::addColumn<QByteArray>("rule");
    // Per action: its cooldownSeconds and its options' "cooldown_seconds" (-1 for none).
    QTest::addColumn<QList<int>>("cooldowns");
    QTest::addColumn<QList<int>>("optionCooldowns");

    QTest::newRow("log inherits, block does not")
        << QByteArray(R"("cooldown_seconds":30,"actions":[{"type":"Log"},"Block"])")
        << QList<int>{30, 0} << QList<int>{30, -1};
    QTest::newRow("own value kept")
        << QByteArray(R"("cooldown_seconds":30,"actions":[{"type":"Alert","cooldown_seconds":5}])")
        << QList<int>{5} << QList<int>{5};
    QTest::newRow("own zero kept")
        << QByteArray(R"("cooldown_seconds":30,"actions":[{"type":"Alert","cooldown_seconds":0}])")
        << QList<int>{0} << QList<int>{0};
    QTest::newRow("bare names inherit")
        << QByteArray(R"("cooldown_seconds":7,"actions":["TakeScreenshot","Log"])")
        << QList<int>{7, 7} << QList<int>{7, 7};
    QTest::newRow("event inherits")
        << QByteArray(R"("cooldown_seconds":9,"actions":[{"type":"CreateEvent","name":"n"}])")
        << QList<int>{9} << QList<int>{9};
    QTest::newRow("single action inherits")
        << QByteArray(R"("cooldown_seconds":4,"action":{"type":"Log"})") << QList<int>{4}
        << QList<int>{4};
    QTest::newRow("rule zero gives nothing")
        << QByteArray(R"("cooldown_seconds":0,"actions":["Log"])") << QList<int>{0}
        << QList<int>{-1};
    QTest::newRow("no rule cooldown")
        << QByteArray(R"("actions":[{"type":"Log"}])") << QList<int>{0} << QList<int>{-1};
}

void TestXaptRuleLoading::cooldownInheritance()
{
    QFETCH(QByteArray, rule);
    QFETCH(QList<int>, cooldowns);
    QFETCH(QList<int>, optionCooldowns);
    QVERIFY(m_folder->write(document(R"({"id":"a","scope":"Request","direction":"Outbound",)"
                                     + rule + "}")));
    XAPTRuleEngine engine(m_folder->path());
    QTest::ignoreMessage(QtInfoMsg, QRegularExpression(QStringLiteral("^XAPT rules file loaded")));
    QVERIFY2(engine.load(), qPrintable(engine.lastLoadError()));
    QList<int> read;
    QList<int> readOptions;
    for (const XAPTRuleAction &action :
         engine.rulesForScope(XAPTRuleScope::Request).value(0).actions) {
        read.append(action.cooldownSeconds);
        const QJsonValue option = action.options.value("cooldown_seconds");
        QVERIFY(option.isUndefined() || option.isDouble());
        readOptions.append(option.toInt(-1));
    }
    QCOMPARE(read, cooldowns);
    QCOMPARE(readOptions, optionCooldowns);
}

void TestXaptRuleLoading::cooldownLimits_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<bool>("accepted");

    QTest::newRow("0") << QByteArray("0") << true;
    QTest::newRow("2147483647") << QByteArray("2147483647") << true;
    QTest::newRow("30.0") << QByteArray("30.0") << true;
    QTest::newRow("-1") << QByteArray("-1") << false;
    QTest::newRow("1.5") << QByteArray("1.5") << false;
    QTest::newRow("text 5") << QByteArray("\"5\"") << false;
    QTest::newRow("2147483648") << QByteArray("2147483648") << false;
    QTest::newRow("null") << QByteArray("null") << false;
    QTest::newRow("true") << QByteArray("true") << false;
}

void TestXaptRuleLoading::cooldownLimits()
{
    QFETCH(QByteArray, value);
    QFETCH(bool, accepted);
    const QString ruleMessage =
        accepted ? QString()
                 : QStringLiteral("rule 'a' cooldown_seconds must be a non-negative integer");
    QCOMPARE(loadMessage(document(R"({"id":"a","scope":"Request","direction":"Outbound",)"
                                  R"("actions":["Log"],"cooldown_seconds":)"
                                  + value + "}")),
             ruleMessage);
    const QString actionMessage =
        accepted ? QString()
                 : QStringLiteral(
                     "rule 'a' action 'Alert' cooldown_seconds must be a non-negative integer");
    QCOMPARE(loadMessage(ruleWithActions(R"({"type":"Alert","cooldown_seconds":)" + value + "}")),
             actionMessage);
}

void TestXaptRuleLoading::actionOptions_data()
{
    QTest::addColumn<QByteArray>("action");
    QTest::addColumn<QString>("message");

    const QString accepted;
    const QString level = QStringLiteral("rule 'a' Log action has unsupported level '%1'");
    const QString format =
        QStringLiteral("rule 'a' TakeScreenshot action has unsupported format '%1'");
    const QString alert = QStringLiteral("rule 'a' Alert action has unsupported severity '%1'");
    const QString event =
        QStringLiteral("rule 'a' CreateEvent action has unsupported severity '%1'");
    const QString redirect =
        QStringLiteral("rule 'a' RedirectToUrl action requires an absolute target URL");
    const QString name = QStringLiteral("rule 'a' CreateEvent action requires a name");

    for (const char *text : {"debug", "info", "warning", "error", " WARNING "})
        QTest::addRow("level %s", text)
            << (R"({"type":"Log","level":")" + QByteArray(text) + "\"}") << accepted;
    QTest::newRow("level a number") << QByteArray(R"({"type":"Log","level":3})") << accepted;
    QTest::newRow("level left out") << QByteArray(R"({"type":"Log"})") << accepted;
    QTest::newRow("level verbose")
        << QByteArray(R"({"type":"Log","level":"verbose"})") << level.arg("verbose");
    QTest::newRow("level blank") << QByteArray(R"({"type":"Log","level":"  "})") << level.arg("");

    for (const char *text : {"png", "jpg", "jpeg", " JPEG "})
        QTest::addRow("format %s", text)
            << (R"({"type":"TakeScreenshot","format":")" + QByteArray(text) + "\"}") << accepted;
    QTest::newRow("format a number")
        << QByteArray(R"({"type":"TakeScreenshot","format":1})") << accepted;
    QTest::newRow("format webp") << QByteArray(R"({"type":"TakeScreenshot","format":"WebP"})")
                                 << format.arg("webp");

    for (const char *text : {"info", "low", "medium", "high", "critical", " High "}) {
        QTest::addRow("alert %s", text)
            << (R"({"type":"Alert","severity":")" + QByteArray(text) + "\"}") << accepted;
        QTest::addRow("event %s", text)
            << (R"({"type":"CreateEvent","name":"n","severity":")" + QByteArray(text) + "\"}")
            << accepted;
    }
    QTest::newRow("alert severity left out") << QByteArray(R"({"type":"Alert"})") << accepted;
    QTest::newRow("alert warning")
        << QByteArray(R"({"type":"Alert","severity":"warning"})") << alert.arg("warning");
    QTest::newRow("event severity empty")
        << QByteArray(R"({"type":"CreateEvent","name":"n","severity":""})") << event.arg("");
    QTest::newRow("event name a number")
        << QByteArray(R"({"type":"CreateEvent","name":5})") << name;
    QTest::newRow("event name left out") << QByteArray(R"({"type":"CreateEvent"})") << name;
    QTest::newRow("bare event") << QByteArray(R"("CreateEvent")") << name;

    QTest::newRow("redirect https")
        << QByteArray(R"({"type":"RedirectToUrl","url":"https://e.test/x"})") << accepted;
    QTest::newRow("redirect unusual scheme")
        << QByteArray(R"({"type":"RedirectToUrl","url":"evidence-viewer:page/1"})") << accepted;
    QTest::newRow("redirect host without scheme")
        << QByteArray(R"({"type":"RedirectToUrl","url":"e.test/x"})") << redirect;
    QTest::newRow("redirect empty")
        << QByteArray(R"({"type":"RedirectToUrl","url":""})") << redirect;
    QTest::newRow("redirect a number")
        << QByteArray(R"({"type":"RedirectToUrl","url":5})") << redirect;
    QTest::newRow("bare redirect") << QByteArray(R"("RedirectToUrl")") << redirect;

    QTest::newRow("translate") << QByteArray(
        R"({"type":"TranslateBeforeUpload","pattern":"a","replacement":"b"})")
                               << accepted;
}

void TestXaptRuleLoading::actionOptions()
{
    QFETCH(QByteArray, action);
    QFETCH(QString, message);
    QCOMPARE(loadMessage(ruleWithActions(action)), message);
}

void TestXaptRuleLoading::priorityOrder()
{
    QVERIFY(m_folder->write(document(requestRule("a", R"("priority":5)") + "," + requestRule("b")
                                     + "," + requestRule("c", R"("priority":5)") + ","
                                     + requestRule("d", R"("priority":-1)"))));
    XAPTRuleEngine engine(m_folder->path());
    QTest::ignoreMessage(QtInfoMsg, QRegularExpression(QStringLiteral("^XAPT rules file loaded")));
    QVERIFY(engine.load());
    const QList<XAPTRuleDefinition> rules = engine.rulesForScope(XAPTRuleScope::Request);
    QCOMPARE(idsOf(rules), QStringList({"d", "a", "c", "b"}));
    QList<int> positions;
    for (const XAPTRuleDefinition &rule : rules)
        positions.append(rule.sourceIndex);
    QCOMPARE(positions, QList<int>({3, 0, 2, 1}));
}

void TestXaptRuleLoading::compiledConditions()
{
    QVERIFY(m_folder->write(document(
        requestRule("late",
                    R"("priority":200,"conditions":{"==":[{"var":"request_method"},"GET"]})")
        + "," + requestRule("plain") + "," + requestRule("empty", R"("conditions":{})"))));
    StoreEngine engine(m_folder->path());
    QTest::ignoreMessage(QtInfoMsg, QRegularExpression(QStringLiteral("^XAPT rules file loaded")));
    QVERIFY(engine.load());
    const XAPTRuleSnapshot store = engine.snapshot();
    // Keyed by file position, whatever the rule order.
    QCOMPARE(store.compiledConditions.keys(), QList<int>{0});
    const QSharedPointer<XAPTCompiledConditions> compiled = store.compiledConditions.value(0);
    QCOMPARE(compiled->conditionsJson, QByteArray(R"({"==":[{"var":"request_method"},"GET"]})"));
    QVERIFY(compiled->logic
            == nlohmann::json::parse(R"({"==":[{"var":"request_method"},"GET"]})"));
    QCOMPARE(store.rules.last().id, QStringLiteral("late"));
}

void TestXaptRuleLoading::defaultPath()
{
    QTemporaryDir userData;
    QVERIFY(userData.isValid());
    const QString savedFolder = FileSystemUtil::UserDataDir;
    const QString savedDomain = SystemVars::GetInstance()->domainName;
    FileSystemUtil::UserDataDir = userData.path();
    SystemVars::GetInstance()->domainName = QStringLiteral("first.test");
    auto restore = qScopeGuard([&] {
        FileSystemUtil::UserDataDir = savedFolder;
        SystemVars::GetInstance()->domainName = savedDomain;
    });

    XAPTRuleEngine engine;
    QCOMPARE(engine.rulesFilePath(), userData.path() + QStringLiteral("/first.test/rules.json"));
    SystemVars::GetInstance()->domainName = QStringLiteral("second.test");
    const QString second = userData.path() + QStringLiteral("/second.test/rules.json");
    QCOMPARE(engine.rulesFilePath(), second);
    QCOMPARE(engine.property("rulesFilePath").toString(), second);

    QVERIFY(QDir(userData.path()).mkpath(QStringLiteral("second.test")));
    QFile file(second);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(document(requestRule("mine")));
    file.close();
    QTest::ignoreMessage(QtInfoMsg, qPrintable("XAPT rules file loaded: 1 rules from " + second));
    QVERIFY(engine.load());
    QCOMPARE(engine.ruleCount(), 1);

    // A configured path wins over the default.
    const XAPTRuleEngine configured(QStringLiteral(" /elsewhere/my rules.json "));
    QCOMPARE(configured.rulesFilePath(), QStringLiteral("/elsewhere/my rules.json"));
}

void TestXaptRuleLoading::previewLimit_data()
{
    QTest::addColumn<std::optional<QString>>("preview");
    QTest::addColumn<std::optional<QString>>("maxBody");
    QTest::addColumn<qint64>("bytes");

    const std::optional<QString> unset;
    auto text = [](const char *value) {
        return std::optional<QString>(QString::fromLatin1(value));
    };
    QTest::newRow("nothing set") << unset << unset << qint64(65536);
    QTest::newRow("preview 1000") << text("1000") << unset << qint64(1000);
    QTest::newRow("preview 0") << text("0") << unset << qint64(65536);
    QTest::newRow("preview -5") << text("-5") << unset << qint64(65536);
    QTest::newRow("preview 1.5") << text("1.5") << unset << qint64(65536);
    QTest::newRow("preview empty") << text("") << unset << qint64(65536);
    QTest::newRow("preview 0x100") << text("0x100") << unset << qint64(65536);
    QTest::newRow("preview 20000000") << text("20000000") << unset << qint64(16777216);
    QTest::newRow("preview at 16 MiB") << text("16777216") << unset << qint64(16777216);
    QTest::newRow("preview beyond 64 bits")
        << text("99999999999999999999") << unset << qint64(65536);
    QTest::newRow("max body 4096") << unset << text("4096") << qint64(4096);
    QTest::newRow("max body 4096, preview abc") << text("abc") << text("4096") << qint64(65536);
    QTest::newRow("max body 4096, preview empty") << text("") << text("4096") << qint64(65536);
    QTest::newRow("preview wins") << text("2000") << text("4096") << qint64(2000);
    QTest::newRow("max body 0") << unset << text("0") << qint64(65536);
    QTest::newRow("max body beyond 16 MiB") << unset << text("50000000") << qint64(16777216);
}

void TestXaptRuleLoading::previewLimit()
{
    QFETCH(std::optional<QString>, preview);
    QFETCH(std::optional<QString>, maxBody);
    QFETCH(qint64, bytes);
    QCOMPARE(ruleBodyPreviewBytesFrom(preview, maxBody), bytes);
}

void TestXaptRuleLoading::previewLimitOfProcess()
{
    const qint64 first = ruleBodyPreviewBytes();
    if (qEnvironmentVariableIsSet(ChildMarker))
        QCOMPARE(first, qEnvironmentVariable(ExpectedPreviewVariable).toLongLong());
    else
        QCOMPARE(first, ruleBodyPreviewBytesFrom(environmentText(PreviewVariable),
                                                 environmentText(MaxBodyVariable)));
    // Read once: a later change of the environment is not seen.
    const QByteArray saved = qgetenv(PreviewVariable);
    const bool wasSet = qEnvironmentVariableIsSet(PreviewVariable);
    qputenv(PreviewVariable, first == 777 ? "778" : "777");
    QCOMPARE(ruleBodyPreviewBytes(), first);
    if (wasSet)
        qputenv(PreviewVariable, saved);
    else
        qunsetenv(PreviewVariable);
}

void TestXaptRuleLoading::previewLimitInChild_data()
{
    QTest::addColumn<QString>("preview");
    QTest::addColumn<QString>("maxBody");
    QTest::addColumn<qint64>("bytes");

    // An empty column leaves that variable unset.
    QTest::newRow("preview 1000") << "1000"
                                  << "" << qint64(1000);
    QTest::newRow("max body 4096") << ""
                                   << "4096" << qint64(4096);
    QTest::newRow("preview abc, max body 4096") << "abc"
                                                << "4096" << qint64(65536);
    QTest::newRow("preview 20000000") << "20000000"
                                      << "" << qint64(16777216);
    QTest::newRow("nothing set") << ""
                                 << "" << qint64(65536);
}

void TestXaptRuleLoading::previewLimitInChild()
{
    if (qEnvironmentVariableIsSet(ChildMarker))
        QSKIP("runs in the parent only");
    QFETCH(QString, preview);
    QFETCH(QString, maxBody);
    QFETCH(qint64, bytes);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(ChildMarker), QStringLiteral("1"));
    environment.insert(QString::fromLatin1(ExpectedPreviewVariable), QString::number(bytes));
    environment.remove(QString::fromLatin1(PreviewVariable));
    environment.remove(QString::fromLatin1(MaxBodyVariable));
    if (!preview.isEmpty())
        environment.insert(QString::fromLatin1(PreviewVariable), preview);
    if (!maxBody.isEmpty())
        environment.insert(QString::fromLatin1(MaxBodyVariable), maxBody);
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("previewLimitOfProcess")});
    QVERIFY(child.waitForFinished(60000));
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
             child.readAll().constData());
}

QTEST_GUILESS_MAIN(TestXaptRuleLoading)
#include "tst_xaptruleloading.moc"
