/*
 * Pins down the field tables of SocialMetadataFields row by row and checks how normalize() and its
 * helpers select, convert and shorten field data. Keys, labels, kinds and order are repeated here
 * by hand, so a change to a library table fails until both sides agree. The tests work on JSON
 * values in memory and share no state, so they can run in any order.
 */
#include "evidencereport/socialmetadatafields.h"

#include <QSet>
#include <QtTest>

namespace {

// Each entry has its position as scriptIndex and one member the library does not know. A count of
// 0 gives an empty array.
QJsonArray provenance(const int count)
{
    QJsonArray list;
    for (int i = 0; i < count; ++i)
        list.append(QJsonObject{{"kind", "script"}, {"scriptIndex", i}, {"unknown", "drop"}});
    return list;
}

// Wraps one field under its key and runs it against the target table. A rejected field is simply
// absent from the result, so callers test with contains().
QJsonObject normalizeTarget(const QString &key, const QJsonObject &field)
{
    return SocialMetadataFields::normalize(SocialMetadataFields::targetFields(),
                                           QJsonObject{{key, field}});
}

} // namespace

class TestSocialMetadataFields : public QObject
{
    Q_OBJECT

private slots:
    void tablesHaveTheirRows();
    void fieldSelection_data();
    void fieldSelection();
    void candidatesAndProvenanceAreBounded();
    void longTextsAreCut();
    void statusLimitsDifferForCandidates();
    void scalarText_data();
    void scalarText();
    void provenanceKeepsKnownMembers();
    void catalogueRows_data();
    void catalogueRows();
    void itemRows_data();
    void itemRows();
    void unknownCollectionsAndNames();
    void profileFields_data();
    void profileFields();
};

void TestSocialMetadataFields::tablesHaveTheirRows()
{
    QCOMPARE(SocialMetadataFields::targetFields().size(), 84);
    QCOMPARE(SocialMetadataFields::reactionFields().size(), 3);
    QCOMPARE(SocialMetadataFields::profileDetailFields().size(), 2);
    QSet<QString> keys;
    int media = 0;
    for (const SocialMetadataField &field : SocialMetadataFields::targetFields()) {
        keys.insert(QString::fromLatin1(field.key));
        media += SocialMetadataFields::isMediaField(QString::fromLatin1(field.key)) ? 1 : 0;
    }
    // As many distinct keys as rows means no key occurs twice, so find() can give only one answer
    // per key. The 24 media keys match the rows marked "never" in catalogueRows_data().
    QCOMPARE(keys.size(), 84);
    QCOMPARE(media, 24);
}

void TestSocialMetadataFields::fieldSelection_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QJsonObject>("field");
    QTest::addColumn<bool>("kept");
    // This candidate has a value, but its own status is "conflict". Two of them do not save a
    // field that has no value itself.
    const QJsonObject conflictCandidate{{"status", "conflict"}, {"value", "x"}};
    QTest::newRow("found value") << "username" << QJsonObject{{"status", "found"}, {"value", "a"}}
                                 << true;
    // A value made only of spaces counts as no value.
    QTest::newRow("found blank") << "username"
                                 << QJsonObject{{"status", "found"}, {"value", "   "}} << false;
    // For a conflict, a raw value alone is enough to keep the field.
    QTest::newRow("conflict raw")
        << "postText" << QJsonObject{{"status", "conflict"}, {"rawValue", "r"}} << true;
    QTest::newRow("conflict only conflicting candidates")
        << "postText"
        << QJsonObject{{"status", "conflict"},
                       {"candidates", QJsonArray{conflictCandidate, conflictCandidate}}}
        << false;
    // The field has no value of its own and is kept for its one found candidate, which itself
    // offers only a raw value.
    QTest::newRow("unresolved kept candidate")
        << "likeCount"
        << QJsonObject{{"status", "unresolved"},
                       {"candidates", QJsonArray{QJsonObject{{"status", "found"},
                                                             {"rawValue", "12"}}}}}
        << true;
    // Status words are matched exactly, so "Found" is not "found".
    QTest::newRow("status case") << "username" << QJsonObject{{"status", "Found"}, {"value", "a"}}
                                 << false;
    // The field is well formed but still dropped, because media keys are left out of the
    // normalized target.
    QTest::newRow("media key") << "videoId" << QJsonObject{{"status", "found"}, {"value", "v"}}
                               << false;
}

void TestSocialMetadataFields::fieldSelection()
{
    QFETCH(QString, key);
    QFETCH(QJsonObject, field);
    QFETCH(bool, kept);
    QCOMPARE(normalizeTarget(key, field).contains(key), kept);
}

void TestSocialMetadataFields::candidatesAndProvenanceAreBounded()
{
    QJsonArray candidates;
    // Six candidates against a limit of four: values 0 to 3 are kept and two are counted as
    // omitted. The field's own seven sources likewise become four kept and three omitted.
    for (int i = 0; i < 6; ++i)
        candidates.append(QJsonObject{{"status", "found"}, {"value", i}, {"provenance",
                                                                          provenance(i)}});
    const QJsonObject out = normalizeTarget(
        "postText", QJsonObject{{"status", "conflict"}, {"candidates", candidates},
                                {"provenance", provenance(7)}, {"fractionalDigits", 2}});
    const QJsonObject field = out.value("postText").toObject();
    QCOMPARE(field.value("candidates").toArray().size(), 4);
    QCOMPARE(field.value("omittedCandidateCount").toInt(), 2);
    QCOMPARE(field.value("provenance").toArray().size(), 4);
    QCOMPARE(field.value("omittedSourceCount").toInt(), 3);
    QCOMPARE(field.value("fractionalDigits").toInt(), 2);
    // The field arrived without a value, and none of the competing candidates may be promoted to
    // fill it.
    QCOMPARE(field.value("value").toString(), QString());
    // The fourth kept candidate is the fourth supplied, so order is preserved, and its number 3
    // has become the text "3".
    QCOMPARE(field.value("candidates").toArray().at(3).toObject().value("value").toString(),
             QStringLiteral("3"));
}

void TestSocialMetadataFields::longTextsAreCut()
{
    const QString marker = SocialMetadataFields::TruncationMarker;
    const QString plain(1500, QLatin1Char('a'));
    // The marker comes on top of the limit: 1500 characters become 1024 plus the marker.
    QCOMPARE(SocialMetadataFields::truncateText(plain, 1024), plain.left(1024) + marker);
    // The four UTF-8 bytes form one character that takes two UTF-16 units, at positions 1023 and
    // 1024. A cut at 1024 would split the pair, so the text must end one unit earlier, at 1023.
    QString paired = QString(1023, QLatin1Char('b')) + QString::fromUtf8("\xF0\x9F\x98\x80")
                     + QString(100, QLatin1Char('c'));
    QCOMPARE(SocialMetadataFields::truncateText(paired, 1024), paired.left(1023) + marker);
    const QString raw(12000, QLatin1Char('r'));
    const QJsonObject field =
        normalizeTarget("postText", QJsonObject{{"status", "conflict"}, {"rawValue", raw}})
            .value("postText")
            .toObject();
    // The raw value of a conflict has a far smaller limit than the 1024 used above: 12000
    // characters shrink to 128 plus the marker.
    QCOMPARE(field.value("rawValue").toString(), raw.left(128) + marker);
    // No candidates were supplied, so the key is left out instead of being written as an empty
    // array.
    QVERIFY(!field.contains("candidates"));
}

void TestSocialMetadataFields::statusLimitsDifferForCandidates()
{
    // "found" plus 65 letters makes 70 characters, which is over the limit of 64 and under that of
    // 128. The same text is therefore cut in the first check below and untouched in the second.
    const QString status = QStringLiteral("found") + QString(65, QLatin1Char('s'));
    const QJsonObject candidate{{"status", "found"}, {"value", "x"}};
    // Runs normalize() with the reaction table, which shows that selection follows the table
    // passed in and that a found candidate keeps an unresolved field here too.
    QJsonObject normalized = SocialMetadataFields::normalize(
        SocialMetadataFields::reactionFields(),
        QJsonObject{{"name", QJsonObject{{"status", "unresolved"},
                                         {"candidates", QJsonArray{candidate}}}}});
    QVERIFY(normalized.contains("name"));
    QCOMPARE(SocialMetadataFields::truncate(status, 64).size(),
             64 + SocialMetadataFields::TruncationMarker.size());
    QCOMPARE(SocialMetadataFields::truncateText(status, 128), status);
}

void TestSocialMetadataFields::scalarText_data()
{
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("true") << QJsonValue(true) << "true";
    QTest::newRow("integer") << QJsonValue(42) << "42";
    QTest::newRow("negative") << QJsonValue(-7) << "-7";
    // Only whole numbers become text. A fraction gives an empty string and is not rounded.
    QTest::newRow("fraction") << QJsonValue(1.5) << "";
    // 1e19 is a whole number but lies above the signed 64-bit maximum of about 9.2e18, so it gives
    // an empty string as well.
    QTest::newRow("huge") << QJsonValue(1e19) << "";
    QTest::newRow("string") << QJsonValue("x y") << "x y";
    QTest::newRow("null") << QJsonValue() << "";
    QTest::newRow("array") << QJsonValue(QJsonArray{1}) << "";
}

void TestSocialMetadataFields::scalarText()
{
    QFETCH(QJsonValue, value);
    QFETCH(QString, text);
    QCOMPARE(SocialMetadataFields::scalarText(value), text);
}

void TestSocialMetadataFields::provenanceKeepsKnownMembers()
{
    // Builds 71 path steps: numbers at even positions, 300-character strings at odd ones, and a
    // boolean at the end. Only 64 may remain.
    QJsonArray path;
    for (int i = 0; i < 70; ++i)
        path.append(i % 2 ? QJsonValue(QString(300, QLatin1Char('p'))) : QJsonValue(i));
    path.append(QJsonValue(true));
    const QJsonArray compact = SocialMetadataFields::compactProvenance(QJsonArray{QJsonObject{
        {"kind", "url"}, {"sourceUrl", QString(600, QLatin1Char('u'))}, {"scriptIndex", 3},
        {"segmentIndex", "not a number"}, {"jsonPath", path}, {"secret", "x"}}});
    const QJsonObject entry = compact.at(0).toObject();
    QCOMPARE(entry.value("kind").toString(), QStringLiteral("url"));
    // The URL of 600 characters is cut to 512, and the marker is added after that.
    QCOMPARE(entry.value("sourceUrl").toString().size(),
             512 + SocialMetadataFields::TruncationMarker.size());
    QCOMPARE(entry.value("scriptIndex").toInt(), 3);
    // A known member is still dropped when its type is wrong: segmentIndex must be a number.
    // Unknown members are dropped whatever they hold.
    QVERIFY(!entry.contains("segmentIndex"));
    QVERIFY(!entry.contains("secret"));
    QCOMPARE(entry.value("jsonPath").toArray().size(), 64);
}

void TestSocialMetadataFields::catalogueRows_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("label");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("documents"); // "post", "profile", both, or "never"
    // The counter is captured by reference, so the order of the row() calls is the expected table
    // order. A row added in the middle shifts the index of all rows after it, and must be added at
    // the same place in the library table.
    int index = 0;
    const auto row = [&index](const char *name, const char *label, int kind,
                              const char *documents) {
        QTest::newRow(name) << index++ << QString(name) << QString(label) << kind
                            << QString(documents);
    };
    row("postId", "Post ID", 0, "post");
    row("postShortcode", "Post shortcode", 0, "post");
    row("authorId", "Author ID", 0, "post");
    row("authorSecondaryId", "Author secondary ID", 0, "post");
    // This row and the two after it are the only ones that belong to both documents.
    row("username", "Username", 0, "post, profile");
    row("displayName", "Display name", 0, "post, profile");
    row("profileUrl", "Profile URL", 0, "post, profile");
    // From here to authorLikedPostCount the rows belong to the post document only, including those
    // about the author.
    row("publishedAt", "Publication UTC", 1, "post");
    row("postText", "Post text", 2, "post");
    row("textLanguage", "Text language", 2, "post");
    row("isAd", "Advertisement", 5, "post");
    row("privateItem", "Private post", 5, "post");
    row("duetEnabled", "Duet enabled", 5, "post");
    row("stitchEnabled", "Stitch enabled", 5, "post");
    row("shareEnabled", "Sharing enabled", 5, "post");
    row("authorSignature", "Author signature", 2, "post");
    row("authorVerified", "Author verified", 5, "post");
    row("authorPrivate", "Author private account", 5, "post");
    row("likeCount", "Post likes (count)", 4, "post");
    row("commentCount", "Post comments (count)", 4, "post");
    row("shareCount", "Post shares (count)", 4, "post");
    row("viewCount", "Post views (count)", 4, "post");
    row("saveCount", "Post saves (count)", 4, "post");
    row("repostCount", "Post reposts (count)", 4, "post");
    row("authorFollowerCount", "Author followers (count)", 4, "post");
    row("authorFollowingCount", "Author following (count)", 4, "post");
    row("authorFriendCount", "Author friends (count)", 4, "post");
    row("authorReceivedLikeCount", "Author received likes (count)", 4, "post");
    row("authorVideoCount", "Author videos (count)", 4, "post");
    row("authorLikedPostCount", "Author liked posts (count)", 4, "post");
    // The video and music rows, index 30 to 45, appear in neither document. isMediaField() must be
    // true for exactly the rows marked "never".
    row("videoId", "Video ID", 3, "never");
    row("videoDuration", "Video duration (seconds)", 4, "never");
    row("videoWidth", "Video width (pixels)", 4, "never");
    row("videoHeight", "Video height (pixels)", 4, "never");
    row("videoFormat", "Video format", 2, "never");
    row("videoCodec", "Video codec", 2, "never");
    row("videoBitrate", "Video bitrate (bits/second)", 4, "never");
    row("videoRatio", "Video ratio", 2, "never");
    row("videoQuality", "Video quality", 2, "never");
    row("videoSize", "Video size (bytes)", 4, "never");
    row("musicId", "Music ID", 3, "never");
    row("musicTitle", "Music title", 2, "never");
    row("musicAuthor", "Music author", 2, "never");
    row("musicDuration", "Music duration (seconds)", 4, "never");
    row("musicOriginal", "Original music", 5, "never");
    row("musicCopyrighted", "Copyrighted music", 5, "never");
    row("audience", "Audience", 2, "post");
    row("reactionCount", "Post reactions (count)", 4, "post");
    row("attachmentCount", "Attachments reported by platform (count)", 4, "never");
    // originalWidth, originalHeight, mediaTypeCode and accessibilityCaption are also keys in the
    // media item table, partly with other labels, so a key is only meaningful together with its
    // table.
    row("originalWidth", "Post source width (pixels)", 4, "never");
    row("originalHeight", "Post source height (pixels)", 4, "never");
    row("carouselMediaCount", "Carousel media (count)", 4, "never");
    row("mediaTypeCode", "Media type (raw platform code)", 4, "never");
    row("productType", "Product type", 2, "never");
    row("accessibilityCaption", "Accessibility caption", 2, "never");
    row("captionEdited", "Caption edited", 5, "post");
    row("paidPartnership", "Paid partnership", 5, "post");
    row("shareCountDisabled", "Share count disabled", 5, "post");
    // This row is a media field although shareCountDisabled and likeAndViewCountsDisabled around
    // it belong to the post, so membership cannot be read off a row's position.
    row("mediaSharingDisabled", "Media sharing disabled", 5, "never");
    row("likeAndViewCountsDisabled", "Like and view counts disabled", 5, "post");
    // The last 24 rows, index 60 to 83, belong to the profile document only.
    row("profileId", "Profile ID", 3, "profile");
    row("profileSecondaryId", "Profile secondary ID", 3, "profile");
    row("profileBiography", "Biography", 2, "profile");
    row("profileVerified", "Profile verified", 5, "profile");
    row("profilePrivate", "Private profile", 5, "profile");
    row("profileFollowerCount", "Profile followers (count)", 4, "profile");
    row("profileFollowingCount", "Profile following (count)", 4, "profile");
    row("profileFriendCount", "Profile friends (count)", 4, "profile");
    row("profileReceivedLikeCount", "Profile received likes (count)", 4, "profile");
    row("profileVideoCount", "Profile videos (count)", 4, "profile");
    row("profileLikedPostCount", "Profile liked posts (count)", 4, "profile");
    row("profileFavoritesPublic", "Favorites visibility flag", 5, "profile");
    row("profilePostCount", "Profile posts (count)", 4, "profile");
    row("profileReelCount", "Profile reels (count)", 4, "profile");
    row("profileAccountType", "Profile account type (raw platform code)", 4, "profile");
    row("profileBusiness", "Business profile", 5, "profile");
    row("profileProfessional", "Professional profile", 5, "profile");
    row("profileCategory", "Profile category", 2, "profile");
    row("profileExternalUrl", "External website (observed text)", 2, "profile");
    row("profileStreet", "Profile street", 2, "profile");
    row("profileCity", "Profile city", 2, "profile");
    row("profilePostalCode", "Profile postal code", 2, "profile");
    row("profileAlternateName", "Alternate name", 2, "profile");
    row("profileStatusText", "Profile status", 2, "profile");
}

void TestSocialMetadataFields::catalogueRows()
{
    QFETCH(int, index);
    QFETCH(QString, name);
    QFETCH(QString, label);
    QFETCH(int, kind);
    QFETCH(QString, documents);
    // Held by reference so that the address can be compared below. find() has to return the
    // element inside the shared table, not a copy with equal content.
    const SocialMetadataField &field = SocialMetadataFields::targetFields().at(index);
    QCOMPARE(QString::fromLatin1(field.key), name);
    QCOMPARE(QString::fromLatin1(field.label), label);
    QCOMPARE(field.kind, kind);
    QCOMPARE(SocialMetadataFields::find(SocialMetadataFields::targetFields(), name), &field);
    QCOMPARE(SocialMetadataFields::isMediaField(name), documents == "never");
    // The second argument picks the document: false for the post, true for the profile. "never"
    // contains neither word, so both calls must then return false.
    QCOMPARE(SocialMetadataFields::isDocumentField(name, false), documents.contains("post"));
    QCOMPARE(SocialMetadataFields::isDocumentField(name, true), documents.contains("profile"));
}

void TestSocialMetadataFields::itemRows_data()
{
    QTest::addColumn<QString>("collection");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("label");
    QTest::addColumn<int>("kind");
    // The index is passed in by hand because it starts again at 0 for each collection. The row
    // name joins collection and key, so a failure shows which table is meant.
    const auto row = [](const char *collection, int index, const char *name, const char *label,
                        int kind) {
        QTest::addRow("%s %s", collection, name)
            << QString(collection) << index << QString(name) << QString(label) << kind;
    };
    row("media", 0, "mediaId", "ID", 3);
    row("media", 1, "mediaType", "Type (raw platform name)", 2);
    row("media", 2, "mediaTypeCode", "Type (raw platform code)", 4);
    row("media", 3, "accessibilityCaption", "Accessibility caption", 2);
    row("media", 4, "width", "Image width (pixels)", 4);
    row("media", 5, "height", "Image height (pixels)", 4);
    row("media", 6, "originalWidth", "Source width (pixels)", 4);
    row("media", 7, "originalHeight", "Source height (pixels)", 4);
    row("media", 8, "ownerId", "Owner ID", 3);
    row("reactions", 0, "reactionId", "ID", 3);
    row("reactions", 1, "name", "Name", 2);
    row("reactions", 2, "count", "Count", 4);
    row("profileDetails", 0, "kind", "Kind (raw platform name)", 2);
    row("profileDetails", 1, "text", "Text", 2);
}

void TestSocialMetadataFields::itemRows()
{
    QFETCH(QString, collection);
    QFETCH(int, index);
    QFETCH(QString, name);
    QFETCH(QString, label);
    QFETCH(int, kind);
    const QVector<SocialMetadataField> *rows = SocialMetadataFields::collectionFields(collection);
    // collectionFields() returns null for an unknown name. This check and the size check after it
    // turn a missing table or row into a normal test failure instead of a crash in at().
    QVERIFY(rows);
    QVERIFY(index < rows->size());
    const SocialMetadataField &field = rows->at(index);
    QCOMPARE(QString::fromLatin1(field.key), name);
    QCOMPARE(QString::fromLatin1(field.label), label);
    QCOMPARE(field.kind, kind);
    QCOMPARE(SocialMetadataFields::find(*rows, name), &field);
}

void TestSocialMetadataFields::unknownCollectionsAndNames()
{
    QCOMPARE(SocialMetadataFields::mediaItemFields().size(), 9);
    // Compares addresses: the look-up by name must hand out the very table that mediaItemFields()
    // returns.
    QCOMPARE(SocialMetadataFields::collectionFields("media"),
             &SocialMetadataFields::mediaItemFields());
    // Collection names and field keys are both case-sensitive, as "Media" here and "postid" below
    // show.
    QCOMPARE(SocialMetadataFields::collectionFields("Media"), nullptr);
    QCOMPARE(SocialMetadataFields::collectionFields(""), nullptr);
    QCOMPARE(SocialMetadataFields::find(SocialMetadataFields::targetFields(), "postid"), nullptr);
    // likeCount exists in the target table, but find() searches only the table it is given.
    QCOMPARE(SocialMetadataFields::find(SocialMetadataFields::reactionFields(), "likeCount"),
             nullptr);
}

void TestSocialMetadataFields::profileFields_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("profile");
    QTest::newRow("profile id") << "profileId" << true;
    QTest::newRow("profile URL") << "profileUrl" << false;
    // Only the exact name "profileUrl" is exempt from the "profile" prefix rule, so a longer name
    // that begins with it still counts. This name is in no table, which shows that the check goes
    // by spelling alone.
    QTest::newRow("longer than profileUrl") << "profileUrlText" << true;
    // The prefix is matched with its case, so a capital P fails.
    QTest::newRow("upper-case P") << "ProfileId" << false;
    QTest::newRow("username") << "username" << false;
    QTest::newRow("author field") << "authorPrivate" << false;
}

void TestSocialMetadataFields::profileFields()
{
    QFETCH(QString, name);
    QFETCH(bool, profile);
    QCOMPARE(SocialMetadataFields::isProfileField(name), profile);
}

QTEST_GUILESS_MAIN(TestSocialMetadataFields)
#include "tst_socialmetadatafields.moc"
