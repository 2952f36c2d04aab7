/*
 * Data-driven QtTest cases call SecurityTools and compare what it returns with values written out
 * by hand, with the output of command-line programs, or with direct calls to the analyzer,
 * investigator and time parser behind it. Most cases build a fresh SecurityTools, tighten its
 * limits through a small JSON configuration when size matters, make one call and compare the
 * complete result map, so that an extra key fails as well as a wrong value. Helpers in the unnamed
 * namespaces build those maps, run the reference programs and override environment variables for
 * one scope. The executable also serves as its own child process: main looks for a special
 * argument and then runs the clipboard calls without a GUI application instead of the test suite.
 */
#include "security/securityanalyzer.h"
#include "security/securityinvestigator.h"
#include "security/securitytimeparser.h"
#include "security/securitytools.h"

#include "foundation/childprocessenvironment.h"
#include "metaobjectlisting.h"
#include "xselections.h"
#include "xvfbtestmain.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <optional>

// The facade on a display of its own: its published interface, the size gate,
// the decode, encode and hash transforms against coreutils, the X11 clipboard
// as xclip sees it, the setters' signals, the limits, the default export
// location under a controlled home, and the CSV save read back by python3.
class TestSecurityTools : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs the private slots in the order of declaration and pairs a slot with the one of
    // the same name ending in _data, which fills its rows. Renaming one of a pair without the
    // other cuts the test off from its data.
    void publishedMethods();
    void methodDetails_data();
    void methodDetails();
    void properties_data();
    void properties();

    void sizeGate_data();
    void sizeGate();
    void limitStatus_data();
    void limitStatus();
    void textTransforms_data();
    void textTransforms();
    void unsupportedTextTransformBeforeGate();
    void decodeEncodeAndHash_data();
    void decodeEncodeAndHash();

    void clipboard();
    void clipboardWithoutGuiApplication();

    void settersNotifyOnChange_data();
    void settersNotifyOnChange();
    void configureLimits_data();
    void configureLimits();
    void policyReachesPassThrough_data();
    void policyReachesPassThrough();
    void timeTransformPassesArguments_data();
    void timeTransformPassesArguments();
    void currentTimeIsNow();

    void exportDefaultUrl_data();
    void exportDefaultUrl();
    void saveIndicatorsRefused_data();
    void saveIndicatorsRefused();
    void saveIndicators();
};

namespace {

// Tells a shared test body which facade method a data row is for. sizeGate covers the five values;
// decodeEncodeAndHash uses just DecodeEncode and Hash.
enum class Call { TextTransform, TextTransformResult, DecodeEncode, Hash, Time };

// Goes into SecurityLimits::limitError to build the expected refusal, so the facade's message has
// to match it word for word.
const QString TooLarge = QStringLiteral("Selected text is too large");

// Turns a literal with characters outside ASCII into a QString by reading its bytes as UTF-8.
// Tests that count bytes rely on this, because the facade measures the UTF-8 form and not the
// QString length.
QString text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// Standard output of a tool fed with input, run with an argument list; empty
// when it did not run or failed.
QString toolOutput(const QString &program, const QStringList &arguments, const QByteArray &input)
{
    QProcess tool;
    // The child gets the environment made by ChildProcessEnvironment and not a plain copy of the
    // one the test runs in.
    tool.setProcessEnvironment(ChildProcessEnvironment::sanitized());
    tool.start(program, arguments);
    // A timeout of -1 waits without limit, so a slow machine cannot turn into an empty reference
    // value.
    if (!tool.waitForStarted(-1))
        return {};
    tool.write(input);
    // The programs read standard input up to its end. Without closing the channel they would keep
    // waiting for more, and the unlimited wait below would not return.
    tool.closeWriteChannel();
    if (!tool.waitForFinished(-1) || tool.exitStatus() != QProcess::NormalExit
        || tool.exitCode() != 0)
        return {};
    return QString::fromUtf8(tool.readAllStandardOutput());
}

// The digest a coreutils *sum tool prints for the UTF-8 of the text.
QString toolDigest(const QString &program, const QString &input)
{
    // These programs print the digest, blanks and then a file name, so the part before the first
    // blank is the digest. A program that failed gives an empty string here.
    return toolOutput(program, {}, input.toUtf8()).section(u' ', 0, 0);
}

// Runs basenc with the option naming the encoding, for example --base64. The wrapped form is meant
// as input for the decoders, which must cope with line breaks; the unwrapped form is meant for
// comparing with encoder results.
QString basenc(const QString &encoding, const QString &input, bool wrapped = false)
{
    // By default basenc breaks its output into lines of 76 characters and ends with a newline.
    // With -w0 it prints one line and no final newline, which is what an exact comparison with an
    // encoder result needs.
    QStringList arguments{encoding};
    if (!wrapped)
        arguments << QStringLiteral("-w0");
    return toolOutput(QStringLiteral("basenc"), arguments, input.toUtf8());
}

// The exact shape of a successful answer: three keys, with the error present but empty. Compared
// as a whole map, so a result with further keys does not match.
QVariantMap validMap(const QString &result)
{
    return {{QStringLiteral("valid"), true},
            {QStringLiteral("result"), result},
            {QStringLiteral("error"), QString()}};
}

// The counterpart for a failure: the result key stays in the map with an empty string. Tests that
// expect an errorCode insert it themselves.
QVariantMap errorMap(const QString &error)
{
    return {{QStringLiteral("valid"), false},
            {QStringLiteral("result"), QString()},
            {QStringLiteral("error"), error}};
}

// Builds the startup configuration that configureLimits takes. The caller gives the short name and
// the prefix is added here, so analyzeBytes becomes security.limit.analyzeBytes. The JSON type
// follows the variant: a string stays a string, which the bad value rows of configureLimits depend
// on.
QJsonObject limitsConfig(const QVariantMap &fields)
{
    QJsonObject config;
    for (auto it = fields.cbegin(); it != fields.cend(); ++it)
        config.insert(QStringLiteral("security.limit.") + it.key(), QJsonValue::fromVariant(*it));
    return config;
}

// Lays a policy out the way the textLimits property publishes it. The variants keep the type of
// the policy fields, but comparing variants treats an int and a 64-bit integer of the same value
// as equal, so configureLimits checks the types separately.
QVariantMap policyMap(const SecurityLimits::Policy &policy)
{
    return {{QStringLiteral("transformHashBytes"), policy.transformHashBytes},
            {QStringLiteral("analyzeBytes"), policy.analyzeBytes},
            {QStringLiteral("externalSearchBytes"), policy.externalSearchBytes},
            {QStringLiteral("dnsHostnameCharacters"), policy.dnsHostnameCharacters},
            {QStringLiteral("reverseDnsAddressCharacters"), policy.reverseDnsAddressCharacters},
            {QStringLiteral("whoisHostnameCharacters"), policy.whoisHostnameCharacters}};
}

// Shared by clipboardWithoutGuiApplication, which passes it to the child, and main, which
// recognises it; the two have to agree.
const char WithoutGuiApplication[] = "--without-gui-application";

// Sets environment variables for the life of the object, then puts back what was there.
class EnvironmentOverride
{
public:
    // The earlier state is recorded before the new value is written; the other way round, the
    // destructor would put the override back. Environment variables belong to the whole process,
    // so the object has to be a named local that outlives the calls under test.
    explicit EnvironmentOverride(const QMap<QByteArray, QByteArray> &values)
    {
        for (auto it = values.cbegin(); it != values.cend(); ++it) {
            // The optional keeps an unset variable apart from one that is set to an empty value.
            // Unset is stored as nullopt and ends in qunsetenv, while empty is written back as
            // empty.
            m_saved.insert(it.key(), qEnvironmentVariableIsSet(it.key().constData())
                                         ? std::optional<QByteArray>(qgetenv(it.key()))
                                         : std::nullopt);
            qputenv(it.key().constData(), *it);
        }
    }
    ~EnvironmentOverride()
    {
        for (auto it = m_saved.cbegin(); it != m_saved.cend(); ++it) {
            if (*it)
                qputenv(it.key().constData(), **it);
            else
                qunsetenv(it.key().constData());
        }
    }

private:
    // One entry for each overridden name: its value before the override, or nullopt if it was not
    // set.
    QMap<QByteArray, std::optional<QByteArray>> m_saved;
};

} // namespace

// Lets a Call travel as test data through addColumn and QFETCH. The macro has to stand at global
// scope, outside the unnamed namespace that holds the enum.
Q_DECLARE_METATYPE(Call)

void TestSecurityTools::publishedMethods()
{
    // The comparison is sensitive to order: signals come first, then the invokable methods, both
    // as declared. The index column of methodDetails_data counts along this same list, so a method
    // inserted here shifts the rows after it.
    const QStringList expected = {QStringLiteral("canCopyChanged()"),
                                  QStringLiteral("canPasteChanged()"),
                                  QStringLiteral("cyberChefUrlChanged()"),
                                  QStringLiteral("textLimitsChanged()"),
                                  QStringLiteral("securityDnsLookupFinished(int,QVariantMap)"),
                                  QStringLiteral("clearClipboard()"),
                                  QStringLiteral("setClipboardText(QString)"),
                                  QStringLiteral("securityTextTransform(QString,int)"),
                                  QStringLiteral("securityTextTransformResult(QString,int)"),
                                  QStringLiteral("securitySelectedTextLimitStatus(QString)"),
                                  QStringLiteral("securityDecodeEncodeTransform(QString,int)"),
                                  QStringLiteral("securityHashTransform(QString,int)"),
                                  QStringLiteral("securityTimeTransform(QString,int,QString,int)"),
                                  QStringLiteral("securityCurrentTime(int)"),
                                  QStringLiteral("securityAnalyzeTransform(QString,int)"),
                                  QStringLiteral("securityIndicatorsExportDefaultUrl()"),
                                  QStringLiteral("securitySaveIndicatorsCsv(QString,QUrl)"),
                                  QStringLiteral("securityInvestigationPreview(QString,int)"),
                                  QStringLiteral("securityDnsLookup(QString,bool)"),
                                  QStringLiteral("cancelSecurityDnsLookup(int)")};
    QCOMPARE(ownMethodSignatures(SecurityTools::staticMetaObject), expected);

    SecurityTools tools;
    // qt_metacast returns the object's own address when it is asked for the class name it was
    // compiled with. The check after it pins QObject as the direct base, with no class in between.
    QVERIFY(tools.qt_metacast("SecurityTools") == &tools);
    QCOMPARE(QByteArray(SecurityTools::staticMetaObject.superClass()->className()),
             QByteArray("QObject"));
}

// The row name doubles as the expected method name. The index is relative to the first method
// SecurityTools adds itself, so 0 is canCopyChanged and 5, after the five signals, is
// clearClipboard.
void TestSecurityTools::methodDetails_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("methodType");
    QTest::addColumn<QByteArray>("returnType");
    QTest::addColumn<QByteArrayList>("parameterNames");

    const int signal = QMetaMethod::Signal;
    const int method = QMetaMethod::Method;
    const auto row = [](int index, const char *name, int type, const char *result,
                        const QByteArrayList &names) {
        QTest::newRow(name) << index << type << QByteArray(result) << names;
    };
    row(0, "canCopyChanged", signal, "void", {});
    row(1, "canPasteChanged", signal, "void", {});
    row(2, "cyberChefUrlChanged", signal, "void", {});
    row(3, "textLimitsChanged", signal, "void", {});
    row(4, "securityDnsLookupFinished", signal, "void", {"requestId", "result"});
    row(5, "clearClipboard", method, "void", {});
    row(6, "setClipboardText", method, "bool", {"text"});
    row(7, "securityTextTransform", method, "QString", {"text", "operation"});
    row(8, "securityTextTransformResult", method, "QVariantMap", {"text", "operation"});
    row(9, "securitySelectedTextLimitStatus", method, "QVariantMap", {"text"});
    row(10, "securityDecodeEncodeTransform", method, "QVariantMap", {"text", "operation"});
    row(11, "securityHashTransform", method, "QVariantMap", {"text", "operation"});
    row(12, "securityTimeTransform", method, "QVariantMap",
        {"text", "operation", "localeName", "dateOrderOverride"});
    row(13, "securityCurrentTime", method, "QString", {"format"});
    row(14, "securityAnalyzeTransform", method, "QVariantMap", {"text", "operation"});
    row(15, "securityIndicatorsExportDefaultUrl", method, "QUrl", {});
    row(16, "securitySaveIndicatorsCsv", method, "QVariantMap", {"text", "destination"});
    row(17, "securityInvestigationPreview", method, "QVariantMap", {"text", "operation"});
    row(18, "securityDnsLookup", method, "int", {"text", "reverse"});
    row(19, "cancelSecurityDnsLookup", method, "void", {"requestId"});
}

void TestSecurityTools::methodDetails()
{
    QFETCH(int, index);
    QFETCH(int, methodType);
    QFETCH(QByteArray, returnType);
    QFETCH(QByteArrayList, parameterNames);

    const QMetaObject &meta = SecurityTools::staticMetaObject;
    // methodOffset skips the methods inherited from QObject. Without it, index 0 would be a method
    // of QObject.
    const QMetaMethod method = meta.method(meta.methodOffset() + index);
    QCOMPARE(method.name(), QByteArray(QTest::currentDataTag()));
    QCOMPARE(int(method.methodType()), methodType);
    // Return type and parameter names are compared as the text moc stored. The names matter as
    // well as the types, so renaming a parameter in the header fails this test.
    QCOMPARE(QByteArray(method.typeName()), returnType);
    QCOMPARE(method.parameterNames(), parameterNames);
    QCOMPARE(method.access(), QMetaMethod::Public);
}

void TestSecurityTools::properties_data()
{
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<bool>("writable");
    QTest::addColumn<QByteArray>("notify");

    QTest::newRow("canCopy") << QByteArray("bool") << true << QByteArray("canCopyChanged");
    QTest::newRow("canPaste") << QByteArray("bool") << true << QByteArray("canPasteChanged");
    // Read-only and announced by the signal of cyberChefUrl, because availability is whether that
    // address is empty; settersNotifyOnChange checks the link.
    QTest::newRow("cyberChefAvailable")
        << QByteArray("bool") << false << QByteArray("cyberChefUrlChanged");
    QTest::newRow("cyberChefUrl") << QByteArray("QString") << true
                                  << QByteArray("cyberChefUrlChanged");
    QTest::newRow("textLimits") << QByteArray("QVariantMap") << false
                                << QByteArray("textLimitsChanged");
}

void TestSecurityTools::properties()
{
    QFETCH(QByteArray, type);
    QFETCH(bool, writable);
    QFETCH(QByteArray, notify);

    const QMetaObject &meta = SecurityTools::staticMetaObject;
    QCOMPARE(ownPropertyNames(meta),
             QStringList({QStringLiteral("canCopy"), QStringLiteral("canPaste"),
                          QStringLiteral("cyberChefAvailable"), QStringLiteral("cyberChefUrl"),
                          QStringLiteral("textLimits")}));
    // The row name is the property name. An unknown name gives index -1 and an invalid property,
    // which the next check reports before the details are read.
    const QMetaProperty property = meta.property(meta.indexOfProperty(QTest::currentDataTag()));
    QVERIFY(property.isValid());
    QCOMPARE(QByteArray(property.typeName()), type);
    QVERIFY(property.isReadable());
    QCOMPARE(property.isWritable(), writable);
    QVERIFY(property.isStored());
    QVERIFY(property.isScriptable());
    QVERIFY(!property.isConstant());
    QCOMPARE(property.notifySignal().name(), notify);
}

void TestSecurityTools::sizeGate_data()
{
    QTest::addColumn<Call>("call");
    QTest::addColumn<int>("operation");
    QTest::addColumn<QString>("input");
    QTest::addColumn<bool>("refused");

    // Eight UTF-8 bytes in three and in four UTF-16 code units.
    const QString accents = text("é€€");
    // é takes 2 bytes and € 3, so the first text is 2 + 3 + 3 = 8 bytes; an emoji takes 4 bytes
    // and two code units. One more letter makes 9 bytes but just 4 or 5 code units, so a gate that
    // counted code units against the limit of 8 would let the refused rows through.
    const QString faces = text("😀😀");
    const QList<std::pair<const char *, Call>> calls = {
        {"text transform", Call::TextTransform},
        {"text transform result", Call::TextTransformResult},
        {"decode or encode", Call::DecodeEncode},
        {"hash", Call::Hash},
        {"time", Call::Time}};
    for (const auto &[name, call] : calls) {
        // Operations that accept any text: normalise, Base64 encode, SHA-256, Unix seconds.
        const int operation = call == Call::DecodeEncode ? 1 : 2;
        for (const QString &limitText : {accents, faces}) {
            // The limit is inclusive: 8 bytes against a limit of 8 is accepted.
            QTest::addRow("%s, %s at the limit", name, qPrintable(limitText))
                << call << operation << limitText << false;
            QTest::addRow("%s, %s and one byte", name, qPrintable(limitText))
                << call << operation << limitText + u'a' << true;
        }
    }
}

// Sets the transform limit to 8 bytes and sends one text through the method the row names. It
// shows that the five methods share the same limit and, where they return a map, the same refusal.
void TestSecurityTools::sizeGate()
{
    QFETCH(Call, call);
    QFETCH(int, operation);
    QFETCH(QString, input);
    QFETCH(bool, refused);

    SecurityTools tools;
    tools.configureLimits(limitsConfig({{QStringLiteral("transformHashBytes"), 8}}));
    const qint64 size = input.toUtf8().size();

    if (call == Call::TextTransform) {
        // This method returns a plain string and cannot carry an error, so a refusal is an empty
        // string. An accepted text comes back unchanged, since it has no white space for the
        // normalising operation to touch.
        QCOMPARE(tools.securityTextTransform(input, operation), refused ? QString() : input);
        return;
    }
    QVariantMap result;
    switch (call) {
    case Call::TextTransformResult:
        result = tools.securityTextTransformResult(input, operation);
        break;
    case Call::DecodeEncode:
        result = tools.securityDecodeEncodeTransform(input, operation);
        break;
    case Call::Hash:
        result = tools.securityHashTransform(input, operation);
        break;
    // Time is the one value left here, as TextTransform has returned above.
    default:
        result = tools.securityTimeTransform(input, operation, QStringLiteral("en_US"), 0);
        break;
    }
    // A refusal must match completely, including the measured size and the limit. An accepted text
    // is checked for not being refused on size and nothing more, because the results differ from
    // call to call.
    if (refused)
        QCOMPARE(result, SecurityLimits::limitError(TooLarge, size, 8));
    else
        QVERIFY(result.value(QStringLiteral("errorCode"))
                != QStringLiteral("selection_too_large"));
}

// The rows are built for the limits set in limitStatus: transform 8, search 9, analysis 12. The
// texts measure 0, 8, 9, 12 and 13 bytes (é€€ is 8, the emoji adds 4, the letter 1), so each row
// after the second crosses one more limit.
void TestSecurityTools::limitStatus_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<qint64>("inputBytes");
    QTest::addColumn<bool>("transformHashAllowed");
    QTest::addColumn<bool>("externalSearchAllowed");
    QTest::addColumn<bool>("analyzeAllowed");

    QTest::newRow("empty") << QString() << qint64(0) << true << true << true;
    QTest::newRow("at the transform limit") << text("é€€") << qint64(8) << true << true << true;
    QTest::newRow("at the search limit") << text("é€€a") << qint64(9) << false << true << true;
    QTest::newRow("at the analysis limit") << text("é€€😀") << qint64(12) << false << false << true;
    QTest::newRow("over every limit") << text("é€€😀a") << qint64(13) << false << false << false;
}

void TestSecurityTools::limitStatus()
{
    QFETCH(QString, input);
    QFETCH(qint64, inputBytes);
    QFETCH(bool, transformHashAllowed);
    QFETCH(bool, externalSearchAllowed);
    QFETCH(bool, analyzeAllowed);

    SecurityTools tools;
    // Three different limits make a mix-up visible. At 9 bytes the transform flag alone is false,
    // and at 12 bytes the analysis flag alone is true.
    tools.configureLimits(limitsConfig({{QStringLiteral("transformHashBytes"), 8},
                                        {QStringLiteral("externalSearchBytes"), 9},
                                        {QStringLiteral("analyzeBytes"), 12}}));
    const QVariantMap expected = {{QStringLiteral("inputBytes"), inputBytes},
                                  {QStringLiteral("transformHashAllowed"), transformHashAllowed},
                                  {QStringLiteral("analyzeAllowed"), analyzeAllowed},
                                  {QStringLiteral("externalSearchAllowed"), externalSearchAllowed},
                                  {QStringLiteral("transformHashLimitBytes"), qint64(8)},
                                  {QStringLiteral("analyzeLimitBytes"), qint64(12)},
                                  {QStringLiteral("externalSearchLimitBytes"), qint64(9)}};
    const QVariantMap status = tools.securitySelectedTextLimitStatus(input);
    QCOMPARE(status, expected);
    // Variants of different integer types compare equal when their values do, so the map
    // comparison above would also accept an int. The type has to be checked by itself.
    for (const char *key : {"inputBytes", "transformHashLimitBytes", "analyzeLimitBytes"})
        QCOMPARE(status.value(QLatin1String(key)).typeId(), QMetaType::LongLong);
}

void TestSecurityTools::textTransforms_data()
{
    QTest::addColumn<int>("operation");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("supported");

    QTest::newRow("defang") << 0 << QStringLiteral("see https://a.example/x or bob@b.example")
                            << QStringLiteral("see hxxps://a[.]example/x or bob[@]b[.]example")
                            << true;
    // Refanging undoes both the square and the round bracket form of a dot, as well as the hxxp
    // scheme and the bracketed at sign.
    QTest::newRow("refang") << 1 << QStringLiteral("hxxp://a[.]example bob[@]b(.)example")
                            << QStringLiteral("http://a.example bob@b.example") << true;
    // A run of white space shrinks to one blank and the ends are trimmed. U+00A0, the no-break
    // space, counts as white space: followed by a blank, it collapses to a single one.
    QTest::newRow("normalise") << 2 << text("  a \t\n b\u00a0 c  ") << QStringLiteral("a b c")
                               << true;
    // Covers white space beyond ASCII too: U+00A0 and U+2003, the em space, disappear along with
    // blanks, tabs and line ends.
    QTest::newRow("remove white space")
        << 3 << text(" a b\tc\u00a0d\r\ne\u2003f ") << QStringLiteral("abcdef") << true;
    QTest::newRow("empty text") << 2 << QString() << QString() << true;
    // For an unknown operation the string method hands the text back untouched, double blanks
    // included, while the map method reports an error. The same holds for a negative number.
    QTest::newRow("operation 7") << 7 << QStringLiteral(" a  b ") << QStringLiteral(" a  b ")
                                 << false;
    QTest::newRow("operation -1") << -1 << QStringLiteral(" a  b ") << QStringLiteral(" a  b ")
                                  << false;
}

void TestSecurityTools::textTransforms()
{
    QFETCH(int, operation);
    QFETCH(QString, input);
    QFETCH(QString, expected);
    QFETCH(bool, supported);

    SecurityTools tools;
    QCOMPARE(tools.securityTextTransform(input, operation), expected);
    // Errors of the text transforms carry an errorCode next to the message. The decode, encode and
    // hash errors further down are expected without one.
    QVariantMap unsupported = errorMap(QStringLiteral("Unsupported text transformation."));
    unsupported.insert(QStringLiteral("errorCode"), QStringLiteral("unsupported_operation"));
    QCOMPARE(tools.securityTextTransformResult(input, operation),
             supported ? validMap(expected) : unsupported);
}

// Fixes the order of two checks when a text is both too long and meant for an unknown operation.
void TestSecurityTools::unsupportedTextTransformBeforeGate()
{
    SecurityTools tools;
    tools.configureLimits(limitsConfig({{QStringLiteral("transformHashBytes"), 4}}));
    // Six bytes against a limit of four, so the size alone is enough for a refusal.
    const QString over = QStringLiteral("a  b c");

    // The map method looks at the operation first and therefore names the unsupported operation,
    // not the size. With the known operation 2, the same text gets the size error.
    const QVariantMap result = tools.securityTextTransformResult(over, 7);
    QCOMPARE(result.value(QStringLiteral("errorCode")), QStringLiteral("unsupported_operation"));
    QCOMPARE(tools.securityTextTransformResult(over, 2),
             SecurityLimits::limitError(TooLarge, 6, 4));
    // The string method answers an oversized text with an empty string even for an unknown
    // operation. Below the limit it would return the text itself, as the operation 7 row of
    // textTransforms shows.
    QCOMPARE(tools.securityTextTransform(over, 7), QString());
}

// The expected map is part of the row, so success and failure go through one test body. Operations
// come in pairs, decode before encode: 0 and 1 for Base64, 2 and 3 for URL escapes, 4 and 5 for
// hexadecimal. Hash operations have a numbering of their own.
void TestSecurityTools::decodeEncodeAndHash_data()
{
    QTest::addColumn<Call>("call");
    QTest::addColumn<int>("operation");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QVariantMap>("expected");

    const QString notBase64 = QStringLiteral("Selected text is not valid Base64.");
    const QString notCanonical = QStringLiteral("Selected text is not valid canonical Base64.");
    const QString incomplete =
        QStringLiteral("URL-encoded text contains an incomplete percent escape.");
    const QString invalidEscape =
        QStringLiteral("URL-encoded text contains an invalid percent escape.");
    const QString nonHex = QStringLiteral("Selected text contains a non-hexadecimal character.");
    const QString oddHex =
        QStringLiteral("Hexadecimal text must contain an even number of digits.");
    const auto decode = [](const char *name, int operation, const QString &input,
                           const QVariantMap &expected) {
        QTest::newRow(name) << Call::DecodeEncode << operation << input << expected;
    };
    const auto hash = [](const char *name, int operation, const QString &input,
                         const QVariantMap &expected) {
        QTest::newRow(name) << Call::Hash << operation << input << expected;
    };

    decode("base64 padded", 0, QStringLiteral("YQ=="), validMap(QStringLiteral("a")));
    decode("base64 unpadded", 0, QStringLiteral("YQ"), validMap(QStringLiteral("a")));
    // Two characters hold 12 bits for a byte of 8, which leaves 4 spare bits that must be zero. Q
    // is 010000 and passes; R is 010001, so its last bit is set and the text is not canonical,
    // although both would decode to the letter a.
    decode("base64 spare bits", 0, QStringLiteral("YR=="), errorMap(notCanonical));
    // Padding has to be complete or absent. Both YQ== and YQ are accepted, but one equals sign
    // where two belong is an error.
    decode("base64 three characters", 0, QStringLiteral("YQ="), errorMap(notBase64));
    // A single character holds 6 bits, too few for a byte. It is reported as not canonical and not
    // as an invalid character.
    decode("base64 lone character", 0, QStringLiteral("Y"), errorMap(notCanonical));
    decode("base64 padding inside", 0, QStringLiteral("YQ==YQ=="), errorMap(notBase64));
    // White space is dropped before the check, even between the padding characters, and the
    // no-break space is dropped with it. What remains is YQ==.
    decode("base64 white space anywhere", 0, text(" Y\tQ\r\n=\u00a0= "),
           validMap(QStringLiteral("a")));
    // Minus and underscore belong to the URL-safe alphabet. The decoder takes the standard
    // alphabet with plus and slash and refuses the others.
    decode("base64 url-safe minus", 0, QStringLiteral("-w=="), errorMap(notBase64));
    decode("base64 url-safe underscore", 0, QStringLiteral("_w=="), errorMap(notBase64));
    decode("base64 non-ascii letter", 0, text("YQé"), errorMap(notBase64));
    // The slash is 111111 and w is 110000, which gives the byte FF. The Base64 is correct, but FF
    // does not occur in UTF-8, so the error concerns the decoded data.
    decode("base64 byte ff", 0, QStringLiteral("/w=="),
           errorMap(QStringLiteral("Decoded Base64 data is not valid UTF-8 text.")));
    decode("base64 empty", 0, QString(), validMap(QString()));
    decode("base64 blanks only", 0, QStringLiteral(" \n\t "), validMap(QString()));
    // The byte order mark is data the investigator wants to see.
    decode("base64 byte order mark kept", 0, QStringLiteral("77u/YQ=="),
           validMap(QChar(0xfeff) + QStringLiteral("a")));
    // Mixes characters of one to four UTF-8 bytes with a tab and a line end. One copy has 40 bytes
    // and the four copies 160, which become 216 Base64 characters or 320 hexadecimal digits,
    // enough for basenc to wrap its output.
    const QString sample = text("Ünïcødé 日本語 😀 tab\tand line\n").repeated(4);
    decode("base64 of basenc, wrapped", 0, basenc(QStringLiteral("--base64"), sample, true),
           validMap(sample));
    // é is C3 A9, or 16 bits. Cut into groups of six these are 48, 58 and 36, the letters w, 6 and
    // k, and one equals sign fills the group of four.
    decode("base64 encode accent", 1, text("é"), validMap(QStringLiteral("w6k=")));
    decode("base64 encode as basenc", 1, sample,
           validMap(basenc(QStringLiteral("--base64"), sample)));
    decode("base64 encode empty", 1, QString(), validMap(QString()));

    decode("url escape", 2, QStringLiteral("a%20b"), validMap(QStringLiteral("a b")));
    // A plus sign stays a plus sign. Reading it as a blank belongs to form encoding, which this
    // operation does not apply.
    decode("url plus stays", 2, QStringLiteral("a+b"), validMap(QStringLiteral("a+b")));
    decode("url one digit at the end", 2, QStringLiteral("a%4"), errorMap(incomplete));
    decode("url final percent", 2, QStringLiteral("a%"), errorMap(incomplete));
    // The length is checked before the digits: a percent sign followed by fewer than two
    // characters is incomplete, even if the one character is no digit. Two characters of which one
    // is not a hexadecimal digit make the escape invalid, as in the next two rows.
    decode("url bad digit at the end", 2, QStringLiteral("%z"), errorMap(incomplete));
    decode("url invalid escape", 2, QStringLiteral("%zz"), errorMap(invalidEscape));
    decode("url invalid second digit", 2, QStringLiteral("%4g1"), errorMap(invalidEscape));
    decode("url accent", 2, QStringLiteral("%C3%A9"), validMap(text("é")));
    decode("url accent lower case", 2, QStringLiteral("%c3%a9"), validMap(text("é")));
    // Characters outside ASCII that are not escaped pass through and may stand next to escapes.
    decode("url raw multibyte kept", 2, text("é%20€"), validMap(text("é €")));
    // E9 is é in Latin-1, but in UTF-8 it opens a sequence of three bytes. Nothing follows it, so
    // the bytes are refused instead of being read in another encoding.
    decode("url latin-1 byte", 2, QStringLiteral("%E9"),
           errorMap(QStringLiteral("URL-decoded data is not valid UTF-8 text.")));
    // C3 announces a second byte that is not there. The valid letter before it does not rescue the
    // result.
    decode("url truncated sequence", 2, QStringLiteral("a%C3"),
           errorMap(QStringLiteral("URL-decoded data is not valid UTF-8 text.")));
    // The slash is escaped too, so the text is treated as one component and not as a whole
    // address. The escapes use capital digits.
    decode("url encode", 3, text("a b/é"), validMap(QStringLiteral("a%20b%2F%C3%A9")));
    // Letters, digits and these four signs are the unreserved characters of URLs and stay as they
    // are.
    decode("url encode unreserved", 3, QStringLiteral("AZaz09-._~"),
           validMap(QStringLiteral("AZaz09-._~")));
    decode("url encode reserved", 3, QStringLiteral("%+&=?#"),
           validMap(QStringLiteral("%25%2B%26%3D%3F%23")));

    decode("hex with blank", 4, QStringLiteral("41 42"), validMap(QStringLiteral("AB")));
    // White space goes away before the digits are paired, so 4 142 reads as 41 42. Pairing first
    // would split the digits wrongly.
    decode("hex blank inside a byte", 4, QStringLiteral("4 142"), validMap(QStringLiteral("AB")));
    // The x is refused as a character that is not hexadecimal; the prefix gets no special
    // treatment. The text has an even length, so the count is not the reason.
    decode("hex prefix", 4, QStringLiteral("0x41"), errorMap(nonHex));
    decode("hex odd count", 4, QStringLiteral("414"), errorMap(oddHex));
    // These are full-width digits. They count as digits in Unicode, so a general digit test would
    // accept them; the decoder takes the ASCII ones.
    decode("hex non-ascii digit", 4, text("４１"), errorMap(nonHex));
    decode("hex accent", 4, QStringLiteral("C3 a9"), validMap(text("é")));
    decode("hex latin-1 byte", 4, QStringLiteral("e9"),
           errorMap(QStringLiteral("Decoded hexadecimal data is not valid UTF-8 text.")));
    decode("hex empty", 4, QString(), validMap(QString()));
    decode("hex of basenc, wrapped", 4, basenc(QStringLiteral("--base16"), sample, true),
           validMap(sample));
    decode("hex encode accent", 5, text("é"), validMap(QStringLiteral("c3a9")));
    // basenc prints hexadecimal in capitals and the facade in small letters, hence the conversion.
    // The decoder takes both, as the C3 a9 row shows.
    decode("hex encode as basenc", 5, sample,
           validMap(basenc(QStringLiteral("--base16"), sample).toLower()));
    const QString unsupported = QStringLiteral("Unsupported decode or encode operation.");
    decode("decode operation 6", 6, QStringLiteral("YQ=="), errorMap(unsupported));
    decode("decode operation -1", -1, QStringLiteral("YQ=="), errorMap(unsupported));

    // The position in this list is the operation number: 0 for MD5, 1 for SHA-1, 2 for SHA-256 and
    // 3 for SHA-512. Reordering it would compare one algorithm with another.
    const QStringList tools = {QStringLiteral("md5sum"), QStringLiteral("sha1sum"),
                               QStringLiteral("sha256sum"), QStringLiteral("sha512sum")};
    for (int operation = 0; operation < tools.size(); ++operation) {
        for (const QString &input : {QString(), QStringLiteral("abc"), sample}) {
            // The size in the row name counts UTF-16 code units, which keeps the three rows of a
            // program apart: 0, 3 and 112.
            const QString name =
                QStringLiteral("%1 of %2 characters").arg(tools.at(operation)).arg(input.size());
            hash(qPrintable(name), operation, input,
                 validMap(toolDigest(tools.at(operation), input)));
        }
    }
    const QString noAlgorithm = QStringLiteral("Unsupported hash algorithm.");
    hash("hash operation 4", 4, QStringLiteral("abc"), errorMap(noAlgorithm));
    hash("hash operation -1", -1, QStringLiteral("abc"), errorMap(noAlgorithm));
}

void TestSecurityTools::decodeEncodeAndHash()
{
    QFETCH(Call, call);
    QFETCH(int, operation);
    QFETCH(QString, input);
    QFETCH(QVariantMap, expected);

    // A reference program that is missing or fails leaves an empty expected value. Without this
    // check the mismatch would look like a fault of the facade. An empty result is accepted when
    // the input is blank, since decoding nothing gives nothing.
    QVERIFY2(!expected.value(QStringLiteral("valid")).toBool()
                 || !expected.value(QStringLiteral("result")).toString().isEmpty()
                 || input.trimmed().isEmpty(),
             "the reference tool gave no output");
    SecurityTools tools;
    const QVariantMap result = call == Call::Hash
                                   ? tools.securityHashTransform(input, operation)
                                   : tools.securityDecodeEncodeTransform(input, operation);
    QCOMPARE(result, expected);
}

void TestSecurityTools::clipboard()
{
    const QString primary = QStringLiteral("primary selection stays");
    // The primary selection is filled first and read again after copying, clearing and copying
    // once more, to show that the clipboard calls leave it alone.
    QVERIFY(XSelections::write(QStringLiteral("primary"), primary));
    QCOMPARE(XSelections::read(QStringLiteral("primary")), primary);

    SecurityTools tools;
    const QString copied = text("copied é€😀 text");
    QVERIFY(tools.setClipboardText(copied));
    QCOMPARE(XSelections::read(QStringLiteral("clipboard")), copied);
    QCOMPARE(XSelections::read(QStringLiteral("primary")), primary);

    // A refused copy must return false and also leave the earlier text in place, which the read
    // after it proves.
    tools.setCanCopy(false);
    QVERIFY(!tools.setClipboardText(QStringLiteral("refused")));
    QCOMPARE(XSelections::read(QStringLiteral("clipboard")), copied);

    // Clearing takes nothing out of the clipboard, so it needs no permission.
    tools.clearClipboard();
    QCOMPARE(XSelections::read(QStringLiteral("clipboard")), QString());
    QCOMPARE(XSelections::read(QStringLiteral("primary")), primary);

    tools.setCanCopy(true);
    // Copying an empty text counts as a success, although the clipboard then reads as empty. The
    // copy that follows shows that this state does not stick.
    QVERIFY(tools.setClipboardText(QString()));
    QCOMPARE(XSelections::read(QStringLiteral("clipboard")), QString());
    QVERIFY(tools.setClipboardText(QStringLiteral("again")));
    QCOMPARE(XSelections::read(QStringLiteral("clipboard")), QStringLiteral("again"));
    QCOMPARE(XSelections::read(QStringLiteral("primary")), primary);
}

// A program with no GUI application has no clipboard: the calls answer without one.
void TestSecurityTools::clipboardWithoutGuiApplication()
{
    // A process holds one application object at a time, and this one already has its GUI
    // application. The cases without one therefore need a process of their own.
    QProcess child;
    child.setProcessEnvironment(ChildProcessEnvironment::sanitized());
    // Starts this same executable; main recognises the argument and calls
    // copyWithoutGuiApplication instead of the tests.
    child.start(QCoreApplication::applicationFilePath(), {QLatin1String(WithoutGuiApplication)});
    QVERIFY(child.waitForFinished(-1));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);
    // Both lines have to be there, in this order. If clearing or copying crashed at the first
    // stage, its line would be missing and the exit status would already have failed above.
    QCOMPARE(child.readAllStandardOutput(), QByteArray("no application: refused\n"
                                                       "core application: refused\n"));
}

namespace {

// The child of clipboardWithoutGuiApplication: before any application and under
// a QCoreApplication, copying is refused and clearing does nothing.
int copyWithoutGuiApplication(int argc, char **argv)
{
    // Builds a new facade at each stage, so construction without a GUI application is covered too.
    // Clearing comes before the print, which means that a printed line also proves clearing
    // returned.
    const auto attempt = [](const char *stage) {
        SecurityTools tools;
        tools.clearClipboard();
        std::printf("%s: %s\n", stage,
                    tools.setClipboardText(QStringLiteral("x")) ? "copied" : "refused");
    };
    // This has to run before the QCoreApplication below exists, since it stands for the state with
    // no application at all.
    attempt("no application");
    QCoreApplication app(argc, argv);
    attempt("core application");
    return 0;
}

} // namespace

// A row sets the property to before, assigns value, and then expects stored to be readable and
// exactly the signals in fired to have been sent. Before and value may be equal, which is the case
// where nothing may be sent.
void TestSecurityTools::settersNotifyOnChange_data()
{
    QTest::addColumn<QByteArray>("property");
    QTest::addColumn<QVariant>("before");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QStringList>("fired");

    const QString address = QStringLiteral("http://127.0.0.1:8000/");
    const QStringList urlChanged = {QStringLiteral("cyberChefUrlChanged")};
    const auto row = [](const char *name, const char *property, const QVariant &before,
                        const QVariant &value, const QVariant &stored, const QStringList &fired) {
        QTest::newRow(name) << QByteArray(property) << before << value << stored << fired;
    };
    row("copy stays allowed", "canCopy", true, true, true, {});
    row("copy refused", "canCopy", true, false, false, {QStringLiteral("canCopyChanged")});
    row("copy allowed again", "canCopy", false, true, true, {QStringLiteral("canCopyChanged")});
    row("paste stays allowed", "canPaste", true, true, true, {});
    row("paste refused", "canPaste", true, false, false, {QStringLiteral("canPasteChanged")});
    row("paste refused again", "canPaste", false, false, false, {});
    // The address is trimmed before it is compared with the current one. Blanks become an empty
    // string, equal to the empty address already there, so no signal goes out.
    row("cyberchef blanks while empty", "cyberChefUrl", QString(), QStringLiteral(" \t "),
        QString(), {});
    row("cyberchef trimmed", "cyberChefUrl", QString(), QStringLiteral("  %1\n").arg(address),
        address, urlChanged);
    // The blanks around the address do not count as a change, because the trimmed text equals the
    // stored one.
    row("cyberchef same with blanks", "cyberChefUrl", address, QStringLiteral(" %1 ").arg(address),
        address, {});
    row("cyberchef cleared by blanks", "cyberChefUrl", address, QStringLiteral("  "), QString(),
        urlChanged);
    row("cyberchef another address", "cyberChefUrl", address,
        QStringLiteral("http://localhost:8001"), QStringLiteral("http://localhost:8001"),
        urlChanged);
}

void TestSecurityTools::settersNotifyOnChange()
{
    QFETCH(QByteArray, property);
    QFETCH(QVariant, before);
    QFETCH(QVariant, value);
    QFETCH(QVariant, stored);
    QFETCH(QStringList, fired);

    SecurityTools tools;
    // setProperty returns true for a declared, writable property that takes the value. A misspelt
    // name would create a dynamic property and return false, which this check catches.
    QVERIFY(tools.setProperty(property.constData(), before));
    // Created after the starting value is in place, so the signal that assignment may send is not
    // counted.
    OwnSignalLog log(&tools, SecurityTools::staticMetaObject);
    QVERIFY(tools.setProperty(property.constData(), value));
    QCOMPARE(log.fired(), fired);
    QCOMPARE(tools.property(property.constData()), stored);
    // Checked in every row, those for copying and pasting included: availability follows the
    // address and is not stored as a separate choice.
    QCOMPARE(tools.cyberChefAvailable(), !tools.cyberChefUrl().isEmpty());
}

void TestSecurityTools::configureLimits_data()
{
    QTest::addColumn<QVariantMap>("fields");
    QTest::addColumn<QVariantMap>("expected");

    const QVariantMap defaults = policyMap(SecurityLimits::defaults());
    // Returns the defaults with one entry replaced, for rows where a single field of the
    // configuration takes effect.
    const auto with = [&defaults](const char *key, const QVariant &value) {
        QVariantMap map = defaults;
        map.insert(QLatin1String(key), value);
        return map;
    };
    QTest::newRow("empty object") << QVariantMap() << defaults;
    // Values go in as plain integers; the byte limits are expected back as 64-bit integers and the
    // character limits as int.
    QTest::newRow("accepted values")
        << QVariantMap{{QStringLiteral("transformHashBytes"), 100},
                       {QStringLiteral("analyzeBytes"), 200},
                       {QStringLiteral("externalSearchBytes"), 300},
                       {QStringLiteral("dnsHostnameCharacters"), 100},
                       {QStringLiteral("reverseDnsAddressCharacters"), 40},
                       {QStringLiteral("whoisHostnameCharacters"), 90}}
        << QVariantMap{{QStringLiteral("transformHashBytes"), qint64(100)},
                       {QStringLiteral("analyzeBytes"), qint64(200)},
                       {QStringLiteral("externalSearchBytes"), qint64(300)},
                       {QStringLiteral("dnsHostnameCharacters"), 100},
                       {QStringLiteral("reverseDnsAddressCharacters"), 40},
                       {QStringLiteral("whoisHostnameCharacters"), 90}};
    // None of these replaces the default: a fraction is not rounded, and a string of digits is not
    // converted. The analysis limit of 200 beside it is still taken, so one bad field does not
    // discard the others.
    const QList<std::pair<const char *, QVariant>> badValues = {
        {"fraction", 2.5}, {"zero", 0}, {"negative", -1}, {"string", QStringLiteral("4096")}};
    for (const auto &[name, value] : badValues) {
        QTest::addRow("transform limit %s", name)
            << QVariantMap{{QStringLiteral("transformHashBytes"), value},
                           {QStringLiteral("analyzeBytes"), 200}}
            << with("analyzeBytes", qint64(200));
    }
    // 46 is not taken and the default stays, while the accepted values row shows that 40 is. This
    // limit can be lowered by configuration but not raised past its default.
    QTest::newRow("reverse address limit over its default")
        << QVariantMap{{QStringLiteral("reverseDnsAddressCharacters"), 46}} << defaults;
}

void TestSecurityTools::configureLimits()
{
    QFETCH(QVariantMap, fields);
    QFETCH(QVariantMap, expected);

    SecurityTools tools;
    QCOMPARE(tools.textLimits(), policyMap(SecurityLimits::defaults()));
    // An earlier setting never survives a configuration that leaves it out.
    tools.configureLimits(limitsConfig({{QStringLiteral("transformHashBytes"), 77},
                                        {QStringLiteral("reverseDnsAddressCharacters"), 20}}));
    // The log starts after the first configuration, so it records the signal of the second one
    // alone.
    OwnSignalLog log(&tools, SecurityTools::staticMetaObject);
    tools.configureLimits(limitsConfig(fields));
    QCOMPARE(log.fired(), QStringList{QStringLiteral("textLimitsChanged")});
    const QVariantMap limits = tools.textLimits();
    QCOMPARE(limits, expected);
    QCOMPARE(tools.property("textLimits").toMap(), limits);
    // The map comparison does not tell integer types apart, so the types are checked here: 64 bits
    // for byte limits, int for character limits.
    for (const char *key : {"transformHashBytes", "analyzeBytes", "externalSearchBytes"})
        QCOMPARE(limits.value(QLatin1String(key)).typeId(), QMetaType::LongLong);
    for (const char *key : {"dnsHostnameCharacters", "reverseDnsAddressCharacters"})
        QCOMPARE(limits.value(QLatin1String(key)).typeId(), QMetaType::Int);

    // Applying the same configuration again still sends the signal. Unlike the setters of the
    // other properties, configureLimits does not look for a change first.
    log.clear();
    tools.configureLimits(limitsConfig(fields));
    QCOMPARE(log.fired(), QStringList{QStringLiteral("textLimitsChanged")});
}

// The key names the one limit to be lowered, and the flag chooses between the analysis and the
// investigation preview. Both inputs are plain ASCII, where length and byte count agree.
void TestSecurityTools::policyReachesPassThrough_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("input");
    QTest::addColumn<bool>("analysis");

    QTest::newRow("analysis") << QStringLiteral("analyzeBytes")
                              << QStringLiteral("see 10.0.0.1 and 10.0.0.2") << true;
    QTest::newRow("search preview")
        << QStringLiteral("externalSearchBytes") << QStringLiteral("example.com") << false;
}

// The facade's one policy, not the defaults, reaches the analysis and the previews.
void TestSecurityTools::policyReachesPassThrough()
{
    QFETCH(QString, key);
    QFETCH(QString, input);
    QFETCH(bool, analysis);

    SecurityTools tools;
    // Reads the facade at the moment of the call, so the same lambda serves before and after the
    // limits change.
    const auto run = [&] {
        return analysis ? tools.securityAnalyzeTransform(input, 0)
                        : tools.securityInvestigationPreview(input, 0);
    };
    // The same input is valid under the default limits. The refusal further down can therefore
    // come from the new limit and from nothing else.
    QVERIFY(run().value(QStringLiteral("valid")).toBool());
    // One byte less than the input needs: 24 for the analysis text of 25 bytes, 10 for the host
    // name of 11.
    const QJsonObject config = limitsConfig({{key, input.size() - 1}});
    tools.configureLimits(config);
    // Builds the policy from the same configuration for a direct call. Equal maps show that the
    // facade passed on its own policy and added nothing to the answer.
    const SecurityLimits::Policy policy = SecurityLimits::fromStartupConfig(config);
    const QVariantMap refused = run();
    QCOMPARE(refused.value(QStringLiteral("errorCode")), QStringLiteral("selection_too_large"));
    QCOMPARE(refused, analysis ? SecurityAnalyzer::transform(input, 0, policy)
                               : SecurityInvestigator::preview(input, 0, policy));
}

void TestSecurityTools::timeTransformPassesArguments_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<int>("operation");
    QTest::addColumn<QString>("localeName");
    QTest::addColumn<int>("dateOrderOverride");

    // A numeric date that reads differently by locale and by override.
    const QString ambiguous = QStringLiteral("03/04/2024 10:00");
    QTest::newRow("unix seconds to UTC") << QStringLiteral("1700000000") << 1 << QString() << 0;
    QTest::newRow("unix milliseconds to local")
        << QStringLiteral("1700000000123") << 2 << QStringLiteral("de_DE") << 0;
    // Month first, 03/04 is 4 March; day first, it is 3 April. The two override rows each
    // contradict their locale, so a facade that dropped either argument would get a different
    // reading.
    QTest::newRow("month first by locale") << ambiguous << 6 << QStringLiteral("en_US") << 0;
    QTest::newRow("day first by locale") << ambiguous << 6 << QStringLiteral("en_GB") << 0;
    QTest::newRow("day first by override") << ambiguous << 4 << QStringLiteral("en_US") << 1;
    QTest::newRow("month first by override") << ambiguous << 5 << QStringLiteral("en_GB") << 2;
    QTest::newRow("not a time") << QStringLiteral("no time here") << 7 << QString() << 0;
}

void TestSecurityTools::timeTransformPassesArguments()
{
    QFETCH(QString, input);
    QFETCH(int, operation);
    QFETCH(QString, localeName);
    QFETCH(int, dateOrderOverride);

    // Fixes the local time zone for conversions to local time. It stays in force to the end of the
    // function, so the direct call and the call through the facade see the same zone.
    const EnvironmentOverride zone({{"TZ", "Europe/Rome"}});
    SecurityTools tools;
    const QVariantMap direct =
        SecurityTimeParser::transform(input, operation, localeName, dateOrderOverride);
    // Two empty maps would compare equal, so the direct answer has to hold something first. The
    // row that is no time passes too, as long as its failure is described in the map.
    QVERIFY(!direct.isEmpty());
    QCOMPARE(tools.securityTimeTransform(input, operation, localeName, dateOrderOverride), direct);
}

// The current instant in UTC: the decimal codes lie between two readings of
// the clock taken around the call.
void TestSecurityTools::currentTimeIsNow()
{
    SecurityTools tools;
    // Taken before the first call and again after the last one. The comparison allows for time
    // passing in between, so no tolerance has to be guessed.
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    const qint64 milliseconds = tools.securityCurrentTime(4).toLongLong();
    const qint64 seconds = tools.securityCurrentTime(3).toLongLong();
    const QDateTime iso = QDateTime::fromString(tools.securityCurrentTime(2),
                                                QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz'Z'"));
    const qint64 after = QDateTime::currentMSecsSinceEpoch();

    QVERIFY(before <= milliseconds && milliseconds <= after);
    // The bounds are cut to whole seconds like the value itself. With before at 1999 milliseconds
    // and a reading of 1 second, comparing without the division would fail.
    QVERIFY(before / 1000 <= seconds && seconds <= after / 1000);
    QVERIFY(iso.isValid());
    const qint64 isoMilliseconds = iso.toMSecsSinceEpoch() - iso.offsetFromUtc() * 1000LL;
    QVERIFY(before <= isoMilliseconds && isoMilliseconds <= after);
    // A format number outside the known ones gives an empty string and not some default format.
    QCOMPARE(tools.securityCurrentTime(8), QString());
    QCOMPARE(tools.securityCurrentTime(-1), QString());
}

void TestSecurityTools::exportDefaultUrl_data()
{
    QTest::addColumn<QString>("downloadPath");
    QTest::addColumn<QStringList>("homeFolders");
    QTest::addColumn<bool>("homeExists");
    QTest::addColumn<QString>("chosen");

    // Rows describe the file system under the test folder: the configured folder, what exists
    // inside home (a name ending in =file becomes a file), whether home exists, and the folder
    // expected. The order of preference is the configured folder, Downloads, Documents, then home.
    const QStringList all = {QStringLiteral("Downloads"), QStringLiteral("Documents")};
    QTest::newRow("download folder")
        << QStringLiteral("mine") << all << true << QStringLiteral("mine");
    // The path has to come back in its clean form, so the expected address holds mine and not
    // mine/sub/.. in front of the file name.
    QTest::newRow("download folder cleaned")
        << QStringLiteral("mine/sub/../") << all << true << QStringLiteral("mine");
    QTest::newRow("download folder missing")
        << QStringLiteral("absent") << all << true << QStringLiteral("home/Downloads");
    // Existing is not enough: the path has to be a folder. A file in its place is passed over like
    // a missing one.
    QTest::newRow("download folder is a file")
        << QStringLiteral("file") << all << true << QStringLiteral("home/Downloads");
    QTest::newRow("no download folder")
        << QString() << all << true << QStringLiteral("home/Downloads");
    QTest::newRow("no downloads folder") << QString() << QStringList{QStringLiteral("Documents")}
                                         << true << QStringLiteral("home/Documents");
    // Downloads is a file and Documents does not exist, so both are skipped and home itself is
    // chosen.
    QTest::newRow("downloads folder is a file")
        << QString() << QStringList{QStringLiteral("Downloads=file")} << true
        << QStringLiteral("home");
    QTest::newRow("home only") << QStringLiteral("absent") << QStringList() << true
                               << QStringLiteral("home");
    // With no candidate left the answer is an empty QUrl, not a path that could not be written.
    QTest::newRow("none usable") << QStringLiteral("file") << QStringList() << false << QString();
}

// The candidates come from QStandardPaths, which reads HOME and the XDG user
// folders: both point into a folder of the test.
void TestSecurityTools::exportDefaultUrl()
{
    QFETCH(QString, downloadPath);
    QFETCH(QStringList, homeFolders);
    QFETCH(bool, homeExists);
    QFETCH(QString, chosen);

    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QDir base(root.path());
    // The folder mine/sub has to exist for the row whose path goes through it and back up. The
    // config folder stays empty, so no user folder settings are found there.
    QVERIFY(base.mkpath(QStringLiteral("mine/sub")) && base.mkpath(QStringLiteral("config")));
    QFile file(base.filePath(QStringLiteral("file")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    if (homeExists)
        QVERIFY(base.mkpath(QStringLiteral("home")));
    // Splits an entry at the equals sign: Downloads=file creates an empty file called Downloads, a
    // plain name creates a folder.
    for (const QString &entry : homeFolders) {
        const QString path = base.filePath(QStringLiteral("home/") + entry.section(u'=', 0, 0));
        if (entry.endsWith(QStringLiteral("=file")))
            QVERIFY(QFile(path).open(QIODevice::WriteOnly));
        else
            QVERIFY(base.mkpath(path));
    }
    // Declared after the temporary folder and so destroyed before it: the variables are restored
    // first, then the folder they point to is removed.
    const EnvironmentOverride environment(
        {{"HOME", QFile::encodeName(base.filePath(QStringLiteral("home")))},
         {"XDG_CONFIG_HOME", QFile::encodeName(base.filePath(QStringLiteral("config")))}});
    // Confirms that QStandardPaths follows the override. If it did not, the rows below would
    // depend on the real home of whoever runs the test.
    QCOMPARE(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation),
             base.filePath(QStringLiteral("home/Downloads")));

    SecurityTools tools;
    OwnSignalLog log(&tools, SecurityTools::staticMetaObject);
    if (!downloadPath.isEmpty())
        tools.setDownloadPath(QStringLiteral("  %1 \n").arg(base.filePath(downloadPath)));
    // Setting the download path sends none of the facade's signals.
    QCOMPARE(log.fired(), QStringList());
    const QUrl expected =
        chosen.isEmpty()
            ? QUrl()
            : QUrl::fromLocalFile(base.filePath(chosen + QStringLiteral("/indicators.csv")));
    QCOMPARE(tools.securityIndicatorsExportDefaultUrl(), expected);
    // The method proposes a place and must not create the file there.
    QVERIFY(!QFileInfo::exists(base.filePath(chosen + QStringLiteral("/indicators.csv"))));
}

void TestSecurityTools::saveIndicatorsRefused_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QUrl>("destination");
    QTest::addColumn<int>("analyzeBytes");
    QTest::addColumn<QString>("error");

    const QString indicators = QStringLiteral("host 10.0.0.1 mailed bob@example.org");
    const QString chooseLocal = QStringLiteral("Choose a local CSV file.");
    // A valid destination that must stay unused; saveIndicatorsRefused checks afterwards that no
    // file appeared there.
    const QUrl local = QUrl::fromLocalFile(QDir::temp().filePath(QStringLiteral("never.csv")));
    // The default limit, so configuring it changes nothing for the rows about the destination. The
    // small limit of 16 bytes lies below the 36 bytes of the indicator text.
    const int unlimited = int(SecurityLimits::defaults().analyzeBytes);
    const int small = 16;
    const QUrl web(QStringLiteral("https://example.com/a.csv"));
    QTest::newRow("web address") << indicators << web << unlimited << chooseLocal;
    QTest::newRow("empty address") << indicators << QUrl() << unlimited << chooseLocal;
    // The opening bracket in the host is not closed, so QUrl holds an invalid address. It gets the
    // same answer as a web address or an empty one.
    QTest::newRow("invalid address")
        << indicators << QUrl(QStringLiteral("file://[bad")) << unlimited << chooseLocal;
    // The analysis answers first, whatever the destination.
    const QString noIndicators = SecurityAnalyzer::transform(QStringLiteral("plain words"), 0)
                                     .value(QStringLiteral("error"))
                                     .toString();
    QTest::newRow("no indicators, web address")
        << QStringLiteral("plain words") << web << unlimited << noIndicators;
    // The expected text comes from the analyzer under the same small limit and is not written out
    // here, so the test follows its wording.
    SecurityLimits::Policy smallPolicy;
    smallPolicy.analyzeBytes = small;
    const QString oversized = SecurityAnalyzer::transform(indicators, 0, smallPolicy)
                                  .value(QStringLiteral("error"))
                                  .toString();
    QTest::newRow("over analysis limit, web address") << indicators << web << small << oversized;
    QTest::newRow("over analysis limit, empty address")
        << indicators << QUrl() << small << oversized;
    QTest::newRow("over analysis limit, local file") << indicators << local << small << oversized;
}

void TestSecurityTools::saveIndicatorsRefused()
{
    QFETCH(QString, input);
    QFETCH(QUrl, destination);
    QFETCH(int, analyzeBytes);
    QFETCH(QString, error);

    // An empty message would mean the analyzer did not refuse, and the row would then expect the
    // wrong thing.
    QVERIFY(!error.isEmpty());
    SecurityTools tools;
    tools.configureLimits(limitsConfig({{QStringLiteral("analyzeBytes"), analyzeBytes}}));
    // The answer has just the three basic keys. The analyzer's own refusal for size also carries
    // an errorCode, as policyReachesPassThrough shows, and that is not passed on here.
    QCOMPARE(tools.securitySaveIndicatorsCsv(input, destination), errorMap(error));
    if (destination.isLocalFile())
        QVERIFY(!QFileInfo::exists(destination.toLocalFile()));
}

void TestSecurityTools::saveIndicators()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("indicators.csv"));
    // Mixes an address, a defanged link and a mail address, and starts with an equals sign. The
    // link is expected in the file in its refanged form.
    const QString input =
        QStringLiteral("=cmd from 10.0.0.1 to hxxps://evil[.]example/a?b=1 by bob@example.org");
    // A direct analysis of the same text supplies the expected number of indicators, so the count
    // is not fixed in the test.
    const QVariantMap analysis = SecurityAnalyzer::transform(input, 0);

    SecurityTools tools;
    const QVariantMap saved = tools.securitySaveIndicatorsCsv(input, QUrl::fromLocalFile(path));
    QVERIFY2(saved.value(QStringLiteral("valid")).toBool(),
             qPrintable(saved.value(QStringLiteral("error")).toString()));
    QCOMPARE(saved.value(QStringLiteral("count")), analysis.value(QStringLiteral("count")));
    QCOMPARE(saved.value(QStringLiteral("result")).toString(), QDir::toNativeSeparators(path));
    QCOMPARE(saved.value(QStringLiteral("error")).toString(), QString());

    // Reads the file with an independent CSV parser, so quoting is judged by another
    // implementation. The utf-8-sig encoding drops a byte order mark if there is one, and the
    // empty newline setting leaves line ends to the csv module.
    static const char *const Script = R"(import csv, json, sys
with open(sys.argv[1], encoding="utf-8-sig", newline="") as f:
    json.dump(list(csv.reader(f)), sys.stdout)
)";
    const QJsonArray rows =
        QJsonDocument::fromJson(toolOutput(QStringLiteral("python3"),
                                           {QStringLiteral("-c"), QLatin1String(Script), path}, {})
                                    .toUtf8())
            .array();
    // One row for each indicator and one for the header. This also has to come before the access
    // to the first row: if python3 failed, the array is empty and the test stops here.
    QCOMPARE(rows.size(), analysis.value(QStringLiteral("count")).toInt() + 1);
    QCOMPARE(rows.first().toVariant().toStringList(),
             QStringList({QStringLiteral("type"), QStringLiteral("spreadsheet_safe_value"),
                          QStringLiteral("value_utf8_base64")}));
    QStringList values;
    // Starts at 1 to skip the header and collects the second column, the value meant for
    // spreadsheets.
    for (qsizetype i = 1; i < rows.size(); ++i)
        values << rows.at(i).toArray().at(1).toString();
    // Looks for the three values wherever they stand, so the order of the rows is left open.
    for (const char *expected : {"10.0.0.1", "bob@example.org", "https://evil.example/a?b=1"})
        QVERIFY2(values.contains(QLatin1String(expected)), expected);
}

int main(int argc, char **argv)
{
    // Decided before the test runner is entered, because the child must not have a GUI
    // application. The argument has to be the single one given, so ordinary QtTest options still
    // reach the runner.
    if (argc == 2 && qstrcmp(argv[1], WithoutGuiApplication) == 0)
        return copyWithoutGuiApplication(argc, argv);
    return runOnOwnXvfb<TestSecurityTools>(argc, argv);
}

#include "tst_securitytools.moc"
