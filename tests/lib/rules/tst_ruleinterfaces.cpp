#include "database/requestresponse.h"
#include "rules/rrlive.h"
#include "rules/rulemanagerbackend.h"
#include "rules/rules.h"

#include "livetreefixture.h"
#include "metaobjectlisting.h"
#include "metaobjecttables.h"
#include "otherthread.h"
#include "rulecontextrecords.h"
#include "userdatafolder.h"

#include <QDir>
#include <QFile>
#include <QMetaMethod>
#include <QSequentialIterable>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdint>

// What QML and name-based connections see of the rule manager's backend, the
// live request tree and the older block rules: members in index order with
// their types and flags, and the same objects driven by name through a QML
// engine and through the meta-object.
class TestRuleInterfaces : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void classShape_data();
    void classShape();
    void methods_data();
    void methods();
    void properties_data();
    void properties();
    void unsignedRendererArguments();
    void requestListIsSequence();
    void signalIndexAndArgumentTypes();

    void qmlReadsProperties_data();
    void qmlReadsProperties();
    void qmlWritesNotifyOnChange_data();
    void qmlWritesNotifyOnChange();
    void qmlDrivesBackendOnFiles();
    void saveWithoutResultSlotStillWrites();
    void qmlSeesRequestsAsArray_data();
    void qmlSeesRequestsAsArray();
    void filterOrder_data();
    void filterOrder();
    void qmlCallsLiveTreeAndRulesSlots();

private:
    std::unique_ptr<UserDataFolder> m_userData;
    std::unique_ptr<QTemporaryDir> m_dir;
};

namespace {

const TestedClasses testedClasses{&RuleManagerBackend::staticMetaObject, &RRLive::staticMetaObject,
                                  &Rules::staticMetaObject};

RequestResponse *exchange(const QString &url)
{
    CapturedExchange captured;
    captured.url = url;
    captured.resourceType = 1;
    return capturedRecord(captured).release();
}

// The objects a host hands to QML: the backend, a live tree with one passed
// and one blocked exchange, and the block rules over that tree.
struct QmlScene : QmlExpressionScene
{
    QmlScene()
        : rules(&live.tree)
    {
        passed = exchange(QStringLiteral("https://passed.example/"));
        blocked = exchange(QStringLiteral("https://blocked.example/"));
        live.tree.addRequest(passed);
        live.tree.addRequest(blocked, false);
        live.tree.markRequestBlocked(blocked, QStringLiteral("request"));
        publish(QStringLiteral("backend"), &backend);
        publish(QStringLiteral("live"), &live.tree);
        publish(QStringLiteral("rules"), &rules);
    }

    RuleManagerBackend backend;
    LiveTreeFixture live;
    Rules rules;
    RequestResponse *passed = nullptr;
    RequestResponse *blocked = nullptr;
};

QString jsText(const QString &text)
{
    return QStringLiteral("'%1'").arg(text);
}

} // namespace

void TestRuleInterfaces::init()
{
    m_userData = std::make_unique<UserDataFolder>();
    QVERIFY(m_userData->isValid());
    // The block rules read both files on construction.
    for (const char *name : {"request.config.json", "response.config.json"})
        QVERIFY(m_userData->writeUserFile(QString::fromLatin1(name), R"({"rules": []})"));
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestRuleInterfaces::cleanup()
{
    m_dir.reset();
    m_userData.reset();
}

void TestRuleInterfaces::methods_data()
{
    addMethodColumns();
    const int signal = QMetaMethod::Signal;
    const int slot = QMetaMethod::Slot;
    const int method = QMetaMethod::Method;
    const auto row = addMethodRow;
    const char *backend = "RuleManagerBackend";
    row(backend, 0, "rulesSaved(QString)", signal, "void", {"path"}, false);
    row(backend, 1, "loadRules(QString)", method, "QVariantMap", {"path"}, false);
    row(backend, 2, "saveRules(QString,QVariantList)", method, "QVariantMap", {"path", "rules"},
        false);
    row(backend, 3, "validateRules(QVariantList)", method, "QVariantMap", {"rules"}, true);
    row(backend, 4, "previewJson(QVariantList)", method, "QString", {"rules"}, true);
    row(backend, 5, "defaultRule(QVariantList)", method, "QVariantMap", {"rules"}, true);
    row(backend, 6, "folderUrlForPath(QString)", method, "QUrl", {"path"}, true);
    row(backend, 7, "pathFromUrl(QUrl)", method, "QString", {"url"}, true);
    row(backend, 8, "scopeNames()", method, "QStringList", {}, true);
    row(backend, 9, "directionNames()", method, "QStringList", {}, true);
    row(backend, 10, "actionNames()", method, "QStringList", {}, true);
    row(backend, 11, "actionNamesForScope(QString)", method, "QStringList", {"scope"}, true);
    row(backend, 12, "actionNamesForConditionProperties(QString,QVariantList)", method,
        "QStringList", {"scope", "properties"}, true);
    row(backend, 13, "defaultDirectionForScope(QString)", method, "QString", {"scope"}, true);
    row(backend, 14, "directionAllowedForScope(QString,QString)", method, "bool",
        {"scope", "direction"}, true);
    row(backend, 15, "actionAllowedForScope(QString,QString)", method, "bool", {"scope", "action"},
        true);
    row("RRLive", 0, "showBlockedChanged()", signal, "void", {}, false);
    row("RRLive", 1, "showPassedChanged()", signal, "void", {}, false);
    row("RRLive", 2, "requestsChanged()", signal, "void", {}, false);
    row("RRLive", 3, "currentRequestChanged()", signal, "void", {}, false);
    row("RRLive", 4, "enabledChanged()", signal, "void", {}, false);
    row("RRLive", 5, "treeModelChanged()", signal, "void", {}, false);
    row("RRLive", 6, "resetResourceForRenderer(qlonglong)", slot, "void", {"renderer"}, false);
    row("RRLive", 7, "renderProcessIdAchieved(uint64_t,uint64_t)", slot, "void",
        {"id", "parentId"}, false);
    row("RRLive", 8, "flush()", slot, "void", {}, false);
    row("RRLive", 9, "renderProcessIdChanged(uint64_t,uint64_t)", slot, "void", {"lastId", "id"},
        false);
    row("Rules", 0, "enabledChanged()", signal, "void", {}, false);
    row("Rules", 1, "load()", slot, "void", {}, false);
}

void TestRuleInterfaces::methods()
{
    checkMethod(testedClasses);
}

void TestRuleInterfaces::classShape_data()
{
    addClassShapeColumns();
    addClassShapeRow("RuleManagerBackend", "QObject", 16, 2, true);
    addClassShapeRow("RRLive", "QObject", 10, 6, false);
    addClassShapeRow("Rules", "QObject", 2, 1, false);
}

void TestRuleInterfaces::classShape()
{
    checkClassShape(testedClasses, "Alerts");
}

void TestRuleInterfaces::properties_data()
{
    addPropertyColumns();
    const auto row = addPropertyRow;
    row("RuleManagerBackend", 0, "defaultFilePath", "QString", false, "", "unchanged");
    row("RuleManagerBackend", 1, "applicationTitle", "QString", false, "", "unchanged");
    row("RRLive", 0, "treeModel", "QStandardItemModel*", true, "treeModelChanged",
        "QStandardItemModel*");
    row("RRLive", 1, "enabled", "bool", true, "enabledChanged", "");
    row("RRLive", 2, "showPassed", "bool", true, "showPassedChanged", "");
    row("RRLive", 3, "showBlocked", "bool", true, "showBlockedChanged", "");
    row("RRLive", 4, "requests", "QList<RequestResponse*>", true, "requestsChanged",
        "QList<RequestResponse*>");
    row("RRLive", 5, "currentRequest", "RequestResponse*", true, "currentRequestChanged",
        "RequestResponse*");
    row("Rules", 0, "enabled", "bool", true, "enabledChanged", "unchanged");
}

void TestRuleInterfaces::properties()
{
    checkProperty(testedClasses);
}

// moc records the typedef's name; the meta-type behind it is the platform's
// 64-bit unsigned type (unsigned long on LP64 Linux).
void TestRuleInterfaces::unsignedRendererArguments()
{
    const QMetaObject &meta = RRLive::staticMetaObject;
    for (const char *signature : {"renderProcessIdAchieved(uint64_t,uint64_t)",
                                  "renderProcessIdChanged(uint64_t,uint64_t)"}) {
        const int index = meta.indexOfSlot(signature);
        QVERIFY2(index >= 0, signature);
        const QMetaMethod method = meta.method(index);
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(method.parameterTypeName(i), QByteArray("uint64_t"));
            QCOMPARE(method.parameterMetaType(i), QMetaType::fromType<uint64_t>());
            QCOMPARE(method.parameterMetaType(i).sizeOf(), 8);
        }
    }
    QCOMPARE(meta.indexOfSlot("renderProcessIdAchieved(qulonglong,qulonglong)"), -1);
    const QMetaMethod reset = meta.method(meta.indexOfSlot("resetResourceForRenderer(qlonglong)"));
    QCOMPARE(reset.parameterMetaType(0), QMetaType::fromType<qint64>());
}

void TestRuleInterfaces::requestListIsSequence()
{
    const QMetaType list = QMetaType::fromType<QList<RequestResponse *>>();
    QVERIFY(QMetaType::canConvert(list, QMetaType::fromType<QSequentialIterable>()));
    QVERIFY(QMetaType::canView(list, QMetaType::fromType<QSequentialIterable>()));
}

void TestRuleInterfaces::signalIndexAndArgumentTypes()
{
    QCOMPARE(ownSignalIndex(RRLive::staticMetaObject, &RRLive::treeModelChanged), 5);
    QCOMPARE(ownSignalIndex(RuleManagerBackend::staticMetaObject, &RuleManagerBackend::rulesSaved),
             0);
    QCOMPARE(ownSignalIndex(Rules::staticMetaObject, &Rules::enabledChanged), 0);
    // Another class's signal of the same shape is not the class's own.
    QCOMPARE(ownSignalIndex(RRLive::staticMetaObject, &Rules::enabledChanged), notAnswered);
    QCOMPARE(ownSignalIndex(Rules::staticMetaObject, &RRLive::enabledChanged), notAnswered);

    // The argument types are all in the meta-object: none is registered on request.
    LiveTreeFixture live;
    const int slot =
        RRLive::staticMetaObject.indexOfSlot("renderProcessIdAchieved(uint64_t,uint64_t)");
    QMetaType answer = QMetaType::fromType<int>();
    int argument = 0;
    void *arguments[] = {&answer, &argument};
    QMetaObject::metacall(&live.tree, QMetaObject::RegisterMethodArgumentMetaType, slot,
                          arguments);
    QVERIFY(!answer.isValid());
}

void TestRuleInterfaces::qmlReadsProperties_data()
{
    addExpressionColumns();

    QTest::newRow("default file path")
        << "backend.defaultFilePath"
        << QVariant(QDir::toNativeSeparators(QDir::homePath() + "/xapt/rules.json"));
    QTest::newRow("application title")
        << "backend.applicationTitle" << QVariant("XAPT Rule Manager - 0.0.0.0");
    QTest::newRow("tree model") << "live.treeModel.rowCount()" << QVariant(2);
    QTest::newRow("live enabled") << "live.enabled" << QVariant(false);
    QTest::newRow("show passed") << "live.showPassed" << QVariant(true);
    QTest::newRow("show blocked") << "live.showBlocked" << QVariant(true);
    QTest::newRow("requests") << "live.requests.length" << QVariant(2);
    QTest::newRow("no current request") << "live.currentRequest === null" << QVariant(true);
    QTest::newRow("rules enabled") << "rules.enabled" << QVariant(false);
    QTest::newRow("direction names")
        << "backend.directionNames().join(',')" << QVariant("Inbound,Outbound,Both");
    QTest::newRow("default direction")
        << "backend.defaultDirectionForScope('Request')" << QVariant("Outbound");
    QTest::newRow("direction of unknown scope")
        << "backend.directionAllowedForScope('Nothing', 'Both')" << QVariant(false);
    QTest::newRow("log allowed for requests")
        << "backend.actionAllowedForScope('Request', 'Log')" << QVariant(true);
    QTest::newRow("scope names hold Request")
        << "backend.scopeNames().indexOf('Request') >= 0" << QVariant(true);
    QTest::newRow("actions for scope within all")
        << "backend.actionNamesForScope('Request').every("
           "a => backend.actionNames().indexOf(a) >= 0)"
        << QVariant(true);
    QTest::newRow("condition properties narrow the scope's actions")
        << "backend.actionNamesForConditionProperties('Request', [' ', '']).join(',')"
           " === backend.actionNamesForScope('Request').join(',')"
        << QVariant(true);
    QTest::newRow("folder of a missing file")
        << "backend.pathFromUrl(backend.folderUrlForPath('/nowhere/rules.json'))"
        << QVariant("/nowhere");
    QTest::newRow("preview") << "JSON.parse(backend.previewJson([])).rules.length" << QVariant(0);
}

void TestRuleInterfaces::qmlReadsProperties()
{
    QFETCH(QString, expression);
    QFETCH(QVariant, expected);

    QmlScene scene;
    const std::optional<QVariant> value = scene.valueOf(expression);
    QVERIFY(value);
    QCOMPARE(value->toString(), expected.toString());
}

void TestRuleInterfaces::qmlWritesNotifyOnChange_data()
{
    QTest::addColumn<QByteArray>("object");
    QTest::addColumn<QString>("assignment");
    QTest::addColumn<QString>("check");
    QTest::addColumn<QStringList>("fired");

    const auto row = [](const char *name, const char *object, const char *assignment,
                        const char *check, const QStringList &fired) {
        QTest::newRow(name) << QByteArray(object) << QString::fromLatin1(assignment)
                            << QString::fromLatin1(check) << fired;
    };
    row("live enabled set", "live", "live.enabled = true", "live.enabled", {"enabledChanged"});
    row("live enabled same", "live", "live.enabled = false", "!live.enabled", {});
    // The list depends on both filters (its signal's order: filterOrder).
    row("passed hidden", "live", "live.showPassed = false", "live.requests.length === 1",
        {"showPassedChanged", "requestsChanged"});
    row("passed same", "live", "live.showPassed = true", "live.requests.length === 2", {});
    row("blocked hidden", "live", "live.showBlocked = false", "live.requests.length === 1",
        {"showBlockedChanged", "requestsChanged"});
    row("blocked same", "live", "live.showBlocked = true", "live.showBlocked", {});
    row("current set", "live", "live.currentRequest = live.requests[0]",
        "live.currentRequest === live.requests[0]", {"currentRequestChanged"});
    row("current same", "live", "live.currentRequest = null", "live.currentRequest === null", {});
    row("requests written", "live", "live.requests = []", "live.requests.length === 2", {});
    row("tree model written", "live", "live.treeModel = null", "live.treeModel !== null", {});
    row("rules enabled set", "rules", "rules.enabled = true", "rules.enabled", {"enabledChanged"});
    row("rules enabled same", "rules", "rules.enabled = false", "!rules.enabled", {});
    row("backend path read-only", "backend", "backend.defaultFilePath = '/elsewhere'",
        "backend.defaultFilePath !== '/elsewhere'", {});
}

void TestRuleInterfaces::qmlWritesNotifyOnChange()
{
    QFETCH(QByteArray, object);
    QFETCH(QString, assignment);
    QFETCH(QString, check);
    QFETCH(QStringList, fired);

    QmlScene scene;
    QCOMPARE(scene.firedBy(object, assignment), fired);
    QCOMPARE(scene.evaluate(check), QVariant(true));
}

void TestRuleInterfaces::qmlDrivesBackendOnFiles()
{
    QmlScene scene;
    const QString path = m_dir->filePath(QStringLiteral("made/rules.json"));
    QSignalSpy saved(&scene.backend, &RuleManagerBackend::rulesSaved);

    QVariantMap missing = scene.evaluate("backend.loadRules(" + jsText(path) + ")").toMap();
    QCOMPARE(missing.value("ok"), QVariant(true));
    QCOMPARE(missing.value("message"),
             QVariant("File does not exist yet. Empty rules file is ready."));
    QCOMPARE(missing.value("rules").toList(), QVariantList());

    const QVariantMap result =
        scene.evaluate("backend.saveRules(" + jsText(path) + ", [backend.defaultRule([])])")
            .toMap();
    QCOMPARE(result.value("ok"), QVariant(true));
    QVERIFY(QFile::exists(path));
    QCOMPARE(saved.count(), 1);
    QCOMPARE(saved.at(0).at(0).toString(), QDir::toNativeSeparators(path));

    const QVariantMap loaded = scene.evaluate("backend.loadRules(" + jsText(path) + ")").toMap();
    QCOMPARE(loaded.value("ok"), QVariant(true));
    QCOMPARE(loaded.value("message"), QVariant("Loaded 1 rules"));
    QCOMPARE(loaded.value("rules").toList().size(), 1);
    QCOMPARE(scene.evaluate("backend.validateRules(backend.loadRules(" + jsText(path)
                            + ").rules).ok"),
             QVariant(true));

    QFile broken(m_dir->filePath(QStringLiteral("broken.json")));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write("{ not json");
    broken.close();
    const QVariantMap refused =
        scene.evaluate("backend.loadRules(" + jsText(broken.fileName()) + ")").toMap();
    QCOMPARE(refused.value("ok"), QVariant(false));
    QVERIFY(refused.value("message").toString().startsWith("Invalid rules JSON: "));
    QVERIFY(!refused.contains("rules"));
    QCOMPARE(scene.evaluate("backend.validateRules([{}]).ok"), QVariant(false));
}

void TestRuleInterfaces::saveWithoutResultSlotStillWrites()
{
    RuleManagerBackend backend;
    const QString path = m_dir->filePath(QStringLiteral("rules.json"));
    QSignalSpy saved(&backend, &RuleManagerBackend::rulesSaved);
    const QVariantList rules{backend.defaultRule({})};
    QVERIFY(QMetaObject::invokeMethod(&backend, "saveRules", Q_ARG(QString, path),
                                      Q_ARG(QVariantList, rules)));
    QVERIFY(QFile::exists(path));
    QCOMPARE(saved.count(), 1);
    QCOMPARE(saved.at(0).at(0).toString(), QDir::toNativeSeparators(path));
    QCOMPARE(backend.loadRules(path).value("rules").toList().size(), 1);
}

void TestRuleInterfaces::qmlSeesRequestsAsArray_data()
{
    QTest::addColumn<bool>("showPassed");
    QTest::addColumn<bool>("showBlocked");
    QTest::addColumn<QString>("urls");

    QTest::newRow("both") << true << true << "https://blocked.example/,https://passed.example/";
    QTest::newRow("passed only") << true << false << "https://passed.example/";
    QTest::newRow("blocked only") << false << true << "https://blocked.example/";
    QTest::newRow("neither") << false << false << "";
}

void TestRuleInterfaces::qmlSeesRequestsAsArray()
{
    QFETCH(bool, showPassed);
    QFETCH(bool, showBlocked);
    QFETCH(QString, urls);

    QmlScene scene;
    scene.live.tree.setShowPassed(showPassed);
    scene.live.tree.setShowBlocked(showBlocked);
    bool failed = true;
    const QVariant listed = scene.evaluate(
        QStringLiteral("live.requests.map(r => r.requestUrl.toString()).sort().join(',')"),
        &failed);
    QVERIFY(!failed);
    QCOMPARE(listed.toString(), urls);
    QCOMPARE(scene.evaluate(QStringLiteral("Array.isArray(live.requests)")), QVariant(true));
}

void TestRuleInterfaces::filterOrder_data()
{
    QTest::addColumn<bool>("otherThread");
    QTest::newRow("owning thread") << false;
    QTest::newRow("other thread") << true;
}

// The list's signal comes first and on the owning thread, also when a filter
// is set elsewhere.
void TestRuleInterfaces::filterOrder()
{
    QFETCH(bool, otherThread);

    // Before the tree: its flush at the end still reaches the recorders.
    QStringList order;
    QList<QThread *> threads;
    LiveTreeFixture live;
    const auto record = [&order, &threads](const QString &name) {
        return [&order, &threads, name] {
            order << name;
            threads << QThread::currentThread();
        };
    };
    connect(&live.tree, &RRLive::requestsChanged, this, record("requestsChanged"));
    connect(&live.tree, &RRLive::showPassedChanged, this, record("showPassedChanged"));
    const auto hidePassed = [&live] { live.tree.setShowPassed(false); };
    if (otherThread)
        QVERIFY(runOnOtherThread(hidePassed));
    else
        hidePassed();
    QTRY_COMPARE(order.size(), 2);
    QCOMPARE(order, (QStringList{"requestsChanged", "showPassedChanged"}));
    QCOMPARE(threads, (QList<QThread *>{QThread::currentThread(), QThread::currentThread()}));
    QVERIFY(!live.tree.showPassed());
}

void TestRuleInterfaces::qmlCallsLiveTreeAndRulesSlots()
{
    QmlScene scene;
    QVERIFY(m_userData->writeUserFile(
        QStringLiteral("request.config.json"),
        R"({"rules": [{"name": "blocked host", "conditions": {"in": ["blocked", {"var": "request.url"}]}}]})"));
    scene.evaluate(QStringLiteral("rules.enabled = true"));
    QVERIFY(!scene.rules.blockRequest(scene.passed, false));
    scene.evaluate(QStringLiteral("rules.load()"));
    QVERIFY(scene.rules.blockRequest(scene.blocked, false));

    scene.live.tree.setCurrentRequest(scene.passed);
    OwnSignalLog log(&scene.live.tree, RRLive::staticMetaObject);
    scene.evaluate(QStringLiteral("live.flush()"));
    QCOMPARE(log.fired(),
             (QStringList{"requestsChanged", "currentRequestChanged", "treeModelChanged"}));
    QCOMPARE(scene.evaluate(QStringLiteral("live.requests.length")), QVariant(0));
    QCOMPARE(scene.evaluate(QStringLiteral("live.treeModel.rowCount()")), QVariant(0));
    QCOMPARE(scene.evaluate(QStringLiteral("live.currentRequest === null")), QVariant(true));
}

QTEST_GUILESS_MAIN(TestRuleInterfaces)
#include "tst_ruleinterfaces.moc"
