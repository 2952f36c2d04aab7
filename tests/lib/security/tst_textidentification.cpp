/*
 * Checks two operations of SecurityAnalyzer::transform, naming the kind of a text and decoding a
 * JWT, by tables of input and expected output. Tokens are built with the external program basenc,
 * so the decoder is measured against an independent encoder. initTestCase first makes sure that
 * the program works and that the sample parts have the properties later rows depend on. The last
 * table sends texts of about a million characters through both operations.
 */
#include "security/securityanalyzer.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTest>

namespace {

// Operation numbers for the second argument of SecurityAnalyzer::transform; they have to agree
// with its numbering.
const int IdentifyText = 1;
const int DecodeJwt = 2;

// Below the default analysis limit of 1 MiB, so the operations themselves run.
const qsizetype LongRun = 1000 * 1000;

// Compared word for word. It is also the expected error for nearly all the long texts, which have
// too few, too many or empty segments.
const QString SegmentCount = QStringLiteral("A JWT must contain exactly three non-empty segments.");

// Base64URL of the bytes as coreutils writes it, "=" padding included.
QString basencBase64Url(const QByteArray &bytes)
{
    // A failed start, a crash or a non-zero exit code gives an empty string and no test failure
    // here. initTestCase catches a program that does not work by comparing a known result.
    QProcess basenc;
    // "-w0" turns off line wrapping; by default basenc breaks its output into lines, and a token
    // must not contain line breaks.
    basenc.start(QStringLiteral("basenc"), {QStringLiteral("--base64url"), QStringLiteral("-w0")});
    if (!basenc.waitForStarted(-1))
        return {};
    basenc.write(bytes);
    // basenc reads until its input ends, so without this the wait below, which has no time limit,
    // would not return.
    basenc.closeWriteChannel();
    if (!basenc.waitForFinished(-1) || basenc.exitStatus() != QProcess::NormalExit
        || basenc.exitCode() != 0)
        return {};
    return QString::fromLatin1(basenc.readAllStandardOutput());
}

// A token segment: Base64URL without padding.
QString segment(const QByteArray &bytes)
{
    QString text = basencBase64Url(bytes);
    // The padding is one or two "=" at the end: "{}" is encoded as "e30=" and becomes the segment
    // "e30".
    while (text.endsWith(u'='))
        text.chop(1);
    return text;
}

// Repeats unit up to about length characters: run("a:") is 500000 pairs. The division rounds down,
// so a unit that does not divide length gives a slightly shorter text; an empty unit would divide
// by zero.
QString run(const QString &unit, qsizetype length = LongRun)
{
    return unit.repeated(length / unit.size());
}

// A sample token whose compact JSON differs from the library's indented form;
// each part's length leaves "=" padding in basenc's output.
const QByteArray SampleHeader = R"({"typ":"JWT","alg":"HS256","kid":"k1"})";
// 55 bytes leave one byte over after 18 groups of three, so basenc ends with "=="; the header's 38
// bytes leave two, which gives one "=".
const QByteArray SamplePayload = R"({"sub":"1234567890","name":"Jane Roe","iat":1516239022})";
// Three bytes 0xfb are encoded as "-_v7", which standard Base64 writes as "+/v7". The signature
// thus contains both characters in which the two alphabets differ.
const QByteArray SampleSignature(32, '\xfb');

// The keys come out in alphabetical order, not in that of the token, indented by four blanks and
// without a line break at the end.
const QString SampleHeaderText = QStringLiteral(
    "{\n    \"alg\": \"HS256\",\n    \"kid\": \"k1\",\n    \"typ\": \"JWT\"\n}");
const QString SamplePayloadText = QStringLiteral(
    "{\n    \"iat\": 1516239022,\n    \"name\": \"Jane Roe\",\n    \"sub\": \"1234567890\"\n}");

// Header, payload and signature, in the order that sampleWith's index 0 to 2 refers to. Each call
// runs basenc three times.
QStringList sampleSegments()
{
    return {segment(SampleHeader), segment(SamplePayload), segment(SampleSignature)};
}

QString sampleToken()
{
    return sampleSegments().join(u'.');
}

// The sample token with one segment replaced.
QString sampleWith(int index, const QString &replacement)
{
    // The replacement goes in as it is, neither encoded nor checked, so that rows can insert
    // broken segments. index must be 0, 1 or 2.
    QStringList segments = sampleSegments();
    segments[index] = replacement;
    return segments.join(u'.');
}

QVariantMap identify(const QString &text)
{
    return SecurityAnalyzer::transform(text, IdentifyText);
}

} // namespace

class TestTextIdentification : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void identifyRanksKinds_data();
    void identifyRanksKinds();
    void identifyRefusesBlankText_data();
    void identifyRefusesBlankText();
    void decodeJwtReadsToken_data();
    void decodeJwtReadsToken();
    void decodeJwtRefuses_data();
    void decodeJwtRefuses();
    void longRuns_data();
    void longRuns();
};

void TestTextIdentification::initTestCase()
{
    // Without the program the helpers would return empty strings, and many rows would fail for a
    // reason that has nothing to do with the analyzer.
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("basenc")).isEmpty(),
             "basenc of coreutils builds the tokens");
    // Pins down the output form: padding present and no line break at the end.
    QCOMPARE(basencBase64Url("{}"), QStringLiteral("e30="));
    const QString sampleSignature = basencBase64Url(SampleSignature);
    // Makes sure that the sample token really exercises the URL alphabet.
    QVERIFY(sampleSignature.contains(u'-') && sampleSignature.contains(u'_'));
    // If a part needed no "=", its "padding in ..." row below would hold an unchanged, valid token
    // and could not be refused.
    for (const QByteArray &part : {SampleHeader, SamplePayload, SampleSignature})
        QVERIFY(basencBase64Url(part).endsWith(u'='));
}

void TestTextIdentification::identifyRanksKinds_data()
{
    // types, scores and confidences run in parallel, best match first. In these rows scores from
    // 86 up are High, 60 and 70 are Medium, and 30 and below are Low.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("types");
    QTest::addColumn<QList<int>>("scores");
    QTest::addColumn<QStringList>("confidences");
    QTest::addColumn<QString>("report");

    // No Domain match here, unlike in the next row: the payload has 74 characters where a DNS
    // label may have 63, and the signature starts with a hyphen.
    QTest::newRow("compact JWT") << sampleToken() << QStringList{"JWT"} << QList<int>{100}
                                 << QStringList{"High"} << "Primary: JWT (High)";
    // "e30.e30.sig0" is a token with two empty objects and also three well-formed labels, so both
    // kinds are reported and the JWT ranks first.
    QTest::newRow("short JWT is also a domain")
        << segment("{}") + ".e30.sig0" << QStringList{"JWT", "Domain"} << QList<int>{100, 60}
        << QStringList{"High", "Medium"}
        << "Primary: JWT (High)\n\nAlso plausible:\n- Domain (Medium)";
    // Digests are recognised by their number of hex digits in either case: 32 for MD5, then 40, 64
    // and 128 in the rows below. These lengths are multiples of four, so the same text also passes
    // as hexadecimal and as Base64 data.
    QTest::newRow("MD5 digest")
        << "D41D8CD98F00B204E9800998ECF8427E"
        << QStringList{"Hash (MD5)", "Hexadecimal data", "Base64 data"} << QList<int>{70, 30, 20}
        << QStringList{"Medium", "Low", "Low"}
        << "Primary: Hash (MD5) (Medium)\n\nAlso plausible:\n"
           "- Hexadecimal data (Low)\n- Base64 data (Low)";
    QTest::newRow("SHA-1 digest")
        << "a9993e364706816aba3e25717850c26c9cd0d89d"
        << QStringList{"Hash (SHA-1)", "Hexadecimal data", "Base64 data"}
        << QList<int>{70, 30, 20} << QStringList{"Medium", "Low", "Low"}
        << "Primary: Hash (SHA-1) (Medium)\n\nAlso plausible:\n"
           "- Hexadecimal data (Low)\n- Base64 data (Low)";
    QTest::newRow("SHA-256 digest")
        << "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"
        << QStringList{"Hash (SHA-256)", "Hexadecimal data", "Base64 data"}
        << QList<int>{70, 30, 20} << QStringList{"Medium", "Low", "Low"}
        << "Primary: Hash (SHA-256) (Medium)\n\nAlso plausible:\n"
           "- Hexadecimal data (Low)\n- Base64 data (Low)";
    QTest::newRow("SHA-512 digest")
        << "cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce"
           "47d0d13c5d85f2b0ff8318d2877eec2f63b931bd47417a81a538327af927da3e"
        << QStringList{"Hash (SHA-512)", "Hexadecimal data", "Base64 data"}
        << QList<int>{70, 30, 20} << QStringList{"Medium", "Low", "Low"}
        << "Primary: Hash (SHA-512) (Medium)\n\nAlso plausible:\n"
           "- Hexadecimal data (Low)\n- Base64 data (Low)";
    // Four digits are two whole bytes in hexadecimal and one full Base64 block, but no digest.
    QTest::newRow("hex of no digest length")
        << "cafe" << QStringList{"Hexadecimal data", "Base64 data"} << QList<int>{30, 20}
        << QStringList{"Low", "Low"}
        << "Primary: Hexadecimal data (Low)\n\nAlso plausible:\n- Base64 data (Low)";
    // Seven digits do not make whole bytes. As Base64 they are a block of four and a rest of
    // three, which is accepted without its padding.
    QTest::newRow("odd-length hex is Base64 only")
        << "abcdef0" << QStringList{"Base64 data"} << QList<int>{20} << QStringList{"Low"}
        << "Primary: Base64 data (Low)";
    QTest::newRow("four letters beyond f") << "test" << QStringList{"Base64 data"}
                                           << QList<int>{20} << QStringList{"Low"}
                                           << "Primary: Base64 data (Low)";
    // Plain text with score 0 is the fallback when no other kind matches; three letters are not
    // enough for Base64.
    QTest::newRow("three letters") << "cat" << QStringList{"Plain text"} << QList<int>{0}
                                   << QStringList{"Low"} << "Primary: Plain text (Low)";
    // Five characters fail both ways: an odd number of hex digits, and one character over a Base64
    // block, which cannot hold a byte.
    QTest::newRow("odd-length hex of five") << "abcde" << QStringList{"Plain text"}
                                            << QList<int>{0} << QStringList{"Low"}
                                            << "Primary: Plain text (Low)";
    QTest::newRow("sentence") << "  the quick brown fox\n" << QStringList{"Plain text"}
                              << QList<int>{0} << QStringList{"Low"} << "Primary: Plain text (Low)";
    // "hxxps" and "[.]" are read as "https" and "." before the text is judged.
    QTest::newRow("defanged URL") << "hxxps://example[.]com/path" << QStringList{"URL"}
                                  << QList<int>{90} << QStringList{"High"} << "Primary: URL (High)";
    QTest::newRow("URL before a full stop")
        << "https://example.com/a." << QStringList{"URL"} << QList<int>{90} << QStringList{"High"}
        << "Primary: URL (High)";
    QTest::newRow("IPv4 address") << " 192.0.2.10 " << QStringList{"IPv4 address"}
                                  << QList<int>{88} << QStringList{"High"}
                                  << "Primary: IPv4 address (High)";
    // An octet of 300 rules out IPv4, and the text must not fall through to Domain either, as its
    // last label is all digits.
    QTest::newRow("IPv4 octet above 255") << "192.0.2.300" << QStringList{"Plain text"}
                                          << QList<int>{0} << QStringList{"Low"}
                                          << "Primary: Plain text (Low)";
    QTest::newRow("IPv6 address") << "2001:DB8::1" << QStringList{"IPv6 address"}
                                  << QList<int>{88} << QStringList{"High"}
                                  << "Primary: IPv6 address (High)";
    QTest::newRow("e-mail address")
        << "first.last+tag@Example.COM" << QStringList{"Email address"} << QList<int>{86}
        << QStringList{"High"} << "Primary: Email address (High)";
    QTest::newRow("defanged e-mail address")
        << "o'brien[@]mail[.]example" << QStringList{"Email address"} << QList<int>{86}
        << QStringList{"High"} << "Primary: Email address (High)";
    // The part after the at-sign needs a dot; a single label does not make an e-mail address.
    QTest::newRow("e-mail at a single label") << "root@localhost" << QStringList{"Plain text"}
                                              << QList<int>{0} << QStringList{"Low"}
                                              << "Primary: Plain text (Low)";
    QTest::newRow("two at-signs") << "a@b@example.com" << QStringList{"Plain text"}
                                  << QList<int>{0} << QStringList{"Low"}
                                  << "Primary: Plain text (Low)";
    // The last label may not begin with a digit. Earlier labels may, as a row of longRuns shows.
    QTest::newRow("e-mail with digit-first last label")
        << "a@example.1com" << QStringList{"Plain text"} << QList<int>{0} << QStringList{"Low"}
        << "Primary: Plain text (Low)";
    QTest::newRow("e-mail with hyphen-ended label")
        << "a@example-.com" << QStringList{"Plain text"} << QList<int>{0} << QStringList{"Low"}
        << "Primary: Plain text (Low)";
    QTest::newRow("JSON object") << R"({"a": [1, 2]})" << QStringList{"JSON"} << QList<int>{95}
                                 << QStringList{"High"} << "Primary: JSON (High)";
    QTest::newRow("JSON array") << "[1, 2]" << QStringList{"JSON"} << QList<int>{95}
                                << QStringList{"High"} << "Primary: JSON (High)";
    // Only objects and arrays count as JSON. The scalar "true" is left as four letters, which form
    // a Base64 block.
    QTest::newRow("JSON scalar") << "true" << QStringList{"Base64 data"} << QList<int>{20}
                                 << QStringList{"Low"} << "Primary: Base64 data (Low)";
    QTest::newRow("domain") << "Example.COM" << QStringList{"Domain"} << QList<int>{60}
                            << QStringList{"Medium"} << "Primary: Domain (Medium)";
    // Domains are judged by form, without a list of real top-level names, so a file name matches
    // too; Medium reflects that doubt.
    QTest::newRow("file name as domain") << "report.pdf" << QStringList{"Domain"}
                                         << QList<int>{60} << QStringList{"Medium"}
                                         << "Primary: Domain (Medium)";
}

void TestTextIdentification::identifyRanksKinds()
{
    QFETCH(QString, text);
    QFETCH(QStringList, types);
    QFETCH(QList<int>, scores);
    QFETCH(QStringList, confidences);
    QFETCH(QString, report);

    const QVariantMap result = identify(text);
    QCOMPARE(result.value("valid"), QVariant(true));
    QCOMPARE(result.value("error"), QVariant(QString()));
    QCOMPARE(result.value("result").toString(), report);
    QCOMPARE(result.value("types").toStringList(), types);
    // The primary fields have to repeat the first entry of the ranking.
    QCOMPARE(result.value("primaryType").toString(), types.constFirst());
    QCOMPARE(result.value("primaryConfidence").toString(), confidences.constFirst());
    const QVariantList matches = result.value("matches").toList();
    // Has to hold before the loop, which uses the same index for the expected lists.
    QCOMPARE(matches.size(), types.size());
    for (qsizetype index = 0; index < matches.size(); ++index) {
        const QVariantMap match = matches.at(index).toMap();
        QCOMPARE(match.value("type").toString(), types.at(index));
        QCOMPARE(match.value("score"), QVariant(scores.at(index)));
        QCOMPARE(match.value("confidence").toString(), confidences.at(index));
        // Exactly the first match is flagged as primary.
        QCOMPARE(match.value("primary"), QVariant(index == 0));
    }
}

void TestTextIdentification::identifyRefusesBlankText_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QString();
    QTest::newRow("spaces") << "     ";
    QTest::newRow("mixed white space") << " \t\r\n ";
}

void TestTextIdentification::identifyRefusesBlankText()
{
    QFETCH(QString, text);
    const QVariantMap result = identify(text);
    QCOMPARE(result.value("valid"), QVariant(false));
    QCOMPARE(result.value("result"), QVariant(QString()));
    QCOMPARE(result.value("error").toString(), QStringLiteral("Enter text to analyze."));
    // A refused text has no ranking at all; the key is missing and not just empty.
    QVERIFY(!result.contains("types"));
}

void TestTextIdentification::decodeJwtReadsToken_data()
{
    QTest::addColumn<QString>("token");
    QTest::addColumn<QString>("header");
    QTest::addColumn<QString>("payload");
    QTest::addColumn<QString>("signature");

    // The signature is reported in its encoded form, since its bytes are not readable text.
    const QString signature = segment(SampleSignature);
    QTest::newRow("compact") << sampleToken() << SampleHeaderText << SamplePayloadText
                             << signature;
    QTest::newRow("white space around")
        << " \t\r\n" + sampleToken() + "\n  " << SampleHeaderText << SamplePayloadText
        << signature;
    // Such a token claims to be unsigned, but it gets the same warning. "AAAA" is there because
    // the third segment must not be empty.
    QTest::newRow("alg none is not verified either")
        << segment(R"({"alg":"none"})") + '.' + segment(R"({"sub":"x"})") + ".AAAA"
        << "{\n    \"alg\": \"none\"\n}"
        << "{\n    \"sub\": \"x\"\n}"
        << "AAAA";
    // These are markers that QString::arg() replaces. A report put together with chained arg()
    // calls would damage the claim, so it has to come through unchanged.
    QTest::newRow("placeholders in a claim")
        << sampleWith(1, segment(R"({"note":"%1 %2 %7"})")) << SampleHeaderText
        << "{\n    \"note\": \"%1 %2 %7\"\n}" << signature;
    // Checks the deeper indentation of nested values and that UTF-8 text survives decoding.
    // "roles" moves before "who" because the keys are sorted.
    QTest::newRow("nested and non-ASCII claims")
        << sampleWith(1, segment(QStringLiteral(R"({"who":"Zoë","roles":["a",{"b":null}]})")
                                     .toUtf8()))
        << SampleHeaderText
        << QStringLiteral("{\n    \"roles\": [\n        \"a\",\n        {\n"
                          "            \"b\": null\n        }\n    ],\n"
                          "    \"who\": \"Zoë\"\n}")
        << signature;
}

void TestTextIdentification::decodeJwtReadsToken()
{
    QFETCH(QString, token);
    QFETCH(QString, header);
    QFETCH(QString, payload);
    QFETCH(QString, signature);

    const QVariantMap result = SecurityAnalyzer::transform(token, DecodeJwt);
    QCOMPARE(result.value("valid"), QVariant(true));
    QCOMPARE(result.value("error"), QVariant(QString()));
    QCOMPARE(result.value("header").toString(), header);
    QCOMPARE(result.value("payload").toString(), payload);
    QCOMPARE(result.value("signature").toString(), signature);
    QCOMPARE(result.value("warning").toString(), QStringLiteral("Signature not verified."));
    // The report is checked in full, so the blank lines between its parts and the closing warning
    // are fixed as well.
    QCOMPARE(result.value("result").toString(),
             "Header:\n" + header + "\n\nPayload:\n" + payload + "\n\nSignature:\n" + signature
                 + "\n\nSignature not verified.");
}

void TestTextIdentification::decodeJwtRefuses_data()
{
    QTest::addColumn<QString>("token");
    QTest::addColumn<QString>("error");

    const QString token = sampleToken();
    const QStringList parts = sampleSegments();
    const QString headerData = QStringLiteral("The JWT header is not valid Base64URL data.");
    const QString payloadData = QStringLiteral("The JWT payload is not valid Base64URL data.");
    const QString signatureData = QStringLiteral("The JWT signature is not valid Base64URL data.");
    const QString headerJson = QStringLiteral("The JWT header is not a valid JSON object.");
    const QString payloadJson = QStringLiteral("The JWT payload is not a valid JSON object.");

    QTest::newRow("empty") << QString() << "Enter a JWT to decode.";
    QTest::newRow("white space only") << " \n\t " << "Enter a JWT to decode.";
    QTest::newRow("two segments") << parts.mid(0, 2).join(u'.') << SegmentCount;
    QTest::newRow("four segments") << token + ".e30" << SegmentCount;
    QTest::newRow("five segments") << token + ".e30.e30" << SegmentCount;
    QTest::newRow("trailing dot") << token + '.' << SegmentCount;
    QTest::newRow("leading dot") << '.' + token << SegmentCount;
    // The text has two dots, but nothing follows the second, and an empty segment counts as wrong
    // as a missing one.
    QTest::newRow("empty signature") << parts.mid(0, 2).join(u'.') + '.' << SegmentCount;
    // The usual form of an unsigned token ends in a dot. It is refused for its empty segment,
    // whatever the header says.
    QTest::newRow("alg none without signature")
        << segment(R"({"alg":"none"})") + '.' + segment(R"({"sub":"x"})") + '.'
        << SegmentCount;
    QTest::newRow("empty payload") << parts.at(0) + ".." + parts.at(2) << SegmentCount;
    // Damages each of the three segments in three ways. The message has to name the damaged
    // segment, which shows that each one is checked by itself.
    for (int index = 0; index < 3; ++index) {
        const QString message = QStringList{headerData, payloadData, signatureData}.at(index);
        const QString name = QStringList{"header", "payload", "signature"}.at(index);
        // White space is dropped around a token but not inside it; here a line break follows the
        // fifth character.
        const QString broken = parts.at(index).left(5) + '\n' + parts.at(index).mid(5);
        QTest::addRow("line break in %s", qPrintable(name)) << sampleWith(index, broken)
                                                            << message;
        // Segments have to come without padding, so basenc's unshortened output is refused.
        const QString padded = basencBase64Url(QList{SampleHeader, SamplePayload,
                                                     SampleSignature}.at(index));
        QTest::addRow("padding in %s", qPrintable(name)) << sampleWith(index, padded)
                                                         << message;
        // Swaps the third character for "+". The length stays the same, so the alphabet is the
        // only thing wrong.
        const QString standard = parts.at(index).left(2) + '+' + parts.at(index).mid(3);
        QTest::addRow("standard alphabet in %s", qPrintable(name))
            << sampleWith(index, standard) << message;
    }
    // Three characters carry 18 bits for two bytes, and the two spare bits must be zero. "e30"
    // meets that; "e31" would give the same bytes "{}" but has a spare bit set.
    QTest::newRow("spare bits in header") << sampleWith(0, "e31") << headerData;
    // 74 characters and three more make 77, one over 19 blocks of four. A single character holds
    // six bits, too few for a byte.
    QTest::newRow("length one past a block") << sampleWith(1, parts.at(1) + "AAA")
                                             << payloadData;
    // Header and signature are both broken: "e3" has spare bits set and "e=" is padded. Only the
    // first problem in token order is reported.
    QTest::newRow("header judged before signature")
        << QStringList{"e3", parts.at(1), "e="}.join(u'.') << headerData;
    // Both parts decode as Base64URL, but the header is an array and the payload is no JSON; again
    // the header's message wins.
    QTest::newRow("array header, invalid payload")
        << segment("[1,2]") + '.' + segment("not json") + '.' + parts.at(2) << headerJson;
    QTest::newRow("header not JSON") << sampleWith(0, segment("{\"alg\":")) << headerJson;
    QTest::newRow("scalar header") << sampleWith(0, segment("\"HS256\"")) << headerJson;
    QTest::newRow("array payload") << sampleWith(1, segment("[]")) << payloadJson;
    QTest::newRow("payload not JSON") << sampleWith(1, segment("sub=1")) << payloadJson;
}

void TestTextIdentification::decodeJwtRefuses()
{
    QFETCH(QString, token);
    QFETCH(QString, error);

    const QVariantMap result = SecurityAnalyzer::transform(token, DecodeJwt);
    // Whole maps are compared, so a refusal holds exactly these three keys and no part of the
    // token that had already been decoded.
    const QVariantMap expected{{"valid", false}, {"result", QString()}, {"error", error}};
    QCOMPARE(result, expected);
}

// These shapes are costly for a scan that starts anew at each position: with a million characters
// that is in the order of a million million steps. The rows therefore check that both operations
// get through, besides their results.
void TestTextIdentification::longRuns_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("types");
    QTest::addColumn<QString>("jwtError");

    const QStringList plain{"Plain text"};
    const QStringList hex{"Hexadecimal data", "Base64 data"};
    QTest::newRow("dots") << run(".") << plain << SegmentCount;
    QTest::newRow("digit labels") << run("1.") + '1' << plain << SegmentCount;
    // A million digits is a multiple of four and no digest length, so the hexadecimal and Base64
    // matches remain.
    QTest::newRow("digits") << run("9") << hex << SegmentCount;
    QTest::newRow("hex digits") << run("f") << hex << SegmentCount;
    QTest::newRow("colons") << run(":") << plain << SegmentCount;
    QTest::newRow("hex and colons") << run("a:") << plain << SegmentCount;
    QTest::newRow("at-signs") << run("@") << plain << SegmentCount;
    QTest::newRow("hyphens") << run("-") << plain << SegmentCount;
    // Half a million blanks on each side, which leave just "x" once trimmed.
    QTest::newRow("blanks around") << run(" ", LongRun / 2) + "x" + run(" ", LongRun / 2)
                                   << plain << SegmentCount;
    QTest::newRow("blanks inside") << "a" + run(" \t") + "b" << plain << SegmentCount;
    // A million nested arrays that are never closed: the JSON check has to turn them down without
    // going down level by level until the stack runs out.
    QTest::newRow("open brackets") << run("[") << plain << SegmentCount;
    QTest::newRow("local part without domain") << run("a.") + "b@" << plain << SegmentCount;
    // The domain has 500001 labels. Its form alone decides, so it still counts as an e-mail
    // address.
    QTest::newRow("e-mail with many labels")
        << "x@" + run("b.") + "example" << QStringList{"Email address"} << SegmentCount;
    // Digits are fine in all labels but the last, which is a single letter here.
    QTest::newRow("e-mail with digit labels")
        << "x@" + run("1.") + "a" << QStringList{"Email address"} << SegmentCount;
    QTest::newRow("e-mail after many at-signs") << run("@") + "x@example.com" << plain
                                                << SegmentCount;
    QTest::newRow("long URL") << "https://example.com/" + run("a") << QStringList{"URL"}
                              << SegmentCount;
    // The signature grows from 43 to 1000043 characters, three over a multiple of four, and ends
    // in "A", whose bits are zero, so it stays valid Base64URL. The whole token has 1000170
    // characters, still under the limit of 1048576.
    QTest::newRow("JWT with a long signature")
        << sampleToken() + run("A") << QStringList{"JWT"} << QString();
    // The same token with dots instead has far more than three segments, most of them empty, and
    // is no longer a JWT to either operation.
    QTest::newRow("dots after a JWT") << sampleToken() + run(".") << plain << SegmentCount;
}

void TestTextIdentification::longRuns()
{
    QFETCH(QString, text);
    QFETCH(QStringList, types);
    QFETCH(QString, jwtError);

    const QVariantMap identified = identify(text);
    QCOMPARE(identified.value("valid"), QVariant(true));
    QCOMPARE(identified.value("types").toStringList(), types);
    const QVariantMap decoded = SecurityAnalyzer::transform(text, DecodeJwt);
    // An empty jwtError stands for a token that must decode; any other text is the exact refusal
    // expected.
    QCOMPARE(decoded.value("valid"), QVariant(jwtError.isEmpty()));
    QCOMPARE(decoded.value("error").toString(), jwtError);
}

QTEST_GUILESS_MAIN(TestTextIdentification)
#include "tst_textidentification.moc"
