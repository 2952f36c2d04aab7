/*
 * Checks the SecurityLimits functions against tables of rows: a _data method declares columns and
 * fills rows, then Qt Test runs the method of the same name once per row, which fetches the
 * columns by name. Policies are flattened into lists of six numbers so that one comparison covers
 * every field. Configurations are written as JSON text, so numbers, strings and nulls reach the
 * reader with the types a real parser gives them. Byte counts are stated by hand and also compared
 * with QString::toUtf8, on chosen texts first and on random ones last.
 */
#include "security/securitylimits.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTest>

// The limits policy: defaults, the reading of each flat configuration key with
// its fallbacks, the size-refusal map and the UTF-8 measure.
class TestSecurityLimits : public QObject
{
    Q_OBJECT

private slots:
    void fromStartupConfig_data();
    void fromStartupConfig();
    void limitError_data();
    void limitError();
    void utf8Size_data();
    void utf8Size();
    void utf8SizeMatchesConversion();
};

namespace {

using Fields = QList<qint64>;

// The six fields in their order.
Fields fields(const SecurityLimits::Policy &policy)
{
    // The index given to defaultsWith and the literal lists in the rows depend on this order: 0 is
    // transformHashBytes, 2 externalSearchBytes, 5 whoisHostnameCharacters. Moving an entry
    // changes the meaning of them all.
    return {policy.transformHashBytes,          policy.analyzeBytes,
            policy.externalSearchBytes,         policy.dnsHostnameCharacters,
            policy.reverseDnsAddressCharacters, policy.whoisHostnameCharacters};
}

// Written out as numbers, not taken from SecurityLimits::defaults(), so that a changed default
// makes the last comparison of fromStartupConfig() fail.
const Fields Defaults = {4194304, 1048576, 2048, 253, 45, 253};

// The defaults with the field at index replaced by value.
Fields defaultsWith(int index, qint64 value)
{
    // A copy, as the shared list is constant. The index must be 0 to 5; defaultsWith(2, 4096)
    // gives {4194304, 1048576, 4096, 253, 45, 253}.
    Fields expected = Defaults;
    expected[index] = value;
    return expected;
}

// Adds a row reading the object written as json.
void addRow(const char *name, const QByteArray &json, const Fields &expected)
{
    // Values must follow the order and exact types of the columns, json before expected, or Qt
    // Test stops the run.
    QTest::newRow(name) << json << expected;
}

} // namespace

void TestSecurityLimits::fromStartupConfig_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<Fields>("expected");

    const char *const external = "security.limit.externalSearchBytes";
    // The value goes in as raw JSON, so a string has to bring its own quotes: "\"4096\"" is a
    // string, "4096" a number.
    const auto one = [](const char *key, const QByteArray &value) {
        return QByteArray("{\"") + key + "\": " + value + "}";
    };

    addRow("empty object", "{}", Defaults);
    addRow("other keys ignored", R"({"limit": 5, "security.limit": 7})", Defaults);
    addRow("external 4096", one(external, "4096"), defaultsWith(2, 4096));
    addRow("external largest", one(external, "1048576"), defaultsWith(2, 1048576));
    // A value beyond the maximum is not clamped to it: 1048577 gives the default 2048, not
    // 1048576.
    addRow("external one above", one(external, "1048577"), Defaults);
    addRow("external zero", one(external, "0"), Defaults);
    addRow("external negative", one(external, "-5"), Defaults);
    // Not truncated to 10: a number with a fractional part is refused as a whole.
    addRow("external fractional", one(external, "10.5"), Defaults);
    addRow("external tiny fraction", one(external, "0.5"), Defaults);
    // As 2048 is the default too, this row would also pass on a fallback; 1000.0 in the next row
    // tells the two apart.
    addRow("external zero fraction", one(external, "2048.0"), defaultsWith(2, 2048));
    addRow("external 1000.0", one(external, "1000.0"), defaultsWith(2, 1000));
    addRow("external exponent", one(external, "1e3"), defaultsWith(2, 1000));
    addRow("external string", one(external, "\"4096\""), Defaults);
    addRow("external null", one(external, "null"), Defaults);
    addRow("external true", one(external, "true"), Defaults);
    addRow("external array", one(external, "[4096]"), Defaults);
    addRow("external object", one(external, "{\"value\": 4096}"), Defaults);
    // 1e20 lies past the 64-bit range (about 9.2e18), so the double has to be range-checked before
    // it becomes an integer.
    addRow("external huge", one(external, "1e20"), Defaults);
    addRow("transform largest", one("security.limit.transformHashBytes", "134217728"),
           defaultsWith(0, 134217728));
    addRow("transform one above", one("security.limit.transformHashBytes", "134217729"), Defaults);
    addRow("analyze largest", one("security.limit.analyzeBytes", "134217728"),
           defaultsWith(1, 134217728));
    addRow("analyze one above", one("security.limit.analyzeBytes", "134217729"), Defaults);
    addRow("analyze one", one("security.limit.analyzeBytes", "1"), defaultsWith(1, 1));
    // For the three character limits the default is also the maximum, so a configuration can only
    // lower them: 100 is taken, 254 falls back to 253.
    addRow("dns 100", one("security.limit.dnsHostnameCharacters", "100"), defaultsWith(3, 100));
    addRow("dns largest", one("security.limit.dnsHostnameCharacters", "253"), Defaults);
    addRow("dns 254", one("security.limit.dnsHostnameCharacters", "254"), Defaults);
    addRow("dns 300", one("security.limit.dnsHostnameCharacters", "300"), Defaults);
    addRow("dns one", one("security.limit.dnsHostnameCharacters", "1"), defaultsWith(3, 1));
    addRow("reverse 46", one("security.limit.reverseDnsAddressCharacters", "46"), Defaults);
    addRow("reverse 20", one("security.limit.reverseDnsAddressCharacters", "20"),
           defaultsWith(4, 20));
    addRow("whois 254", one("security.limit.whoisHostnameCharacters", "254"), Defaults);
    addRow("whois 64", one("security.limit.whoisHostnameCharacters", "64"), defaultsWith(5, 64));
    // The dots are part of a flat key's name, not a path through nested objects.
    addRow("nested keys not found",
           R"({"security": {"limit": {"transformHashBytes": 1000, "analyzeBytes": 1000,
               "externalSearchBytes": 1000, "dnsHostnameCharacters": 10,
               "reverseDnsAddressCharacters": 10, "whoisHostnameCharacters": 10}}})",
           Defaults);
    // One refused value must not discard the others: the string "2000", 254 and 0.5 fall back to
    // 1048576, 253 and 253, while 1000, 3000 and 40 are taken.
    addRow("each key independent",
           R"({"security.limit.transformHashBytes": 1000,
               "security.limit.analyzeBytes": "2000",
               "security.limit.externalSearchBytes": 3000,
               "security.limit.dnsHostnameCharacters": 254,
               "security.limit.reverseDnsAddressCharacters": 40,
               "security.limit.whoisHostnameCharacters": 0.5})",
           {1000, 1048576, 3000, 253, 40, 253});
    // Six different values, none a default, so a field filled from another field's key shows up.
    addRow("all six set",
           R"({"security.limit.transformHashBytes": 10,
               "security.limit.analyzeBytes": 20,
               "security.limit.externalSearchBytes": 30,
               "security.limit.dnsHostnameCharacters": 40,
               "security.limit.reverseDnsAddressCharacters": 5,
               "security.limit.whoisHostnameCharacters": 6})",
           {10, 20, 30, 40, 5, 6});
}

void TestSecurityLimits::fromStartupConfig()
{
    QFETCH(QByteArray, json);
    QFETCH(Fields, expected);

    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    // Without this check a typing error in a row would yield an empty object, and every row that
    // expects the defaults would pass.
    QVERIFY2(document.isObject(), qPrintable(parseError.errorString()));

    QCOMPARE(fields(SecurityLimits::fromStartupConfig(document.object())), expected);
    // Asked again after the reading, to show that a configuration leaves the defaults themselves
    // unchanged.
    QCOMPARE(fields(SecurityLimits::defaults()), Defaults);
}

void TestSecurityLimits::limitError_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<qint64>("actual");
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<QString>("error");

    // The numbers are cast because the columns are qint64 and a plain int would be refused as
    // another type.
    QTest::newRow("blank label") << QStringLiteral("  \t ") << qint64(5000) << qint64(2048)
                                 << QStringLiteral(
                                        "Selected text is too large (actual: 5000; limit: 2048).");
    QTest::newRow("empty label") << QString() << qint64(3) << qint64(2)
                                 << QStringLiteral(
                                        "Selected text is too large (actual: 3; limit: 2).");
    QTest::newRow("label trimmed") << QStringLiteral(" Text to hash is too large \n")
                                   << qint64(134217729) << qint64(134217728)
                                   << QStringLiteral("Text to hash is too large "
                                                     "(actual: 134217729; limit: 134217728).");
    // Cut to 32 bits, 5000000000 would show as 705032704 and 4294967296 as 0.
    QTest::newRow("beyond 32 bits")
        << QStringLiteral("Too large") << qint64(5000000000) << qint64(4294967296)
        << QStringLiteral("Too large (actual: 5000000000; limit: 4294967296).");
    // Chained QString::arg calls would replace the label's own %2 and %3 with the numbers; the
    // label has to come through literally.
    QTest::newRow("placeholders in label kept")
        << QStringLiteral("Value %2 and %3") << qint64(9) << qint64(8)
        << QStringLiteral("Value %2 and %3 (actual: 9; limit: 8).");
}

void TestSecurityLimits::limitError()
{
    QFETCH(QString, label);
    QFETCH(qint64, actual);
    QFETCH(qint64, limit);
    QFETCH(QString, error);

    const QVariantMap map = SecurityLimits::limitError(label, actual, limit);
    const QVariantMap expected = {
        {QStringLiteral("valid"), false},
        {QStringLiteral("result"), QString()},
        {QStringLiteral("error"), error},
        {QStringLiteral("errorCode"), QStringLiteral("selection_too_large")},
        {QStringLiteral("actual"), actual},
        {QStringLiteral("limit"), limit},
    };
    // Comparing whole maps also catches a missing or an extra key.
    QCOMPARE(map, expected);
    // QVariant compares numbers by value across types, so an int 5000 would equal a qint64 5000;
    // the stored types need checks of their own.
    QCOMPARE(map.value(QStringLiteral("actual")).typeId(), QMetaType::LongLong);
    QCOMPARE(map.value(QStringLiteral("limit")).typeId(), QMetaType::LongLong);
    QCOMPARE(map.value(QStringLiteral("valid")).typeId(), QMetaType::Bool);
}

void TestSecurityLimits::utf8Size_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("bytes");

    QTest::newRow("empty") << QString() << qint64(0);
    QTest::newRow("ascii") << QStringLiteral("abc") << qint64(3);
    QTest::newRow("e acute") << QStringLiteral("\u00e9") << qint64(2);
    QTest::newRow("three bytes") << QStringLiteral("\u20ac") << qint64(3);
    // Two UTF-16 code units, one character of four bytes.
    QTest::newRow("four bytes") << QString::fromUcs4(U"\U0001F600") << qint64(4);
    // One, two, three and four bytes: 10.
    QTest::newRow("mixed") << QString::fromUcs4(U"a\u00e9\u20ac\U0001F600") << qint64(10);
    // Lone surrogates are written as "?".
    const QChar high(0xD800);
    const QChar low(0xDC00);
    QTest::newRow("lone high at the end") << QString(high) << qint64(1);
    QTest::newRow("lone low") << QString(low) << qint64(1);
    // The first high surrogate has no partner and counts 1, the pair after it 4.
    QTest::newRow("high, then a pair") << (QString(high) + high + low) << qint64(5);
    // In this order the two do not form a pair, so each counts 1.
    QTest::newRow("low before high") << (QString(low) + high) << qint64(2);
    QTest::newRow("last of the two bytes") << QStringLiteral("\u07ff") << qint64(2);
    QTest::newRow("first of the three bytes") << QStringLiteral("\u0800") << qint64(3);
    QTest::newRow("after the surrogates") << QStringLiteral("\ue000\uffff") << qint64(6);
    // Runs of ASCII are counted four units at a time: a wider unit at each
    // place of such a group and in the tail after the last one.
    for (int at = 0; at < 9; ++at) {
        // Nine units make two groups of four and a tail of one; eight letters and one two-byte
        // character give 10 wherever it stands.
        QString text(9, QLatin1Char('a'));
        text[at] = QChar(0x00e9);
        QTest::addRow("two bytes at %d of 9", at) << text << qint64(10);
    }
    // The pair takes units 3 and 4, the end of one group and the start of the next: 3 + 4 + 5
    // bytes.
    QTest::newRow("a pair across groups")
        << (QStringLiteral("abc") + QString::fromUcs4(U"\U0001F600") + QStringLiteral("defgh"))
        << qint64(12);
    QTest::newRow("a lone high before a group") << (QString(high) + QStringLiteral("abcd"))
                                                << qint64(5);
}

void TestSecurityLimits::utf8Size()
{
    QFETCH(QString, text);
    QFETCH(qint64, bytes);

    QCOMPARE(SecurityLimits::utf8Size(text), bytes);
    // Confirms the hand-written number too, so a wrong row cannot pass together with an equally
    // wrong measure.
    QCOMPARE(SecurityLimits::utf8Size(text), qint64(text.toUtf8().size()));
}

// Mixed texts of every unit kind at every place, counted against the
// conversion itself; the seed is fixed so that a failure repeats.
void TestSecurityLimits::utf8SizeMatchesConversion()
{
    // The first three must stay the one-byte units, as the ASCII choice below draws from them
    // alone. The others sit at the edges of the two- and three-byte ranges, and the last two are a
    // high and a low surrogate, which land paired, reversed or alone.
    const char16_t kinds[] = {u'a', u'~', 0x7f, 0x80, 0x7ff, 0x800, 0xffff, 0xd83d, 0xde00};
    QRandomGenerator random(20270102);
    for (int round = 0; round < 500; ++round) {
        QString text;
        // 0 to 39 units, so empty texts occur as well.
        const int length = random.bounded(40);
        for (int i = 0; i < length; ++i) {
            // ASCII most often, so that runs of it form groups of four.
            const bool ascii = random.bounded(3) > 0;
            // The second draw can pick ASCII too, so about 7 units in 9 are ASCII: 2/3 + 1/3 *
            // 3/9.
            text.append(QChar(ascii ? kinds[random.bounded(3)] : kinds[random.bounded(9)]));
        }
        QCOMPARE(SecurityLimits::utf8Size(text), qint64(text.toUtf8().size()));
    }
}

// Supplies a main() without an application object. The moc include after it is needed because the
// Q_OBJECT class is defined in a source file.
QTEST_APPLESS_MAIN(TestSecurityLimits)
#include "tst_securitylimits.moc"
