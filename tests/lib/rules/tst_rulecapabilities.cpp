#include "rules/rulecapabilities.h"

#include <QJsonDocument>
#include <QtTest>

namespace {

const QStringList always{QStringLiteral("CreateEvent"), QStringLiteral("TakeScreenshot"),
                         QStringLiteral("Alert"), QStringLiteral("Log")};

// The always-allowed four with the given actions, in the catalogue's action order.
QStringList withAlways(const QStringList &extra)
{
    QStringList names;
    for (const QString &name : RuleCapabilities::actionNames()) {
        if (always.contains(name) || extra.contains(name))
            names.append(name);
    }
    return names;
}

QJsonObject conditions(const char *json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        qFatal("bad conditions in a test row: %s", json);
    return document.object();
}

} // namespace

class TestRuleCapabilities : public QObject
{
    Q_OBJECT

private slots:
    void catalogueListsInOrder();
    void exactNamesAfterTrimming_data();
    void exactNamesAfterTrimming();
    void actionsOfScope_data();
    void actionsOfScope();
    void actionsNarrowedByFields_data();
    void actionsNarrowedByFields();
    void conditionProperties_data();
    void conditionProperties();
    void actionsAllowedByConditions_data();
    void actionsAllowedByConditions();
};

void TestRuleCapabilities::catalogueListsInOrder()
{
    QCOMPARE(RuleCapabilities::implementedScopeNames(), QStringList({"PageContext",
                                                                     "PageLoad",
                                                                     "Navigation",
                                                                     "Click",
                                                                     "FormSubmit",
                                                                     "Request",
                                                                     "RequestHeader",
                                                                     "RequestBody",
                                                                     "Response",
                                                                     "ResponseHeader",
                                                                     "ResponseBody",
                                                                     "DOMMutation",
                                                                     "ScriptDownload",
                                                                     "CookieAccess",
                                                                     "StorageAccess",
                                                                     "FileUpload",
                                                                     "FileDownload",
                                                                     "PermissionRequest",
                                                                     "PermissionResponse",
                                                                     "XHR",
                                                                     "Fetch",
                                                                     "Console",
                                                                     "Error"}));
    QCOMPARE(RuleCapabilities::actionNames(),
             QStringList({"Block", "RedirectToUrl", "CreateEvent", "TakeScreenshot", "Alert",
                          "TranslateBeforeUpload", "TranslateOnReceive", "Log"}));
    for (const QString &scope : RuleCapabilities::implementedScopeNames())
        QVERIFY2(RuleCapabilities::scopeImplemented(scope), qPrintable(scope));
}

void TestRuleCapabilities::exactNamesAfterTrimming_data()
{
    QTest::addColumn<QString>("scope");
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("scopeImplemented");
    QTest::addColumn<bool>("actionAllowed");

    QTest::newRow("blanks around scope") << " Request "
                                         << "Block" << true << true;
    QTest::newRow("tab and newline") << "\tFetch\n"
                                     << "Log" << true << true;
    QTest::newRow("lower-case scope") << "request"
                                      << "Block" << false << false;
    QTest::newRow("hyphenated scope") << "Request-Header"
                                      << "Block" << false << false;
    QTest::newRow("engine-only WebSocket") << "WebSocket"
                                           << "Log" << false << false;
    QTest::newRow("engine-only JSExecution") << "JSExecution"
                                             << "Log" << false << false;
    QTest::newRow("engine-only LLMChat") << "LLMChat"
                                         << "Log" << false << false;
    QTest::newRow("Unknown scope") << "Unknown"
                                   << "Log" << false << false;
    QTest::newRow("empty scope") << ""
                                 << "Log" << false << false;
    QTest::newRow("lower-case action") << "Request"
                                       << "block" << true << false;
    QTest::newRow("blanks around action") << "Request"
                                          << " Block " << true << true;
    QTest::newRow("Unknown action") << "Request"
                                    << "Unknown" << true << false;
    QTest::newRow("empty action") << "Request"
                                  << "" << true << false;
    QTest::newRow("action the scope lacks") << "Click"
                                            << "Block" << true << false;
    QTest::newRow("receive rewrite on upload scope") << "RequestBody"
                                                     << "TranslateOnReceive" << true << false;
}

void TestRuleCapabilities::exactNamesAfterTrimming()
{
    QFETCH(QString, scope);
    QFETCH(QString, action);
    QFETCH(bool, scopeImplemented);
    QFETCH(bool, actionAllowed);

    QCOMPARE(RuleCapabilities::scopeImplemented(scope), scopeImplemented);
    QCOMPARE(RuleCapabilities::actionAllowedForScope(scope, action), actionAllowed);
    QCOMPARE(RuleCapabilities::actionAllowedForProperties(scope, action, {}), actionAllowed);
}

void TestRuleCapabilities::actionsOfScope_data()
{
    QTest::addColumn<QString>("scope");
    QTest::addColumn<QStringList>("actions");

    const QStringList navigation = withAlways({"Block", "RedirectToUrl"});
    const QStringList upload = withAlways({"Block", "TranslateBeforeUpload"});
    const QStringList receive = withAlways({"Block", "TranslateOnReceive"});
    const QStringList blockOnly = withAlways({"Block"});

    QTest::newRow("PageContext") << "PageContext" << always;
    QTest::newRow("PageLoad") << "PageLoad" << navigation;
    QTest::newRow("Navigation") << "Navigation" << navigation;
    QTest::newRow("Click") << "Click" << always;
    QTest::newRow("FormSubmit") << "FormSubmit"
                                << withAlways({"Block", "RedirectToUrl", "TranslateBeforeUpload"});
    QTest::newRow("Request") << "Request"
                             << withAlways({"Block", "RedirectToUrl", "TranslateBeforeUpload"});
    QTest::newRow("RequestHeader") << "RequestHeader" << upload;
    QTest::newRow("RequestBody") << "RequestBody" << upload;
    QTest::newRow("Response") << "Response" << receive;
    QTest::newRow("ResponseHeader") << "ResponseHeader" << receive;
    QTest::newRow("ResponseBody") << "ResponseBody" << receive;
    QTest::newRow("DOMMutation") << "DOMMutation" << always;
    QTest::newRow("ScriptDownload") << "ScriptDownload" << blockOnly;
    QTest::newRow("CookieAccess") << "CookieAccess" << always;
    QTest::newRow("StorageAccess") << "StorageAccess" << always;
    QTest::newRow("FileUpload") << "FileUpload" << withAlways({"TranslateBeforeUpload"});
    QTest::newRow("FileDownload") << "FileDownload" << blockOnly;
    QTest::newRow("PermissionRequest") << "PermissionRequest" << blockOnly;
    QTest::newRow("PermissionResponse") << "PermissionResponse" << always;
    QTest::newRow("XHR") << "XHR" << withAlways({"TranslateBeforeUpload"});
    QTest::newRow("Fetch") << "Fetch"
                           << QStringList({"Block", "CreateEvent", "TakeScreenshot", "Alert",
                                           "TranslateBeforeUpload", "TranslateOnReceive", "Log"});
    QTest::newRow("Console") << "Console" << always;
    QTest::newRow("Error") << "Error" << always;
    QTest::newRow("trimmed name") << " Fetch "
                                  << QStringList({"Block", "CreateEvent", "TakeScreenshot",
                                                  "Alert", "TranslateBeforeUpload",
                                                  "TranslateOnReceive", "Log"});
    QTest::newRow("Unknown") << "Unknown" << QStringList();
    QTest::newRow("not implemented") << "JSExecution" << QStringList();
    QTest::newRow("wrong case") << "fetch" << QStringList();
}

void TestRuleCapabilities::actionsOfScope()
{
    QFETCH(QString, scope);
    QFETCH(QStringList, actions);

    QCOMPARE(RuleCapabilities::actionNamesForScope(scope), actions);
    // No field read: nothing narrows.
    QCOMPARE(RuleCapabilities::actionNamesForProperties(scope, {}), actions);
    for (const QString &action : RuleCapabilities::actionNames())
        QCOMPARE(RuleCapabilities::actionAllowedForScope(scope, action), actions.contains(action));
}

void TestRuleCapabilities::actionsNarrowedByFields_data()
{
    QTest::addColumn<QString>("scope");
    QTest::addColumn<QStringList>("properties");
    QTest::addColumn<QStringList>("actions");

    const QStringList request = withAlways({"Block", "RedirectToUrl", "TranslateBeforeUpload"});
    const QStringList requestNoRedirect = withAlways({"Block", "TranslateBeforeUpload"});
    const QStringList fetch = withAlways({"Block", "TranslateBeforeUpload", "TranslateOnReceive"});
    const QStringList fetchReceive = withAlways({"TranslateOnReceive"});
    const QStringList xhr = withAlways({"TranslateBeforeUpload"});

    QTest::newRow("Request, URL") << "Request" << QStringList{"request_url"} << request;
    QTest::newRow("Request, URL and page")
        << "Request" << QStringList{"request_url", "page_domain"} << requestNoRedirect;
    QTest::newRow("Request, dotted URL in capitals")
        << "Request" << QStringList{"Request.URL"} << request;
    QTest::newRow("Request, blanks around remote.ip")
        << "Request" << QStringList{" remote.ip "} << request;
    QTest::newRow("Request, host and address")
        << "Request" << QStringList{"remote_hostname", "remote_ip", "remote.hostname"} << request;
    QTest::newRow("Request, method")
        << "Request" << QStringList{"request_method"} << requestNoRedirect;
    QTest::newRow("Request, empty name") << "Request" << QStringList{""} << requestNoRedirect;
    QTest::newRow("Request, duplicates")
        << "Request" << QStringList{"request_url", "request_url"} << request;
    QTest::newRow("XHR, phase") << "XHR" << QStringList{"xhr_phase"} << xhr;
    QTest::newRow("XHR, request fields")
        << "XHR" << QStringList{"request_cookie", "has_body", "request_x_request_id"} << xhr;
    QTest::newRow("XHR, response field") << "XHR" << QStringList{"response_status_code"} << always;
    QTest::newRow("XHR, dotted URL is not an XHR field")
        << "XHR" << QStringList{"request.url"} << always;
    QTest::newRow("XHR, fetch phase") << "XHR" << QStringList{"fetch_phase"} << always;
    QTest::newRow("XHR, empty name") << "XHR" << QStringList{""} << xhr;
    QTest::newRow("Fetch, response field")
        << "Fetch" << QStringList{"response_status_code"} << fetchReceive;
    QTest::newRow("Fetch, request and response")
        << "Fetch" << QStringList{"request_method", "response_body"} << fetchReceive;
    QTest::newRow("Fetch, response prefix after lower-casing")
        << "Fetch" << QStringList{"Response_Headers"} << fetchReceive;
    QTest::newRow("Fetch, dotted response is no prefix")
        << "Fetch" << QStringList{"response.body"} << always;
    QTest::newRow("Fetch, page field") << "Fetch" << QStringList{"page_url"} << always;
    QTest::newRow("Fetch, response and page")
        << "Fetch" << QStringList{"response_body", "page_url"} << always;
    QTest::newRow("Fetch, dotted request fields")
        << "Fetch" << QStringList{"request.body", "remote.hostname", "fetch_phase"} << fetch;
    QTest::newRow("Fetch, xhr phase") << "Fetch" << QStringList{"xhr_phase"} << always;
    QTest::newRow("Fetch, empty name") << "Fetch" << QStringList{""} << fetch;
    QTest::newRow("PageLoad keeps its actions")
        << "PageLoad" << QStringList{"page_url", "response_body", ""}
        << withAlways({"Block", "RedirectToUrl"});
    QTest::newRow("ResponseBody keeps its actions") << "ResponseBody" << QStringList{"request_url"}
                                                    << withAlways({"Block", "TranslateOnReceive"});
    QTest::newRow("FormSubmit keeps its actions")
        << "FormSubmit" << QStringList{"form_action"}
        << withAlways({"Block", "RedirectToUrl", "TranslateBeforeUpload"});
    QTest::newRow("Click keeps its actions") << "Click" << QStringList{"anything"} << always;
    QTest::newRow("trimmed scope") << " Request " << QStringList{"page_url"} << requestNoRedirect;
    QTest::newRow("unknown scope") << "request" << QStringList{"request_url"} << QStringList();
    QTest::newRow("unimplemented scope")
        << "WebSocket" << QStringList{"request_url"} << QStringList();
}

void TestRuleCapabilities::actionsNarrowedByFields()
{
    QFETCH(QString, scope);
    QFETCH(QStringList, properties);
    QFETCH(QStringList, actions);

    QCOMPARE(RuleCapabilities::actionNamesForProperties(scope, properties), actions);
    for (const QString &action : RuleCapabilities::actionNames()) {
        QCOMPARE(RuleCapabilities::actionAllowedForProperties(scope, action, properties),
                 actions.contains(action));
    }
}

void TestRuleCapabilities::conditionProperties_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QStringList>("properties");

    QTest::newRow("lower-cased, once, sorted")
        << QByteArray(R"({"and": [{"==": [{"var": "Request_URL"}, "x"]},
                                   {"var": "has_body"},
                                   {"!=": [{"var": ["Remote_Hostname", "none"]},
                                           {"var": "Request_URL"}]}]})")
        << QStringList{"has_body", "remote_hostname", "request_url"};
    QTest::newRow("no var") << QByteArray(R"({"==": [1, 1]})") << QStringList();
    QTest::newRow("empty conditions") << QByteArray("{}") << QStringList();
    QTest::newRow("missing lists name nothing")
        << QByteArray(R"({"and": [{"missing": ["request_url", "page_url"]},
                                   {"missing_some": [1, ["request_body"]]}]})")
        << QStringList();
    QTest::newRow("trimmed, blank dropped")
        << QByteArray(R"({"or": [{"var": "  Page_Title "}, {"var": "   "}, {"var": ""}]})")
        << QStringList{"page_title"};
    QTest::newRow("var that is no name")
        << QByteArray(R"({"or": [{"var": 3}, {"var": []}, {"var": [2, "x"]}, {"var": null}]})")
        << QStringList();
    QTest::newRow("dotted path is one name")
        << QByteArray(R"({"in": ["a", {"var": "Request.Headers.Cookie"}]})")
        << QStringList{"request.headers.cookie"};
    QTest::newRow("var inside var default")
        << QByteArray(R"({"var": ["page_url", {"var": "page_domain"}]})")
        << QStringList{"page_domain", "page_url"};
    QTest::newRow("deep in arrays")
        << QByteArray(R"({"if": [[[{"var": "z_last"}]], {"var": "a_first"}, {"var": "m.mid"}]})")
        << QStringList{"a_first", "m.mid", "z_last"};
}

void TestRuleCapabilities::conditionProperties()
{
    QFETCH(QByteArray, json);
    QFETCH(QStringList, properties);

    QCOMPARE(RuleCapabilities::conditionProperties(conditions(json.constData())), properties);
}

void TestRuleCapabilities::actionsAllowedByConditions_data()
{
    QTest::addColumn<QString>("scope");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("allowed");

    QTest::newRow("no field: scope's actions")
        << "Request"
        << "RedirectToUrl" << QByteArray(R"({"==": [1, 1]})") << true;
    QTest::newRow("URL only") << "Request"
                              << "RedirectToUrl"
                              << QByteArray(R"({"==": [{"var": "request_url"}, "u"]})") << true;
    QTest::newRow("URL and page")
        << "Request"
        << " RedirectToUrl "
        << QByteArray(R"({"and": [{"var": "request_url"}, {"var": "page_domain"}]})") << false;
    QTest::newRow("missing does not narrow")
        << "Request"
        << "RedirectToUrl" << QByteArray(R"({"missing": ["page_domain"]})") << true;
    QTest::newRow("Fetch block on response field")
        << "Fetch"
        << "Block" << QByteArray(R"({"var": "response_status_code"})") << false;
    QTest::newRow("Fetch receive rewrite on response field")
        << "Fetch"
        << "TranslateOnReceive" << QByteArray(R"({"var": "response_status_code"})") << true;
    QTest::newRow("PageLoad redirect on any field")
        << "PageLoad"
        << "RedirectToUrl" << QByteArray(R"({"var": "page_title"})") << true;
    QTest::newRow("action outside scope") << "Click"
                                          << "Block" << QByteArray(R"({"==": [1, 1]})") << false;
    QTest::newRow("lower-case action") << "Fetch"
                                       << "log" << QByteArray("{}") << false;
    QTest::newRow("unknown scope") << "Unknown"
                                   << "Log" << QByteArray("{}") << false;
}

void TestRuleCapabilities::actionsAllowedByConditions()
{
    QFETCH(QString, scope);
    QFETCH(QString, action);
    QFETCH(QByteArray, json);
    QFETCH(bool, allowed);

    QCOMPARE(RuleCapabilities::actionAllowedForConditions(scope, action,
                                                          conditions(json.constData())),
             allowed);
}

QTEST_GUILESS_MAIN(TestRuleCapabilities)
#include "tst_rulecapabilities.moc"
