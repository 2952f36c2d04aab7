#include "rules/rulemanagerbackend.h"

#include "filesizelimit.h"
#include "jsontestvalue.h"
#include "metaobjectlisting.h"
#include "testfiles.h"

#include "rules/rulecapabilities.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

#include <memory>

namespace {

// Rule lists are written as JSON in the rows, as the view would pass them.
QVariantList rules(const QByteArray &json)
{
    return variantFromJson(json).toList();
}

QJsonArray jsonArray(const QVariant &list)
{
    return QJsonArray::fromVariantList(list.toList());
}

const QByteArray logRule = R"({"id": "a", "scope": "Click", "direction": "Both",
                                "actions": [{"type": "Log"}]})";

// Translates the rule manager's own context only, so a text left in another
// context shows unmarked.
class BackendContextTranslator : public QTranslator
{
public:
    bool isEmpty() const override { return false; }
    QString translate(const char *context, const char *sourceText, const char *,
                      int) const override
    {
        if (qstrcmp(context, "RuleManagerBackend") != 0)
            return {};
        return QStringLiteral("[") + QString::fromUtf8(sourceText) + QStringLiteral("]");
    }
};

QJsonObject parsedObject(const QByteArray &bytes)
{
    return QJsonDocument::fromJson(bytes).object();
}

// The written form with its moment of writing blanked, so two writes of
// the same rules compare equal.
QByteArray withoutMoment(QByteArray bytes)
{
    static const QRegularExpression moment(QStringLiteral("\"generated_at\": \"[^\"]*\""));
    return QString::fromUtf8(bytes)
        .replace(moment, QStringLiteral("\"generated_at\": \"\""))
        .toUtf8();
}

void verifyDocument(const QByteArray &bytes, const QJsonArray &expectedRules)
{
    const QJsonObject root = parsedObject(bytes);
    QCOMPARE(root.keys(), (QStringList{"generated_at", "rules", "version"}));
    QCOMPARE(root.value("version").toVariant(), QVariant(qint64(1)));
    QVERIFY2(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ$"))
                 .match(root.value("generated_at").toString())
                 .hasMatch(),
             qPrintable(root.value("generated_at").toString()));
    QCOMPARE(root.value("rules").toArray(), expectedRules);
    // Qt's indented form: four spaces a level, sorted keys, a final newline.
    QCOMPARE(bytes, QJsonDocument(root).toJson(QJsonDocument::Indented));
}

} // namespace

class TestRuleManagerBackend : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void publishedInterface();
    void defaultsOfConstruction();
    void givenPathAndTitleAreHeld();
    void messagesTranslatedInOwnContext();

    void missingFileLoadsEmpty();
    void loadRefused_data();
    void loadRefused();
    void loadAccepted_data();
    void loadAccepted();

    void invalidListRefusedEverywhere_data();
    void invalidListRefusedEverywhere();
    void saveWritesNormalisedDocument_data();
    void saveWritesNormalisedDocument();
    void savedListLoadsBack();
    void saveRefusedBeforeWriting_data();
    void saveRefusedBeforeWriting();
    void failedWriteKeepsPreviousFile_data();
    void failedWriteKeepsPreviousFile();

    void previewShowsWhatSaveWrites_data();
    void previewShowsWhatSaveWrites();
    void defaultRuleIds_data();
    void defaultRuleIds();
    void defaultRuleIsValidNewRule();

    void folderUrlForPath_data();
    void folderUrlForPath();
    void pathFromUrl_data();
    void pathFromUrl();

    void vocabularyLists();
    void directionsPerScope_data();
    void directionsPerScope();
    void actionsPerScope_data();
    void actionsPerScope();
    void actionsForConditionProperties_data();
    void actionsForConditionProperties();

private:
    QString pathIn(const QString &name) const { return m_dir->filePath(name); }

    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestRuleManagerBackend::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestRuleManagerBackend::cleanup()
{
    m_dir.reset();
}

// The view calls the backend by these names with these argument counts.
void TestRuleManagerBackend::publishedInterface()
{
    const QMetaObject &meta = RuleManagerBackend::staticMetaObject;
    QCOMPARE(ownMethodSignatures(meta),
             (QStringList{"rulesSaved(QString)", "loadRules(QString)",
                          "saveRules(QString,QVariantList)", "validateRules(QVariantList)",
                          "previewJson(QVariantList)", "defaultRule(QVariantList)",
                          "folderUrlForPath(QString)", "pathFromUrl(QUrl)", "scopeNames()",
                          "directionNames()", "actionNames()", "actionNamesForScope(QString)",
                          "actionNamesForConditionProperties(QString,QVariantList)",
                          "defaultDirectionForScope(QString)",
                          "directionAllowedForScope(QString,QString)",
                          "actionAllowedForScope(QString,QString)"}));
    QCOMPARE(meta.method(meta.methodOffset()).methodType(), QMetaMethod::Signal);
    for (int i = meta.methodOffset() + 1; i < meta.methodCount(); ++i) {
        QCOMPARE(meta.method(i).methodType(), QMetaMethod::Method);
        QCOMPARE(meta.method(i).access(), QMetaMethod::Public);
    }
    QCOMPARE(ownPropertyNames(meta), (QStringList{"defaultFilePath", "applicationTitle"}));
    for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i) {
        const QMetaProperty property = meta.property(i);
        QVERIFY(property.isConstant());
        QVERIFY(!property.isWritable());
        QVERIFY(!property.hasNotifySignal());
        QCOMPARE(property.metaType(), QMetaType::fromType<QString>());
    }
}

void TestRuleManagerBackend::defaultsOfConstruction()
{
    const RuleManagerBackend backend;
    QCOMPARE(backend.property("defaultFilePath").toString(),
             QDir::homePath() + "/xapt/rules.json");
    QCOMPARE(backend.property("applicationTitle").toString(),
             QStringLiteral("XAPT Rule Manager - 0.0.0.0"));
    QCOMPARE(backend.folderUrlForPath(QString()), QUrl::fromLocalFile(QDir::homePath() + "/xapt"));
}

void TestRuleManagerBackend::givenPathAndTitleAreHeld()
{
    // A backslash is a file-name character here, kept as given.
    const RuleManagerBackend backend(pathIn("my\\rules.json"), "Title");
    QCOMPARE(backend.defaultFilePath(), pathIn("my\\rules.json"));
    QCOMPARE(backend.applicationTitle(), QStringLiteral("Title"));
}

void TestRuleManagerBackend::messagesTranslatedInOwnContext()
{
    BackendContextTranslator translator;
    QCoreApplication::installTranslator(&translator);
    RuleManagerBackend backend;
    const QString title = backend.applicationTitle();
    const QVariantMap defaultRule = backend.defaultRule({});
    const QVariantMap valid = backend.validateRules({});
    const QVariantMap missing = backend.loadRules(pathIn("missing.json"));
    const QVariantMap refused =
        backend.validateRules(rules(R"([{"id": "a", "scope": "Request", "direction": "Outbound",
                   "actions": [{"type": "TranslateBeforeUpload"}]}])"));
    QCoreApplication::removeTranslator(&translator);

    QCOMPARE(title, QStringLiteral("[XAPT Rule Manager - 0.0.0.0]"));
    QCOMPARE(defaultRule.value("name").toString(), QStringLiteral("[New rule]"));
    QCOMPARE(valid.value("message").toString(), QStringLiteral("[Rules file is valid]"));
    QCOMPARE(missing.value("message").toString(),
             QStringLiteral("[File does not exist yet. Empty rules file is ready.]"));
    // The options check's own text is shared with the engine and stays
    // outside the rule manager's context.
    QCOMPARE(refused.value("message").toString(),
             QStringLiteral("[Rule a TranslateBeforeUpload action is invalid: pattern must be a "
                            "string]"));
}

void TestRuleManagerBackend::missingFileLoadsEmpty()
{
    RuleManagerBackend backend;
    const QString path = pathIn("not/there/rules.json");
    const QVariantMap result = backend.loadRules(path);
    QCOMPARE(result,
             (QVariantMap{{"ok", true},
                          {"message", "File does not exist yet. Empty rules file is ready."},
                          {"rules", QVariantList()}}));
    QVERIFY(!QFileInfo::exists(pathIn("not")));
}

void TestRuleManagerBackend::loadRefused_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("reasonFollows");

    const auto parserText = [](const QByteArray &bytes) {
        QJsonParseError error;
        QJsonDocument::fromJson(bytes, &error);
        return error.errorString();
    };
    // A null content puts a folder at the path.
    QTest::newRow("folder at the path") << QByteArray() << "Could not open {path}: " << true;
    QTest::newRow("not JSON") << QByteArray(R"({"rules": [)")
                              << "Invalid rules JSON: " + parserText(R"({"rules": [)") << false;
    QTest::newRow("empty file") << QByteArray("") << "Invalid rules JSON: " + parserText("")
                                << false;
    QTest::newRow("array root") << QByteArray("[]") << "Invalid rules JSON: no error occurred"
                                << false;
    // Qt's parser takes no scalar root at all.
    QTest::newRow("text root") << QByteArray(R"("rules")")
                               << "Invalid rules JSON: " + parserText(R"("rules")") << false;

    const QString notArray = "Invalid rules JSON: root property 'rules' must be an array";
    QTest::newRow("no rules") << QByteArray(R"({"version": 1})") << notArray << false;
    QTest::newRow("rules an object") << QByteArray(R"({"rules": {}})") << notArray << false;
    QTest::newRow("rules null") << QByteArray(R"({"rules": null})") << notArray << false;
    QTest::newRow("rules checked before version")
        << QByteArray(R"({"version": 2, "rules": "x"})") << notArray << false;

    const QString version = "Unsupported rules format version";
    QTest::newRow("version as text")
        << QByteArray(R"({"version": "1", "rules": []})") << version << false;
    QTest::newRow("version 2") << QByteArray(R"({"version": 2, "rules": []})") << version << false;
    QTest::newRow("version fraction")
        << QByteArray(R"({"version": 1.5, "rules": []})") << version << false;
    QTest::newRow("version null") << QByteArray(R"({"version": null, "rules": []})") << version
                                  << false;

    QTest::newRow("rule without id")
        << QByteArray(R"({"rules": [)" + logRule + R"(, {"id": " "}]})") << "Rule 2 has empty id"
        << false;
    QTest::newRow("bare action name")
        << QByteArray(R"({"rules": [{"id": "a", "scope": "Click", "direction": "Both",
                          "actions": ["Log"]}]})")
        << "Rule a has invalid action  for scope Click at position 1" << false;
    QTest::newRow("single action under action")
        << QByteArray(R"({"rules": [{"id": "a", "scope": "Click", "direction": "Both",
                          "action": {"type": "Log"}}]})")
        << "Rule a has no actions" << false;
    QTest::newRow("scope in lower case")
        << QByteArray(R"({"rules": [{"id": "a", "scope": "click", "direction": "Both",
                          "actions": [{"type": "Log"}]}]})")
        << "Rule a has invalid scope: click" << false;
    QTest::newRow("direction absent") << QByteArray(
        R"({"rules": [{"id": "a", "scope": "Click", "actions": [{"type": "Log"}]}]})")
                                      << "Rule a has invalid direction  for scope Click" << false;
}

void TestRuleManagerBackend::loadRefused()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, message);
    QFETCH(bool, reasonFollows);

    const QString path = pathIn("rules.json");
    if (content.isNull())
        QVERIFY(QDir().mkpath(path));
    else
        QVERIFY(writeFile(path, content));
    const QVariantMap result = RuleManagerBackend().loadRules(path);

    QCOMPARE(result.keys(), (QStringList{"message", "ok"}));
    QCOMPARE(result.value("ok"), QVariant(false));
    const QString actual = result.value("message").toString();
    message.replace("{path}", path);
    if (reasonFollows) {
        QVERIFY2(actual.startsWith(message) && actual.size() > message.size(), qPrintable(actual));
    } else {
        QCOMPARE(actual, message);
    }
}

void TestRuleManagerBackend::loadAccepted_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QByteArray>("expectedRules");

    QTest::newRow("empty list, version 1.0")
        << QByteArray(R"({"version": 1.0, "rules": []})") << "Loaded 0 rules" << QByteArray("[]");
    QTest::newRow("no version, moment ignored")
        << QByteArray(R"({"generated_at": 5, "rules": [)" + logRule + "]}") << "Loaded 1 rules"
        << QByteArray(R"([{"id": "a", "scope": "Click", "direction": "Both",
                           "actions": [{"type": "Log", "cooldown_seconds": 0}]}])");
    QTest::newRow("rule cooldown moved into the actions without one")
        << QByteArray(R"({"version": 1, "rules": [{"id": "r", "scope": "Request",
                          "direction": "Outbound", "cooldown_seconds": 30,
                          "actions": [{"type": "Log"}, {"type": "Alert", "cooldown_seconds": 5},
                                      {"type": "Block"}]}]})")
        << "Loaded 1 rules"
        << QByteArray(R"([{"id": "r", "scope": "Request", "direction": "Outbound",
                           "actions": [{"type": "Log", "cooldown_seconds": 30},
                                       {"type": "Alert", "cooldown_seconds": 5},
                                       {"type": "Block"}]}])");
    QTest::newRow("unknown keys kept, null conditions pass")
        << QByteArray(R"({"rules": [{"id": " b ", "scope": "Response", "direction": "Inbound",
                          "conditions": null, "colour": "red", "note": {"a": [1, null]},
                          "actions": [{"type": "Block", "extra": true}]}]})")
        << "Loaded 1 rules"
        << QByteArray(R"([{"id": " b ", "scope": "Response", "direction": "Inbound",
                           "conditions": null, "colour": "red", "note": {"a": [1, null]},
                           "actions": [{"type": "Block", "extra": true}]}])");
    QTest::newRow("count of the file's rules")
        << QByteArray(R"({"rules": [)" + logRule
                      + R"(, {"id": "b", "scope": "Fetch", "direction": "Outbound",
                               "actions": [{"type": "TakeScreenshot", "format": " JPG "}]}]})")
        << "Loaded 2 rules" << QByteArray(R"([{"id": "a", "scope": "Click", "direction": "Both",
                           "actions": [{"type": "Log", "cooldown_seconds": 0}]},
                          {"id": "b", "scope": "Fetch", "direction": "Outbound",
                           "actions": [{"type": "TakeScreenshot", "format": " JPG ",
                                        "cooldown_seconds": 0}]}])");
}

void TestRuleManagerBackend::loadAccepted()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, message);
    QFETCH(QByteArray, expectedRules);

    const QString path = pathIn("rules.json");
    QVERIFY(writeFile(path, content));
    const QVariantMap result = RuleManagerBackend().loadRules(path);

    QCOMPARE(result.keys(), (QStringList{"message", "ok", "rules"}));
    QCOMPARE(result.value("ok"), QVariant(true));
    QCOMPARE(result.value("message").toString(), message);
    QCOMPARE(jsonArray(result.value("rules")), jsonArray(variantFromJson(expectedRules)));
}

void TestRuleManagerBackend::invalidListRefusedEverywhere_data()
{
    QTest::addColumn<QByteArray>("list");
    QTest::addColumn<QString>("message");

    QTest::newRow("empty id named by position")
        << QByteArray("[" + logRule + R"(, {"id": ""}])") << "Rule 2 has empty id";
    QTest::newRow("conditions before empty id") << QByteArray(R"([{"id": "", "conditions": []}])")
                                                << "Rule 1 conditions must be an object";
    QTest::newRow("duplicate after trimming")
        << QByteArray("[" + logRule + R"(, {"id": " a "}])") << "Duplicate rule id: a";
    QTest::newRow("rule cooldown as text")
        << QByteArray(R"([{"id": "a", "cooldown_seconds": "5"}])")
        << "Rule a cooldown_seconds must be a non-negative integer";
    QTest::newRow("action not allowed for the scope")
        << QByteArray(R"([{"id": "a", "scope": "Request", "direction": "Outbound",
                          "actions": [{"type": "Log"}, {"type": "TranslateOnReceive"}]}])")
        << "Rule a has invalid action TranslateOnReceive for scope Request at position 2";
    QTest::newRow("redirect after a field it may not read")
        << QByteArray(R"([{"id": "a", "scope": "Request", "direction": "Outbound",
                          "conditions": {"==": [{"var": "page_domain"}, "x"]},
                          "actions": [{"type": "RedirectToUrl", "url": "https://x.test/"}]}])")
        << "Rule a action RedirectToUrl is not valid for all condition properties";
}

// The view learns of a bad list the same way whichever operation it calls;
// a refused save leaves no trace.
void TestRuleManagerBackend::invalidListRefusedEverywhere()
{
    QFETCH(QByteArray, list);
    QFETCH(QString, message);

    RuleManagerBackend backend;
    QSignalSpy saved(&backend, &RuleManagerBackend::rulesSaved);
    const QVariantMap refused{{"ok", false}, {"message", message}};
    QCOMPARE(backend.validateRules(rules(list)), refused);
    QCOMPARE(backend.saveRules(pathIn("new/folder/rules.json"), rules(list)), refused);
    QVERIFY(!QFileInfo::exists(pathIn("new")));
    QCOMPARE(saved.count(), 0);

    const QString file = pathIn("rules.json");
    QVERIFY(writeFile(file, R"({"rules": )" + list + "}"));
    QCOMPARE(backend.loadRules(file), refused);
}

void TestRuleManagerBackend::saveWritesNormalisedDocument_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("previous");

    QTest::newRow("into missing folders") << "one/two/rules.json" << QByteArray();
    QTest::newRow("over a previous file") << "rules.json" << QByteArray("previous rules");
}

void TestRuleManagerBackend::saveWritesNormalisedDocument()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, previous);

    const QString path = pathIn(name);
    if (!previous.isNull())
        QVERIFY(writeFile(path, previous));
    const QVariantList list = rules(R"([{"id": "r", "scope": "Request", "direction": "Outbound",
        "cooldown_seconds": 30, "colour": "red", "conditions": {"==": [{"var": "request_url"}, 1]},
        "actions": [{"type": "Log"}, {"type": "Alert", "cooldown_seconds": 5},
                    {"type": "Block"}]}])");
    RuleManagerBackend backend;
    const QString preview = backend.previewJson(list);
    // What the file holds when the signal arrives shows whether the commit
    // came first.
    QStringList signalled;
    QByteArray atSignal;
    connect(&backend, &RuleManagerBackend::rulesSaved, this, [&](const QString &savedPath) {
        signalled << savedPath;
        atSignal = readFile(path);
    });

    const QVariantMap result = backend.saveRules(path, list);

    QCOMPARE(result, (QVariantMap{{"ok", true}, {"message", "Saved 1 rules to " + path}}));
    QCOMPARE(signalled, QStringList{path});
    const QByteArray written = readFile(path);
    QCOMPARE(atSignal, written);
    verifyDocument(written, jsonArray(variantFromJson(
                                R"([{"id": "r", "scope": "Request", "direction": "Outbound",
        "colour": "red", "conditions": {"==": [{"var": "request_url"}, 1]},
        "actions": [{"type": "Log", "cooldown_seconds": 30},
                    {"type": "Alert", "cooldown_seconds": 5}, {"type": "Block"}]}])")));
    QCOMPARE(withoutMoment(written), withoutMoment(preview.toUtf8()));
    QCOMPARE(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files | QDir::Hidden),
             QStringList{"rules.json"});
}

void TestRuleManagerBackend::savedListLoadsBack()
{
    const QString path = pathIn("rules.json");
    RuleManagerBackend backend;
    const QVariantList list = rules(R"([{"id": "a", "name": "First", "scope": "Click",
        "direction": "Both", "cooldown_seconds": 7, "mapping": [{"from": "x"}],
        "actions": [{"type": "CreateEvent", "name": "seen", "severity": " High "}]},
        {"id": "b", "scope": "Fetch", "direction": "Outbound", "enabled": false,
         "actions": [{"type": "TranslateOnReceive", "pattern": "a", "replacement": ""}]}])");
    QVERIFY(backend.saveRules(path, list).value("ok").toBool());

    const QVariantMap loaded = backend.loadRules(path);
    QCOMPARE(loaded.value("message").toString(), QStringLiteral("Loaded 2 rules"));
    // The rule-level cooldown went into the action when saved and does not
    // come back on its own.
    QCOMPARE(jsonArray(loaded.value("rules")), jsonArray(variantFromJson(R"([{"id": "a",
        "name": "First", "scope": "Click", "direction": "Both", "mapping": [{"from": "x"}],
        "actions": [{"type": "CreateEvent", "name": "seen", "severity": " High ",
                     "cooldown_seconds": 7}]},
        {"id": "b", "scope": "Fetch", "direction": "Outbound", "enabled": false,
         "actions": [{"type": "TranslateOnReceive", "pattern": "a", "replacement": ""}]}])")));
}

void TestRuleManagerBackend::saveRefusedBeforeWriting_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("reasonFollows");

    // "blocker" is a file, "taken" a folder.
    QTest::newRow("folder under a file") << "blocker/sub/rules.json"
                                         << "Could not create folder {dir}/blocker/sub" << false;
    QTest::newRow("folder at the target") << "taken"
                                          << "Could not write {dir}/taken: " << true;
}

void TestRuleManagerBackend::saveRefusedBeforeWriting()
{
    QFETCH(QString, name);
    QFETCH(QString, message);
    QFETCH(bool, reasonFollows);

    QVERIFY(writeFile(pathIn("blocker"), "a file"));
    QVERIFY(QDir().mkpath(pathIn("taken")));
    RuleManagerBackend backend;
    QSignalSpy saved(&backend, &RuleManagerBackend::rulesSaved);
    const QVariantMap result = backend.saveRules(pathIn(name), rules("[" + logRule + "]"));

    QCOMPARE(result.keys(), (QStringList{"message", "ok"}));
    QCOMPARE(result.value("ok"), QVariant(false));
    const QString actual = result.value("message").toString();
    message.replace("{dir}", m_dir->path());
    if (reasonFollows) {
        QVERIFY2(actual.startsWith(message) && actual.size() > message.size(), qPrintable(actual));
    } else {
        QCOMPARE(actual, message);
    }
    QCOMPARE(saved.count(), 0);
    QCOMPARE(readFile(pathIn("blocker")), QByteArray("a file"));
    QCOMPARE(
        QDir(pathIn("taken")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
        QStringList());
}

void TestRuleManagerBackend::failedWriteKeepsPreviousFile_data()
{
    QTest::addColumn<int>("nameLength");
    QTest::addColumn<QString>("message");

    // A document beyond the save file's buffer is cut short while written;
    // a small one fails when the buffer is flushed at the commit.
    QTest::newRow("short write") << 64 * 1024 << "Could not write all data to {path}: ";
    QTest::newRow("failed commit") << 8 << "Could not replace {path} safely: ";
}

void TestRuleManagerBackend::failedWriteKeepsPreviousFile()
{
    QFETCH(int, nameLength);
    QFETCH(QString, message);

    const QString path = pathIn("rules.json");
    QVERIFY(writeFile(path, QByteArray(R"({"rules": [)" + logRule + "]}")));
    const QString digest = sha256sum(path);
    QVariantList list = rules("[" + logRule + "]");
    QVariantMap rule = list.first().toMap();
    rule.insert("name", QString(nameLength, QLatin1Char('n')));
    list = {rule};
    RuleManagerBackend backend;
    QSignalSpy saved(&backend, &RuleManagerBackend::rulesSaved);
    QVariantMap result;
    {
        FileSizeLimit limit(100);
        if (limit.active())
            result = backend.saveRules(path, list);
    }

    QVERIFY(!result.isEmpty());
    QCOMPARE(result.value("ok"), QVariant(false));
    const QString actual = result.value("message").toString();
    message.replace("{path}", path);
    QVERIFY2(actual.startsWith(message) && actual.size() > message.size(), qPrintable(actual));
    QCOMPARE(saved.count(), 0);
    QCOMPARE(sha256sum(path), digest);
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList{"rules.json"});
}

void TestRuleManagerBackend::previewShowsWhatSaveWrites_data()
{
    QTest::addColumn<QByteArray>("list");
    QTest::addColumn<QByteArray>("expectedRules");

    QTest::newRow("empty list") << QByteArray("[]") << QByteArray("[]");
    QTest::newRow("rule cooldown moved")
        << QByteArray(R"([{"id": "a", "cooldown_seconds": 4,
                           "actions": [{"type": "TakeScreenshot"}, {"type": "RedirectToUrl"}]}])")
        << QByteArray(
               R"([{"id": "a", "actions": [{"type": "TakeScreenshot", "cooldown_seconds": 4},
                                                   {"type": "RedirectToUrl"}]}])");
    QTest::newRow("invalid list still shown, actions added")
        << QByteArray(R"([{"id": "", "scope": "request", "other": [true]}])")
        << QByteArray(R"([{"id": "", "scope": "request", "other": [true], "actions": []}])");
}

void TestRuleManagerBackend::previewShowsWhatSaveWrites()
{
    QFETCH(QByteArray, list);
    QFETCH(QByteArray, expectedRules);

    const QString preview = RuleManagerBackend().previewJson(rules(list));
    verifyDocument(preview.toUtf8(), jsonArray(variantFromJson(expectedRules)));
}

void TestRuleManagerBackend::defaultRuleIds_data()
{
    QTest::addColumn<QVariantList>("existing");
    QTest::addColumn<QString>("id");

    const auto withIds = [](const QVariantList &ids) {
        QVariantList list;
        for (const QVariant &id : ids)
            list << (id.isValid() ? QVariant(QVariantMap{{"id", id}}) : QVariant(QVariantMap()));
        return list;
    };
    QTest::newRow("no rules") << QVariantList() << "rule-1";
    QTest::newRow("rule-1") << withIds({"rule-1"}) << "rule-2";
    QTest::newRow("only rule-2") << withIds({"rule-2"}) << "rule-3";
    QTest::newRow("rule-1, rule-2, rule-4") << withIds({"rule-1", "rule-2", "rule-4"}) << "rule-5";
    QTest::newRow("rule-1, x, y") << withIds({"rule-1", "x", "y"}) << "rule-4";
    QTest::newRow("next numbers taken") << withIds({"rule-3", "rule-4", "rule-5"}) << "rule-6";
    QTest::newRow("ids compared untrimmed") << withIds({" rule-2 "}) << "rule-2";
    QTest::newRow("ids compared with case") << withIds({"Rule-2"}) << "rule-2";
    QTest::newRow("rule without id counts") << withIds({QVariant(), "rule-3"}) << "rule-4";
    QTest::newRow("numeric id as text") << withIds({QVariant(), 3}) << "rule-3";
}

void TestRuleManagerBackend::defaultRuleIds()
{
    QFETCH(QVariantList, existing);
    QFETCH(QString, id);

    QCOMPARE(RuleManagerBackend().defaultRule(existing).value("id").toString(), id);
}

void TestRuleManagerBackend::defaultRuleIsValidNewRule()
{
    const RuleManagerBackend backend;
    const QVariantMap rule = backend.defaultRule(rules("[" + logRule + "]"));
    QCOMPARE(QJsonObject::fromVariantMap(rule), QJsonObject::fromVariantMap(variantFromJson(R"(
        {"id": "rule-2", "name": "New rule", "enabled": true, "priority": 100,
         "scope": "Request", "direction": "Outbound", "domain": "*", "url": "*",
         "actions": [{"type": "Log", "level": "info", "cooldown_seconds": 0}],
         "conditions": {}, "mapping": [], "event": {}, "transform": {}})")
                                                                                .toMap()));
    // The editor starts from it, so it must pass as it is, beside the others.
    QCOMPARE(backend.validateRules(rules("[" + logRule + "]") << rule).value("ok"),
             QVariant(true));
}

void TestRuleManagerBackend::folderUrlForPath_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("folder");

    QTest::newRow("empty path") << ""
                                << "{dir}/home/xapt";
    QTest::newRow("existing folder") << "{dir}/existing"
                                     << "{dir}/existing";
    QTest::newRow("existing file") << "{dir}/existing/file.json"
                                   << "{dir}/existing";
    QTest::newRow("file in a missing folder") << "{dir}/missing/rules.json"
                                              << "{dir}/missing";
    QTest::newRow("relative file name") << "rules.json"
                                        << "{cwd}";
}

void TestRuleManagerBackend::folderUrlForPath()
{
    QFETCH(QString, path);
    QFETCH(QString, folder);

    QVERIFY(putFile(pathIn("existing/file.json"), "{}"));
    const auto expand = [this](QString text) {
        return text.replace("{dir}", m_dir->path()).replace("{cwd}", QDir::currentPath());
    };
    const RuleManagerBackend backend(expand("{dir}/home/xapt/rules.json"), "Title");
    const QUrl url = backend.folderUrlForPath(expand(path));
    QCOMPARE(url, QUrl::fromLocalFile(expand(folder)));
    QCOMPARE(backend.pathFromUrl(url), expand(folder));
}

void TestRuleManagerBackend::pathFromUrl_data()
{
    QTest::addColumn<QUrl>("url");
    QTest::addColumn<QString>("path");

    QTest::newRow("local file") << QUrl("file:///tmp/a%20b/rules.json") << "/tmp/a b/rules.json";
    QTest::newRow("local folder") << QUrl::fromLocalFile("/tmp/x") << "/tmp/x";
    QTest::newRow("web address") << QUrl("https://example.test/rules.json") << "";
    QTest::newRow("resource") << QUrl("qrc:/rules.json") << "";
    QTest::newRow("no scheme") << QUrl("rules.json") << "";
    QTest::newRow("absolute path without scheme")
        << QUrl("/tmp/a b/rules.json") << "/tmp/a b/rules.json";
    QTest::newRow("host without scheme") << QUrl("//host/rules.json") << "";
    QTest::newRow("empty") << QUrl() << "";
}

void TestRuleManagerBackend::pathFromUrl()
{
    QFETCH(QUrl, url);
    QFETCH(QString, path);

    QCOMPARE(RuleManagerBackend().pathFromUrl(url), path);
}

void TestRuleManagerBackend::vocabularyLists()
{
    const RuleManagerBackend backend;
    QCOMPARE(backend.scopeNames(), RuleCapabilities::implementedScopeNames());
    QCOMPARE(backend.actionNames(), RuleCapabilities::actionNames());
    QCOMPARE(backend.directionNames(), (QStringList{"Inbound", "Outbound", "Both"}));
}

void TestRuleManagerBackend::directionsPerScope_data()
{
    QTest::addColumn<QString>("scope");
    QTest::addColumn<QString>("defaultDirection");
    QTest::addColumn<QString>("allowed");

    for (const char *scope : {"FormSubmit", "Request", "RequestHeader", "RequestBody",
                              "ScriptDownload", "FileUpload", "PermissionRequest", "XHR", "Fetch"})
        QTest::newRow(scope) << scope << "Outbound"
                             << "Outbound";
    for (const char *scope :
         {"Response", "ResponseHeader", "ResponseBody", "FileDownload", "PermissionResponse"})
        QTest::newRow(scope) << scope << "Inbound"
                             << "Inbound";
    for (const char *scope : {"PageContext", "PageLoad", "Navigation", "Click", "DOMMutation",
                              "CookieAccess", "StorageAccess", "Console", "Error"})
        QTest::newRow(scope) << scope << "Both"
                             << "Both";
    // Exact names only: none of these allows any direction.
    const QString none = QStringLiteral("(none)");
    QTest::newRow("unknown") << "Unknown"
                             << "Both" << none;
    QTest::newRow("engine scope outside the catalogue") << "WebSocket"
                                                        << "Both" << none;
    QTest::newRow("lower case") << "request"
                                << "Both" << none;
    QTest::newRow("surrounding spaces") << " Response "
                                        << "Both" << none;
    QTest::newRow("both-only scope in lower case") << "click"
                                                   << "Both" << none;
    QTest::newRow("empty") << ""
                           << "Both" << none;
}

void TestRuleManagerBackend::directionsPerScope()
{
    QFETCH(QString, scope);
    QFETCH(QString, defaultDirection);
    QFETCH(QString, allowed);

    const RuleManagerBackend backend;
    QCOMPARE(backend.defaultDirectionForScope(scope), defaultDirection);
    const QStringList directions{"Inbound", "Outbound", "Both",    "both",
                                 " Both",   "outbound", "Unknown", ""};
    for (const QString &direction : directions)
        QVERIFY2(backend.directionAllowedForScope(scope, direction) == (direction == allowed),
                 qPrintable(direction));
}

void TestRuleManagerBackend::actionsPerScope_data()
{
    QTest::addColumn<QString>("scope");
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("allowed");
    QTest::addColumn<QStringList>("scopeActions");

    const QStringList fetch{"Block", "CreateEvent",           "TakeScreenshot",
                            "Alert", "TranslateBeforeUpload", "TranslateOnReceive",
                            "Log"};
    QTest::newRow("Fetch blocks") << "Fetch"
                                  << "Block" << true << fetch;
    QTest::newRow("spaces around the action")
        << "Request"
        << " Block " << true << RuleCapabilities::actionNamesForScope("Request");
    QTest::newRow("action in lower case")
        << "Request"
        << "block" << false << RuleCapabilities::actionNamesForScope("Request");
    QTest::newRow("Response does not redirect")
        << "Response"
        << "RedirectToUrl" << false << RuleCapabilities::actionNamesForScope("Response");
    QTest::newRow("scope outside the catalogue") << "JSExecution"
                                                 << "Log" << false << QStringList();
}

void TestRuleManagerBackend::actionsPerScope()
{
    QFETCH(QString, scope);
    QFETCH(QString, action);
    QFETCH(bool, allowed);
    QFETCH(QStringList, scopeActions);

    const RuleManagerBackend backend;
    QCOMPARE(backend.actionAllowedForScope(scope, action), allowed);
    QCOMPARE(backend.actionNamesForScope(scope), scopeActions);
}

void TestRuleManagerBackend::actionsForConditionProperties_data()
{
    QTest::addColumn<QString>("scope");
    QTest::addColumn<QVariantList>("properties");
    QTest::addColumn<QStringList>("actions");

    const QStringList request = RuleCapabilities::actionNamesForScope("Request");
    const QStringList noRedirect{"Block", "CreateEvent",           "TakeScreenshot",
                                 "Alert", "TranslateBeforeUpload", "Log"};
    // An empty name would take RedirectToUrl away: the blanks must be dropped.
    QTest::newRow("one name spaced, plain and blank")
        << "Request" << QVariantList{" request_url ", "request_url", ""} << request;
    QTest::newRow("only blanks") << "Request" << QVariantList{"", "  "} << request;
    QTest::newRow("no names") << "Request" << QVariantList() << request;
    QTest::newRow("field that forbids redirects")
        << "Request" << QVariantList{"request_url", "page_domain"} << noRedirect;
    QTest::newRow("number read as text") << "Request" << QVariantList{5} << noRedirect;
    QTest::newRow("Fetch response field")
        << "Fetch" << QVariantList{" response_status_code"}
        << QStringList{"CreateEvent", "TakeScreenshot", "Alert", "TranslateOnReceive", "Log"};
    QTest::newRow("unknown scope") << "Unknown" << QVariantList{"request_url"} << QStringList();
}

void TestRuleManagerBackend::actionsForConditionProperties()
{
    QFETCH(QString, scope);
    QFETCH(QVariantList, properties);
    QFETCH(QStringList, actions);

    QCOMPARE(RuleManagerBackend().actionNamesForConditionProperties(scope, properties), actions);
}

QTEST_GUILESS_MAIN(TestRuleManagerBackend)
#include "tst_rulemanagerbackend.moc"
