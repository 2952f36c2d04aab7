/*
 * Drives the rules parser at three depths: whole documents through rulesRefusal, whose empty
 * result means accepted and whose text is otherwise the refusal code; parseRules directly, for its
 * outputs and null arguments; and the probe's checks of a single path or field definition. Whole
 * documents are mostly made from the accepted fixture with one value changed, so a refusal can be
 * traced to that change. The code also tells which stage refused: rules_limit for a bound,
 * rules_malformed for JSON that is no object, rules_invalid for the content. Members are set in
 * initTestCase and only read afterwards.
 */
#include "socialpostmetadataprobe.h"
#include "socialrulesfixture.h"
#include "testfiles.h"

#include <QJsonDocument>
#include <QTest>

#include <atomic>
#include <thread>
#include <vector>

// The rules parser: its byte and nesting bounds, JSON syntax, the one diagnostic of
// a refusal, and the rule paths, adapter names and field definitions a document is
// made of.
class TestSocialRulesParser : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void sizeBound();
    void nestingBound();
    void nestingIgnoresStringContents();
    void treeBounds_data();
    void treeBounds();
    void malformedDocuments_data();
    void malformedDocuments();
    void invalidDocumentLeavesNothing();
    void acceptedDocumentIsReturnedUnchanged();
    void nullPointersAreAccepted();
    void concurrentCalls();

    void rulePaths_data();
    void rulePaths();
    void rulePathsInDocuments();
    void adapterNames_data();
    void adapterNames();
    void fieldDefinitions_data();
    void fieldDefinitions();
    void collectionFieldDefinitions_data();
    void collectionFieldDefinitions();

private:
    // A one-adapter document: the named fixture adapter with one value replaced.
    QByteArray changedAdapter(const QString &adapter, const QJsonArray &path,
                              const QJsonValue &value) const;

    QByteArray m_acceptedBytes;
    QJsonObject m_accepted;
};

void TestSocialRulesParser::initTestCase()
{
    m_acceptedBytes = readFile(QStringLiteral(TESTDATA_DIR "/rules-accepted.json"));
    m_accepted = QJsonDocument::fromJson(m_acceptedBytes).object();
    // An unreadable fixture would give an empty object and make later refusals misleading; failing
    // here skips those tests.
    QVERIFY(!m_accepted.isEmpty());
}

// Takes the adapter from the fixture by name, replaces the value at the path and wraps the result
// as the single adapter of a new document. The path starts inside the adapter, as in {"guards",
// 0}, not at the document's root.
QByteArray TestSocialRulesParser::changedAdapter(const QString &adapter, const QJsonArray &path,
                                                 const QJsonValue &value) const
{
    const QJsonObject original = rulesAdapter(m_accepted, adapter);
    // QVERIFY cannot be used in a method that returns a value, and going on with an empty adapter
    // would turn a misspelt name into a plausible refusal.
    if (original.isEmpty())
        qFatal("No fixture adapter %s", qPrintable(adapter));
    return compactJson(rulesDocument({jsonReplaced(original, path, value)}));
}

// Blanks before the closing brace keep the document valid at any length.
static QByteArray paddedTo(QByteArray document, qsizetype size)
{
    // The last brace closes the root object. The size asked for must not be below the document's
    // own length, since the difference is the number of blanks.
    const qsizetype brace = document.lastIndexOf('}');
    document.insert(brace, QByteArray(size - document.size(), ' '));
    return document;
}

void TestSocialRulesParser::sizeBound()
{
    // Exactly 256 KiB is accepted and one byte more is refused; blanks count towards the size
    // although they mean nothing.
    QCOMPARE(rulesRefusal(paddedTo(m_acceptedBytes, 262144)), QString());
    QCOMPARE(rulesRefusal(paddedTo(m_acceptedBytes, 262145)), QStringLiteral("rules_limit"));
    // The bound comes first: a document both too large and malformed is only too large.
    QCOMPARE(rulesRefusal(QByteArray(262145, '[')), QStringLiteral("rules_limit"));
}

void TestSocialRulesParser::nestingBound()
{
    // An object holding 19 nested arrays is 20 levels deep and passes the scan, to be
    // refused only by validation for its unknown key.
    const auto nested = [](int depth) {
        // The object is the first level and the arrays supply the other depth - 1, so nested(21)
        // holds 20 arrays.
        return "{\"deep\":" + QByteArray(depth - 1, '[') + QByteArray(depth - 1, ']') + "}";
    };
    QCOMPARE(rulesRefusal(nested(20)), QStringLiteral("rules_invalid"));
    QCOMPARE(rulesRefusal(nested(21)), QStringLiteral("rules_limit"));
    // Unbalanced and far deeper than any parser would take: still one cheap refusal.
    QCOMPARE(rulesRefusal(QByteArray(200000, '{')), QStringLiteral("rules_limit"));
}

void TestSocialRulesParser::nestingIgnoresStringContents()
{
    // A guard value full of brackets, behind escaped quotes and backslashes.
    const QString brackets = QStringLiteral("\"[{\\\"") + QString(40, QLatin1Char('['))
        + QString(40, QLatin1Char('{'));
    const QByteArray document = changedAdapter(
        QStringLiteral("instagram.post"), {QStringLiteral("guards"), 0},
        QJsonObject{{QStringLiteral("path"), QJsonArray{QStringLiteral("caption")}},
                    {QStringLiteral("op"), QStringLiteral("equals")},
                    {QStringLiteral("value"), brackets}});
    // The text holds the escapes \" and \\\" before the brackets.
    QVERIFY(document.contains(R"(\"[{\\\")" + QByteArray(40, '[')));
    QCOMPARE(rulesRefusal(document), QString());
}

// The extraction holds a rules object to a node count and to the bounds of its
// compact form; what the parser accepts must pass them too.
void TestSocialRulesParser::treeBounds_data()
{
    QTest::addColumn<QByteArray>("element");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("refusal");
    // In the first two rows the text takes about 200000 bytes at most, so the count and not the
    // size decides. The other values of the document use up part of the 100000, which is why the
    // accepted row stays at 99000.
    QTest::newRow("99000 values") << QByteArray("0") << 99000 << QString();
    QTest::newRow("100001 values") << QByteArray("0") << 100001 << QStringLiteral("rules_limit");
    // Each "1E9" is written back as 1000000000: 160000 bytes grow to 440000.
    QTest::newRow("numbers that stay short") << QByteArray("1E9") << 10000 << QString();
    // The text itself is within the limit, and 40000 values are well below the node bound, so the
    // refusal can come only from the size of the rewritten form.
    QTest::newRow("numbers that grow") << QByteArray("1E9") << 40000
                                       << QStringLiteral("rules_limit");
}

void TestSocialRulesParser::treeBounds()
{
    QFETCH(QByteArray, element);
    QFETCH(int, count);
    QFETCH(QString, refusal);
    // An "object" guard's value, which validation does not look into.
    const QByteArray marker = "\"SPREAD\"";
    const QByteArray document = changedAdapter(
        QStringLiteral("instagram.post"), {QStringLiteral("guards"), 0},
        QJsonObject{{QStringLiteral("path"), QJsonArray{QStringLiteral("a")}},
                    {QStringLiteral("op"), QStringLiteral("object")},
                    {QStringLiteral("value"), QJsonArray{QStringLiteral("SPREAD")}}});
    // Spliced in as text, because building the array and serialising it would already write 1E9 as
    // 1000000000. Starting with one element and looping from 1 gives count elements with count - 1
    // commas between them.
    QByteArray elements = element;
    for (int i = 1; i < count; ++i)
        elements.append(',').append(element);
    const QByteArray spread = QByteArray(document).replace(marker, elements);
    // Rules out the plain byte limit as the cause of a refusal, which would hide whether the later
    // bounds work.
    QVERIFY(spread.size() <= 262144);
    QCOMPARE(rulesRefusal(spread), refusal);
}

// The rows are short and shallow, so neither the byte nor the nesting bound gets in first and the
// syntax stage has to answer.
void TestSocialRulesParser::malformedDocuments_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("blanks") << QByteArray("  \n ");
    // Well-formed JSON, yet refused at this stage: a root that is not an object counts as
    // malformed, as do the bare string, number and null.
    QTest::newRow("top-level array") << QByteArray("[{\"schemaVersion\":1}]");
    QTest::newRow("bare string") << QByteArray("\"rules\"");
    QTest::newRow("bare number") << QByteArray("1");
    QTest::newRow("null") << QByteArray("null");
    QTest::newRow("cut short") << QByteArray("{\"schemaVersion\":1,\"version\":\"1.0");
    // A complete object does not excuse what follows it; the whole input has to be one document.
    QTest::newRow("trailing text") << QByteArray("{} {}");
    QTest::newRow("single quotes") << QByteArray("{'schemaVersion':1}");
    QTest::newRow("invalid UTF-8") << QByteArray("{\"version\":\"\xff\xfe\"}");
    // The explicit length keeps the final zero byte. Without it QByteArray would stop at the zero
    // and hold the well-formed {"a":1}.
    QTest::newRow("nul byte") << QByteArray("{\"a\":1}\0", 8);
}

void TestSocialRulesParser::malformedDocuments()
{
    QFETCH(QByteArray, document);
    QCOMPARE(rulesRefusal(document), QStringLiteral("rules_malformed"));
}

void TestSocialRulesParser::invalidDocumentLeavesNothing()
{
    QJsonObject document = m_accepted;
    // The rest of the document is the accepted fixture, so the refusal shows that an unknown
    // top-level key is an error and is not ignored.
    document.insert(QStringLiteral("comment"), QStringLiteral("one key too many"));
    // rulesRefusal also checks that the object handed back is empty.
    QCOMPARE(rulesRefusal(compactJson(document)), QStringLiteral("rules_invalid"));
}

void TestSocialRulesParser::acceptedDocumentIsReturnedUnchanged()
{
    // Asked first because a failure here shows the refusal code, while the QVERIFY below could
    // report only that the call returned false.
    QCOMPARE(rulesRefusal(m_acceptedBytes), QString());
    QJsonObject rules;
    QJsonArray diagnostics;
    QVERIFY(SocialPostMetadata::parseRules(m_acceptedBytes, &rules, &diagnostics));
    QCOMPARE(rules.value(QLatin1String("version")).toString(), QStringLiteral("1.4.20.3"));
    // Compares the whole object, so a value dropped, defaulted or rewritten on the way through the
    // parser would be noticed.
    QCOMPARE(rules, m_accepted);
}

// Either output may be null, and the returned bool still tells the outcome. The refused inputs
// cover two stages: "[]" is malformed, while "{}" parses and fails validation.
void TestSocialRulesParser::nullPointersAreAccepted()
{
    QVERIFY(SocialPostMetadata::parseRules(m_acceptedBytes, nullptr, nullptr));
    QVERIFY(!SocialPostMetadata::parseRules("[]", nullptr, nullptr));
    QJsonArray diagnostics;
    QVERIFY(!SocialPostMetadata::parseRules("{}", nullptr, &diagnostics));
    // One refusal adds one diagnostic, even though an empty object lacks more than one thing.
    QCOMPARE(diagnostics.size(), 1);
    QJsonObject rules;
    QVERIFY(!SocialPostMetadata::parseRules("{}", &rules, nullptr));
    QVERIFY(rules.isEmpty());
}

// The package loader validates on the main thread while extractions run on workers;
// the compiled patterns are shared by all of them.
void TestSocialRulesParser::concurrentCalls()
{
    QJsonObject badVersion = m_accepted;
    // Differs from the fixture in the version alone, so both inputs take the same way through the
    // parser up to that check.
    badVersion.insert(QStringLiteral("version"), QStringLiteral("1.0.0.65536"));
    const QByteArray refused = compactJson(badVersion);
    // A QCOMPARE inside a worker would return only from the lambda, so the workers count wrong
    // outcomes and the test's own thread judges the sum.
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        // The thread number is captured by value because the loop goes on changing it; the rest is
        // captured by reference and outlives the threads, which are joined below.
        threads.emplace_back([&, t]() {
            for (int i = 0; i < 200; ++i) {
                // Even and odd threads start with opposite inputs, so accepted and refused
                // documents tend to be in the parser at the same time: 1600 calls in all.
                const bool accept = (i + t) % 2 == 0;
                QJsonObject rules;
                QJsonArray diagnostics;
                const bool accepted = SocialPostMetadata::parseRules(
                    accept ? m_acceptedBytes : refused, &rules, &diagnostics);
                // Each call has its own outputs, so a wrong result, a changed object or a stray
                // diagnostic points to state shared between calls.
                if (accepted != accept || (accept && rules != m_accepted)
                    || diagnostics.size() != (accept ? 0 : 1))
                    ++wrong;
            }
        });
    }
    // Joining comes before the counter is read, and before the locals that the threads refer to go
    // out of scope.
    for (std::thread &thread : threads)
        thread.join();
    QCOMPARE(wrong.load(), 0);
}

// Two expectations for each path, since wildcards are allowed in some places and not in others.
// Forbidding them only takes paths away: no row is refused with wildcards and accepted without.
void TestSocialRulesParser::rulePaths_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("withWildcards");
    QTest::addColumn<bool>("withoutWildcards");
    // Fifteen keys and a final index make 16 steps, the longest path accepted; the next string has
    // one key more.
    const QString sixteen = QStringLiteral("[") + QStringLiteral("\"k\",").repeated(15) + "0]";
    const QString seventeen = QStringLiteral("[") + QStringLiteral("\"k\",").repeated(16) + "0]";
    const QString key128 = QString(128, QLatin1Char('k'));
    // 64 characters outside the basic plane: 128 UTF-16 code units.
    const QString pairs64 = QString::fromUtf8("\xf0\x9f\x98\x80").repeated(64);

    QTest::newRow("key, index 0, key") << R"(["a", 0, "b"])" << true << true;
    QTest::newRow("key then wildcard") << R"(["a", "*"])" << true << false;
    QTest::newRow("two wildcards") << R"(["*", "a", "*"])" << true << false;
    // At most two wildcards fit in one path, whichever steps they take.
    QTest::newRow("three wildcards") << R"(["*", "*", "*"])" << false << false;
    // A star is a wildcard only when it is the whole step; within a longer key it is an ordinary
    // character.
    QTest::newRow("star inside a key") << R"(["a*", "**"])" << true << true;
    QTest::newRow("empty") << "[]" << false << false;
    QTest::newRow("16 steps") << sixteen << true << true;
    QTest::newRow("17 steps") << seventeen << false << false;
    // Indexes run from 0 to 100000 inclusive.
    QTest::newRow("index 100000") << "[100000]" << true << true;
    QTest::newRow("index 100001") << "[100001]" << false << false;
    QTest::newRow("index 1.5") << "[1.5]" << false << false;
    QTest::newRow("index -1") << "[-1]" << false << false;
    // JSON has a single number type, so 2.0 is the index 2, while 1.5 above is no whole number and
    // is refused.
    QTest::newRow("index 2.0") << "[2.0]" << true << true;
    QTest::newRow("index 1e300") << "[1e300]" << false << false;
    QTest::newRow("step true") << "[true]" << false << false;
    QTest::newRow("step null") << "[null]" << false << false;
    QTest::newRow("step array") << R"([["a"]])" << false << false;
    QTest::newRow("step object") << R"([{"a": 1}])" << false << false;
    QTest::newRow("empty key") << R"([""])" << false << false;
    QTest::newRow("key of 128") << "[\"" + key128 + "\"]" << true << true;
    QTest::newRow("key of 129") << "[\"" + key128 + "k\"]" << false << false;
    QTest::newRow("128 code units in pairs") << "[\"" + pairs64 + "\"]" << true << true;
    // Just 65 characters, but 130 code units: the key bound of 128 counts UTF-16 units, not
    // characters.
    QTest::newRow("130 code units in pairs")
        << "[\"" + pairs64 + QString::fromUtf8("\xf0\x9f\x98\x80") + "\"]" << false << false;
    // A path is an array even when it has a single step; a bare key is not taken as shorthand.
    QTest::newRow("a string") << R"("a")" << false << false;
    QTest::newRow("an object") << R"({"0": "a"})" << false << false;
}

void TestSocialRulesParser::rulePaths()
{
    QFETCH(QString, path);
    QFETCH(bool, withWildcards);
    QFETCH(bool, withoutWildcards);
    // The rows hold JSON text, so a step can have a type such as null or an object that a list of
    // strings could not express.
    const QJsonValue steps = jsonFromText(path);
    QCOMPARE(SocialPostMetadataProbe::isValidRulePath(steps, true), withWildcards);
    QCOMPARE(SocialPostMetadataProbe::isValidRulePath(steps, false), withoutWildcards);
}

// Paths in a document: a field's path takes wildcards, its fallbackUnless none.
void TestSocialRulesParser::rulePathsInDocuments()
{
    const QString post = QStringLiteral("instagram.post");
    const QJsonValue wildcard = jsonFromText(QStringLiteral(R"(["items", "*", "count"])"));
    // Leads to the adapter's first field definition; the two paths below extend copies of it by
    // one key.
    const QJsonArray field{QStringLiteral("fields"), 0};
    QJsonArray path = field;
    path.append(QStringLiteral("path"));
    QJsonArray fallback = field;
    fallback.append(QStringLiteral("fallbackUnless"));
    // The same steps are accepted here and refused in the next call, which shows that the parser
    // picks the wildcard rule by the key that holds the path.
    QCOMPARE(rulesRefusal(changedAdapter(post, path, wildcard)), QString());
    QCOMPARE(rulesRefusal(changedAdapter(post, fallback, wildcard)),
             QStringLiteral("rules_invalid"));
    // The checks on single paths apply inside documents too: an empty path refuses the whole
    // document.
    QCOMPARE(rulesRefusal(changedAdapter(post, path, jsonFromText(QStringLiteral("[]")))),
             QStringLiteral("rules_invalid"));
}

void TestSocialRulesParser::adapterNames_data()
{
    // Holds JSON text and not a plain name, so that a row can give the name a wrong type, as 7 and
    // null do.
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("accepted");
    // 256 characters is the longest name accepted.
    QTest::newRow("256 characters") << "\"" + QString(256, QLatin1Char('n')) + "\"" << true;
    QTest::newRow("257 characters") << "\"" + QString(257, QLatin1Char('n')) + "\"" << false;
    QTest::newRow("letters, digits, dot, hyphen, underscore") << R"("Ig_post-2.v1")" << true;
    QTest::newRow("a blank") << R"("ig post")" << false;
    QTest::newRow("a slash") << R"("ig/post")" << false;
    // The letters admitted are the ASCII ones, so a name that differs by a single accented letter
    // is refused.
    QTest::newRow("a letter outside ASCII") << R"("igpöst")" << false;
    QTest::newRow("empty") << R"("")" << false;
    QTest::newRow("absent") << QString() << false;
    QTest::newRow("a number") << "7" << false;
    QTest::newRow("null") << "null" << false;
}

void TestSocialRulesParser::adapterNames()
{
    QFETCH(QString, name);
    QFETCH(bool, accepted);
    const QByteArray document = changedAdapter(QStringLiteral("instagram.post"),
                                               {QStringLiteral("name")}, jsonFromText(name));
    // The changed document is still well-formed JSON, so a bad name shows up as rules_invalid and
    // not as malformed.
    QCOMPARE(rulesRefusal(document), accepted ? QString() : QStringLiteral("rules_invalid"));
}

namespace {

QString fieldDefinition(const char *name, const char *format)
{
    // The path is valid and has one wildcard, so in rows built with this helper the name and
    // format decide, together with platform, collection and target type.
    return QStringLiteral(R"({"name": "%1", "path": ["a", "*", 0], "format": "%2"})")
        .arg(QLatin1String(name), QLatin1String(format));
}

// A row of the field definition tables: the definition for an adapter of a platform,
// of a target type, inside a collection or not.
void addDefinition(const char *row, const QString &definition, const char *platform,
                   const char *collection, bool profile, bool accepted)
{
    // The order must match the addColumn calls of both tables. Platform and collection are both
    // strings, so swapping them would not be caught by the type check on columns.
    QTest::newRow(row) << definition << QString::fromLatin1(platform)
                       << QString::fromLatin1(collection) << profile << accepted;
}

} // namespace

void TestSocialRulesParser::fieldDefinitions_data()
{
    QTest::addColumn<QString>("definition");
    QTest::addColumn<QString>("platform");
    QTest::addColumn<QString>("collection");
    QTest::addColumn<bool>("profile");
    QTest::addColumn<bool>("accepted");
    // Most rows concern an Instagram post outside a collection; rows that need another platform or
    // a profile call addDefinition directly.
    const auto post = [](const char *row, const QString &definition, bool accepted) {
        addDefinition(row, definition, "instagram", "", false, accepted);
    };
    post("likeCount as a count", fieldDefinition("likeCount", "unsignedInteger"), true);
    post("likeCount as text", fieldDefinition("likeCount", "text"), false);
    // Everything else in this definition is right, so the unknown key "unit" alone causes the
    // refusal.
    post("a fifth key",
         R"({"name": "likeCount", "path": ["a"], "format": "unsignedInteger", "unit": "x"})",
         false);
    post("no format", R"({"name": "postText", "path": ["a"]})", false);
    post("format not a string", R"({"name": "postText", "path": ["a"], "format": 2})", false);
    post("no path", R"({"name": "postText", "format": "text"})", false);
    post("path with three wildcards",
         R"({"name": "postText", "path": ["*", "*", "*"], "format": "text"})", false);
    post("no name", R"({"path": ["a"], "format": "text"})", false);
    post("name not a string", R"({"name": 1, "path": ["a"], "format": "text"})", false);
    post("not an object", R"(["postText"])", false);
    post("unknown name", fieldDefinition("postTitle", "text"), false);
    // Names and formats are compared exactly, so a difference in case makes them unknown.
    post("name in another case", fieldDefinition("PostText", "text"), false);
    post("format in another case", fieldDefinition("postText", "Text"), false);
    post("fallbackUnless of keys and an index",
         R"({"name": "postId", "path": ["pk"], "format": "id", "fallbackUnless": ["a", 0]})",
         true);
    // Differs from the accepted row above only in its second step, "*" for 0: this path must lead
    // to one definite place.
    post("fallbackUnless with a wildcard",
         R"({"name": "postId", "path": ["pk"], "format": "id", "fallbackUnless": ["a", "*"]})",
         false);
    post("fallbackUnless empty",
         R"({"name": "postId", "path": ["pk"], "format": "id", "fallbackUnless": []})", false);
    // A null does not count as leaving the key out. When fallbackUnless is present it has to be a
    // valid path.
    post("fallbackUnless null",
         R"({"name": "postId", "path": ["pk"], "format": "id", "fallbackUnless": null})", false);

    // One definition is tried on three platforms, so the platform is all that differs between
    // acceptance and refusal.
    const QString mediaId = fieldDefinition("postId", "instagramMediaId");
    post("postId as media id on Instagram", mediaId, true);
    addDefinition("postId as media id on Facebook", mediaId, "facebook", "", false, false);
    addDefinition("postId as media id on TikTok", mediaId, "tiktok", "", false, false);
    // Being on Instagram is not enough: the format is tied to postId and is refused for another id
    // field.
    post("authorId as media id on Instagram", fieldDefinition("authorId", "instagramMediaId"),
         false);
    // The remaining identity formats do not depend on the platform, which these rows show on
    // Facebook.
    for (const char *format : {"id", "numericId", "text", "profileUrl", "stringId"})
        addDefinition(qPrintable(QStringLiteral("postId as %1").arg(format)),
                      fieldDefinition("postId", format), "facebook", "", false, true);
    post("postId as boolean", fieldDefinition("postId", "boolean"), false);
    for (const char *format : {"unixSeconds", "iso8601", "rawTime"})
        post(qPrintable(QStringLiteral("publishedAt as %1").arg(format)),
             fieldDefinition("publishedAt", format), true);
    post("publishedAt as text", fieldDefinition("publishedAt", "text"), false);
    post("isAd as boolean", fieldDefinition("isAd", "boolean"), true);
    post("isAd as text", fieldDefinition("isAd", "text"), false);
    post("textLanguage as text", fieldDefinition("textLanguage", "text"), true);
    // A format has to fit the kind of the field. Text fields admit text alone, although stringId
    // also yields a string.
    post("textLanguage as stringId", fieldDefinition("textLanguage", "stringId"), false);
    post("viewCount as a count", fieldDefinition("viewCount", "unsignedInteger"), true);
    // Media fields are named in rules but never read.
    post("media videoId as stringId", fieldDefinition("videoId", "stringId"), true);
    post("media videoId as text", fieldDefinition("videoId", "text"), false);
    post("media musicOriginal as boolean", fieldDefinition("musicOriginal", "boolean"), true);

    // The target type splits the catalogue in both directions: a post may not name profile fields,
    // and the next row refuses a post field in a profile.
    post("profile field in a post", fieldDefinition("profileFollowerCount", "unsignedInteger"),
         false);
    addDefinition("post field in a profile", fieldDefinition("likeCount", "unsignedInteger"),
                  "instagram", "", true, false);
    // These names belong to posts and profiles alike, so each gets a row for both target types, on
    // different platforms.
    for (const char *name : {"username", "displayName"}) {
        post(qPrintable(QStringLiteral("%1 in a post").arg(name)), fieldDefinition(name, "text"),
             true);
        addDefinition(qPrintable(QStringLiteral("%1 in a profile").arg(name)),
                      fieldDefinition(name, "text"), "tiktok", "", true, true);
    }
    post("profileUrl in a post", fieldDefinition("profileUrl", "profileUrl"), true);
    addDefinition("profileUrl in a profile", fieldDefinition("profileUrl", "profileUrl"),
                  "facebook", "", true, true);
    addDefinition("profileBiography in a profile", fieldDefinition("profileBiography", "text"),
                  "facebook", "", true, true);
    addDefinition("profileId as stringId", fieldDefinition("profileId", "stringId"), "tiktok",
                  "", true, true);
    // profileId is a plain identifier, not an identity field like postId, so stringId is accepted
    // and id is refused.
    addDefinition("profileId as id", fieldDefinition("profileId", "id"), "tiktok", "", true,
                  false);
    // reactionId is a known name, but only among the items of reactions, where the collection
    // table accepts it.
    post("collection item field outside a collection", fieldDefinition("reactionId", "stringId"),
         false);
}

// Calls the field check directly with platform, collection and target type as arguments, so no
// adapter has to be built around the definition and no other rule can refuse it.
void TestSocialRulesParser::fieldDefinitions()
{
    QFETCH(QString, definition);
    QFETCH(QString, platform);
    QFETCH(QString, collection);
    QFETCH(bool, profile);
    QFETCH(bool, accepted);
    QCOMPARE(SocialPostMetadataProbe::isValidFieldDefinition(jsonFromText(definition), platform,
                                                             collection, profile),
             accepted);
}

// Declares the same five columns in the same order as the other table, because addDefinition fills
// them and the test body is shared.
void TestSocialRulesParser::collectionFieldDefinitions_data()
{
    QTest::addColumn<QString>("definition");
    QTest::addColumn<QString>("platform");
    QTest::addColumn<QString>("collection");
    QTest::addColumn<bool>("profile");
    QTest::addColumn<bool>("accepted");
    const auto post = [](const char *row, const char *collection, const QString &definition,
                         bool accepted) {
        addDefinition(row, definition, "facebook", collection, false, accepted);
    };
    post("reactions count", "reactions", fieldDefinition("count", "unsignedInteger"), true);
    post("reactions name", "reactions", fieldDefinition("name", "text"), true);
    post("reactions reactionId", "reactions", fieldDefinition("reactionId", "stringId"), true);
    post("reactions count as text", "reactions", fieldDefinition("count", "text"), false);
    // likeCount is valid in a post but is no item of reactions, so the collection's own names are
    // the only ones that count.
    post("reactions likeCount", "reactions", fieldDefinition("likeCount", "unsignedInteger"),
         false);
    post("media mediaId", "media", fieldDefinition("mediaId", "stringId"), true);
    post("media width", "media", fieldDefinition("width", "unsignedInteger"), true);
    // Item names are not shared between collections: count belongs to reactions and is refused in
    // media, as it is in profileDetails further down.
    post("media count", "media", fieldDefinition("count", "unsignedInteger"), false);
    // Accepted on Instagram outside a collection, the same definition is refused inside media.
    addDefinition("media postId as media id on Instagram",
                  fieldDefinition("postId", "instagramMediaId"), "instagram", "media", false,
                  false);
    // A collection's item fields may be named after profile fields: the name is looked
    // up in the item catalogue only.
    addDefinition("profileDetails kind", fieldDefinition("kind", "text"), "facebook",
                  "profileDetails", true, true);
    addDefinition("profileDetails text", fieldDefinition("text", "text"), "facebook",
                  "profileDetails", true, true);
    addDefinition("profileDetails count", fieldDefinition("count", "unsignedInteger"),
                  "facebook", "profileDetails", true, false);
    // The reverse of the rows above: a true profile field does not become an item field because
    // the collection belongs to a profile.
    addDefinition("profileDetails profileId", fieldDefinition("profileId", "stringId"),
                  "facebook", "profileDetails", true, false);
    // Collection names are compared exactly, so another case does not match, and a star is not a
    // wildcard here.
    for (const char *collection : {"comments", "Reactions", "profiledetails", "*"})
        post(qPrintable(QStringLiteral("a field of the collection '%1'").arg(collection)),
             collection, fieldDefinition("count", "unsignedInteger"), false);
    // An unknown collection refuses the field outright and does not fall back to the post's own
    // fields, where likeCount would be found.
    post("a post field under an unknown collection", "comments",
         fieldDefinition("likeCount", "unsignedInteger"), false);
}

void TestSocialRulesParser::collectionFieldDefinitions()
{
    // QFETCH reads the row of the test function that is running, so the shared body gets this
    // table's data and not that of fieldDefinitions_data.
    fieldDefinitions();
}

QTEST_GUILESS_MAIN(TestSocialRulesParser)
#include "tst_socialrulesparser.moc"
