/*
 * Feeds hand-made record lists to SecurityDnsLookup::buildForwardResult() and checks the map it
 * returns. Each row pairs a Records input with the Outcome expected of it; build() makes the call,
 * and the test slot compares the map with the Outcome key by key. The expected report is put
 * together by report(), apart from the library, so a change of its wording or block order has to
 * be made in both. A second slot pins the exact set of keys.
 */
#include "security/securitydnslookup.h"

#include <QTest>

using SecurityDnsLookup::MailExchange;

// The forward lookup's result map: cleaning of each record list, the order of
// the mail exchangers, the outcome and its report or failure message.
class TestSecurityDnsLookup : public QObject
{
    Q_OBJECT

private slots:
    void buildForwardResult_data();
    void buildForwardResult();
    void everyKeyPresent();
};

namespace {

// The capitals matter: the report, the no-records message and the "query" key are all expected to
// repeat the name with its case unchanged.
const QString Query = QStringLiteral("Mail.Example.test");

// The rows fill this by position, so member order is part of every row. Swapping a and aaaa would
// still compile and would silently exchange the two inputs.
struct Records
{
    QStringList a;
    QStringList aaaa;
    QList<MailExchange> mx;
    QStringList ns;
    QStringList warnings;
};

// What a map says, in the form a row writes it.
struct Outcome
{
    // valid() and failed() also fill this struct by position; a new member in the middle shifts
    // the values in both.
    bool valid = false;
    bool partial = false;
    QString result;
    QString error;
    QStringList a;
    QStringList aaaa;
    QStringList mx; // "preference exchange"
    QStringList ns;
    QStringList warnings;
};

QVariantMap build(const Records &records)
{
    return SecurityDnsLookup::buildForwardResult(Query, records.a, records.aaaa, records.mx,
                                                 records.ns, records.warnings);
}

QStringList mxLines(const QVariantList &maps)
{
    QStringList lines;
    for (const QVariant &entry : maps) {
        // A preference of another type adds a marker line, so the list no longer matches in length
        // even if the text reads the same: a preference stored as text "10" gives two lines
        // instead of one.
        const QVariantMap map = entry.toMap();
        // The preference is an integer, not a text.
        if (map.value(QStringLiteral("preference")).typeId() != QMetaType::Int)
            lines.append(QStringLiteral("<preference not an int>"));
        lines.append(map.value(QStringLiteral("preference")).toString() + u' '
                     + map.value(QStringLiteral("exchange")).toString());
    }
    return lines;
}

// The report of a valid lookup, block by block.
QString report(const QStringList &a, const QStringList &aaaa, const QStringList &mx,
               const QStringList &ns, const QStringList &warnings = {})
{
    const auto block = [](const QString &title, const QStringList &entries) {
        return title + QStringLiteral(":\n")
               + (entries.isEmpty() ? QStringLiteral("No records found.") : entries.join(u'\n'));
    };
    // The four record blocks appear even when empty, with "No records found." as their body; the
    // warnings block appears only when there is a warning.
    QStringList blocks = {QStringLiteral("Hostname: ") + Query, block("A records", a),
                          block("AAAA records", aaaa), block("MX records", mx),
                          block("NS records", ns)};
    if (!warnings.isEmpty())
        blocks.append(block("Lookup warnings", warnings));
    return blocks.join(QStringLiteral("\n\n"));
}

// A lookup with records is partial exactly when a warning came with it.
Outcome valid(const QStringList &a, const QStringList &aaaa, const QStringList &mx,
              const QStringList &ns, const QStringList &warnings = {})
{
    return {true,    !warnings.isEmpty(), report(a, aaaa, mx, ns, warnings), {}, a, aaaa, mx, ns,
            warnings};
}

// Without records the outcome is never partial, even with warnings: those are kept, but report and
// record lists stay empty.
Outcome failed(const QString &error, const QStringList &warnings = {})
{
    return {false, false, {}, error, {}, {}, {}, {}, warnings};
}

} // namespace

// The macro specialises a Qt template, so it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Records)
Q_DECLARE_METATYPE(Outcome)

void TestSecurityDnsLookup::buildForwardResult_data()
{
    QTest::addColumn<Records>("records");
    QTest::addColumn<Outcome>("expected");

    const QString noRecords =
        QStringLiteral("No A, AAAA, MX, or NS records were found for Mail.Example.test.");
    const QString mxTimeout = QStringLiteral("MX: Invalid reply received");
    const QString nsFailure = QStringLiteral("NS: Server failure");

    QTest::newRow("only NS records") << Records{{}, {}, {}, {"ns1.example.test"}, {}}
                                     << valid({}, {}, {}, {"ns1.example.test"});
    // The first two entries are equal only once trimmed, so trimming must come before the
    // duplicate check. Five entries leave two.
    QTest::newRow("A trimmed, duplicates and empties dropped")
        << Records{{" 192.0.2.1", "192.0.2.1", "", "  ", "192.0.2.2 "}, {}, {}, {}, {}}
        << valid({"192.0.2.1", "192.0.2.2"}, {}, {}, {});
    QTest::newRow("AAAA compared exactly")
        << Records{{}, {"2001:db8::1", "2001:DB8::1", " 2001:db8::1"}, {}, {}, {}}
        << valid({}, {"2001:db8::1", "2001:DB8::1"}, {}, {});
    QTest::newRow("A kept in resolver order")
        << Records{{"192.0.2.9", "192.0.2.1"}, {"2001:db8::2"}, {}, {}, {}}
        << valid({"192.0.2.9", "192.0.2.1"}, {"2001:db8::2"}, {}, {});
    // The first spelling wins: "ns1.example." loses its dot, and "NS1.EXAMPLE" then matches it
    // without regard to case.
    QTest::newRow("NS final dot and case-folded duplicate")
        << Records{{}, {}, {}, {"ns1.example.", "NS1.EXAMPLE", " ns2.example. ", ""}, {}}
        << valid({}, {}, {}, {"ns1.example", "ns2.example"});
    // Stripping the dot from "." would leave an empty name, so the root name stays whole.
    QTest::newRow("NS lone dot kept, one final dot removed")
        << Records{{}, {}, {}, {".", "ns.example..", "  "}, {}}
        << valid({}, {}, {}, {".", "ns.example."});
    QTest::newRow("MX sorted, dots and case duplicates dropped")
        << Records{{}, {}, {{20, "b.example."}, {10, "a.example"}, {10, "A.EXAMPLE."}}, {}, {}}
        << valid({}, {}, {"10 a.example", "20 b.example"}, {});
    // A case-sensitive order would put "Beta" and "Zeta" before "alpha".
    QTest::newRow("MX equal preference ordered without case")
        << Records{{},
                   {},
                   {{5, "Zeta.example"}, {5, "alpha.example"}, {5, "Beta.example"}},
                   {},
                   {}}
        << valid({}, {}, {"5 alpha.example", "5 Beta.example", "5 Zeta.example"}, {});
    // Duplicates are judged by preference and exchange together, so the same host stays twice, at
    // 0 and at 65535.
    QTest::newRow("MX same exchange, other preference kept")
        << Records{{}, {}, {{65535, "mx.example"}, {0, "MX.example"}}, {}, {}}
        << valid({}, {}, {"0 MX.example", "65535 mx.example"}, {});
    QTest::newRow("MX blank exchange dropped, lone dot kept")
        << Records{{}, {}, {{10, "  "}, {0, "."}, {5, ""}}, {}, {}} << valid({}, {}, {"0 ."}, {});
    QTest::newRow("all four types")
        << Records{{"192.0.2.1"}, {"2001:db8::1"}, {{10, "mx.example"}}, {"ns.example"}, {}}
        << valid({"192.0.2.1"}, {"2001:db8::1"}, {"10 mx.example"}, {"ns.example"});
    QTest::newRow("records and one warning are partial")
        << Records{{"192.0.2.1"}, {}, {}, {}, {mxTimeout}}
        << valid({"192.0.2.1"}, {}, {}, {}, {mxTimeout});
    QTest::newRow("warnings cleaned like A records")
        << Records{{"192.0.2.1"}, {}, {}, {}, {" " + mxTimeout, mxTimeout, "", nsFailure}}
        << valid({"192.0.2.1"}, {}, {}, {}, {mxTimeout, nsFailure});
    QTest::newRow("nothing and no warnings") << Records{} << failed(noRecords);
    // Emptiness is judged after cleaning: four lists with one entry each still count as no
    // records.
    QTest::newRow("only blanks count as nothing")
        << Records{{" "}, {""}, {{1, " "}}, {"  "}, {}} << failed(noRecords);
    // With warnings, the message joins them with "; " in place of the no-records sentence.
    QTest::newRow("nothing and two warnings")
        << Records{{}, {}, {}, {}, {mxTimeout, nsFailure}}
        << failed("DNS lookup failed: " + mxTimeout + "; " + nsFailure, {mxTimeout, nsFailure});
}

void TestSecurityDnsLookup::buildForwardResult()
{
    QFETCH(Records, records);
    QFETCH(Outcome, expected);

    const QVariantMap map = build(records);

    QCOMPARE(map.value("valid").toBool(), expected.valid);
    QCOMPARE(map.value("partial").toBool(), expected.partial);
    QCOMPARE(map.value("result").toString(), expected.result);
    QCOMPARE(map.value("error").toString(), expected.error);
    QCOMPARE(map.value("aRecords").toStringList(), expected.a);
    QCOMPARE(map.value("aaaaRecords").toStringList(), expected.aaaa);
    // Addresses are the A records followed by the AAAA records, in that order.
    QCOMPARE(map.value("addresses").toStringList(), expected.a + expected.aaaa);
    QCOMPARE(mxLines(map.value("mxRecords").toList()), expected.mx);
    QCOMPARE(map.value("nsRecords").toStringList(), expected.ns);
    QCOMPARE(map.value("warnings").toStringList(), expected.warnings);
}

void TestSecurityDnsLookup::everyKeyPresent()
{
    const QStringList keys = {"valid",     "result",    "error",    "query",       "reverse",
                              "source",    "addresses", "aRecords", "aaaaRecords", "mxRecords",
                              "nsRecords", "warnings",  "partial"};
    // QMap returns its keys in ascending order, hence the sorted copy. Comparing whole lists
    // catches an extra key as well as a missing one, which the conversions in the other slot would
    // read as false or empty.
    for (const Records &records : {Records{}, Records{{"192.0.2.1"}, {}, {}, {}, {}}}) {
        const QVariantMap map = build(records);
        QStringList sorted = keys;
        sorted.sort();
        QCOMPARE(map.keys(), sorted);
        QCOMPARE(map.value("query").toString(), Query);
        QCOMPARE(map.value("reverse"), QVariant(false));
        QCOMPARE(map.value("source").toString(), QStringLiteral("System DNS resolver"));
    }
}

QTEST_GUILESS_MAIN(TestSecurityDnsLookup)
#include "tst_securitydnslookup.moc"
