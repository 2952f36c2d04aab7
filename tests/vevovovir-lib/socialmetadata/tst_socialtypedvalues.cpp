/*
 * Data-driven Qt tests pin down how SocialPostMetadataProbe turns a raw JSON value into a typed
 * text result. Table functions fill rows of input and expected output, and Qt Test runs the slot
 * of the same base name once per row. typedCandidate is covered by two tables, one for plain
 * values and one for publication times, because time results carry more fields and can be kept
 * without being resolved. The expected objects come from two small builders and are compared
 * whole, so an extra or missing key fails a row just as a wrong value does.
 */
#include "socialpostmetadataprobe.h"

#include <QtTest>

using Probe = SocialPostMetadataProbe;

namespace {

// Goes into the call as the source and into the expected provenance array, so a match shows that
// the source comes back unchanged, wrapped in an array of one.
const QJsonObject Source{{"kind", "script_json"}, {"scriptIndex", 0}, {"adapter", "a"}};

QJsonObject found(const QString &value)
{
    return QJsonObject{{"value", value}, {"provenance", QJsonArray{Source}}, {"status", "found"}};
}

// Starts from an unresolved time and lays rest over it. An empty rest therefore describes text
// that was kept but not understood, and a rest with a utc describes a resolved time.
QJsonObject time(const QString &raw, const QString &format, const QJsonObject &rest)
{
    QJsonObject candidate{{"provenance", QJsonArray{Source}}, {"rawValue", raw},
                          {"format", format},                 {"unit", "unknown"},
                          {"precision", "unknown"},           {"value", ""},
                          {"utc", ""},                        {"status", "unresolved"},
                          {"reason", "not_explicit_absolute_time"}};
    // insert overwrites, so entries in rest replace defaults of the same key and add keys without
    // a default, such as fractionalDigits.
    for (auto it = rest.begin(); it != rest.end(); ++it)
        candidate.insert(it.key(), it.value());
    // Has to follow the merge, because utc arrives through rest. A resolved time repeats utc in
    // value and must not carry a reason.
    if (!candidate.value("utc").toString().isEmpty()) {
        candidate.insert("value", candidate.value("utc"));
        candidate.insert("status", "found");
        candidate.remove("reason");
    }
    return candidate;
}

} // namespace

// Qt Test pairs a slot with its table by the suffix _data, so both names have to change together
// or the slot runs without its rows.
class TestSocialTypedValues : public QObject
{
    Q_OBJECT

private slots:
    void typedCandidate_data();
    void typedCandidate();
    void publicationTimes_data();
    void publicationTimes();
    void normalizeIsoUtc_data();
    void normalizeIsoUtc();
    void scalarText_data();
    void scalarText();
};

void TestSocialTypedValues::typedCandidate_data()
{
    QTest::addColumn<QJsonValue>("raw");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("platform");
    QTest::addColumn<QJsonObject>("expected"); // empty: no candidate
    // A refused plain value gives an empty object, not an unresolved one with a reason as
    // unreadable time text does.
    const QJsonObject none;
    // platform stands last so that it can default to facebook; only the instagram profile row
    // passes another one.
    const auto row = [](const char *tag, const QJsonValue &raw, const char *name,
                        const char *format, const QJsonObject &expected,
                        const char *platform = "facebook") {
        QTest::newRow(tag) << raw << QString(name) << QString(format) << QString(platform)
                           << expected;
    };
    row("count from a whole number", 12.0, "likeCount", "unsignedInteger", found("12"));
    row("count from a fraction", 12.5, "likeCount", "unsignedInteger", none);
    row("negative count", -1, "likeCount", "unsignedInteger", none);
    // The largest count accepted from a number is 2^53 - 1. From 2^53 on, a double cannot tell
    // neighbouring integers apart: 2^53 + 1 rounds to 2^53, so the digits might not be those that
    // were sent.
    row("count at 2^53 - 1", 9007199254740991.0, "likeCount", "unsignedInteger",
        found("9007199254740991"));
    row("count at 2^53", 9007199254740992.0, "likeCount", "unsignedInteger", none);
    // Count text has to be in its shortest form: "012" and "+12" are refused, while a single "0"
    // passes.
    row("count text with a leading zero", "012", "likeCount", "unsignedInteger", none);
    row("count text with a plus", "+12", "likeCount", "unsignedInteger", none);
    row("count text zero", "0", "likeCount", "unsignedInteger", found("0"));
    // Text suffers no rounding, so its bound is a length instead of 2^53.
    row("count text of 128 digits", QString(128, '9'), "likeCount", "unsignedInteger",
        found(QString(128, '9')));
    row("count text of 129 digits", QString(129, '9'), "likeCount", "unsignedInteger", none);
    // In a regular expression, $ also matches before a final line break. This row demands that the
    // whole string is matched.
    row("count text with a line break", "12\n", "likeCount", "unsignedInteger", none);
    row("count from a boolean", true, "likeCount", "unsignedInteger", none);
    // Flags are taken from JSON booleans alone; neither the text "true" nor the number 1 is
    // converted.
    row("flag from the text true", "true", "isAd", "boolean", none);
    row("flag true", true, "isAd", "boolean", found("true"));
    row("flag false", false, "isAd", "boolean", found("false"));
    row("flag from a number", 1, "isAd", "boolean", none);
    // stringId insists on a JSON string, whereas id turns the number 123 into "123".
    row("stringId from a number", 123, "videoId", "stringId", none);
    row("stringId from a string", "123", "videoId", "stringId", found("123"));
    row("id from a number", 123, "postId", "id", found("123"));
    row("id with letters", "12a", "postId", "id", found("12a"));
    row("id of 256", QString(256, '7'), "postId", "id", found(QString(256, '7')));
    row("id of 257", QString(257, '7'), "postId", "id", none);
    row("id with a minus", "-5", "postId", "id", none);
    // Zeros alone name nothing and are refused, but zeros in front of other digits stay as
    // written, as "0012" shows for numericId.
    row("id of zeros", "000", "postId", "id", none);
    row("id with a blank", "1 2", "postId", "id", none);
    // U+00A0 lies outside ASCII, so a check for the plain blank alone would miss it.
    row("id with a no-break space", QString::fromUtf8("1\u00a02"), "postId", "id", none);
    row("id from a boolean", true, "postId", "id", none);
    row("numericId with letters", "12a", "postId", "numericId", none);
    row("numericId with leading zeros", "0012", "postId", "numericId", found("0012"));
    row("numericId of 129 digits", QString(129, '1'), "postId", "numericId", none);
    // The composite form is refused as a whole; the part before the underscore is not cut out and
    // used.
    row("composite media id", "3141592653_42", "postId", "instagramMediaId", none);
    row("numeric media id", "3141592653", "postId", "instagramMediaId", found("3141592653"));
    row("text from a number", 5, "postText", "text", none);
    row("text of spaces", "   ", "postText", "text", none);
    // Text at the limit is kept in full, and one character more refuses the value instead of
    // shortening it.
    row("text of 4096", QString(4096, 'x'), "postText", "text", found(QString(4096, 'x')));
    row("text of 4097", QString(4097, 'x'), "postText", "text", none);
    row("id of spaces", "  ", "postId", "id", none);
    row("null", QJsonValue(), "postText", "text", none);
    row("object", QJsonObject{{"a", 1}}, "postId", "id", none);
    // Both id items say 42, so there is no conflict. The expected URL holds id once and loses sk
    // and the fragment. With 42 and 43 in the next row neither is chosen.
    row("profile.php with one id given twice",
        "https://www.facebook.com/profile.php?id=42&sk=about&id=42#x", "profileUrl",
        "profileUrl", found("https://www.facebook.com/profile.php?id=42"));
    row("profile.php with two ids", "https://www.facebook.com/profile.php?id=42&id=43",
        "profileUrl", "profileUrl", none);
    row("profile.php with a zero id", "https://www.facebook.com/profile.php?id=000",
        "profileUrl", "profileUrl", none);
    row("profile.php without an id", "https://www.facebook.com/profile.php", "profileUrl",
        "profileUrl", none);
    // Only the query goes: the mobile host and the case of the name stay.
    row("page URL loses its query", "https://m.facebook.com/Some.Page?ref=x", "profileUrl",
        "profileUrl", found("https://m.facebook.com/Some.Page"));
    // The platform of the URL has to agree with the platform argument, which is facebook here.
    row("profile URL of another platform", "https://www.instagram.com/someone", "profileUrl",
        "profileUrl", none);
    row("instagram profile URL", "https://www.instagram.com/someone/?hl=en", "profileUrl",
        "profileUrl", found("https://www.instagram.com/someone/"), "instagram");
    row("profile URL on another site", "https://example.com/someone", "profileUrl",
        "profileUrl", none);
    row("profile URL from a number", 42, "profileUrl", "profileUrl", none);
}

void TestSocialTypedValues::typedCandidate()
{
    QFETCH(QJsonValue, raw);
    QFETCH(QString, name);
    QFETCH(QString, format);
    QFETCH(QString, platform);
    QFETCH(QJsonObject, expected);
    const QJsonObject rule{{"name", name}, {"path", QJsonArray{"x"}}, {"format", format}};
    QCOMPARE(Probe::typedCandidate(raw, rule, Source, platform), expected);
}

void TestSocialTypedValues::publicationTimes_data()
{
    QTest::addColumn<QJsonValue>("raw");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QJsonObject>("expected");
    const QJsonObject unix{{"unit", "unixSeconds"}, {"precision", "second"}};
    // Copies base before adding utc, so the fields shared by the Unix rows stay unchanged from row
    // to row.
    const auto at = [](const QJsonObject &base, const char *utc) {
        QJsonObject object = base;
        object.insert("utc", utc);
        return object;
    };
    QTest::newRow("unix seconds as text")
        << QJsonValue("1714557600") << "unixSeconds"
        << time("1714557600", "unixSeconds", at(unix, "2024-05-01T10:00:00.000Z"));
    // A JSON number has to end in the same object as the text form, with a rawValue that shows no
    // decimal point.
    QTest::newRow("unix seconds as a number")
        << QJsonValue(1714557600.0) << "unixSeconds"
        << time("1714557600", "unixSeconds", at(unix, "2024-05-01T10:00:00.000Z"));
    // The accepted range covers years 1 to 9999, both ends included. One second later the year
    // would need five digits, so the time stays unresolved with its raw text kept.
    QTest::newRow("last second of year 9999")
        << QJsonValue("253402300799") << "unixSeconds"
        << time("253402300799", "unixSeconds", at(unix, "9999-12-31T23:59:59.000Z"));
    QTest::newRow("one second after the range") << QJsonValue("253402300800") << "unixSeconds"
                                                << time("253402300800", "unixSeconds", {});
    QTest::newRow("first second of year 1")
        << QJsonValue("-62135596800") << "unixSeconds"
        << time("-62135596800", "unixSeconds", at(unix, "0001-01-01T00:00:00.000Z"));
    QTest::newRow("one second before the range") << QJsonValue("-62135596801") << "unixSeconds"
                                                 << time("-62135596801", "unixSeconds", {});
    // Twenty digits do not fit a signed 64-bit integer, which ends at nineteen. The overflow must
    // leave the time unresolved, not wrap to some other date.
    QTest::newRow("beyond 64 bits") << QJsonValue("99999999999999999999") << "unixSeconds"
                                    << time("99999999999999999999", "unixSeconds", {});
    // QString::toLongLong accepts a plus and ignores surrounding blanks, so these two rows need a
    // stricter look at the text than that conversion gives.
    QTest::newRow("seconds with a plus") << QJsonValue("+5") << "unixSeconds"
                                         << time("+5", "unixSeconds", {});
    QTest::newRow("seconds with a blank") << QJsonValue(" 5") << "unixSeconds"
                                          << time(" 5", "unixSeconds", {});
    // No candidate at all, unlike unreadable text: scalarText gives an empty text for a number
    // with a fraction, so there is no raw text to keep.
    QTest::newRow("fractional seconds as a number")
        << QJsonValue(1714557600.5) << "unixSeconds" << QJsonObject();
    // The fraction .5 is padded to .500 in utc, while fractionalDigits stays 1 and so records how
    // exact the source was.
    QTest::newRow("ISO time with one fraction digit")
        << QJsonValue("2024-05-01T10:00:00.5+00:00") << "iso8601"
        << time("2024-05-01T10:00:00.5+00:00", "iso8601",
                {{"unit", "iso8601"},
                 {"precision", "fractional_second"},
                 {"fractionalDigits", 1},
                 {"utc", "2024-05-01T10:00:00.500Z"}});
    QTest::newRow("ISO time at an offset")
        << QJsonValue("2024-05-01T12:00:00+02:00") << "iso8601"
        << time("2024-05-01T12:00:00+02:00", "iso8601",
                {{"unit", "iso8601"},
                 {"precision", "second"},
                 {"utc", "2024-05-01T10:00:00.000Z"}});
    // Without an offset the instant is unknown, so UTC is not assumed, and unit and precision stay
    // unknown too.
    QTest::newRow("ISO time without an offset")
        << QJsonValue("2024-05-01T10:00:00.5") << "iso8601"
        << time("2024-05-01T10:00:00.5", "iso8601", {});
    QTest::newRow("raw time") << QJsonValue("yesterday") << "rawTime"
                              << time("yesterday", "rawTime", {});
    // The format in the rule decides, not the look of the text: the same string would resolve
    // under iso8601.
    QTest::newRow("raw time of an exact text")
        << QJsonValue("2024-05-01T10:00:00Z") << "rawTime"
        << time("2024-05-01T10:00:00Z", "rawTime", {});
    QTest::newRow("boolean time") << QJsonValue(true) << "unixSeconds" << QJsonObject();
    QTest::newRow("blank time") << QJsonValue("  ") << "iso8601" << QJsonObject();
}

void TestSocialTypedValues::publicationTimes()
{
    QFETCH(QJsonValue, raw);
    QFETCH(QString, format);
    QFETCH(QJsonObject, expected);
    const QJsonObject rule{{"name", "publishedAt"}, {"format", format}};
    QCOMPARE(Probe::typedCandidate(raw, rule, Source, "tiktok"), expected);
}

void TestSocialTypedValues::normalizeIsoUtc_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("utc");
    QTest::newRow("offset") << "2024-05-01T12:00:00+02:00" << "2024-05-01T10:00:00.000Z";
    // 23:30 at -01:00 is 00:30 UTC a day later, so the shift has to carry through day, month and
    // year.
    QTest::newRow("negative offset into the next day")
        << "2024-12-31T23:30:00-01:00" << "2025-01-01T00:30:00.000Z";
    // QDateTime holds milliseconds only, so the digits after the third have to be carried over
    // from the text.
    QTest::newRow("six fraction digits kept") << "2024-05-01T10:00:00.123456Z"
                                              << "2024-05-01T10:00:00.123456Z";
    // At least three digits remain: .120000 shrinks to .120, .123450 to .12345, and .1 grows to
    // .100.
    QTest::newRow("trailing zeros dropped down to three")
        << "2024-05-01T10:00:00.120000Z" << "2024-05-01T10:00:00.120Z";
    QTest::newRow("trailing zero after the third digit")
        << "2024-05-01T10:00:00.123450Z" << "2024-05-01T10:00:00.12345Z";
    QTest::newRow("one digit padded") << "2024-05-01T10:00:00.1Z" << "2024-05-01T10:00:00.100Z";
    QTest::newRow("nine zeros") << "2024-05-01T10:00:00.000000000Z"
                                << "2024-05-01T10:00:00.000Z";
    QTest::newRow("nine digits") << "2024-05-01T10:00:00.123456789Z"
                                 << "2024-05-01T10:00:00.123456789Z";
    // Nine fraction digits are the limit. A tenth refuses the text even when it is a zero.
    QTest::newRow("ten digits") << "2024-05-01T10:00:00.1234567890Z" << "";
    QTest::newRow("month 13") << "2024-13-01T10:00:00Z" << "";
    // The digits fit the pattern, but February 2024 has 29 days, so the calendar has to be checked
    // as well.
    QTest::newRow("30 February") << "2024-02-30T10:00:00Z" << "";
    QTest::newRow("no offset") << "2024-05-01T10:00:00" << "";
    QTest::newRow("lower-case z") << "2024-05-01T10:00:00z" << "";
    QTest::newRow("blank for T") << "2024-05-01 10:00:00Z" << "";
    QTest::newRow("offset without colon") << "2024-05-01T10:00:00+0200" << "";
    QTest::newRow("trailing line break") << "2024-05-01T10:00:00Z\n" << "";
    QTest::newRow("date only") << "2024-05-01" << "";
    // The year range applies after the shift: this is 23:00 UTC on the day before year 1 begins,
    // and the next row lands at 00:30 in year 10000.
    QTest::newRow("shifted before year 1") << "0001-01-01T00:00:00+01:00" << "";
    QTest::newRow("shifted past year 9999") << "9999-12-31T23:30:00-01:00" << "";
}

void TestSocialTypedValues::normalizeIsoUtc()
{
    QFETCH(QString, text);
    QFETCH(QString, utc);
    QCOMPARE(Probe::normalizeIsoUtc(text), utc);
}

void TestSocialTypedValues::scalarText_data()
{
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("string") << QJsonValue("a b") << "a b";
    QTest::newRow("whole number") << QJsonValue(12.0) << "12";
    QTest::newRow("negative") << QJsonValue(-3) << "-3";
    QTest::newRow("fraction") << QJsonValue(12.5) << "";
    // 10^20 is a whole number that a double holds exactly. It has to appear in plain digits,
    // without an exponent and without a detour through a 64-bit integer.
    QTest::newRow("beyond 64 bits") << QJsonValue(1e20) << "100000000000000000000";
    QTest::newRow("boolean") << QJsonValue(true) << "";
    QTest::newRow("null") << QJsonValue() << "";
    QTest::newRow("array") << QJsonValue(QJsonArray{1}) << "";
}

void TestSocialTypedValues::scalarText()
{
    QFETCH(QJsonValue, value);
    QFETCH(QString, text);
    QCOMPARE(Probe::scalarText(value), text);
}

// Runs with a QCoreApplication, so no display is needed. The class is defined in a .cpp file,
// which is why its moc output is included below.
QTEST_GUILESS_MAIN(TestSocialTypedValues)
#include "tst_socialtypedvalues.moc"
