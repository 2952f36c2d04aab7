/*
 * Checks the fixed parts of an extraction result: the limits, the catalogue of field names with
 * their kinds and formats, the empty document that a result starts from, and the shape of a
 * diagnostic. Names lead to a kind through catalogueKind, and the kind decides which formats
 * isFormatAdmitted lets through, so the two tables are read together. The expected values are
 * written out as literals, which makes a change to the catalogue or a limit show up here as a
 * failure.
 */
#include "socialpostmetadataprobe.h"

#include <QtTest>

using Probe = SocialPostMetadataProbe;
using Kind = SocialPostMetadata::FieldKind;

// Test table columns pass through Qt's meta-type system, which the enum joins here so that
// addColumn and QFETCH can carry it.
Q_DECLARE_METATYPE(SocialPostMetadata::FieldKind)

class TestSocialMetadataDocument : public QObject
{
    Q_OBJECT

private slots:
    void limitsAreThoseOfTheExtractor();
    void catalogueNamesKeepTheirOrder();
    void skeleton_data();
    void skeleton();
    void catalogueKinds_data();
    void catalogueKinds();
    void formatsFollowTheKind_data();
    void formatsFollowTheKind();
    void diagnosticsCarryTheirSource();
};

void TestSocialMetadataDocument::limitsAreThoseOfTheExtractor()
{
    // Written as plain byte counts, 8 MiB for a snapshot and 2 MiB for one script, so that an edit
    // to a constant cannot change both sides of the comparison.
    QCOMPARE(SocialPostMetadata::MaximumSnapshotBytes, Q_INT64_C(8388608));
    QCOMPARE(SocialPostMetadata::MaximumScriptBytes, Q_INT64_C(2097152));
    QCOMPARE(SocialPostMetadata::MaximumScripts, 128);
    QCOMPARE(SocialPostMetadata::MaximumNodes, 100000);
    QCOMPARE(SocialPostMetadata::MaximumDepth, 64);
}

void TestSocialMetadataDocument::catalogueNamesKeepTheirOrder()
{
    const QStringList names = Probe::catalogueNames();
    // The total and a few positions pin the order: inserting a name in the middle shifts at least
    // the last one and changes the count.
    QCOMPARE(names.size(), 84);
    QCOMPARE(names.first(), "postId");
    QCOMPARE(names.at(7), "publishedAt");
    QCOMPARE(names.at(30), "videoId");
    QCOMPARE(names.last(), "profileStatusText");
    // Comparing addresses shows that two calls return a reference to the same list, not a fresh
    // copy.
    QCOMPARE(&Probe::catalogueNames(), &Probe::catalogueNames());
}

void TestSocialMetadataDocument::skeleton_data()
{
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("profile");
    QTest::addColumn<int>("fieldCount");
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QStringList>("absent");
    // Media names are in the catalogue but must be missing from the skeleton of a post and of a
    // profile alike, so both rows add this list to their absent names.
    const QStringList media = {"videoId", "musicCopyrighted", "attachmentCount",
                               "accessibilityCaption", "mediaSharingDisabled"};
    QTest::newRow("post") << "invalid_snapshot" << false << 36
                          << QStringList{"postId", "username", "displayName", "profileUrl",
                                         "publishedAt", "audience", "reactionCount",
                                         "captionEdited", "likeAndViewCountsDisabled"}
                          << (QStringList{"profileId", "profileStatusText"} + media);
    QTest::newRow("profile") << "invalid_rules" << true << 27
                             << QStringList{"username", "displayName", "profileUrl", "profileId",
                                            "profileFavoritesPublic", "profileStatusText"}
                             << (QStringList{"postId", "publishedAt", "likeCount", "audience"}
                                 + media);
}

void TestSocialMetadataDocument::skeleton()
{
    QFETCH(QString, status);
    QFETCH(bool, profile);
    QFETCH(int, fieldCount);
    QFETCH(QStringList, present);
    QFETCH(QStringList, absent);
    QJsonObject document = Probe::emptyDocument(status, profile);
    // Taking the fields out leaves just the header, which can then be compared as a whole: an
    // additional, missing or renamed header key fails.
    const QJsonObject fields = document.take("fields").toObject();
    QCOMPARE(document, (QJsonObject{{"schemaVersion", 1},
                                    {"platform", ""},
                                    {"documentUrl", ""},
                                    {"target", QJsonObject()},
                                    {"ruleVersion", ""},
                                    {"observedAtUtc", ""},
                                    {"status", status},
                                    {"diagnostics", QJsonArray()}}));
    QCOMPARE(fields.size(), fieldCount);
    // What a field looks like before anything is found: the value is an empty string and the
    // provenance an empty array, not null or absent keys.
    const QJsonObject notFound{
        {"status", "not_found"}, {"value", ""}, {"provenance", QJsonArray()}};
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        QVERIFY2(!Probe::isMediaField(it.key()), qPrintable(it.key()));
        QCOMPARE(it.value().toObject(), notFound);
        // username, displayName and profileUrl are expected in a post too, so isProfileField has
        // to answer false for these shared names.
        if (!profile)
            QVERIFY2(!Probe::isProfileField(it.key()), qPrintable(it.key()));
    }
    for (const QString &name : present)
        QVERIFY2(fields.contains(name), qPrintable(name));
    for (const QString &name : absent)
        QVERIFY2(!fields.contains(name), qPrintable(name));
}

void TestSocialMetadataDocument::catalogueKinds_data()
{
    QTest::addColumn<QString>("collection");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("known");
    QTest::addColumn<Kind>("kind");
    QTest::newRow("identity") << "" << "profileUrl" << true << Kind::Identity;
    QTest::newRow("time") << "" << "publishedAt" << true << Kind::Time;
    QTest::newRow("text") << "" << "musicTitle" << true << Kind::Text;
    QTest::newRow("identifier") << "" << "profileSecondaryId" << true << Kind::Identifier;
    QTest::newRow("count") << "" << "profileAccountType" << true << Kind::Count;
    QTest::newRow("flag") << "" << "profileFavoritesPublic" << true << Kind::Flag;
    // For names that are not found the expected kind is Identity, which is also what the test
    // stores before the call, so a failed lookup must not leave another kind behind.
    QTest::newRow("name compared exactly") << "" << "PostId" << false << Kind::Identity;
    // Item names such as count exist only within their collection; the empty collection stands for
    // the top level of the document.
    QTest::newRow("item name outside collections") << "" << "count" << false << Kind::Identity;
    QTest::newRow("media id") << "media" << "mediaId" << true << Kind::Identifier;
    QTest::newRow("media code") << "media" << "mediaTypeCode" << true << Kind::Count;
    QTest::newRow("media owner") << "media" << "ownerId" << true << Kind::Identifier;
    QTest::newRow("reaction count") << "reactions" << "count" << true << Kind::Count;
    // The lookup does not fall back from a collection to the top level, where likeCount is a
    // field.
    QTest::newRow("field name in a collection") << "reactions" << "likeCount" << false
                                                << Kind::Identity;
    QTest::newRow("profile detail text") << "profileDetails" << "text" << true << Kind::Text;
    QTest::newRow("unknown collection") << "comments" << "name" << false << Kind::Identity;
}

void TestSocialMetadataDocument::catalogueKinds()
{
    QFETCH(QString, collection);
    QFETCH(QString, name);
    QFETCH(bool, known);
    QFETCH(Kind, kind);
    // Set beforehand so that the comparison below is defined even when the lookup fails and writes
    // nothing.
    Kind found = Kind::Identity;
    QCOMPARE(Probe::catalogueKind(collection, name, &found), known);
    QCOMPARE(found, kind);
}

void TestSocialMetadataDocument::formatsFollowTheKind_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QStringList>("admitted");
    QTest::newRow("identity") << Kind::Identity
                              << QStringList{"id",   "numericId",  "instagramMediaId",
                                             "text", "profileUrl", "stringId"};
    // The three time formats belong to this kind alone; text is the one format shared by two
    // kinds, identity and text.
    QTest::newRow("time") << Kind::Time << QStringList{"unixSeconds", "iso8601", "rawTime"};
    QTest::newRow("text") << Kind::Text << QStringList{"text"};
    QTest::newRow("identifier") << Kind::Identifier << QStringList{"stringId"};
    QTest::newRow("count") << Kind::Count << QStringList{"unsignedInteger"};
    QTest::newRow("flag") << Kind::Flag << QStringList{"boolean"};
}

void TestSocialMetadataDocument::formatsFollowTheKind()
{
    QFETCH(Kind, kind);
    QFETCH(QStringList, admitted);
    // Holds the eleven formats of the table plus "Text" and an empty name, which no row admits.
    // Comparing against the row for each entry checks refusals as well as acceptances: for a flag,
    // one format must pass and twelve must fail.
    const QStringList every = {"id",      "numericId",   "instagramMediaId", "text",
                               "profileUrl", "stringId", "unixSeconds",      "iso8601",
                               "rawTime", "unsignedInteger", "boolean",      "Text", ""};
    for (const QString &format : every)
        QVERIFY2(Probe::isFormatAdmitted(kind, format) == admitted.contains(format),
                 qPrintable(format));
}

void TestSocialMetadataDocument::diagnosticsCarryTheirSource()
{
    QJsonArray diagnostics;
    // An index of -1 means that the problem belongs to no script, so the scriptIndex key is left
    // out altogether.
    Probe::appendDiagnostic(&diagnostics, "snapshot_shape", -1);
    // Index 0 is the first script and must be written, so it may not be treated like the -1 above.
    Probe::appendDiagnostic(&diagnostics, "script_too_large", 0);
    Probe::appendDiagnostic(&diagnostics, "segment_too_deep", 7);
    QCOMPARE(diagnostics,
             (QJsonArray{QJsonObject{{"code", "snapshot_shape"}},
                         QJsonObject{{"code", "script_too_large"}, {"scriptIndex", 0}},
                         QJsonObject{{"code", "segment_too_deep"}, {"scriptIndex", 7}}}));
}

QTEST_GUILESS_MAIN(TestSocialMetadataDocument)
#include "tst_socialmetadatadocument.moc"
