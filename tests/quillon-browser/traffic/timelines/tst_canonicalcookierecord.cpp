/*
 * Builds cookie records from engine bridge cookies or by hand and compares them, mostly as JSON,
 * with values written out in data tables. Most paths run from a QNetworkCookie or a DevTools JSON
 * object through EngineCookie and makeCanonicalCookieRecord() to canonicalCookieToJson(); the
 * helpers below build the input and look up members, dotted names included. The lists of
 * unavailable fields are shared by the fidelity rows, and their order is part of what is compared.
 * The remaining tests call the text, enumeration and key helpers directly, without the bridge.
 */
#include "enginebridge/enginecookie.h"
#include "traffic/timelines/canonicalcookierecord.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkCookie>
#include <QTest>

// The cookie as the timeline stores it, built from the engine bridge's two sources: every
// member the review and the SQLite columns read, the nulls that keep unavailable fields from
// posing as facts, and the identity key the recorder tracks a cookie by.
class tst_CanonicalCookieRecord : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs the slot ending in _data first to fill the table, then runs its partner once
    // for each row, so the two names have to stay in step.
    void storeSignalMembers_data();
    void storeSignalMembers();
    void devToolsMembers_data();
    void devToolsMembers();
    void sourceFidelity_data();
    void sourceFidelity();
    void unavailableFieldsHoldDefaults_data();
    void unavailableFieldsHoldDefaults();
    void defaultRecord();
    void enumerationNames_data();
    void enumerationNames();
    void bytesText_data();
    void bytesText();
    void utcText_data();
    void utcText();
    void identityKey_data();
    void identityKey();
};

namespace {

// The 125 milliseconds are there on purpose: a conversion that drops to whole seconds would still
// pass with a round time. The trailing Z makes the parsed value UTC, so the local time zone has no
// influence.
const QDateTime Expiry = QDateTime::fromString(QStringLiteral("2025-03-01T10:00:00.125Z"),
                                               Qt::ISODateWithMs);
// The same instant as Expiry: 1740823200 seconds times 1000000, plus 125000 for the 125
// milliseconds. The number is below 2^53, so it stays exact even where JSON holds it as a double.
const qint64 ExpiryMicroseconds = 1740823200125000;

// The domain decides the kind of cookie: ".example.test" with its leading dot gives a domain
// cookie, "example.test" a host cookie. No expiry is set, so the result is a session cookie until
// a caller adds a date.
QNetworkCookie networkCookie(const QByteArray &name, const QByteArray &value,
                             const QString &domain)
{
    QNetworkCookie cookie(name, value);
    cookie.setDomain(domain);
    cookie.setPath(QStringLiteral("/"));
    return cookie;
}

// Goes through both conversion steps, so a failing member can come from the record or from its
// JSON form. Tests that need to tell the two apart use the record itself.
QJsonObject jsonOf(const EngineCookie &cookie)
{
    return canonicalCookieToJson(makeCanonicalCookieRecord(cookie));
}

// Splits at the first dot and looks one level down: "partitionKey.nonce" becomes the object
// "partitionKey" and its member "nonce". When the partition key is null, toObject() gives an empty
// object and the result is undefined, not null, which sourceFidelity() has to allow for.
QJsonValue memberAt(const QJsonObject &json, const QString &path)
{
    const qsizetype dot = path.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return json.value(path);
    return json.value(path.left(dot)).toObject().value(path.mid(dot + 1));
}

// Each expected member, "partitionKey.<member>" reaching into the partition key object.
void verifyMembers(const QJsonObject &json, const QJsonObject &expected)
{
    // Checks the members that the row names and ignores others, so a row can stay short. An
    // undefined value differs from null, so expecting QJsonValue::Null also demands that the
    // member exists. QFAIL leaves just this helper: the caller goes on with its own checks, while
    // the row already counts as failed.
    for (auto it = expected.constBegin(); it != expected.constEnd(); ++it) {
        const QJsonValue actual = memberAt(json, it.key());
        if (actual != it.value()) {
            // A JSON document holds an array or an object at its top level, so each value is
            // wrapped in an array of one. The message then also shows the type: ["443"] and [443]
            // look different.
            QFAIL(qPrintable(QStringLiteral("%1: %2, expected %3")
                                 .arg(it.key(),
                                      QString::fromUtf8(QJsonDocument(QJsonArray{actual})
                                                            .toJson(QJsonDocument::Compact)),
                                      QString::fromUtf8(QJsonDocument(QJsonArray{it.value()})
                                                            .toJson(QJsonDocument::Compact)))));
        }
    }
}

// What neither source can give, placed first in both lists below. The last entry is not a time:
// whether a cookie is effectively secure is unknown to both sources as well. sourceFidelity()
// compares the lists in order, so a reordering here fails there.
QStringList timesUnavailable()
{
    return {QStringLiteral("creationUtc"),
            QStringLiteral("lastAccessUtc"),
            QStringLiteral("lastUpdateUtc"),
            QStringLiteral("creationTimeMicrosecondsSinceUnixEpoch"),
            QStringLiteral("lastAccessTimeMicrosecondsSinceUnixEpoch"),
            QStringLiteral("lastUpdateTimeMicrosecondsSinceUnixEpoch"),
            QStringLiteral("effectiveSecure")};
}

// Partition key details that both sources lack. The names are dotted paths that memberAt() can
// follow, and they appear in this same dotted form in unavailableFields and fieldFidelity.
QStringList partitionDetailsUnavailable()
{
    return {QStringLiteral("partitionKey.hasCrossSiteAncestor"),
            QStringLiteral("partitionKey.hasNonce"), QStringLiteral("partitionKey.nonce"),
            QStringLiteral("partitionKey.fromScript")};
}

// In record order, as the store's signals give a cookie.
QStringList storeSignalUnavailable(bool sourceTypeKnown = false)
{
    QStringList fields = timesUnavailable();
    fields << QStringLiteral("sameSite") << QStringLiteral("priority")
           << QStringLiteral("sourceScheme") << QStringLiteral("sourcePort");
    // The flag affects this one entry: a cookie marked with markSetByHttpResponse() has a source
    // type, so 22 names remain instead of 23.
    if (!sourceTypeKnown)
        fields << QStringLiteral("sourceType");
    fields << QStringLiteral("partitioned") << QStringLiteral("partitionKey.topLevelSite")
           << QStringLiteral("partitionKey.siteDebugString")
           << QStringLiteral("partitionKey.siteOpaque");
    // The shared details sit in the middle of the partition key's own names. Appending them at the
    // end would give the same set in another order and fail the comparison.
    fields << partitionDetailsUnavailable();
    fields << QStringLiteral("partitionKey.serializable")
           << QStringLiteral("partitionKey.forbidsUnpartitionedCookieAccess")
           << QStringLiteral("strictUniqueKeyBase64");
    return fields;
}

// Much shorter than the list for store signals, since DevTools gives SameSite, priority, source
// scheme and port, the partition's site and enough for the strict unique key. The source type and
// some partition details are still missing.
QStringList devToolsUnavailable()
{
    return timesUnavailable() + QStringList{QStringLiteral("sourceType")}
           + partitionDetailsUnavailable()
           + QStringList{QStringLiteral("partitionKey.forbidsUnpartitionedCookieAccess")};
}

// Each field listed as unavailable must also carry that mark in fieldFidelity. Dotted names become
// flat keys here, such as "partitionKey.nonce", and no nested object is made.
QJsonObject unavailableFidelity(const QStringList &members)
{
    QJsonObject object;
    for (const QString &member : members)
        object.insert(member, QStringLiteral("unavailable"));
    return object;
}

// Takes the object by value, so the caller's copy stays as it was and can serve several rows.
// insert() replaces an existing mark, which is how "sourceType" changes from "unavailable" to
// "inferred-from-set-cookie" in one row.
QJsonObject withFidelity(QJsonObject object, const QStringList &members, const QString &text)
{
    for (const QString &member : members)
        object.insert(member, text);
    return object;
}

} // namespace

void tst_CanonicalCookieRecord::storeSignalMembers_data()
{
    QTest::addColumn<QNetworkCookie>("cookie");
    QTest::addColumn<QJsonObject>("expected");

    QTest::newRow("bytes that are not UTF-8")
        << networkCookie("\xff", "\xff\xfe", QStringLiteral("example.test"))
        << QJsonObject{{"name", "base64:/w=="},
                       {"nameBase64", "/w=="},
                       {"nameBytesFidelity", "engine-original-bytes"},
                       {"value", "base64://4="},
                       {"valueBase64", "//4="},
                       {"valueBytesFidelity", "engine-original-bytes"}};

    // Without an expiry the text is empty and the microseconds are the number 0, not null; null is
    // kept for a record that had no source, as defaultRecord() shows. The path is marked as
    // re-encoded because QNetworkCookie holds it as a QString, whereas name and value are byte
    // arrays.
    QTest::newRow("session cookie")
        << networkCookie("sid", "abc", QStringLiteral("example.test"))
        << QJsonObject{{"name", "sid"},
                       {"nameBase64", "c2lk"},
                       {"value", "abc"},
                       {"domain", "example.test"},
                       {"path", "/"},
                       {"pathBase64", "Lw=="},
                       {"pathBytesFidelity", "reencoded-utf8-text"},
                       {"persistent", false},
                       {"sessionCookie", true},
                       {"expiresUtc", ""},
                       {"expirationTimeMicrosecondsSinceUnixEpoch", 0},
                       {"secure", false},
                       {"httpOnly", false},
                       {"hostCookie", true},
                       {"domainCookie", false},
                       {"partitionKey", QJsonValue::Null},
                       {"equivalenceKeyBase64", "MTI6ZXhhbXBsZS50ZXN0MTovMzpzaWQ="},
                       {"metadataFidelity", "engine-bridge-qt-cookie-store-signal"},
                       {"keyDerivation", "computed-by-engine-bridge"}};

    // Differs from the session row by the expiry alone, which must flip both flags and fill both
    // forms of the time with the milliseconds kept.
    QNetworkCookie persistent = networkCookie("sid", "abc", QStringLiteral("example.test"));
    persistent.setExpirationDate(Expiry);
    QTest::newRow("persistent cookie")
        << persistent
        << QJsonObject{{"persistent", true},
                       {"sessionCookie", false},
                       {"expiresUtc", "2025-03-01T10:00:00.125Z"},
                       {"expirationTimeMicrosecondsSinceUnixEpoch", ExpiryMicroseconds}};

    // "secure" and "secureAttribute" follow the cookie's attribute, while "effectiveSecure" stays
    // null: the attribute being set does not tell the record what the engine would decide.
    QNetworkCookie secure = networkCookie("sid", "abc", QStringLiteral("example.test"));
    secure.setSecure(true);
    secure.setHttpOnly(true);
    QTest::newRow("Secure and HttpOnly")
        << secure
        << QJsonObject{{"secureAttribute", true},
                       {"secure", true},
                       {"effectiveSecure", QJsonValue::Null},
                       {"httpOnly", true}};

    // The leading dot alone turns the session row's host cookie into a domain cookie, and the dot
    // is kept in the recorded domain.
    QTest::newRow("domain cookie")
        << networkCookie("sid", "abc", QStringLiteral(".example.test"))
        << QJsonObject{{"domain", ".example.test"},
                       {"domainCookie", true},
                       {"hostCookie", false}};
}

void tst_CanonicalCookieRecord::storeSignalMembers()
{
    QFETCH(QNetworkCookie, cookie);
    QFETCH(QJsonObject, expected);

    const QJsonObject json = jsonOf(EngineCookie::fromNetworkCookie(cookie));
    verifyMembers(json, expected);
    // The store's cookie comes back in full Set-Cookie form, attributes and expiry included.
    const QString raw = json.value("qtNetworkCookieRawFullBase64").toString();
    QCOMPARE(QByteArray::fromBase64(raw.toLatin1()), cookie.toRawForm(QNetworkCookie::Full));
}

void tst_CanonicalCookieRecord::devToolsMembers_data()
{
    QTest::addColumn<QJsonObject>("cookie");
    QTest::addColumn<QJsonObject>("expected");

    // Holds just the text members, so each row shows the effect of what it adds, and a member it
    // leaves out shows the default for an absent entry. Rows copy this object before they change
    // it.
    const QJsonObject base{{"name", "sid"}, {"value", "abc"}, {"domain", "example.test"},
                           {"path", "/"}};
    QJsonObject lax = base;
    lax.insert("session", false);
    // DevTools gives seconds with a fraction. 1740823200.125 has an exact binary form, so
    // multiplying by 1000000 gives ExpiryMicroseconds without rounding.
    lax.insert("expires", 1740823200.125);
    lax.insert("secure", true);
    lax.insert("sameSite", "Lax");
    lax.insert("priority", "High");
    lax.insert("sourceScheme", "Secure");
    lax.insert("sourcePort", 443);
    // Every enumeration text is turned into the upper-case form that enumerationNames() expects
    // for the engine's numbers. The source type is null, not UNKNOWN, because the list does not
    // tell it, and "effectiveSecure" is null even though "secure" is true.
    QTest::newRow("Lax, High, secure scheme")
        << lax
        << QJsonObject{{"sameSite", "LAX"},
                       {"priority", "HIGH"},
                       {"sourceScheme", "SECURE"},
                       {"sourcePort", 443},
                       {"sourceType", QJsonValue::Null},
                       {"persistent", true},
                       {"expiresUtc", "2025-03-01T10:00:00.125Z"},
                       {"expirationTimeMicrosecondsSinceUnixEpoch", ExpiryMicroseconds},
                       {"secure", true},
                       {"effectiveSecure", QJsonValue::Null},
                       {"strictUniqueKeyBase64", "MTI6ZXhhbXBsZS50ZXN0MTovMzpzaWQxOjIzOjQ0Mw=="},
                       {"partitioned", false},
                       {"partitionKey", QJsonValue::Null},
                       {"metadataFidelity", "engine-bridge-devtools-cookie-list"}};

    // Covers the other spellings, above all "NonSecure", which gains an underscore as NON_SECURE.
    // Neither "session" nor "expires" is given, and the cookie must then count as a session
    // cookie.
    QJsonObject strict = base;
    strict.insert("sameSite", "Strict");
    strict.insert("priority", "Low");
    strict.insert("sourceScheme", "NonSecure");
    strict.insert("sourcePort", 80);
    QTest::newRow("Strict, Low, non-secure scheme")
        << strict
        << QJsonObject{{"sameSite", "STRICT"},
                       {"priority", "LOW"},
                       {"sourceScheme", "NON_SECURE"},
                       {"sourcePort", 80},
                       {"persistent", false},
                       {"sessionCookie", true},
                       {"expiresUtc", ""}};

    // An entry without priority, scheme or port is expected to give MEDIUM, UNSET and -1 and not
    // null: the source does report these fields, so their absence is information.
    QJsonObject none = base;
    none.insert("sameSite", "None");
    QTest::newRow("None, defaults of the list")
        << none
        << QJsonObject{{"sameSite", "NONE"},
                       {"priority", "MEDIUM"},
                       {"sourceScheme", "UNSET"},
                       {"sourcePort", -1}};
    // An absent SameSite is UNSPECIFIED and must not be confused with NONE, which takes an
    // explicit "None" as in the row before.
    QTest::newRow("SameSite not given") << base << QJsonObject{{"sameSite", "UNSPECIFIED"}};

    // The single site text fills both "topLevelSite" and "siteDebugString", and its presence sets
    // "partitioned". Details that the text does not tell must appear as null members inside the
    // object.
    QJsonObject partitioned = base;
    partitioned.insert("partitionKey", "https://top.test");
    QTest::newRow("partitioned")
        << partitioned
        << QJsonObject{{"partitioned", true},
                       {"partitionKey.partitioned", true},
                       {"partitionKey.topLevelSite", "https://top.test"},
                       {"partitionKey.siteDebugString", "https://top.test"},
                       {"partitionKey.siteOpaque", false},
                       {"partitionKey.serializable", true},
                       {"partitionKey.hasCrossSiteAncestor", QJsonValue::Null},
                       {"partitionKey.hasNonce", QJsonValue::Null},
                       {"partitionKey.nonce", QJsonValue::Null},
                       {"partitionKey.fromScript", QJsonValue::Null},
                       {"partitionKey.forbidsUnpartitionedCookieAccess", QJsonValue::Null}};

    // Copied from the partitioned cookie, so the flag is the one difference: an opaque site turns
    // "serializable" from true to false.
    QJsonObject opaque = partitioned;
    opaque.insert("partitionKeyOpaque", true);
    QTest::newRow("opaque partition")
        << opaque
        << QJsonObject{{"partitionKey.siteOpaque", true}, {"partitionKey.serializable", false}};

    // The letter is the two bytes C3 A4 in UTF-8, hence "w6Q=". The bytes are right but come from
    // text that was decoded before, so all three byte marks say re-encoded, unlike the name and
    // value of a store signal.
    QJsonObject text = base;
    text.insert("name", QString::fromUtf8("\xc3\xa4"));
    QTest::newRow("text passed through JSON")
        << text
        << QJsonObject{{"name", QString::fromUtf8("\xc3\xa4")},
                       {"nameBase64", "w6Q="},
                       {"nameBytesFidelity", "reencoded-utf8-text"},
                       {"valueBytesFidelity", "reencoded-utf8-text"},
                       {"pathBytesFidelity", "reencoded-utf8-text"}};
}

void tst_CanonicalCookieRecord::devToolsMembers()
{
    QFETCH(QJsonObject, cookie);
    QFETCH(QJsonObject, expected);

    verifyMembers(jsonOf(EngineCookie::fromDevTools(cookie)), expected);
}

void tst_CanonicalCookieRecord::sourceFidelity_data()
{
    QTest::addColumn<EngineCookie>("cookie");
    QTest::addColumn<QString>("metadataFidelity");
    QTest::addColumn<QStringList>("unavailable");
    QTest::addColumn<QJsonObject>("fieldFidelity");

    // "path" is absent because just its Base64 form carries a mark, whereas name and value are
    // marked in both forms. For a store signal "pathBase64" alone is re-encoded, as storeFidelity
    // shows.
    const QStringList reencodedText = {"name", "nameBase64", "value", "valueBase64",
                                       "pathBase64"};
    const QString storeSignal = QStringLiteral("engine-bridge-qt-cookie-store-signal");
    const QString devTools = QStringLiteral("engine-bridge-devtools-cookie-list");
    const QJsonObject storeFidelity = withFidelity(
        unavailableFidelity(storeSignalUnavailable()), {"pathBase64"}, "reencoded-utf8");

    QTest::newRow("store signal, session")
        << EngineCookie::fromNetworkCookie(networkCookie("sid", "abc", "example.test"))
        << storeSignal << storeSignalUnavailable() << storeFidelity;

    // QDateTime counts whole milliseconds, so the microsecond value ends in three zeros whatever
    // the engine stored. Both forms of the expiry carry a mark for that; the session row has no
    // expiry and must have no such mark.
    QNetworkCookie persistent = networkCookie("sid", "abc", QStringLiteral("example.test"));
    persistent.setExpirationDate(Expiry);
    QTest::newRow("store signal, persistent")
        << EngineCookie::fromNetworkCookie(persistent) << storeSignal << storeSignalUnavailable()
        << withFidelity(storeFidelity,
                        {"expiresUtc", "expirationTimeMicrosecondsSinceUnixEpoch"},
                        "millisecond-precision");

    // A copy of the persistent cookie with one added fact. The source type leaves the unavailable
    // list and its mark is replaced, while the expiry marks stay in place.
    EngineCookie fromResponse = EngineCookie::fromNetworkCookie(persistent);
    fromResponse.markSetByHttpResponse();
    QTest::newRow("store signal, matched to a response")
        << fromResponse << storeSignal << storeSignalUnavailable(true)
        << withFidelity(withFidelity(storeFidelity,
                                     {"expiresUtc", "expirationTimeMicrosecondsSinceUnixEpoch"},
                                     "millisecond-precision"),
                        {"sourceType"}, "inferred-from-set-cookie");

    const QJsonObject devToolsFidelity =
        withFidelity(unavailableFidelity(devToolsUnavailable()), reencodedText, "reencoded-utf8");
    QTest::newRow("DevTools list")
        << EngineCookie::fromDevTools(
               {{"name", "sid"}, {"value", "abc"}, {"domain", "example.test"}, {"path", "/"}})
        << devTools << devToolsUnavailable() << devToolsFidelity;
    // Neither value nor path is given here, yet the marks must equal those of the previous row:
    // they depend on the source and not on which members are filled. The partition details are
    // listed as unavailable with and without a partition.
    QTest::newRow("DevTools list, partitioned")
        << EngineCookie::fromDevTools({{"name", "sid"},
                                       {"domain", "example.test"},
                                       {"partitionKey", "https://top.test"}})
        << devTools << devToolsUnavailable() << devToolsFidelity;
}

void tst_CanonicalCookieRecord::sourceFidelity()
{
    QFETCH(EngineCookie, cookie);
    QFETCH(QString, metadataFidelity);
    QFETCH(QStringList, unavailable);
    QFETCH(QJsonObject, fieldFidelity);

    const QJsonObject json = jsonOf(cookie);
    QCOMPARE(json.value("metadataFidelity").toString(), metadataFidelity);
    // A list comparison: order and duplicates count, so the record must report its fields in the
    // order the helpers above spell out.
    QCOMPARE(json.value("unavailableFields").toVariant().toStringList(), unavailable);
    // Compares the whole object, so a surplus mark fails as surely as a missing one.
    QCOMPARE(json.value("fieldFidelity").toObject(), fieldFidelity);
    for (const QString &member : unavailable) {
        // For a cookie without a partition "partitionKey" itself is null and its dotted members
        // come back undefined, so both forms are accepted here.
        const QJsonValue value = memberAt(json, member);
        QVERIFY2(value.isNull() || value.isUndefined(), qPrintable(member));
    }
    // The partition key's members are only reachable when the cookie is partitioned.
    if (cookie.isPartitioned())
        QVERIFY(memberAt(json, "partitionKey.hasNonce").isNull());
}

void tst_CanonicalCookieRecord::unavailableFieldsHoldDefaults_data()
{
    QTest::addColumn<EngineCookie>("cookie");

    // The attribute is set in both rows so that a copied placeholder becomes visible:
    // effectiveSecure would then be true instead of its default false.
    QNetworkCookie secure = networkCookie("sid", "abc", QStringLiteral("example.test"));
    secure.setSecure(true);
    QTest::newRow("store signal") << EngineCookie::fromNetworkCookie(secure);
    QTest::newRow("DevTools list") << EngineCookie::fromDevTools(
        {{"name", "sid"}, {"domain", "example.test"}, {"secure", true}});
}

// The bridge answers accessors of fields it cannot give with placeholders (isSecure is the
// Secure attribute, the source type UNKNOWN): the record, which the live list shows, must
// hold its defaults instead.
void tst_CanonicalCookieRecord::unavailableFieldsHoldDefaults()
{
    QFETCH(EngineCookie, cookie);

    const CanonicalCookieRecord record = makeCanonicalCookieRecord(cookie);
    QVERIFY(record.secureAttribute);
    QVERIFY(!record.effectiveSecure);
    // The empty text is what becomes null in JSON. The text UNKNOWN would instead claim that the
    // engine reported an unknown source type.
    QCOMPARE(record.sourceType, QString());
    QVERIFY(!record.creationTime.isValid());
    QCOMPARE(record.creationMicroseconds, qint64(0));
    // The DevTools list does give these fields, so defaults are demanded of the store signal
    // alone. A source port of -1 is ambiguous in the record, since a DevTools cookie without a
    // port has it too; in JSON the unavailable port is null and the other stays -1.
    if (cookie.metadataSource() == EngineCookie::QtStoreSignal) {
        QCOMPARE(record.sameSite, QString());
        QCOMPARE(record.priority, QString());
        QCOMPARE(record.sourceScheme, QString());
        QCOMPARE(record.sourcePort, -1);
        QCOMPARE(record.strictUniqueKey, QByteArray());
    }
}

void tst_CanonicalCookieRecord::defaultRecord()
{
    const QJsonObject json = canonicalCookieToJson(CanonicalCookieRecord());

    // The complete set of members, compared exactly. QJsonObject returns its keys sorted, so a new
    // member has to be entered at its alphabetical place.
    const QStringList members = {
        "creationTimeMicrosecondsSinceUnixEpoch",
        "creationUtc",
        "domain",
        "domainCookie",
        "effectiveSecure",
        "equivalenceKeyBase64",
        "expirationTimeMicrosecondsSinceUnixEpoch",
        "expiresUtc",
        "fieldFidelity",
        "hostCookie",
        "httpOnly",
        "keyDerivation",
        "lastAccessTimeMicrosecondsSinceUnixEpoch",
        "lastAccessUtc",
        "lastUpdateTimeMicrosecondsSinceUnixEpoch",
        "lastUpdateUtc",
        "metadataFidelity",
        "name",
        "nameBase64",
        "nameBytesFidelity",
        "partitionKey",
        "partitioned",
        "path",
        "pathBase64",
        "pathBytesFidelity",
        "persistent",
        "priority",
        "qtNetworkCookieRawFullBase64",
        "sameSite",
        "secure",
        "secureAttribute",
        "sessionCookie",
        "sourcePort",
        "sourceScheme",
        "sourceType",
        "strictUniqueKeyBase64",
        "unavailableFields",
        "value",
        "valueBase64",
        "valueBytesFidelity",
    };
    QCOMPARE(json.keys(), members);
    // Shows what a record holds before a source fills it: numbers and enumerations are null, texts
    // and keys are empty strings, and the fidelity marks name neither of the bridge's sources. The
    // null expiry differs from the 0 that a session cookie of the store gets.
    verifyMembers(json, {{"metadataFidelity", "reduced-qt-qnetworkcookie"},
                         {"pathBytesFidelity", "qt-string-reencoded-utf8"},
                         {"creationTimeMicrosecondsSinceUnixEpoch", QJsonValue::Null},
                         {"expirationTimeMicrosecondsSinceUnixEpoch", QJsonValue::Null},
                         {"lastAccessTimeMicrosecondsSinceUnixEpoch", QJsonValue::Null},
                         {"lastUpdateTimeMicrosecondsSinceUnixEpoch", QJsonValue::Null},
                         {"effectiveSecure", QJsonValue::Null},
                         {"sourcePort", QJsonValue::Null},
                         {"sameSite", QJsonValue::Null},
                         {"priority", QJsonValue::Null},
                         {"sourceScheme", QJsonValue::Null},
                         {"sourceType", QJsonValue::Null},
                         {"sessionCookie", true},
                         {"persistent", false},
                         {"name", ""},
                         {"nameBase64", ""},
                         {"creationUtc", ""},
                         {"expiresUtc", ""},
                         {"partitionKey", QJsonValue::Null},
                         {"equivalenceKeyBase64", ""},
                         {"qtNetworkCookieRawFullBase64", ""},
                         {"unavailableFields", QJsonArray()},
                         {"fieldFidelity", QJsonObject()}});
}

void tst_CanonicalCookieRecord::enumerationNames_data()
{
    QTest::addColumn<QString>("enumeration");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("text");

    // Each enumeration is tried one step below and one step above its range, where UNKNOWN is due.
    // For SameSite the lower step is -2, as -1 is the proper value UNSPECIFIED; for the source
    // type 0 is itself UNKNOWN.
    const struct
    {
        const char *enumeration;
        int value;
        const char *text;
    } cases[] = {
        {"sameSite", -2, "UNKNOWN"},     {"sameSite", -1, "UNSPECIFIED"},
        {"sameSite", 0, "NONE"},         {"sameSite", 1, "LAX"},
        {"sameSite", 2, "STRICT"},       {"sameSite", 3, "UNKNOWN"},
        {"priority", -1, "UNKNOWN"},     {"priority", 0, "LOW"},
        {"priority", 1, "MEDIUM"},       {"priority", 2, "HIGH"},
        {"priority", 3, "UNKNOWN"},      {"sourceScheme", -1, "UNKNOWN"},
        {"sourceScheme", 0, "UNSET"},    {"sourceScheme", 1, "NON_SECURE"},
        {"sourceScheme", 2, "SECURE"},   {"sourceScheme", 3, "UNKNOWN"},
        {"sourceType", -1, "UNKNOWN"},   {"sourceType", 0, "UNKNOWN"},
        {"sourceType", 1, "HTTP"},       {"sourceType", 2, "SCRIPT"},
        {"sourceType", 3, "OTHER"},      {"sourceType", 4, "UNKNOWN"},
    };
    for (const auto &c : cases) {
        // The number is part of the row name, as in "sameSite -2", so a failure points at one
        // value.
        QTest::addRow("%s %d", c.enumeration, c.value)
            << QString::fromLatin1(c.enumeration) << c.value << QString::fromLatin1(c.text);
    }
}

void tst_CanonicalCookieRecord::enumerationNames()
{
    QFETCH(QString, enumeration);
    QFETCH(int, value);
    QFETCH(QString, text);

    // Maps the row's text to the function under test. A text without an entry would give a null
    // function pointer and crash the call below, so a new enumeration in the table needs its entry
    // here.
    const QHash<QString, QString (*)(int)> names = {{"sameSite", sameSiteName},
                                                    {"priority", priorityName},
                                                    {"sourceScheme", sourceSchemeName},
                                                    {"sourceType", sourceTypeName}};
    QCOMPARE(names.value(enumeration)(value), text);
}

void tst_CanonicalCookieRecord::bytesText_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");

    // Empty input gives empty text without the "base64:" prefix, so an empty name stays
    // distinguishable from one that could not be decoded.
    QTest::newRow("empty") << QByteArray() << QString();
    QTest::newRow("ASCII") << QByteArray("sid") << QStringLiteral("sid");
    QTest::newRow("UTF-8") << QByteArray("\xc3\xa4") << QString::fromUtf8("\xc3\xa4");
    QTest::newRow("lone 0xFF") << QByteArray("\xff") << QStringLiteral("base64:/w==");
    // 0xC3 announces a second byte that does not follow. One bad byte turns the entire value into
    // Base64, including the readable "a", so no part of the text is shown in altered form.
    QTest::newRow("truncated sequence") << QByteArray("a\xc3") << QStringLiteral("base64:YcM=");
    // C0 AF spells "/" in two bytes where one is enough, which UTF-8 forbids. It must count as
    // undecodable, or two different byte sequences would show the same text.
    QTest::newRow("overlong slash") << QByteArray("\xc0\xaf") << QStringLiteral("base64:wK8=");
}

void tst_CanonicalCookieRecord::bytesText()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);

    QCOMPARE(cookieBytesText(bytes), text);
}

void tst_CanonicalCookieRecord::utcText_data()
{
    QTest::addColumn<QDateTime>("dateTime");
    QTest::addColumn<QString>("text");

    QTest::newRow("invalid") << QDateTime() << QString();
    QTest::newRow("UTC") << Expiry << QStringLiteral("2025-03-01T10:00:00.125Z");
    // 5400 seconds are an offset of one and a half hours, so 11:30 becomes 10:00 UTC. The 7
    // milliseconds must be padded to .007.
    QTest::newRow("offset converted")
        << QDateTime(QDate(2025, 3, 1), QTime(11, 30, 0, 7), Qt::OffsetFromUTC, 5400)
        << QStringLiteral("2025-03-01T10:00:00.007Z");
}

void tst_CanonicalCookieRecord::utcText()
{
    QFETCH(QDateTime, dateTime);
    QFETCH(QString, text);

    QCOMPARE(utcIsoText(dateTime), text);
}

void tst_CanonicalCookieRecord::identityKey_data()
{
    QTest::addColumn<QByteArray>("equivalenceKey");
    QTest::addColumn<QByteArray>("strictUniqueKey");
    QTest::addColumn<QString>("domain");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("pathBytes");
    QTest::addColumn<QByteArray>("identity");

    // The capital letter shows that the fallback folds the domain to lower case.
    const QString domain = QStringLiteral("A.b");
    const QString root = QStringLiteral("/");
    QTest::newRow("equivalence key first") << QByteArray("eq") << QByteArray("strict") << domain
                                           << root << QByteArray("/") << QByteArray("eq");
    QTest::newRow("strict unique key next") << QByteArray() << QByteArray("strict") << domain
                                            << root << QByteArray("/") << QByteArray("strict");
    // Each part is written as its length, a colon and its text, in the order domain, path, name:
    // "A.b", "/" and "sid" give "3:a.b", "1:/" and "3:sid". The lengths keep parts from running
    // into each other.
    QTest::newRow("fallback") << QByteArray() << QByteArray() << domain << root
                              << QByteArray("/") << QByteArray("3:a.b1:/3:sid");
    // With no path bytes the path text is used, here "/x" with its length of 2.
    QTest::newRow("fallback on the path text")
        << QByteArray() << QByteArray() << domain << QStringLiteral("/x") << QByteArray()
        << QByteArray("3:a.b2:/x3:sid");
    // The length counts UTF-8 bytes, not characters: the folded first letter takes two, so the
    // three-character domain has length 4. The empty path still takes its place as "0:".
    QTest::newRow("fallback, non-ASCII domain folded")
        << QByteArray() << QByteArray() << QString::fromUtf8("\xc3\x84.b") << QString()
        << QByteArray() << QByteArray("4:\xc3\xa4.b0:3:sid");
}

void tst_CanonicalCookieRecord::identityKey()
{
    QFETCH(QByteArray, equivalenceKey);
    QFETCH(QByteArray, strictUniqueKey);
    QFETCH(QString, domain);
    QFETCH(QString, path);
    QFETCH(QByteArray, pathBytes);
    QFETCH(QByteArray, identity);

    // Filled by hand so that combinations can be tried one by one, such as a strict unique key
    // without an equivalence key. The name is the same in all rows and shows up in the fallback
    // alone.
    CanonicalCookieRecord record;
    record.name = "sid";
    record.domain = domain;
    record.path = path;
    record.pathBytes = pathBytes;
    record.equivalenceKey = equivalenceKey;
    record.strictUniqueKey = strictUniqueKey;
    QCOMPARE(cookieIdentityKey(record), identity);
}

// These tests use plain data types and open no window or page, so an application object without a
// GUI is enough.
QTEST_GUILESS_MAIN(tst_CanonicalCookieRecord)

#include "tst_canonicalcookierecord.moc"
