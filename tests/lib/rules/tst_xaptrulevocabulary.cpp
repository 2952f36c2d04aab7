#include "rules/xaptruleactiontype.h"
#include "rules/xaptruledirection.h"
#include "rules/xaptruleengine.h"
#include "rules/xaptrulescope.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

namespace {

using S = XAPTRuleScope;
using D = XAPTRuleDirection;
using A = XAPTRuleActionType;

// Opens the vocabulary queries that the loader and the evaluator use.
class Vocabulary : public XAPTRuleEngine
{
public:
    using XAPTRuleEngine::actionAllowedForConditions;
    using XAPTRuleEngine::actionAllowedForScope;
    using XAPTRuleEngine::conditionsReferenceAnyField;
    using XAPTRuleEngine::directionAllowedForScope;
    using XAPTRuleEngine::directionMatches;
    using XAPTRuleEngine::isBothOnlyScope;
    using XAPTRuleEngine::isInboundScope;
    using XAPTRuleEngine::isOutboundScope;
    using XAPTRuleEngine::normalizedKey;
    using XAPTRuleEngine::scopeImplemented;
};

struct ScopeRow
{
    S scope;
    const char *form;
    // Unknown: the scope allows no direction.
    D allowed;
};

const ScopeRow scopeTable[] = {
    {S::Unknown, "Unknown", D::Unknown},
    {S::PageContext, "PageContext", D::Both},
    {S::PageLoad, "PageLoad", D::Both},
    {S::Navigation, "Navigation", D::Both},
    {S::Click, "Click", D::Both},
    {S::FormSubmit, "FormSubmit", D::Outbound},
    {S::Request, "Request", D::Outbound},
    {S::Response, "Response", D::Inbound},
    {S::RequestHeader, "RequestHeader", D::Outbound},
    {S::ResponseHeader, "ResponseHeader", D::Inbound},
    {S::RequestBody, "RequestBody", D::Outbound},
    {S::ResponseBody, "ResponseBody", D::Inbound},
    {S::DOMMutation, "DOMMutation", D::Both},
    {S::JSExecution, "JSExecution", D::Both},
    {S::ScriptDownload, "ScriptDownload", D::Outbound},
    {S::LLMChat, "LLMChat", D::Both},
    {S::CookieAccess, "CookieAccess", D::Both},
    {S::StorageAccess, "StorageAccess", D::Both},
    {S::FileUpload, "FileUpload", D::Outbound},
    {S::FileDownload, "FileDownload", D::Inbound},
    {S::PermissionRequest, "PermissionRequest", D::Outbound},
    {S::PermissionResponse, "PermissionResponse", D::Inbound},
    {S::WebSocket, "WebSocket", D::Both},
    {S::XHR, "XHR", D::Outbound},
    {S::Fetch, "Fetch", D::Outbound},
    {S::Console, "Console", D::Both},
    {S::Error, "Error", D::Both},
};

const std::pair<D, const char *> directionTable[] = {{D::Unknown, "Unknown"},
                                                     {D::Inbound, "Inbound"},
                                                     {D::Outbound, "Outbound"},
                                                     {D::Both, "Both"}};

const std::pair<A, const char *> actionTypeTable[] = {
    {A::Unknown, "Unknown"},
    {A::Block, "Block"},
    {A::Log, "Log"},
    {A::TakeScreenshot, "TakeScreenshot"},
    {A::Alert, "Alert"},
    {A::CreateEvent, "CreateEvent"},
    {A::RedirectToUrl, "RedirectToUrl"},
    {A::TranslateBeforeUpload, "TranslateBeforeUpload"},
    {A::TranslateOnReceive, "TranslateOnReceive"},
};

enum class Kind { Scope, Direction, ActionType };

// Every enumerator of a kind with its string form, Unknown first.
QList<std::pair<int, QString>> formsOf(Kind kind)
{
    QList<std::pair<int, QString>> forms;
    switch (kind) {
    case Kind::Scope:
        for (const ScopeRow &row : scopeTable)
            forms.append({static_cast<int>(row.scope), QString::fromLatin1(row.form)});
        break;
    case Kind::Direction:
        for (const auto &[direction, form] : directionTable)
            forms.append({static_cast<int>(direction), QString::fromLatin1(form)});
        break;
    case Kind::ActionType:
        for (const auto &[type, form] : actionTypeTable)
            forms.append({static_cast<int>(type), QString::fromLatin1(form)});
        break;
    }
    return forms;
}

int read(Kind kind, const QString &text)
{
    switch (kind) {
    case Kind::Scope:
        return static_cast<int>(XAPTRuleEngine::scopeFromString(text));
    case Kind::Direction:
        return static_cast<int>(XAPTRuleEngine::directionFromString(text));
    case Kind::ActionType:
        return static_cast<int>(XAPTRuleEngine::actionTypeFromString(text));
    }
    return -1;
}

QString write(Kind kind, int number)
{
    switch (kind) {
    case Kind::Scope:
        return XAPTRuleEngine::scopeToString(static_cast<S>(number));
    case Kind::Direction:
        return XAPTRuleEngine::directionToString(static_cast<D>(number));
    case Kind::ActionType:
        return XAPTRuleEngine::actionTypeToString(static_cast<A>(number));
    }
    return {};
}

const char *nameOf(Kind kind)
{
    switch (kind) {
    case Kind::Scope:
        return "scope";
    case Kind::Direction:
        return "direction";
    case Kind::ActionType:
        return "action type";
    }
    return "";
}

constexpr Kind allKinds[] = {Kind::Scope, Kind::Direction, Kind::ActionType};

// Scalars too: a rules file may put any JSON value where conditions stand.
QJsonValue jsonValue(const char *json)
{
    const QByteArray wrapped = QByteArray("[") + json + "]";
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(wrapped, &error);
    if (error.error != QJsonParseError::NoError)
        qFatal("bad test JSON %s: %s", json, qPrintable(error.errorString()));
    return document.array().at(0);
}

} // namespace

Q_DECLARE_METATYPE(Kind)
Q_DECLARE_METATYPE(XAPTRuleScope)
Q_DECLARE_METATYPE(XAPTRuleDirection)

class TestXAPTRuleVocabulary : public QObject
{
    Q_OBJECT

private slots:
    void normalizedKey_data();
    void normalizedKey();
    void readsNamesLeniently_data();
    void readsNamesLeniently();
    void writesStringForms_data();
    void writesStringForms();
    void scopeBelongsToTheClassOfItsDirection_data();
    void scopeBelongsToTheClassOfItsDirection();
    void directionAllowedForScope_data();
    void directionAllowedForScope();
    void directionMatches_data();
    void directionMatches();
    void conditionsReferenceAnyField_data();
    void conditionsReferenceAnyField();
    void scopeImplemented();
    void catalogueAllowances_data();
    void catalogueAllowances();
};

void TestXAPTRuleVocabulary::normalizedKey_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("key");

    QTest::newRow("underscore, blanks around") << "  Request_Header "
                                               << "requestheader";
    QTest::newRow("hyphen") << "request-header"
                            << "requestheader";
    QTest::newRow("inner space") << "Response Body"
                                 << "responsebody";
    QTest::newRow("punctuation only") << "-"
                                      << "";
    QTest::newRow("all five characters") << "A.b/C-d_E f"
                                         << "abcdef";
    QTest::newRow("other white space only at the ends") << "\t\u00a0Request\tHeader\n"
                                                        << "request\theader";
    QTest::newRow("trimmed before removal") << "_\tRequest"
                                            << "\trequest";
}

void TestXAPTRuleVocabulary::normalizedKey()
{
    QFETCH(QString, text);
    QFETCH(QString, key);
    QCOMPARE(Vocabulary::normalizedKey(text), key);
}

void TestXAPTRuleVocabulary::readsNamesLeniently_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("expected");

    for (Kind kind : allKinds) {
        for (const auto &[number, form] : formsOf(kind)) {
            if (number == 0)
                continue;
            QTest::addRow("%s %s", nameOf(kind), qPrintable(form)) << kind << form << number;
            QTest::addRow("%s %s upper-case", nameOf(kind), qPrintable(form))
                << kind << form.toUpper() << number;
        }
    }

    const auto scope = [](const char *text, S expected) {
        QTest::addRow("scope '%s'", text)
            << Kind::Scope << QString::fromUtf8(text) << static_cast<int>(expected);
    };
    scope("REQUEST_BODY", S::RequestBody);
    scope(" request body ", S::RequestBody);
    scope("Request-Body", S::RequestBody);
    scope("request/body", S::RequestBody);
    scope("Page.Load", S::PageLoad);
    scope("request-header", S::RequestHeader);
    // Named but not implemented: the loader refuses them by name, not as Unknown.
    scope("JSExecution", S::JSExecution);
    scope("llm_chat", S::LLMChat);
    scope("Web-Socket", S::WebSocket);
    scope("Storage", S::Unknown);
    scope("cookie", S::Unknown);
    scope("Requests", S::Unknown);
    scope("", S::Unknown);
    scope("-", S::Unknown);
    scope("Unknown", S::Unknown);
    scope("Request\tHeader", S::Unknown);
    // Lower-cased and compared exactly: no case folding of the long s to "s".
    scope("\u017FcriptDownload", S::Unknown);

    const auto direction = [](const char *text, D expected) {
        QTest::addRow("direction '%s'", text)
            << Kind::Direction << QString::fromUtf8(text) << static_cast<int>(expected);
    };
    direction("", D::Both);
    direction("   ", D::Both);
    direction("-", D::Both);
    direction(" _./- ", D::Both);
    direction(" both ", D::Both);
    direction("IN-BOUND", D::Inbound);
    direction("out_bound", D::Outbound);
    direction("in", D::Unknown);
    direction("out", D::Unknown);
    direction("any", D::Unknown);
    direction("Inbound/Outbound", D::Unknown);
    direction("Unknown", D::Unknown);

    const auto actionType = [](const char *text, A expected) {
        QTest::addRow("action type '%s'", text)
            << Kind::ActionType << QString::fromUtf8(text) << static_cast<int>(expected);
    };
    actionType("Redirect to URL", A::RedirectToUrl);
    actionType("take_screenshot", A::TakeScreenshot);
    actionType("translate-before-upload", A::TranslateBeforeUpload);
    actionType(" Create.Event ", A::CreateEvent);
    actionType("Screenshot", A::Unknown);
    actionType("redirect", A::Unknown);
    actionType("Blocked", A::Unknown);
    actionType("", A::Unknown);
    actionType("-", A::Unknown);
}

void TestXAPTRuleVocabulary::readsNamesLeniently()
{
    QFETCH(Kind, kind);
    QFETCH(QString, text);
    QFETCH(int, expected);
    QCOMPARE(read(kind, text), expected);
}

void TestXAPTRuleVocabulary::writesStringForms_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("form");

    for (Kind kind : allKinds) {
        const QList<std::pair<int, QString>> forms = formsOf(kind);
        for (const auto &[number, form] : forms)
            QTest::addRow("%s %d", nameOf(kind), number) << kind << number << form;
        const QString unknown = QStringLiteral("Unknown");
        for (int outside : {-1, static_cast<int>(forms.size()), 1000})
            QTest::addRow("%s %d, outside", nameOf(kind), outside) << kind << outside << unknown;
    }
}

void TestXAPTRuleVocabulary::writesStringForms()
{
    QFETCH(Kind, kind);
    QFETCH(int, number);
    QFETCH(QString, form);
    QCOMPARE(write(kind, number), form);
}

void TestXAPTRuleVocabulary::scopeBelongsToTheClassOfItsDirection_data()
{
    QTest::addColumn<XAPTRuleScope>("scope");
    QTest::addColumn<XAPTRuleDirection>("allowed");

    for (const ScopeRow &row : scopeTable)
        QTest::newRow(row.form) << row.scope << row.allowed;
    QTest::newRow("27, outside") << static_cast<S>(27) << D::Unknown;
    QTest::newRow("-1, outside") << static_cast<S>(-1) << D::Unknown;
}

void TestXAPTRuleVocabulary::scopeBelongsToTheClassOfItsDirection()
{
    QFETCH(XAPTRuleScope, scope);
    QFETCH(XAPTRuleDirection, allowed);
    QCOMPARE(Vocabulary::isInboundScope(scope), allowed == D::Inbound);
    QCOMPARE(Vocabulary::isOutboundScope(scope), allowed == D::Outbound);
    QCOMPARE(Vocabulary::isBothOnlyScope(scope), allowed == D::Both);
}

void TestXAPTRuleVocabulary::directionAllowedForScope_data()
{
    QTest::addColumn<XAPTRuleScope>("scope");
    QTest::addColumn<XAPTRuleDirection>("direction");
    QTest::addColumn<bool>("allowed");

    for (const ScopeRow &row : scopeTable) {
        for (const auto &[direction, form] : directionTable) {
            QTest::addRow("%s %s", row.form, form)
                << row.scope << direction << (direction != D::Unknown && direction == row.allowed);
        }
    }
    QTest::newRow("Request 4, outside") << S::Request << static_cast<D>(4) << false;
    QTest::newRow("Click -1, outside") << S::Click << static_cast<D>(-1) << false;
    QTest::newRow("27, outside, Both") << static_cast<S>(27) << D::Both << false;
}

void TestXAPTRuleVocabulary::directionAllowedForScope()
{
    QFETCH(XAPTRuleScope, scope);
    QFETCH(XAPTRuleDirection, direction);
    QFETCH(bool, allowed);
    QCOMPARE(Vocabulary::directionAllowedForScope(scope, direction), allowed);
}

void TestXAPTRuleVocabulary::directionMatches_data()
{
    QTest::addColumn<XAPTRuleScope>("scope");
    QTest::addColumn<XAPTRuleDirection>("rule");
    QTest::addColumn<XAPTRuleDirection>("event");
    QTest::addColumn<bool>("matches");

    QTest::newRow("both-only, event unknown") << S::Click << D::Outbound << D::Unknown << true;
    QTest::newRow("both-only, directions differ") << S::Click << D::Inbound << D::Outbound << true;
    QTest::newRow("both-only, both unknown") << S::PageLoad << D::Unknown << D::Unknown << true;
    QTest::newRow("unimplemented both-only") << S::WebSocket << D::Both << D::Inbound << true;
    QTest::newRow("outbound, event unknown") << S::Request << D::Outbound << D::Unknown << false;
    QTest::newRow("outbound, same") << S::Request << D::Outbound << D::Outbound << true;
    QTest::newRow("outbound, other") << S::Request << D::Inbound << D::Outbound << false;
    QTest::newRow("unknown equals unknown") << S::Request << D::Unknown << D::Unknown << false;
    QTest::newRow("inbound, same") << S::Response << D::Inbound << D::Inbound << true;
    QTest::newRow("inbound, rule Both") << S::Response << D::Both << D::Inbound << false;
    QTest::newRow("unknown scope is not both-only")
        << S::Unknown << D::Both << D::Inbound << false;
}

void TestXAPTRuleVocabulary::directionMatches()
{
    QFETCH(XAPTRuleScope, scope);
    QFETCH(XAPTRuleDirection, rule);
    QFETCH(XAPTRuleDirection, event);
    QFETCH(bool, matches);
    QCOMPARE(Vocabulary::directionMatches(scope, rule, event), matches);
}

void TestXAPTRuleVocabulary::conditionsReferenceAnyField_data()
{
    QTest::addColumn<QJsonValue>("conditions");
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<bool>("references");

    const QStringList none;
    const QStringList body{QStringLiteral("request_body")};
    const QStringList bodies{QStringLiteral("request_body"), QStringLiteral("response_body")};

    QTest::newRow("no fields, empty conditions") << jsonValue("{}") << none << true;
    QTest::newRow("no fields, null") << jsonValue("null") << none << true;
    QTest::newRow("empty conditions") << jsonValue("{}") << body << false;
    QTest::newRow("var string") << jsonValue(R"({"var": "request_body"})") << body << true;
    QTest::newRow("var of another field")
        << jsonValue(R"({"var": "request_url"})") << body << false;
    QTest::newRow("var differs in case")
        << jsonValue(R"({"var": "Request_Body"})") << body << false;
    QTest::newRow("var not trimmed") << jsonValue(R"({"var": " request_body"})") << body << false;
    QTest::newRow("var array, first element")
        << jsonValue(R"({"var": ["request_body", ""]})") << body << true;
    QTest::newRow("var array, default only")
        << jsonValue(R"({"var": ["request_url", "request_body"]})") << body << false;
    QTest::newRow("var empty array") << jsonValue(R"({"var": []})") << body << false;
    QTest::newRow("var number") << jsonValue(R"({"var": 5})") << body << false;
    QTest::newRow("var inside var")
        << jsonValue(R"({"var": {"var": "request_body"}})") << body << true;
    QTest::newRow("missing list") << jsonValue(R"({"missing": ["request_body"]})") << body
                                  << false;
    QTest::newRow("plain string operand")
        << jsonValue(R"({"==": ["request_body", "x"]})") << body << false;
    QTest::newRow("top-level string") << jsonValue(R"("request_body")") << body << false;
    QTest::newRow("nested, second field of the list")
        << jsonValue(R"({"and": [{"==": [1, 1]}, {"!": {"var": "response_body"}}]})") << bodies
        << true;
    QTest::newRow("later member after a miss")
        << jsonValue(R"({"if": [{"var": "request_url"}, {"var": ["request_body"]}, null]})")
        << body << true;
    QTest::newRow("top-level array")
        << jsonValue(R"([1, [{"var": "request_body"}]])") << body << true;
}

void TestXAPTRuleVocabulary::conditionsReferenceAnyField()
{
    QFETCH(QJsonValue, conditions);
    QFETCH(QStringList, fields);
    QFETCH(bool, references);
    QCOMPARE(Vocabulary::conditionsReferenceAnyField(conditions, fields), references);
}

// The catalogue is asked with the string forms the engine writes.
void TestXAPTRuleVocabulary::scopeImplemented()
{
    const QList<S> unimplemented{S::Unknown, S::JSExecution, S::LLMChat, S::WebSocket};
    for (const ScopeRow &row : scopeTable)
        QCOMPARE(Vocabulary::scopeImplemented(row.scope), !unimplemented.contains(row.scope));
    QVERIFY(!Vocabulary::scopeImplemented(static_cast<S>(27)));
    QVERIFY(!Vocabulary::scopeImplemented(static_cast<S>(-1)));
}

void TestXAPTRuleVocabulary::catalogueAllowances_data()
{
    QTest::addColumn<XAPTRuleScope>("scope");
    QTest::addColumn<XAPTRuleActionType>("type");
    QTest::addColumn<bool>("allowed");

    QTest::newRow("block a request") << S::Request << A::Block << true;
    QTest::newRow("unknown action") << S::Request << A::Unknown << false;
    QTest::newRow("unknown scope") << S::Unknown << A::Block << false;
    QTest::newRow("unimplemented scope") << S::WebSocket << A::Log << false;
    QTest::newRow("action beyond the enumeration") << S::Request << static_cast<A>(99) << false;
}

// Without conditions the fields narrow nothing: both queries agree.
void TestXAPTRuleVocabulary::catalogueAllowances()
{
    QFETCH(XAPTRuleScope, scope);
    QFETCH(XAPTRuleActionType, type);
    QFETCH(bool, allowed);
    QCOMPARE(Vocabulary::actionAllowedForScope(scope, type), allowed);
    QCOMPARE(Vocabulary::actionAllowedForConditions(scope, type, QJsonObject()), allowed);
}

QTEST_GUILESS_MAIN(TestXAPTRuleVocabulary)
#include "tst_xaptrulevocabulary.moc"
