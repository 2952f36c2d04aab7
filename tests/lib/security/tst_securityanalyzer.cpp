/*
 * Checks the SecurityAnalyzer functions against tables of input strings and expected results,
 * using Qt Test. A slot ending in _data fills the table, and the slot of the same name fetches one
 * row at a time by column name, calls the analyzer and compares. Many tables also hold an input of
 * several hundred thousand characters, so that the answer for long text is checked along with the
 * edge cases. The two strict Base64 decoders are further checked against the external program
 * basenc, and that test is skipped where the program is not installed.
 */
#include "security/securityanalyzer.h"
#include "security/securityrecognisers.h"

#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

#include <limits>

namespace {

// Long enough that a pattern walking back over the run would be quadratic
// and an engine limit, had one been hit, would show as a missing result.
constexpr qsizetype RunLength = 256 * 1024;

QString utf8(const char *text)
{
    return QString::fromUtf8(text);
}

// The count is of pieces, not characters: run("[.]") is 3 * 262144 = 786432 characters long, and
// run("ab.", 200) is 600.
QString run(const char *piece, qsizetype times = RunLength)
{
    return utf8(piece).repeated(times);
}

// The oracle's encoding of the bytes, one line, no wrapping.
QByteArray basenc(const char *alphabet, const QByteArray &bytes)
{
    // An empty result stands for failure: the program did not start, did not finish in time or
    // returned a nonzero code. The caller has to test for it, since no error is reported here.
    QProcess process;
    // Without -w0 the output would contain line breaks, which decodeStrictBase64 refuses.
    process.start(QStringLiteral("basenc"),
                  {QString::fromLatin1(alphabet), QStringLiteral("-w0")});
    process.write(bytes);
    // The encoder reads its input to the end, so it finishes only once the channel is closed. Left
    // open, waitForFinished would run into its timeout.
    process.closeWriteChannel();
    if (!process.waitForFinished() || process.exitCode() != 0)
        return {};
    return process.readAllStandardOutput();
}

} // namespace

// Qt Test runs the private slots as tests in the order declared here and finds the table of a test
// by its name plus _data. Renaming one slot of a pair cuts the test off from its rows.
class TestSecurityAnalyzer : public QObject
{
    Q_OBJECT

private slots:
    void sizeCheck_data();
    void sizeCheck();
    void operations_data();
    void operations();
    void refang_data();
    void refang();
    void defang_data();
    void defang();
    void trimUrlTail_data();
    void trimUrlTail();
    void extractWebUrl_data();
    void extractWebUrl();
    void isDomainBody_data();
    void isDomainBody();
    void isDomainName_data();
    void isDomainName();
    void decodeStrictBase64_data();
    void decodeStrictBase64();
    void decodeStrictBase64Url_data();
    void decodeStrictBase64Url();
    void oracleEncodingsDecode_data();
    void oracleEncodingsDecode();
    void hashAlgorithmName_data();
    void hashAlgorithmName();
    void localPartCharacters_data();
    void localPartCharacters();
};

void TestSecurityAnalyzer::sizeCheck_data()
{
    // Column names and types must match the QFETCH lines of sizeCheck() exactly, as the lookup
    // happens at run time and a mismatch is not caught by the compiler.
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("operation");
    QTest::addColumn<bool>("tooLarge");

    // Read from the policy so that the rows follow a changed default. The two-byte rows below
    // halve it and need it to be even: with an odd limit, limit / 2 characters would come to limit
    // - 1 bytes, and the extra letter would only reach the limit instead of passing it.
    const qint64 defaultLimit = SecurityLimits::defaults().analyzeBytes;
    const auto row = [](const char *name, qint64 limit, const QString &text, int operation,
                        bool tooLarge) {
        QTest::newRow(name) << limit << text << operation << tooLarge;
    };
    // One QChar but two bytes in UTF-8, which tells a byte count from a character count: six of
    // them are under a limit of 10 as characters and over it as 12 bytes.
    const QString twoByte = QString::fromUtf8("é");
    // A row within the limit must use operation 1 or an unsupported code, because sizeCheck()
    // expects either a valid identification or the unsupported message there. Codes 0 and 2
    // therefore appear just in rows over the limit.
    row("ASCII at the limit", 10, run("a", 10), 3, false);
    row("ASCII one byte over", 10, run("a", 11), 3, true);
    row("two-byte text at the limit", 10, twoByte.repeated(5), -1, false);
    row("two-byte text one byte over", 10, twoByte.repeated(5) + u'a', -1, true);
    row("two-byte text under the limit in characters", 10, twoByte.repeated(6), 0, true);
    // Zero bytes do not exceed a limit of zero, so a text is refused only when its size is greater
    // than the limit, not when equal.
    row("empty text under a limit of 0", 0, {}, 3, false);
    row("identification at the limit", 10, run("x", 10), 1, false);
    row("extraction over the limit", 10, QStringLiteral("a.example b.example"), 0, true);
    row("identification over the limit", 10, run("a", 11), 1, true);
    row("token decoding over the limit", 10, run("a", 11), 2, true);
    row("default limit exactly", defaultLimit, run("a", defaultLimit), 3, false);
    row("default limit one byte over", defaultLimit, run("a", defaultLimit + 1), 3, true);
    row("default limit in two-byte text", defaultLimit, twoByte.repeated(defaultLimit / 2), -1,
        false);
    row("default limit one byte over in two-byte text", defaultLimit,
        twoByte.repeated(defaultLimit / 2) + u'a', -1, true);
}

// The size is checked before the operation code is looked at: a code outside
// the table over the limit is refused for its size.
void TestSecurityAnalyzer::sizeCheck()
{
    QFETCH(qint64, limit);
    QFETCH(QString, text);
    QFETCH(int, operation);
    QFETCH(bool, tooLarge);

    // Only the analysis limit is changed; the other members of the policy keep the values it is
    // constructed with.
    SecurityLimits::Policy policy;
    policy.analyzeBytes = limit;
    // Rows at the default limit go through the overload without a policy.
    const bool defaults = limit == SecurityLimits::defaults().analyzeBytes;
    const QVariantMap result = defaults ? SecurityAnalyzer::transform(text, operation)
                                        : SecurityAnalyzer::transform(text, operation, policy);
    // The missing errorCode shows that the text got past the size check. What comes back then
    // depends on the operation alone: a valid result for 1, the unsupported message for the other
    // codes used in these rows.
    if (!tooLarge) {
        QVERIFY(!result.contains(QStringLiteral("errorCode")));
        const bool identifies = operation == 1;
        QCOMPARE(result.value("valid").toBool(), identifies);
        QCOMPARE(result.value("error").toString(),
                 identifies ? QString() : QStringLiteral("Unsupported analysis operation."));
        return;
    }
    // Counted again from the text instead of taken from the result, so the reported size is
    // checked independently. Five é and one a give 5 * 2 + 1 = 11.
    const qint64 size = text.toUtf8().size();
    QCOMPARE(result.value("valid"), false);
    QCOMPARE(result.value("result").toString(), QString());
    QCOMPARE(result.value("errorCode").toString(), "selection_too_large");
    QCOMPARE(result.value("actual").toLongLong(), size);
    QCOMPARE(result.value("limit").toLongLong(), limit);
    QCOMPARE(result.value("error").toString(),
             QStringLiteral("Text is too large to analyze (%1 UTF-8 bytes; maximum %2).")
                 .arg(size)
                 .arg(limit));
}

void TestSecurityAnalyzer::operations_data()
{
    QTest::addColumn<int>("operation");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("error");

    // The key column names an entry the result map must contain. Rows that expect an error leave
    // it empty, and operations() then skips that check.
    QTest::newRow("0 extracts indicators") << 0 << QStringLiteral("see https://a.example/x.")
                                           << true << QStringLiteral("indicators") << QString();
    QTest::newRow("1 identifies the text")
        << 1 << QStringLiteral("a.example") << true << QStringLiteral("types") << QString();
    QTest::newRow("2 decodes a token")
        << 2 << QStringLiteral("a.b") << false << QString()
        << QStringLiteral("A JWT must contain exactly three non-empty segments.");
    QTest::newRow("3 is unsupported") << 3 << QStringLiteral("a.example") << false << QString()
                                      << QStringLiteral("Unsupported analysis operation.");
    QTest::newRow("-1 is unsupported") << -1 << QStringLiteral("a.example") << false << QString()
                                       << QStringLiteral("Unsupported analysis operation.");
    // The empty text cannot fail the size check, so the refusal here comes from the code itself,
    // even at the end of the int range.
    QTest::newRow("largest code is unsupported")
        << std::numeric_limits<int>::max() << QString() << false << QString()
        << QStringLiteral("Unsupported analysis operation.");
}

void TestSecurityAnalyzer::operations()
{
    QFETCH(int, operation);
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(QString, key);
    QFETCH(QString, error);

    const QVariantMap result = SecurityAnalyzer::transform(text, operation);
    QCOMPARE(result.value("valid").toBool(), valid);
    QCOMPARE(result.value("error").toString(), error);
    // The result text is filled exactly when the operation succeeds: a valid answer with no text
    // fails here, and so does an error that carries text.
    QCOMPARE(result.value("result").toString().isEmpty(), !valid);
    if (!key.isEmpty())
        QVERIFY(result.contains(key));
    // For codes outside 0 to 2 the whole map is compared, so an additional entry such as errorCode
    // would fail. The rejected token of code 2 is checked only by its separate values.
    if (operation > 2 || operation < 0) {
        const QVariantMap unsupported = {{QStringLiteral("valid"), false},
                                         {QStringLiteral("result"), QString()},
                                         {QStringLiteral("error"), error}};
        QCOMPARE(result, unsupported);
    }
}

void TestSecurityAnalyzer::refang_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    const auto row = [](const char *name, const QString &text, const QString &expected) {
        QTest::newRow(name) << text << expected;
    };
    row("empty", {}, {});
    row("schemes and dots", utf8("hxxps://a[.]b/c hxxp://d(.)e"),
        utf8("https://a.b/c http://d.e"));
    row("scheme words in capitals", utf8("HXXPS://a HxXp://b"), utf8("https://a http://b"));
    row("scheme word without ://", utf8("hxxps:/a hxxp a hxxps"), utf8("hxxps:/a hxxp a hxxps"));
    row("scheme word after a letter", utf8("xhxxps://a 1hxxp://b"), utf8("xhxxps://a 1hxxp://b"));
    row("scheme word after a non-letter", utf8("(hxxp://a"), utf8("(http://a"));
    row("dot in three bracket kinds", utf8("a[.]b(.)c{.}d"), utf8("a.b.c.d"));
    row("mismatched brackets stay", utf8("a[.)b(.]c{.]d"), utf8("a[.)b(.]c{.]d"));
    // Replacing the inner [.] leaves {.} and (.), which are themselves forms that get refanged.
    // They must stay, so the output may not be scanned again; a second call on this result would
    // give two bare dots.
    row("one pass over nested brackets", utf8("{[.]} ([.])"), utf8("{.} (.)"));
    row("bracketed at-sign", utf8("user[@]example[.]org"), utf8("user@example.org"));
    row("at-sign in round brackets stays", utf8("user(@)example.org"), utf8("user(@)example.org"));
    row("plain text unchanged", utf8("Grüße, http://a.b/?q=1 #x"),
        utf8("Grüße, http://a.b/?q=1 #x"));
    row("run of bracketed dots", run("[.]") + utf8("hxxp://x"), run(".") + utf8("http://x"));
    // The last hxxps is followed by :// but comes straight after the letter p of the run, so
    // nothing in the whole text is replaced.
    row("run of scheme words", run("hxxp") + utf8("hxxps://x"), run("hxxp") + utf8("hxxps://x"));
    row("run of bracketed at-signs", run("[@]") + utf8("a[.]b"), run("@") + utf8("a.b"));
    row("run of blanks", run(" ") + utf8("hxxps://a[.]b"), run(" ") + utf8("https://a.b"));
}

void TestSecurityAnalyzer::refang()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(SecurityAnalyzer::refangText(text), expected);
}

void TestSecurityAnalyzer::defang_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    const auto row = [](const char *name, const QString &text, const QString &expected) {
        QTest::newRow(name) << text << expected;
    };
    row("empty", {}, {});
    row("address", utf8("https://a.b/c?d=e"), utf8("hxxps://a[.]b/c?d=e"));
    // The scheme word is written in lower case whatever the case of the input, as in refangText().
    row("scheme words in capitals", utf8("HTTPS://a HTTP://b"), utf8("hxxps://a hxxp://b"));
    row("scheme word without ://", utf8("https:/a http a"), utf8("https:/a http a"));
    row("scheme word after a letter", utf8("xhttps://a 9http://b"), utf8("xhttps://a 9http://b"));
    row("every dot of a sentence", utf8("Done. Next."), utf8("Done[.] Next[.]"));
    row("e-mail address", utf8("a.b@c.d"), utf8("a[.]b[@]c[.]d"));
    // Dots and at-signs already in square brackets must not be wrapped a second time. The repeated
    // call in defang() depends on this.
    row("already defanged once only", utf8("hxxp://a[.]b x[@]y"), utf8("hxxp://a[.]b x[@]y"));
    // A dot in round or curly brackets counts as defanged in another style: the brackets are
    // replaced, giving [.] and not ([.]).
    row("dots in other brackets", utf8("a(.)b{.}c"), utf8("a[.]b[.]c"));
    // Round brackets around an at-sign are no defanged form, in line with refangText(), which
    // leaves user(@)example.org alone. The sign is wrapped as if it stood in plain text and the
    // round brackets remain.
    row("at-sign in round brackets", utf8("a(@)b"), utf8("a([@])b"));
    row("colons and slashes stay", utf8("ftp://a:b/c"), utf8("ftp://a:b/c"));
    row("run of dots", run(".") + utf8("http://x"), run("[.]") + utf8("hxxp://x"));
    row("run of at-signs", run("@"), run("[@]"));
    row("run of colons", run(":") + utf8("https://x"), run(":") + utf8("hxxps://x"));
    row("run of digits and dots", run("1.") + utf8("x@y.z"), run("1[.]") + utf8("x[@]y[.]z"));
}

// Defanging its own output changes nothing, whatever the input was.
void TestSecurityAnalyzer::defang()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    const QString defanged = SecurityAnalyzer::defangText(text);
    QCOMPARE(defanged, expected);
    QCOMPARE(SecurityAnalyzer::defangText(defanged), defanged);
}

void TestSecurityAnalyzer::trimUrlTail_data()
{
    QTest::addColumn<QString>("candidate");
    QTest::addColumn<QString>("expected");

    const auto row = [](const char *name, const QString &candidate, const QString &expected) {
        QTest::newRow(name) << candidate << expected;
    };
    row("empty", {}, {});
    row("nothing to trim", utf8("http://a/b"), utf8("http://a/b"));
    // A closing bracket at the end goes only if the text has more closers than openers of its
    // kind. Here it is one of each, so the bracket belongs to the address; in a/(b)) there are two
    // closers to one opener and one is removed.
    row("balanced bracket stays", utf8("http://a/b_(c)"), utf8("http://a/b_(c)"));
    row("unbalanced bracket goes", utf8("http://a/b)"), utf8("http://a/b"));
    row("only the surplus goes", utf8("http://a/(b))"), utf8("http://a/(b)"));
    row("several punctuation marks", utf8("http://a/b.,;!?"), utf8("http://a/b"));
    row("bracket then full stop", utf8("http://a/b)."), utf8("http://a/b"));
    // Compare the row above: a full stop after the bracket is removed along with it, but one that
    // is uncovered by removing the bracket stays.
    row("full stop then bracket", utf8("http://a/b.)"), utf8("http://a/b."));
    row("three kinds in one pass", utf8("http://a/b})]"), utf8("http://a/b"));
    row("kinds over several passes", utf8("http://a/b)]})]}"), utf8("http://a/b"));
    // The opener is of another kind, so it does not balance the round closer, and it is kept
    // itself because openers are not trimmed.
    row("other closer before", utf8("http://a/[b)"), utf8("http://a/[b"));
    row("only punctuation", utf8(".!?"), {});
    row("run of closers", utf8("http://a/b") + run(")"), utf8("http://a/b"));
    row("run of dots", utf8("http://a/b") + run("."), utf8("http://a/b"));
    // One closer against 262144 openers is no surplus, so the text comes back unchanged.
    row("run of openers then closer", utf8("http://a/") + run("(") + utf8(")"),
        utf8("http://a/") + run("(") + utf8(")"));
}

void TestSecurityAnalyzer::trimUrlTail()
{
    QFETCH(QString, candidate);
    QFETCH(QString, expected);
    QCOMPARE(SecurityAnalyzer::trimUrlTail(candidate), expected);
}

void TestSecurityAnalyzer::extractWebUrl_data()
{
    QTest::addColumn<QString>("candidate");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("host");

    const auto accept = [](const char *name, const QString &candidate, const char *url,
                           const char *host) {
        QTest::newRow(name) << candidate << true << QString::fromUtf8(url)
                            << QString::fromUtf8(host);
    };
    // The empty URL and host are placeholders: for a refused candidate extractWebUrl() compares
    // the outputs with its marker text instead.
    const auto reject = [](const char *name, const QString &candidate) {
        QTest::newRow(name) << candidate << false << QString() << QString();
    };
    accept("plain", utf8("http://example.org/a?b=c#d"), "http://example.org/a?b=c#d",
           "example.org");
    // Scheme and host are put in lower case, while the path keeps its case, since paths may be
    // case-sensitive.
    accept("capitals", utf8("HTTPS://WWW.Example.ORG/Path"), "https://www.example.org/Path",
           "www.example.org");
    accept("white space around", utf8("  https://a.example/\n"), "https://a.example/",
           "a.example");
    accept("defanged", utf8("hxxps://a[.]example/x"), "https://a.example/x", "a.example");
    accept("sentence end", utf8("http://a.example/x."), "http://a.example/x", "a.example");
    accept("in brackets", utf8("http://a.example/x)"), "http://a.example/x", "a.example");
    // The port stays in the URL but is not part of the host.
    accept("IPv4 host", utf8("http://10.0.0.1:8080/"), "http://10.0.0.1:8080/", "10.0.0.1");
    // The URL needs the square brackets to set the address apart from a port; the host is returned
    // without them.
    accept("IPv6 host", utf8("http://[2001:DB8::1]/"), "http://[2001:db8::1]/", "2001:db8::1");
    // The URL comes back percent-encoded: ä is the two bytes C3 A4 in UTF-8 and becomes %C3%A4.
    accept("encoded form", utf8("https://a.example/ä"), "https://a.example/%C3%A4", "a.example");
    // Qt decodes a host to Unicode only under the top-level domains it trusts.
    accept("international host", utf8("https://bücher.example/"), "https://xn--bcher-kva.example/",
           "xn--bcher-kva.example");
    accept("run of dots after", utf8("http://a.example/x") + run("."), "http://a.example/x",
           "a.example");
    accept("run of closers after", utf8("http://a.example/x") + run(")"), "http://a.example/x",
           "a.example");
    reject("empty", {});
    reject("other scheme", utf8("ftp://a.example/"));
    reject("no scheme", utf8("a.example/x"));
    reject("no host", utf8("http:///x"));
    reject("scheme only", utf8("https://"));
    reject("strict parsing refuses", utf8("http://a.example/%zz"));
    reject("space in host", utf8("http://a b.example/"));
    reject("space in path", utf8("http://a.example/a b"));
    reject("run of at-signs as host", utf8("http://") + run("@"));
    reject("run of colons as host", utf8("http://") + run(":"));
}

void TestSecurityAnalyzer::extractWebUrl()
{
    QFETCH(QString, candidate);
    QFETCH(bool, accepted);
    QFETCH(QString, url);
    QFETCH(QString, host);

    // Marker for both outputs. If it is still there after a refusal, the function has written to
    // neither of them.
    const QString untouched = QStringLiteral("untouched");
    QString foundUrl = untouched;
    QString foundHost = untouched;
    QCOMPARE(SecurityAnalyzer::extractWebUrl(candidate, &foundUrl, &foundHost), accepted);
    QCOMPARE(foundUrl, accepted ? url : untouched);
    QCOMPARE(foundHost, accepted ? host : untouched);
    // The output pointers may be left out, and the verdict must not depend on them.
    QCOMPARE(SecurityAnalyzer::extractWebUrl(candidate), accepted);
}

void TestSecurityAnalyzer::isDomainBody_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("expected");

    QTest::newRow("two labels") << utf8("a.b") << true;
    // 200 * 3 + 2 = 602 characters, well past the 253 at which isDomainName() stops.
    QTest::newRow("no length limit") << run("ab.", 200) + utf8("cd") << true;
    // Labels made of digits are accepted as long as the last one is not: this run ends in x and
    // passes, the next ends in 9 and fails.
    QTest::newRow("run of digit labels") << run("1.") + utf8("x") << true;
    QTest::newRow("run ending in a digit label") << run("a.") + utf8("9") << false;
    // The caller has to trim and refang beforehand. isDomainName() accepts text with outer blanks
    // and bracketed dots, as its own rows show.
    QTest::newRow("not trimmed") << utf8(" a.b") << false;
    QTest::newRow("not refanged") << utf8("a[.]b") << false;
    QTest::newRow("run of dots") << run(".") << false;
    QTest::newRow("run of hex digits") << run("f") << false;
    QTest::newRow("empty") << QString() << false;
}

void TestSecurityAnalyzer::isDomainBody()
{
    QFETCH(QString, text);
    QFETCH(bool, expected);
    QCOMPARE(SecurityAnalyzer::isDomainBody(text), expected);
}

void TestSecurityAnalyzer::isDomainName_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("expected");

    const auto row = [](const char *name, const QString &text, bool expected) {
        QTest::newRow(name) << text << expected;
    };
    const auto label = [](char letter, qsizetype size) { return QString(size, QChar(letter)); };
    // Three labels with a dot after each make 3 * 64 = 192 characters, so a last label of 61
    // reaches 253 and one of 62 gives 254. The labels stay within 63, which leaves the total
    // length as the only reason for refusal.
    const QString three63 = label('a', 63) + u'.' + label('b', 63) + u'.' + label('c', 63) + u'.';
    row("253 characters", three63 + label('d', 61), true);
    row("254 characters", three63 + label('d', 62), false);
    row("63-character label", label('a', 63) + utf8(".example"), true);
    row("64-character label", label('a', 64) + utf8(".example"), false);
    row("63-character last label", utf8("a.") + label('z', 63), true);
    row("64-character last label", utf8("a.") + label('z', 64), false);
    row("two labels", utf8("example.org"), true);
    // Only the form is judged, not whether the last label is an existing top-level domain, so a
    // file name can pass as a domain.
    row("file extension as last label", utf8("report.pdf"), true);
    row("capitals and digits", utf8("WWW.Example9.ORG"), true);
    row("inner hyphens", utf8("a-b.c--d.e-f"), true);
    row("white space and defanged dots", utf8(" mail[.]example(.)org\n"), true);
    row("single label", utf8("localhost"), false);
    row("digit-first last label", utf8("example.9org"), false);
    // The last label must not start with a digit, which also keeps IPv4 addresses from counting as
    // domain names.
    row("digit-only labels", utf8("1.2.3.4"), false);
    row("IPv6 address", utf8("2001:db8::1"), false);
    row("label starting with a hyphen", utf8("-a.example"), false);
    row("label ending with a hyphen", utf8("a-.example"), false);
    row("empty label", utf8("a..example"), false);
    row("trailing dot", utf8("example.org."), false);
    row("leading dot", utf8(".example.org"), false);
    row("underscore", utf8("a_b.example"), false);
    row("non-ASCII letter", utf8("bücher.example"), false);
    row("empty", {}, false);
    row("run of dots", run("."), false);
    // The labels alone would be acceptable, as the similar run in isDomainBody_data() shows; the
    // length of 524295 characters is what rules it out.
    row("run of digits and dots", run("1.") + utf8("example"), false);
    row("run of hyphens", utf8("a.") + run("-") + utf8("b"), false);
    // The length limit applies after trimming: 524297 characters go in, but only the 9 of
    // a.example count.
    row("run of blanks around", run(" ") + utf8("a.example") + run(" "), true);
}

void TestSecurityAnalyzer::isDomainName()
{
    QFETCH(QString, text);
    QFETCH(bool, expected);
    QCOMPARE(SecurityAnalyzer::isDomainName(text), expected);
}

void TestSecurityAnalyzer::decodeStrictBase64_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QByteArray>("bytes");

    const auto accept = [](const char *name, const QString &text, const QByteArray &bytes) {
        QTest::newRow(name) << text << true << bytes;
    };
    const auto reject = [](const char *name, const QString &text) {
        QTest::newRow(name) << text << false << QByteArray();
    };
    const auto latin1 = [](const char *text) { return QString::fromLatin1(text); };
    // The three characters carry 18 bits for two bytes, which leaves 2 spare bits. They are zero
    // here, as the strict form requires.
    accept("padded", latin1("Zm8="), "fo");
    accept("two padding signs", latin1("Zg=="), "f");
    accept("padding left out", latin1("Zm9vYg"), "foob");
    accept("any four characters", latin1("+/+/"), QByteArray::fromHex("fbffbf"));
    // An ordinary four-letter word is valid Base64, so acceptance alone does not show that a text
    // was meant as encoded data.
    accept("four letters", latin1("word"), QByteArray::fromHex("c28add"));
    // A stands for six zero bits, so every four characters give three zero bytes: 262144 / 4 * 3 =
    // 196608. The sum needs a RunLength divisible by 4.
    accept("run of A", run("A"), QByteArray(RunLength / 4 * 3, '\0'));
    // Padding may be missing from the six characters of Zm9vYg but not here, where just three are
    // left. The URL-safe decoder does take texts of two or three characters.
    reject("three characters", latin1("Zm8"));
    reject("three with padding", latin1("Zg="));
    reject("empty", {});
    // A single character left over after the groups of four holds only 6 bits, too few for a byte.
    reject("length 1 modulo 4", latin1("Zm9vY"));
    // The last character h is 33, binary 100001, and only its top two bits belong to the byte. The
    // remaining 0001 is not zero, so this is a second spelling of Zg== that a lenient decoder
    // would also read as f.
    reject("spare bits set", latin1("Zh=="));
    reject("spare bits set before one sign", latin1("Zm9="));
    reject("three padding signs", latin1("Zm9vYg==="));
    reject("too little padding", latin1("Zm9vYg="));
    reject("padding inside", latin1("Zg==Zm8="));
    reject("URL-safe alphabet", latin1("-_-_"));
    reject("inner blank", latin1("Zm9v Zm8="));
    reject("line break at end", latin1("Zm9vYmFy\n"));
    // Built with fromUtf8 because the latin1 helper would turn the bytes of the euro sign into
    // several Latin-1 characters, and the row needs one character outside that range.
    reject("non-Latin-1 character", QString::fromUtf8("Zm9v€m8="));
    reject("run of padding signs", latin1("Zg") + run("="));
    reject("run of colons", run(":"));
}

void TestSecurityAnalyzer::decodeStrictBase64()
{
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    QFETCH(QByteArray, bytes);

    // Starts with a marker so that a refused text can be shown to leave the output alone,
    // including when the failure lies near its end.
    QByteArray decoded("untouched");
    QCOMPARE(SecurityAnalyzer::decodeStrictBase64(text, &decoded), accepted);
    QCOMPARE(decoded, accepted ? bytes : QByteArray("untouched"));
    QCOMPARE(SecurityAnalyzer::decodeStrictBase64(text), accepted);
}

void TestSecurityAnalyzer::decodeStrictBase64Url_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QByteArray>("bytes");

    const auto accept = [](const char *name, const QString &text, const QByteArray &bytes) {
        QTest::newRow(name) << text << true << bytes;
    };
    const auto reject = [](const char *name, const QString &text) {
        QTest::newRow(name) << text << false << QByteArray();
    };
    const auto latin1 = [](const char *text) { return QString::fromLatin1(text); };
    accept("two characters", latin1("Zg"), "f");
    // The URL-safe signs - and _ take the values 62 and 63 that + and / have in the other
    // alphabet. With 8 as 60 the bits are 111110 111111 111100, which gives fb ff and two zero
    // spare bits.
    accept("three characters", latin1("-_8"), QByteArray::fromHex("fbff"));
    accept("four characters", latin1("_-_-"), QByteArray::fromHex("ffeffe"));
    accept("run of hyphens", run("-"), QByteArray::fromHex("fbefbe").repeated(RunLength / 4));
    reject("empty", {});
    reject("one character", latin1("Z"));
    reject("length 1 modulo 4", latin1("Zm9vY"));
    // Padding is refused even where it would be correct, the opposite of decodeStrictBase64(),
    // which accepts the same text.
    reject("padding", latin1("Zg=="));
    reject("one padding sign", latin1("Zm8="));
    reject("plus", latin1("+_8"));
    reject("slash", latin1("-/8"));
    reject("spare bits set", latin1("Zh"));
    reject("inner blank", latin1("Zm 8"));
    reject("non-Latin-1 character", QString::fromUtf8("Zm€8"));
    reject("run of dots", run("."));
}

void TestSecurityAnalyzer::decodeStrictBase64Url()
{
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    QFETCH(QByteArray, bytes);

    QByteArray decoded("untouched");
    QCOMPARE(SecurityAnalyzer::decodeStrictBase64Url(text, &decoded), accepted);
    QCOMPARE(decoded, accepted ? bytes : QByteArray("untouched"));
    QCOMPARE(SecurityAnalyzer::decodeStrictBase64Url(text), accepted);
}

void TestSecurityAnalyzer::oracleEncodingsDecode_data()
{
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("one byte") << QByteArray("f");
    QTest::newRow("two bytes") << QByteArray("fo");
    QTest::newRow("three bytes") << QByteArray("foo");
    QTest::newRow("four bytes") << QByteArray("foob");
    // These bytes encode to ++++ and +/8= in one alphabet and to ---- and -_8= in the other, so
    // each sign that differs between the two is used.
    QTest::newRow("signs of both alphabets") << QByteArray::fromHex("fbefbefbff");
    // The counter is an int because a char could not reach 256 to end the loop. 256 bytes are 85
    // groups of three and one byte more, so this row also ends in two padding signs.
    QTest::newRow("every byte value") << [] {
        QByteArray bytes;
        for (int value = 0; value < 256; ++value)
            bytes.append(char(value));
        return bytes;
    }();
    QTest::newRow("UTF-8 text") << QString::fromUtf8("Grüße 🙂").toUtf8();
}

// What the coreutils encoder writes, both decoders take back exactly; its
// Base64URL is padded, which the token form leaves out.
void TestSecurityAnalyzer::oracleEncodingsDecode()
{
    QFETCH(QByteArray, bytes);
    if (QStandardPaths::findExecutable(QStringLiteral("basenc")).isEmpty())
        QSKIP("basenc of coreutils is not installed");

    const QByteArray base64 = basenc("--base64", bytes);
    QByteArray base64Url = basenc("--base64url", bytes);
    // One or two signs are removed, or none when the length is a multiple of three, as for foo.
    while (base64Url.endsWith('='))
        base64Url.chop(1);
    // No row has empty bytes, so an empty encoding can only mean that basenc failed. Checked here,
    // it is not mistaken for a refusal by a decoder.
    QVERIFY(!base64.isEmpty() && !base64Url.isEmpty());

    QByteArray decoded;
    QVERIFY(SecurityAnalyzer::decodeStrictBase64(QString::fromLatin1(base64), &decoded));
    QCOMPARE(decoded, bytes);
    QVERIFY(SecurityAnalyzer::decodeStrictBase64Url(QString::fromLatin1(base64Url), &decoded));
    QCOMPARE(decoded, bytes);
}

void TestSecurityAnalyzer::hashAlgorithmName_data()
{
    QTest::addColumn<qsizetype>("length");
    QTest::addColumn<QString>("expected");

    // Lengths count hexadecimal digits, two to a byte: the 16 bytes of an MD5 digest are 32
    // digits. The qsizetype casts are needed because a row value must have exactly the type of its
    // column.
    QTest::newRow("32") << qsizetype(32) << QStringLiteral("MD5");
    QTest::newRow("40") << qsizetype(40) << QStringLiteral("SHA-1");
    QTest::newRow("64") << qsizetype(64) << QStringLiteral("SHA-256");
    QTest::newRow("128") << qsizetype(128) << QStringLiteral("SHA-512");
    QTest::newRow("0") << qsizetype(0) << QString();
    QTest::newRow("33") << qsizetype(33) << QString();
    // 96 digits is the length of a SHA-384 digest, yet no name is expected for it. Lengths without
    // a name, negative ones included, give an empty string.
    QTest::newRow("96") << qsizetype(96) << QString();
    QTest::newRow("-32") << qsizetype(-32) << QString();
}

void TestSecurityAnalyzer::hashAlgorithmName()
{
    QFETCH(qsizetype, length);
    QFETCH(QString, expected);
    QCOMPARE(SecurityAnalyzer::hashAlgorithmName(length), expected);
}

void TestSecurityAnalyzer::localPartCharacters_data()
{
    QTest::addColumn<QString>("characters");
    QTest::addColumn<bool>("expected");

    // The characters of a row are tested one by one and share one verdict, so their order means
    // nothing. Rules on position, such as a dot at the start of a local part, are outside this
    // test.
    QTest::newRow("letters, digits, dot") << QStringLiteral("azAZ09.") << true;
    QTest::newRow("the other atext signs") << QStringLiteral("!#$%&'*+/=?^_`{|}~-") << true;
    QTest::newRow("at-sign") << QStringLiteral("@") << false;
    // The space at the end of the string belongs to the set and must be refused too.
    QTest::newRow("specials") << QStringLiteral("()<>[]:;,\\\" ") << false;
    QTest::newRow("non-ASCII letter") << QString::fromUtf8("é") << false;
}

void TestSecurityAnalyzer::localPartCharacters()
{
    QFETCH(QString, characters);
    QFETCH(bool, expected);
    // The failure message prints the character, since the row name alone would not tell which one
    // of the set was judged wrongly.
    for (QChar character : characters)
        QVERIFY2(SecurityAnalyzer::isLocalPartCharacter(character) == expected,
                 qPrintable(QString(character)));
}

// The guiless variant creates a QCoreApplication, so the tests run without a display. The moc file
// is included below because the Q_OBJECT class is declared in this source file and not in a
// header.
QTEST_GUILESS_MAIN(TestSecurityAnalyzer)
#include "tst_securityanalyzer.moc"
